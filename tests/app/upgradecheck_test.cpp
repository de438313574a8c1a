// The upgrade check of start-up on both backends: what it asks and says,
// who may upgrade, the backup it makes first, and that an account set it does
// not upgrade is left as it was.
#include "app/deliveredtemplates.h"
#include "app/operators.h"
#include "app/upgradecheck.h"
#include "common/admintool.h"
#include "common/oldaccountset.h"
#include "common/registrysandbox.h"
#include "common/testenv.h"
#include "db/accountdatabase.h"
#include "db/backup.h"
#include "db/showmsg.h"
#include "db/upgrade.h"

#include <QDir>
#include <QSqlQuery>
#include <QTemporaryDir>

using namespace zg;
using namespace zg::test;

namespace {

// The sinks below record every message, confirmation question and progress line, so each test can
// check what the upgrade check said and asked.
class UpgradeCheck : public BackendTest
{
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Each message is stored as "kind:text", with the MsgKind written as its integer.
        setMsgSink([this](const QString &t, MsgKind k, const QString &) { messages << QStringLiteral("%1:%2").arg(int(k)).arg(t); });
        // Each question is stored as "caption:text" and answered with the answer field, so a test
        // decides yes or no before calling check.
        setConfirmSink([this](const QString &t, const QString &caption) {
            questions << caption + QLatin1Char(':') + t;
            return answer;
        });
    }
    void TearDown() override
    {
        // The sinks capture this, so they are cleared before the fixture goes away.
        setMsgSink({});
        setConfirmSink({});
        BackendTest::TearDown();
    }

    app::UpgradeResult check(db::Connection &c, const QString &name, const QString &op = QStringLiteral("01"))
    {
        // Runs the check for operator 01 unless told otherwise. Backups go to the temporary
        // folder, and backupFile receives the path of the backup that was made.
        return app::CheckUpgrade(c, name, op, [this](const QString &t) { progress << t; }, backups.path(), &backupFile);
    }

    // Counts the backup files the check left in the temporary folder.
    QStringList backupsMade() { return QDir(backups.path()).entryList(QDir::Files); }

    QStringList messages, questions, progress;
    bool answer = true;
    QTemporaryDir backups;
    QString backupFile;
};

TEST_P(UpgradeCheck, SystemManagerUpgradesAfterABackup)
{
    QString name;
    auto c = newAccountDatabase(QStringLiteral("old"), &name);
    // The fresh account set is turned into version 1.0. The store row added next shows that data
    // survives the upgrade.
    makeVersion10(*c);
    c->exec(QStringLiteral("INSERT INTO B_Store (StoreId, Code, Name) VALUES (9, '09', '老仓库')"));

    EXPECT_EQ(check(*c, name), app::UpgradeResult::Upgraded);
    // Exactly one question is asked, with caption 提示.
    EXPECT_EQ(questions, QStringList{QStringLiteral("提示:") + app::upgradeQuestion()});
    ASSERT_EQ(messages.size(), 1) << messages.join(u'\n').toStdString();
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("1:帐套已从版本 1.0 升级到版本 %1").arg(db::versionText(db::kSchemaVersion)))) << messages[0].toStdString();
    // The success message names the backup file.
    EXPECT_TRUE(messages[0].contains(backupFile));
    EXPECT_TRUE(progress.contains(QStringLiteral("正在升级：新建表 D_AdjustSPrice")));
    // The last progress line is empty, ending the progress display before the final message.
    EXPECT_EQ(progress.last(), QString()) << "the progress ends before the last message";

    EXPECT_DOUBLE_EQ(db::accountVersion(*c), db::kSchemaVersion);
    EXPECT_TRUE(hasTable(*c, QStringLiteral("D_AdjustSPrice")));
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT Name FROM B_Store WHERE StoreId = 9")).toString(), QStringLiteral("老仓库"));
    // The standard templates a new account set gets came along.
    const int delivered = int(app::deliveredTemplates(*c).size());
    EXPECT_GT(delivered, 10);
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT count(*) FROM M_Report")).toInt(), delivered);

    // The backup holds the account set as it was before, and restores.
    EXPECT_EQ(backupsMade().size(), 1);
    // The backup name holds the account set name, the old version 1.0 and the marker 升级前.
    EXPECT_TRUE(backupFile.contains(name + QStringLiteral("-1.0-升级前-"))) << backupFile.toStdString();
    const db::BackupSource before(backupFile);
    EXPECT_TRUE(before.reason().isEmpty()) << before.reason().toStdString();
    EXPECT_TRUE(before.upgraded()) << "a backup of version 1.0";

    // The next start finds nothing to do.
    messages.clear();
    questions.clear();
    // Once upgraded, a second check neither asks nor reports anything.
    EXPECT_EQ(check(*c, name), app::UpgradeResult::NothingDone);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(questions.isEmpty());
}

