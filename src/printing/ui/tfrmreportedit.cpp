/*
 * Lists a module's stored report templates and manages them: new, edit, delete, rename, import and
 * export. setSource sets m_module, the module whose rights and templates apply, and the data and
 * standard template handed to the designer; reload lists by m_module when InitView runs. reload
 * reads the TemplateStore list into m_rows and the list widget in the same order, so a list row is
 * an index into m_rows. design runs TfrmReportDesigner modally and stores the template in a
 * transaction on each saveRequested. Every change is followed by a reload.
 */
#include "printing/ui/tfrmreportedit.h"

#include "db/connection.h"
#include "db/dberror.h"
#include "db/showmsg.h"
#include "framework/dictionary.h"
#include "printing/printmessages.h"
#include "printing/ui/tfrminputrptname.h"
#include "printing/ui/tfrmreportdesigner.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace zg::printing {

namespace {
QString S(const char *s) { return QString::fromUtf8(s); }

/// An empty page with a master band: where "新增" without a model starts.
QByteArray emptyTemplate()
{
    ReportTemplate t;
    // Page header 15 mm, master data 8 mm and page footer 8 mm, all without items.
    t.bands = {{BandType::PageHeader, 15, {}, {}}, {BandType::MasterData, 8, {}, {}}, {BandType::PageFooter, 8, {}, {}}};
    return t.toBytes();
}
} // namespace

TfrmReportEdit::TfrmReportEdit(QWidget *parent) : framework::TfrmDialogBase(parent)
{
    setObjectName(S("frmReportEdit"));
    setWindowTitle(S("报表编辑"));
    auto *layout = new QHBoxLayout(this);
    m_list = new QListWidget(this);
    m_list->setObjectName(S("grdList"));
    m_list->setMinimumWidth(280);
    layout->addWidget(m_list, 1);
    auto *buttons = new QVBoxLayout;
    // The base's actions give the keys and, for the printing form's module,
    // the rights: 新增, 修改, 删除 and 导出 follow the operator's rights,
    // 改名 and 导入 are always there.
    auto add = [&](const char *name, const char *text, const char *actionName, auto slot) {
        QAction *a = action(QLatin1String(actionName));
        buttons->addWidget(framework::actionButton(this, QLatin1String(name),
                                                   S(text) + S("(") + a->shortcut().toString(QKeySequence::NativeText) + S(")"),
                                                   a));
        connect(a, &QAction::triggered, this, slot);
    };
    add("btnNew", "新增", "acNew", [this] { newReport(); });
    add("btnEdit", "修改", "acEdit", [this] { editReport(); });
    add("btnDel", "删除", "acDel", [this] { deleteReport(); });
    add("btnRename", "改名", "acRename", [this] { renameReport(); });
    add("btnImport", "导入", "acImport", [this] {
        const QString f = QFileDialog::getOpenFileName(this, S("导入报表模板"));
        if (!f.isEmpty())
            importFrom(f);
    });
    add("btnExport", "导出", "acExport", [this] {
        // currentRptId is 0 without a valid row; past this check currentItem is not null. The file
        // name offered is the report's name.
        if (currentRptId() == 0)
            return ShowMsg(S("请先选择一个报表。"), MsgKind::Info);
        const QString f = QFileDialog::getSaveFileName(this, S("导出报表模板"), m_list->currentItem()->text());
        if (!f.isEmpty())
            exportTo(f);
    });
    buttons->addStretch();
    buttons->addWidget(framework::actionButton(this, S("btnClose"), S("退出(Esc)"), action(S("acClose"))));
    layout->addLayout(buttons);
    // Enter or a double click edits, when the operator may.
    connect(m_list, &QListWidget::itemActivated, this, [this] {
        if (action(S("acEdit"))->isEnabled())
            editReport();
    });
    resize(460, 360);
}

void TfrmReportEdit::setSource(const QString &moduleCode, const framework::ReportSources &data, const QByteArray &standard)
{
    m_module = moduleCode;
    // The opener's module: its rights decide what may be changed; its
    // visit is the opener's to log.
    setModuleCode(moduleCode);
    setVisitsLogged(false);
    m_data = data;
    m_standard = standard;
}

void TfrmReportEdit::InitView()
{
    TfrmDialogBase::InitView();
    setWindowTitle(S("报表编辑"));
    reload();
}

void TfrmReportEdit::reload()
{
    // The old row is clamped into the new list, e.g. after deleting the last of 5 templates row 4
    // becomes row 3.
    const int keep = m_list->currentRow();
    m_list->clear();
    if (!connection())
        return;
    try {
        m_rows = TemplateStore(*connection()).list(m_module);
    } catch (const db::DbError &e) {
        ShowMsg(e.text(), MsgKind::Error);
        return;
    }
    for (const StoredTemplate &t : m_rows)
        m_list->addItem(t.rptName);
    if (m_list->count())
        m_list->setCurrentRow(qBound(0, keep, m_list->count() - 1));
}

int TfrmReportEdit::currentRptId() const
{
    const int r = m_list->currentRow();
    // 0 stands for no selection here and in design, where it means a template not stored yet.
    return r >= 0 && r < m_rows.size() ? m_rows[r].rptId : 0;
}

