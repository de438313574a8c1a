/*
 * Builds the report designer dialog: a button bar, then the field list, the DesignCanvas in a
 * scroll area and a property form side by side. The canvas holds the template being edited.
 * addItem and the band combo change it in place through reportTemplate() and then call changed(),
 * taking an undo snapshot with pushUndo. A canvas selection change reloads the form in
 * showProperties, while edits in the form are written back by propertiesEdited. Saving is left to
 * the owner through saveRequested and markSaved, and m_modified, set by every canvas modified
 * signal, makes done ask before closing.
 */
#include "printing/ui/tfrmreportdesigner.h"

#include "db/showmsg.h"
#include "printing/reportlayout.h"
#include "printing/ui/designcanvas.h"
#include "printing/ui/printingforms.h"
#include "printing/ui/tfrmpreview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

namespace zg::printing {

namespace {
QString S(const char *s) { return QString::fromUtf8(s); }

// Makes a millimetre spin box from 0 to max with one decimal, e.g. max 300 allows 0.0 to 300.0 mm.
QDoubleSpinBox *spin(QWidget *parent, const char *name, double max)
{
    auto *s = new QDoubleSpinBox(parent);
    s->setObjectName(QLatin1String(name));
    s->setRange(0, max);
    s->setDecimals(1);
    s->setSuffix(S(" mm"));
    return s;
}
} // namespace

TfrmReportDesigner::TfrmReportDesigner(const ReportTemplate &t, const QString &name,
                                       const framework::ReportSources &data, QWidget *parent)
    : framework::TfrmBase(parent), m_data(data), m_name(name)
{
    setObjectName(S("frmReportDesigner"));
    setWindowTitle(S("报表设计 - ") + name);
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    // The caption gets the key's native text in parentheses, e.g. "预览(F9)". A non-empty key also
    // gets a dialog-wide QShortcut running the same slot. autoDefault is off, so no button becomes
    // the dialog's default button.
    auto button = [&](const char *objName, const char *text, const QKeySequence &key, auto slot) {
        auto *b = new QPushButton(S(text) + (key.isEmpty() ? QString() : S("(") + key.toString(QKeySequence::NativeText) + S(")")), this);
        b->setObjectName(QLatin1String(objName));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        if (!key.isEmpty())
            connect(new QShortcut(key, this), &QShortcut::activated, this, slot);
        bar->addWidget(b);
    };
    button("btnAddText", "文本", QKeySequence(Qt::Key_Insert), [this] {
        const QListWidgetItem *f = m_fields->currentItem();
        // The text binds to the chosen field, e.g. a field with ref Code gives "[Code]"; with no
        // current field it is plain "文本".
        addItem(ItemType::Text, f ? S("[%1]").arg(f->data(Qt::UserRole).toString()) : S("文本"));
    });
    button("btnAddLine", "线条", QKeySequence(), [this] { addItem(ItemType::Line, QString()); });
    button("btnAddRect", "矩形", QKeySequence(), [this] { addItem(ItemType::Rect, QString()); });
    button("btnAddBarcode", "条码", QKeySequence(), [this] {
        const QListWidgetItem *f = m_fields->currentItem();
        // With no current field a bar code is bound to "[BarCode]".
        addItem(ItemType::Barcode, f ? S("[%1]").arg(f->data(Qt::UserRole).toString()) : S("[BarCode]"));
    });
    button("btnDelete", "删除", QKeySequence(), [this] { m_canvas->deleteSelected(); });
    button("btnUndo", "撤销", QKeySequence(), [this] { m_canvas->undo(); });
    bar->addSpacing(10);
    button("btnPreview", "预览", QKeySequence(Qt::Key_F9), [this] { preview(); });
    button("btnSave", "保存", QKeySequence(Qt::CTRL | Qt::Key_S), [this] { emit saveRequested(); });
    bar->addStretch();
    button("btnClose", "关闭", QKeySequence(), [this] { reject(); });
    layout->addLayout(bar);

    auto *body = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    left->addWidget(new QLabel(S("字段和变量（双击或按 Ins 插入）："), this));
    m_fields = new QListWidget(this);
    m_fields->setObjectName(S("lstFields"));
    // The shown text and the inserted reference are kept apart; the reference is stored under
    // Qt::UserRole. setFieldCaptions relies on the two being equal for items still without a
    // caption.
    auto addField = [&](const QString &shown, const QString &ref) {
        auto *i = new QListWidgetItem(shown, m_fields);
        i->setData(Qt::UserRole, ref);
    };
    // Master columns are listed by their bare names, so setFieldCaptions can caption them later.
    for (const QString &c : data.master.columns())
        addField(c, c);
    // The company data every bill hands over, with its captions.
    const QHash<QString, QString> company{{S("corpname"), S("公司名称")}, {S("address"), S("地址")},
                                          {S("tel"), S("电话")},          {S("lawperson"), S("法人代表")},
                                          {S("taxno"), S("税号")},        {S("bank"), S("开户银行")},
                                          {S("bankid"), S("银行帐号")}};
    // Dataset columns are referred to as "dataset.column". For dtsAccountInfo a known column gets
    // its caption now, e.g. TEL shows as "电话  dtsAccountInfo.TEL".
    for (const auto &d : data.datasets)
        for (const QString &c : d.second.columns()) {
            const QString ref = d.first + S(".") + c;
            const QString caption = d.first == S("dtsAccountInfo") ? company.value(c.toLower()) : QString();
            addField(caption.isEmpty() ? ref : caption + S("  ") + ref, ref);
        }
    for (const auto &v : data.variables)
        addField(S("变量：") + v.first, v.first);
    for (const char *f : {"Page", "TotalPages", "Date"})
        addField(S("系统：") + QLatin1String(f), QLatin1String(f));
    // The function entries insert an example call, e.g. "[DToCC(Amount)]", for the operator to
    // adapt.
    addField(S("函数：DToCC(金额) 人民币大写"), S("DToCC(Amount)"));
    addField(S("函数：Sum(金额) 合计"), S("Sum(Amount)"));
    // The first field is made current so Ins and 条码 bind to a field straight away.
    if (m_fields->count())
        m_fields->setCurrentRow(0);
    connect(m_fields, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *i) { addItem(ItemType::Text, S("[%1]").arg(i->data(Qt::UserRole).toString())); });
    m_fields->setFixedWidth(210);
    left->addWidget(m_fields, 1);
    body->addLayout(left, 0);

