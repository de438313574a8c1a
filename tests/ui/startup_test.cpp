// The desktop program starts on the embedded default with no Connection.ini:
// it creates the registry and the demo account set in the user's data folder
// and shows its main window with the account set and operator.

#include "app/ui/startup.h"

#include <QAbstractButton>
#include <QFileInfo>
#include <QMessageBox>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Runs the built desktop program as a child process with HOME and both XDG folders inside a
// temporary folder, so it starts as a user with no settings and no data, on the offscreen platform
// so no display is needed; with --screenshot and --after 300 it saves an image of its window, and
// the test expects it to exit by itself with code 0.
TEST(Startup, FreshUserGetsDemoAccountSetAndMainWindow)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    const QString shot = home.filePath(QStringLiteral("main.png"));
    p.start(QStringLiteral(ZG_DESKTOP_EXE), {QStringLiteral("--screenshot"), shot, QStringLiteral("--after"),
                                             QStringLiteral("300")});
    // Waits at most 60000 ms; stderr is printed if the exit code is not 0.
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();

    // The paths follow from the XDG folders set above: no ini under the config folder, and the
    // registry and demo database files under the data folder.
    EXPECT_FALSE(QFileInfo::exists(home.path() + QStringLiteral("/config/Zhanggui/Connection.ini")))
        << "the embedded default needs no settings file";
    const QString data = home.path() + QStringLiteral("/data/Zhanggui/");
    EXPECT_TRUE(QFileInfo::exists(data + QStringLiteral("msdb.db")));
    EXPECT_TRUE(QFileInfo::exists(data + QStringLiteral("VSample03.db")));

    const QImage img(shot);
    ASSERT_FALSE(img.isNull()) << "no screenshot written";
    // The size bounds only show that a window of some size was captured, not its layout.
    EXPECT_GT(img.width(), 300);
    EXPECT_GT(img.height(), 200);
}

} // namespace

// Qt's own texts speak Chinese: the buttons of the program's message boxes.
TEST(Translations, MessageBoxButtonsAreChinese)
{
    // installTranslations must succeed before the boxes are built; contains rather than equality
    // lets the standard button texts carry extra characters around the Chinese word.
    ASSERT_TRUE(zg::app::installTranslations());
    QMessageBox question(QMessageBox::Question, QStringLiteral("提示"), QStringLiteral("你真的要删除该资料吗？"),
                         QMessageBox::Yes | QMessageBox::No);
    EXPECT_TRUE(question.button(QMessageBox::Yes)->text().contains(QStringLiteral("是")))
        << question.button(QMessageBox::Yes)->text().toStdString();
    EXPECT_TRUE(question.button(QMessageBox::No)->text().contains(QStringLiteral("否")))
        << question.button(QMessageBox::No)->text().toStdString();
    QMessageBox info(QMessageBox::Information, QStringLiteral("提示"), QStringLiteral("保存数据成功！"), QMessageBox::Ok);
    EXPECT_TRUE(info.button(QMessageBox::Ok)->text().contains(QStringLiteral("确定")))
        << info.button(QMessageBox::Ok)->text().toStdString();
}
