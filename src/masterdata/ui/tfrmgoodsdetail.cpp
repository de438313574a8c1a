/*
 * Goods edit dialog on the shared add/edit base. The B_Goods fields are declared as tabbed
 * editors, and three sub-grids hold extra bar codes, the components of an assembled goods and the
 * stock per store. loadGrids refills the grids each time a record is shown, under m_filling so
 * that filling does not mark the goods changed; user edits in them call markChanged. save writes
 * the row through the base and the grid contents through writeGoodsExtras in one transaction, and
 * restores the row, mode and key if either fails. Focus-out checks on Code and BarCode warn about
 * duplicate codes, fill a missing bar code, or switch to the goods a typed bar code already
 * belongs to.
 */
#include "tfrmgoodsdetail.h"

#include "db/connection.h"
#include "db/showmsg.h"
#include "framework/appcontext.h"
#include "framework/lookup.h"
#include "framework/pinyin.h"
#include "framework/rights.h"
#include "framework/systemlog.h"
#include "framework/masterlist.h"
#include "framework/ui/entrygrid.h"
#include "framework/ui/gridmodel.h"
#include "masterdata/goods.h"
#include "tfrmgoodstype.h"

#include <QAction>
#include <QCheckBox>
#include <QDateTime>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace zg::masterdata {

using framework::EditField;
using framework::EditKind;

namespace {

// Page indexes of tabs() in build order: the two field tabs made by setFields come first, then the
// pages buildGrids adds; a page added earlier would shift kTabCombine and kTabStock.
constexpr int kTabBasic = 0;
constexpr int kTabOther = 1;
constexpr int kTabCombine = 2;
constexpr int kTabStock = 3;

using framework::FieldDef;
using framework::FieldList;

// Width 0 with visible false is used for id columns the grid must carry but not show.
FieldDef gridField(const char *name, const char *caption, int width, bool readOnly = false, bool visible = true)
{
    FieldDef f = framework::fieldOf(QLatin1String(name), QString::fromUtf8(caption), width);
    f.isReadOnly = readOnly;
    f.isVisible = visible;
    return f;
}

/// A sub-grid of the dialog: an entry grid over `rows` with the fields
/// typed from the tables the lines come from.
framework::EntryGrid *makeGrid(QWidget *parent, const char *name, framework::RowSet &rows, FieldList fields,
                               const QStringList &tables)
{
    // fields is a copy, typed here from each listed table's columns before the grid columns are
    // built.
    for (const QString &t : tables)
        framework::typeFieldsFromTable(fields, t);
    QStringList columns;
    for (const FieldDef &f : fields)
        columns << f.fieldName;
    // The row set's columns follow the field order, and the line lists built in loadGrids and
    // showComponents rely on that order.
    rows.setData(columns, {});
    auto *g = new framework::EntryGrid(parent);
    g->setObjectName(QLatin1String(name));
    g->setRowSet(&rows);
    g->BuildGridColumns(fields);
    g->horizontalHeader()->setStretchLastSection(true);
    return g;
}

// Actions on the grid serve as its context menu; a shortcut is scoped to the grid and its
// children, so Ctrl+N and Ctrl+Y act only while the focus is in that grid.
QAction *gridAction(QWidget *grid, const QString &text, const QKeySequence &key = {})
{
    auto *a = new QAction(text, grid);
    if (!key.isEmpty()) {
        a->setShortcut(key);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    }
    grid->addAction(a);
    return a;
}

} // namespace

