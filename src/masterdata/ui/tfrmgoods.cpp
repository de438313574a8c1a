/*
 * Goods list window on the shared list base. It adds a three-box quick search, a scale-export
 * button and a grid-entry mode in which the list grid itself is edited. In grid entry, each
 * changed row is written to B_Goods by postRow when the current row leaves it; setGridEntry, the
 * event filter, currentRowChanged, appendGridRow and done all route through postRow. m_posting
 * makes the row changes caused by writing or appending ignored. m_remembered carries the values of
 * the last new row written into the next appended row.
 */
#include "tfrmgoods.h"

#include "db/connection.h"
#include "db/showmsg.h"
#include "framework/masterlist.h"
#include "framework/ui/dbgrid.h"
#include "framework/ui/gridmodel.h"
#include "masterdata/goods.h"
#include "printing/ui/tfrmexporttoetext.h"
#include "tfrmgoodsdetail.h"
#include "tfrmgoodstype.h"

#include <QAction>
#include <QCheckBox>
#include <QItemSelectionModel>
#include <QTimer>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace zg::masterdata {

TfrmGoods::TfrmGoods(QWidget *parent) : framework::TfrmBaseDataBase(parent)
{
    setObjectName(QStringLiteral("frmGoods"));
    setModuleCode(kGoodsModule);
    setViewId(kGoodsModule);
    setEditDialogFactory([](QWidget *p) { return new TfrmGoodsDetail(p); });

    auto *search = new QHBoxLayout;
    search->setContentsMargins(6, 2, 6, 2);
    // Each search box gets a caption label, a stretch factor of 1 and this window as event filter,
    // so Enter in it reaches quickSearch.
    auto edit = [&](const char *label, const char *name) {
        search->addWidget(new QLabel(QString::fromUtf8(label), this));
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->installEventFilter(this);
        search->addWidget(e, 1);
        return e;
    };
    m_edtCode = edit("商品代码：", "edtCode");
    m_edtBarCode = edit("条码：", "edtBarCode");
    m_edtName = edit("商品名称：", "edtName");
    m_chkGridEntry = new QCheckBox(QStringLiteral("在表格中录入"), this);
    m_chkGridEntry->setObjectName(QStringLiteral("chkGridEntry"));
    search->addWidget(m_chkGridEntry);
    connect(m_chkGridEntry, &QCheckBox::toggled, this, &TfrmGoods::setGridEntry);
    // Index 1 places the search bar directly below the first item of the base layout; nothing is
    // inserted if the base layout is not a QVBoxLayout.
    if (auto *main = qobject_cast<QVBoxLayout *>(layout()))
        main->insertLayout(1, search);

    // The spare button is the scale export.
    if (QToolButton *spare = toolButton(QStringLiteral("tbAA"))) {
        spare->setText(QStringLiteral("电子秤"));
        // The button is reached through its toolbar action, and making that action visible is what
        // shows it; hiding or removing the action would hide the scale export.
        for (QAction *a : toolBar()->actions())
            if (toolBar()->widgetForAction(a) == spare)
                a->setVisible(true);
        connect(spare, &QToolButton::clicked, this, &TfrmGoods::exportToScale);
    }

    // Row changes in the grid drive the grid-entry write-on-leave in currentRowChanged.
    connect(grid()->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TfrmGoods::currentRowChanged);
}

void TfrmGoods::InitView()
{
    // The condition is set before the base InitView so the list opens with every goods row.
    setCondition(QStringLiteral("1=1"));
    framework::TfrmBaseDataBase::InitView();
    if (RightsRefused())
        return;
    // Without the CPrice module right, the cost price column shows a fixed mask instead of the
    // number.
    grid()->gridModel()->setDisplayFormat(QStringLiteral("CPrice"), HasModuleRight(QStringLiteral("CPrice"))
                                                                        ? QStringLiteral("0.#####")
                                                                        : QStringLiteral("******"));
    // Sorted by code on the client (a sort mark the title clicks may change).
    grid()->setSortMarks({{QStringLiteral("Code"), false}});
    // Grid entry only for operators who may add or edit goods.
    m_chkGridEntry->setEnabled(action(QStringLiteral("acNew"))->isEnabled() ||
                               action(QStringLiteral("acEdit"))->isEnabled());
}

