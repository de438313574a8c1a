// The selection dialog on real widgets: the 200-row list with its hint, the
// filters, Enter and double click picking a row, "新增(&A)", the look-ups
// asking the operator through it; the one-line input dialog and the
// please-wait window.
#include "common/testenv.h"
#include "db/connection.h"
#include "framework/lookup.h"
#include "framework/rowset.h"
#include "framework/ui/lookupchooser.h"
#include "framework/ui/tfrmcomminput.h"
#include "framework/ui/tfrmselect.h"
#include "framework/ui/tfrmshowmessage.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

using namespace zg;
using namespace zg::test;
using namespace zg::framework;

namespace {

// Fixture that gives each parameterised test a fresh account database seeded with stores; the
// tests below are instantiated through ZG_BOTH_BACKENDS at the end of the file.
class SelectDialogTest : public BackendTest
{
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        // When the base fixture skipped or failed fatally, seeding is not attempted and c stays
        // null, so no test body may rely on it in that case.
        if (IsSkipped() || HasFatalFailure())
            return;
        c = newAccountDatabase(QStringLiteral("select"));
        // 205 stores: more than the unfiltered list shows.
        QSqlQuery ins = c->prepare(QStringLiteral("INSERT INTO B_Store (StoreId, Code, Name, IsUsed) VALUES (:Id, :Code, :Name, 1)"));
        // All 206 inserts run inside one transaction that is committed only after the last row.
        db::Transaction tx(*c);
        // Codes are padded to three digits, so i=7 gives S007 and i=205 gives S205, which is what
        // makes the code searches below hit exact counts such as nine rows for S00.
        for (int i = 1; i <= 205; ++i)
            c->run(ins, {{"Id", i}, {"Code", QStringLiteral("S%1").arg(i, 3, 10, QLatin1Char('0'))},
                         {"Name", QStringLiteral("仓库%1").arg(i)}});
        // Store 300 puts a quote in its code and a percent sign in its name, so the filter cases
        // can check that typed ' and % are matched as plain characters.
        c->run(ins, {{"Id", 300}, {"Code", QStringLiteral("X'1")}, {"Name", QStringLiteral("百分之50%")}});
        tx.commit();
    }
    void TearDown() override
    {
        // The connection is released before the base fixture tears down its backend.
        c.reset();
        BackendTest::TearDown();
    }
    /// A dialog over the stores, shown (its list opened).
    std::unique_ptr<TfrmSelect> storeDialog(const QString &text = {})
    {
        auto d = std::make_unique<TfrmSelect>();
        d->SetConnection(c.get());
        d->setRequest(selectRequestFor(SelectKind::Store, text));
        // Tests read rowCount right after this returns, without running the event loop, so showing
        // the dialog must already have filled its list.
        d->show();
        return d;
    }
    // Column 0 holds the code, as the headers 仓库代码 and 货品代码 checked below confirm.
    QString codeAt(TfrmSelect &d, int row) { return d.grid()->model()->index(row, 0).data().toString(); }

    std::unique_ptr<db::Connection> c;
};

TEST_P(SelectDialogTest, UnfilteredListShowsTwoHundredRowsAndTheHint)
{
    auto d = storeDialog();
    EXPECT_EQ(d->windowTitle(), QStringLiteral("选择仓库"));
    // 205 numbered stores plus store 300 exist, yet the unfiltered list stops at 200 rows.
    EXPECT_EQ(d->rowCount(), 200);
    EXPECT_TRUE(d->hintLabel()->isVisible());
    EXPECT_EQ(d->hintLabel()->text(), QStringLiteral("只显示了前200条记录,如要得到更多记录请用查找"));
    EXPECT_EQ(d->filterChoice()->currentText(), QStringLiteral("按名称过滤"));
    EXPECT_EQ(d->grid()->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("仓库代码"));
    EXPECT_EQ(d->grid()->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("仓库名称"));

    // A search lists every match and hides the hint.
    d->filterChoice()->setCurrentIndex(d->filterChoice()->findText(QStringLiteral("按代码过滤")));
    d->valueEdit()->setText(QStringLiteral("S"));
    QTest::mouseClick(d->findButton(), Qt::LeftButton);
    // Every S001..S205 code contains S while X'1 does not, giving 205 rows; because this came from
    // a search, the 200-row cap and its hint no longer apply.
    EXPECT_EQ(d->rowCount(), 205);
    EXPECT_FALSE(d->hintLabel()->isVisible());

    d->valueEdit()->setText(QStringLiteral("S20"));
    QTest::mouseClick(d->findButton(), Qt::LeftButton);
    EXPECT_EQ(d->rowCount(), 6); // S200..S205
}

