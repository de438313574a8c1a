/*
 * Edits the view dictionary through in-memory drafts. reopenList loads the views of the chosen
 * group and name filter into m_views, one Draft per list row in the same order, and m_current
 * indexes both. The head editors and SQL text write into the current draft as they change, while
 * the field grid's rows are copied back only by storeFields, which runs before the current view
 * changes, before adding a view, before generating fields and before saving. save sends every
 * dirty draft to saveViews and reloads; cancel reloads and so drops all drafts; removing a view
 * deletes it from the database at once.
 */
#include "tsysview.h"

#include "db/connection.h"
#include "db/showmsg.h"
#include "framework/ui/dbgrid.h"
#include "framework/ui/gridmodel.h"
#include "framework/ui/modules.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

namespace zg::framework {

namespace {

struct FieldColumn
{
    const char *name;
    const char *caption;
    int width;
};
// Columns of the field grid, in the order showFields writes each row's values and fieldColumnNames
// returns the names; width is the grid column's width.
const FieldColumn kFieldColumns[] = {
    {"ItemNo", "序号", 40},   {"FieldName", "字段名", 110}, {"CFieldName", "中文名", 110}, {"FWidth", "宽度", 50},
    {"IsReadOnly", "只读", 40}, {"IsVisible", "可见", 40},    {"IsFix", "固定", 40},        {"IsKey", "主键", 40},
};

QStringList fieldColumnNames()
{
    QStringList out;
    for (const FieldColumn &c : kFieldColumns)
        out << QLatin1String(c.name);
    return out;
}

// Flags travel through the grid as 0/1 integers and are read back with toInt() != 0 in gridFields.
int flag(bool on)
{
    return on ? 1 : 0;
}

} // namespace

TSysView::TSysView(QWidget *parent) : TfrmCommonBase(parent)
{
    setWindowTitle(QStringLiteral("数据字典"));
    setObjectName(QStringLiteral("TSysView"));

    // Left: group, name filter, the group's views.
    m_group = new QComboBox(this);
    m_group->setObjectName(QStringLiteral("cbxGroup"));
    // Both combos list the same viewGroups(), so an index of m_type maps back into that list in
    // typeChosen.
    m_group->addItems(viewGroups());
    m_filter = new QLineEdit(this);
    m_filter->setObjectName(QStringLiteral("edtFilter"));
    m_list = new QTableWidget(0, 1, this);
    m_list->setObjectName(QStringLiteral("grdViews"));
    m_list->setHorizontalHeaderLabels({QStringLiteral("名称")});
    m_list->horizontalHeader()->setStretchLastSection(true);
    m_list->verticalHeader()->hide();
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    auto *leftForm = new QFormLayout;
    leftForm->addRow(QStringLiteral("类别"), m_group);
    leftForm->addRow(QStringLiteral("名称"), m_filter);
    auto *left = new QWidget(this);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addLayout(leftForm);
    leftLayout->addWidget(m_list, 1);

    // Right: the view's head, its SQL and its field list.
    m_id = new QLineEdit(this);
    m_id->setObjectName(QStringLiteral("edtId"));
    m_id->setMaxLength(50);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("edtName"));
    m_type = new QComboBox(this);
    m_type->setObjectName(QStringLiteral("cbxType"));
    m_type->addItems(viewGroups());
    auto *head = new QHBoxLayout;
    head->addWidget(new QLabel(QStringLiteral("标识"), this));
    head->addWidget(m_id, 1);
    head->addWidget(new QLabel(QStringLiteral("名称"), this));
    head->addWidget(m_name, 1);
    head->addWidget(new QLabel(QStringLiteral("类别"), this));
    head->addWidget(m_type);
    m_sql = new QPlainTextEdit(this);
    m_sql->setObjectName(QStringLiteral("memSql"));
    m_sql->setTabChangesFocus(true);

    m_fieldGrid = new DbGrid(this);
    m_fieldGrid->setObjectName(QStringLiteral("grdFields"));
    m_fieldGrid->setRowSet(&m_fields);
    FieldList columns;
    int no = 0;
    for (const FieldColumn &c : kFieldColumns) {
        FieldDef f;
        // Item numbers count from 1 in the table's order.
        f.itemNo = ++no;
        f.fieldName = QLatin1String(c.name);
        f.cFieldName = QString::fromUtf8(c.caption);
        f.fWidth = c.width;
        columns << f;
    }
    m_fields.setData(fieldColumnNames(), {});
    m_fieldGrid->BuildGridColumns(columns);
    m_fieldGrid->setReadOnly(false);