TfrmGoodsDetail::TfrmGoodsDetail(QWidget *parent) : framework::TfrmAddEditBase(parent)
{
    setObjectName(QStringLiteral("frmGoodsDetail"));
    setModuleCode(kGoodsModule);
    setViewId(kGoodsModule);
    setWindowTitle(QStringLiteral("货品资料编辑"));
    resize(620, 520);

    const QString basic = QStringLiteral("基本信息");
    const QString other = QStringLiteral("其它信息");
    const QString promotion = QStringLiteral("促销设置");
    const QString member = QStringLiteral("会员价与特价");
    // Kinds not given come from the columns of B_Goods.
    auto field = [](const char *name, const char *caption, const QString &tab, const QString &group = {}) {
        EditField f;
        f.field = QLatin1String(name);
        f.caption = QString::fromUtf8(caption);
        f.tab = tab;
        f.group = group;
        return f;
    };
    // Applies a modifier to a copy of a field inside the setFields list.
    auto with = [](EditField f, auto change) {
        change(f);
        return f;
    };
    EditField type = field("TypeName", "货品类别", basic);
    type.kind = EditKind::Lookup;
    type.codeField = QStringLiteral("TypeCode");
    // The type picker returns no id, only the code and name, since the type is kept in TypeCode.
    type.pick = [](QWidget *parent, db::Connection &c) -> std::optional<framework::LookupChoice> {
        TfrmGoodsType tree(parent);
        tree.SetConnection(&c);
        tree.setPickerMode(true);
        tree.exec();
        if (tree.SelectedCode().isEmpty())
            return std::nullopt;
        return framework::LookupChoice{QVariant(), tree.SelectedCode(), tree.SelectedName()};
    };
    EditField supplier = field("SupplierName", "供 应 商", basic);
    supplier.kind = EditKind::Lookup;
    supplier.idField = QStringLiteral("SupplierId");
    supplier.pick = [](QWidget *, db::Connection &c) -> std::optional<framework::LookupChoice> {
        framework::RowSet found;
        // Opens the supplier search with empty text, and only its first row is used; no search
        // result means no change.
        if (!framework::FindSupplier(c, QStringLiteral("Code"), QString(), found) || found.rowCount() == 0)
            return std::nullopt;
        return framework::LookupChoice{found.value(0, QStringLiteral("SupplierId")),
                                       found.value(0, QStringLiteral("Code")).toString().trimmed(),
                                       found.value(0, QStringLiteral("Name")).toString().trimmed()};
    };
    auto readOnly = [](EditField &f) { f.readOnly = true; };
    // IsUsed and IsStock are captioned as their opposites (暂停使用, 非库存商品), so their boxes show the
    // inverted value.
    auto inverted = [](EditField &f) {
        f.kind = EditKind::Check;
        f.inverted = true;
    };
    setFields(
        {
            field("Code", "货品代码", basic),
            field("Name", "货品名称", basic),
            field("FullName", "货品全称", basic),
            field("BarCode", "条 形 码", basic),
            field("PKBarCode", "包装条码", basic),
            field("FindCode", "拼 音 码", basic),
            field("Model", "型号规格", basic),
            field("PArea", "生产厂家", basic),
            type,
            supplier,
            field("Unit1", "基本单位", basic),
            field("Unit2", "包装单位", basic),
            field("UnitRate", "包装数量", basic),
            field("PKPrice", "包装单价", basic),
            with(field("CPrice", "成本均价", basic), [](EditField &f) {
                f.readOnly = true;
                f.right = QStringLiteral("CPrice");
            }),
            field("SPrice1", "销售价1(零售价)", basic),
            field("SPrice2", "销售价2", basic),
            field("SPrice3", "销售价3", basic),
            field("SPrice4", "销售价4", basic),
            field("MinSalePrice", "最低销售价", basic),
            field("TopQty", "库存上限", other),
            field("DownQty", "库存下限", other),
            with(field("IsUsed", "暂停使用", other), inverted),
            with(field("IsStock", "非库存商品", other), inverted),
            field("IsCombine", "可组装/拆卸", other),
            field("Memo", "备　　注", other),
            field("SPBeginDate", "开始时间", other, promotion),
            field("SPEndDate", "结束时间", other, promotion),
            field("SPQuantity", "促 销 量", other, promotion),
            with(field("SPMakeQty", "已促销量", other, promotion), readOnly),
            field("SPPrice", "促 销 价", other, promotion),
            field("SPBillQty", "每单限量", other, promotion),
            field("InsiderPrice", "会 员 价", other, member),
            field("LowPrice", "特　价", other, member),
            field("IsLowPrice", "特价商品", other, member),
        },
        QStringLiteral("B_Goods"));
    tabs()->setObjectName(QStringLiteral("pgcGoods"));
    group(promotion)->setObjectName(QStringLiteral("grpPromotion"));
    group(member)->setObjectName(QStringLiteral("pnlInsider"));
    // The grids are built after setFields because the bar code panel is placed on the 其它信息 page
    // that setFields created.
    buildGrids();

    // Name → find code.
    if (auto *name = qobject_cast<QLineEdit *>(editor(QStringLiteral("Name"))))
        connect(name, &QLineEdit::textEdited, this,
                [this](const QString &text) { setValue(QStringLiteral("FindCode"), framework::MakeFindCode(text)); });
    // toggled also fires on programmatic changes, so the combine tab follows IsCombine however it
    // is set.
    if (auto *combine = qobject_cast<QCheckBox *>(editor(QStringLiteral("IsCombine"))))
        connect(combine, &QCheckBox::toggled, this, [this](bool on) { tabs()->setTabEnabled(kTabCombine, on); });
    // Both editors get this dialog as event filter for the focus-out checks.
    editor(QStringLiteral("Code"))->installEventFilter(this);
    editor(QStringLiteral("BarCode"))->installEventFilter(this);
}

