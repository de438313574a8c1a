/*
 * Implements the query-condition dialog: the operator picks a field, a comparison and a value,
 * adds rows to a list and confirms. Choosing a field fills the operators for its data type and
 * switches the value area to one of three pages (edit with optional picker, fixed list, date
 * range), which addCondition reads back by page index. makeConditionRow turns the inputs into a
 * row or names the widget to focus; confirm checks required fields and builds the result from
 * m_rows. RunConditionDialog loads the module's fields, runs the dialog and copies rows and result
 * back only on OK.
 */
#include "tfrmcondition.h"

#include "db/connection.h"
#include "db/dberror.h"
#include "db/showmsg.h"
#include "framework/dictionary.h"
#include "framework/ui/datelineedit.h"

#include <QComboBox>
#include <QDate>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace zg::framework {

namespace {

// Must match the order the pages are added to m_valuePages in the constructor, since page indexes
// are compared against these.
enum Page { EditPage, ListPage, DatePage };

// Input mask for the date-time edits; each 0 allows a digit.
const QString kDateMask = QStringLiteral("0000-00-00 00:00");

// autoDefault is off so Enter in a field does not click the button.
QPushButton *button(QWidget *parent, const QString &text, const char *name)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}

} // namespace

// Builds the widgets and ends with fieldChosen(-1), so with no field the value page is the plain
// edit with the picker hidden.
TfrmCondition::TfrmCondition(QWidget *parent) : TfrmDialogBase(parent)
{
    setObjectName(QStringLiteral("frmCondition"));
    setWindowTitle(QStringLiteral("查询条件"));
    resize(560, 420);
    auto *layout = new QVBoxLayout(this);

    auto *group = new QGroupBox(QStringLiteral("定义条件"), this);
    auto *form = new QFormLayout(group);
    m_field = new QComboBox(group);
    m_field->setObjectName(QStringLiteral("cmbField"));
    m_operator = new QComboBox(group);
    m_operator->setObjectName(QStringLiteral("cmbOperator"));
    form->addRow(QStringLiteral("条件名："), m_field);
    form->addRow(QStringLiteral("比较符号："), m_operator);

    m_valuePages = new QStackedWidget(group);
    auto *editPage = new QWidget(m_valuePages);
    auto *editRow = new QHBoxLayout(editPage);
    editRow->setContentsMargins(0, 0, 0, 0);
    m_value = new QLineEdit(editPage);
    m_value->setObjectName(QStringLiteral("edtValue"));
    m_pick = new QToolButton(editPage);
    m_pick->setObjectName(QStringLiteral("btnPick"));
    m_pick->setText(QStringLiteral("..."));
    editRow->addWidget(m_value, 1);
    editRow->addWidget(m_pick);
    m_valuePages->addWidget(editPage);

    m_list = new QComboBox(m_valuePages);
    m_list->setObjectName(QStringLiteral("cmbValueList"));
    m_valuePages->addWidget(m_list);

    auto *datePage = new QWidget(m_valuePages);
    auto *dateRow = new QHBoxLayout(datePage);
    dateRow->setContentsMargins(0, 0, 0, 0);
    // Date-times typed or their day chosen in a calendar (the time stays).
    m_start = new DateLineEdit(datePage);
    m_start->setObjectName(QStringLiteral("edtStart"));
    m_end = new DateLineEdit(datePage);
    m_end->setObjectName(QStringLiteral("edtEnd"));
    for (QLineEdit *e : {m_start, m_end})
        e->setInputMask(kDateMask);
    dateRow->addWidget(new QLabel(QStringLiteral("开始时间"), datePage));
    dateRow->addWidget(m_start, 1);
    dateRow->addWidget(new QLabel(QStringLiteral("结束时间"), datePage));
    dateRow->addWidget(m_end, 1);
    m_valuePages->addWidget(datePage);
    form->addRow(QStringLiteral("条件值："), m_valuePages);

    auto *groupRow = new QHBoxLayout;
    groupRow->addWidget(group, 1);
    // The >> button beside the group adds the condition, the same as 添加条件.
    m_arrow = button(this, QStringLiteral(">>"), "btnArrow");
    groupRow->addWidget(m_arrow);
    layout->addLayout(groupRow);

    layout->addWidget(new QLabel(QStringLiteral("已定义查询条件"), this));
    m_grid = new QTableWidget(0, 3, this);
    m_grid->setObjectName(QStringLiteral("grdCondition"));
    m_grid->setHorizontalHeaderLabels({QStringLiteral("条件名称"), QStringLiteral("比较符"), QStringLiteral("条件值")});
    // Rows are read-only and chosen one at a time; deleteCondition works on the current row.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_grid, 1);

    auto *buttons = new QHBoxLayout;
    m_add = button(this, QStringLiteral("添加条件"), "btnAdd");
    m_delete = button(this, QStringLiteral("删除条件"), "btnDelete");
    m_reset = button(this, QStringLiteral("重新设置"), "btnReset");
    m_okButton = button(this, QStringLiteral("确 定"), "btnOK");
    m_cancel = button(this, QStringLiteral("取 消"), "btnCancel");
    for (QPushButton *b : {m_add, m_delete, m_reset})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(m_okButton);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);

    // setFields blocks this signal while refilling the combo and calls fieldChosen itself.
    connect(m_field, &QComboBox::currentIndexChanged, this, &TfrmCondition::fieldChosen);
    connect(m_pick, &QToolButton::clicked, this, &TfrmCondition::pickValue);
    connect(m_arrow, &QPushButton::clicked, this, &TfrmCondition::addCondition);
    connect(m_add, &QPushButton::clicked, this, &TfrmCondition::addCondition);
    connect(m_delete, &QPushButton::clicked, this, &TfrmCondition::deleteCondition);
    connect(m_reset, &QPushButton::clicked, this, &TfrmCondition::resetConditions);
    connect(m_okButton, &QPushButton::clicked, this, &TfrmCondition::confirm);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    fieldChosen(-1);
}

