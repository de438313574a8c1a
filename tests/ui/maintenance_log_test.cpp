// The system log viewer: its own opening entry read with the others, a
// filter by operator and the label that names it, an empty filter back to
// "全部", title-click sorting, and emptying the log — by a system manager,
// refused to an operator without the delete right.
#include "formtest.h"
#include "framework/messages.h"
#include "framework/systemlog.h"
#include "framework/ui/modules.h"
#include "framework/ui/tfrmcondition.h"
#include "maintenance/systemlogview.h"
#include "maintenance/ui/register.h"
#include "maintenance/ui/tfrmsystemlog.h"

#include <QComboBox>
#include <QHeaderView>
#include <QPushButton>

using namespace zg;
using namespace zg::test;
using namespace zg::framework;

namespace {

QString S(const char *s)
{
    return QString::fromUtf8(s);
}

/// Runs `body` on the modal dialog of type T once one is open: a button
/// pressed by its mnemonic opens its dialog only after a short animation.
template <class T>
void whenOpens(std::function<void(T *)> body)
{
    auto *timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, body] {
        auto *d = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!d)
            return;
        timer->stop();
        timer->deleteLater();
        d->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(d));
        body(d);
    });
    timer->start();
}

class SystemLogFormTest : public FormTest
{
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        openAccountSet(S("logform"));
        maintenance::registerMaintenanceForms();
        c->exec(S("DELETE FROM M_SystemLog"));
        WriteLog(*c, S("张三"), S("新增货品资料"));
        WriteLog(*c, S("李四"), S("删除客户资料"));
        WriteLog(*c, S("张三"), S("进入进货单"));
    }

    std::unique_ptr<maintenance::TfrmSystemLog> open()
    {
        std::unique_ptr<TfrmCommonBase> f(Modules::create(S("frmSystemLog"), c.get(), nullptr));
        auto *log = dynamic_cast<maintenance::TfrmSystemLog *>(f.get());
        EXPECT_NE(log, nullptr);
        f.release();
        std::unique_ptr<maintenance::TfrmSystemLog> l(log);
        l->show();
        activate(l.get());
        QApplication::processEvents();
        return l;
    }
    /// Presses a key; `answer` (armed after the key, as a button's
    /// mnemonic clicks only after a short animation) answers the dialog the
    /// key opens.
    static void press(QWidget *f, Qt::Key key, Qt::KeyboardModifiers mods, const std::function<void()> &answer = {})
    {
        f->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(f));
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : f;
        QTest::keyClick(target, key, mods);
        if (answer)
            answer();
        if (mods & Qt::AltModifier)
            QTest::qWait(250);
        QApplication::processEvents();
    }
    qlonglong logRows() { return c->scalar(S("SELECT COUNT(*) FROM M_SystemLog")).toLongLong(); }
    MessageRecorder messages;
};

ZG_BOTH_BACKENDS(SystemLogFormTest);

TEST_P(SystemLogFormTest, ShowsEveryEntryFiltersAndSorts)
{
    auto f = open();
    EXPECT_EQ(f->windowTitle(), S("操作日志"));
    EXPECT_EQ(f->conditionText(), S("全部"));
    // Its own opening entry is there, after the older ones.
    EXPECT_EQ(gridColumn(f->grid(), "ExPlain"),
              (QStringList{S("新增货品资料"), S("删除客户资料"), S("进入进货单"), S("进入操作日志")}));
    EXPECT_EQ(gridColumn(f->grid(), "UserName"), (QStringList{S("张三"), S("李四"), S("张三"), S("系统管理员")}));
    EXPECT_FALSE(gridColumn(f->grid(), "OccurTime").first().isEmpty());
    EXPECT_FALSE(gridColumn(f->grid(), "ComputerName").first().isEmpty());

    // 过滤: 用户名称 包含 张三.
    press(f.get(), Qt::Key_F, Qt::AltModifier, [] { whenOpens<TfrmCondition>([](TfrmCondition *d) {
        QStringList names;
        for (int i = 0; i < d->fieldChoice()->count(); ++i)
            names << d->fieldChoice()->itemText(i);
        EXPECT_EQ(names, (QStringList{S("时间"), S("计算机名"), S("用户名称"), S("说明")}));
        d->fieldChoice()->setCurrentIndex(2);
        type(d->valueEdit(), S("张三"));
        QTest::mouseClick(d->addButton(), Qt::LeftButton);
        QTest::mouseClick(d->okButton(), Qt::LeftButton);
    }); });
    EXPECT_EQ(gridColumn(f->grid(), "ExPlain"), (QStringList{S("新增货品资料"), S("进入进货单")}));
    EXPECT_TRUE(f->conditionText().contains(S("张三"))) << f->conditionText().toStdString();

    // A title click sorts by that column, descending on the second click.
    const int col = f->grid()->fieldColumn(S("ExPlain"));
    const int x = f->grid()->horizontalHeader()->sectionViewportPosition(col) + 5;
    QTest::mouseClick(f->grid()->horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(x, 5));
    QTest::mouseClick(f->grid()->horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(x, 5));
    EXPECT_EQ(f->grid()->sortText(), S("ExPlain DESC"));

    // An emptied condition shows everything again under "全部".
    press(f.get(), Qt::Key_F, Qt::AltModifier, [] { whenOpens<TfrmCondition>([](TfrmCondition *d) {
        QTest::mouseClick(d->resetButton(), Qt::LeftButton);
        QTest::mouseClick(d->okButton(), Qt::LeftButton);
    }); });
    EXPECT_EQ(f->conditionText(), S("全部"));
    EXPECT_EQ(f->grid()->model()->rowCount(), 4);
}

TEST_P(SystemLogFormTest, ClearingNeedsTheDeleteRight)
{
    // An operator who may use the viewer but not delete.
    c->exec(S("INSERT INTO B_Operator (OperatorId, Code, Name, SysManager) VALUES (2, '02', '收银员', 0)"));
    c->exec(S("INSERT INTO S_UserRight (UserCode, ModuleCode, RightCode) VALUES ('02', 'frmSystemLog', '001')"));
    login("02");
    {
        auto f = open();
        auto *clear = f->findChild<QPushButton *>(S("btnClear"));
        ASSERT_NE(clear, nullptr);
        EXPECT_FALSE(clear->isEnabled());
        EXPECT_EQ(clear->toolTip(), msg::kNoRightForAction);
        press(f.get(), Qt::Key_F5, Qt::NoModifier);
        EXPECT_EQ(logRows(), 4);
        f->close();
    }
    // The rule holds below the window too.
    EXPECT_EQ(maintenance::clearSystemLog(*c, S("02")), msg::kNoRightForAction);
    EXPECT_EQ(logRows(), 5); // with the viewer's closing entry

    // The system manager empties it; the closing entry comes afterwards.
    login("01");
    messages.texts.clear();
    {
        auto f = open();
        press(f.get(), Qt::Key_Q, Qt::AltModifier);
        EXPECT_EQ(f->grid()->model()->rowCount(), 0);
        EXPECT_EQ(logRows(), 0);
        EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join(S("|")).toStdString();
        f->close();
    }
    EXPECT_EQ(c->scalar(S("SELECT ExPlain FROM M_SystemLog")).toString(), S("正常退出操作日志"));
    EXPECT_EQ(logRows(), 1);
}

} // namespace