TfrmGoodsDetail::~TfrmGoodsDetail() = default;

QLineEdit *TfrmGoodsDetail::typeEdit() const
{
    return qobject_cast<QLineEdit *>(editor(QStringLiteral("TypeName")));
}

QToolButton *TfrmGoodsDetail::typeButton() const
{
    return lookupButton(QStringLiteral("TypeName"));
}

QLineEdit *TfrmGoodsDetail::supplierEdit() const
{
    return qobject_cast<QLineEdit *>(editor(QStringLiteral("SupplierName")));
}

QToolButton *TfrmGoodsDetail::supplierButton() const
{
    return lookupButton(QStringLiteral("SupplierName"));
}

QLineEdit *TfrmGoodsDetail::costPriceEdit() const
{
    return qobject_cast<QLineEdit *>(editor(QStringLiteral("CPrice")));
}

QCheckBox *TfrmGoodsDetail::suspendBox() const
{
    return qobject_cast<QCheckBox *>(editor(QStringLiteral("IsUsed")));
}

QCheckBox *TfrmGoodsDetail::nonStockBox() const
{
    return qobject_cast<QCheckBox *>(editor(QStringLiteral("IsStock")));
}

QGroupBox *TfrmGoodsDetail::promotionGroup() const
{
    return group(QStringLiteral("促销设置"));
}

// For the time part, the editor named edt<field>Time is searched among the date editor's siblings;
// with time false, or without a date editor, the date editor cast result itself is returned.
QLineEdit *TfrmGoodsDetail::promotionEdit(bool end, bool time) const
{
    const QString field = end ? QStringLiteral("SPEndDate") : QStringLiteral("SPBeginDate");
    QWidget *date = editor(field);
    if (!time || !date)
        return qobject_cast<QLineEdit *>(date);
    return date->parentWidget()->findChild<QLineEdit *>(QStringLiteral("edt") + field + QStringLiteral("Time"));
}

void TfrmGoodsDetail::pickType()
{
    pickLookup(QStringLiteral("TypeName"));
}

void TfrmGoodsDetail::pickSupplier()
{
    pickLookup(QStringLiteral("SupplierName"));
}