TEST_P(SelectDialogTest, FiltersByCodeOrNameWithLiteralWildcards)
{
    struct Case
    {
        const char *filter;
        const char *value;
        QStringList codes;
    };
    // Each case sets the filter column and value, then expects the exact codes in list order.
    const Case cases[] = {
        {"按代码过滤", "S00", {"S001", "S002", "S003", "S004", "S005", "S006", "S007", "S008", "S009"}},
        {"按名称过滤", "仓库20", {"S020", "S200", "S201", "S202", "S203", "S204", "S205"}},
        {"按名称过滤", "50%", {"X'1"}},
        {"按代码过滤", "X'", {"X'1"}},
        {"按代码过滤", "S_0", {}}, // an underscore is not a wildcard
    };
    auto d = storeDialog();
    // One dialog serves every case; each find() replaces the rows, so a case never sees the
    // previous case's results.
    for (const Case &k : cases) {
        d->filterChoice()->setCurrentIndex(d->filterChoice()->findText(QString::fromUtf8(k.filter)));
        d->valueEdit()->setText(QString::fromUtf8(k.value));
        d->find();
        QStringList codes;
        for (int i = 0; i < d->rowCount(); ++i)
            codes << codeAt(*d, i);
        EXPECT_EQ(codes, k.codes) << k.filter << " " << k.value;
    }
}

TEST_P(SelectDialogTest, TypedTextFiltersTheOpeningList)
{
    auto d = storeDialog(QStringLiteral("S01"));
    EXPECT_EQ(d->valueEdit()->text(), QStringLiteral("S01"));
    EXPECT_EQ(d->rowCount(), 10); // S010..S019
    // Text passed in the request counts as a search, so the hint stays hidden even on opening.
    EXPECT_FALSE(d->hintLabel()->isVisible());
}

