/*
 * Builds a form of field editors from a list of EditField declarations, shows values in them and
 * reports the operator's changes. setFields gives each field an editor kind: the declared one, or
 * one derived from the table's column type in the account schema. It then places the editors in
 * forms keyed by tab, group and column. showValues writes each field's value from read into its
 * editor, while m_showing and a signal blocker keep those writes from being reported. The
 * operator's edits go through report to the edited signal, and only while the panel is editable.
 * Look-up fields are never typed into: their pick function chooses a record and binds its id, code
 * and name fields together.
 */
#include "fieldpanel.h"

#include "db/connection.h"
#include "db/dberror.h"
#include "db/schema.h"
#include "db/showmsg.h"
#include "framework/ui/datelineedit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QDoubleValidator>
#include <QFormLayout>
#include <QLabel>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace zg::framework {

namespace {

// Object name of a field's editor. showValues and setEditable find a date-time field's time edit
// by this name plus "Time", and radio buttons get it plus their index.
QString editorName(const QString &field)
{
    return QStringLiteral("edt") + field;
}

/// Read-only fields look read-only: the background of the window instead of
/// the white of a field that takes input.
void showReadOnly(QWidget *w, bool readOnly)
{
    w->setProperty("readOnlyLook", readOnly);
    QPalette pal = w->palette();
    // The application palette for this widget supplies both colours, so switching back from
    // read-only restores the normal base colour.
    const QPalette normal = QApplication::palette(w);
    pal.setColor(QPalette::Base, readOnly ? normal.color(QPalette::Window) : normal.color(QPalette::Base));
    w->setPalette(pal);
}

/// The editor a column's type asks for.
EditKind kindOfColumn(const db::ColumnDef *col)
{
    // A field without a schema column gets a text edit; Text and Blob columns also fall through to
    // Text.
    if (!col)
        return EditKind::Text;
    switch (col->type) {
    case db::ColType::Int:
    case db::ColType::BigInt:
    case db::ColType::Identity:
        return EditKind::Integer;
    case db::ColType::Money:
    case db::ColType::Qty:
    case db::ColType::Price:
    case db::ColType::Rate:
    case db::ColType::Float:
        return EditKind::Number;
    case db::ColType::Bit:
        return EditKind::Check;
    case db::ColType::Date:
        return EditKind::Date;
    case db::ColType::DateTime:
        return EditKind::DateTime;
    case db::ColType::Memo:
        return EditKind::Memo;
    case db::ColType::Text:
    case db::ColType::Blob:
        break;
    }
    return EditKind::Text;
}

/// A stored number as a field shows it: its column's decimals without the
/// trailing zeros (6, 11.333333, 0.1).
QString numberText(const QVariant &v, int scale)
{
    // A negative scale means 6 decimals. Example: scale 2 and 6 give "6.00", then "6"; 11.3333333
    // with scale -1 gives "11.333333". Example: -0.0001 with scale 2 gives "-0.00", which is
    // chopped to "-0" and shown as "0".
    QString t = QString::number(v.toDouble(), 'f', scale >= 0 ? scale : 6);
    if (t.contains(QLatin1Char('.'))) {
        while (t.endsWith(QLatin1Char('0')))
            t.chop(1);
        if (t.endsWith(QLatin1Char('.')))
            t.chop(1);
    }
    return t == QStringLiteral("-0") ? QStringLiteral("0") : t;
}

QString formKey(const QString &tab, const QString &group)
{
    // Tab and group are joined by a newline; formFor adds the column the same way to make its form
    // key.
    return tab + QLatin1Char('\n') + group;
}

/// A date-time field's value from its date and time edits: no date is NULL,
/// no time is midnight.
QVariant dateTimeOf(const QLineEdit *date, const QLineEdit *time)
{
    // The date must be in yyyy-MM-dd form. The time is tried with seconds, then without, and an
    // unreadable time becomes midnight rather than making the value NULL.
    const QDate d = QDate::fromString(date->text().trimmed(), QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        return {};
    QTime t = QTime::fromString(time->text().trimmed(), QStringLiteral("HH:mm:ss"));
    if (!t.isValid())
        t = QTime::fromString(time->text().trimmed(), QStringLiteral("HH:mm"));
    return QDateTime(d, t.isValid() ? t : QTime(0, 0));
}

} // namespace

FieldPanel::FieldPanel(QWidget *parent) : QWidget(parent)
{
    m_body = new QVBoxLayout(this);
    m_body->setContentsMargins(0, 0, 0, 0);
    // An empty field list still builds the body page and its first form, so pageLayout and formFor
    // always have a page to work on.
    setFields({});
}

const EditField *FieldPanel::declared(const QString &field) const
{
    // Case-insensitive linear search; the first matching declaration wins. The pointer points into
    // m_fields and is valid only until the next setFields.
    for (const EditField &f : m_fields)
        if (f.field.compare(field, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

EditKind FieldPanel::kindOf(const QString &field) const
{
    // Looked up by lower-case name; hidden fields have an entry here although they have no editor.
    return m_built.value(field.toLower()).kind;
}

QWidget *FieldPanel::editor(const QString &field) const
{
    return m_editors.value(field.toLower());
}

void FieldPanel::report(const QString &field, const QVariant &v)
{
    // Values written by showValues, and any change while the panel is not editable, are not
    // reported.
    if (m_showing || !m_editable)
        return;
    emit edited(field, v);
}

void FieldPanel::setFields(const QList<EditField> &fields, const QString &table)
{
    m_fields = fields;
    // The fields built before, if any, go with their layouts.
    while (QLayoutItem *item = m_body->takeAt(0)) {
        if (QLayout *l = item->layout())
            delete l; // a layout is its own item
        else
            delete item;
    }
    qDeleteAll(findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
    m_editors.clear();
    m_built.clear();
    m_formOf.clear();
    m_rowOf.clear();
    m_lookupButtons.clear();
    m_groups.clear();
    m_forms.clear();
    m_pages.clear();
    m_columnRows.clear();
    m_tabs = nullptr;

    QString firstTab;
    for (const EditField &f : std::as_const(m_fields))
        if (!f.tab.isEmpty()) {
            firstTab = f.tab;
            break;
        }
    // A tab widget is used as soon as any field names a tab. Otherwise the body itself is the
    // single page: a stretch at its end, registered under the empty tab name.
    if (!firstTab.isEmpty()) {
        m_tabs = new QTabWidget(this);
        m_body->addWidget(m_tabs);
    } else {
        m_body->addStretch(1);
        m_pages.insert(QString(), m_body);
    }
    m_firstTab = firstTab;
    // The first page's form of fields without a group comes first.
    m_form = formFor(EditField{});

    // Without a table name, or for a field with no schema column, scale stays -1 and Auto kinds
    // become Text.
    const db::TableDef *def = table.isEmpty() ? nullptr : db::Schema::account().table(table);
    for (const EditField &f : std::as_const(m_fields)) {
        const db::ColumnDef *col = def ? def->column(f.field) : nullptr;
        Built b;
        b.kind = f.kind == EditKind::Auto ? kindOfColumn(col) : f.kind;
        b.scale = col ? col->scale() : -1;
        const QString key = f.field.toLower();
        m_built.insert(key, b);
        // A hidden field keeps its kind and scale but gets no editor, so editor() returns null for
        // it and showValues and setEditable skip it.
        if (b.kind == EditKind::Hidden)
            continue;
        QWidget *row = makeEditor(f, b);
        QFormLayout *form = formFor(f);
        m_formOf.insert(key, form);
        m_rowOf.insert(key, row);
        form->addRow(f.caption, row);
    }
    // Applies the current editability and its reason to the new editors, including each field's
    // own read-only flag.
    setEditable(m_editable, m_whyReadOnly);
}

QVBoxLayout *FieldPanel::pageLayout(const QString &tab)
{
    // A field without a tab belongs to the first tab. Without a tab widget, every tab name maps to
    // the one body page.
    const QString name = tab.isEmpty() ? m_firstTab : tab;
    if (QVBoxLayout *l = m_pages.value(name))
        return l;
    if (!m_tabs)
        return m_pages.value(QString());
    // A new page ends in a stretch, and forms and widgets are always inserted before it, so they
    // stack at the top.
    auto *page = new QWidget(m_tabs);
    auto *l = new QVBoxLayout(page);
    l->addStretch(1);
    m_tabs->addTab(page, name);
    m_pages.insert(name, l);
    return l;
}

QFormLayout *FieldPanel::formFor(const EditField &f)
{
    const QString tab = f.tab.isEmpty() ? m_firstTab : f.tab;
    // One form per tab, group and column: two fields with the same three share a form, in
    // declaration order.
    const QString key = formKey(tab, f.group) + QLatin1Char('\n') + QString::number(f.column);
    if (QFormLayout *form = m_forms.value(key))
        return form;
    QVBoxLayout *page = pageLayout(tab);
    auto *form = new QFormLayout;
    if (f.group.isEmpty() && f.column > 0) {
        // Columns stand side by side in one row of the page, the first
        // column's form included.
        QHBoxLayout *row = m_columnRows.value(tab);
        if (!row) {
            QFormLayout *first = formFor(EditField::of(QString(), QString()));
            row = new QHBoxLayout;
            const int at = page->indexOf(first);
            page->takeAt(at);
            row->addLayout(first, 1);
            page->insertLayout(at, row);
            m_columnRows.insert(tab, row);
        }
        row->addLayout(form, 1);
    } else if (f.group.isEmpty()) {
        // An ungrouped form goes just before the page's end stretch.
        page->insertLayout(page->count() - 1, form);
    } else {
        // A grouped form sits in a group box named after the group; m_groups is keyed by group
        // name alone.
        auto *box = new QGroupBox(f.group, page->parentWidget());
        box->setLayout(form);
        page->insertWidget(page->count() - 1, box);
        m_groups.insert(f.group, box);
    }
    m_forms.insert(key, form);
    return form;
}

void FieldPanel::addToPage(const QString &tab, QWidget *w, int stretch)
{
    QVBoxLayout *page = pageLayout(tab);
    // Inserted before the page's end stretch, like the forms.
    page->insertWidget(page->count() - 1, w, stretch);
    // A page that holds a widget which grows (a grid) gives it the room
    // instead of an empty end.
    if (stretch > 0)
        page->setStretch(page->count() - 1, 0);
}

QWidget *FieldPanel::makeEditor(const EditField &f, const Built &b)
{
    const QString field = f.field;
    QWidget *w = nullptr;   // the editor bound to the field
    QWidget *row = nullptr; // what stands in the form (the editor or a box around it)
    // w is the widget bound to the field and registered in m_editors. row, when set, is the box
    // that goes into the form instead.
    switch (b.kind) {
    case EditKind::Memo: {
        auto *e = new QPlainTextEdit(this);
        e->setReadOnly(f.readOnly);
        showReadOnly(e, f.readOnly);
        // Tab moves focus out of the memo instead of inserting a tab character.
        e->setTabChangesFocus(true);
        connect(e, &QPlainTextEdit::textChanged, this, [this, e, field] { report(field, e->toPlainText()); });
        w = e;
        break;
    }
    case EditKind::Check: {
        auto *e = new QCheckBox(this);
        e->setEnabled(!f.readOnly);
        const bool inverted = f.inverted;
        connect(e, &QCheckBox::toggled, this,
                [this, field, inverted](bool on) { report(field, on != inverted ? 1 : 0); });
        w = e;
        break;
    }
    case EditKind::Choice: {
        auto *e = new QComboBox(this);
        e->addItems(f.items);
        // Starts with no item chosen. activated fires only on the operator's choice, so
        // showValues' setCurrentIndex reports nothing.
        e->setCurrentIndex(-1);
        e->setEnabled(!f.readOnly);
        connect(e, &QComboBox::activated, this, [this, e, field] { report(field, e->currentText()); });
        w = e;
        break;
    }
    case EditKind::Radio: {
        auto *box = new QWidget(this);
        auto *h = new QHBoxLayout(box);
        h->setContentsMargins(0, 0, 0, 0);
        auto *group = new QButtonGroup(box);
        for (int i = 0; i < f.items.size(); ++i) {
            auto *b = new QRadioButton(f.items.at(i), box);
            b->setObjectName(editorName(f.field) + QString::number(i));
            // Button ids are item indexes, and a click reports the value at the same index of
            // values. An index past the end of values gives an invalid QVariant.
            group->addButton(b, i);
            h->addWidget(b);
        }
        h->addStretch(1);
        box->setEnabled(!f.readOnly);
        const QVariantList values = f.values;
        connect(group, &QButtonGroup::idClicked, this,
                [this, field, values](int id) { report(field, values.value(id)); });
        w = box;
        break;
    }
    case EditKind::Lookup: {
        auto *box = new QWidget(this);
        auto *h = new QHBoxLayout(box);
        h->setContentsMargins(0, 0, 0, 0);
        auto *e = new QLineEdit(box);
        // The name is chosen, never typed: the picker binds id and code too.
        e->setReadOnly(true);
        e->setProperty("lookupField", field);
        e->setPlaceholderText(QStringLiteral("按 C 选择"));
        e->setToolTip(QStringLiteral("按 C 或 Alt+↓ 选择，按 Delete 清除"));
        // The filter (eventFilter) turns C, Alt+Down, Delete and Backspace in this edit into
        // picking and clearing.
        e->installEventFilter(this);
        auto *button = new QToolButton(box);
        button->setObjectName(QStringLiteral("btn") + field);
        button->setText(QStringLiteral("..."));
        button->setToolTip(e->toolTip());
        // The button takes no focus, so focus stays in the name edit after a click.
        button->setFocusPolicy(Qt::NoFocus);
        button->setEnabled(!f.readOnly);
        connect(button, &QToolButton::clicked, this, [this, field] { pickLookup(field); });
        h->addWidget(e, 1);
        h->addWidget(button);
        m_lookupButtons.insert(field.toLower(), button);
        w = e;
        row = box;
        break;
    }
    case EditKind::DateTime: {
        auto *box = new QWidget(this);
        auto *h = new QHBoxLayout(box);
        h->setContentsMargins(0, 0, 0, 0);
        auto *date = new DateLineEdit(box);
        date->setPlaceholderText(QStringLiteral("YYYY-MM-DD"));
        date->setReadOnlyField(f.readOnly);
        auto *time = new QLineEdit(box);
        time->setObjectName(editorName(field) + QStringLiteral("Time"));
        time->setPlaceholderText(QStringLiteral("HH:MM:SS"));
        time->setReadOnly(f.readOnly);
        for (QLineEdit *e : {static_cast<QLineEdit *>(date), time}) {
            showReadOnly(e, f.readOnly);
            connect(e, &QLineEdit::textEdited, this,
                    [this, field, date, time] { report(field, dateTimeOf(date, time)); });
        }
        h->addWidget(date, 1);
        h->addWidget(time, 1);
        // The date edit is the registered editor; the time edit is found by its object name.
        w = date;
        row = box;
        break;
    }
    default: {
        QLineEdit *e = nullptr;
        if (b.kind == EditKind::Date) {
            auto *d = new DateLineEdit(this);
            d->setPlaceholderText(QStringLiteral("YYYY-MM-DD"));
            d->setReadOnlyField(f.readOnly);
            e = d;
        } else {
            e = new QLineEdit(this);
            e->setReadOnly(f.readOnly);
        }
        showReadOnly(e, f.readOnly);
        if (b.kind == EditKind::Integer) {
            e->setValidator(new QIntValidator(e));
        } else if (b.kind == EditKind::Number) {
            auto *v = new QDoubleValidator(e);
            v->setNotation(QDoubleValidator::StandardNotation);
            v->setDecimals(b.scale >= 0 ? b.scale : 6);
            e->setValidator(v);
        }
        if (b.kind == EditKind::Integer || b.kind == EditKind::Number)
            e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        const EditKind kind = b.kind;
        // textEdited fires only on typing, not on setText. Empty text reports NULL for integers,
        // numbers and dates, and a date that is not yyyy-MM-dd also reports NULL; text fields
        // report the untrimmed text.
        connect(e, &QLineEdit::textEdited, this, [this, field, kind](const QString &text) {
            const QString t = text.trimmed();
            QVariant v = text;
            if (kind == EditKind::Integer)
                v = t.isEmpty() ? QVariant() : QVariant(t.toLongLong());
            else if (kind == EditKind::Number)
                v = t.isEmpty() ? QVariant() : QVariant(t.toDouble());
            else if (kind == EditKind::Date) {
                const QDate d = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
                v = d.isValid() ? QVariant(d) : QVariant();
            }
            report(field, v);
        });
        w = e;
        break;
    }
    }
    // The name and the registration go to the bound editor, not to the box around it.
    w->setObjectName(editorName(field));
    m_editors.insert(field.toLower(), w);
    return row ? row : w;
}

void FieldPanel::wrapEditor(const QString &field, const QList<QWidget *> &extras, bool hideEditor)
{
    const QString key = field.toLower();
    QWidget *w = m_rowOf.value(key);
    QFormLayout *form = m_formOf.value(key);
    if (!w || !form)
        return;
    auto *box = new QWidget(this);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    // The form's row now holds a new box containing the old row widget followed by the extras.
    // m_rowOf follows the change, so setFieldVisible and labelOf find the box.
    delete form->replaceWidget(w, box);
    m_rowOf.insert(key, box);
    row->addWidget(w, 1);
    // A lone stand-in such as a drop-down takes the editor's width; check
    // boxes and radio buttons keep their own size and are packed left.
    const bool alone = hideEditor && extras.size() == 1 && !qobject_cast<QAbstractButton *>(extras.first());
    for (QWidget *x : extras)
        row->addWidget(x, alone ? 1 : 0);
    if (hideEditor) {
        w->hide();
        if (!alone)
            row->addStretch(1);
    }
}

QToolButton *FieldPanel::lookupButton(const QString &field) const
{
    return m_lookupButtons.value(field.toLower());
}

void FieldPanel::setFieldVisible(const QString &field, bool visible)
{
    const QString key = field.toLower();
    if (QFormLayout *form = m_formOf.value(key))
        form->setRowVisible(m_rowOf.value(key), visible);
}

bool FieldPanel::pickLookup(const QString &field)
{
    const EditField *f = declared(field);
    // Picking needs a declared look-up field with a pick function, not read-only, and a
    // connection.
    if (!f || kindOf(field) != EditKind::Lookup || !f->pick || f->readOnly || !m_c)
        return false;
    if (!m_editable) {
        // The key in a read-only panel says why nothing opens.
        if (!m_whyReadOnly.isEmpty())
            ShowMsg(m_whyReadOnly, MsgKind::Info);
        return false;
    }
    std::optional<LookupChoice> choice;
    try {
        // A database error while picking is shown as an error and counts as no choice.
        choice = f->pick(this, *m_c);
    } catch (const db::DbError &e) {
        ShowMsg(e.text(), MsgKind::Error);
        return false;
    }
    if (!choice)
        return false;
    const QList<std::pair<QString, QVariant>> bound{
        {f->idField, choice->id}, {f->codeField, choice->code}, {f->field, choice->name}};
    // Reports id, code and name to their own fields, skipping any that were left unnamed.
    // showValues then refreshes every editor.
    for (const auto &[column, v] : bound)
        if (!column.isEmpty())
            report(column, v);
    showValues();
    if (QWidget *w = editor(field))
        w->setFocus();
    return true;
}

void FieldPanel::clearLookup(const QString &field)
{
    const EditField *f = declared(field);
    if (!f || kindOf(field) != EditKind::Lookup || f->readOnly || !m_editable)
        return;
    bool changed = false;
    // Only fields that currently hold a value are reported as NULL, and the editors are refreshed
    // only when one was.
    for (const QString &column : {f->idField, f->codeField, f->field})
        if (!column.isEmpty() && !read(column).isNull()) {
            report(column, QVariant());
            changed = true;
        }
    if (changed)
        showValues();
}

bool FieldPanel::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        // Only the look-up name edits carry this property, so other watched objects pass straight
        // through.
        const QString field = o->property("lookupField").toString();
        if (!field.isEmpty()) {
            auto *k = static_cast<QKeyEvent *>(e);
            // The keypad flag is ignored. C works with or without Shift, and every key handled
            // here is consumed, so a C never reaches the edit as text.
            const Qt::KeyboardModifiers mods = k->modifiers() & ~Qt::KeypadModifier;
            if ((k->key() == Qt::Key_C && (mods & ~Qt::ShiftModifier) == Qt::NoModifier) ||
                (k->key() == Qt::Key_Down && mods == Qt::AltModifier)) {
                pickLookup(field);
                return true;
            }
            if ((k->key() == Qt::Key_Delete || k->key() == Qt::Key_Backspace) && mods == Qt::NoModifier) {
                clearLookup(field);
                return true;
            }
        }
    }
    return QWidget::eventFilter(o, e);
}


void FieldPanel::showValues()
{
    m_showing = true;
    for (const EditField &f : std::as_const(m_fields)) {
        QWidget *w = editor(f.field);
        if (!w)
            continue;
        const EditKind kind = kindOf(f.field);
        const QVariant v = read(f.field);
        // The blocker silences the editor's own signals while it is filled. For radio fields it
        // blocks the box, and the button group only signals on clicks.
        const QSignalBlocker block(w);
        // Only line edits show the mask. Other kinds of a hidden figure keep whatever they showed
        // before and get no value.
        if (!f.right.isEmpty() && m_mayShow && !m_mayShow(f.right)) {
            // A figure the operator may not see: masked, and never typed
            // over (the mask would be saved).
            if (auto *e = qobject_cast<QLineEdit *>(w)) {
                e->setReadOnly(true);
                showReadOnly(e, true);
                e->setText(QStringLiteral("******"));
            }
            continue;
        }
        if (kind == EditKind::DateTime) {
            const QDateTime dt = v.toDateTime();
            // A date-time value is split between the date edit and its time edit; an invalid value
            // empties both.
            static_cast<QLineEdit *>(w)->setText(dt.isValid() ? dt.date().toString(QStringLiteral("yyyy-MM-dd")) : QString());
            if (auto *time = w->parentWidget()->findChild<QLineEdit *>(editorName(f.field) + QStringLiteral("Time")))
                time->setText(dt.isValid() ? dt.time().toString(QStringLiteral("HH:mm:ss")) : QString());
        } else if (auto *e = qobject_cast<QLineEdit *>(w)) {
            if (kind == EditKind::Date && !v.isNull())
                e->setText(v.toDate().toString(QStringLiteral("yyyy-MM-dd")));
            else if (kind == EditKind::Number && !v.isNull())
                e->setText(numberText(v, m_built.value(f.field.toLower()).scale));
            else
                e->setText(v.isNull() ? QString() : v.toString().trimmed());
        } else if (auto *m = qobject_cast<QPlainTextEdit *>(w)) {
            m->setPlainText(v.toString());
        } else if (auto *cb = qobject_cast<QCheckBox *>(w)) {
            // An inverted box is ticked for a non-null 0; a plain box only for 1.
            cb->setChecked(f.inverted ? (!v.isNull() && v.toInt() == 0) : v.toInt() == 1);
        } else if (auto *co = qobject_cast<QComboBox *>(w)) {
            // A value matching no item gives index -1, so the drop-down shows nothing.
            co->setCurrentIndex(co->findText(v.toString().trimmed()));
        } else if (kind == EditKind::Radio) {
            auto *group = w->findChild<QButtonGroup *>();
            if (!group)
                continue;
            // None ticked when the value matches no button.
            group->setExclusive(false);
            for (int i = 0; i < f.values.size(); ++i)
                if (QAbstractButton *b = group->button(i))
                    b->setChecked(!v.isNull() && v.toString().trimmed() == f.values.at(i).toString());
            group->setExclusive(true);
        }
    }
    m_showing = false;
}

void FieldPanel::setFieldReadOnly(const QString &field, bool readOnly)
{
    // Every declaration of the field is changed, then setEditable applies the flag to its editor.
    for (EditField &f : m_fields)
        if (f.field.compare(field, Qt::CaseInsensitive) == 0)
            f.readOnly = readOnly;
    setEditable(m_editable, m_whyReadOnly);
}

QLabel *FieldPanel::labelOf(const QString &field) const
{
    const QString key = field.toLower();
    QFormLayout *form = m_formOf.value(key);
    QWidget *row = m_rowOf.value(key);
    // The label the form created from the caption; null for a hidden field.
    return form && row ? qobject_cast<QLabel *>(form->labelForField(row)) : nullptr;
}

void FieldPanel::setEditable(bool editable, const QString &why)
{
    m_editable = editable;
    m_whyReadOnly = why;
    for (const EditField &f : std::as_const(m_fields)) {
        QWidget *w = editor(f.field);
        if (!w)
            continue;
        // A field is read-only when the panel is not editable or the field itself is read-only.
        const bool readOnly = !editable || f.readOnly;
        const EditKind kind = kindOf(f.field);
        if (kind == EditKind::Lookup) {
            // The name is chosen, never typed; it looks read-only when no
            // choice can be made.
            showReadOnly(w, readOnly);
            if (QToolButton *b = lookupButton(f.field))
                b->setEnabled(!readOnly);
        } else if (auto *d = dynamic_cast<DateLineEdit *>(w)) {
            d->setReadOnlyField(readOnly);
            showReadOnly(d, readOnly);
            if (kind == EditKind::DateTime)
                if (auto *time = w->parentWidget()->findChild<QLineEdit *>(editorName(f.field) + QStringLiteral("Time"))) {
                    time->setReadOnly(readOnly);
                    showReadOnly(time, readOnly);
                }
        } else if (auto *e = qobject_cast<QLineEdit *>(w)) {
            e->setReadOnly(readOnly);
            showReadOnly(e, readOnly);
        } else if (auto *m = qobject_cast<QPlainTextEdit *>(w)) {
            m->setReadOnly(readOnly);
            showReadOnly(m, readOnly);
        } else {
            // Check boxes, drop-downs and radio boxes have no read-only mode and are disabled
            // instead.
            w->setEnabled(!readOnly);
        }
    }
}

} // namespace zg::framework