    auto *details = new QSplitter(Qt::Vertical, this);
    details->addWidget(m_sql);
    details->addWidget(m_fieldGrid);
    auto *right = new QWidget(this);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addLayout(head);
    rightLayout->addWidget(details, 1);

    auto *body = new QSplitter(Qt::Horizontal, this);
    body->addWidget(left);
    body->addWidget(right);
    body->setStretchFactor(1, 3);

    auto *buttons = new QHBoxLayout;
    auto button = [&](const char *caption, const char *name, void (TSysView::*slot)()) {
        auto *b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        buttons->addWidget(b);
    };
    button("新增", "btnNew", &TSysView::addView);
    button("删除", "btnDelete", &TSysView::removeView);
    button("增加行", "btnAddLine", &TSysView::addFieldRow);
    button("删除行", "btnDelLine", &TSysView::deleteFieldRow);
    button("保存", "btnSave", &TSysView::save);
    button("取消", "btnCancel", &TSysView::cancel);
    buttons->addStretch(1);
    auto *exit = new QPushButton(QStringLiteral("退出"), this);
    exit->setObjectName(QStringLiteral("btnClose"));
    exit->setAutoDefault(false);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(exit);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(body, 1);
    layout->addLayout(buttons);
    resize(900, 600);

    // Changing the group clears the name filter before reloading, so the new group is listed
    // unfiltered.
    connect(m_group, &QComboBox::currentIndexChanged, this, [this] {
        m_filter->clear();
        reopenList();
    });
    // reopenList, addView and removeView block this signal and set m_current themselves, so only a
    // user's move lands here.
    connect(m_list, &QTableWidget::currentCellChanged, this,
            [this](int row, int, int, int) { currentViewChanged(row); });
    // textEdited and activated do not fire on the setText and setCurrentIndex calls in showView,
    // so loading a view never marks it dirty; the SQL edit has only textChanged, hence the
    // m_loading guard in sqlEdited.
    connect(m_id, &QLineEdit::textEdited, this, &TSysView::idEdited);
    connect(m_name, &QLineEdit::textEdited, this, &TSysView::nameEdited);
    connect(m_type, &QComboBox::activated, this, &TSysView::typeChosen);
    connect(m_sql, &QPlainTextEdit::textChanged, this, &TSysView::sqlEdited);
    // Enter in the filter reloads the list; focus entering and leaving the SQL text drives the
    // offer to generate fields.
    m_filter->installEventFilter(this);
    m_sql->installEventFilter(this);
}

TSysView::~TSysView() = default;

int TSysView::pendingChanges() const
{
    int n = 0;
    for (const Draft &d : m_views)
        n += d.dirty ? 1 : 0;
    return n;
}

void TSysView::InitView()
{
    // A maintenance tool: no module of its own, so no rights check and no
    // log entries.
    setModuleCode(QString());
    TfrmCommonBase::InitView();
    reopenList();
}

bool TSysView::eventFilter(QObject *o, QEvent *e)
{
    if (o == m_filter && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        // Both Return and keypad Enter reload, and the key is consumed there.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            reopenList();
            return true;
        }
    }
    if (o == m_sql) {
        // Reset on focus-in, so only edits made during this visit to the SQL text lead to sqlLeft
        // on focus-out.
        if (e->type() == QEvent::FocusIn)
            m_sqlChanged = false;
        else if (e->type() == QEvent::FocusOut && m_sqlChanged)
            sqlLeft();
    }
    return TfrmCommonBase::eventFilter(o, e);
}

void TSysView::reopenList(const QString &selectId)
{
    // Without a connection the list stays as it was.
    if (!connection())
        return;
    QList<ViewRow> rows;
    try {
        rows = listViews(*connection(), m_group->currentText(), m_filter->text());
    } catch (const db::DbError &e) {
        // On failure rows stays empty, so the list is emptied and no view is current.
        ShowMsg(e.text(), MsgKind::Error);
    }
    m_views.clear();
    for (const ViewRow &r : std::as_const(rows))
        m_views << Draft{ViewChange{r.id, r}, false};
    m_current = -1;
    // The first row is selected unless a row's id equals selectId; when the reloaded view no
    // longer passes the filter, the first row is chosen.
    int select = m_views.isEmpty() ? -1 : 0;
    {
        // The rows are rebuilt without per-row signals; m_current is set afterwards and showView
        // runs once.
        const QSignalBlocker block(m_list);
        m_list->setRowCount(int(m_views.size()));
        for (int i = 0; i < m_views.size(); ++i) {
            m_list->setItem(i, 0, new QTableWidgetItem(m_views.at(i).change.row.name));
            if (!selectId.isEmpty() && m_views.at(i).change.row.id == selectId)
                select = i;
        }
        m_list->setCurrentCell(select, 0);
    }
    m_current = select;
    showView();
}