TEST_P(SelectDialogTest, EnterAndDoubleClickPickTheCurrentRow)
{
    {
        auto d = storeDialog(QStringLiteral("S01"));
        // Row 2 of the S010..S019 list is S012.
        d->grid()->setCurrentIndex(d->grid()->model()->index(2, 0));
        QTest::keyClick(d->grid(), Qt::Key_Return);
        EXPECT_TRUE(d->Selected());
        EXPECT_EQ(d->SelectedCode(), QStringLiteral("S012"));
        // Picking by Enter also closes the dialog.
        EXPECT_FALSE(d->isVisible());
    }
    {
        auto d = storeDialog(QStringLiteral("S01"));
        // The click lands in the name column, yet the chosen code is row 4's S014, so the pick is
        // by row, not by cell.
        const QModelIndex idx = d->grid()->model()->index(4, 1);
        d->grid()->setCurrentIndex(idx);
        const QRect r = d->grid()->visualRect(idx);
        // A double click is a press on the row followed by its double-click.
        QTest::mousePress(d->grid()->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseRelease(d->grid()->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(d->grid()->viewport(), Qt::LeftButton, {}, r.center());
        EXPECT_TRUE(d->Selected());
        EXPECT_EQ(d->SelectedCode(), QStringLiteral("S014"));
    }
    {
        auto d = storeDialog(QStringLiteral("no such store"));
        EXPECT_EQ(d->rowCount(), 0);
        // With no current row, pick leaves Selected false; only the exit button then closes the
        // window.
        QTest::mouseClick(d->pickButton(), Qt::LeftButton);
        EXPECT_FALSE(d->Selected()) << "an empty list picks nothing";
        QTest::mouseClick(d->exitButton(), Qt::LeftButton);
        EXPECT_FALSE(d->Selected());
        EXPECT_FALSE(d->isVisible());
    }
}

TEST_P(SelectDialogTest, GoodsDialogHasItsColumnsAndFilters)
{
    c->exec(QStringLiteral("INSERT INTO B_Goods (GoodsId, Code, Name, BarCode, Model, FindCode) VALUES "
                           "(1, '01', '苹果', '690001', 'A-1', 'PG'), (2, '02', '香蕉', '690002', 'B-2', 'XJ')"));
    TfrmSelect d;
    d.SetConnection(c.get());
    d.setRequest(selectRequestFor(SelectKind::Goods));
    d.show();
    EXPECT_EQ(d.windowTitle(), QStringLiteral("选择货品"));
    QStringList filters, headers;
    for (int i = 0; i < d.filterChoice()->count(); ++i)
        filters << d.filterChoice()->itemText(i);
    EXPECT_EQ(filters, (QStringList{"按代码过滤", "按名称过滤", "按拼音码过滤", "按条形码过滤", "按型号规格过滤"}));
    for (int i = 0; i < d.grid()->model()->columnCount(); ++i)
        headers << d.grid()->model()->headerData(i, Qt::Horizontal).toString();
    EXPECT_EQ(headers, (QStringList{"货品代码", "条形码", "货品名称", "型号规格", "产地", "类别", "库存数量"}));

    d.filterChoice()->setCurrentIndex(d.filterChoice()->findText(QStringLiteral("按型号规格过滤")));
    // Lower-case b- finds the model B-2, so this filter matches without regard to case.
    d.valueEdit()->setText(QStringLiteral("b-"));
    d.find();
    ASSERT_EQ(d.rowCount(), 1);
    EXPECT_EQ(codeAt(d, 0), QStringLiteral("02"));
}

TEST_P(SelectDialogTest, AddRunsTheKindsHandlerAndRequeries)
{
    // Other tests of the program register the store dialog's handler.
    setSelectAddHandler(SelectKind::Store, {});
    auto d = storeDialog(QStringLiteral("新库"));
    // With no handler registered for the kind, the add button is disabled.
    EXPECT_FALSE(d->addButton()->isEnabled()) << "no edit dialog registered";
    EXPECT_EQ(d->rowCount(), 0);

    int calls = 0;
    // The handler inserts a store whose name matches the dialog's text, so the requery after it
    // runs shows exactly that new row.
    setSelectAddHandler(SelectKind::Store, [&](QWidget *, db::Connection &conn) {
        ++calls;
        conn.exec(QStringLiteral("INSERT INTO B_Store (StoreId, Code, Name) VALUES (400, 'N1', '新库')"));
    });
    auto d2 = storeDialog(QStringLiteral("新库"));
    ASSERT_TRUE(d2->addButton()->isEnabled());
    QTest::mouseClick(d2->addButton(), Qt::LeftButton);
    // Clearing the handler before the assertions keeps a failing ASSERT below from leaving it
    // registered for other tests.
    setSelectAddHandler(SelectKind::Store, {});
    EXPECT_EQ(calls, 1);
    ASSERT_EQ(d2->rowCount(), 1);
    EXPECT_EQ(codeAt(*d2, 0), QStringLiteral("N1"));
}

// The look-ups ask the operator through the dialog: it opens filtered by
// the typed text, Enter picks, closing the window cancels.
TEST_P(SelectDialogTest, LookupOpensTheDialogAndReadsTheChoice)
{
    installLookupChooser();
    QString seenTitle;
    int seenRows = -1;
    bool pick = true;
    // answer runs from the nested event loop of the modal dialog that FindStore opens;
    // singleShot(0) queues it before FindStore blocks.
    auto answer = [&] {
        auto *dlg = qobject_cast<TfrmSelect *>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        seenTitle = dlg->windowTitle();
        seenRows = dlg->rowCount();
        if (pick) {
            // Row 1 of the 11 matches is S100, meaning 仓库10 (S010) sorts first.
            dlg->grid()->setCurrentIndex(dlg->grid()->model()->index(1, 0));
            QTest::keyClick(dlg->grid(), Qt::Key_Return);
        } else {
            dlg->close();
        }
    };
    RowSet rs;
    QTimer::singleShot(0, answer);
    ASSERT_TRUE(FindStore(*c, QStringLiteral("Code"), QStringLiteral("仓库10"), rs));
    EXPECT_EQ(seenTitle, QStringLiteral("选择仓库"));
    EXPECT_EQ(seenRows, 11); // 仓库10, 仓库100..仓库109
    ASSERT_EQ(rs.rowCount(), 1);
    EXPECT_EQ(rs.value(0, "Code").toString(), QStringLiteral("S100"));
    EXPECT_EQ(rs.value(0, "StoreId").toInt(), 100);

    pick = false;
    QTimer::singleShot(0, answer);
    // Empty text opens the unfiltered 200-row list; closing it cancels, so FindStore returns false
    // and rs is left empty.
    EXPECT_FALSE(FindStore(*c, QStringLiteral("Code"), QString(), rs));
    EXPECT_EQ(seenRows, 200);
    EXPECT_EQ(rs.rowCount(), 0);
    // The chooser is reset so later tests do not open dialogs through it.
    setLookupChooser({});
}

ZG_BOTH_BACKENDS(SelectDialogTest);

TEST(CommInput, EnterOrOkAcceptsCancelRejects)
{
    TfrmCommInput d;
    // The default prompt applies until setPrompt replaces it.
    EXPECT_EQ(d.prompt(), QStringLiteral("输入提示："));
    d.setPrompt(QStringLiteral("请输入折扣:"));
    d.show();
    d.edit()->setFocus();
    QTest::keyClicks(d.edit(), QStringLiteral("95"));
    // Enter in the edit accepts the dialog and keeps the typed text.
    QTest::keyClick(d.edit(), Qt::Key_Return);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.text(), QStringLiteral("95"));

    TfrmCommInput d2;
    d2.show();
    QTest::mouseClick(d2.cancelButton(), Qt::LeftButton);
    EXPECT_EQ(d2.result(), QDialog::Rejected);

    // ask starts with 17 in text; after the lambda types 13 and presses OK, ask returns true and
    // writes 13 back.
    QString text = QStringLiteral("17");
    QTimer::singleShot(0, [] {
        // The lambda finds the modal dialog that ask has opened and checks that title and prompt
        // were passed through.
        auto *dlg = qobject_cast<TfrmCommInput *>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("税率"));
        EXPECT_EQ(dlg->prompt(), QStringLiteral("请输入税率:"));
        dlg->edit()->setText(QStringLiteral("13"));
        QTest::mouseClick(dlg->okButton(), Qt::LeftButton);
    });
    ASSERT_TRUE(TfrmCommInput::ask(nullptr, QStringLiteral("税率"), QStringLiteral("请输入税率:"), &text));
    EXPECT_EQ(text, QStringLiteral("13"));
}

TEST(ShowMessage, BorderlessWindowWithTextAndAnimation)
{
    TfrmShowMessage w;
    EXPECT_EQ(w.text(), QStringLiteral("正在处理，请稍候..."));
    EXPECT_TRUE(w.windowFlags() & Qt::FramelessWindowHint);
    // showNow makes the window visible without making it modal.
    w.showNow();
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.isModal());
    w.setText(QStringLiteral("正在与服务器建立连接，请稍候..."));
    EXPECT_EQ(w.text(), QStringLiteral("正在与服务器建立连接，请稍候..."));

    // Successive frames draw different pictures; the cycle comes back.
    const int start = w.frame();
    const QImage first = w.grab().toImage();
    // A quarter cycle of advances must change the grabbed picture; the remaining advances complete
    // frameCount steps in all, which brings frame back to its start value.
    for (int i = 0; i < TfrmShowMessage::frameCount() / 4; ++i)
        w.advance();
    EXPECT_NE(w.grab().toImage(), first);
    for (int i = TfrmShowMessage::frameCount() / 4; i < TfrmShowMessage::frameCount(); ++i)
        w.advance();
    EXPECT_EQ(w.frame(), start);
}

} // namespace