void TfrmGoodsDetail::buildGrids()
{
    // 其它信息: the extra bar codes of POS account sets.
    m_barCodePanel = new QWidget(this);
    m_barCodePanel->setObjectName(QStringLiteral("pnlBarCode"));
    auto *bcLayout = new QVBoxLayout(m_barCodePanel);
    bcLayout->setContentsMargins(0, 0, 0, 0);
    bcLayout->addWidget(new QLabel(QStringLiteral("其它条码"), m_barCodePanel));
    m_gridBarCode = makeGrid(m_barCodePanel, "grdBarCode", m_barCodeRows, {gridField("BarCode", "条形码", 160)},
                             {QStringLiteral("B_BarCode")});
    m_gridBarCode->setLineKeyField(QStringLiteral("BarCode"));
    bcLayout->addWidget(m_gridBarCode);
    auto *hints = new QHBoxLayout;
    hints->addWidget(new QLabel(QStringLiteral("Ctrl+N：增加行"), m_barCodePanel));
    hints->addWidget(new QLabel(QStringLiteral("Ctrl+Y：删除行"), m_barCodePanel));
    hints->addStretch(1);
    bcLayout->addLayout(hints);
    addToPage(QStringLiteral("其它信息"), m_barCodePanel, 1);

    // 组装信息
    m_gridCombine = makeGrid(this, "grdCombine", m_combineRows,
                             {gridField("CGoodsId", "货品ID", 0, true, false), gridField("Code", "货品编码", 110),
                              gridField("Name", "货品名称", 160), gridField("Unit1", "单位", 50, true),
                              gridField("Quantity", "数量", 70)},
                             {QStringLiteral("B_GoodsCombine"), QStringLiteral("B_Goods")});
    m_gridCombine->setLineKeyField(QStringLiteral("CGoodsId"));
    // Component quantities may not be negative.
    m_gridCombine->setAllowNegative(QStringLiteral("Quantity"), false);
    // Typing a code or name into a component line looks the goods up and fills the line.
    for (const char *f : {"Code", "Name"})
        m_gridCombine->setLookup(QLatin1String(f), [this](int row, const QString &text) { return lookupComponent(row, text); });
    m_gridCombine->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(gridAction(m_gridCombine, QStringLiteral("新增")), &QAction::triggered, this, &TfrmGoodsDetail::appendComponent);
    gridAction(m_gridCombine, QStringLiteral("修改"));
    connect(gridAction(m_gridCombine, QStringLiteral("取消")), &QAction::triggered, this, &TfrmGoodsDetail::cancelComponents);
    connect(gridAction(m_gridCombine, QStringLiteral("删除")), &QAction::triggered, this, &TfrmGoodsDetail::deleteComponent);
    addToPage(QStringLiteral("组装信息"), m_gridCombine, 1);

    // 库存信息
    m_gridStock = makeGrid(this, "grdStock", m_stockRows,
                           {gridField("StoreId", "仓库ID", 0, true, false), gridField("Code", "仓库编码", 90, true),
                            gridField("Name", "仓库名称", 160, true), gridField("Quantity", "库存数量", 90)},
                           {QStringLiteral("D_Stock"), QStringLiteral("B_Store")});
    m_gridStock->setLineKeyField(QStringLiteral("StoreId"));
    addToPage(QStringLiteral("库存信息"), m_gridStock, 1);

    m_gridBarCode->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(gridAction(m_gridBarCode, QStringLiteral("增加行"), QKeySequence(Qt::CTRL | Qt::Key_N)), &QAction::triggered,
            this, &TfrmGoodsDetail::appendBarCode);
    connect(gridAction(m_gridBarCode, QStringLiteral("删除行"), QKeySequence(Qt::CTRL | Qt::Key_Y)), &QAction::triggered,
            this, &TfrmGoodsDetail::deleteBarCode);
    // Every bar code write passes through barCodeEdited, which clears a refused scale bar code.
    m_gridBarCode->gridModel()->setEditHook(QStringLiteral("BarCode"),
                                            [this](int row, const QString &, const QVariant &) { barCodeEdited(row); });
    // Every write to a sub-grid, typed or by a look-up, makes the goods unsaved.
    for (framework::EntryGrid *g : {m_gridBarCode, m_gridCombine, m_gridStock}) {
        connect(g->gridModel(), &framework::GridModel::valueWritten, this, [this] {
            if (!m_filling)
                markChanged();
        });
    }
}

// RightsRefused stops setup after the base InitView, leaving the grids unloaded.
void TfrmGoodsDetail::InitView()
{
    TfrmAddEditBase::InitView();
    setWindowTitle(QStringLiteral("货品资料编辑"));
    if (RightsRefused())
        return;
    // The promotion group, the member-price group and the extra bar codes are shown only in POS
    // account sets.
    const bool pos = appContext().IsPos;
    promotionGroup()->setVisible(pos);
    group(QStringLiteral("会员价与特价"))->setVisible(pos);
    m_barCodePanel->setVisible(pos);
    const bool viewOnly = EditMode() == 2;
    // The stock grid is left out here; loadGrids decides whether it is editable.
    for (framework::EntryGrid *g : {m_gridCombine, m_gridBarCode})
        g->setReadOnly(viewOnly);
    // Every record opens on the basic page.
    tabs()->setCurrentIndex(kTabBasic);
    showExtras();
}

