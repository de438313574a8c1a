#pragma once

#include "framework/rowset.h"
#include "framework/ui/fieldpanel.h"
#include "framework/ui/tfrmcommonbase.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>

class QFormLayout;
class QGroupBox;
class QScrollArea;
class QPushButton;
class QTabWidget;
class QToolButton;
class QVBoxLayout;

namespace zg::db {
class Connection;
class DbError;
}

namespace zg::framework {

/// The master-data edit dialog: one record of the list's view, edited in a
/// RowSet and written in one transaction.
///
/// Entity dialogs are declarations: they call setFields() with their fields
/// and the table the record is written to (the dialog builds one labelled
/// editor per field, in order, on the field's tab page and in its group; a
/// field's kind left at Auto comes from the table's column), optionally
/// setCodeProposal(), and override CheckFields() for their own checks.
/// Look-up fields open their picker with their "..." button, the key C or
/// Alt+Down, and are cleared with Delete; the picker's choice fills the name,
/// id and code columns at once.
///
/// Modes: 0 new, 1 edit, 2 view only (every field visibly read-only,
/// "新增" and "保存" disabled and saying why). Date fields drop down a
/// calendar (their button or Alt+Down). The opener sets the view's SQL template, the list's condition,
/// the key field and value and the mode, then calls exec(). In new mode an
/// empty row is started (NewRowDefaults fills it). "保存(F4)" checks the
/// fields, proposes an empty code, gives a new row the next key (NextId),
/// writes the row and the log line "新增"/"修改" + module name in one
/// transaction and emits saved(); the dialog stays open and "新增(F2)"
/// starts the next record. Closing with unsaved changes in a record whose
/// Code or Name is filled asks "资料未保存,确定要退出吗？".
class TfrmAddEditBase : public TfrmDialogBase
{
    Q_OBJECT
public:
    explicit TfrmAddEditBase(QWidget *parent = nullptr);
    ~TfrmAddEditBase() override;

    /// Declares the fields; builds their editors. Kinds left at Auto, and
    /// the decimals of numbers, come from the columns of `table`.
    void setFields(const QList<EditField> &fields, const QString &table = {});
    const QList<EditField> &fields() const { return m_panel->fields(); }
    /// The kind a field was built with (Auto resolved).
    EditKind kindOf(const QString &field) const { return m_panel->kindOf(field); }
    /// The fields' editors and layout.
    FieldPanel *fieldPanel() const { return m_panel; }

    /// The view of the list: SQL template with its "%s", the list's condition
    /// with its bound parameters ("1=1" for a new record).
    void setListSql(const QString &sqlTemplate, const QString &condition = QStringLiteral("1=1"),
                    const QVariantMap &params = {});
    QString SqlTemplate() const { return m_sqlTemplate; }
    void setKeyField(const QString &keyField) { m_keyField = keyField; }
    QString KeyField() const { return m_keyField; }
    void setKeyValue(const QVariant &v) { m_keyValue = v; }
    QVariant KeyValue() const { return m_keyValue; }
    void setEditMode(int mode) { m_editMode = mode; }
    int EditMode() const { return m_editMode; }

    /// An empty Code is proposed on save with NextCode over the view's table:
    /// `width` digits, after the type code held in `typeField` when given.
    void setCodeProposal(int width, const QString &typeField = {});

    /// The record being shown (the current row's values) and its editors.
    QVariant value(const QString &field) const;
    /// Sets a field of the current row (starting it in new mode) and its editor.
    void setValue(const QString &field, const QVariant &v);
    QWidget *editor(const QString &field) const { return m_panel->editor(field); }
    /// The "..." button of a look-up field.
    QToolButton *lookupButton(const QString &field) const { return m_panel->lookupButton(field); }
    /// Opens a look-up field's picker and takes the choice; false when
    /// nothing was chosen or the field takes no input now.
    bool pickLookup(const QString &field) { return m_panel->pickLookup(field); }
    /// Empties a look-up field's name, id and code.
    void clearLookup(const QString &field) { m_panel->clearLookup(field); }
    /// Shows or hides a field's row with its caption.
    void setFieldVisible(const QString &field, bool visible) { m_panel->setFieldVisible(field, visible); }
    /// The tab pages (null when no field names a tab).
    QTabWidget *tabs() const { return m_panel->tabs(); }
    /// A titled group of fields (null when no field names it).
    QGroupBox *group(const QString &name) const { return m_panel->group(name); }
    RowSet &rows() { return m_rows; }
    /// True while the record has changes not yet written.
    bool isModified() const { return m_rows.hasPendingChanges(); }

