/*
 * Implements the record selection dialog, plus the per-kind tables and add handlers it reads.
 * setRequest fixes the kind, the caption, the column captions and the filter choices. InitView
 * then chooses the starting filter, fills the value edit and runs the initial query. find builds a
 * filtered query from the chosen filter and the typed value. open loads rows into RowSetTableModel
 * and remembers the last query that succeeded, so addNew can run it again after the add handler
 * returns. pick reads the code column of the current row and accepts. Captions come from the fixed
 * kKinds table; add handlers come from one map shared by every dialog.
 */
#include "tfrmselect.h"

#include "db/dberror.h"
#include "db/showmsg.h"
#include "framework/messages.h"
#include "framework/rowset.h"

#include <QAbstractTableModel>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <map>

namespace zg::framework {

/// Read-only table model over a RowSet, with captions by column name.
class RowSetTableModel : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Replaces the rows by calling `fill` between beginResetModel and endResetModel; the caller
    // supplies the loading step, so the model never needs to know about connections or queries.
    void reset(std::function<void(RowSet &)> fill)
    {
        beginResetModel();
        try {
            fill(m_rows);
        } catch (...) {
            // On a throw the rows are emptied and the reset is closed before rethrowing, so
            // attached views never see a reset left open, and a load that failed part way shows an
            // empty list rather than whatever `fill` left behind.
            m_rows.clear();
            endResetModel();
            throw;
        }
        endResetModel();
    }
    void setCaptions(const QHash<QString, QString> &captions)
    {
        // Keys are stored in lower case so lookup is case-insensitive: a loaded column "CODE"
        // finds the caption registered for "Code".
        m_captions.clear();
        for (auto it = captions.begin(); it != captions.end(); ++it)
            m_captions.insert(it.key().toLower(), it.value());
        // qMax keeps the last section at 0 when no columns are loaded yet, so the signal never
        // names a negative range.
        emit headerDataChanged(Qt::Horizontal, 0, qMax(0, columnCount() - 1));
    }
    const RowSet &rows() const { return m_rows; }

    // A flat table: only the invalid root parent has rows, and every item reports no children.
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : m_rows.rowCount(); }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_rows.columns().size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // Only display and tooltip roles return text, which leaves the rest of the item roles to
        // the view's defaults.
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
            return {};
        const QVariant v = m_rows.value(index.row(), index.column());
        // A null database value gives an empty QVariant, so the cell stays blank instead of
        // showing a converted null.
        return v.isNull() ? QVariant() : QVariant(v.toString());
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        // Out-of-range sections, vertical headers and other roles fall back to the base class.
        if (o != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= m_rows.columns().size())
            return QAbstractTableModel::headerData(section, o, role);
        const QString name = m_rows.columns().at(section);
        // A column with no registered caption shows its own name.
        return m_captions.value(name.toLower(), name);
    }

private:
    RowSet m_rows;
    QHash<QString, QString> m_captions;
};

namespace {

// A function-local static map, created on first use and shared by all selection dialogs;
// setSelectAddHandler writes it and setRequest and addNew read it.
std::map<SelectKind, SelectAddHandler> &addHandlers()
{
    static std::map<SelectKind, SelectAddHandler> h;
    return h;
}

struct KindText
{
    SelectKind kind;
    const char *caption;
    std::initializer_list<std::pair<const char *, const char *>> columns;
};

// One entry per kind; a kind that has no entry gets an empty caption and no column captions. Texts
// are UTF-8 literals, converted with fromUtf8.
const KindText kKinds[] = {
    {SelectKind::Goods,
     "选择货品",
     {{"Code", "货品代码"},
      {"BarCode", "条形码"},
      {"Name", "货品名称"},
      {"Model", "型号规格"},
      {"PArea", "产地"},
      {"TypeName", "类别"},
      {"SQty", "库存数量"}}},
    {SelectKind::Client, "选择客户", {{"Code", "客户代码"}, {"Name", "客户名称"}}},
    {SelectKind::Supplier, "选择供应商", {{"Code", "供应商代码"}, {"Name", "供应商名称"}}},
    {SelectKind::Store, "选择仓库", {{"Code", "仓库代码"}, {"Name", "仓库名称"}}},
    {SelectKind::Department, "选择部门", {{"Code", "部门代码"}, {"Name", "部门名称"}}},
    {SelectKind::ExeMan, "选择业务员", {{"Code", "员工代码"}, {"Name", "员工姓名"}}},
    {SelectKind::Employ, "选择员工", {{"Code", "员工代码"}, {"Name", "员工姓名"}}},
    {SelectKind::PayType, "选择收付款方式", {{"Code", "代码"}, {"Name", "名称"}}},
    {SelectKind::Bank, "选择现金银行", {{"Code", "帐户代码"}, {"Name", "帐户名称"}}},
    {SelectKind::SIOType, "其他出入库类型列表", {{"Code", "代码"}, {"Name", "名称"}}},
    {SelectKind::VIPCard, "选择会员卡", {{"CardNo", "卡号"}, {"HolderName", "持卡人"}, {"Amount", "余额"}}},
    {SelectKind::GoodsType, "选择货品类别", {{"Code", "类别代码"}, {"Name", "类别名称"}}},
    {SelectKind::ClientType, "选择客户类别", {{"Code", "类别代码"}, {"Name", "类别名称"}}},
    {SelectKind::StoreType, "选择仓库类别", {{"Code", "类别代码"}, {"Name", "类别名称"}}},
    {SelectKind::Area, "选择地区", {{"Code", "地区代码"}, {"Name", "地区名称"}}},
};

const KindText *kindText(SelectKind kind)
{
    // Linear search; the first entry whose kind matches wins.
    for (const KindText &k : kKinds)
        if (k.kind == kind)
            return &k;
    return nullptr;
}

QPushButton *button(QWidget *parent, const char *text, const char *name)
{
    auto *b = new QPushButton(QString::fromUtf8(text), parent);
    b->setObjectName(QLatin1String(name));
    // autoDefault is off so Enter is not taken as a click on whichever button last had focus;
    // Enter in the value edit reaches find through editingFinished instead.
    b->setAutoDefault(false);
    return b;
}

} // namespace