// showExtras runs again after the base addNew, so the grids and the combine tab reflect the
// cleared record.
void TfrmGoodsDetail::addNew()
{
    TfrmAddEditBase::addNew();
    showExtras();
    if (QWidget *w = editor(QStringLiteral("Code")))
        w->setFocus();
}

// With both inverted boxes, IsStock 1 and IsUsed 1 show unchecked; TfrmGoods::appendGridRow uses
// the same defaults.
void TfrmGoodsDetail::NewRowDefaults()
{
    setValue(QStringLiteral("IsStock"), 1);
    setValue(QStringLiteral("IsUsed"), 1);
    setValue(QStringLiteral("IsCombine"), 0);
}

void TfrmGoodsDetail::showExtras()
{
    // The combine tab is enabled only when IsCombine is exactly 1.
    tabs()->setTabEnabled(kTabCombine, value(QStringLiteral("IsCombine")).toInt() == 1);
    loadGrids();
    updateUsed();
}

void TfrmGoodsDetail::showComponents(const QList<GoodsComponent> &parts)
{
    QList<QVariantList> lines;
    for (const GoodsComponent &p : parts)
        lines << QVariantList{p.goodsId, p.code, p.name, p.unit, p.quantity};
    m_combineRows.setData(m_combineRows.columns(), lines);
    m_gridCombine->refresh();
}

void TfrmGoodsDetail::loadGrids()
{
    // Set for the whole reload so grid writes neither mark the goods changed nor trigger the bar
    // code check.
    m_filling = true;
    const int id = value(QStringLiteral("GoodsId")).toInt();
    QList<QVariantList> stockLines;
    QList<QVariantList> barCodeLines;
    QList<GoodsComponent> parts;
    bool stockEditable = false;
    if (connection()) {
        try {
            // The stock query runs even for a new goods (id 0), while components and bar codes are
            // read only for id > 0.
            const QList<StoreStock> stock = loadStoreStock(*connection(), id);
            // Stock is editable only when there are stock lines, the dialog is not view-only and
            // the operator is a system manager.
            stockEditable = !stock.isEmpty() && EditMode() != 2 &&
                            framework::IsSysManager(*connection(), appContext().OperatorCode);
            // Each line follows the grid's field order: StoreId, Code, Name, Quantity.
            for (const StoreStock &s : stock)
                stockLines << QVariantList{s.storeId, s.code, s.name, s.quantity};
            if (id > 0) {
                parts = loadComponents(*connection(), id);
                for (const QString &code : loadExtraBarCodes(*connection(), id))
                    barCodeLines << QVariantList{code};
            }
        } catch (const db::DbError &e) {
            ShowMsg(e.text(), MsgKind::Error);
        }
    }
    m_stockRows.setData(m_stockRows.columns(), stockLines);
    m_gridStock->refresh();
    m_gridStock->setReadOnly(!stockEditable);
    m_barCodeRows.setData(m_barCodeRows.columns(), barCodeLines);
    m_gridBarCode->refresh();
    showComponents(parts);
    m_filling = false;
}

void TfrmGoodsDetail::updateUsed()
{
    // A new goods (id 0), a missing connection or a failed query all count as not used.
    m_used = false;
    const int id = value(QStringLiteral("GoodsId")).toInt();
    if (id > 0 && connection()) {
        try {
            m_used = callGoodsIsUsed(*connection(), id);
        } catch (const db::DbError &) {
        }
    }
    const bool viewOnly = EditMode() == 2;
    // UnitRate and the non-stock flag lock once callGoodsIsUsed reports the goods as used, and
    // also in view-only mode.
    if (QWidget *rate = editor(QStringLiteral("UnitRate")))
        rate->setEnabled(!m_used && !viewOnly);
    nonStockBox()->setEnabled(!m_used && !viewOnly);
}

