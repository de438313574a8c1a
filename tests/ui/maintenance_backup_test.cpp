// The backup and restore windows driven by keys: a backup written through
// the save dialog's name (".dat" added once), the file-name refusals, a
// restore that brings back the data of the backup, a restore answered "no",
// and damaged or foreign files refused with the account set untouched.
#include "db/backup.h"
#include "formtest.h"
#include "framework/ui/modules.h"
#include "maintenance/ui/filechooser.h"
#include "maintenance/ui/register.h"
#include "maintenance/ui/tfrmbackuprestorebase.h"

#include <QFile>
#include <QPushButton>
#include <QLineEdit>
#include <QProgressBar>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

using namespace zg;
using namespace zg::test;
using namespace zg::framework;

namespace {

// Drives the backup, restore and merge windows through key presses, checking the messages, file
// dialogs, files written and rows of B_Goods that result; the tests are parameterised (TEST_P) and
// instantiated by ZG_BOTH_BACKENDS. SetUp opens an account set, puts one goods row in it and swaps
// in a file chooser that records every dialog and returns `chosen`; TearDown puts the previous
// chooser back. backupByWindow writes the baseline backup that later tests restore, cut short or
// merge. goodsNames flattens B_Goods to one comma-joined string, so a single comparison checks
// both which rows exist and their order.
QString S(const char *s)
{
    return QString::fromUtf8(s);
}

class BackupFormsTest : public FormTest
{
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        // Returning here leaves m_set false, so TearDown does not reinstall a chooser that was
        // never replaced.
        if (IsSkipped() || HasFatalFailure())
            return;
        openAccountSet(S("bkforms"));
        maintenance::registerMaintenanceForms();
        appContext().DBName = c->database();
        // The backup window shows this name in its edtAccSet field, as the first test checks.
        appContext().AccSetName = S("测试帐套");
        c->exec(S("INSERT INTO B_Goods (GoodsId, Code, Name, Unit1) VALUES (1, '0001', '五常大米', '袋')"));
        // Each dialog is logged as "存" or "开", title and filter joined by '|', so a test can
        // compare the exact list of dialogs opened; whatever `chosen` holds at that moment is
        // returned as the picked file.
        m_previousChooser = maintenance::setFileChooser(
            [this](QWidget *, maintenance::FileDialogKind kind, const QString &title, const QString &filter) {
                dialogs << QStringLiteral("%1|%2|%3").arg(kind == maintenance::FileDialogKind::Save ? S("存") : S("开"), title, filter);
                return chosen;
            });
        m_set = true;
    }
    void TearDown() override
    {
        // Only restore when SetUp installed the test chooser, so a skipped run leaves the global
        // chooser untouched.
        if (m_set)
            maintenance::setFileChooser(m_previousChooser);
        FormTest::TearDown();
    }

    std::unique_ptr<TfrmCommonBase> open(const char *module)
    {
        // Windows are created by their registered module name on the test's connection; activate
        // gives the window focus so the key presses below reach it.
        std::unique_ptr<TfrmCommonBase> f(Modules::create(S(module), c.get(), nullptr));
        f->show();
        activate(f.get());
        return f;
    }
    static QLineEdit *fileField(QWidget *f) { return f->findChild<QLineEdit *>(S("edtFileName")); }
    static void press(QWidget *f, Qt::Key key, Qt::KeyboardModifiers mods = Qt::AltModifier)
    {
        // Keys go to the focused widget, falling back to the window itself when nothing has focus
        // yet.
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : f;
        QTest::keyClick(target, key, mods);
        // A button's mnemonic clicks it after a short animation.
        if (key != Qt::Key_Down)
            QTest::qWait(250);
        QApplication::processEvents();
    }
    /// Writes a backup of the account set through the window.
    QString backupByWindow(const QString &stem)
    {
        // The stem has no extension; the window adds ".dat", so "年末备份" comes back as "年末备份.dat"
        // inside dir.
        chosen = dir.filePath(stem);
        auto f = open("frmBackupDB");
        press(f.get(), Qt::Key_Down);              // Alt+Down opens the save dialog
        press(f.get(), Qt::Key_B);                 // 备份
        EXPECT_EQ(lastMessage(), S("帐套备份成功！"));
        // After Alt+Down the file field holds the name the window actually used, extension
        // included.
        return fileField(f.get())->text();
    }
    QString goodsNames() const
    {
        QStringList names;
        // Ordering by GoodsId keeps the joined text stable, e.g. rows 1 and 2 give "五常大米,花生油".
        QSqlQuery q = c->exec(S("SELECT Name FROM B_Goods ORDER BY GoodsId"));
        while (q.next())
            names << q.value(0).toString();
        return names.join(QLatin1Char(','));
    }
    // Gives an empty string when nothing was shown, so the comparisons fail instead of reading
    // past an empty list.
    QString lastMessage() const { return messages.texts.isEmpty() ? QString() : messages.texts.last(); }

