#pragma once

#include "framework/condition.h"
#include "framework/rowset.h"
#include "framework/ui/tfrmcommonbase.h"

#include <QVariant>
#include <functional>

class QToolBar;
class QToolButton;

namespace zg::framework {

class DbGrid;
class TfrmAddEditBase;

/// Asks for the name of a file to write (title, filter such as
/// "Excel Files(*.xlsx)"); empty when the operator cancels. The desktop
/// program uses the standard save dialog; tests replace it.
using SaveFileChooser = std::function<QString(QWidget *parent, const QString &title, const QString &filter)>;
/// Replaces the chooser; an empty function restores the save dialog.
/// Returns the previous chooser.
SaveFileChooser setSaveFileChooser(SaveFileChooser chooser);
/// Runs the current chooser.
QString chooseSaveFile(QWidget *parent, const QString &title, const QString &filter);

/// The master-data list form: one dictionary view (ViewId, normally equal
/// to ModuleCode) in a grid with the tool bar 新增, 修改, 删除, 查找, 打印,
/// 导出, 设置列, 保存界面, 退出.
///
/// A derived form sets its module code, the view id and the factory of its
/// edit dialog. On show the view's SQL, key field and field list are read
/// and the rows loaded with the condition "1=1". "查找" runs the module's
/// condition dialog and reloads with the new condition; title clicks sort
/// the rows without a query; "删除" asks, logs "删除" + module name and
/// deletes the record unless the database refuses ("该资料已发生了业务关系,
/// 不能删除。"); "导出" writes the grid to an .xlsx file. "新增" (F2) opens
/// the edit dialog in new mode, "修改" (F3) in edit mode, a double click or
/// Enter on a row in view mode; every save in the dialog reloads the list.
class TfrmBaseDataBase : public TfrmCommonBase
{
    Q_OBJECT
public:
    using EditDialogFactory = std::function<TfrmAddEditBase *(QWidget *parent)>;

    explicit TfrmBaseDataBase(QWidget *parent = nullptr);
    ~TfrmBaseDataBase() override;

    /// Makes the entity's edit dialog; a new one for every opening.
    void setEditDialogFactory(EditDialogFactory factory) { m_dialogFactory = std::move(factory); }

    QString SqlTemplate() const { return m_sqlTemplate; }
    QString KeyField() const { return m_keyField; }
    QString Condition() const { return m_condition; }
    /// The condition used at the next load (derived forms before InitView).
    void setCondition(const QString &condition, const QVariantMap &params = {});

    DbGrid *grid() const { return m_grid; }
    RowSet &rows() { return m_rows; }
    QToolBar *toolBar() const { return m_toolBar; }
    /// A tool button by its name: tbNew, tbEdit, tbDel, tbSearch, tbPrint,
    /// tbExport, tbSetColumn, tbSaveOptions, tbAA (spare, hidden), tbClose.
    QToolButton *toolButton(const QString &name) const;
    QMenu *printMenu() const { return m_printMenu; }
    /// Key value of the current row (invalid when the list is empty).
    QVariant currentKey() const;

public slots:
    /// Reads the rows again with the current condition; the current row
    /// stays on its record when it still exists.
    void requery();
    /// The view's SQL as the list runs it; a derived list may rewrite the
    /// dictionary's text once here (the condition still goes into its slots).
    virtual QString prepareViewSql(const QString &sql) const { return sql; }
    /// A condition narrowing the first screen's statement to a beginning of
    /// the rows (framework::loadMasterList); empty: the list's own first rows.
    virtual QString firstScreenCondition() const { return {}; }
    // The list's actions. The buttons, keys and menu entries call these; a
    // form changes what an action does by overriding it, never by
    // disconnecting the base's signals.
    virtual void newRecord();
    virtual void editRecord();
    virtual void viewRecord();
    virtual void deleteRecord();
    virtual void search();
    virtual void exportList();
    /// "保存界面": stores the grid's column layout.
    virtual void saveColumnSet();
    /// A double click on a row: opens it for viewing.
    virtual void rowActivated(const QModelIndex &index);

protected:
    /// Template items print the list's rows; with no rows they say so.
    void PrintMenuClick(QAction *item) override;
    /// The rows as the grid shows them (sort and filter).
    ReportSources reportSources() override;
    void InitView() override;
    /// Three quarters of the screen, at least 760x480 where it fits.
    QSize preferredWindowSize(const QRect &available) override;
    bool eventFilter(QObject *o, QEvent *e) override;

    /// Opens the edit dialog on the current row (mode 1 edit, 2 view).
    void openEditDialog(int mode);
    /// Makes the current row the one holding the key, or the last row when
    /// no row holds it.
    void gotoKey(const QVariant &key, bool lastWhenGone);

private:
    QToolButton *addTool(const QString &name, const QString &actionName, const QString &text = {});
    void blockListActions();
    bool load();

    EditDialogFactory m_dialogFactory;
    QString m_sqlTemplate;
    QString m_keyField;
    QString m_table;
    QString m_condition = QStringLiteral("1=1");
    QVariantMap m_params;
    ConditionRows m_conditionRows;
    bool m_viewReady = false;

    RowSet m_rows;
    QToolBar *m_toolBar;
    DbGrid *m_grid;
    QMenu *m_printMenu;
};

} // namespace zg::framework
