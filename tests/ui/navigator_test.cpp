// The picture navigator by keyboard alone: Tab reaches the page labels and
// the text links, Enter or Space clicks them (a label brings its page to the
// front, a link runs its menu entry), focus shows as an underline.
#include "app/menudata.h"
#include "app/ui/navigator.h"

#include <QAction>
#include <QLabel>
#include <QStackedWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace zg;

TEST(Navigator, LabelsAndLinksWorkByKeyboard)
{
    // Three actions stand in for menu entries, found by caption below.
    QAction order(QStringLiteral("进货订单")), report(QStringLiteral("应付款帐簿")), stock(QStringLiteral("库存盘点"));
    QStringList ran;
    // Each action records its text when triggered, so ran lists the menu entries the navigator
    // ran.
    for (QAction *a : {&order, &report, &stock})
        QObject::connect(a, &QAction::triggered, [&ran, a] { ran << a->text(); });
    // Two pages, each with a caption, an id and a colour; only the first page's second list has an
    // entry, whose second string is the caption looked up below.
    const QList<app::NavPage> pages{
        {QStringLiteral("进货管理"), QStringLiteral("M1"), QStringLiteral("#2e7d32"),
         {{QStringLiteral("进货订单"), QStringLiteral("Order")}},
         {{QStringLiteral("应付款"), QStringLiteral("应付款帐簿")}}},
        {QStringLiteral("库存管理"), QStringLiteral("M2"), QStringLiteral("#b26a00"),
         {{QStringLiteral("库存盘点"), QStringLiteral("Check")}},
         {}},
    };
    bool quit = false;
    app::Navigator nav(
        pages,
        [&](const QString &, const QString &caption) -> QAction * {
            // Resolves a caption to its action and returns null when none matches.
            for (QAction *a : {&order, &report, &stock})
                if (a->text() == caption)
                    return a;
            return nullptr;
        },
        [&quit] { quit = true; });
    nav.resize(800, 500);
    nav.show();
    nav.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&nav));

    auto *stockLabel = nav.findChild<QLabel *>(QStringLiteral("lblNav1"));
    ASSERT_NE(stockLabel, nullptr);
    // Labels take focus by Tab only, so the keyboard can reach them.
    EXPECT_EQ(stockLabel->focusPolicy(), Qt::TabFocus);
    stockLabel->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(stockLabel->font().underline());
    QTest::keyClick(stockLabel, Qt::Key_Return);
    // lblNav1 is the second page's label, so Return makes page 1 current.
    EXPECT_EQ(nav.currentPage(), 1);

    // Back to page 0, whose labels include the text link.
    nav.selectPage(0);
    QLabel *link = nullptr;
    for (QLabel *l : nav.findChild<QStackedWidget *>(QStringLiteral("pgcNavigator"))->widget(0)->findChildren<QLabel *>())
        if (l->text() == QStringLiteral("应付款"))
            link = l;
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->focusPolicy(), Qt::TabFocus);
    link->setFocus(Qt::TabFocusReason);
    // Space on the link runs the action named by the entry's second string.
    QTest::keyClick(link, Qt::Key_Space);
    EXPECT_EQ(ran, QStringList{QStringLiteral("应付款帐簿")});
    link->clearFocus();
    EXPECT_FALSE(link->font().underline());

    // Enter on the quit label calls the quit callback given to the navigator.
    QTest::keyClick(nav.findChild<QLabel *>(QStringLiteral("lblQuit")), Qt::Key_Enter);
    EXPECT_TRUE(quit);
}