    // Every backup and damaged file lives here and is removed with the test.
    QTemporaryDir dir;
    MessageRecorder messages;
    QString chosen;
    // Filled by the file chooser lambda set up in SetUp.
    QStringList dialogs;

private:
    // The chooser that was active before SetUp, put back in TearDown.
    maintenance::FileChooser m_previousChooser;
    bool m_set = false;
};

ZG_BOTH_BACKENDS(BackupFormsTest);

TEST_P(BackupFormsTest, BackupThroughTheSaveDialogWritesACheckedFile)
{
    const QString file = backupByWindow(S("年末备份"));
    EXPECT_EQ(file, dir.filePath(S("年末备份.dat")));
    EXPECT_EQ(dialogs, QStringList{S("存|保存备份文件|备份文件 (*.dat)")});
    // The file written through the window passes the same check the restore relies on.
    EXPECT_EQ(db::checkBackupFile(file), QString());

    // A name that already ends in .dat is not given a second one.
    chosen = dir.filePath(S("二次.DAT"));
    auto f = open("frmBackupDB");
    press(f.get(), Qt::Key_Down);
    // "二次.DAT" comes back unchanged, so an upper-case suffix already counts as ".dat"; no backup
    // is made because B is never pressed.
    EXPECT_EQ(fileField(f.get())->text(), chosen);
    EXPECT_EQ(f->windowTitle(), S("数据备份"));
    EXPECT_EQ(f->findChild<QLineEdit *>(S("edtAccSet"))->text(), S("测试帐套"));
    // The progress bar stays hidden while no backup is running.
    EXPECT_FALSE(f->findChild<QProgressBar *>(S("pbProgress"))->isVisible());
}

TEST_P(BackupFormsTest, BadFileNamesAreRefusedAndNothingIsWritten)
{
    // One refused file name and the single message it must produce.
    struct Case
    {
        QString typed;
        const char *message;
    };
    const Case cases[] = {
        {S("   "), "请输入备份文件名！"},
        {dir.filePath(S("没有的文件夹/备份.dat")), "您输入的文件路径不存在！"},
    };
    // Both windows get the same refusals; Alt+B clicks backup, Alt+H restore.
    for (const char *module : {"frmBackupDB", "frmRestoreDB"}) {
        for (const Case &k : cases) {
            messages.texts.clear();
            auto f = open(module);
            type(fileField(f.get()), k.typed);
            press(f.get(), QString::fromUtf8(module) == S("frmBackupDB") ? Qt::Key_B : Qt::Key_H);
            EXPECT_EQ(messages.texts, QStringList{S(k.message)}) << module << " " << k.typed.toStdString();
            // After a refusal focus goes back to the file field so the operator can retype.
            EXPECT_EQ(QApplication::focusWidget(), fileField(f.get())) << module;
        }
    }
    // Neither refusal may leave a file behind in dir.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(goodsNames(), S("五常大米"));
}

TEST_P(BackupFormsTest, RestoreBringsBackTheBackedUpData)
{
    const QString file = backupByWindow(S("周一"));
    // Both changes come after the backup, so a successful restore must undo them.
    c->exec(S("INSERT INTO B_Goods (GoodsId, Code, Name, Unit1) VALUES (2, '0002', '花生油', '桶')"));
    c->exec(S("UPDATE B_Goods SET Name = '东北大米' WHERE GoodsId = 1"));

    // "No" changes nothing and says nothing more.
    answer = false;
    // Cleared so that "nothing more is said" can be checked after answering no.
    messages.texts.clear();
    auto f = open("frmRestoreDB");
    type(fileField(f.get()), file);
    press(f.get(), Qt::Key_H);
    // Exactly one question, with the overwrite warning, is asked before anything is touched.
    EXPECT_EQ(questions, QStringList{S("提示：恢复数据会覆盖现有帐套的数据。\n你真的要恢复数据吗？")});
    EXPECT_TRUE(messages.texts.isEmpty());
    EXPECT_EQ(goodsNames(), S("东北大米,花生油"));

    answer = true;
    // The same window is used again, so the typed file name is still in place.
    press(f.get(), Qt::Key_H);
    EXPECT_EQ(lastMessage(), S("帐套恢复成功！"));
    // The window's own connection reads the restored data.
    EXPECT_EQ(goodsNames(), S("五常大米"));
    EXPECT_EQ(db::checkOurs(msdb, c->database()), QString());
    // And the account set keeps working: rows can be written again.
    c->exec(S("INSERT INTO B_Goods (GoodsId, Code, Name, Unit1) VALUES (3, '0003', '挂面', '包')"));
    // New id 3 goes in and reads back after the restored row.
    EXPECT_EQ(goodsNames(), S("五常大米,挂面"));
}