void TfrmGoodsDetail::markChanged()
{
    // In EditMode 2 nothing can be saved, so the buttons are left alone.
    if (EditMode() == 2)
        return;
    // While changes are pending, Save is enabled and New and Copy are disabled.
    action(QStringLiteral("acSave"))->setEnabled(true);
    action(QStringLiteral("acNew"))->setEnabled(false);
    action(QStringLiteral("acCopy"))->setEnabled(false);
}

void TfrmGoodsDetail::appendComponent()
{
    // The new line opens on its Code cell, ready for the lookup that fills it.
    const int r = m_gridCombine->insertLine(-1);
    m_gridCombine->setCurrentIndex(m_gridCombine->model()->index(r, m_gridCombine->fieldColumn(QStringLiteral("Code"))));
    m_gridCombine->setFocus();
    markChanged();
}

void TfrmGoodsDetail::cancelComponents()
{
    // Drops the unsaved component changes: the stored components again.
    const int id = value(QStringLiteral("GoodsId")).toInt();
    // The reload is not counted as a change; a new goods (id 0) simply gets an empty list.
    m_filling = true;
    QList<GoodsComponent> parts;
    if (id > 0 && connection()) {
        try {
            parts = loadComponents(*connection(), id);
        } catch (const db::DbError &e) {
            ShowMsg(e.text(), MsgKind::Error);
        }
    }
    showComponents(parts);
    m_filling = false;
}

void TfrmGoodsDetail::deleteComponent()
{
    const int r = m_gridCombine->currentIndex().row();
    if (r < 0)
        return;
    m_gridCombine->deleteLine(r);
    markChanged();
}

bool TfrmGoodsDetail::lookupComponent(int row, const QString &text)
{
    // Returning false leaves the typed text unresolved.
    if (EditMode() == 2 || !connection())
        return false;
    framework::RowSet found;
    try {
        // Only the first match is used; an error is reported and counts as not found.
        if (!framework::FindGoods(*connection(), text, found, QStringLiteral("1=1")) || found.rowCount() == 0)
            return false;
    } catch (const db::DbError &e) {
        ShowMsg(e.text(), MsgKind::Error);
        return false;
    }
    framework::GridModel *m = m_gridCombine->gridModel();
    // These writes raise valueWritten, so a successful lookup marks the goods changed.
    m->setValue(row, QStringLiteral("CGoodsId"), found.value(0, QStringLiteral("GoodsId")).toInt());
    for (const char *f : {"Code", "Name", "Unit1"})
        m->setValue(row, QLatin1String(f), found.value(0, QLatin1String(f)).toString().trimmed());
    return true;
}

void TfrmGoodsDetail::appendBarCode()
{
    if (EditMode() == 2)
        return;
    // The new line gets column 0, the only bar code column.
    const int r = m_gridBarCode->insertLine(-1);
    m_gridBarCode->setCurrentIndex(m_gridBarCode->model()->index(r, 0));
    m_gridBarCode->setFocus();
    markChanged();
}

void TfrmGoodsDetail::deleteBarCode()
{
    const int r = m_gridBarCode->currentIndex().row();
    if (r < 0 || EditMode() == 2)
        return;
    m_gridBarCode->deleteLine(r);
    markChanged();
}

void TfrmGoodsDetail::barCodeEdited(int row)
{
    // Fills done by loadGrids are not checked.
    if (m_filling)
        return;
    framework::GridModel *m = m_gridBarCode->gridModel();
    if (isScaleBarCode(m->value(row, QStringLiteral("BarCode")).toString())) {
        ShowMsg(goodsmsg::barCode24Grid(), MsgKind::Info);
        // The guard keeps the clearing write from re-entering this hook.
        framework::GridModel::HookGuard quiet(*m);
        m->setValue(row, QStringLiteral("BarCode"), QString());
    }
}

