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

constexpr int kTabBasic = 0;
constexpr int kTabOther = 1;
constexpr int kTabCombine = 2;
constexpr int kTabStock = 3;

using framework::FieldDef;
using framework::FieldList;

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
    for (const QString &t : tables)
        framework::typeFieldsFromTable(fields, t);
    QStringList columns;
    for (const FieldDef &f : fields)
        columns << f.fieldName;
    rows.setData(columns, {});
    auto *g = new framework::EntryGrid(parent);
    g->setObjectName(QLatin1String(name));
    g->setRowSet(&rows);
    g->BuildGridColumns(fields);
    g->horizontalHeader()->setStretchLastSection(true);
    return g;
}

QString numberText(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return {};
    return framework::GridModel::formatNumber(v.toDouble(), QStringLiteral("0.#####"));
}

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

    auto field = [](const char *name, const char *caption, EditKind kind = EditKind::Text, bool readOnly = false) {
        EditField f;
        f.field = QLatin1String(name);
        f.caption = QString::fromUtf8(caption);
        f.kind = kind;
        f.readOnly = readOnly;
        return f;
    };
    setFields({
        field("Code", "货品代码"),
        field("Name", "货品名称"),
        field("FullName", "货品全称"),
        field("BarCode", "条 形 码"),
        field("PKBarCode", "包装条码"),
        field("FindCode", "拼 音 码"),
        field("Model", "型号规格"),
        field("PArea", "生产厂家"),
        field("Unit1", "基本单位"),
        field("Unit2", "包装单位"),
        field("UnitRate", "包装数量", EditKind::Number),
        field("PKPrice", "包装单价", EditKind::Number),
        field("SPrice1", "销售价1(零售价)", EditKind::Number),
        field("SPrice2", "销售价2", EditKind::Number),
        field("SPrice3", "销售价3", EditKind::Number),
        field("SPrice4", "销售价4", EditKind::Number),
        field("MinSalePrice", "最低销售价", EditKind::Number),
        field("TopQty", "库存上限", EditKind::Number),
        field("DownQty", "库存下限", EditKind::Number),
        field("IsCombine", "可组装/拆卸", EditKind::Check),
        field("Memo", "备　　注", EditKind::Memo),
        field("SPQuantity", "促 销 量", EditKind::Number),
        field("SPMakeQty", "已促销量", EditKind::Number, true),
        field("SPPrice", "促 销 价", EditKind::Number),
        field("SPBillQty", "每单限量", EditKind::Number),
        field("InsiderPrice", "会 员 价", EditKind::Number),
        field("LowPrice", "特　价", EditKind::Number),
        field("IsLowPrice", "特价商品", EditKind::Check),
    });
    buildTabs();

    // After the base started a new record: the extras of a new goods.
    connect(action(QStringLiteral("acNew")), &QAction::triggered, this, [this] {
        showExtras();
        if (QWidget *w = editor(QStringLiteral("Code")))
            w->setFocus();
    });

    // Name → find code.
    if (auto *name = qobject_cast<QLineEdit *>(editor(QStringLiteral("Name"))))
        connect(name, &QLineEdit::textEdited, this,
                [this](const QString &text) { setValue(QStringLiteral("FindCode"), framework::MakeFindCode(text)); });
    if (auto *combine = qobject_cast<QCheckBox *>(editor(QStringLiteral("IsCombine"))))
        connect(combine, &QCheckBox::toggled, this, [this](bool on) { m_tabs->setTabEnabled(kTabCombine, on); });
    editor(QStringLiteral("Code"))->installEventFilter(this);
    editor(QStringLiteral("BarCode"))->installEventFilter(this);
}

TfrmGoodsDetail::~TfrmGoodsDetail() = default;

