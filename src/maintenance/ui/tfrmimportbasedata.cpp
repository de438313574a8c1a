/*
 * Base-data import window. The operator opens a source through TfrmSeleSourceData, picks one of
 * its tables, and maps source columns to the chosen target's fields. Data flows from m_source into
 * m_data and is shown in the source grid. autoMapping seeds the mapping grid, whose rows mapping()
 * reads back from kFieldRole, and refreshPreview asks previewImport for the first kPreviewRows
 * verdicts. m_filling is raised around the programmatic fills so the change handlers ignore them.
 * runImport checks the mapping with checkImport, shows only the failing source rows for
 * correction, then runs importBaseData and logs its lines.
 */
#include "tfrmimportbasedata.h"

#include "db/dberror.h"
#include "db/showmsg.h"
#include "framework/windowsizes.h"
#include "maintenance/ui/tfrmselesourcedata.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace zg::maintenance {

namespace {

// The preview is capped at this many rows; the number also appears in the preview tab's title.
constexpr int kPreviewRows = 50;
// Mapping cells keep the field name under this role and the caption under DisplayRole; mapping()
// reads only this role.
constexpr int kFieldRole = Qt::UserRole;

/// The mapping grid's cells are chosen from lists: the source's columns on
/// the left, the target's captions (holding their field names) on the right.
class ChoiceDelegate : public QStyledItemDelegate
{
public:
    using Choices = std::function<QList<QPair<QString, QString>>(int column)>;
    // choices is called each time an editor opens, so the lists follow the currently loaded table
    // and target fields.
    ChoiceDelegate(QObject *parent, Choices choices) : QStyledItemDelegate(parent), m_choices(std::move(choices)) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        auto *box = new QComboBox(parent);
        box->setObjectName(index.column() == 0 ? QStringLiteral("cbSourceField") : QStringLiteral("cbTargetField"));
        // Each item shows the pair's first value and stores its second as data, so a target field
        // shows its caption and stores its field name.
        for (const auto &c : m_choices(index.column()))
            box->addItem(c.first, c.second);
        return box;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        auto *box = static_cast<QComboBox *>(editor);
        // An empty or unknown stored name falls back to the first choice.
        const int i = box->findData(index.data(kFieldRole));
        box->setCurrentIndex(i >= 0 ? i : 0);
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        auto *box = static_cast<QComboBox *>(editor);
        // An empty list leaves the index at -1, and the cell is left unchanged.
        if (box->currentIndex() < 0)
            return;
        model->setData(index, box->currentData(), kFieldRole);
        model->setData(index, box->currentText(), Qt::DisplayRole);
    }

private:
    Choices m_choices;
};

// Turns a source value into display text: dates as yyyy-MM-dd, date-times with seconds, and
// doubles with 15 significant digits, so 0.1 shows as 0.1 rather than a long binary tail. Other
// values go through QVariant::toString.
QString cellText(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::QDate: return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime: return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::Double: return QString::number(v.toDouble(), 'g', 15);
    default: return v.toString();
    }
}

// Common grid setup: single-cell selection, striped rows, and a row height of the font's line
// height plus 8 pixels.
QTableWidget *makeGrid(QWidget *parent, const char *name)
{
    auto *g = new QTableWidget(parent);
    g->setObjectName(QString::fromLatin1(name));
    g->setSelectionBehavior(QAbstractItemView::SelectItems);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setAlternatingRowColors(true);
    g->verticalHeader()->setDefaultSectionSize(g->fontMetrics().height() + 8);
    return g;
}

} // namespace