bool TfrmGoodsDetail::eventFilter(QObject *o, QEvent *e)
{
    // m_checking stops the checks from re-running while a message box or the switch to another
    // goods moves the focus.
    if (e->type() == QEvent::FocusOut && !m_checking) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(e)->reason();
        // Focus lost to another window or to a popup does not count as leaving the field.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            if (o == editor(QStringLiteral("Code")))
                codeLeft();
            else if (o == editor(QStringLiteral("BarCode")))
                barCodeLeft();
        }
    }
    return TfrmAddEditBase::eventFilter(o, e);
}

void TfrmGoodsDetail::codeLeft()
{
    // Duplicate codes are checked only for new goods; lookup errors are ignored.
    if (EditMode() != 0 || !connection())
        return;
    auto *edit = qobject_cast<QLineEdit *>(editor(QStringLiteral("Code")));
    const QString code = edit->text().trimmed();
    if (code.isEmpty())
        return;
    std::optional<int> id;
    try {
        id = goodsIdByCode(*connection(), code);
    } catch (const db::DbError &) {
        return;
    }
    // The goods being entered itself (after a failed save) does not count.
    if (!id || *id == value(QStringLiteral("GoodsId")).toInt())
        return;
    m_checking = true;
    ShowMsgCaption(goodsmsg::codeExists(), MsgKind::Info, QString());
    m_checking = false;
    // Refocusing is deferred until the focus change in progress has finished; otherwise that
    // change would take the focus away again.
    QTimer::singleShot(0, edit, [edit] {
        edit->setFocus();
        edit->selectAll();
    });
}

void TfrmGoodsDetail::barCodeLeft()
{
    if (EditMode() == 2 || !connection())
        return;
    // Leaving an empty bar code fills it from barCodeFromCode of the current code, unless that
    // gives an empty string.
    const QString barCode = value(QStringLiteral("BarCode")).toString().trimmed();
    if (barCode.isEmpty()) {
        const QString generated = barCodeFromCode(value(QStringLiteral("Code")).toString());
        if (!generated.isEmpty()) {
            setValue(QStringLiteral("BarCode"), generated);
            markChanged();
        }
        return;
    }
    // The search by bar code applies only to a new goods whose name is still empty.
    if (EditMode() != 0 || !value(QStringLiteral("Name")).toString().trimmed().isEmpty())
        return;
    std::optional<int> id;
    try {
        id = goodsIdByBarCode(*connection(), barCode);
    } catch (const db::DbError &) {
        return;
    }
    if (!id)
        return;
    // Switch to editing that goods.
    m_checking = true;
    // Pending row changes are dropped, then the dialog reloads as mode 1 on the found goods' key;
    // InitView refills the fields and grids.
    rows().cancelChanges();
    setEditMode(1);
    setKeyValue(*id);
    InitView();
    m_checking = false;
}

bool TfrmGoodsDetail::CheckFields()
{
    // Each refusal brings the basic page forward and focuses the field at fault.
    if (value(QStringLiteral("Name")).toString().trimmed().isEmpty()) {
        ShowMsg(goodsmsg::nameRequired(), MsgKind::Info);
        tabs()->setCurrentIndex(kTabBasic);
        editor(QStringLiteral("Name"))->setFocus();
        return false;
    }
    if (isScaleBarCode(value(QStringLiteral("BarCode")).toString())) {
        ShowMsg(goodsmsg::barCode24(), MsgKind::Info);
        tabs()->setCurrentIndex(kTabBasic);
        editor(QStringLiteral("BarCode"))->setFocus();
        return false;
    }
    return true;
}

void TfrmGoodsDetail::SaveFailed(const db::DbError &e)
{
    // Kept so that save can rethrow the error the base reported.
    m_saveError = e;
}