// Every way of not upgrading: the account set, its version and the backup
// folder stay as they were.
TEST_P(UpgradeCheck, AccountSetsNotUpgradedStayAsTheyWere)
{
    struct Case
    {
        const char *name;
        const char *version; // S_Version after makeVersion10, empty: 1.0
        bool answer;
        const char *op;
        app::UpgradeResult result;
        bool asked;
        const char *message; // start of the only message, empty: none
    };
    // In version and message texts, "current" and "newer" are replaced with this program's version
    // and one 0.1 above it. The version "NULL" is written as an SQL NULL.
    const Case cases[] = {
        // "current" and "newer": this program's version and one above it.
        {"current", "current", true, "01", app::UpgradeResult::NothingDone, false, ""},
        {"newer", "newer", true, "01", app::UpgradeResult::Failed, false, "3:该帐套的版本（newer）比本程序的版本（current）新"},
        {"no version", "NULL", true, "01", app::UpgradeResult::Failed, false, "3:该帐套的版本（无）不可识别"},
        {"answer no", "", false, "01", app::UpgradeResult::Failed, true, "1:帐套未升级"},
        {"not a system manager", "", true, "02", app::UpgradeResult::Failed, true, "1:您不是系统管理员,不能升级该帐套！"},
    };
    // n keeps each case's database name unique.
    int n = 0;
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        messages.clear();
        questions.clear();
        QString name;
        auto c = newAccountDatabase(QStringLiteral("kept%1").arg(n++), &name);
        makeVersion10(*c);
        const QString current = db::versionText(db::kSchemaVersion), newer = db::versionText(db::kSchemaVersion + 0.1);
        // "current" is replaced first, then "newer", so each word maps to its own version text.
        const auto named = [&](QString text) {
            return text.replace(QStringLiteral("current"), current).replace(QStringLiteral("newer"), newer);
        };
        // An empty version leaves the 1.0 that makeVersion10 wrote.
        if (*k.version)
            c->exec(QStringLiteral("UPDATE S_Version SET Version = %1").arg(named(QString::fromLatin1(k.version))));
        // Operator 02 is not a manager and has the empty hash, so checking as 02 gets past the
        // password and reaches the manager rule.
        c->exec(QStringLiteral("INSERT INTO B_Operator (OperatorId, Code, Name, Password, SysManager) "
                               "VALUES (2, '02', '营业员', :p, 0)"),
                {{QStringLiteral("p"), app::hashPassword(QString())}});
        const double version = db::accountVersion(*c);
        answer = k.answer;

        // The "not a system manager" case is still asked the question, so the question comes
        // before the manager check.
        EXPECT_EQ(check(*c, name, QString::fromLatin1(k.op)), k.result);
        EXPECT_EQ(questions.size(), k.asked ? 1 : 0);
        if (*k.message) {
            ASSERT_EQ(messages.size(), 1) << messages.join(u'\n').toStdString();
            EXPECT_TRUE(messages[0].startsWith(named(QString::fromUtf8(k.message)))) << messages[0].toStdString();
        } else {
            EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
        }
        // In every case the version is unchanged, the new table is missing and no backup was made.
        EXPECT_EQ(db::accountVersion(*c), version);
        EXPECT_FALSE(hasTable(*c, QStringLiteral("D_AdjustSPrice")));
        EXPECT_TRUE(backupsMade().isEmpty());
    }
}