TEST_P(BackupFormsTest, DamagedOrForeignFilesAreRefusedWithTheAccountSetUntouched)
{
    const QString good = backupByWindow(S("好的"));
    c->exec(S("INSERT INTO B_Goods (GoodsId, Code, Name, Unit1) VALUES (2, '0002', '花生油', '桶')"));

    // A backup cut short, a text file, another program's SQLite database,
    // a file that does not exist.
    const QString cut = dir.filePath(S("截断.dat"));
    {
        // The cut copy is the first half of a good backup, e.g. a 4096-byte file gives a 2048-byte
        // prefix.
        QFile in(good), out(cut);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly));
        out.write(in.read(in.size() / 2));
    }
    const QString text = dir.filePath(S("说明.dat"));
    {
        QFile out(text);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("not a backup\n");
    }
    const QString foreign = dir.filePath(S("别的程序.dat"));
    {
        // A named connection keeps this foreign database apart from the account set's own
        // connection.
        auto db = QSqlDatabase::addDatabase(S("QSQLITE"), S("foreignbk"));
        db.setDatabaseName(foreign);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(S("CREATE TABLE payroll (id INTEGER, pay REAL)")));
        ASSERT_TRUE(q.exec(S("INSERT INTO payroll VALUES (1, 100)")));
        // db and q go out of scope at the closing brace, before removeDatabase, since Qt expects
        // no QSqlDatabase copy to be in use when a connection is removed.
        db.close();
    }
    QSqlDatabase::removeDatabase(S("foreignbk"));

    // The last name points at a file that was never created.
    for (const QString &file : {cut, text, foreign, dir.filePath(S("不存在.dat"))}) {
        messages.texts.clear();
        auto f = open("frmRestoreDB");
        type(fileField(f.get()), file);
        press(f.get(), Qt::Key_H);
        // Asserting the count first keeps the index below from reading an empty list.
        ASSERT_EQ(messages.texts.size(), 1) << file.toStdString();
        EXPECT_TRUE(messages.texts[0].startsWith(S("帐套恢复不成功！"))) << messages.texts[0].toStdString();
        EXPECT_TRUE(messages.texts[0].contains(S("原因："))) << messages.texts[0].toStdString();
        // Row 2, added after the backup, must survive every refused restore.
        EXPECT_EQ(goodsNames(), S("五常大米,花生油")) << file.toStdString();
    }
    // The account set still passes checkOurs after all four refusals.
    EXPECT_EQ(db::checkOurs(msdb, c->database()), QString());
}

} // namespace

namespace {

TEST_P(BackupFormsTest, MergingABackupAddsWhatIsMissingAndKeepsTheRest)
{
    const QString file = backupByWindow(S("合并"));
    // The backup now holds row 1, which the set has lost, and lacks row 2, which the set has
    // gained.
    c->exec(S("DELETE FROM B_Goods WHERE GoodsId = 1"));
    c->exec(S("INSERT INTO B_Goods (GoodsId, Code, Name, Unit1) VALUES (2, '0002', '花生油', '桶')"));

    auto f = open("frmExportAccount");
    EXPECT_EQ(f->windowTitle(), S("导入备份数据"));
    press(f.get(), Qt::Key_O);
    // With an empty file field the merge is refused before any file is read.
    EXPECT_EQ(lastMessage(), S("文件名不能为空！"));

    // A file cut short: refused, nothing changed.
    const QString cut = dir.filePath(S("截断.dat"));
    {
        QFile in(file), out(cut);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly));
        out.write(in.read(in.size() / 2));
    }
    type(fileField(f.get()), cut);
    press(f.get(), Qt::Key_O);
    // A cut backup is refused with a message saying the account set is unchanged, and row 2 alone
    // remains.
    EXPECT_TRUE(lastMessage().startsWith(S("导入备份数据失败，当前帐套没有改变。"))) << lastMessage().toStdString();
    EXPECT_EQ(goodsNames(), S("花生油"));

    questions.clear();
    type(fileField(f.get()), file);
    press(f.get(), Qt::Key_O);
    // One question is asked before a merge that goes ahead.
    EXPECT_EQ(questions.size(), 1);
    EXPECT_EQ(lastMessage(), S("导入数据成功！共加入 1 条记录。"));
    // Only the missing row 1 comes back; row 2, absent from the backup, is kept.
    EXPECT_EQ(goodsNames(), S("五常大米,花生油"));
    // Again: nothing more to add.
    press(f.get(), Qt::Key_O);
    // Merging the same file again finds every row already present and adds 0.
    EXPECT_EQ(lastMessage(), S("导入数据成功！共加入 0 条记录。"));
}

} // namespace