bool TfrmGoods::eventFilter(QObject *o, QEvent *e)
{
    // In grid entry, only the three keys below are taken from the grid; every other key is passed
    // on unfiltered.
    if (m_gridEntry && o == grid() && e->type() == QEvent::KeyPress) {
        const auto *k = static_cast<QKeyEvent *>(e);
        const QModelIndex cur = grid()->currentIndex();
        // Space on the type column opens the type tree instead of typing a space into the cell.
        if (k->key() == Qt::Key_Space && cur.column() == grid()->fieldColumn(QStringLiteral("TypeName"))) {
            pickRowType();
            return true;
        }
        // Insert anywhere, or Down on the last row, appends a row; with 5 rows, Down on row 4
        // appends row 5, while Down on row 3 just moves down.
        if (k->key() == Qt::Key_Insert || (k->key() == Qt::Key_Down && cur.row() == rows().rowCount() - 1)) {
            appendGridRow();
            return true;
        }
        // Enter and the other keys belong to the grid's editing.
        return QObject::eventFilter(o, e);
    }
    // Enter in one of the search boxes runs that box's search and is consumed.
    if ((o == m_edtCode || o == m_edtBarCode || o == m_edtName) && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            quickSearch(static_cast<QLineEdit *>(o));
            return true;
        }
    }
    return framework::TfrmBaseDataBase::eventFilter(o, e);
}

void TfrmGoods::quickSearch(QLineEdit *from)
{
    // Without a connection or a SQL template there is nothing to reload, so Enter does nothing.
    if (!connection() || SqlTemplate().isEmpty())
        return;
    for (QLineEdit *e : {m_edtCode, m_edtBarCode, m_edtName})
        if (e != from)
            e->clear();
    // The box the Enter came from picks the column; only that box's text is searched.
    const QString column = from == m_edtCode      ? QStringLiteral("a.Code")
                           : from == m_edtBarCode ? QStringLiteral("a.Barcode")
                                                  : QStringLiteral("a.Name");
    // "1=1 " + " and " + column + " like '%" + text + "%'", the text bound.
    const QString condition = QStringLiteral("1=1  and %1 like :zgQuick").arg(column);
    try {
        // The text is a bound parameter wrapped in % on both sides, so "AB" in the bar code box
        // matches any a.Barcode containing AB; the list's own Condition is not touched.
        framework::loadMasterList(*connection(), rows(), SqlTemplate(), condition,
                                  {{QStringLiteral("zgQuick"), QLatin1Char('%') + from->text() + QLatin1Char('%')}});
    } catch (const db::DbError &e) {
        ShowMsg(e.text(), MsgKind::Error);
    }
    // The grid is refreshed even after an error, so it shows whatever the row set holds.
    grid()->refresh();
    if (rows().rowCount() > 0)
        grid()->setCurrentIndex(grid()->model()->index(0, qMax(0, grid()->fieldColumn(QStringLiteral("Code")))));
}

void TfrmGoods::rowActivated(const QModelIndex &index)
{
    // Outside grid entry, activation opens the record; inside, only the type cell reacts.
    if (!m_gridEntry)
        viewRecord();
    else if (index.column() == grid()->fieldColumn(QStringLiteral("TypeName")))
        pickRowType();
}

void TfrmGoods::saveColumnSet()
{
    // The column layout is not saved while the grid is in entry mode.
    if (m_gridEntry)
        ShowMsg(goodsmsg::gridLayoutRefused(), MsgKind::Info);
    else
        framework::TfrmBaseDataBase::saveColumnSet();
}

void TfrmGoods::deleteRecord()
{
    // An invalid or null key means the current row has never been written.
    const QVariant key = currentKey();
    if (!key.isValid() || key.isNull()) {
        // A row not yet saved is only dropped.
        const int row = grid()->currentIndex().row();
        // Only a row still in Inserted state is dropped; any other keyless row is left as it is.
        if (row >= 0 && row < rows().rowCount() && rows().rowState(row) == framework::RowSet::RowState::Inserted) {
            rows().deleteRow(row);
            grid()->refresh();
        }
        return;
    }
    // The empty stock rows go first; if that fails, the base delete is not attempted.
    try {
        // They stay deleted even when the question is answered No.
        masterdata::deleteEmptyStock(*connection(), key.toInt());
    } catch (const db::DbError &e) {
        ShowMsg(e.text(), MsgKind::Error);
        return;
    }
    framework::TfrmBaseDataBase::deleteRecord();
}