void TfrmGoodsDetail::buildTabs()
{
    // Take the base's rows (label, editor) by field.
    QHash<QString, QPair<QWidget *, QWidget *>> rowsOf;
    QFormLayout *form = formLayout();
    int i = 0;
    while (form->rowCount() > 0) {
        const QFormLayout::TakeRowResult r = form->takeRow(0);
        QWidget *label = r.labelItem ? r.labelItem->widget() : nullptr;
        QWidget *field = r.fieldItem ? r.fieldItem->widget() : nullptr;
        delete r.labelItem;
        delete r.fieldItem;
        if (i < fields().size())
            rowsOf.insert(fields().at(i).field, {label, field});
        ++i;
    }
    auto put = [&](QFormLayout *into, const char *field) {
        const auto p = rowsOf.value(QLatin1String(field));
        if (p.second)
            into->addRow(p.first, p.second);
    };
    auto pickerRow = [this](QLineEdit *&edit, QToolButton *&button, const char *editName, const char *buttonName) {
        auto *w = new QWidget(this);
        auto *h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        edit = new QLineEdit(w);
        edit->setObjectName(QLatin1String(editName));
        edit->setReadOnly(true);
        button = new QToolButton(w);
        button->setObjectName(QLatin1String(buttonName));
        button->setText(QStringLiteral("..."));
        h->addWidget(edit, 1);
        h->addWidget(button);
        return w;
    };

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("pgcGoods"));

    // 基本信息
    auto *basic = new QWidget(m_tabs);
    auto *basicForm = new QFormLayout(basic);
    for (const char *f : {"Code", "Name", "FullName", "BarCode", "PKBarCode", "FindCode", "Model", "PArea"})
        put(basicForm, f);
    basicForm->addRow(QStringLiteral("货品类别"), pickerRow(m_edtType, m_btnType, "edtTypeName", "btnType"));
    m_edtType->setToolTip(QStringLiteral("按'C'选择类型"));
    m_edtType->setPlaceholderText(QStringLiteral("按'C'选择类型"));
    m_edtType->installEventFilter(this);
    basicForm->addRow(QStringLiteral("供 应 商"), pickerRow(m_edtSupplier, m_btnSupplier, "edtSupplier", "btnSupplier"));
    for (const char *f : {"Unit1", "Unit2", "UnitRate", "PKPrice"})
        put(basicForm, f);
    m_edtCPrice = new QLineEdit(basic);
    m_edtCPrice->setObjectName(QStringLiteral("edtCPrice"));
    m_edtCPrice->setReadOnly(true);
    basicForm->addRow(QStringLiteral("成本均价"), m_edtCPrice);
    for (const char *f : {"SPrice1", "SPrice2", "SPrice3", "SPrice4", "MinSalePrice"})
        put(basicForm, f);
    m_tabs->addTab(basic, QStringLiteral("基本信息"));

    // 其它信息
    auto *other = new QWidget(m_tabs);
    auto *otherLayout = new QVBoxLayout(other);
    auto *otherForm = new QFormLayout;
    otherLayout->addLayout(otherForm);
    put(otherForm, "TopQty");
    put(otherForm, "DownQty");
    auto *boxes = new QHBoxLayout;
    m_chkSuspend = new QCheckBox(QStringLiteral("暂停使用"), other);
    m_chkSuspend->setObjectName(QStringLiteral("chkSuspend"));
    m_chkNonStock = new QCheckBox(QStringLiteral("非库存商品"), other);
    m_chkNonStock->setObjectName(QStringLiteral("chkNonStock"));
    boxes->addWidget(m_chkSuspend);
    boxes->addWidget(m_chkNonStock);
    boxes->addStretch(1);
    otherForm->addRow(boxes);
    put(otherForm, "IsCombine");
    put(otherForm, "Memo");

    m_grpPromotion = new QGroupBox(QStringLiteral("促销设置"), other);
    m_grpPromotion->setObjectName(QStringLiteral("grpPromotion"));
    auto *promo = new QFormLayout(m_grpPromotion);
    // The promotion period: date and time edited separately.
    auto period = [this](const char *field, QLineEdit *&date, QLineEdit *&time) {
        auto *w = new QWidget(this);
        auto *h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        date = new QLineEdit(w);
        date->setObjectName(QStringLiteral("edt%1Date").arg(QLatin1String(field)));
        date->setPlaceholderText(QStringLiteral("YYYY-MM-DD"));
        time = new QLineEdit(w);
        time->setObjectName(QStringLiteral("edt%1Time").arg(QLatin1String(field)));
        time->setPlaceholderText(QStringLiteral("HH:MM:SS"));
        h->addWidget(date, 1);
        h->addWidget(time, 1);
        const QString name = QLatin1String(field);
        for (QLineEdit *e : {date, time})
            connect(e, &QLineEdit::textEdited, this, [this, name, date, time] {
                if (m_filling || EditMode() == 2)
                    return;
                const QDate d = QDate::fromString(date->text().trimmed(), QStringLiteral("yyyy-MM-dd"));
                QTime t = QTime::fromString(time->text().trimmed(), QStringLiteral("HH:mm:ss"));
                if (!t.isValid())
                    t = QTime::fromString(time->text().trimmed(), QStringLiteral("HH:mm"));
                setValue(name, d.isValid() ? QVariant(QDateTime(d, t.isValid() ? t : QTime(0, 0))) : QVariant());
                markChanged();
            });
        return w;
    };
    promo->addRow(QStringLiteral("开始时间"), period("SPBeginDate", m_edtBeginDate, m_edtBeginTime));
    promo->addRow(QStringLiteral("结束时间"), period("SPEndDate", m_edtEndDate, m_edtEndTime));
    for (const char *f : {"SPQuantity", "SPMakeQty", "SPPrice", "SPBillQty"})
        put(promo, f);
    otherLayout->addWidget(m_grpPromotion);

    m_grpPrices = new QGroupBox(other);
    m_grpPrices->setObjectName(QStringLiteral("pnlInsider"));
    auto *prices = new QFormLayout(m_grpPrices);
    for (const char *f : {"InsiderPrice", "LowPrice", "IsLowPrice"})
        put(prices, f);
    otherLayout->addWidget(m_grpPrices);

    m_barCodePanel = new QWidget(other);
    m_barCodePanel->setObjectName(QStringLiteral("pnlBarCode"));
    auto *bcLayout = new QVBoxLayout(m_barCodePanel);
    bcLayout->setContentsMargins(0, 0, 0, 0);
    bcLayout->addWidget(new QLabel(QStringLiteral("其它条码"), m_barCodePanel));
    m_gridBarCode = makeGrid(m_barCodePanel, "grdBarCode", m_barCodeRows, {gridField("BarCode", "Barcode", 160)},
                             {QStringLiteral("B_BarCode")});
    m_gridBarCode->setLineKeyField(QStringLiteral("BarCode"));
    bcLayout->addWidget(m_gridBarCode);
    auto *hints = new QHBoxLayout;
    hints->addWidget(new QLabel(QStringLiteral("Ctrl+N：增加行"), m_barCodePanel));
    hints->addWidget(new QLabel(QStringLiteral("Ctrl+Y：删除行"), m_barCodePanel));
    hints->addStretch(1);
    bcLayout->addLayout(hints);
    otherLayout->addWidget(m_barCodePanel, 1);
    m_tabs->addTab(other, QStringLiteral("其它信息"));

    // 组装信息
    auto *combine = new QWidget(m_tabs);
    auto *cLayout = new QVBoxLayout(combine);
    m_gridCombine = makeGrid(combine, "grdCombine", m_combineRows,
                             {gridField("CGoodsId", "货品ID", 0, true, false), gridField("Code", "货品编码", 110),
                              gridField("Name", "货品名称", 160), gridField("Unit1", "单位", 50, true),
                              gridField("Quantity", "数量", 70)},
                             {QStringLiteral("B_GoodsCombine"), QStringLiteral("B_Goods")});
    m_gridCombine->setLineKeyField(QStringLiteral("CGoodsId"));
    m_gridCombine->setAllowNegative(QStringLiteral("Quantity"), false);
    for (const char *f : {"Code", "Name"})
        m_gridCombine->setLookup(QLatin1String(f), [this](int row, const QString &text) { return lookupComponent(row, text); });
    m_gridCombine->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(gridAction(m_gridCombine, QStringLiteral("新增")), &QAction::triggered, this, &TfrmGoodsDetail::appendComponent);
    gridAction(m_gridCombine, QStringLiteral("修改"));
    connect(gridAction(m_gridCombine, QStringLiteral("取消")), &QAction::triggered, this, &TfrmGoodsDetail::cancelComponents);
    connect(gridAction(m_gridCombine, QStringLiteral("删除")), &QAction::triggered, this, &TfrmGoodsDetail::deleteComponent);
    cLayout->addWidget(m_gridCombine);
    m_tabs->addTab(combine, QStringLiteral("组装信息"));

    // 库存信息
    auto *stock = new QWidget(m_tabs);
    auto *sLayout = new QVBoxLayout(stock);
    m_gridStock = makeGrid(stock, "grdStock", m_stockRows,
                           {gridField("StoreId", "仓库ID", 0, true, false), gridField("Code", "仓库编码", 90, true),
                            gridField("Name", "仓库名称", 160, true), gridField("Quantity", "库存数量", 90)},
                           {QStringLiteral("D_Stock"), QStringLiteral("B_Store")});
    m_gridStock->setLineKeyField(QStringLiteral("StoreId"));
    sLayout->addWidget(m_gridStock);
    m_tabs->addTab(stock, QStringLiteral("库存信息"));

    m_gridBarCode->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(gridAction(m_gridBarCode, QStringLiteral("增加行"), QKeySequence(Qt::CTRL | Qt::Key_N)), &QAction::triggered,
            this, &TfrmGoodsDetail::appendBarCode);
    connect(gridAction(m_gridBarCode, QStringLiteral("删除行"), QKeySequence(Qt::CTRL | Qt::Key_Y)), &QAction::triggered,
            this, &TfrmGoodsDetail::deleteBarCode);
    m_gridBarCode->gridModel()->setEditHook(QStringLiteral("BarCode"),
                                            [this](int row, const QString &, const QVariant &) { barCodeEdited(row); });
    // Every write to a sub-grid, typed or by a look-up, makes the goods unsaved.
    for (framework::EntryGrid *g : {m_gridBarCode, m_gridCombine, m_gridStock}) {
        connect(g->gridModel(), &framework::GridModel::valueWritten, this, [this] {
            if (!m_filling)
                markChanged();
        });
    }

    if (auto *main = qobject_cast<QVBoxLayout *>(layout()))
        main->insertWidget(0, m_tabs, 1);

    connect(m_btnType, &QToolButton::clicked, this, &TfrmGoodsDetail::pickType);
    connect(m_btnSupplier, &QToolButton::clicked, this, &TfrmGoodsDetail::pickSupplier);
    connect(m_chkSuspend, &QCheckBox::toggled, this, [this](bool on) {
        if (m_filling)
            return;
        setValue(QStringLiteral("IsUsed"), on ? 0 : 1);
        markChanged();
    });
    connect(m_chkNonStock, &QCheckBox::toggled, this, [this](bool on) {
        if (m_filling)
            return;
        setValue(QStringLiteral("IsStock"), on ? 0 : 1);
        markChanged();
    });
}