// Builds the toolbar row, places the source and mapping grids side by side above the preview/log
// tabs, and wires every control. The target list follows importTargets' order.
TfrmImportBaseData::TfrmImportBaseData(QWidget *parent) : TfrmCommonBase(parent)
{
    setObjectName(QStringLiteral("TfrmImportBaseData"));
    setModuleCode(QStringLiteral("frmImportBaseData"));
    setWindowTitle(QStringLiteral("导入基础数据"));

    m_target = new QComboBox(this);
    m_target->setObjectName(QStringLiteral("cbTarget"));
    for (const ImportTarget &t : importTargets())
        m_target->addItem(t.caption);
    m_table = new QComboBox(this);
    m_table->setObjectName(QStringLiteral("cbSourceTable"));
    m_table->setMinimumWidth(160);
    auto *targetLabel = new QLabel(QStringLiteral("导入表(&T)："), this);
    targetLabel->setBuddy(m_target);
    auto *tableLabel = new QLabel(QStringLiteral("导出表(&E)："), this);
    tableLabel->setBuddy(m_table);
    m_open = new QPushButton(QStringLiteral("打开(&O)"), this);
    m_open->setObjectName(QStringLiteral("btnOpen"));
    m_import = new QPushButton(QStringLiteral("导入(&I)"), this);
    m_import->setObjectName(QStringLiteral("btnImport"));
    m_close = new QPushButton(QStringLiteral("退出(&X)"), this);
    m_close->setObjectName(QStringLiteral("btnClose"));
    // None of them becomes the dialog's default button, so Enter inside a grid editor presses none
    // of them.
    for (QPushButton *b : {m_open, m_import, m_close})
        b->setAutoDefault(false);
    m_sourceLabel = new QLabel(QStringLiteral("数据源：未打开（按 Alt+O 打开）"), this);
    m_sourceLabel->setObjectName(QStringLiteral("lblSource"));

    auto *top = new QHBoxLayout;
    top->addWidget(targetLabel);
    top->addWidget(m_target);
    top->addSpacing(12);
    top->addWidget(tableLabel);
    top->addWidget(m_table);
    top->addSpacing(12);
    top->addWidget(m_open);
    top->addWidget(m_import);
    top->addWidget(m_close);
    top->addStretch(1);

    m_sourceGrid = makeGrid(this, "gridSource");
    // Read only until a failed check exposes rows to correct; see showSourceRows.
    m_sourceGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto *sourceBox = new QGroupBox(QStringLiteral("导出表数据"), this);
    auto *sourceLayout = new QVBoxLayout(sourceBox);
    sourceLayout->addWidget(m_sourceGrid);

    m_mapGrid = makeGrid(this, "gridMapping");
    m_mapGrid->setColumnCount(2);
    m_mapGrid->verticalHeader()->setVisible(false);
    m_mapGrid->setHorizontalHeaderLabels({QStringLiteral("导出表字段"), QStringLiteral("导入表字段")});
    m_mapGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // AnyKeyPressed lets typing start a choice editor in a mapping cell.
    m_mapGrid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                               | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    // Column 0 offers the loaded table's column names, each both shown and stored; column 1 offers
    // the target fields' captions with their field names.
    m_mapGrid->setItemDelegate(new ChoiceDelegate(m_mapGrid, [this](int column) {
        QList<QPair<QString, QString>> out;
        if (column == 0) {
            for (const QString &c : std::as_const(m_data.columns))
                out << qMakePair(c, c);
        } else {
            for (const TargetField &f : std::as_const(m_fields))
                out << qMakePair(f.caption, f.fieldName);
        }
        return out;
    }));
    m_mapGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    // The filter handles Ins and Ctrl+Del in the mapping grid; see eventFilter.
    m_mapGrid->installEventFilter(this);
    m_mapGrid->setToolTip(QStringLiteral("Ins 增加一行，F2 选择字段，Alt+L 或 Ctrl+Del 删除行"));
    auto *addRow = new QPushButton(QStringLiteral("增加行(Ins)"), this);
    addRow->setObjectName(QStringLiteral("btnAddRow"));
    auto *delRow = new QPushButton(QStringLiteral("删除行(Alt+L)"), this);
    delRow->setObjectName(QStringLiteral("btnDeleteRow"));
    // Kept out of the focus chain, so clicking them leaves the current mapping cell current for
    // deleteMappingRow.
    for (QPushButton *b : {addRow, delRow}) {
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
    }
    auto *mapBox = new QGroupBox(QStringLiteral("数据转换对应"), this);
    auto *mapLayout = new QVBoxLayout(mapBox);
    mapLayout->addWidget(m_mapGrid);
    auto *mapButtons = new QHBoxLayout;
    mapButtons->addWidget(addRow);
    mapButtons->addWidget(delRow);
    mapButtons->addStretch(1);
    mapLayout->addLayout(mapButtons);

    m_preview = makeGrid(this, "gridPreview");
    m_preview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_preview->verticalHeader()->setVisible(false);
    m_log = new QPlainTextEdit(this);
    m_log->setObjectName(QStringLiteral("memLog"));
    m_log->setReadOnly(true);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("tabResult"));
    m_tabs->addTab(m_preview, QStringLiteral("预览（前%1行）").arg(kPreviewRows));
    m_tabs->addTab(m_log, QStringLiteral("信息窗口"));

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("pbProgress"));
    m_progress->setRange(0, 100);
    m_progress->setVisible(false);

    auto *upper = new QSplitter(Qt::Horizontal, this);
    upper->addWidget(sourceBox);
    upper->addWidget(mapBox);
    upper->setStretchFactor(0, 3);
    upper->setStretchFactor(1, 2);
    auto *split = new QSplitter(Qt::Vertical, this);
    split->addWidget(upper);
    split->addWidget(m_tabs);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 1);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_sourceLabel);
    layout->addWidget(split, 1);
    layout->addWidget(m_progress);

    // The standard keys this window gives other meanings: F2 opens a
    // mapping cell's choices, Alt+I and Alt+E are the mnemonics of 导入 and
    // 导出表; Alt+L (删除行) removes a mapping row.
    for (const char *name : {"acNew", "acImport", "acExport"})
        action(QLatin1String(name))->setShortcut(QKeySequence());
    // The framework's delete-line action is reused for this window's mapping-row removal.
    connect(action(QStringLiteral("acDelLine")), &QAction::triggered, this, [this] { deleteMappingRow(); });
    connect(m_open, &QPushButton::clicked, this, [this] { openSource(); });
    connect(m_import, &QPushButton::clicked, this, [this] { runImport(); });
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    // Changing the target reloads its fields and redoes the automatic mapping; changing the table
    // reloads the source data.
    connect(m_target, &QComboBox::currentIndexChanged, this, [this] { targetChanged(); });
    connect(m_table, &QComboBox::currentIndexChanged, this, [this] { loadTable(); });
    connect(addRow, &QPushButton::clicked, this, [this] { addMappingRow(); });
    connect(delRow, &QPushButton::clicked, this, [this] { deleteMappingRow(); });
    // Fires for every item change, including the delegate's writes; programmatic fills are
    // filtered out by m_filling inside mappingEdited.
    connect(m_mapGrid, &QTableWidget::cellChanged, this, [this](int r, int c) { mappingEdited(r, c); });
    connect(m_mapGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        QMenu menu(this);
        QAction *del = menu.addAction(QStringLiteral("删除行"));
        if (menu.exec(m_mapGrid->viewport()->mapToGlobal(p)) == del)
            deleteMappingRow();
    });
    connect(m_sourceGrid, &QTableWidget::cellChanged, this, [this](int r, int c) {
        // A correction typed after a failed check goes into the rows to import.
        if (m_filling || r >= m_data.rows.size() || c >= m_data.columns.size())
            return;
        // Only the edited value is stored back, trimmed, and the preview is rechecked.
        m_data.rows[r][c] = m_sourceGrid->item(r, c)->text().trimmed();
        refreshPreview();
    });
}

