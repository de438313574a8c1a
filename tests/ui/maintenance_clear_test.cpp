// The two tools that remove data, driven by keys: only a system manager gets
// in; emptying the account set asks, offers a backup (written and checked)
// and keeps the master data when told; deleting bills takes its dates and
// kinds from the window and deletes nothing when the operator says no.
#include "bills/check.h"
#include "db/backup.h"
#include "formtest.h"
#include "framework/ui/datelineedit.h"
#include "framework/ui/modules.h"
#include "maintenance/demodata.h"
#include "maintenance/ui/filechooser.h"
#include "maintenance/ui/register.h"
#include "maintenance/ui/tfrmdelbilldata.h"

#include <QCheckBox>
#include <QTemporaryDir>

using namespace zg;
using namespace zg::test;
using namespace zg::framework;

namespace {

// Drives the tools that empty an account set and delete bills, by key presses on an account set
// filled with demo data around a fixed work date. SetUp scripts the confirmation questions: each
// reply is taken from the front of `answers`, an empty list answers no, and every question text is
// recorded in `questions`. The file chooser returns `chosen`, so a test sets the backup's name, or
// clears it, before pressing. count reads tables directly and expectConsistent runs
// bills::checkAccount over the whole account set after data is removed.
QString S(const char *s)
{
    return QString::fromUtf8(s);
}

class ClearFormsTest : public FormTest
{
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        openAccountSet(S("clearforms"));
        maintenance::registerMaintenanceForms();
        appContext().DBName = c->database();
        // A fixed work date makes the demo data's bill dates repeatable; the delete test relies on
        // bills falling in October 2026.
        appContext().WorkDate = QDate(2026, 11, 18);
        maintenance::generateDemoData(*c, appContext().WorkDate);
        // The demo brings its own operators; "01" stays the system manager.
        c->exec(S("UPDATE B_Operator SET SysManager = 1 WHERE Code = '01'"));
        setConfirmSink([this](const QString &text, const QString &) {
            questions << text;
            // Replies are used in order; once the list runs out every further question gets "no",
            // so an unexpected question cannot delete data.
            return answers.isEmpty() ? false : answers.takeFirst();
        });
        m_previousChooser = maintenance::setFileChooser(
            [this](QWidget *, maintenance::FileDialogKind, const QString &, const QString &) { return chosen; });
        m_set = true;
    }
    void TearDown() override
    {
        if (m_set)
            maintenance::setFileChooser(m_previousChooser);
        FormTest::TearDown();
    }

    std::unique_ptr<TfrmCommonBase> open(const char *tool)
    {
        std::unique_ptr<TfrmCommonBase> f(Modules::create(S(tool), c.get(), nullptr));
        f->show();
        activate(f.get());
        QApplication::processEvents();
        return f;
    }
    static void press(QWidget *f, Qt::Key key)
    {
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : f;
        QTest::keyClick(target, key, Qt::AltModifier);
        // Every key here is sent with Alt, as a button mnemonic.
        QTest::qWait(250); // a button's mnemonic clicks after a short animation
        QApplication::processEvents();
    }
    qlonglong count(const char *table, const char *where = "1=1")
    {
        // The condition is pasted into the SQL as is; the default "1=1" counts every row, while
        // count("I_Buy", inOctober) counts October bills only.
        return c->scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(S(table), S(where))).toLongLong();
    }
    void expectConsistent()
    {
        // Each difference found becomes its own failure; an empty list passes.
        for (const bills::Difference &d : bills::checkAccount(*c))
            ADD_FAILURE() << bills::describe(d).toStdString();
    }

    QTemporaryDir dir;
    MessageRecorder messages;
    QList<bool> answers;
    QString chosen;

private:
    maintenance::FileChooser m_previousChooser;
    bool m_set = false;
};

ZG_BOTH_BACKENDS(ClearFormsTest);

TEST_P(ClearFormsTest, OnlyASystemManagerGetsIn)
{
    c->exec(S("INSERT INTO B_Operator (OperatorId, Code, Name, SysManager) VALUES (77, '77', '收银员', 0)"));
    // Operator 77 is not a system manager, so both tools must turn it away.
    login("77");
    for (const char *tool : {"frmClearData", "frmDelBillData"}) {
        messages.texts.clear();
        std::unique_ptr<TfrmCommonBase> f(Modules::create(S(tool), c.get(), nullptr));
        f->show();
        // No activate here; the short wait lets the window show its refusal and close itself.
        QTest::qWait(50);
        EXPECT_EQ(messages.texts, QStringList{S("只有系统管理员才能使用该功能！ ")}) << tool;
        EXPECT_FALSE(f->isVisible()) << tool;
    }
}