void TfrmGoodsDetail::InitView()
{
    TfrmAddEditBase::InitView();
    setWindowTitle(QStringLiteral("货品资料编辑"));
    if (RightsRefused())
        return;
    const bool pos = appContext().IsPos;
    m_grpPromotion->setVisible(pos);
    m_grpPrices->setVisible(pos);
    m_barCodePanel->setVisible(pos);
    const bool viewOnly = EditMode() == 2;
    for (QWidget *w : std::initializer_list<QWidget *>{m_btnType, m_btnSupplier, m_chkSuspend, m_chkNonStock})
        w->setEnabled(!viewOnly);
    for (QLineEdit *e : {m_edtBeginDate, m_edtBeginTime, m_edtEndDate, m_edtEndTime})
        e->setReadOnly(viewOnly);
    for (framework::EntryGrid *g : {m_gridCombine, m_gridBarCode})
        g->setReadOnly(viewOnly);
    m_tabs->setCurrentIndex(kTabBasic);
    showExtras();
}

void TfrmGoodsDetail::NewRowDefaults()
{
    setValue(QStringLiteral("IsStock"), 1);
    setValue(QStringLiteral("IsUsed"), 1);
    setValue(QStringLiteral("IsCombine"), 0);
}

void TfrmGoodsDetail::showExtras()
{
    m_filling = true;
    m_edtType->setText(value(QStringLiteral("TypeName")).toString().trimmed());
    if (m_edtType->text().isEmpty() && !value(QStringLiteral("TypeCode")).toString().trimmed().isEmpty() && connection()) {
        try {
            m_edtType->setText(connection()
                                   ->scalar(QStringLiteral("SELECT Name FROM B_GoodsType WHERE Code = :c"),
                                            {{QStringLiteral("c"), value(QStringLiteral("TypeCode")).toString().trimmed()}})
                                   .toString()
                                   .trimmed());
        } catch (const db::DbError &) {
        }
    }
    m_edtSupplier->setText(value(QStringLiteral("SupplierName")).toString().trimmed());
    const QVariant isUsed = value(QStringLiteral("IsUsed"));
    m_chkSuspend->setChecked(!isUsed.isNull() && isUsed.toInt() == 0);
    const QVariant isStock = value(QStringLiteral("IsStock"));
    m_chkNonStock->setChecked(!isStock.isNull() && isStock.toInt() == 0);
    m_tabs->setTabEnabled(kTabCombine, value(QStringLiteral("IsCombine")).toInt() == 1);
    const QDateTime begin = value(QStringLiteral("SPBeginDate")).toDateTime();
    const QDateTime end = value(QStringLiteral("SPEndDate")).toDateTime();
    m_edtBeginDate->setText(begin.isValid() ? begin.date().toString(QStringLiteral("yyyy-MM-dd")) : QString());
    m_edtBeginTime->setText(begin.isValid() ? begin.time().toString(QStringLiteral("HH:mm:ss")) : QString());
    m_edtEndDate->setText(end.isValid() ? end.date().toString(QStringLiteral("yyyy-MM-dd")) : QString());
    m_edtEndTime->setText(end.isValid() ? end.time().toString(QStringLiteral("HH:mm:ss")) : QString());
    const QVariant cprice = value(QStringLiteral("CPrice"));
    m_edtCPrice->setText(HasModuleRight(QStringLiteral("CPrice")) ? numberText(cprice) : QStringLiteral("******"));
    m_filling = false;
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
    m_filling = true;
    const int id = value(QStringLiteral("GoodsId")).toInt();
    QList<QVariantList> stockLines;
    QList<QVariantList> barCodeLines;
    QList<GoodsComponent> parts;
    bool stockEditable = false;
    if (connection()) {
        try {
            const QList<StoreStock> stock = loadStoreStock(*connection(), id);
            stockEditable = !stock.isEmpty() && EditMode() != 2 &&
                            framework::IsSysManager(*connection(), appContext().OperatorCode);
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
    m_used = false;
    const int id = value(QStringLiteral("GoodsId")).toInt();
    if (id > 0 && connection()) {
        try {
            m_used = callGoodsIsUsed(*connection(), id);
        } catch (const db::DbError &) {
        }
    }
    const bool viewOnly = EditMode() == 2;
    if (QWidget *rate = editor(QStringLiteral("UnitRate")))
        rate->setEnabled(!m_used && !viewOnly);
    m_chkNonStock->setEnabled(!m_used && !viewOnly);
}

void TfrmGoodsDetail::markChanged()
{
    if (EditMode() == 2)
        return;
    action(QStringLiteral("acSave"))->setEnabled(true);
    action(QStringLiteral("acNew"))->setEnabled(false);
    action(QStringLiteral("acCopy"))->setEnabled(false);
}

void TfrmGoodsDetail::pickType()
{
    if (EditMode() == 2 || !connection())
        return;
    TfrmGoodsType tree(this);
    tree.SetConnection(connection());
    tree.setPickerMode(true);
    tree.exec();
    if (tree.SelectedCode().isEmpty())
        return;
    setValue(QStringLiteral("TypeCode"), tree.SelectedCode());
    setValue(QStringLiteral("TypeName"), tree.SelectedName());
    m_edtType->setText(tree.SelectedName());
    markChanged();
}

void TfrmGoodsDetail::pickSupplier()
{
    if (EditMode() == 2 || !connection())
        return;
    framework::RowSet found;
    try {
        if (!framework::FindSupplier(*connection(), QStringLiteral("Code"), QString(), found) || found.rowCount() == 0)
            return;
    } catch (const db::DbError &e) {
        ShowMsg(e.text(), MsgKind::Error);
        return;
    }
    const QString name = found.value(0, QStringLiteral("Name")).toString().trimmed();
    setValue(QStringLiteral("SupplierId"), found.value(0, QStringLiteral("SupplierId")));
    setValue(QStringLiteral("SupplierName"), name);
    m_edtSupplier->setText(name);
    markChanged();
}

void TfrmGoodsDetail::appendComponent()
{
    const int r = m_gridCombine->insertLine(-1);
    m_gridCombine->setCurrentIndex(m_gridCombine->model()->index(r, m_gridCombine->fieldColumn(QStringLiteral("Code"))));
    m_gridCombine->setFocus();
    markChanged();
}

void TfrmGoodsDetail::cancelComponents()
{
    // Drops the unsaved component changes: the stored components again.
    const int id = value(QStringLiteral("GoodsId")).toInt();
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
    if (EditMode() == 2 || !connection())
        return false;
    framework::RowSet found;
    try {
        if (!framework::FindGoods(*connection(), text, found, QStringLiteral("1=1")) || found.rowCount() == 0)
            return false;
    } catch (const db::DbError &e) {
        ShowMsg(e.text(), MsgKind::Error);
        return false;
    }
    framework::GridModel *m = m_gridCombine->gridModel();
    m->setValue(row, QStringLiteral("CGoodsId"), found.value(0, QStringLiteral("GoodsId")).toInt());
    for (const char *f : {"Code", "Name", "Unit1"})
        m->setValue(row, QLatin1String(f), found.value(0, QLatin1String(f)).toString().trimmed());
    return true;
}

void TfrmGoodsDetail::appendBarCode()
{
    if (EditMode() == 2)
        return;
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
    if (m_filling)
        return;
    framework::GridModel *m = m_gridBarCode->gridModel();
    if (isScaleBarCode(m->value(row, QStringLiteral("BarCode")).toString())) {
        ShowMsg(goodsmsg::barCode24Grid(), MsgKind::Info);
        framework::GridModel::HookGuard quiet(*m);
        m->setValue(row, QStringLiteral("BarCode"), QString());
    }
}

bool TfrmGoodsDetail::eventFilter(QObject *o, QEvent *e)
{
    if (o == m_edtType && e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() == Qt::Key_C && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            pickType();
            return true;
        }
    }
    if (e->type() == QEvent::FocusOut && !m_checking) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(e)->reason();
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
    QTimer::singleShot(0, edit, [edit] {
        edit->setFocus();
        edit->selectAll();
    });
}

void TfrmGoodsDetail::barCodeLeft()
{
    if (EditMode() == 2 || !connection())
        return;
    const QString barCode = value(QStringLiteral("BarCode")).toString().trimmed();
    if (barCode.isEmpty()) {
        const QString generated = barCodeFromCode(value(QStringLiteral("Code")).toString());
        if (!generated.isEmpty()) {
            setValue(QStringLiteral("BarCode"), generated);
            markChanged();
        }
        return;
    }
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
    rows().cancelChanges();
    setEditMode(1);
    setKeyValue(*id);
    InitView();
    m_checking = false;
}

bool TfrmGoodsDetail::CheckFields()
{
    if (value(QStringLiteral("Name")).toString().trimmed().isEmpty()) {
        ShowMsg(goodsmsg::nameRequired(), MsgKind::Info);
        m_tabs->setCurrentIndex(kTabBasic);
        editor(QStringLiteral("Name"))->setFocus();
        return false;
    }
    if (isScaleBarCode(value(QStringLiteral("BarCode")).toString())) {
        ShowMsg(goodsmsg::barCode24(), MsgKind::Info);
        m_tabs->setCurrentIndex(kTabBasic);
        editor(QStringLiteral("BarCode"))->setFocus();
        return false;
    }
    return true;
}

void TfrmGoodsDetail::SaveFailed(const db::DbError &e)
{
    m_saveError = e;
}

bool TfrmGoodsDetail::save()
{
    if (EditMode() == 2 || !connection())
        return false;
    db::Connection &c = *connection();
    QWidget *codeEdit = editor(QStringLiteral("Code"));
    // 1. An empty code is proposed under the type.
    if (value(QStringLiteral("Code")).toString().trimmed().isEmpty()) {
        try {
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

    const framework::RowSet before = rows();
    const int modeBefore = EditMode();
    const QVariant keyBefore = KeyValue();
    bool ok = false;
    bool extrasOnly = false;
    m_saveError.reset();
    QString failure;
    try {
        db::Transaction tx(c);
        if (isModified()) {
            if (!TfrmAddEditBase::save()) {
                // The base rolled back and kept the row's changes.
                if (!m_saveError)
                    return false;
                throw *m_saveError;
            }
        } else if (modeBefore == 1) {
            extrasOnly = true;
            WriteLog(QStringLiteral("修改") + ModuleName());
        } else {
            return false;
        }
        writeGoodsExtras(c, value(QStringLiteral("GoodsId")).toInt(), extras);
        tx.commit();
        ok = true;
    } catch (const db::DbError &e) {
        ok = false;
        failure = framework::masterlistmsg::saveFailure(e, goodsmsg::saveFailed());
    }
    if (!ok) {
        rows() = before;
        setEditMode(modeBefore);
        setKeyValue(keyBefore);
        markChanged();
        emit saved(); // the list drops what it read inside the transaction
        ShowMsg(failure, MsgKind::Error);
        codeEdit->setFocus();
        return false;
    }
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
    QString message;
    const auto view = framework::loadMasterView(c, kGoodsModule, &message);
    if (!view) {
        ShowMsgCaption(message, MsgKind::Warning, QStringLiteral("错误"));
        return;
    }
    TfrmGoodsDetail dialog(parent);
    framework::ShowAddDialog(&dialog, &c, view->sqlTemplate, view->keyField);
}

} // namespace zg::masterdata