TfrmImportBaseData::~TfrmImportBaseData() = default;

// Opens at the list-window size the framework computes from the available screen area.
QSize TfrmImportBaseData::preferredWindowSize(const QRect &available)
{
    return framework::listWindowSize(available);
}

void TfrmImportBaseData::InitView()
{
    TfrmCommonBase::InitView();
    if (RightsRefused())
        return;
    // Loads the first target's fields before any source is open, so the mapping stays empty until
    // a table is read.
    targetChanged();
    m_open->setFocus();
}

bool TfrmImportBaseData::eventFilter(QObject *o, QEvent *e)
{
    if (o == m_mapGrid && e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        // Ins appends a mapping row and Ctrl+Del removes the current one; both keys are swallowed
        // so the grid does not handle them itself.
        if (k->key() == Qt::Key_Insert) {
            addMappingRow();
            return true;
        }
        if (k->key() == Qt::Key_Delete && (k->modifiers() & Qt::ControlModifier)) {
            deleteMappingRow();
            return true;
        }
    }
    return TfrmCommonBase::eventFilter(o, e);
}

void TfrmImportBaseData::log(const QString &line)
{
    m_log->appendPlainText(line);
}

void TfrmImportBaseData::openSource()
{
    // The chooser is modal and gets this window's connection; only an accepted dialog that yields
    // a source replaces the current one.
    TfrmSeleSourceData chooser(this, connection());
    if (chooser.exec() != QDialog::Accepted)
        return;
    std::unique_ptr<ImportSource> source = chooser.takeSource();
    if (!source)
        return;
    m_source = std::move(source);
    m_sourceLabel->setText(QStringLiteral("数据源：") + chooser.description());
    // The guard stops the table combo's index changes from loading each table while the list is
    // refilled; loadTable is then called once explicitly.
    m_filling = true;
    m_table->clear();
    m_table->addItems(m_source->tables());
    m_filling = false;
    loadTable();
    m_table->setFocus();
}

