// Pictures for docs/screenshots: the designer on the purchase bill's
// standard style and the preview of a demo purchase bill, at the window
// sizes of 1366x768 and 1920x1080 screens. Runs only when
// ZG_SCREENSHOT_DIR names the folder to write them to.
#include "formtest.h"
#include "bills/ui/billforms.h"
#include "bills/ui/tfrmbillbase.h"
#include "framework/dictionary.h"
#include "framework/ui/modules.h"
#include "maintenance/demodata.h"
#include "printing/reportlayout.h"
#include "printing/ui/designcanvas.h"
#include "printing/ui/tfrmpreview.h"
#include "printing/ui/tfrmreportdesigner.h"

#include <QDir>
#include <QFont>

using namespace zg;
using namespace zg::test;
using namespace zg::printing;

namespace {

class PrintingScreenshots : public FormTest
{
};

// The suite is instantiated on the SQLite backend only, and backendName supplies the name of each
// instance.
INSTANTIATE_TEST_SUITE_P(Sqlite, PrintingScreenshots, testing::Values(Backend::Sqlite), backendName);

TEST_P(PrintingScreenshots, DesignerAndPreviewOfADemoPurchase)
{
    // An unset or empty variable makes the test a skip rather than a failure, so ordinary runs
    // write no files.
    const QString dir = qEnvironmentVariable("ZG_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "ZG_SCREENSHOT_DIR not set";
    // The application font is set for the pictures and put back at the end of the test, so later
    // tests in the same process see the font they started with.
    const QFont saved = QApplication::font();
    QApplication::setFont(QFont(QStringLiteral("Noto Sans CJK SC"), 9));
    openAccountSet(QStringLiteral("shots"));
    maintenance::generateDemoData(*c);
    // The demo's company row, as the demo account set has it.
    c->exec(QStringLiteral("DELETE FROM S_AccountInfo"));
    // Emptying the table first leaves exactly one company row, and its AccountId of 1 matches the
    // AccSetID set on the next line.
    c->exec(QStringLiteral("INSERT INTO S_AccountInfo (AccountId, Status, CorpName, Address, Tel, TaxNo, Bank, BankId) "
                           "VALUES (1, 1, '杭州惠丰商贸有限公司', '杭州市拱墅区石祥路568号', '0571-88061234', "
                           "'91330105MA2H3K4L5P', '工商银行拱墅支行', '1202 0211 0900 1234 567')"));
    appContext().AccSetID = 1;
    bills::registerBillForms();
    // Picks the latest demo purchase bill by date, with equal dates decided by the higher bill
    // number.
    const QString no = c->scalar(QStringLiteral("SELECT BillNo FROM I_Buy ORDER BY BillDate DESC, BillNo DESC LIMIT 1")).toString();
    ASSERT_FALSE(no.isEmpty());
    std::unique_ptr<framework::TfrmCommonBase> f(framework::Modules::create(QStringLiteral("frmBuy"), c.get(), nullptr));
    auto *bill = dynamic_cast<bills::TfrmBillBase *>(f.get());
    ASSERT_NE(bill, nullptr);
    bill->setKeyValue(no);
    bill->show();
    // Processing events lets the shown bill finish loading before printData reads its report
    // sources.
    QApplication::processEvents();
    const framework::ReportSources data = bill->printData();
    const ReportTemplate t = ReportTemplate::fromBytes(f->standardTemplate());
    bill->close();

    // Waits 50 ms after processing events so that layout and painting settle before the grab; a
    // failed save is a non-fatal failure that names the file.
    auto shoot = [&](QWidget &w, const QSize &size, const QString &name) {
        w.resize(size);
        w.show();
        QApplication::processEvents();
        QTest::qWait(50);
        EXPECT_TRUE(w.grab().save(QDir(dir).filePath(name))) << name.toStdString();
    };
    {
        TfrmReportDesigner d(t, QStringLiteral("标准样式"), data);
        // Detail-view captions go in first and header-view ones second, so a field in both ends up
        // with the frmBuy caption; keys are lower-cased field names.
        QHash<QString, QString> captions;
        for (const char *view : {"frmBuyDetail", "frmBuy"})
            for (const framework::FieldDef &fd : framework::Dictionary(*c).LoadFieldList(QString::fromUtf8(view)))
                captions.insert(fd.fieldName.toLower(), fd.cFieldName);
        d.setFieldCaptions(captions);
        d.canvas()->select(BandType::MasterData, 1);
        // The window heights are 40 pixels below the screen heights: 768 - 728 = 40 and 1080 -
        // 1040 = 40.
        shoot(d, QSize(1366, 728), QStringLiteral("report-designer-1366x768.png"));
        shoot(d, QSize(1920, 1040), QStringLiteral("report-designer-1920x1080.png"));
        // The design is marked saved before the close, so closing does not treat the opened
        // template as changed.
        d.markSaved();
        d.close();
    }
    {
        // The preview pages are laid out from the same template and data the designer was given.
        TfrmPreview p(layoutReport(t, data), QStringLiteral("标准样式"));
        shoot(p, QSize(1366, 728), QStringLiteral("purchase-preview-1366x768.png"));
        shoot(p, QSize(1920, 1040), QStringLiteral("purchase-preview-1920x1080.png"));
        p.close();
    }
    QApplication::setFont(saved);
}

} // namespace