    QPushButton *addButton() const { return m_btnNew; }
    QPushButton *saveButton() const { return m_btnSave; }
    QPushButton *exitButton() const { return m_btnExit; }
    QPushButton *copyButton() const { return m_btnCopy; }

public slots:
    // The dialog's actions; a form changes one by overriding it, never by
    // disconnecting the base's signals.
    /// "新增(F2)": starts a new record unless one is being edited.
    virtual void addNew();
    /// "保存(F4)": returns true when the record was written.
    virtual bool save();

signals:
    /// A record was written; the list re-reads its rows.
    void saved();

protected:
    void InitView() override;
    void done(int r) override;

    /// The entity's checks before a save; false stops it (the check shows
    /// its own message).
    virtual bool CheckFields() { return true; }
    /// Fills a new row's defaults (values the operator does not type).
    virtual void NewRowDefaults() {}
    /// After a successful save.
    virtual void SaveSucceeded() {}
    /// A save the database refused; the row stays in its edited state. The
    /// base shows the database's text.
    virtual void SaveFailed(const db::DbError &e);
    /// "复制" of entities that show the copy button.
    virtual void CopyRecord() {}

    /// The form of the fields without tab and group (the first page's).
    QFormLayout *formLayout() const { return m_panel->formLayout(); }
    /// Puts a widget on a tab page after its fields (the page is added when
    /// no field named it): grids and panels of a dialog.
    void addToPage(const QString &tab, QWidget *w, int stretch = 0) { m_panel->addToPage(tab, w, stretch); }
    /// As tall as the fields need and never taller than the screen (the
    /// fields scroll, the buttons stay in view); two fifths of the screen
    /// wide (520 to 640 pixels) unless the fields need more.
    QSize preferredWindowSize(const QRect &available) override;
    /// Puts widgets beside a field's editor in the form (a picker button, a
    /// unit label), or in its place when `hideEditor`: the editor stays bound
    /// but hidden and the widgets stand for it (a lone drop-down takes the
    /// editor's width; buttons and several widgets are packed to the left).
    void wrapEditor(const QString &field, const QList<QWidget *> &extras, bool hideEditor)
    {
        m_panel->wrapEditor(field, extras, hideEditor);
    }

private:
    void showRecord();
    void fieldEdited(const QString &field, const QVariant &v);
    void startRow();
    void setButtons(bool canNew, bool canSave, bool canCopy);
    void setViewOnlyLook();
    void copy();

    QString m_sqlTemplate;
    QString m_condition = QStringLiteral("1=1");
    QVariantMap m_params;
    QString m_keyField;
    QVariant m_keyValue;
    int m_editMode = 0;
    int m_codeWidth = 0;
    QString m_codeTypeField;

    RowSet m_rows;
    int m_row = -1;
    bool m_loading = false;

    FieldPanel *m_panel;
    QScrollArea *m_scroll;
    QPushButton *m_btnNew, *m_btnSave, *m_btnExit, *m_btnCopy;
};

/// Opens an edit dialog in new mode over a view (the "新增" of a list or of a
/// selection dialog): the template with "1=1", the key field, no key value,
/// the connection; shown modally. Nothing happens without a dialog.
void ShowAddDialog(TfrmAddEditBase *dialog, db::Connection *c, const QString &sqlTemplate, const QString &keyField);

} // namespace zg::framework