void TfrmImportBaseData::loadTable()
{
    if (m_filling)
        return;
    // The old data is dropped first, so a failed read or a missing source leaves no stale rows.
    m_data = SourceTable();
    m_filling = true;
    m_sourceGrid->clear();
    m_sourceGrid->setRowCount(0);
    m_sourceGrid->setColumnCount(0);
    // Editing is switched off again, undoing any correction mode a failed check turned on.
    m_sourceGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_filling = false;
    // Without a source or a table the mapping is still redone, which empties it.
    if (!m_source || m_table->currentIndex() < 0) {
        runAutoMapping();
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString failure;
    // Only ImportSourceError is caught here; its message is logged and shown.
    try {
        m_data = m_source->read(m_table->currentText());
    } catch (const ImportSourceError &e) {
        failure = e.message();
    }
    QApplication::restoreOverrideCursor();
    if (!failure.isEmpty()) {
        m_data = SourceTable();
        log(failure);
        ShowMsgCaption(failure, MsgKind::Info, QString());
        runAutoMapping();
        return;
    }
    m_filling = true;
    m_sourceGrid->setColumnCount(int(m_data.columns.size()));
    m_sourceGrid->setHorizontalHeaderLabels(m_data.columns);
    m_sourceGrid->setRowCount(int(m_data.rows.size()));
    // Rows are numbered as in the sheet (the header is row 1), as the log
    // and the preview name them.
    QStringList rowNumbers;
    for (int r = 0; r < m_data.rows.size(); ++r)
        rowNumbers << QString::number(r + 2);
    m_sourceGrid->setVerticalHeaderLabels(rowNumbers);
    const QFontMetrics fm = m_sourceGrid->fontMetrics();
    for (int c = 0; c < m_data.columns.size(); ++c) {
        // The width starts at the header text plus 24 pixels (at least 60), widens to fit the
        // first 20 rows' text plus 16, and is capped at 260. For example, a 40-pixel header with a
        // 300-pixel value gives 64, then 316, then 260.
        int width = std::max(60, fm.horizontalAdvance(m_data.columns[c]) + 24);
        for (int r = 0; r < m_data.rows.size(); ++r) {
            const QString text = cellText(m_data.rows[r].value(c));
            m_sourceGrid->setItem(r, c, new QTableWidgetItem(text));
            if (r < 20)
                width = std::max(width, fm.horizontalAdvance(text) + 16);
        }
        m_sourceGrid->setColumnWidth(c, std::min(width, 260));
    }
    m_filling = false;
    runAutoMapping();
}

void TfrmImportBaseData::targetChanged()
{
    const ImportTarget *t = importTargetByCaption(m_target->currentText());
    // Without a matching target or a connection the field list is empty, which also empties the
    // mapping.
    m_fields = t && connection() ? targetFields(*connection(), *t) : QList<TargetField>();
    runAutoMapping();
}

void TfrmImportBaseData::runAutoMapping()
{
    // The guard keeps mappingEdited quiet while rows are rebuilt; the preview is refreshed once
    // afterwards.
    m_filling = true;
    m_mapGrid->setRowCount(0);
    // autoMapping runs only when both the table's columns and the target's fields are known;
    // otherwise the grid stays empty.
    if (!m_data.columns.isEmpty() && !m_fields.isEmpty()) {
        const Mapping m = autoMapping(m_data.columns, m_fields);
        m_mapGrid->setRowCount(int(m.size()));
        for (int r = 0; r < m.size(); ++r) {
            auto *s = new QTableWidgetItem(m[r].sourceColumn);
            s->setData(kFieldRole, m[r].sourceColumn);
            // The caption falls back to the field name when no target field has that name; if
            // several match, the last one's caption wins.
            QString caption = m[r].targetField;
            for (const TargetField &f : std::as_const(m_fields))
                if (f.fieldName == m[r].targetField)
                    caption = f.caption;
            auto *t = new QTableWidgetItem(caption);
            t->setData(kFieldRole, m[r].targetField);
            m_mapGrid->setItem(r, 0, s);
            m_mapGrid->setItem(r, 1, t);
        }
    }
    m_filling = false;
    refreshPreview();
}

// Reads the grid back into FieldMapping pairs in row order, skipping any row whose source or
// target has no stored name, such as a freshly added row.
Mapping TfrmImportBaseData::mapping() const
{
    Mapping out;
    for (int r = 0; r < m_mapGrid->rowCount(); ++r) {
        const QTableWidgetItem *s = m_mapGrid->item(r, 0);
        const QTableWidgetItem *t = m_mapGrid->item(r, 1);
        const QString source = s ? s->data(kFieldRole).toString() : QString();
        const QString target = t ? t->data(kFieldRole).toString() : QString();
        if (!source.isEmpty() && !target.isEmpty())
            out << FieldMapping{source, target};
    }
    return out;
}

void TfrmImportBaseData::addMappingRow()
{
    const int r = m_mapGrid->rowCount();
    // The new empty items are added under the guard, and they count as no mapping until both cells
    // are chosen.
    m_filling = true;
    m_mapGrid->insertRow(r);
    m_mapGrid->setItem(r, 0, new QTableWidgetItem);
    m_mapGrid->setItem(r, 1, new QTableWidgetItem);
    m_filling = false;
    m_mapGrid->setFocus();
    // Focus and the current cell move to the new row's source column, ready for F2 or typing.
    m_mapGrid->setCurrentCell(r, 0);
}

void TfrmImportBaseData::deleteMappingRow()
{
    const int r = m_mapGrid->currentRow();
    // -1 means there is no current row, so nothing is removed.
    if (r < 0)
        return;
    m_mapGrid->removeRow(r);
    refreshPreview();
}

void TfrmImportBaseData::mappingEdited(int row, int column)
{
    if (m_filling)
        return;
    // Only target changes are checked for duplicates; one source column may feed several targets.
    if (column == 1) {
        const QString field = m_mapGrid->item(row, 1)->data(kFieldRole).toString();
        // An empty field name is never treated as a duplicate, so blank rows can coexist.
        for (int r = 0; r < m_mapGrid->rowCount() && !field.isEmpty(); ++r) {
            if (r != row && m_mapGrid->item(r, 1) && m_mapGrid->item(r, 1)->data(kFieldRole).toString() == field) {
                ShowMsgCaption(targetAlreadyMappedMessage(), MsgKind::Info, QString());
                // The row goes once the editor that wrote it has closed.
                QTimer::singleShot(0, this, [this, row] {
                    // The row count is rechecked because rows may have been removed before the
                    // timer fires.
                    if (row < m_mapGrid->rowCount())
                        m_mapGrid->removeRow(row);
                    refreshPreview();
                });
                return;
            }
        }
    }
    refreshPreview();
}

// Rebuilds the preview headers from the current mapping, with a row-number column first and a
// check-result column last. It then fills up to kPreviewRows rows from previewImport. The headers
// are set even when the rows are skipped.
void TfrmImportBaseData::refreshPreview()
{
    m_preview->clear();
    m_preview->setRowCount(0);
    const ImportTarget *t = importTargetByCaption(m_target->currentText());
    const Mapping m = mapping();
    QStringList titles{QStringLiteral("行号")};
    for (const FieldMapping &f : m) {
        QString caption = f.targetField;
        for (const TargetField &tf : std::as_const(m_fields))
            if (tf.fieldName == f.targetField)
                caption = tf.caption;
        titles << caption;
    }
    titles << QStringLiteral("检查结果");
    m_preview->setColumnCount(int(titles.size()));
    m_preview->setHorizontalHeaderLabels(titles);
    // With no target, connection, mapping or data, only the headers are shown.
    if (!t || !connection() || m.isEmpty() || m_data.rows.isEmpty())
        return;
    QList<PreviewRow> rows;
    try {
        rows = previewImport(*connection(), *t, m_data, m, kPreviewRows);
    } catch (const db::DbError &e) {
        // A database error during preview goes only to the info tab, with no message box.
        log(QStringLiteral("预览失败！原因：") + e.text());
        return;
    }
    m_preview->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        // Same numbering as the source grid: source row 0 shows as 2.
        m_preview->setItem(r, 0, new QTableWidgetItem(QString::number(rows[r].sourceRow + 2)));
        for (int c = 0; c < rows[r].values.size(); ++c)
            m_preview->setItem(r, c + 1, new QTableWidgetItem(cellText(rows[r].values[c])));
        // An empty refusal shows as importable; any refusal text is shown in red.
        auto *verdict = new QTableWidgetItem(rows[r].refusal.isEmpty() ? QStringLiteral("可以导入") : rows[r].refusal);
        if (!rows[r].refusal.isEmpty())
            verdict->setForeground(Qt::red);
        m_preview->setItem(r, int(titles.size()) - 1, verdict);
    }
    m_preview->resizeColumnsToContents();
}

