#pragma once

#include <QHash>
#include <QList>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>

class QFormLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QTabWidget;
class QToolButton;
class QVBoxLayout;

namespace zg::db {
class Connection;
}

namespace zg::framework {

/// How a field panel shows and takes one field.
enum class EditKind {
    Auto,     ///< from the column's type in the dialog's table (Text when unknown)
    Text,     ///< one line of text
    Memo,     ///< several lines of text
    Integer,  ///< a whole number; empty is NULL
    Number,   ///< a number with its column's decimals; empty is NULL
    Date,     ///< YYYY-MM-DD with a calendar; empty is NULL
    DateTime, ///< a date with a calendar and a time (HH:MM:SS); no date is NULL
    Check,    ///< a check box storing 1 or 0 (0 or 1 when inverted)
    Choice,   ///< a drop-down of fixed words; the word is stored
    Radio,    ///< one of `items` as radio buttons side by side; its entry of `values` is stored
    Lookup,   ///< a chosen record: its name shown, its id and code bound too
    Hidden,   ///< bound to the record, never shown
};

/// What a look-up picker returns: the chosen record's id, code and name.
struct LookupChoice
{
    QVariant id;
    QString code;
    QString name;
};

/// Opens a look-up's chooser over `parent` (a tree, a list, a selection
/// dialog); nothing when the operator chose nothing.
using LookupPicker = std::function<std::optional<LookupChoice>(QWidget *parent, db::Connection &c)>;

/// One field of a panel: the view's column, its caption and kind,
/// and where it stands (a tab page, a titled group on it).
struct EditField
{
    QString field;
    QString caption;
    EditKind kind = EditKind::Auto;
    QStringList items;     ///< the words of a Choice, the captions of a Radio
    QVariantList values;   ///< what each Radio button stores
    bool readOnly = false; ///< shown, never typed into
    QString tab;           ///< the tab page; the dialog has tabs when any field names one
    QString group;         ///< a titled box of the page
    int column = 0;        ///< fields without a group stand in columns side by side (0 first)
    // Look-ups: `field` is the name shown; the chosen id and code go to these
    // columns when named.
    QString idField;
    QString codeField;
    LookupPicker pick;
    bool inverted = false; ///< Check: ticked when the stored value is 0 ("暂停使用" over IsUsed)
    QString right;         ///< shown only with this right of the module, else "******"

    static EditField of(const QString &field, const QString &caption, EditKind kind = EditKind::Auto,
                        bool readOnly = false)
    {
        EditField f;
        f.field = field;
        f.caption = caption;
        f.kind = kind;
        f.readOnly = readOnly;
        return f;
    }
};

/// Labelled editors for declared fields, on tab pages and in titled groups:
/// the body of the edit dialogs and the head of the bill forms. The panel
/// shows values its owner reads (setSource) and reports what the operator
/// types as edited(field, value); it writes nothing itself. A look-up's
/// choice arrives as edited() of the id, code and name columns, in that
/// order, then the panel shows the values again.
///
/// Kinds left at Auto, and the decimals of numbers, come from the columns
/// of the table given to setFields. Look-up fields open their picker with
/// their "..." button, the key C or Alt+Down, and are cleared with Delete.
class FieldPanel : public QWidget
{
    Q_OBJECT
public:
    explicit FieldPanel(QWidget *parent = nullptr);

    void setFields(const QList<EditField> &fields, const QString &table = {});
    const QList<EditField> &fields() const { return m_fields; }
    const EditField *declared(const QString &field) const;
    /// The kind a field was built with (Auto resolved).
    EditKind kindOf(const QString &field) const;

    /// Where shown values come from (the owner's current row).
    void setSource(std::function<QVariant(const QString &field)> read) { m_read = std::move(read); }
    /// The connection look-up pickers run on.
    void setConnection(db::Connection *c) { m_c = c; }
    /// Whether the operator may see a figure guarded by a right (fields with
    /// `right`); without a check every figure shows.
    void setRightCheck(std::function<bool(const QString &right)> check) { m_mayShow = std::move(check); }
    /// Shows the source's values in every editor (no edited() signals).
    void showValues();

    /// Editable (the declared read-only fields stay read-only) or every
    /// field visibly read-only: the window's background, check boxes,
    /// drop-downs and pickers disabled. `why` is said when a key asks a
    /// read-only look-up to pick.
    void setEditable(bool editable, const QString &why = {});
    bool isEditable() const { return m_editable; }

    QWidget *editor(const QString &field) const;
    QToolButton *lookupButton(const QString &field) const;
    /// Opens a look-up's picker and reports the choice; false when nothing
    /// was chosen or the field takes no input now.
    bool pickLookup(const QString &field);
    /// Reports empty values for a look-up's name, id and code.
    void clearLookup(const QString &field);
    void setFieldVisible(const QString &field, bool visible);
    /// Changes a field's declared read-only flag (a figure a key opens for
    /// typing, then closes again); takes effect while the panel is editable.
    void setFieldReadOnly(const QString &field, bool readOnly);
    /// The caption label of a field; nullptr for a hidden or unknown field.
    QLabel *labelOf(const QString &field) const;
    QTabWidget *tabs() const { return m_tabs; }
    QGroupBox *group(const QString &name) const { return m_groups.value(name); }
    /// The form of the fields without tab and group (the first page's).
    QFormLayout *formLayout() const { return m_form; }
    /// Puts a widget on a tab page after its fields.
    void addToPage(const QString &tab, QWidget *w, int stretch = 0);
    /// Puts widgets beside a field's editor, or in its place when
    /// `hideEditor` (the editor stays bound but hidden).
    void wrapEditor(const QString &field, const QList<QWidget *> &extras, bool hideEditor);

signals:
    /// The operator changed a field (typed, ticked, chose).
    void edited(const QString &field, const QVariant &value);

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    struct Built
    {
        EditKind kind = EditKind::Text;
        int scale = -1; ///< decimals of a Number from its column
    };
    QWidget *makeEditor(const EditField &f, const Built &b);
    QFormLayout *formFor(const EditField &f);
    QVBoxLayout *pageLayout(const QString &tab);
    void report(const QString &field, const QVariant &v);
    QVariant read(const QString &field) const { return m_read ? m_read(field) : QVariant(); }

    QList<EditField> m_fields;
    QHash<QString, QWidget *> m_editors;    ///< lower-case field -> editor
    QHash<QString, Built> m_built;          ///< lower-case field -> kind and scale
    QHash<QString, QFormLayout *> m_formOf; ///< lower-case field -> its form
    QHash<QString, QWidget *> m_rowOf;      ///< lower-case field -> what stands in the form
    QHash<QString, QToolButton *> m_lookupButtons;
    QHash<QString, QGroupBox *> m_groups;
    QHash<QString, QFormLayout *> m_forms; ///< tab + '\n' + group -> form
    QHash<QString, QVBoxLayout *> m_pages; ///< tab -> page layout
    QHash<QString, QHBoxLayout *> m_columnRows; ///< tab -> the row holding its columns
    QFormLayout *m_form = nullptr;
    QTabWidget *m_tabs = nullptr;
    QVBoxLayout *m_body = nullptr;
    QString m_firstTab;
    std::function<QVariant(const QString &)> m_read;
    std::function<bool(const QString &)> m_mayShow;
    db::Connection *m_c = nullptr;
    bool m_editable = true;
    bool m_showing = false;
    QString m_whyReadOnly;
};

} // namespace zg::framework
