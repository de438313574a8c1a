/*
 * Implements the column chooser. fill walks the grid's header in visual order, skips fixed fields,
 * and puts each remaining column into the hidden list or the shown list, keeping its model column
 * index under kColumnRole. Every move, whether from a button, a double click or a drop, goes
 * through moveColumns, which finds items by that index and moves them to the other list. apply
 * then hides every column left on the left and shows every column on the right. ColumnList decodes
 * the standard item drag data to learn which columns were dropped, and refuses drops that come
 * from itself.
 */
#include "tfrmsetcolumn.h"

#include "framework/ui/dbgrid.h"
#include "framework/ui/gridmodel.h"

#include <QDataStream>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QVBoxLayout>
#include <functional>

namespace zg::framework {

namespace {

// Holds each item's model column index; all matching is by this index and not by caption, so two
// columns with the same caption stay apart.
constexpr int kColumnRole = Qt::UserRole;
// The MIME type QAbstractItemView uses for item drags; its payload is a sequence of records, each
// a row, a column and a map from role to value.
const QString kItemMime = QStringLiteral("application/x-qabstractitemmodeldatalist");

/// One of the two lists: accepts the other list's items by drag and drop.
class ColumnList : public QListWidget
{
public:
    explicit ColumnList(QWidget *parent) : QListWidget(parent)
    {
        // Extended selection lets several items be moved or dragged at once.
        setSelectionMode(QAbstractItemView::ExtendedSelection);
        setDragEnabled(true);
        setAcceptDrops(true);
        setDragDropMode(QAbstractItemView::DragDrop);
        setDefaultDropAction(Qt::MoveAction);
    }

    /// Called with the model columns dropped onto this list.
    std::function<void(const QList<int> &)> onDrop;

protected:
    void dragEnterEvent(QDragEnterEvent *e) override { acceptIfForeign(e); }
    void dragMoveEvent(QDragMoveEvent *e) override { acceptIfForeign(e); }
    void dropEvent(QDropEvent *e) override
    {
        // Drops from this same list are refused, so items cannot be reordered within one list.
        if (!isForeign(e)) {
            e->ignore();
            return;
        }
        QList<int> columns;
        QByteArray encoded = e->mimeData()->data(kItemMime);
        QDataStream in(&encoded, QIODevice::ReadOnly);
        // Each record is decoded in full even when it carries no column index, so the stream stays
        // aligned for the next record.
        while (!in.atEnd()) {
            int row = 0;
            int col = 0;
            QMap<int, QVariant> roles;
            in >> row >> col >> roles;
            if (roles.contains(kColumnRole))
                columns << roles.value(kColumnRole).toInt();
        }
        // The actual move is done by moveColumns through onDrop; the dropped item data itself is
        // not inserted.
        if (onDrop)
            onDrop(columns);
        // The items were moved here already: the source must not remove them.
        e->setDropAction(Qt::CopyAction);
        e->accept();
    }

private:
    bool isForeign(const QDropEvent *e) const
    {
        return e->mimeData()->hasFormat(kItemMime) && e->source() != this;
    }
    // Drag enter and drag move events are accepted as copies only when they come from the other
    // list, which matches the action dropEvent sets.
    void acceptIfForeign(QDragMoveEvent *e)
    {
        if (isForeign(e)) {
            e->setDropAction(Qt::CopyAction);
            e->accept();
        } else {
            e->ignore();
        }
    }
};

} // namespace

TfrmSetColumn::TfrmSetColumn(DbGrid *grid, QWidget *parent) : TfrmDialogBase(parent), m_grid(grid)
{
    setObjectName(QStringLiteral("TfrmSetColumn"));
    setWindowTitle(QStringLiteral("设置列"));

    auto *all = new ColumnList(this);
    auto *select = new ColumnList(this);
    // The lists are created as ColumnList so onDrop can be set, and are stored as plain
    // QListWidget for everything else.
    m_all = all;
    m_select = select;
    m_all->setObjectName(QStringLiteral("lstALL"));
    m_select->setObjectName(QStringLiteral("lstSelect"));
    // A drop onto a list moves the dropped columns into that list.
    all->onDrop = [this](const QList<int> &columns) { moveColumns(columns, m_all); };
    select->onDrop = [this](const QList<int> &columns) { moveColumns(columns, m_select); };

    auto button = [this](const QString &text, const char *name) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        // autoDefault is off so Enter does not press a move button that happened to have focus.
        b->setAutoDefault(false);
        return b;
    };
    QPushButton *right = button(QStringLiteral(">"), "btnRight");
    QPushButton *allRight = button(QStringLiteral(">>"), "btnAllRight");
    QPushButton *left = button(QStringLiteral("<"), "btnLeft");
    QPushButton *allLeft = button(QStringLiteral("<<"), "btnAllLeft");
    m_ok = button(QStringLiteral("确定"), "btnOK");
    QPushButton *cancel = button(QStringLiteral("取消"), "btnCancel");