    // The canvas has no parent here; QScrollArea::setWidget takes ownership of it.
    m_canvas = new DesignCanvas;
    m_canvas->setTemplate(t);
    auto *scroll = new QScrollArea(this);
    scroll->setWidget(m_canvas);
    scroll->setBackgroundRole(QPalette::Mid);
    body->addWidget(scroll, 1);

    auto *props = new QFormLayout;
    m_band = new QComboBox(this);
    m_band->setObjectName(S("cbBand"));
    for (BandType b : allBandTypes())
        m_band->addItem(bandCaption(b), int(b));
    props->addRow(S("带区："), m_band);
    m_bandHeight = spin(this, "edtBandHeight", 300);
    props->addRow(S("带区高度："), m_bandHeight);
    m_text = new QLineEdit(this);
    m_text->setObjectName(S("edtText"));
    props->addRow(S("内容/表达式："), m_text);
    m_format = new QLineEdit(this);
    m_format->setObjectName(S("edtFormat"));
    m_format->setPlaceholderText(S("如 0.00、#,##0.00、yyyy-MM-dd"));
    props->addRow(S("显示格式："), m_format);
    m_x = spin(this, "edtX", 1000);
    m_y = spin(this, "edtY", 1000);
    m_w = spin(this, "edtW", 1000);
    m_h = spin(this, "edtH", 1000);
    props->addRow(S("左："), m_x);
    props->addRow(S("上："), m_y);
    props->addRow(S("宽："), m_w);
    props->addRow(S("高："), m_h);
    m_fontSize = new QDoubleSpinBox(this);
    m_fontSize->setObjectName(S("edtFontSize"));
    m_fontSize->setRange(4, 72);
    props->addRow(S("字号："), m_fontSize);
    m_bold = new QCheckBox(S("粗体"), this);
    m_frame = new QCheckBox(S("边框"), this);
    props->addRow(m_bold, m_frame);
    m_align = new QComboBox(this);
    m_align->addItem(S("左对齐"), S("left"));
    m_align->addItem(S("居中"), S("center"));
    m_align->addItem(S("右对齐"), S("right"));
    props->addRow(S("对齐："), m_align);
    auto *propBox = new QWidget(this);
    propBox->setLayout(props);
    propBox->setFixedWidth(260);
    body->addWidget(propBox, 0);
    layout->addLayout(body, 1);
    auto *hint = new QLabel(S("方向键移动对象（1 mm），Shift+方向键改变大小，Del 删除，Ctrl+Z 撤销；拖动右下角的小方块改变大小。"), this);
    layout->addWidget(hint);

