// Start-up on an account set of an earlier version, with the program's own
// message boxes: the question, "是" upgrades (backup, progress window, the
// message naming the backup, then the chooser and the login again), "否"
// ends start-up with the account set untouched; a newer account set ends
// start-up with its message.
#include "app/accountregistry.h"
#include "app/accountsets.h"
#include "app/ui/startup.h"
#include "app/ui/dialogs.h"
#include "app/ui/tfrmexportsysdata.h"
#include "framework/ui/modules.h"
#include "app/upgradecheck.h"
#include "common/oldaccountset.h"
#include "db/accountdatabase.h"
#include "db/upgrade.h"
#include "dialogs_testkit.h"

#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QTableView>
#include <QTemporaryDir>

namespace zg::test {
namespace {

// Each test starts on a fresh SQLite data folder holding a registry and one account set, oldbooks,
// that is turned back into a version 1.0 set, with the program's own message boxes installed so
// the upgrade question and its follow-ups appear as QMessageBox modals. The account and user
// options let start-up reach the version check without the chooser or the login.
class StartupUpgrade : public testing::Test
{
protected:
    void SetUp() override
    {
        appContext() = AppContext{};
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(backups.isValid());
        options.serverGiven = true;
        options.server.driver = db::Driver::Sqlite;
        options.server.server = dir.filePath(QStringLiteral("data"));
        options.iniPath = dir.filePath(QStringLiteral("Connection.ini"));
        options.account = QStringLiteral("oldbooks");
        options.user = QStringLiteral("01");
        // An upgrade writes its backup here, so a test can count the files.
        options.upgradeBackupFolder = backups.path();

        db::Connection msdb;
        ASSERT_TRUE(msdb.open(options.server, QStringLiteral("msdb")));
        app::AccountRegistry registry(options.server);
        // The registry connection must be open for createAccountSet to register the set under its
        // display name.
        ASSERT_TRUE(app::createAccountSet(msdb, registry, QStringLiteral("旧帐套"), options.account).ok);
        db::Connection c;
        ASSERT_TRUE(c.open(options.server, options.account));
        // The connection c closes at the end of SetUp, before StartUp opens the set.
        makeVersion10(c);
        app::installMessageBoxes();
    }
    void TearDown() override
    {
        // The sinks set by installMessageBoxes are cleared and the context reset so later tests in
        // the binary see neither.
        setMsgSink({});
        setConfirmSink({});
        appContext() = AppContext{};
    }

    // Opens a fresh connection on each call, so it reads the version as stored after StartUp
    // rather than through the session.
    double version()
    {
        db::Connection c;
        EXPECT_TRUE(c.open(options.server, options.account));
        return db::accountVersion(c);
    }

    /// Presses a message box's button after checking its text.
    static ModalDriver::Action press(QMessageBox::StandardButton button, const QString &textStart, QStringList *texts)
    {
        // The action records "title|text" into texts, checks how the text starts and clicks the
        // given button. textStart and button are captured by copy, but texts must outlive the
        // driver. The ASSERT_NEs only leave the action.
        return [=](QDialog *d) {
            auto *box = qobject_cast<QMessageBox *>(d);
            ASSERT_NE(box, nullptr);
            texts->append(box->windowTitle() + QLatin1Char('|') + box->text());
            EXPECT_TRUE(box->text().startsWith(textStart)) << box->text().toStdString();
            ASSERT_NE(box->button(button), nullptr);
            QTest::mouseClick(box->button(button), Qt::LeftButton);
        };
    }