    auto *moves = new QVBoxLayout;
    moves->addStretch(1);
    for (QPushButton *b : {right, allRight, left, allLeft})
        moves->addWidget(b);
    moves->addStretch(1);

    auto *lists = new QGridLayout;
    lists->addWidget(new QLabel(QStringLiteral("全部字段列表："), this), 0, 0);
    lists->addWidget(new QLabel(QStringLiteral("选择字段列表："), this), 0, 2);
    lists->addWidget(m_all, 1, 0);
    lists->addLayout(moves, 1, 1);
    lists->addWidget(m_select, 1, 2);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(lists);
    layout->addLayout(buttons);

    connect(right, &QPushButton::clicked, this, [this] { moveSelected(m_all, m_select); });
    connect(allRight, &QPushButton::clicked, this, [this] { moveAll(m_all, m_select); });
    connect(left, &QPushButton::clicked, this, [this] { moveSelected(m_select, m_all); });
    connect(allLeft, &QPushButton::clicked, this, [this] { moveAll(m_select, m_all); });
    // A double click moves that one item into the opposite list.
    connect(m_all, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *item) { moveColumns({item->data(kColumnRole).toInt()}, m_select); });
    connect(m_select, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *item) { moveColumns({item->data(kColumnRole).toInt()}, m_all); });
    connect(m_ok, &QPushButton::clicked, this, &TfrmSetColumn::apply);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // Filled here so the lists match the grid even before InitView; InitView fills them again when
    // the view starts, unless the rights are refused.
    fill();
}

void TfrmSetColumn::InitView()
{
    TfrmDialogBase::InitView();
    if (RightsRefused())
        return;
    fill();
}

void TfrmSetColumn::fill()
{
    m_all->clear();
    m_select->clear();
    if (m_grid) {
        const GridModel *model = m_grid->gridModel();
        const QHeaderView *h = m_grid->horizontalHeader();
        // The lists follow the on-screen order: logicalIndex maps each visual position to the
        // model column. For example, if model column 3 was dragged to the front, visual 0 gives
        // column 3.
        for (int v = 0; v < h->count(); ++v) {
            const int column = h->logicalIndex(v);
            const FieldDef &f = model->field(column);
            // Fixed columns are never listed, so apply never changes their visibility.
            if (f.isFix)
                continue;
            auto *item = new QListWidgetItem(model->headerData(column, Qt::Horizontal).toString());
            item->setData(kColumnRole, column);
            (m_grid->isColumnHidden(column) ? m_all : m_select)->addItem(item);
        }
    }
    updateButtons();
}

void TfrmSetColumn::moveColumns(const QList<int> &columns, QListWidget *to)
{
    // The source is always the other list, so `to` must be one of the two lists.
    QListWidget *from = to == m_all ? m_select : m_all;
    for (int column : columns) {
        // A column that is not in the source list, for example one already in `to`, is skipped; a
        // moved item goes to the end of `to`.
        for (int i = 0; i < from->count(); ++i) {
            if (from->item(i)->data(kColumnRole).toInt() == column) {
                // takeItem detaches the item from the source list, and addItem gives it to the
                // target list.
                to->addItem(from->takeItem(i));
                break;
            }
        }
    }
    updateButtons();
}

void TfrmSetColumn::moveSelected(QListWidget *from, QListWidget *to)
{
    // Indices are collected first because moving items while scanning would shift the positions
    // still to be visited.
    QList<int> columns;
    for (int i = 0; i < from->count(); ++i) {
        if (from->item(i)->isSelected())
            columns << from->item(i)->data(kColumnRole).toInt();
    }
    moveColumns(columns, to);
}

void TfrmSetColumn::moveAll(QListWidget *from, QListWidget *to)
{
    QList<int> columns;
    for (int i = 0; i < from->count(); ++i)
        columns << from->item(i)->data(kColumnRole).toInt();
    moveColumns(columns, to);
}

void TfrmSetColumn::updateButtons()
{
    // OK is enabled only while at least one column would stay shown, so the dialog cannot hide
    // every non-fixed column.
    m_ok->setEnabled(m_select->count() > 0);
}

void TfrmSetColumn::apply()
{
    // Checked again because apply hides and shows by list contents, and an empty right list would
    // hide every listed column.
    if (m_select->count() == 0)
        return;
    // Each listed column is in exactly one list, so one pass hides the left list's columns and the
    // next shows the right list's columns. Without a grid the dialog only accepts.
    if (m_grid) {
        for (int i = 0; i < m_all->count(); ++i)
            m_grid->setColumnHidden(m_all->item(i)->data(kColumnRole).toInt(), true);
        for (int i = 0; i < m_select->count(); ++i)
            m_grid->setColumnHidden(m_select->item(i)->data(kColumnRole).toInt(), false);
    }
    accept();
}

} // namespace zg::framework