void TfrmReportEdit::newReport()
{
    const QString name = TfrmInputRptName::ask(this);
    if (name.isEmpty())
        return;
    // The standard template is the starting point only for a module with no stored templates yet;
    // otherwise an empty page is used. A current template confirmed as model replaces either.
    QByteArray start = m_rows.isEmpty() && !m_standard.isEmpty() ? m_standard : emptyTemplate();
    const int r = m_list->currentRow();
    if (r >= 0 && r < m_rows.size() && ConfirmMsg(msg::useAsModel(m_rows[r].rptName), S("提示")))
        start = m_rows[r].rptData;
    design(start, name, 0);
}

void TfrmReportEdit::editReport()
{
    const int r = m_list->currentRow();
    if (r < 0 || r >= m_rows.size())
        return;
    design(m_rows[r].rptData, m_rows[r].rptName, m_rows[r].rptId);
}

// Bytes that fromBytes rejects show a message and open no designer. m_designer points at the
// dialog on the stack only while exec runs.
void TfrmReportEdit::design(const QByteArray &bytes, const QString &name, int rptId)
{
    ReportTemplate t;
    try {
        t = ReportTemplate::fromBytes(bytes);
    } catch (const ReportError &e) {
        ShowMsg(e.message(), MsgKind::Error);
        return;
    }
    TfrmReportDesigner d(t, name, m_data, this);
    d.setFieldCaptions(fieldCaptions());
    m_designer = &d;
    int id = rptId;
    // id is captured by reference. The first save of a new template inserts it and sets id, later
    // saves update that row, and a failed update inserts a new one.
    connect(&d, &TfrmReportDesigner::saveRequested, this, [&] {
        try {
            const QByteArray data = d.reportTemplate().toBytes();
            db::Transaction tx(*connection());
            TemplateStore store(*connection());
            if (id == 0)
                id = store.insert(m_module, name, data);
            else if (!store.update(id, name, data))
                id = store.insert(m_module, name, data); // removed meanwhile: keep the work
            tx.commit();
            // markSaved runs only after commit, so a failed save leaves the designer modified and
            // closing still asks.
            d.markSaved();
        } catch (const db::DbError &e) {
            ShowMsg(S("报表保存失败！失败原因：") + e.text(), MsgKind::Error);
        }
    });
    d.exec();
    m_designer = nullptr;
    reload();
    // The saved template is reselected by id; a new one closed without saving keeps the row reload
    // chose.
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].rptId == id)
            m_list->setCurrentRow(i);
}

// Only fields whose caption differs from the name are taken. The module's own view is read after
// its Detail view, and QHash::insert replaces, so its captions win for names in both.
QHash<QString, QString> TfrmReportEdit::fieldCaptions() const
{
    // The captions of the module's views: a list's own, a bill's head and lines.
    QHash<QString, QString> captions;
    if (!connection())
        return captions;
    try {
        const framework::Dictionary dict(*connection());
        for (const QString &view : {m_module + S("Detail"), m_module})
            for (const framework::FieldDef &f : dict.LoadFieldList(view))
                if (!f.cFieldName.isEmpty() && f.cFieldName != f.fieldName)
                    captions.insert(f.fieldName.toLower(), f.cFieldName);
    } catch (const db::DbError &) {
        // Without captions the fields show by their names.
    }
    return captions;
}

void TfrmReportEdit::deleteReport()
{
    const int r = m_list->currentRow();
    if (r < 0 || r >= m_rows.size())
        return;
    // Protected names cannot be deleted whatever the rights; the list is not reloaded then.
    if (TemplateStore::isProtected(m_rows[r].rptName)) {
        ShowMsg(msg::protectedTemplate(), MsgKind::Info);
        return;
    }
    if (!ConfirmMsg(msg::confirmDelete(), S("提示")))
        return;
    try {
        db::Transaction tx(*connection());
        TemplateStore(*connection()).remove(m_rows[r].rptId);
        tx.commit();
    } catch (const db::DbError &e) {
        ShowMsg(e.text(), MsgKind::Error);
    }
    // The list is reread even after a failed delete.
    reload();
}

void TfrmReportEdit::renameReport()
{
    const int r = m_list->currentRow();
    if (r < 0 || r >= m_rows.size())
        return;
    // An empty name from the dialog means cancel, and nothing is stored.
    const QString name = TfrmInputRptName::ask(this, m_rows[r].rptName);
    if (name.isEmpty())
        return;
    try {
        db::Transaction tx(*connection());
        TemplateStore(*connection()).rename(m_rows[r].rptId, name);
        tx.commit();
    } catch (const db::DbError &e) {
        ShowMsg(e.text(), MsgKind::Error);
    }
    reload();
}

void TfrmReportEdit::importFrom(const QString &path)
{
    // A ReportError from reading the file or a DbError leaves the transaction uncommitted; both
    // are shown, and the list is reloaded either way.
    try {
        db::Transaction tx(*connection());
        TemplateStore(*connection()).importFile(m_module, path);
        tx.commit();
    } catch (const ReportError &e) {
        ShowMsg(e.message(), MsgKind::Error);
    } catch (const db::DbError &e) {
        ShowMsg(e.text(), MsgKind::Error);
    }
    reload();
    // After reloading, the last row of the list is selected.
    m_list->setCurrentRow(m_list->count() - 1);
}

void TfrmReportEdit::exportTo(const QString &path)
{
    try {
        // Export reads only, so it runs without a transaction; with no selection currentRptId
        // passes 0.
        TemplateStore(*connection()).exportFile(currentRptId(), path);
    } catch (const ReportError &e) {
        ShowMsg(e.message(), MsgKind::Error);
    }
}

} // namespace zg::printing