TEST_P(ClearFormsTest, EmptyingKeepingMasterDataAfterABackup)
{
    // Counts taken before anything runs, compared after emptying.
    const qlonglong goods = count("B_Goods"), bills = count("I_Buy");
    ASSERT_GT(bills, 0);

    // "No" to the question: nothing happens.
    {
        auto f = open("frmClearData");
        // A single "no" to the first question; no backup question should follow.
        answers = {false};
        press(f.get(), Qt::Key_Y);
        EXPECT_EQ(questions.size(), 1);
        EXPECT_EQ(count("I_Buy"), bills);
        // After "no" the window stays open for another try.
        EXPECT_TRUE(f->isVisible());
    }

    questions.clear();
    chosen = dir.filePath(S("清空前"));
    auto f = open("frmClearData");
    press(f.get(), Qt::Key_K); // 保留基本资料
    EXPECT_TRUE(f->findChild<QCheckBox *>(S("chkKeepBase"))->isChecked());
    // "Yes" to emptying and "yes" to taking a backup first.
    answers = {true, true};
    press(f.get(), Qt::Key_Y);
    EXPECT_EQ(questions, (QStringList{S("帐套清空将删除该帐套的所有数据。您真的要清空帐套吗？"),
                                      S("删除的数据不能还原。是否先备份当前帐套？")}));
    EXPECT_EQ(messages.texts.last(), S("清除数据成功！"));
    EXPECT_FALSE(f->isVisible());
    // The backup holds the data as it was.
    EXPECT_EQ(db::checkBackupFile(dir.filePath(S("清空前.dat"))), QString());
    // With chkKeepBase ticked the goods survive while bills and stock rows are emptied.
    EXPECT_EQ(count("B_Goods"), goods);
    EXPECT_EQ(count("I_Buy"), 0);
    EXPECT_EQ(count("D_Stock"), 0);
    // Emptied bills and stock must still agree with each other.
    expectConsistent();
}

TEST_P(ClearFormsTest, DeletingBillsTakesTheDatesAndKindsOfTheWindow)
{
    const char *inOctober = "BillDate >= '2026-10-01' AND BillDate <= '2026-10-31'";
    const qlonglong october = count("I_Buy", inOctober), all = count("I_Buy"), sales = count("O_Sale1");
    ASSERT_GT(october, 0);
    std::unique_ptr<TfrmCommonBase> owner = open("frmDelBillData");
    auto *f = dynamic_cast<maintenance::TfrmDelBillData *>(owner.get());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->fromEdit()->text(), S("2025-01-01"));
    EXPECT_EQ(f->toEdit()->text(), S("2025-12-31"));

    // Nothing ticked: refused.
    press(f, Qt::Key_Y);
    EXPECT_EQ(messages.texts.last(), S("请选择要清理的单据！"));

    type(f->fromEdit(), S("2026-10-01"));
    type(f->toEdit(), S("2026-10-31"));
    // Only the purchase bill kind is ticked; sales stay unticked.
    clickBox(f->kindBox(S("进货单")));
    // Confirmed, but the backup's file chooser cancelled: nothing deleted.
    answers = {true, true};
    // An empty `chosen` makes the backup's file choice come back empty, and the deletion is
    // abandoned.
    chosen.clear();
    press(f, Qt::Key_Y);
    EXPECT_EQ(count("I_Buy"), all);

    // Confirmed without a backup.
    answers = {true, false};
    questions.clear();
    press(f, Qt::Key_Y);
    ASSERT_EQ(questions.size(), 2);
    // The question names the typed range and the ticked kind.
    EXPECT_TRUE(questions[0].contains(S("2026-10-01 至 2026-10-31 的进货单"))) << questions[0].toStdString();
    EXPECT_TRUE(messages.texts.last().startsWith(S("清理数据完成！共删除 %1 张单据。").arg(october)))
        << messages.texts.last().toStdString();
    EXPECT_EQ(count("I_Buy", inOctober), 0);
    // Exactly the October purchase bills are gone; other months and every sales bill remain.
    EXPECT_EQ(count("I_Buy"), all - october);
    EXPECT_EQ(count("O_Sale1"), sales);
    // Unlike emptying, the delete tool stays open after it finishes.
    EXPECT_TRUE(f->isVisible());
}

} // namespace