// A failing upgrade says why and leaves the account set as it was; the
// backup made before it is there.
TEST_P(UpgradeCheck, AFailedUpgradeSaysWhyAndChangesNothing)
{
    QString name;
    auto c = newAccountDatabase(QStringLiteral("failing"), &name);
    makeVersion10(*c);
    // A column the program does not know makes the upgrade fail. The message names the column in
    // lower case.
    c->exec(QStringLiteral("ALTER TABLE B_Store ADD COLUMN Shelf integer"));

    EXPECT_EQ(check(*c, name), app::UpgradeResult::Failed);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], QStringLiteral("3:升级帐套失败！失败原因：帐套的表 B_Store 中有本程序没有的列 shelf"));
    EXPECT_DOUBLE_EQ(db::accountVersion(*c), 1.0);
    EXPECT_FALSE(hasTable(*c, QStringLiteral("D_AdjustSPrice")));
    // The backup was made before the failure, so it exists even though the version stays 1.0.
    EXPECT_EQ(backupsMade().size(), 1);
}

// zhanggui-admin upgrade DBNAME [FILE]: the same upgrade for scripts.
TEST_P(UpgradeCheck, AdminToolUpgradesAfterABackup)
{
    // The admin tool runs against a sandboxed registry. It first creates the account set and then
    // rolls it back to 1.0.
    RegistrySandbox sandbox(msdb);
    const QString db = server->uniqueName(QStringLiteral("tool"));
    ToolRun r = admin(server->settings(), sandbox, {QStringLiteral("accounts"), QStringLiteral("create"), QStringLiteral("旧帐套"), db});
    ASSERT_EQ(r.rc, 0) << show(r);
    makeVersion10(*openDb(server->settings(), db));

    const QString file = backups.filePath(QStringLiteral("before.dat"));
    // The upgrade is given an explicit backup file, and the output names that file.
    r = admin(server->settings(), sandbox, {QStringLiteral("upgrade"), db, file});
    ASSERT_EQ(r.rc, 0) << show(r);
    EXPECT_TRUE(r.out.contains(QStringLiteral("已备份到 ") + file)) << show(r);
    EXPECT_TRUE(r.out.contains(QStringLiteral("正在升级：新建表 D_AdjustSPrice"))) << show(r);
    EXPECT_TRUE(r.out.endsWith(QStringLiteral("帐套 %1 已从版本 1.0 升级到版本 %2\n").arg(db, db::versionText(db::kSchemaVersion)))) << show(r);
    EXPECT_DOUBLE_EQ(db::accountVersion(*openDb(server->settings(), db)), db::kSchemaVersion);
    EXPECT_TRUE(db::BackupSource(file).upgraded()) << "the backup holds version 1.0";
    r = admin(server->settings(), sandbox, {QStringLiteral("check"), db});
    EXPECT_EQ(r.rc, 0) << show(r);

    // Without a backup file, an account set that is already current gives exit code 0 and a single
    // line.
    r = admin(server->settings(), sandbox, {QStringLiteral("upgrade"), db});
    EXPECT_EQ(r.rc, 0) << show(r);
    EXPECT_EQ(r.out, QStringLiteral("帐套 %1 已是当前版本 %2\n").arg(db, db::versionText(db::kSchemaVersion)));

    // Version 1.5 is newer than this program's, so the tool exits with 1, says so on stderr and
    // leaves the version as it is.
    openDb(server->settings(), db)->exec(QStringLiteral("UPDATE S_Version SET Version = 1.5"));
    r = admin(server->settings(), sandbox, {QStringLiteral("upgrade"), db});
    EXPECT_EQ(r.rc, 1) << show(r);
    EXPECT_TRUE(r.err.contains(QStringLiteral("帐套的版本 1.5 比本程序的版本 %1 新").arg(db::versionText(db::kSchemaVersion)))) << show(r);
    EXPECT_DOUBLE_EQ(db::accountVersion(*openDb(server->settings(), db)), 1.5);
}

ZG_BOTH_BACKENDS(UpgradeCheck);

} // namespace