// m_fields and the combo are kept in the same order, which currentField relies on; item text is
// cName, item data eName. The index ends at -1, so no field is preselected and the value area is
// reset.
void TfrmCondition::setFields(const QList<QueryField> &fields)
{
    m_fields = fields;
    const QSignalBlocker block(m_field);
    m_field->clear();
    for (const QueryField &f : fields)
        m_field->addItem(f.cName, f.eName);
    m_field->setCurrentIndex(-1);
    fieldChosen(-1);
}

// Replaces the rows and redraws the grid.
void TfrmCondition::setRows(const ConditionRows &rows)
{
    m_rows = rows;
    refreshGrid();
}

// Points into m_fields; null when no field is chosen; valid until setFields replaces m_fields.
const QueryField *TfrmCondition::currentField() const
{
    const int i = m_field->currentIndex();
    return i >= 0 && i < m_fields.size() ? &m_fields[i] : nullptr;
}

// Operators, value, picked id and list are cleared first, so nothing of the previous field carries
// over.
void TfrmCondition::fieldChosen(int)
{
    const QueryField *f = currentField();
    m_operator->clear();
    m_value->clear();
    m_pickedId.clear();
    m_list->clear();
    if (!f) {
        m_valuePages->setCurrentIndex(EditPage);
        m_value->setReadOnly(false);
        m_pick->setVisible(false);
        return;
    }
    m_operator->addItems(operatorsFor(f->dType));
    m_operator->setCurrentIndex(defaultOperatorIndex(f->dType));
    // Edit, Picker and TypeTree share the edit page; for the latter two the edit is read-only and
    // filled by the ... button.
    switch (valueInputOf(f->rType)) {
    case ValueInput::Edit:
    case ValueInput::Picker:
    case ValueInput::TypeTree: {
        const bool picker = valueInputOf(f->rType) != ValueInput::Edit;
        m_valuePages->setCurrentIndex(EditPage);
        m_value->setReadOnly(picker);
        m_pick->setVisible(picker);
        break;
    }
    case ValueInput::List:
        m_valuePages->setCurrentIndex(ListPage);
        m_list->addItems(listItemsFor(f->rType));
        m_list->setCurrentIndex(-1);
        break;
    // A date range defaults to the 30 days up to today.
    case ValueInput::DateRange: {
        m_valuePages->setCurrentIndex(DatePage);
        const QDate today = QDate::currentDate();
        m_start->setText(today.addDays(-30).toString(QStringLiteral("yyyy-MM-dd")));
        m_end->setText(today.toString(QStringLiteral("yyyy-MM-dd")));
        break;
    }
    }
}