void TfrmGoods::setGridEntry(bool on)
{
    // Repeating the current state returns at once, which also ends the re-check below without
    // looping.
    if (on == m_gridEntry || !connection() || SqlTemplate().isEmpty())
        return;
    if (!on) {
        const int row = grid()->currentIndex().row();
        // Leaving grid entry first writes the current row; if a check refuses it, the box is
        // checked again with its signal blocked and the mode stays on.
        if (row >= 0 && !postRow(row)) {
            const QSignalBlocker block(m_chkGridEntry);
            m_chkGridEntry->setChecked(true);
            return;
        }
    }
    // The flag is set before requery so that the reload and any row changes it causes see the new
    // mode.
    m_gridEntry = on;
    grid()->setReadOnly(!on);
    requery();
    // On entry the cursor goes to the last row, ready for Down to append.
    if (on && rows().rowCount() > 0)
        gotoKey(QVariant(), true); // the last row
    grid()->setFocus();
}

bool TfrmGoods::postRow(int row)
{
    // Returns true, meaning the row may be left, whenever there is nothing to write: not in grid
    // entry, a write already running, an out-of-range row or no connection.
    if (!m_gridEntry || m_posting || row < 0 || row >= rows().rowCount() || !connection())
        return true;
    // Rows neither inserted nor modified need no write.
    if (rows().rowState(row) != framework::RowSet::RowState::Inserted &&
        rows().rowState(row) != framework::RowSet::RowState::Modified)
        return true;
    framework::RowSet &rs = rows();
    // The checks run in this order (name, code, scale bar code), and each refusal keeps the row
    // current by returning false.
    if (rs.value(row, QStringLiteral("Name")).toString().trimmed().isEmpty()) {
        ShowMsg(goodsmsg::nameRequired(), MsgKind::Info);
        return false;
    }
    if (rs.value(row, QStringLiteral("Code")).toString().trimmed().isEmpty()) {
        ShowMsg(goodsmsg::codeRequired(), MsgKind::Info);
        return false;
    }
    if (isScaleBarCode(rs.value(row, QStringLiteral("BarCode")).toString())) {
        ShowMsg(goodsmsg::barCode24(), MsgKind::Info);
        return false;
    }
    // Taken before applyBatch, which is expected to clear the row state.
    const bool isNew = rs.rowState(row) == framework::RowSet::RowState::Inserted;
    // While set, the row changes caused by applyBatch or cancelChanges are not treated as the user
    // leaving a row.
    m_posting = true;
    bool ok = true;
    try {
        // A row without GoodsId gets the next id before being written, so the batch has its key.
        if (rs.value(row, QStringLiteral("GoodsId")).isNull())
            rs.setValue(row, QStringLiteral("GoodsId"), nextGoodsId(*connection()));
        QVariantMap values;
        // Only new rows are remembered, and only these business fields; flags and ids are set
        // afresh by appendGridRow.
        if (isNew)
            for (const char *f : {"Code", "Name", "FullName", "Model", "TypeCode", "TypeName", "Unit1", "Unit2", "PArea",
                                  "UnitRate", "CPrice", "SPrice1", "SPrice2", "SPrice3", "SPrice4", "TopQty", "DownQty"})
                values.insert(QLatin1String(f), rs.value(row, QLatin1String(f)));
        // Writes the pending rows of the set to B_Goods, keyed by GoodsId; m_remembered changes
        // only once this succeeds.
        rs.applyBatch(*connection(), QStringLiteral("B_Goods"), {QStringLiteral("GoodsId")});
        if (isNew)
            m_remembered = values;
    } catch (const db::DbError &e) {
        // The duplicate-code text is passed for saveFailure to use as its message where it
        // applies.
        ShowMsg(framework::masterlistmsg::saveFailure(e, goodsmsg::gridCodeExists()), MsgKind::Info);
        // Drops the row set's pending changes, so the refused row reverts and the operator may
        // move on.
        rs.cancelChanges();
        grid()->refresh();
        ok = true; // the changes are gone: the row may be left
    }
    m_posting = false;
    grid()->viewport()->update();
    return ok;
}