// With an empty list, all rows show and the grid is read only. Otherwise only the listed source
// rows stay visible and become editable; for example, {3} shows only the row labelled 5.
void TfrmImportBaseData::showSourceRows(const QList<int> &only)
{
    for (int r = 0; r < m_sourceGrid->rowCount(); ++r)
        m_sourceGrid->setRowHidden(r, !only.isEmpty() && !only.contains(r));
    m_sourceGrid->setEditTriggers(only.isEmpty() ? QAbstractItemView::NoEditTriggers
                                                 : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                                       | QAbstractItemView::AnyKeyPressed);
}

void TfrmImportBaseData::runImport()
{
    const ImportTarget *t = importTargetByCaption(m_target->currentText());
    if (!t || !connection())
        return;
    m_log->clear();
    m_tabs->setCurrentWidget(m_log);
    // Import needs an open source and a loaded table with columns.
    if (!m_source || m_data.columns.isEmpty()) {
        const QString why = QStringLiteral("请先打开数据源并选择导出表！");
        log(why);
        ShowMsgCaption(why, MsgKind::Info, QString());
        m_open->setFocus();
        return;
    }
    const Mapping m = mapping();
    try {
        // checkImport validates the mapping before any database work; a failure names its rows,
        // which then become the only ones shown for correction.
        checkImport(*t, m_data, m);
    } catch (const ImportCheckError &e) {
        log(e.message());
        showSourceRows(e.rows());
        ShowMsgCaption(e.message(), MsgKind::Info, QString());
        return;
    }
    // A passing check restores the full, read-only grid.
    showSourceRows({});
    m_progress->setValue(0);
    m_progress->setVisible(true);
    // Disabled so the import cannot be started again while the run is in progress.
    m_import->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString failure;
    ImportResult result;
    try {
        result = importBaseData(*connection(), *t, m_data, m, [this](int done, int total) {
            // Percent uses integer division, so 37 of 200 gives 18. A zero total counts as done,
            // and events are processed only when the value changes.
            const int percent = total > 0 ? done * 100 / total : 100;
            if (percent != m_progress->value()) {
                m_progress->setValue(percent);
                QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            }
            return true;
        });
    } catch (const ImportCheckError &e) {
        failure = e.message();
    } catch (const db::DbError &e) {
        failure = e.text();
    }
    QApplication::restoreOverrideCursor();
    m_import->setEnabled(true);
    m_progress->setVisible(false);
    // Check errors raised during the run and database errors both end here; the reason goes to the
    // log and to a message.
    if (!failure.isEmpty()) {
        const QString text = QStringLiteral("导入失败，当前帐套没有改变。\n原因：") + failure;
        log(text);
        ShowMsgCaption(text, MsgKind::Info, QString());
        return;
    }
    // The result's per-row lines are logged before the totals.
    for (const ImportLogLine &l : std::as_const(result.lines))
        log(l.text());
    const QString summary = QStringLiteral("导入完成：成功 %1 条，失败 %2 条。").arg(result.imported).arg(result.refused);
    log(summary);
    // The totals are also written through WriteLog, together with the target's caption.
    WriteLog(QStringLiteral("导入基础数据[%1]：成功 %2 条，失败 %3 条").arg(t->caption).arg(result.imported).arg(result.refused));
    // The preview is rechecked after the import, since its verdicts may depend on the data just
    // imported.
    refreshPreview();
    m_tabs->setCurrentWidget(m_log);
    ShowMsgCaption(summary, MsgKind::Info, QString());
}

} // namespace zg::maintenance