// Needs a field and a connection. A pick that returns no value clears both text and id; a database
// error keeps the previous value and shows the message.
void TfrmCondition::pickValue()
{
    const QueryField *f = currentField();
    if (!f || !connection())
        return;
    try {
        const std::optional<PickedValue> v = pickConditionValue(*connection(), pickKindOf(f->rType));
        m_pickedId = v ? v->id : QString();
        m_value->setText(v ? v->name : QString());
    } catch (const db::DbError &e) {
        ShowMsg(e.text(), MsgKind::Error);
    }
}

// Only the inputs of the current page are gathered; with no field chosen in.field stays
// default-constructed.
void TfrmCondition::addCondition()
{
    ConditionInput in;
    if (const QueryField *f = currentField())
        in.field = *f;
    in.op = m_operator->currentText();
    switch (m_valuePages->currentIndex()) {
    case ListPage:
        in.text = m_list->currentText();
        break;
    case DatePage:
        in.dateStart = m_start->text();
        in.dateEnd = m_end->text();
        break;
    default:
        in.text = m_value->text();
        in.pickedId = m_pickedId;
        break;
    }
    // On failure nothing is added: the message is shown and focus goes to the widget r.focus
    // names, where Value means the list on the list page and the edit otherwise.
    const ConditionAddResult r = makeConditionRow(in);
    if (!r.row) {
        ShowMsg(r.message, MsgKind::Info);
        QWidget *focus = nullptr;
        switch (r.focus) {
        case ConditionFocus::Field: focus = m_field; break;
        case ConditionFocus::Operator: focus = m_operator; break;
        case ConditionFocus::Value: focus = m_valuePages->currentIndex() == ListPage ? static_cast<QWidget *>(m_list) : m_value; break;
        case ConditionFocus::DateStart: focus = m_start; break;
        case ConditionFocus::DateEnd: focus = m_end; break;
        case ConditionFocus::None: break;
        }
        if (focus)
            focus->setFocus();
        return;
    }
    // The new row goes to the end and becomes current, so 删除条件 removes it unless another row is
    // selected.
    m_rows.append(*r.row);
    refreshGrid();
    m_grid->setCurrentCell(int(m_rows.size()) - 1, 0);
}

// Nothing happens without a current row.
void TfrmCondition::deleteCondition()
{
    const int row = m_grid->currentRow();
    if (row < 0 || row >= m_rows.size())
        return;
    m_rows.removeAt(row);
    refreshGrid();
}

void TfrmCondition::resetConditions()
{
    m_rows.clear();
    refreshGrid();
}

// Accepts only when missingRequiredMessage finds nothing; m_result and m_ok are set before
// accept() so the caller can read them after exec().
void TfrmCondition::confirm()
{
    const QString missing = missingRequiredMessage(m_fields, m_rows);
    if (!missing.isEmpty()) {
        ShowMsg(missing, MsgKind::Info);
        return;
    }
    m_result = BuildCondition(m_rows);
    m_ok = true;
    accept();
}

// Recreates every cell from m_rows; the grid keeps no state of its own but the current row.
void TfrmCondition::refreshGrid()
{
    m_grid->setRowCount(int(m_rows.size()));
    for (int i = 0; i < m_rows.size(); ++i) {
        const ConditionRow &r = m_rows[i];
        const QString cells[] = {r.cName, r.op, r.cValue};
        for (int col = 0; col < 3; ++col)
            m_grid->setItem(i, col, new QTableWidgetItem(cells[col]));
    }
}

// Returns false without showing the dialog when the dictionary read fails, and false on cancel;
// rows and out (may be null) are written only on OK. A module without a query code opens the
// dialog with no fields.
bool RunConditionDialog(QWidget *parent, db::Connection &c, const QString &moduleCode, ConditionRows &rows,
                        BuiltCondition *out)
{
    QList<QueryField> fields;
    try {
        const Dictionary dict(c);
        const QString code = dict.queryCode(moduleCode);
        if (!code.isEmpty())
            fields = dict.queryFields(code);
    } catch (const db::DbError &) {
        return false;
    }
    TfrmCondition dlg(parent);
    dlg.SetConnection(&c);
    dlg.setFields(fields);
    dlg.setRows(rows);
    dlg.exec();
    // The dialog's ok() flag, not the result of exec(), decides.
    if (!dlg.ok())
        return false;
    rows = dlg.rows();
    if (out)
        *out = dlg.result();
    return true;
}

} // namespace zg::framework