    QTemporaryDir dir, backups;
    app::StartupOptions options;
};

TEST_F(StartupUpgrade, YesUpgradesAfterABackupThenChooserAndLoginAgain)
{
    QStringList texts;
    ModalDriver driver;
    // The two message boxes are registered with no dialog class name, followed by the chooser and
    // the login that come after the upgrade.
    driver.expect(QString(), press(QMessageBox::Yes, QStringLiteral("系统发现该帐套的版本不是最新的"), &texts));
    // The success message names the old version 1.0 and the program's schema version as
    // versionText writes it.
    driver.expect(QString(), press(QMessageBox::Ok, QStringLiteral("帐套已从版本 1.0 升级到版本 %1").arg(db::versionText(db::kSchemaVersion)), &texts));
    driver.expect(QStringLiteral("TfrmAccount"), [](QDialog *d) {
        auto *grid = d->findChild<QTableView *>(QStringLiteral("grdAccount"));
        // The set is found by its display name, not by row, so any other sets in the chooser do
        // not matter.
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            if (grid->model()->index(r, 0).data().toString() == QStringLiteral("旧帐套"))
                grid->selectRow(r);
        click(d, "btnSelect");
    });
    driver.expect(QStringLiteral("TfrmUserLogin"), [](QDialog *d) { click(d, "btnOK"); });
    app::Session session;
    ASSERT_TRUE(app::StartUp(options, session));
    EXPECT_TRUE(driver.allDone()) << driver.seen.join(u',').toStdString();
    EXPECT_TRUE(driver.unexpected.isEmpty()) << driver.unexpected.join(u',').toStdString();
    // Exactly the question and the success message, and the question has a notice title.
    ASSERT_EQ(texts.size(), 2);
    EXPECT_TRUE(texts[0].startsWith(QStringLiteral("提示|")));
    EXPECT_DOUBLE_EQ(version(), db::kSchemaVersion);
    EXPECT_TRUE(hasTable(session.connection, QStringLiteral("D_AdjustSPrice")));
    EXPECT_EQ(session.connection.database(), options.account);
    // One file in the backup folder, and the success message contains its name.
    const QStringList made = QDir(backups.path()).entryList(QDir::Files);
    ASSERT_EQ(made.size(), 1);
    EXPECT_TRUE(texts[1].contains(made[0])) << "the message names the backup";
}

TEST_F(StartupUpgrade, NoEndsStartUpAndLeavesTheAccountSet)
{
    QStringList texts;
    ModalDriver driver;
    // Answering no shows the not-upgraded message; StartUp returns false, the version stays 1.0
    // and no backup is made.
    driver.expect(QString(), press(QMessageBox::No, QStringLiteral("系统发现该帐套的版本不是最新的"), &texts));
    driver.expect(QString(), press(QMessageBox::Ok, QStringLiteral("帐套未升级，本程序不能使用版本 1.0 的帐套。"), &texts));
    app::Session session;
    EXPECT_FALSE(app::StartUp(options, session));
    EXPECT_TRUE(driver.allDone()) << driver.seen.join(u',').toStdString();
    EXPECT_TRUE(driver.unexpected.isEmpty()) << driver.unexpected.join(u',').toStdString();
    EXPECT_DOUBLE_EQ(version(), 1.0);
    EXPECT_TRUE(QDir(backups.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(StartupUpgrade, ANewerAccountSetEndsStartUpWithItsReason)
{
    {
        db::Connection c;
        ASSERT_TRUE(c.open(options.server, options.account));
        // The stored version 2.0 is newer than the program's schema version, so only the error
        // message appears: no question and no backup.
        c.exec(QStringLiteral("UPDATE S_Version SET Version = 2.0"));
    }
    QStringList texts;
    ModalDriver driver;
    driver.expect(QString(), press(QMessageBox::Ok, QStringLiteral("该帐套的版本（2.0）比本程序的版本（%1）新").arg(db::versionText(db::kSchemaVersion)), &texts));
    app::Session session;
    EXPECT_FALSE(app::StartUp(options, session));
    EXPECT_TRUE(driver.allDone()) << driver.seen.join(u',').toStdString();
    ASSERT_EQ(texts.size(), 1);
    // The box has an error title, and the stored version is left as it was.
    EXPECT_TRUE(texts[0].startsWith(QStringLiteral("错误|")));
    EXPECT_DOUBLE_EQ(version(), 2.0);
}

// 导出系统数据: the folder typed (made when missing), 导出, the message, the
// files; an empty folder is refused with a message.
TEST(ExportSysDataTool, WritesTheSystemTablesIntoTheTypedFolder)
{
    QTemporaryDir dir;
    TestServer server(Backend::Sqlite);
    db::Connection msdb;
    ASSERT_TRUE(msdb.open(server.settings(), QStringLiteral("msdb")));
    const QString name = server.uniqueName(QStringLiteral("export"));
    // A new database with the account schema built in it, kept apart from the registry's account
    // sets.
    msdb.dialect().createDatabase(msdb, name);
    db::Connection c;
    ASSERT_TRUE(c.open(server.settings(), name));
    db::buildAccountDatabase(c);
    Conversation talk;

    // registerAppDialogs makes ExportSysData known to Modules::create, which must give a
    // TfrmExportSysData.
    app::registerAppDialogs();
    std::unique_ptr<framework::TfrmCommonBase> made(framework::Modules::create(QStringLiteral("ExportSysData"), &c, nullptr));
    ASSERT_NE(qobject_cast<app::TfrmExportSysData *>(made.get()), nullptr) << "the hidden menu entry's tool";

    app::TfrmExportSysData form;
    form.SetConnection(&c);
    form.show();
    auto *folder = form.findChild<QLineEdit *>(QStringLiteral("edtFolder"));
    ASSERT_NE(folder, nullptr);
    // The folder edit may start filled; once cleared, the export must be refused with its message.
    folder->clear();
    click(&form, "btnExport");
    ASSERT_EQ(talk.texts(), QStringList{QStringLiteral("请输入导出的文件夹！")});

    // A nested folder that does not exist yet; the export creates it.
    const QString target = dir.filePath(QStringLiteral("sysdata/first"));
    QTest::keyClicks(folder, target);
    click(&form, "btnExport");
    // The earlier refusal and the completion message: two in all.
    ASSERT_EQ(talk.messages.size(), 2);
    EXPECT_TRUE(talk.messages[1].text.startsWith(QStringLiteral("导出数据完成！"))) << talk.messages[1].text.toStdString();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // One .tsv file for each table that systemDataTables lists.
    for (const QString &t : db::systemDataTables())
        EXPECT_TRUE(QFile::exists(QDir(target).filePath(t + QStringLiteral(".tsv")))) << t.toStdString();
}

} // namespace
} // namespace zg::test