void setSelectAddHandler(SelectKind kind, SelectAddHandler handler)
{
    // An empty handler removes the kind's entry. The button state is read in setRequest, so a
    // dialog that is already set up keeps its current state.
    if (handler)
        addHandlers()[kind] = std::move(handler);
    else
        addHandlers().erase(kind);
}

QString selectCaption(SelectKind kind)
{
    const KindText *k = kindText(kind);
    return k ? QString::fromUtf8(k->caption) : QString();
}

QHash<QString, QString> selectColumnCaptions(SelectKind kind)
{
    QHash<QString, QString> out;
    if (const KindText *k = kindText(kind))
        for (const auto &[col, cap] : k->columns)
            out.insert(QLatin1String(col), QString::fromUtf8(cap));
    return out;
}

// Builds the widgets only; the filter choices depend on the kind and are added in setRequest.
TfrmSelect::TfrmSelect(QWidget *parent) : TfrmDialogBase(parent)
{
    setObjectName(QStringLiteral("frmSelect"));
    resize(640, 460);
    auto *layout = new QVBoxLayout(this);

    auto *top = new QHBoxLayout;
    m_filter = new QComboBox(this);
    m_filter->setObjectName(QStringLiteral("cmbFilterField"));
    m_value = new QLineEdit(this);
    m_value->setObjectName(QStringLiteral("edtFieldValue"));
    top->addWidget(m_filter);
    top->addWidget(m_value, 1);
    layout->addLayout(top);

    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("grdSelect"));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->setDefaultSectionSize(22);
    m_model = new RowSetTableModel(this);
    m_grid->setModel(m_model);
    layout->addWidget(m_grid, 1);

    m_hint = new QLabel(selectLimitHint(), this);
    m_hint->setObjectName(QStringLiteral("lblHint"));
    // Hidden until open runs a query marked as limited.
    m_hint->setVisible(false);
    layout->addWidget(m_hint);

    auto *buttons = new QHBoxLayout;
    m_btnAdd = button(this, "新增(&A)", "btnAdd");
    m_btnFind = button(this, "查找(&F)", "btnFind");
    m_btnPick = button(this, "选中(&S)", "btnSelect");
    m_btnExit = button(this, "退出(&X)", "btnExit");
    buttons->addStretch(1);
    for (QPushButton *b : {m_btnAdd, m_btnFind, m_btnPick, m_btnExit})
        buttons->addWidget(b);
    layout->addLayout(buttons);

    connect(m_btnFind, &QPushButton::clicked, this, &TfrmSelect::find);
    connect(m_btnPick, &QPushButton::clicked, this, &TfrmSelect::pick);
    connect(m_btnExit, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_btnAdd, &QPushButton::clicked, this, &TfrmSelect::addNew);
    // Enter in the value edit moves on (the form's key navigation), which
    // ends the edit: both search.
    connect(m_value, &QLineEdit::editingFinished, this, &TfrmSelect::find);
    // activated and doubleClicked can both fire for one double click; the m_selected check in pick
    // makes the second call return.
    connect(m_grid, &QAbstractItemView::activated, this, &TfrmSelect::pick);
    connect(m_grid, &QAbstractItemView::doubleClicked, this, &TfrmSelect::pick);
}