    connect(m_canvas, &DesignCanvas::selectionChanged, this, &TfrmReportDesigner::showProperties);
    connect(m_canvas, &DesignCanvas::modified, this, [this] { m_modified = true; });
    for (QLineEdit *e : {m_text, m_format})
        connect(e, &QLineEdit::editingFinished, this, &TfrmReportDesigner::propertiesEdited);
    // Both spin-box changes and finished line edits call propertiesEdited; m_loading keeps
    // showProperties' own value changes from writing back.
    for (QDoubleSpinBox *s : {m_x, m_y, m_w, m_h, m_fontSize, m_bandHeight})
        connect(s, &QDoubleSpinBox::valueChanged, this, &TfrmReportDesigner::propertiesEdited);
    for (QCheckBox *c : {m_bold, m_frame})
        connect(c, &QCheckBox::toggled, this, &TfrmReportDesigner::propertiesEdited);
    connect(m_align, &QComboBox::currentIndexChanged, this, &TfrmReportDesigner::propertiesEdited);
    // activated fires only on the operator's choice, not on showProperties' setCurrentIndex, so
    // loading the form never adds bands.
    connect(m_band, &QComboBox::activated, this, [this] {
        const auto bt = BandType(m_band->currentData().toInt());
        ReportTemplate &tt = m_canvas->reportTemplate();
        if (!tt.band(bt)) { // choosing a band the template lacks adds it
            m_canvas->pushUndo();
            // A new band starts 8 mm high with no items; the undo snapshot is taken before it is
            // added.
            tt.bands.append({bt, 8, {}, {}});
            m_canvas->changed();
        }
        // Item index -1 selects the band alone, so the form shows its height with the item editors
        // disabled.
        m_canvas->select(bt, -1);
    });
    resize(1280, 720);
    showProperties();
    m_canvas->setFocus();
}

// Only items whose text still equals their reference are changed. The caption is looked up by the
// reference's last part in lower case, e.g. "dtsX.Code" uses "code" and shows as "货品编码
// dtsX.Code".
void TfrmReportDesigner::setFieldCaptions(const QHash<QString, QString> &captions)
{
    for (int i = 0; i < m_fields->count(); ++i) {
        QListWidgetItem *item = m_fields->item(i);
        const QString ref = item->data(Qt::UserRole).toString();
        if (item->text() != ref) // variables, system names, functions
            continue;
        const QString caption = captions.value(ref.section(QLatin1Char('.'), -1).toLower());
        if (!caption.isEmpty())
            item->setText(caption + S("  ") + ref);
    }
}

ReportTemplate TfrmReportDesigner::reportTemplate() const { return m_canvas->reportTemplate(); }

void TfrmReportDesigner::markSaved() { m_modified = false; }