void TfrmGoods::currentRowChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // Reacts only to a real move between rows in grid entry, not to the first current index or to
    // moves caused while writing.
    if (!m_gridEntry || m_posting || !previous.isValid() || current.row() == previous.row())
        return;
    const int back = previous.row();
    if (!postRow(back)) {
        // The row stays current until it can be written.
        QTimer::singleShot(0, this, [this, back] {
            // The deferred move back runs after the view has finished its own change; the row
            // count is checked again in case rows were removed meanwhile.
            if (back < rows().rowCount())
                grid()->setCurrentIndex(grid()->model()->index(back, qMax(0, grid()->currentIndex().column())));
        });
    }
}

void TfrmGoods::appendGridRow()
{
    if (!m_gridEntry)
        return;
    // The current row is written first, and a refusal blocks the append.
    const int current = grid()->currentIndex().row();
    if (current >= 0 && !postRow(current))
        return;
    // Suppresses currentRowChanged for the moves made by appendRecord and setCurrentIndex below.
    m_posting = true;
    const int row = grid()->gridModel()->appendRecord();
    framework::RowSet &rs = rows();
    // Same starting flags as a new goods in the edit dialog: stocked, in use, not assembled.
    rs.setValue(row, QStringLiteral("IsStock"), 1);
    rs.setValue(row, QStringLiteral("IsUsed"), 1);
    rs.setValue(row, QStringLiteral("IsCombine"), 0);
    // Remembered values are copied only into columns the row set has.
    for (auto it = m_remembered.cbegin(); it != m_remembered.cend(); ++it)
        if (rs.hasColumn(it.key()))
            rs.setValue(row, it.key(), it.value());
    // The code is replaced by nextGridEntryCode of the remembered code, so a run of entries gets
    // successive codes.
    if (m_remembered.contains(QStringLiteral("Code")))
        rs.setValue(row, QStringLiteral("Code"), nextGridEntryCode(m_remembered.value(QStringLiteral("Code")).toString()));
    // The new row opens on the Code column, or on column 0 if fieldColumn gives a negative value.
    grid()->setCurrentIndex(grid()->model()->index(row, qMax(0, grid()->fieldColumn(QStringLiteral("Code")))));
    m_posting = false;
    grid()->viewport()->update();
}

void TfrmGoods::pickRowType()
{
    const int row = grid()->currentIndex().row();
    if (!m_gridEntry || row < 0 || !connection())
        return;
    // The type tree runs modally in picker mode on the list's connection.
    TfrmGoodsType tree(this);
    tree.SetConnection(connection());
    tree.setPickerMode(true);
    tree.exec();
    // An empty selected code means no type was chosen, and the row is left as it was.
    if (tree.SelectedCode().isEmpty())
        return;
    // Both the code and the name are written, so TypeCode is what is saved and TypeName is what
    // the grid shows.
    rows().setValue(row, QStringLiteral("TypeCode"), tree.SelectedCode());
    rows().setValue(row, QStringLiteral("TypeName"), tree.SelectedName());
    grid()->viewport()->update();
}

void TfrmGoods::done(int r)
{
    // In grid entry, the window closes only once the row being edited is written or has nothing
    // pending.
    if (m_gridEntry) {
        const int row = grid()->currentIndex().row();
        if (row >= 0 && !postRow(row))
            return;
    }
    framework::TfrmBaseDataBase::done(r);
}

void TfrmGoods::exportToScale()
{
    // The export receives the rows the list currently holds (after any quick search) and whether
    // the operator may see cost prices.
    if (!connection())
        return;
    // The goods the list shows, as the operator found them.
    printing::TfrmExportToEText dlg(this);
    dlg.SetConnection(connection());
    dlg.setGoods(rows(), HasModuleRight(QStringLiteral("CPrice")));
    dlg.exec();
}

} // namespace zg::masterdata