TfrmSelect::~TfrmSelect() = default;

// Must come before InitView, which reads m_request. Each filter choice stores its SelectFilter as
// int item data, which InitView and find look up.
void TfrmSelect::setRequest(const SelectRequest &r)
{
    m_request = r;
    setWindowTitle(selectCaption(r.kind));
    m_model->setCaptions(selectColumnCaptions(r.kind));
    m_filter->clear();
    m_filter->addItem(msg::kFilterByCode, int(SelectFilter::Code));
    m_filter->addItem(msg::kFilterByName, int(SelectFilter::Name));
    if (r.kind == SelectKind::Goods) {
        m_filter->addItem(QStringLiteral("按拼音码过滤"), int(SelectFilter::FindCode));
        m_filter->addItem(QStringLiteral("按条形码过滤"), int(SelectFilter::BarCode));
        m_filter->addItem(QStringLiteral("按型号规格过滤"), int(SelectFilter::Model));
    }
    // The button is enabled only when a handler is registered for this kind when the request is
    // set.
    m_btnAdd->setEnabled(addHandlers().count(r.kind) > 0);
}

int TfrmSelect::rowCount() const
{
    return m_model->rowCount();
}

// The steps run in this order: select the filter, fill the value edit, run the query, clear the
// previous selection, then focus the grid so Enter or a double click picks straight away.
void TfrmSelect::InitView()
{
    TfrmDialogBase::InitView();
    const SelectFilter f = initialSelectFilter(m_request);
    m_filter->setCurrentIndex(m_filter->findData(int(f)));
    {
        // The edit's signals are blocked while the text is set, so no listener reacts to this
        // value; the search runs once, through open below.
        const QSignalBlocker block(m_value);
        // The code value is used when the filter is by code or the request has no name value;
        // otherwise the name value is used. For example, a name filter with an empty nameValue
        // still shows codeValue.
        m_value->setText(f == SelectFilter::Code || m_request.nameValue.isEmpty() ? m_request.codeValue
                                                                                  : m_request.nameValue);
    }
    open(initialSelectQuery(m_request));
    // Cleared after open so a reused dialog starts with no pick.
    m_selected = false;
    m_selectedCode.clear();
    m_grid->setFocus();
}

void TfrmSelect::open(const SelectQuery &q)
{
    // Without a connection the list keeps its current rows.
    db::Connection *c = connection();
    if (!c)
        return;
    try {
        m_model->reset([&](RowSet &rs) { rs.load(*c, q.sql, q.params); });
        // Updated only after a load that succeeded; a failed reload leaves the previous query
        // here, which is the one addNew runs again.
        m_lastQuery = q;
        m_hasQuery = true;
        m_hint->setVisible(q.limited);
        // The first row is made current, so pick takes it when the operator presses Enter without
        // moving.
        if (m_model->rowCount() > 0)
            m_grid->setCurrentIndex(m_model->index(0, 0));
    } catch (const db::DbError &e) {
        ShowMsg(e.text(), MsgKind::Error);
    }
}

void TfrmSelect::find()
{
    const auto f = SelectFilter(m_filter->currentData().toInt());
    open(filterSelectQuery(m_request, f, m_value->text()));
}

void TfrmSelect::pick()
{
    // Guards against a second pick from the same gesture, for example activated followed by
    // doubleClicked.
    if (m_selected)
        return;
    const RowSet &rows = m_model->rows();
    if (rows.rowCount() == 0)
        return;
    int row = m_grid->currentIndex().row();
    // With no current index the row is -1, so the first row is taken.
    if (row < 0)
        row = 0;
    // The result is the value of the request's code field in that row; the dialog accepts, and the
    // caller reads SelectedCode().
    m_selectedCode = rows.value(row, m_request.codeField).toString();
    m_selected = true;
    accept();
}

void TfrmSelect::addNew()
{
    const auto it = addHandlers().find(m_request.kind);
    // There is nothing to do without a registered handler or a connection.
    if (it == addHandlers().end() || !connection())
        return;
    // The edit dialog opens modally over this one: hiding a dialog that runs
    // its own event loop would end that loop.
    it->second(this, *connection());
    // Runs the last query again so a record added through the handler can appear in the list; if
    // no query has run yet, the list is left as it is.
    if (m_hasQuery)
        open(m_lastQuery);
}

} // namespace zg::framework
