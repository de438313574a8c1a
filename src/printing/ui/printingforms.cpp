/*
 * Connects every form's print menu to template printing: runPrintItem is installed as the
 * framework's print handler and picks the action by the menu item's object name. "New" opens the
 * template editor, "Std" uses the form's built-in standard template, and any other name is read as
 * one leading character followed by a RptId. The template is laid out with the form's print data
 * and goes to the preview sink, the preview window or the default printer, depending on the
 * account's Preview option.
 */
#include "printing/ui/printingforms.h"

#include "db/connection.h"
#include "db/dberror.h"
#include "db/showmsg.h"
#include "framework/appcontext.h"
#include "framework/ui/modules.h"
#include "framework/ui/tfrmcommonbase.h"
#include "printing/labels.h"
#include "printing/printmessages.h"
#include "printing/reportrenderer.h"
#include "printing/templatestore.h"
#include "printing/ui/tfrmpreview.h"
#include "printing/ui/tfrmprintbarcode.h"
#include "printing/ui/tfrmreportedit.h"

#include <QMenu>
#include <QPrinter>
#include <QPointer>
#include <QPrinterInfo>
#include <QTimer>

namespace zg::printing {

namespace {

PreviewSink &sink()
{
    // A function-local static, so the sink exists before setPreviewSink first assigns it.
    static PreviewSink s;
    return s;
}

void printDirect(const LaidOutReport &r, const QString &title, QWidget *parent)
{
    // Printing without preview goes straight to the default printer, with no dialog.
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) {
        ShowMsg(QStringLiteral("没有找到默认打印机。请安装打印机，或在帐套参数中选择“打印前预览”后保存为PDF。"), MsgKind::Info);
        return;
    }
    QPrinter printer(info, QPrinter::HighResolution);
    printer.setDocName(title);
    ReportRenderer::paintAll(printer, r);
    Q_UNUSED(parent);
}

void runPrintItem(framework::TfrmCommonBase &form, QAction *item)
{
    const QString name = item->objectName();
    db::Connection *c = form.connection();
    if (!c)
        return;
    if (name == QLatin1String("New")) {
        TfrmReportEdit dlg(&form);
        dlg.SetConnection(c);
        dlg.setSource(form.ModuleCode(), form.printData(), form.standardTemplate());
        dlg.exec();
        // Rebuilt once this item's signal has finished: the menu owns it.
        if (auto *menu = qobject_cast<QMenu *>(item->parent())) {
            QPointer<framework::TfrmCommonBase> f(&form);
            QPointer<QMenu> m(menu);
            QTimer::singleShot(0, menu, [f, m] {
                if (f && m)
                    f->BuildPrintMenu(m);
            });
        }
        return;
    }
    QByteArray bytes;
    QString title;
    try {
        if (name == QLatin1String("Std")) {
            bytes = form.standardTemplate();
            title = msg::standardName();
        } else {
            // An item named "R12" loads RptId 12; a name that is not a number after its first
            // character gives 0.
            const auto t = TemplateStore(*c).load(name.mid(1).toInt());
            if (!t) {
                ShowMsg(msg::templateMissing(), MsgKind::Info);
                return;
            }
            bytes = t->rptData;
            title = t->rptName;
        }
        // Template parsing and layout errors arrive as ReportError and database errors from the
        // load as db::DbError; both are shown as messages below.
        const LaidOutReport r = layoutReport(ReportTemplate::fromBytes(bytes), form.printData());
        if (zg::appContext().Preview) {
            // An empty std::function tests false, so with no sink set the modal preview window
            // opens.
            if (sink())
                sink()(r, title);
            else {
                TfrmPreview p(r, title, &form);
                p.exec();
            }
        } else {
            printDirect(r, title, &form);
        }
    } catch (const ReportError &e) {
        ShowMsg(e.message(), MsgKind::Error);
    } catch (const db::DbError &e) {
        ShowMsg(e.text(), MsgKind::Error);
    }
}

} // namespace

void setPreviewSink(PreviewSink s) { sink() = std::move(s); }

void registerPrinting()
{
    framework::setPrintHandler(runPrintItem);
    framework::Modules::add(labelModule(), [](QWidget *parent) { return new TfrmPrintBarCode(parent); });
}

} // namespace zg::printing