void TSysView::currentViewChanged(int row)
{
    storeFields();
    // An out-of-range row, such as -1 when the list is emptied, leaves no current view.
    m_current = row >= 0 && row < m_views.size() ? row : -1;
    showView();
}

TSysView::Draft *TSysView::current()
{
    // The pointer is valid only until m_views is next changed.
    return m_current >= 0 && m_current < m_views.size() ? &m_views[m_current] : nullptr;
}

void TSysView::showView()
{
    // Raised while the editors are filled so sqlEdited ignores the setPlainText below.
    m_loading = true;
    const Draft *d = current();
    const ViewRow empty;
    const ViewRow &r = d ? d->change.row : empty;
    m_id->setText(r.id);
    m_name->setText(r.name);
    // A type not among the groups, or empty, shows the first group; the draft keeps its own type
    // until one is chosen.
    m_type->setCurrentIndex(std::max<qsizetype>(0, viewGroups().indexOf(r.type.trimmed())));
    m_sql->setPlainText(r.sql);
    for (QWidget *w : std::initializer_list<QWidget *>{m_id, m_name, m_type, m_sql, m_fieldGrid})
        w->setEnabled(d != nullptr);
    showFields(r.fields);
    m_sqlChanged = false;
    m_loading = false;
}

void TSysView::showFields(const FieldList &fields)
{
    QList<QVariantList> rows;
    for (const FieldDef &f : fields)
        rows << QVariantList{f.itemNo,          f.fieldName,      f.cFieldName, f.fWidth,
                             flag(f.isReadOnly), flag(f.isVisible), flag(f.isFix), flag(f.isKey)};
    m_fields.setData(fieldColumnNames(), rows);
    m_fieldGrid->refresh();
}

FieldList TSysView::gridFields() const
{
    FieldList out;
    for (int r = 0; r < m_fields.rowCount(); ++r) {
        FieldDef f;
        f.itemNo = m_fields.value(r, QStringLiteral("ItemNo")).toInt();
        // Field names are trimmed; Chinese names are kept as typed.
        f.fieldName = m_fields.value(r, QStringLiteral("FieldName")).toString().trimmed();
        f.cFieldName = m_fields.value(r, QStringLiteral("CFieldName")).toString();
        f.fWidth = m_fields.value(r, QStringLiteral("FWidth")).toInt();
        f.isReadOnly = m_fields.value(r, QStringLiteral("IsReadOnly")).toInt() != 0;
        f.isVisible = m_fields.value(r, QStringLiteral("IsVisible")).toInt() != 0;
        f.isFix = m_fields.value(r, QStringLiteral("IsFix")).toInt() != 0;
        f.isKey = m_fields.value(r, QStringLiteral("IsKey")).toInt() != 0;
        out << f;
    }
    return out;
}

void TSysView::storeFields()
{
    Draft *d = current();
    // Only grid edits mark the draft dirty, so moving between views without editing fields changes
    // nothing.
    if (!d || !m_fields.hasPendingChanges())
        return;
    d->change.row.fields = gridFields();
    d->dirty = true;
}

void TSysView::idEdited(const QString &text)
{
    if (Draft *d = current()) {
        // The draft's originalId is left alone, so the saved change carries both the old and the
        // new id.
        d->change.row.id = text.trimmed();
        d->dirty = true;
    }
}

void TSysView::nameEdited(const QString &text)
{
    if (Draft *d = current()) {
        d->change.row.name = text;
        d->dirty = true;
        // The list row follows the name as typed.
        if (QTableWidgetItem *item = m_list->item(m_current, 0))
            item->setText(text);
    }
}

void TSysView::typeChosen(int index)
{
    if (Draft *d = current()) {
        // An index outside viewGroups() gives an empty type.
        d->change.row.type = viewGroups().value(index);
        d->dirty = true;
    }
}

void TSysView::sqlEdited()
{
    // Without this guard every view shown would be marked dirty by showView's setPlainText.
    if (m_loading)
        return;
    if (Draft *d = current()) {
        d->change.row.sql = m_sql->toPlainText();
        d->dirty = true;
        m_sqlChanged = true;
    }
}