bool TfrmGoodsDetail::save()
{
    // No save in view-only mode or without a connection.
    if (EditMode() == 2 || !connection())
        return false;
    db::Connection &c = *connection();
    QWidget *codeEdit = editor(QStringLiteral("Code"));
    // 1. An empty code is proposed under the type.
    if (value(QStringLiteral("Code")).toString().trimmed().isEmpty()) {
        try {
            // proposeGoodsCode is given the TypeCode; a failure aborts the save before any check
            // runs.
            setValue(QStringLiteral("Code"), proposeGoodsCode(c, value(QStringLiteral("TypeCode")).toString()));
        } catch (const db::DbError &e) {
            ShowMsg(e.text(), MsgKind::Error);
            return false;
        }
    }
    // 2, 3. Name and the "24" rule.
    if (!CheckFields())
        return false;

    // 4. Everything in one transaction.
    GoodsExtras extras;
    // The grid contents are gathered before the transaction; bar codes are trimmed and stock
    // quantities are passed through as stored.
    for (int r = 0; r < m_barCodeRows.rowCount(); ++r)
        extras.barCodes << m_barCodeRows.value(r, QStringLiteral("BarCode")).toString().trimmed();
    for (int r = 0; r < m_stockRows.rowCount(); ++r) {
        StoreStock s;
        s.storeId = m_stockRows.value(r, QStringLiteral("StoreId")).toInt();
        s.quantity = m_stockRows.value(r, QStringLiteral("Quantity"));
        extras.stock << s;
    }
    for (int r = 0; r < m_combineRows.rowCount(); ++r) {
        GoodsComponent g;
        g.goodsId = m_combineRows.value(r, QStringLiteral("CGoodsId")).toInt();
        g.quantity = m_combineRows.value(r, QStringLiteral("Quantity"));
        extras.components << g;
    }

    // Snapshot of the row, mode and key, since the base save may change them (a new goods gets its
    // key) before a later step fails.
    const framework::RowSet before = rows();
    const int modeBefore = EditMode();
    const QVariant keyBefore = KeyValue();
    bool ok = false;
    bool extrasOnly = false;
    m_saveError.reset();
    QString failure;
    try {
        db::Transaction tx(c);
        // With row changes, the base writes the row; with none, an edit writes only the grids and
        // logs a change; a new goods with nothing typed is not saved.
        if (isModified()) {
            if (!TfrmAddEditBase::save()) {
                // The base rolled back and kept the row's changes.
                if (!m_saveError)
                    return false;
                // Rethrown so the catch below restores the snapshot and reports it the same way as
                // a grid write failure.
                throw *m_saveError;
            }
        } else if (modeBefore == 1) {
            extrasOnly = true;
            WriteLog(QStringLiteral("修改") + ModuleName());
        } else {
            return false;
        }
        // The GoodsId is read after the base save, so a new goods' grids go under its new id.
        writeGoodsExtras(c, value(QStringLiteral("GoodsId")).toInt(), extras);
        // The commit is reached only when both the row and the grids were written.
        tx.commit();
        ok = true;
    } catch (const db::DbError &e) {
        ok = false;
        failure = framework::masterlistmsg::saveFailure(e, goodsmsg::saveFailed());
    }
    if (!ok) {
        // Restores the dialog to its pre-save state and keeps it marked unsaved so the operator
        // can retry.
        rows() = before;
        setEditMode(modeBefore);
        setKeyValue(keyBefore);
        markChanged();
        emit saved(); // the list drops what it read inside the transaction
        ShowMsg(failure, MsgKind::Error);
        codeEdit->setFocus();
        return false;
    }
    // The base save did not run on this path, so saved is emitted here to notify the list.
    if (extrasOnly)
        emit saved();
    ShowMsg(goodsmsg::saved(), MsgKind::Info);
    // The next new goods.
    action(QStringLiteral("acNew"))->trigger();
    codeEdit->setFocus();
    return true;
}

/// Opens the goods dialog in new mode over the "frmGoods" view (the "新增"
/// of the selectors).
void openNewGoodsDialog(QWidget *parent, db::Connection &c)
{
    // The view definition must load first; without it the dialog is not opened and the loader's
    // message is shown.
    QString message;
    const auto view = framework::loadMasterView(c, kGoodsModule, &message);
    if (!view) {
        ShowMsgCaption(message, MsgKind::Warning, QStringLiteral("错误"));
        return;
    }
    TfrmGoodsDetail dialog(parent);
    // The dialog lives on the stack, so it is destroyed when ShowAddDialog returns.
    framework::ShowAddDialog(&dialog, &c, view->sqlTemplate, view->keyField);
}

} // namespace zg::masterdata
