/*
 * Lays out a goods picker: a filter row above a read-only grid bound to the dialog's own row set,
 * and buttons that report goods through goodsChosen. Each query starts from selectGoodsBaseSql for
 * the store number and adds one condition: the initial search text, the simple column filter or
 * the advanced condition dialog. open loads the query sorted by code and remembers it, so adding a
 * new goods can re-run the same query. The event filter turns Enter in the value edit or grid into
 * filter or pick.
 */
#include "tfrmselectgoods_new.h"

#include "db/connection.h"
#include "db/showmsg.h"
#include "framework/messages.h"
#include "framework/ui/dbgrid.h"
#include "framework/ui/tfrmselect.h"
#include "framework/ui/tfrmcondition.h"
#include "masterdata/goods.h"
#include "tfrmgoodsdetail.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zg::masterdata {

namespace {

QPushButton *button(QWidget *parent, const char *text, const char *name)
{
    // Auto-default is off so no button becomes the dialog's default and takes Enter; the event
    // filter handles Enter instead.
    auto *b = new QPushButton(QString::fromUtf8(text), parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}

// Every column is read-only and belongs to "frmSelectGoods"; GoodsId gets width 0 and is not
// visible, so it stays in the rows while off screen.
framework::FieldDef column(const char *name, const char *caption, int width, bool visible = true)
{
    framework::FieldDef f;
    f.viewId = QStringLiteral("frmSelectGoods");
    f.fieldName = QLatin1String(name);
    f.cFieldName = QString::fromUtf8(caption);
    f.fWidth = width;
    f.isVisible = visible;
    f.isReadOnly = true;
    return f;
}

} // namespace

TfrmSelectGoods_New::TfrmSelectGoods_New(QWidget *parent) : framework::TfrmDialogBase(parent)
{
    setObjectName(QStringLiteral("frmSelectGoods_New"));
    setWindowTitle(framework::selectCaption(framework::SelectKind::Goods));
    resize(700, 480);
    auto *layout = new QVBoxLayout(this);

    auto *top = new QHBoxLayout;
    m_filter = new QComboBox(this);
    m_filter->setObjectName(QStringLiteral("cmbFilter"));
    // Each item carries its SelectGoodsFilter as data, and filter() reads that data rather than
    // the item's position.
    m_filter->addItem(framework::msg::kFilterByCode, int(SelectGoodsFilter::Code));
    m_filter->addItem(framework::msg::kFilterByName, int(SelectGoodsFilter::Name));
    m_filter->addItem(QStringLiteral("按条码过滤"), int(SelectGoodsFilter::BarCode));
    m_filter->addItem(QStringLiteral("按成本价过滤"), int(SelectGoodsFilter::CPrice));
    m_value = new QLineEdit(this);
    m_value->setObjectName(QStringLiteral("edtValue"));
    m_value->installEventFilter(this);
    m_btnFilter = button(this, "过滤", "btnFilter");
    m_btnAdvanced = button(this, "高级过滤", "btnAdvanced");
    top->addWidget(m_filter);
    top->addWidget(m_value, 1);
    top->addWidget(m_btnFilter);
    top->addWidget(m_btnAdvanced);
    layout->addLayout(top);

    m_grid = new framework::DbGrid(this);
    m_grid->setObjectName(QStringLiteral("grdSelect"));
    m_grid->setRowSet(&m_rows);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Extended selection lets "添加(&A)" report several rows at once.
    m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_grid->installEventFilter(this);
    m_grid->BuildGridColumns({column("GoodsId", "货品ID", 0, false), column("Code", "货品代码", 90),
                              column("Name", "货品名称", 180), column("Model", "型号规格", 100),
                              column("PArea", "产地", 120), column("StockQty", "库存数量", 80),
                              column("Unit1", "单位", 50, false)});
    layout->addWidget(m_grid, 1);

    auto *buttons = new QHBoxLayout;
    m_btnAdd = button(this, "添加(&A)", "btnAdd");
    m_btnPick = button(this, "选中(&O)", "btnSelect");
    m_btnNewGoods = button(this, "新增货品(&N)", "btnNewGoods");
    m_btnExit = button(this, "退出(&C)", "btnExit");
    buttons->addStretch(1);
    for (QPushButton *b : {m_btnNewGoods, m_btnAdd, m_btnPick, m_btnExit})
        buttons->addWidget(b);
    layout->addLayout(buttons);

    connect(m_btnFilter, &QPushButton::clicked, this, &TfrmSelectGoods_New::filter);
    connect(m_btnAdvanced, &QPushButton::clicked, this, &TfrmSelectGoods_New::advancedFilter);
    connect(m_btnAdd, &QPushButton::clicked, this, &TfrmSelectGoods_New::addSelected);
    connect(m_btnPick, &QPushButton::clicked, this, &TfrmSelectGoods_New::pickCurrent);
    connect(m_btnNewGoods, &QPushButton::clicked, this, &TfrmSelectGoods_New::newGoods);
    connect(m_btnExit, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_grid, &QAbstractItemView::doubleClicked, this, &TfrmSelectGoods_New::pickCurrent);
    // Ctrl+F (the search action's key): the filter choice.
    if (QAction *find = action(QStringLiteral("acSearch"))) {
        find->setEnabled(true);
        connect(find, &QAction::triggered, this, [this] { m_filter->setFocus(); });
    }
}

TfrmSelectGoods_New::~TfrmSelectGoods_New()
{
    // m_rows is a member, destroyed before the base class deletes the child grid, so the grid is
    // detached first to avoid holding a dead row set.
    m_grid->setRowSet(nullptr);
}

int TfrmSelectGoods_New::storeNumber() const
{
    // An empty, "0" or non-numeric store id gives 0, meaning all stores; " 3 " trims to 3.
    const QString s = m_storeId.trimmed();
    if (s.isEmpty() || s == QLatin1String("0"))
        return 0;
    bool ok = false;
    const int id = s.toInt(&ok);
    return ok ? id : 0;
}

void TfrmSelectGoods_New::InitView()
{
    framework::TfrmDialogBase::InitView();
    setWindowTitle(framework::selectCaption(framework::SelectKind::Goods));
    QString sql = selectGoodsBaseSql(storeNumber());
    QVariantMap params;
    if (!m_searchText.isEmpty()) {
        sql += selectGoodsSearchCondition();
        // The search text is bound as zgText wrapped in % on both sides, so "abc" binds as
        // "%abc%".
        params.insert(QStringLiteral("zgText"), QLatin1Char('%') + m_searchText + QLatin1Char('%'));
    }
    // Index 1 is the second item, filtering by name.
    m_filter->setCurrentIndex(1); // 按名称过滤
    // The stock column follows showStock on each InitView.
    m_grid->setColumnHidden(m_grid->fieldColumn(QStringLiteral("StockQty")), !m_showStock);
    open(sql, params);
    m_grid->setFocus();
}

void TfrmSelectGoods_New::open(const QString &sql, const QVariantMap &params)
{
    if (!connection())
        return;
    try {
        m_rows.setSort(QStringLiteral("Code ASC"));
        m_rows.load(*connection(), sql, params);
        // The query is remembered only after load returns, so newGoods re-runs the last query that
        // loaded.
        m_lastSql = sql;
        m_lastParams = params;
    } catch (const db::DbError &e) {
        ShowMsg(e.text(), MsgKind::Error);
    }
    m_grid->refresh();
    // With rows, the cursor goes to the first row's Code cell, so Enter picks that row at once.
    if (m_rows.rowCount() > 0)
        m_grid->setCurrentIndex(m_grid->model()->index(0, m_grid->fieldColumn(QStringLiteral("Code"))));
}

void TfrmSelectGoods_New::filter()
{
    QString sql = selectGoodsBaseSql(storeNumber());
    QVariantMap params;
    const int choice = m_filter->currentIndex();
    // The index is -1 only when the combo box is empty.
    if (choice >= 0) {
        QVariant value;
        const QString cond =
            selectGoodsFilterCondition(SelectGoodsFilter(m_filter->currentData().toInt()), m_value->text(), &value);
        // When the builder returns no condition, zgValue is not bound and the base query runs
        // alone.
        if (!cond.isEmpty()) {
            sql += cond;
            params.insert(QStringLiteral("zgValue"), value);
        }
    }
    open(sql, params);
}

void TfrmSelectGoods_New::advancedFilter()
{
    if (!connection())
        return;
    framework::BuiltCondition built;
    const QString previous = ModuleCode();
    // The module code is switched to the goods selector's only while the condition dialog runs and
    // restored whatever it returns.
    setModuleCode(kSelectGoodsModule);
    const bool ok = framework::RunConditionDialog(this, *connection(), kSelectGoodsModule, m_conditionRows, &built);
    setModuleCode(previous);
    if (!ok)
        return;
    QString sql = selectGoodsBaseSql(storeNumber());
    // A non-blank built condition is joined with " and ", so the base SQL must already accept
    // further conditions.
    if (!built.sql.trimmed().isEmpty())
        sql += QStringLiteral(" and ") + built.sql;
    open(sql, built.params);
}

void TfrmSelectGoods_New::addSelected()
{
    QList<int> rowsChosen;
    for (const QModelIndex &i : m_grid->selectionModel()->selectedRows())
        rowsChosen << i.row();
    // With no row selected, the current row counts, so "添加(&A)" also works after just moving the
    // cursor.
    if (rowsChosen.isEmpty() && m_grid->currentIndex().isValid())
        rowsChosen << m_grid->currentIndex().row();
    // Sorting reports goods in list order, not in the order they were selected.
    std::sort(rowsChosen.begin(), rowsChosen.end());
    for (int r : std::as_const(rowsChosen))
        if (r >= 0 && r < m_rows.rowCount())
            emit goodsChosen(m_rows.value(r, QStringLiteral("GoodsId")).toInt(), true);
}

void TfrmSelectGoods_New::pickCurrent()
{
    const int r = m_grid->currentIndex().row();
    // Without a valid current row nothing is reported and the dialog stays open.
    if (r < 0 || r >= m_rows.rowCount())
        return;
    emit goodsChosen(m_rows.value(r, QStringLiteral("GoodsId")).toInt(), false);
    // The signal is emitted before accept, so the opener gets the goods before the dialog closes.
    accept();
}

void TfrmSelectGoods_New::newGoods()
{
    if (!connection())
        return;
    openNewGoodsDialog(this, *connection());
    // Re-running the last query shows a goods just added; before any load, nothing is re-read.
    if (!m_lastSql.isEmpty())
        open(m_lastSql, m_lastParams);
}

bool TfrmSelectGoods_New::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        const auto *k = static_cast<QKeyEvent *>(e);
        // Only a bare Return or Enter counts; with any modifier the key goes on to the base.
        const bool enter = (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && k->modifiers() == Qt::NoModifier;
        if (enter && o == m_value) {
            filter();
            // Returning true consumes the key, so the edit or grid does not handle it as well.
            return true;
        }
        if (enter && o == m_grid) {
            pickCurrent();
            return true;
        }
    }
    return framework::TfrmDialogBase::eventFilter(o, e);
}

} // namespace zg::masterdata