// The item goes into the selected band when the template has it, else into MasterData, else into
// PageHeader, which is added at 8 mm when missing.
void TfrmReportDesigner::addItem(ItemType type, const QString &text)
{
    ReportTemplate &t = m_canvas->reportTemplate();
    BandType bt = m_canvas->selectedBand();
    if (!t.band(bt))
        bt = t.band(BandType::MasterData) ? BandType::MasterData : BandType::PageHeader;
    if (!t.band(bt))
        t.bands.append({bt, 8, {}, {}});
    m_canvas->pushUndo();
    ReportItem it;
    it.type = type;
    it.text = text;
    it.w = type == ItemType::Barcode ? 40 : 30;
    it.h = type == ItemType::Line ? 0 : type == ItemType::Barcode ? 12 : 6;
    t.band(bt)->items.append(it);
    // A band grows to fit the new item, e.g. an 8 mm band receiving a 12 mm bar code becomes 12 mm
    // high.
    if (t.band(bt)->height < it.h)
        t.band(bt)->height = it.h;
    m_canvas->changed();
    // The new item is the band's last, so it is selected by index size − 1 and can be moved with
    // the arrows at once.
    m_canvas->select(bt, int(t.band(bt)->items.size()) - 1);
    m_canvas->setFocus();
}

void TfrmReportDesigner::showProperties()
{
    // While m_loading is set, the value changes caused below are ignored by propertiesEdited.
    m_loading = true;
    const ReportBand *b = m_canvas->reportTemplate().band(m_canvas->selectedBand());
    m_band->setCurrentIndex(m_band->findData(int(m_canvas->selectedBand())));
    // With no selected band in the template the height shows 0.
    m_bandHeight->setValue(b ? b->height : 0);
    const ReportItem *it = m_canvas->selected();
    for (QWidget *w : std::initializer_list<QWidget *>{m_text, m_format, m_x, m_y, m_w, m_h, m_fontSize, m_bold, m_frame, m_align})
        w->setEnabled(it != nullptr);
    if (it) {
        m_text->setText(it->text);
        m_format->setText(it->format);
        m_x->setValue(it->x);
        m_y->setValue(it->y);
        m_w->setValue(it->w);
        m_h->setValue(it->h);
        m_fontSize->setValue(it->fontSize);
        m_bold->setChecked(it->bold);
        m_frame->setChecked(it->frame);
        m_align->setCurrentIndex(m_align->findData(it->align));
    }
    m_loading = false;
}

void TfrmReportDesigner::propertiesEdited()
{
    if (m_loading)
        return;
    // The snapshot first: pointers taken after it detach from it.
    m_canvas->pushUndo();
    // Every save writes the band height and all item fields from the editors, even when only one
    // of them changed.
    ReportBand *b = m_canvas->reportTemplate().band(m_canvas->selectedBand());
    ReportItem *it = m_canvas->selected();
    if (b)
        b->height = m_bandHeight->value();
    if (it) {
        it->text = m_text->text();
        // The display format is trimmed, so " 0.00 " is stored as "0.00".
        it->format = m_format->text().trimmed();
        it->x = m_x->value();
        it->y = m_y->value();
        it->w = m_w->value();
        it->h = m_h->value();
        it->fontSize = m_fontSize->value();
        it->bold = m_bold->isChecked();
        it->frame = m_frame->isChecked();
        it->align = m_align->currentData().toString();
    }
    m_canvas->changed();
}

void TfrmReportDesigner::preview()
{
    try {
        // The preview lays out the template as it stands on the canvas, saved or not, with the
        // data the dialog was opened with. A ReportError from layout or preview is shown instead.
        const LaidOutReport r = layoutReport(reportTemplate(), m_data);
        TfrmPreview p(r, m_name, this);
        p.exec();
    } catch (const ReportError &e) {
        ShowMsg(e.message(), MsgKind::Error);
    }
}

// Every way of closing, 关闭, Esc or accept, passes through done. Refusing the question returns
// early and leaves the dialog open.
void TfrmReportDesigner::done(int r)
{
    if (m_modified && !ConfirmMsg(S("报表已修改但尚未保存，确实要关闭吗？"), S("提示")))
        return;
    framework::TfrmBase::done(r);
}

} // namespace zg::printing
