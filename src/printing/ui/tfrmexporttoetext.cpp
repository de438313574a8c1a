/*
 * Shows the goods chosen for a shop scale in a read-only grid, lets the operator remove lines, and
 * writes the chosen model's PLU file. setGoods filters the goods list into m_rows through
 * scaleExportRows and builds the columns; deleteLine and exportFile both work on m_rows, so what
 * is exported is what the grid shows. exportFile builds the file's bytes before asking for a path,
 * so a bad code is reported without a save dialog, and the file is written through QSaveFile in
 * one commit.
 */
#include "printing/ui/tfrmexporttoetext.h"

#include "db/showmsg.h"
#include "framework/dictionary.h"
#include "framework/ui/dbgrid.h"
#include "framework/ui/gridmodel.h"
#include "printing/printmessages.h"
#include "printing/scaleexport.h"

#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>
#include <exception>

namespace zg::printing {

namespace {
// Reads the literals as UTF-8 so the Chinese captions in this source come out right.
QString S(const char *s) { return QString::fromUtf8(s); }

QString askFile(QWidget *parent, const QString &title, const QString &filter, const QString &extension)
{
    QFileDialog dlg(parent, title, QString(), filter);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    // mid(1) drops the first character of the extension, so ".abc" becomes the suffix "abc" that
    // the dialog adds to a name typed without one.
    dlg.setDefaultSuffix(extension.mid(1));
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return {};
    return dlg.selectedFiles().constFirst();
}
} // namespace

// m_chooser starts as the save dialog; setFileChooser can replace it.
TfrmExportToEText::TfrmExportToEText(QWidget *parent) : framework::TfrmDialogBase(parent), m_chooser(askFile)
{
    setObjectName(S("frmExportToEText"));
    setWindowTitle(S("导出电子秤文件格式"));
    auto *layout = new QVBoxLayout(this);
    m_grid = new framework::DbGrid(this);
    m_grid->setObjectName(S("gdDetail"));
    m_grid->setRowSet(&m_rows);
    m_grid->setReadOnly(true);
    layout->addWidget(m_grid, 1);

    auto *note = new QLabel(scalemsg::note(), this);
    note->setWordWrap(true);
    note->setStyleSheet(S("color: #1f4e9b;"));
    layout->addWidget(note);

    auto *bar = new QHBoxLayout;
    bar->addWidget(new QLabel(S("电子秤型号："), this));
    m_model = new QComboBox(this);
    m_model->setObjectName(S("cbModel"));
    m_model->addItems(scaleModelNames());
    m_model->setCurrentIndex(0);
    bar->addWidget(m_model);
    bar->addStretch();
    // The base's actions give the keys: Alt+L deletes a line, Alt+E exports.
    bar->addWidget(framework::actionButton(this, S("btnDelLine"), S("删除行(Alt+L)"), action(S("acDelLine"))));
    bar->addWidget(framework::actionButton(this, S("btnExport"), S("导出(Alt+E)"), action(S("acExport"))));
    connect(action(S("acDelLine")), &QAction::triggered, this, &TfrmExportToEText::deleteLine);
    connect(action(S("acExport")), &QAction::triggered, this, &TfrmExportToEText::exportFile);
    auto *close = framework::actionButton(this, S("btnClose"), S("退出(Esc)"), action(S("acClose")));
    bar->addWidget(close);
    layout->addLayout(bar);
    resize(760, 480);
}

void TfrmExportToEText::setGoods(const framework::RowSet &goodsList, bool showCost)
{
    m_rows = scaleExportRows(goodsList);
    framework::FieldList fields{framework::fieldOf(S("Code"), S("货品代码"), 80),
                                framework::fieldOf(S("BarCode"), S("条形码"), 110),
                                framework::fieldOf(S("Name"), S("货品名称"), 200),
                                framework::fieldOf(S("Unit1"), S("单位"), 50),
                                framework::fieldOf(S("SPrice1"), S("销售价"), 80),
                                framework::fieldOf(S("CPrice"), S("成本价"), 80)};
    framework::typeFieldsFromTable(fields, S("B_Goods"));
    m_grid->setRowSet(&m_rows);
    m_grid->BuildGridColumns(fields);
    // With showCost off the cost column shows "******" for every row; only the display format
    // changes.
    m_grid->gridModel()->setDisplayFormat(S("CPrice"), showCost ? S("0.#####") : S("******"));
    m_grid->refresh();
    // The first cell is made current so deleteLine works at once without a click.
    if (m_rows.rowCount() > 0)
        m_grid->setCurrentIndex(m_grid->model()->index(0, 0));
}

void TfrmExportToEText::deleteLine()
{
    const int row = m_grid->currentIndex().row();
    if (row < 0 || row >= m_rows.rowCount())
        return;
    // The column is kept so the cursor stays in the same column after the delete.
    const int column = qMax(0, m_grid->currentIndex().column());
    m_rows.deleteRow(row);
    m_grid->refresh();
    if (m_rows.rowCount() > 0)
        m_grid->setCurrentIndex(m_grid->model()->index(qMin(row, m_rows.rowCount() - 1), column));
}

bool TfrmExportToEText::exportFile()
{
    if (m_rows.rowCount() == 0) {
        ShowMsg(scalemsg::nothing(), MsgKind::Info);
        return false;
    }
    // No model is found when the combo's text names no known model.
    const auto model = scaleModelOf(m_model->currentText());
    if (!model) {
        ShowMsg(scalemsg::noModel(), MsgKind::Info);
        return false;
    }
    ScaleFile file;
    try {
        file = buildScaleFile(*model, scaleGoodsOf(m_rows));
    } catch (const std::exception &e) { // the code page conversion is missing
        ShowMsg(QString::fromUtf8(e.what()), MsgKind::Error);
        return false;
    }
    // badRow is the index in m_rows of the row whose code refused the export; the cursor is put on
    // it so the operator can delete it.
    if (file.badRow >= 0) {
        ShowMsg(scalemsg::badCode(m_rows.value(file.badRow, S("Code")).toString()), MsgKind::Info);
        m_grid->setCurrentIndex(m_grid->model()->index(file.badRow, 0));
        return false;
    }
    const QString path = m_chooser(this, scalemsg::saveTitle(), scaleFileFilter(*model), scaleFileExtension(*model));
    if (path.isEmpty())
        return false;
    QSaveFile out(path);
    // A failed open, a short write or a failed commit leaves the target file as it was.
    if (!out.open(QIODevice::WriteOnly) || out.write(file.bytes) != file.bytes.size() || !out.commit()) {
        ShowMsg(msg::fileWriteFailed(path), MsgKind::Info);
        return false;
    }
    ShowMsg(scalemsg::done(), MsgKind::Info);
    return true;
}

} // namespace zg::printing