void TSysView::sqlLeft()
{
    // Cleared first, so one change to the SQL text leads to at most one offer.
    m_sqlChanged = false;
    Draft *d = current();
    if (!d || !connection() || !ConfirmMsg(kAskGenerateFields))
        return;
    // Grid edits are stored first so they are among the fields passed to fieldListFromSql.
    storeFields();
    try {
        d->change.row.fields = fieldListFromSql(*connection(), d->change.row.id, d->change.row.sql, d->change.row.fields);
    } catch (const db::DbError &) {
        // Any database error here is shown as kSqlSyntaxError and the draft's fields stay as
        // stored.
        ShowMsg(kSqlSyntaxError, MsgKind::Info);
        return;
    }
    d->dirty = true;
    showFields(d->change.row.fields);
}

void TSysView::addView()
{
    storeFields();
    Draft d;
    // A new view takes the group shown on the left; its empty originalId means removeView drops it
    // without a database delete.
    d.change.row.type = m_group->currentText().trimmed();
    // Dirty from the start, so it is saved even if nothing more is typed.
    d.dirty = true;
    m_views << d;
    const int row = int(m_views.size()) - 1;
    {
        const QSignalBlocker block(m_list);
        m_list->setRowCount(row + 1);
        m_list->setItem(row, 0, new QTableWidgetItem);
        m_list->setCurrentCell(row, 0);
    }
    m_current = row;
    showView();
    m_id->setFocus();
}

void TSysView::removeView()
{
    Draft *d = current();
    if (!d || !connection())
        return;
    // Views loaded from the database are deleted there at once; when that fails the draft stays
    // listed.
    if (!d->change.originalId.isEmpty()) {
        try {
            deleteView(*connection(), d->change.originalId);
        } catch (const db::DbError &e) {
            ShowMsg(e.text(), MsgKind::Error);
            return;
        }
    }
    // The other views keep their unsaved changes.
    const int row = m_current;
    m_views.removeAt(row);
    {
        const QSignalBlocker block(m_list);
        m_list->removeRow(row);
        // The next row takes its place, or the previous one when the last was removed: removing
        // index 4 of 5 selects 3, removing index 1 of 5 selects 1.
        m_current = m_views.isEmpty() ? -1 : std::min(row, int(m_views.size()) - 1);
        // The signal is blocked and storeFields is not run, so grid edits of the removed view are
        // dropped.
        m_list->setCurrentCell(m_current, 0);
    }
    showView();
}

void TSysView::addFieldRow()
{
    if (!current())
        return;
    const int row = m_fieldGrid->gridModel()->appendRecord();
    // The item number is the row count after appending, e.g. 3 for a third row; deleting rows does
    // not renumber the others.
    m_fields.setValue(row, QStringLiteral("ItemNo"), m_fields.rowCount());
    m_fields.setValue(row, QStringLiteral("FWidth"), 0);
    m_fields.setValue(row, QStringLiteral("IsReadOnly"), 0);
    m_fields.setValue(row, QStringLiteral("IsVisible"), 1);
    m_fields.setValue(row, QStringLiteral("IsFix"), 0);
    m_fields.setValue(row, QStringLiteral("IsKey"), 0);
    // The cursor goes to the FieldName column of the new row.
    m_fieldGrid->setCurrentIndex(m_fieldGrid->gridModel()->index(row, 1));
}

void TSysView::deleteFieldRow()
{
    const int row = m_fieldGrid->currentIndex().row();
    if (!current() || row < 0)
        return;
    m_fieldGrid->gridModel()->deleteRecord(row);
}

void TSysView::save()
{
    if (!connection())
        return;
    // Grid edits go into the current draft before the dirty drafts are collected.
    storeFields();
    QList<ViewChange> changes;
    for (const Draft &d : std::as_const(m_views))
        if (d.dirty)
            changes << d.change;
    const Draft *d = current();
    // The current, possibly edited id is kept to reselect that view after the reload.
    const QString keep = d ? d->change.row.id : QString();
    try {
        saveViews(*connection(), changes);
    } catch (const db::DbError &e) {
        // The changes stay pending; the field grid keeps its rows.
        ShowMsg(e.text(), MsgKind::Error);
        return;
    }
    // Reloading from the database leaves every draft clean.
    reopenList(keep);
}

void TSysView::cancel()
{
    const Draft *d = current();
    // originalId is used because an edited id is dropped by the reload; for a new view it is
    // empty, so the first row is chosen.
    reopenList(d ? d->change.originalId : QString());
}

void registerFrameworkForms()
{
    // Each call of the factory creates a new editor with the given parent.
    Modules::add(QStringLiteral("SysView"), [](QWidget *parent) { return new TSysView(parent); });
}

} // namespace zg::framework
