// The stock, assembly, production and price bill windows driven by keys:
// a transfer of five lines, a stock check of twenty goods counted, approved
// and refused again, an assembly from a model saved in its window, a model
// that contains itself, a client price that the next sale suggests, and a
// row per window typed and saved. Every case ends with the consistency check.
#include "bills/billengine.h"
#include "bills/billkind.h"
#include "bills/billmessages.h"
#include "bills/check.h"
#include "bills/stockcheck.h"
#include "bills/ui/billforms.h"
#include "bills/ui/checkforms.h"
#include "bills/ui/billtools.h"
#include "bills/ui/combineforms.h"
#include "bills/ui/stockforms.h"
#include "entrygrid_testkit.h"
#include "formtest.h"
#include "framework/lookup.h"
#include "framework/ui/entrygrid.h"
#include "framework/ui/modules.h"

#include <QLabel>
#include <QPushButton>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

using namespace zg;
using namespace zg::test;
using namespace zg::framework;

namespace {

// Converts a UTF-8 literal, so the Chinese names and SQL text reach Qt intact.
QString S(const char *s)
{
    return QString::fromUtf8(s);
}

// Each test opens its own account set, seeds clients, stores, goods and stock, and replaces every
// dialog the bill windows would open with a callback that reads a field of this fixture, so a test
// steers lookups, check questions and assembly questions by setting fields before pressing keys.
// TearDown puts the saved callbacks back.
class StockFormsTest : public FormTest
{
protected:
    void SetUp() override
    {
        // On a skipped backend or a fatal failure SetUp returns before anything is replaced; m_set
        // then stays false and TearDown restores nothing.
        BackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        openAccountSet(S("stockforms"));
        bills::registerBillForms();
        // Goods 1 has a second unit at 12 per pack; 20 and 21 are combine goods, 21 without stock;
        // T91 is an out type for the stock in/out bill.
        c->execBatch(S(
            "INSERT INTO B_Client (ClientId, Code, Name) VALUES (9, '009', '惠民便利');"
            "INSERT INTO B_Store (StoreId, Code, Name) VALUES (1, '01', '总仓'), (2, '02', '门店');"
            "INSERT INTO B_Department (DptId, Code, Name) VALUES (5, 'D5', '生产部');"
            "INSERT INTO B_Employ (EmployId, Code, Name, DptId) VALUES (7, 'E7', '李师傅', 5);"
            "INSERT INTO B_SIOType (TypeId, Code, Name, IsIn) VALUES (91, 'T91', '测试报损', 0);"
            "INSERT INTO B_Goods (GoodsId, Code, Name, Unit1, Unit2, UnitRate, CPrice, SPrice1, IsStock, IsCombine, IsUsed) VALUES "
            "(1, '0001', '五常大米', '袋', '箱', 12, 40, 49.9, 1, 0, 1), (2, '0002', '花生油', '桶', NULL, 0, 80, 89, 1, 0, 1), "
            "(3, '0003', '挂面', '包', NULL, 0, 5, 6.5, 1, 0, 1), (4, '0004', '酱油', '瓶', NULL, 0, 8, 10, 1, 0, 1), "
            "(5, '0005', '食醋', '瓶', NULL, 0, 6, 8, 1, 0, 1), "
            "(20, '0020', '粮油礼包', '套', NULL, 0, 0, 300, 1, 1, 1), (21, '0021', '节日礼盒', '盒', NULL, 0, 0, 200, 0, 1, 1);"));
        // Twenty goods more for the count, 10 of each in the main store.
        for (int i = 0; i < 20; ++i) {
            // Goods 100 to 119 with codes C100 to C119, cost 2, retail 3, and 10 of each in store
            // 1.
            c->exec(S("INSERT INTO B_Goods (GoodsId, Code, Name, Unit1, CPrice, SPrice1, IsStock, IsUsed) "
                      "VALUES (:id, :code, :name, '个', 2, 3, 1, 1)"),
                    {{S("id"), 100 + i}, {S("code"), S("C%1").arg(100 + i)}, {S("name"), S("盘点货品%1").arg(i + 1)}});
            c->exec(S("INSERT INTO D_Stock (GoodsId, StoreId, Quantity) VALUES (:id, 1, 10)"), {{S("id"), 100 + i}});
        }
        // Goods 1 to 5 start with 100 each in store 1; goods 20 and 21 get no stock row.
        for (int g = 1; g <= 5; ++g)
            c->exec(S("INSERT INTO D_Stock (GoodsId, StoreId, Quantity) VALUES (:g, 1, 100)"), {{S("g"), g}});
        // The stock as seeded; expectConsistent checks every later movement against it.
        opening = bills::readStock(*c);
        // Answers every lookup without a dialog: client 009, the store in storeCode, type T91, the
        // goods in goodsCode or no choice while it is empty, and for any other kind the trimmed
        // code of the first row of the lookup's own list query, or no choice when that query
        // returns no row.
        m_previousChooser = setLookupChooser([this](db::Connection &db, const SelectRequest &r) -> std::optional<QString> {
            switch (r.kind) {
            case SelectKind::Client:
                return S("009");
            case SelectKind::Store:
                return storeCode;
            case SelectKind::SIOType:
                return S("T91"); // a loss: an out type
            case SelectKind::Goods:
                return goodsCode.isEmpty() ? std::nullopt : std::optional<QString>(goodsCode);
            default: {
                QSqlQuery q = db.exec(r.listSql, r.listParams);
                if (!q.next())
                    return std::nullopt;
                return q.value(r.codeField).toString().trimmed();
            }
            }
        });
        m_checkDialogs = bills::checkDialogs();
        bills::CheckDialogs d;
        // The check to work on is check 1, with an empty second value.
        d.selectCheck = [this](QWidget *, db::Connection &) { return std::make_optional(std::make_pair(1, QString())); };
        // 1 adds a second count of a goods to its line and 2 replaces it: 3 then 4 gives 7, then 5
        // gives 5.
        d.sameGoods = [this](QWidget *) { return sameGoodsAnswer; };
        // 0 is the mode the twenty-goods test approves with, in which goods not counted keep their
        // stock.
        d.approveMode = [this](QWidget *) { return approveAnswer; };
        // No file while collectorPath is empty, as if the file dialog were cancelled.
        d.collectorFile = [this](QWidget *) {
            return collectorPath.isEmpty() ? std::nullopt
                                           : std::make_optional(std::make_pair(collectorPath, collectorGroup));
        };
        // Records each list's title and row count instead of showing it.
        d.showList = [this](QWidget *, const QString &title, const RowSet &rows) {
            listTitles << title;
            listRows << rows.rowCount();
        };
        bills::setCheckDialogs(d);
        m_combineDialogs = bills::combineDialogs();
        bills::CombineDialogs cd;
        // The first model is taken, and the yield question is answered with adjustTo.
        cd.chooseModel = [](QWidget *, const RowSet &) { return 0; };
        cd.adjustQty = [this](QWidget *, double) { return std::make_optional(adjustTo); };
        bills::setCombineDialogs(cd);
        appContext().WorkDate = QDate::currentDate();
        // answer is the fixture's reply to yes/no questions; the check-cancel and price-adjustment
        // tests change it.
        answer = true;
        // Goods without a cost are sold at no estimated cost.
        m_previousCost = bills::setCostPriceAsk([](QWidget *, const QString &) { return std::optional<Price>(); });
        // Marks that the previous callbacks were saved, so TearDown may restore them.
        m_set = true;
    }
    void TearDown() override
    {
        if (m_set) {
            setLookupChooser(m_previousChooser);
            bills::setCheckDialogs(m_checkDialogs);
            bills::setCombineDialogs(m_combineDialogs);
            bills::setCostPriceAsk(m_previousCost);
        }
        FormTest::TearDown();
    }

    bills::CostPriceAsk m_previousCost;

    // Creates the window by module name; if it is not a bill window, f still owns it and deletes
    // it. Otherwise ownership passes from f to the returned pointer, and the window is shown and
    // activated so key presses reach it.
    std::unique_ptr<bills::TfrmBill> open(const char *module)
    {
        std::unique_ptr<TfrmCommonBase> f(Modules::create(S(module), c.get(), nullptr));
        auto *bill = dynamic_cast<bills::TfrmBill *>(f.get());
        EXPECT_NE(bill, nullptr) << module;
        if (!bill)
            return {};
        f.release();
        std::unique_ptr<bills::TfrmBill> b(bill);
        b->show();
        activate(b.get());
        return b;
    }
    // Sends the key to the widget with focus, or to form when nothing has focus, then processes
    // events so handlers queued by the key run before the next check.
    void press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier, QWidget *form = nullptr)
    {
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : form;
        QTest::keyClick(target, key, mods);
        QApplication::processEvents();
    }
    // Focuses the head field's editor and presses a key in it; the lookup this opens is answered
    // by the fixture's chooser, with storeCode set first for store fields.
    void pick(bills::TfrmBill *f, const char *field, const char *store = "01")
    {
        storeCode = S(store);
        QWidget *e = f->headPanel()->editor(S(field));
        ASSERT_NE(e, nullptr) << field;
        e->setFocus();
        QTest::keyClick(e, Qt::Key_C);
        QApplication::processEvents();
    }
    /// Types into a head field and leaves it with Tab.
    void typeHead(bills::TfrmBill *f, const char *field, const QString &text)
    {
        QWidget *e = f->headPanel()->editor(S(field));
        ASSERT_NE(e, nullptr) << field;
        e->setFocus();
        // Ctrl+A selects what is there so the typed text replaces it; Tab leaves the field so the
        // value is taken.
        QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(e, text);
        QTest::keyClick(e, Qt::Key_Tab);
        QApplication::processEvents();
    }
    // Each difference checkAccount finds is reported as its own failure, described in words.
    void expectConsistent()
    {
        bills::CheckOptions o;
        o.openingStock = opening;
        const auto diffs = bills::checkAccount(*c, o);
        for (const auto &d : diffs)
            ADD_FAILURE() << bills::describe(d).toStdString();
    }
    double num(const QString &sql, const QVariantMap &p = {}) { return c->scalar(sql, p).toDouble(); }
    double stock(int goods, int store)
    {
        return num(S("SELECT Quantity FROM D_Stock WHERE GoodsId = :g AND StoreId = :s"), {{S("g"), goods}, {S("s"), store}});
    }
    // Empty when no message was shown.
    QString lastMessage() const { return messages.texts.isEmpty() ? QString() : messages.texts.last(); }

    MessageRecorder messages;
    bills::StockQuantities opening;
    // The store the chooser returns; pick sets it on each call, "01" by default.
    QString storeCode = S("01");
    QString goodsCode;
    // 1 adds and 2 replaces, as the sameGoods callback hands it on.
    int sameGoodsAnswer = 1;
    int approveAnswer = 0;
    // The yield the assembly adjustment returns, as text.
    QString adjustTo;
    QString collectorPath;
    QString collectorGroup;
    QStringList listTitles;
    QList<int> listRows;

private:
    LookupChooser m_previousChooser;
    bills::CheckDialogs m_checkDialogs;
    bills::CombineDialogs m_combineDialogs;
    bool m_set = false;
};

// Runs each TEST_P of this fixture on both database backends.
ZG_BOTH_BACKENDS(StockFormsTest);

// A transfer: F2 starts the bill, with state 1 while it is edited and 0 once it is saved. Both
// stores are 01 at first, so the save is refused until the in-store becomes 02.
TEST_P(StockFormsTest, TransferOfFiveLinesTypedByKeysAndTheSameStoreRefused)
{
    auto f = open("frmMove");
    ASSERT_TRUE(f);
    press(Qt::Key_F2, {}, f.get());
    ASSERT_EQ(f->billState(), 1);
    pick(f.get(), "OutStoreName", "01");
    pick(f.get(), "InStoreName", "01");
    EntryGrid *g = f->grid();
    // Five lines for goods 1 to 5, each with 100 in store 1.
    const double qty[] = {24, 3, 4, 5, 6};
    for (int i = 0; i < 5; ++i) {
        typeInCell(g, i, "Code", S("000%1").arg(i + 1));
        typeInCell(g, i, "Quantity", QString::number(qty[i]));
    }
    // A line above the store's stock: refused with the limit, the old value back.
    typeInCell(g, 2, "Quantity", S("500"));
    EXPECT_TRUE(lastMessage().contains(S("输入数量不能大于100"))) << lastMessage().toStdString();
    EXPECT_DOUBLE_EQ(f->lines().value(2, S("Quantity")).toDouble(), 4);
    // Packs follow the quantity; cost, transfer price and values follow.
    EXPECT_DOUBLE_EQ(f->lines().value(0, S("PackQty")).toDouble(), 2);
    EXPECT_DOUBLE_EQ(f->lines().value(0, S("CPrice")).toDouble(), 40);
    EXPECT_DOUBLE_EQ(f->lines().value(0, S("Amount")).toDouble(), 960);
    // A typed cost also becomes the transfer price: 3 at 81 is 243.
    typeInCell(g, 1, "CPrice", S("81"));
    EXPECT_DOUBLE_EQ(f->lines().value(1, S("MPrice")).toDouble(), 81);
    EXPECT_DOUBLE_EQ(f->lines().value(1, S("Amount")).toDouble(), 243);

    // The same store twice: the kind's message, nothing written.
    messages.texts.clear();
    press(Qt::Key_F4);
    EXPECT_EQ(f->billState(), 1);
    EXPECT_EQ(lastMessage(), S("调出仓库不能与调入仓库相同！ "));
    EXPECT_EQ(num(S("SELECT COUNT(*) FROM D_Move")), 0);
    // Nothing moved: goods 1 still has 100 in store 1.
    EXPECT_DOUBLE_EQ(stock(1, 1), 100);

    pick(f.get(), "InStoreName", "02");
    press(Qt::Key_F4);
    ASSERT_EQ(f->billState(), 0) << messages.texts.join(S("|")).toStdString();
    EXPECT_EQ(num(S("SELECT COUNT(*) FROM D_MoveDetail")), 5);
    // 960 + 243 + 4 × 5 + 5 × 8 + 6 × 6 = 1299, the sum of the line amounts.
    EXPECT_DOUBLE_EQ(num(S("SELECT Amount FROM D_Move")), 960 + 243 + 4 * 5 + 5 * 8 + 6 * 6);
    for (int i = 0; i < 5; ++i) {
        // Each quantity left store 1 and arrived in store 2.
        EXPECT_DOUBLE_EQ(stock(i + 1, 1), 100 - qty[i]);
        EXPECT_DOUBLE_EQ(stock(i + 1, 2), qty[i]);
    }
    expectConsistent();
}

// A stock check: starting it takes a snapshot, counts are typed, the save keeps only the counts,
// the two lists are shown, and approval applies the differences to the stock as it is then,
// including a sale made during the count.
TEST_P(StockFormsTest, CheckOfTwentyGoodsCountedByKeysApprovedWithASaleInBetween)
{
    auto f = open("frmCheck");
    ASSERT_TRUE(f);
    auto *check = dynamic_cast<bills::TfrmCheckStock *>(f.get());
    ASSERT_NE(check, nullptr);
    EXPECT_TRUE(check->openCheck().isEmpty());
    press(Qt::Key_F2, {}, f.get());
    ASSERT_EQ(f->billState(), 1) << messages.texts.join(S("|")).toStdString();
    EXPECT_FALSE(check->openCheck().isEmpty());
    EXPECT_EQ(check->statusLabel()->text(), S("盘点单未审核"));
    // The snapshot has 25 rows: goods 100 to 119 and goods 1 to 5, the goods that have a stock
    // row.
    EXPECT_EQ(num(S("SELECT COUNT(*) FROM D_TmpStock")), 25);

    // While counting, the shop sells 4 of the first goods.
    bills::Bill sale(bills::billKind(S("Sale2")));
    sale.head.setValue(S("BillDate"), QDate::currentDate());
    sale.head.setValue(S("ClientId"), 9);
    sale.head.setValue(S("StoreId"), 1);
    sale.head.setValue(S("BankId"), c->scalar(S("SELECT MIN(BankId) FROM B_Bank")));
    // Sells 4 of goods 100 through the bill engine, outside the window, so its stock goes from 10
    // to 6.
    sale.addTypedLine(100, Rate(), Qty::fromDouble(4), Price::fromDouble(3));
    bills::BillEngine engine(*c);
    const bills::BillResult sold = engine.SaveBill(sale);
    ASSERT_TRUE(sold.ok()) << sold.message.toStdString();

    EntryGrid *g = f->grid();
    for (int i = 0; i < 20; ++i) {
        typeInCell(g, i, "Code", S("C%1").arg(100 + i));
        // The book quantity comes from the snapshot, so goods 100 shows 10 although 6 are left.
        EXPECT_DOUBLE_EQ(f->lines().value(i, S("AccountQty")).toDouble(), 10) << i;
        // Counted: 10 each, but 8 of the first and 12 of the last.
        const int counted = i == 0 ? 8 : i == 19 ? 12 : 10;
        if (counted != 10)
            typeInCell(g, i, "RealQty", QString::number(counted));
    }
    // A count that is no number: said so, nothing taken.
    typeInCell(g, 5, "RealQty", S("abc"));
    EXPECT_EQ(g->lastHint(), entrymsg::notANumber());
    // Escape closes the refused editor and leaves the 10 that was there.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_DOUBLE_EQ(f->lines().value(5, S("RealQty")).toDouble(), 10);
    // Goods 100 counted 8 against 10 gives a difference of −2, and at cost 2 an amount of −4.
    EXPECT_DOUBLE_EQ(f->lines().value(0, S("Quantity")).toDouble(), -2);
    EXPECT_DOUBLE_EQ(f->lines().value(0, S("Amount")).toDouble(), -4);

    // Stored: counts only, no stock moves.
    press(Qt::Key_F4);
    ASSERT_EQ(f->billState(), 0) << messages.texts.join(S("|")).toStdString();
    EXPECT_EQ(num(S("SELECT COUNT(*) FROM D_CheckDetail")), 20);
    EXPECT_DOUBLE_EQ(stock(100, 1), 6);
    EXPECT_DOUBLE_EQ(stock(119, 1), 10);
    // The lists: five goods not counted, two with a difference.
    press(Qt::Key_U, Qt::AltModifier);
    press(Qt::Key_Y, Qt::AltModifier);
    EXPECT_EQ(listTitles, (QStringList{S("未盘点的货品列表"), S("有盈亏的货品列表")}));
    EXPECT_EQ(listRows, (QList<int>{5, 2}));

    // Approved (partial): the differences on top of the stock as it is now.
    press(Qt::Key_A, Qt::AltModifier);
    EXPECT_EQ(num(S("SELECT IsFinish FROM D_Check")), 1) << messages.texts.join(S("|")).toStdString();
    // Goods 119, counted at 12, goes up by 2, while goods 100 ends at 4.
    EXPECT_DOUBLE_EQ(stock(100, 1), 4) << "10 at the start, 4 sold, 2 missing";
    EXPECT_DOUBLE_EQ(stock(119, 1), 12);
    EXPECT_DOUBLE_EQ(stock(1, 1), 100) << "not counted, kept";
    // After approval only the two lines with a difference remain, and the snapshot is gone.
    EXPECT_EQ(num(S("SELECT COUNT(*) FROM D_CheckDetail")), 2);
    EXPECT_EQ(num(S("SELECT COUNT(*) FROM D_TmpStock")), 0);
    EXPECT_TRUE(check->openCheck().isEmpty());
    EXPECT_EQ(check->statusLabel()->text(), S("现在没有未审核的盘点单"));
    expectConsistent();

    // Approving it again or cancelling: said why, nothing moves.
    messages.texts.clear();
    // With no open check, approving gives the not-open message and cancelling gives one about no
    // unapproved check; stock stays.
    press(Qt::Key_A, Qt::AltModifier);
    EXPECT_EQ(lastMessage(), bills::msg::CheckNotOpen);
    press(Qt::Key_Q, Qt::AltModifier);
    EXPECT_TRUE(lastMessage().contains(S("没有未审核的盘点单"))) << lastMessage().toStdString();
    EXPECT_DOUBLE_EQ(stock(100, 1), 4);
    expectConsistent();
}

// The same goods in a second line merges into the first: added with answer 1 (3 + 4 = 7), replaced
// with 2 (5). A goods created after the snapshot gets a message and book quantity 0.
TEST_P(StockFormsTest, CheckCountedTwiceAddsOrReplacesAndACancelledCheckChangesNothing)
{
    auto f = open("frmCheck");
    ASSERT_TRUE(f);
    auto *check = dynamic_cast<bills::TfrmCheckStock *>(f.get());
    press(Qt::Key_F2, {}, f.get());
    ASSERT_EQ(f->billState(), 1);
    EntryGrid *g = f->grid();
    typeInCell(g, 0, "Code", S("C100"));
    typeInCell(g, 0, "RealQty", S("3"));
    typeInCell(g, 1, "Code", S("C100"));
    // The answer is set before the count is typed, because the question comes with that entry.
    sameGoodsAnswer = 1;
    typeInCell(g, 1, "RealQty", S("4"));
    QApplication::processEvents();
    EXPECT_EQ(f->grid()->filledLines().size(), 1);
    EXPECT_DOUBLE_EQ(f->lines().value(0, S("RealQty")).toDouble(), 7);
    typeInCell(g, 1, "Code", S("C100"));
    sameGoodsAnswer = 2;
    typeInCell(g, 1, "RealQty", S("5"));
    QApplication::processEvents();
    EXPECT_EQ(f->grid()->filledLines().size(), 1);
    EXPECT_DOUBLE_EQ(f->lines().value(0, S("RealQty")).toDouble(), 5);
    // A goods outside the snapshot: said so, book quantity 0.
    c->exec(S("INSERT INTO B_Goods (GoodsId, Code, Name, Unit1, IsStock, IsUsed) VALUES (99, 'NEW', '新品', '个', 1, 1)"));
    typeInCell(g, 1, "Code", S("NEW"));
    EXPECT_EQ(lastMessage(), bills::CheckGoodsNotInSnapshot);
    EXPECT_DOUBLE_EQ(f->lines().value(1, S("AccountQty")).toDouble(), 0);
    press(Qt::Key_F4);
    ASSERT_EQ(f->billState(), 0);

    // Start is off while the check is open.
    messages.texts.clear();
    // F2 is refused while a check is open: a message, with the state and the single check
    // unchanged.
    press(Qt::Key_F2);
    EXPECT_EQ(f->billState(), 0);
    EXPECT_FALSE(lastMessage().isEmpty());
    EXPECT_EQ(num(S("SELECT COUNT(*) FROM D_Check")), 1);

    // Cancel: asked first; "no" keeps it, "yes" removes check and snapshot.
    answer = false;
    press(Qt::Key_Q, Qt::AltModifier);
    EXPECT_EQ(num(S("SELECT COUNT(*) FROM D_Check")), 1);
    answer = true;
    press(Qt::Key_Q, Qt::AltModifier);
    EXPECT_EQ(num(S("SELECT COUNT(*) FROM D_Check")), 0);
    EXPECT_EQ(num(S("SELECT COUNT(*) FROM D_TmpStock")), 0);
    EXPECT_TRUE(check->openCheck().isEmpty());
    EXPECT_DOUBLE_EQ(stock(100, 1), 10);
    expectConsistent();
}

// A collector file of group, code and count lines. Only group 1 is taken: its two C100 lines add
// to 7, C101 gives 9, NOSUCH is named in the message and the line with abc is not taken, so 3 are
// imported into two grid lines.
TEST_P(StockFormsTest, CountsReadFromADataCollectorsFile)
{
    QTemporaryDir dir;
    collectorPath = dir.filePath(S("counts.txt"));
    QFile file(collectorPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Group 1 counted C100 in two places; group 2 is another clerk's.
    file.write("1,C100,3\r\n1,C101,9\r\n1,C100,4\r\n2,C102,1\r\n1,NOSUCH,1\r\n1,C103,abc\r\n");
    file.close();
    collectorGroup = S("1");

    auto f = open("frmCheck");
    ASSERT_TRUE(f);
    // Only while counting.
    press(Qt::Key_I, Qt::AltModifier, f.get());
    EXPECT_EQ(lastMessage(), S("单据不是编辑状态！"));
    press(Qt::Key_F2, {}, f.get());
    ASSERT_EQ(f->billState(), 1);
    press(Qt::Key_I, Qt::AltModifier, f.get());
    EXPECT_TRUE(lastMessage().contains(S("已导入 3 条"))) << lastMessage().toStdString();
    EXPECT_TRUE(lastMessage().contains(S("NOSUCH"))) << lastMessage().toStdString();
    EXPECT_EQ(f->grid()->filledLines().size(), 2);
    EXPECT_DOUBLE_EQ(f->lines().value(0, S("RealQty")).toDouble(), 7);
    // 7 counted against the book 10 gives −3.
    EXPECT_DOUBLE_EQ(f->lines().value(0, S("Quantity")).toDouble(), -3);
    EXPECT_DOUBLE_EQ(f->lines().value(1, S("RealQty")).toDouble(), 9);
    press(Qt::Key_F4);
    ASSERT_EQ(f->billState(), 0) << messages.texts.join(S("|")).toStdString();
    press(Qt::Key_A, Qt::AltModifier);
    // After approval C100 and C101 hold their counts; C102, counted only in group 2, keeps its 10.
    EXPECT_DOUBLE_EQ(stock(100, 1), 7);
    EXPECT_DOUBLE_EQ(stock(101, 1), 9);
    EXPECT_DOUBLE_EQ(stock(102, 1), 10);
    expectConsistent();
}

// A model bill for goods 20 is saved, then an assembly takes its parts, the yield is adjusted, and
// a disassembly gives parts back.
TEST_P(StockFormsTest, AssemblyFromAModelSavedInItsWindowAndBack)
{
    // The model: 2 rice and 1 oil make one pack; typed in its window.
    auto m = open("frmMMaterial");
    ASSERT_TRUE(m);
    press(Qt::Key_F2, {}, m.get());
    goodsCode = S("0020");
    pick(m.get(), "GoodsName");
    EXPECT_EQ(m->headValue(S("GoodsId")).toInt(), 20);
    typeInCell(m->grid(), 0, "Code", S("0001"));
    typeInCell(m->grid(), 0, "Quantity", S("2"));
    typeInCell(m->grid(), 1, "Code", S("0002"));
    typeInCell(m->grid(), 1, "Quantity", S("1"));
    // The product among its own materials: refused, nothing written.
    typeInCell(m->grid(), 2, "Code", S("0020"));
    typeInCell(m->grid(), 2, "Quantity", S("1"));
    press(Qt::Key_F4);
    EXPECT_EQ(m->billState(), 1);
    EXPECT_EQ(lastMessage(), bills::msg::ModelContainsItself);
    EXPECT_EQ(num(S("SELECT COUNT(*) FROM D_MMaterial")), 0);
    m->grid()->setCurrentIndex(cellOf(m->grid(), 2, "Code"));
    press(Qt::Key_L, Qt::AltModifier, m.get());
    press(Qt::Key_F4);
    ASSERT_EQ(m->billState(), 0) << messages.texts.join(S("|")).toStdString();
    EXPECT_EQ(num(S("SELECT COUNT(*) FROM D_MMaterialDetail")), 2);
    m->close();

    // Assembly of 3 packs: choosing the product takes the model's parts.
    auto f = open("frmCombine");
    ASSERT_TRUE(f);
    press(Qt::Key_F2, {}, f.get());
    // goodsCode is still 0020, so the chooser picks the model's product and the window fills the
    // two parts at 2 and 1 per piece.
    pick(f.get(), "StoreName");
    pick(f.get(), "GoodsName");
    EXPECT_EQ(f->grid()->filledLines().size(), 2);
    EXPECT_DOUBLE_EQ(f->headValue(S("Quantity")).toDouble(), 1);
    // A quantity of 3 scales the parts to 6 and 3.
    typeHead(f.get(), "Quantity", S("3"));
    EXPECT_DOUBLE_EQ(f->lines().value(0, S("Quantity")).toDouble(), 6);
    EXPECT_DOUBLE_EQ(f->lines().value(1, S("Quantity")).toDouble(), 3);
    // 6 × 40 + 3 × 80 = 480 for 3: 160 each.
    EXPECT_DOUBLE_EQ(f->headValue(S("Amount")).toDouble(), 480);
    EXPECT_DOUBLE_EQ(f->headValue(S("Price")).toDouble(), 160);
    // The yield was 4: the parts stay.
    adjustTo = S("4");
    press(Qt::Key_A, Qt::AltModifier, f.get());
    EXPECT_DOUBLE_EQ(f->headValue(S("Quantity")).toDouble(), 4);
    EXPECT_DOUBLE_EQ(f->lines().value(0, S("Quantity")).toDouble(), 6);
    EXPECT_DOUBLE_EQ(f->headValue(S("Price")).toDouble(), 120);
    press(Qt::Key_F4);
    ASSERT_EQ(f->billState(), 0) << messages.texts.join(S("|")).toStdString();
    // 4 packs in, 6 of goods 1 and 3 of goods 2 out, and the product's cost becomes 120.
    EXPECT_DOUBLE_EQ(stock(20, 1), 4);
    EXPECT_DOUBLE_EQ(stock(1, 1), 94);
    EXPECT_DOUBLE_EQ(stock(2, 1), 97);
    EXPECT_DOUBLE_EQ(num(S("SELECT CPrice FROM B_Goods WHERE GoodsId = 20")), 120);
    expectConsistent();
    f->close();

    // Disassembly of 2 packs gives the parts back at their prices.
    auto d = open("frmDisassembly");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->titleLabel()->text(), S("拆 卸 单"));
    press(Qt::Key_F2, {}, d.get());
    pick(d.get(), "StoreName");
    pick(d.get(), "GoodsName");
    // Taking 2 packs apart gives back 4 of goods 1 and 2 of goods 2, making 98 and 99.
    typeHead(d.get(), "Quantity", S("2"));
    press(Qt::Key_F4);
    ASSERT_EQ(d->billState(), 0) << messages.texts.join(S("|")).toStdString();
    EXPECT_DOUBLE_EQ(stock(20, 1), 2);
    EXPECT_DOUBLE_EQ(stock(1, 1), 98);
    EXPECT_DOUBLE_EQ(stock(2, 1), 99);
    EXPECT_EQ(num(S("SELECT IsCombine FROM D_Combine WHERE IsCombine = 0")), 0);
    // The assembly and the disassembly are both rows of D_Combine.
    EXPECT_EQ(num(S("SELECT COUNT(*) FROM D_Combine")), 2);
    expectConsistent();
}

// Goods 21 has no stock of its own; selling 3 assembles them from the model saved just before, so
// 3 × 5 of goods 3 and 3 × 2 of goods 4 leave store 1, and one D_Combine row carries the sale's
// number.
TEST_P(StockFormsTest, ASaleOfAnAssembledGoodsUsesTheModelSavedInItsWindow)
{
    auto m = open("frmMMaterial");
    ASSERT_TRUE(m);
    press(Qt::Key_F2, {}, m.get());
    goodsCode = S("0021");
    pick(m.get(), "GoodsName");
    typeInCell(m->grid(), 0, "Code", S("0003"));
    typeInCell(m->grid(), 0, "Quantity", S("5"));
    typeInCell(m->grid(), 1, "Code", S("0004"));
    typeInCell(m->grid(), 1, "Quantity", S("2"));
    press(Qt::Key_F4);
    ASSERT_EQ(m->billState(), 0) << messages.texts.join(S("|")).toStdString();
    m->close();

    auto s = open("frmSale1");
    ASSERT_TRUE(s);
    press(Qt::Key_F2, {}, s.get());
    pick(s.get(), "ClientName");
    pick(s.get(), "StoreName");
    typeInCell(s->grid(), 0, "Code", S("0021"));
    typeInCell(s->grid(), 0, "Quantity", S("3"));
    typeInCell(s->grid(), 0, "Price", S("200"));
    press(Qt::Key_F4);
    ASSERT_EQ(s->billState(), 0) << messages.texts.join(S("|")).toStdString();
    // Three gift boxes assembled from the model: 15 noodles, 6 soy sauces.
    EXPECT_DOUBLE_EQ(stock(3, 1), 85);
    EXPECT_DOUBLE_EQ(stock(4, 1), 94);
    EXPECT_EQ(num(S("SELECT COUNT(*) FROM D_Combine WHERE SBillNo = :n"), {{S("n"), s->KeyValue()}}), 1);
    expectConsistent();
}

// A client price bill for client 009 starts the line at the retail price 89; after 77.5 is saved,
// a sale to the same client suggests 77.5 for that goods.
TEST_P(StockFormsTest, AClientPriceSavedInItsWindowIsTheNextSalesSuggestion)
{
    auto p = open("frmClientPrice");
    ASSERT_TRUE(p);
    press(Qt::Key_F2, {}, p.get());
    pick(p.get(), "ClientName");
    typeInCell(p->grid(), 0, "Code", S("0002"));
    EXPECT_DOUBLE_EQ(p->lines().value(0, S("Price")).toDouble(), 89) << "starts at the retail price";
    typeInCell(p->grid(), 0, "Price", S("77.5"));
    press(Qt::Key_F4);
    ASSERT_EQ(p->billState(), 0) << messages.texts.join(S("|")).toStdString();
    p->close();

    auto s = open("frmSale1");
    ASSERT_TRUE(s);
    press(Qt::Key_F2, {}, s.get());
    pick(s.get(), "ClientName");
    typeInCell(s->grid(), 0, "Code", S("0002"));
    EXPECT_DOUBLE_EQ(s->lines().value(0, S("Price")).toDouble(), 77.5);
    expectConsistent();
}

TEST_P(StockFormsTest, EveryStockAndPriceKindIsTypedAndSavedInItsWindow)
{
    // One row per window: its module, its table, the head fields picked, the head fields typed and
    // the stock of goods 3 in store 1 expected afterwards.
    const struct
    {
        const char *module;
        const char *table;
        QList<const char *> picks;
        QList<std::pair<const char *, const char *>> typed; ///< head fields typed
        double stockAfter; ///< of goods 3 in store 1 (100 before)
    } kinds[] = {
        {"frmMove", "D_Move", {"OutStoreName"}, {}, 97},
        {"frmStockInOut", "D_InOut", {"SIOName", "StoreName"}, {{"RSUnit", "QC"}}, 94},
        {"frmDrawItem", "D_DrawItem", {"StoreName", "EmployName"}, {}, 91},
        {"frmPPlan", "D_PPlan", {}, {}, 91},
        {"frmClientPrice", "O_ClientPrice", {"ClientName"}, {}, 91},
        {"frmRetailPrice", "O_RetailPrice", {"StoreName"}, {}, 91},
        {"frmClientBuy", "O_ClientBuy", {"ClientName", "DealerName"}, {}, 91},
    };
    // The expected stock carries on from bill to bill: the transfer, the loss type T91 and the
    // draw bill each take 3 of goods 3 (97, 94, 91), and the plan and price bills leave it at 91.
    for (const auto &k : kinds) {
        SCOPED_TRACE(k.module);
        auto f = open(k.module);
        ASSERT_TRUE(f);
        press(Qt::Key_F2, {}, f.get());
        ASSERT_EQ(f->billState(), 1);
        for (const char *field : k.picks)
            pick(f.get(), field);
        // The transfer needs a different in-store, or the save is refused as in the first test.
        if (std::string_view(k.module) == "frmMove")
            pick(f.get(), "InStoreName", "02");
        for (const auto &[field, text] : k.typed)
            typeHead(f.get(), field, S(text));
        typeInCell(f->grid(), 0, "Code", S("0003"));
        // Only windows with a Quantity column get one typed; the others take just the goods.
        if (f->lines().hasColumn(S("Quantity")))
            typeInCell(f->grid(), 0, "Quantity", S("3"));
        messages.texts.clear();
        press(Qt::Key_F4);
        EXPECT_EQ(f->billState(), 0) << messages.texts.join(S("|")).toStdString();
        // Each window's save leaves exactly one row in its table.
        EXPECT_EQ(num(S("SELECT COUNT(*) FROM ") + S(k.table)), 1);
        EXPECT_DOUBLE_EQ(stock(3, 1), k.stockAfter);
        expectConsistent();
        f->close();
    }
    // The draw bill took the person's department.
    EXPECT_EQ(num(S("SELECT DptId FROM D_DrawItem")), 5);
    // A retail price bill keeps one line per goods.
    auto r = open("frmRetailPrice");
    press(Qt::Key_F2, {}, r.get());
    typeInCell(r->grid(), 0, "Code", S("0003"));
    typeInCell(r->grid(), 1, "Code", S("0003"));
    QApplication::processEvents();
    // The second line with the same goods is refused with its message, and the grid keeps one
    // filled line.
    EXPECT_EQ(lastMessage(), bills::msg::SameGoodsTwice);
    EXPECT_EQ(r->grid()->filledLines().size(), 1);
}

} // namespace

namespace {

// In scan mode each scan of a code counts one piece: the first scan of a goods makes a line at 1,
// and each further scan adds 1 to that line and leaves the cursor on the empty line.
TEST_P(StockFormsTest, CheckCountedByScanningOnePiecePerScan)
{
    auto f = open("frmCheck");
    ASSERT_TRUE(f);
    press(Qt::Key_F2, {}, f.get());
    ASSERT_EQ(f->billState(), 1) << messages.texts.join(S("|")).toStdString();
    f->setScanMode(true);
    EntryGrid *g = f->grid();
    // Three pieces of C100 and one of C101, scanned in any order: the
    // first scan of a goods is a line counting 1, each further scan one more.
    typeInCell(g, 0, "Code", S("C100"));
    typeInCell(g, 1, "Code", S("C100"));
    typeInCell(g, 1, "Code", S("C101"));
    EXPECT_EQ(g->currentIndex().row(), 2);
    typeInCell(g, 2, "Code", S("C100"));
    EXPECT_EQ(g->filledLines().size(), 2);
    EXPECT_DOUBLE_EQ(f->lines().value(0, S("RealQty")).toDouble(), 3);
    EXPECT_DOUBLE_EQ(f->lines().value(0, S("AccountQty")).toDouble(), 10);
    // 3 counted against the book 10 gives −7.
    EXPECT_DOUBLE_EQ(f->lines().value(0, S("Quantity")).toDouble(), -7);
    EXPECT_DOUBLE_EQ(f->lines().value(1, S("RealQty")).toDouble(), 1);
    EXPECT_TRUE(f->lines().value(2, S("Code")).toString().isEmpty()) << "the line waits for the next scan";
    // Typed again (scan mode off): the usual entry, the book quantity.
    f->setScanMode(false);
    // With scan mode off, a typed goods takes its book quantity as the count, so its difference is
    // 0.
    typeInCell(g, 2, "Code", S("C102"));
    EXPECT_DOUBLE_EQ(f->lines().value(2, S("RealQty")).toDouble(), 10);

    press(Qt::Key_F4);
    ASSERT_EQ(f->billState(), 0) << messages.texts.join(S("|")).toStdString();
    EXPECT_DOUBLE_EQ(num(S("SELECT RealQty FROM D_CheckDetail WHERE GoodsId = 100")), 3);
    EXPECT_DOUBLE_EQ(num(S("SELECT RealQty FROM D_CheckDetail WHERE GoodsId = 101")), 1);
    EXPECT_DOUBLE_EQ(num(S("SELECT Quantity FROM D_CheckDetail WHERE GoodsId = 102")), 0);
    // Saving does not approve, so the stock stays at 10.
    EXPECT_DOUBLE_EQ(stock(100, 1), 10) << "counted, not yet approved";
    expectConsistent();
}

TEST_P(StockFormsTest, CostColumnsShowStarsWithoutTheCostRight)
{
    // Operator 02 is no manager and has rights 001 to 003 on both windows, but in the first round
    // not right 008 of CPrice.
    c->exec(S("INSERT INTO B_Operator (OperatorId, Code, Name, SysManager) VALUES (2, '02', '张三', 0)"));
    for (const char *module : {"frmMove", "frmCombine"})
        for (const char *right : {"001", "002", "003"})
            c->exec(S("INSERT INTO S_UserRight (UserCode, ModuleCode, RightCode) VALUES ('02', :m, :r)"),
                    {{S("m"), S(module)}, {S("r"), S(right)}});
    login("02");
    for (const bool granted : {false, true}) {
        if (granted)
            c->exec(S("INSERT INTO S_UserRight (UserCode, ModuleCode, RightCode) VALUES ('02', 'CPrice', '008')"));
        auto f = open("frmMove");
        ASSERT_TRUE(f);
        press(Qt::Key_F2, {}, f.get());
        ASSERT_EQ(f->billState(), 1) << messages.texts.join(S("|")).toStdString();
        EntryGrid *g = f->grid();
        typeInCell(g, 0, "Code", S("0002"));
        typeInCell(g, 0, "Quantity", S("3"));
        // 3 of goods 2 at cost 80 is 240; at retail 89, 3 × 89 = 267, and 267 − 240 = 27.
        const QString cost = granted ? S("80") : S("******");
        const QString amount = granted ? S("240") : S("******");
        EXPECT_EQ(cellText(g, 0, "CPrice"), cost) << granted;
        EXPECT_EQ(cellText(g, 0, "Amount"), amount) << granted;
        EXPECT_EQ(cellText(g, 0, "PAmount"), granted ? S("27") : S("******")) << granted;
        EXPECT_EQ(g->footerText(S("Amount")), amount) << granted;
        EXPECT_EQ(cellText(g, 0, "SAmount"), S("267.00")) << "retail stays";
        // Without the right the cost cell is also not editable.
        EXPECT_EQ(bool(g->model()->flags(cellOf(g, 0, "CPrice")) & Qt::ItemIsEditable), granted);
        // The figures are kept behind the stars.
        EXPECT_DOUBLE_EQ(f->lines().value(0, S("Amount")).toDouble(), 240);
        f->close();

        auto a = open("frmCombine");
        ASSERT_TRUE(a);
        press(Qt::Key_F2, {}, a.get());
        ASSERT_EQ(a->billState(), 1) << messages.texts.join(S("|")).toStdString();
        typeInCell(a->grid(), 0, "Code", S("0003"));
        // The assembly price of goods 3 is its cost 5, shown as stars without the right.
        EXPECT_EQ(cellText(a->grid(), 0, "Price"), granted ? S("5") : S("******")) << granted;
        a->close();
    }
}

// The new price starts at the current retail price, a goods may appear only once per bill, a
// negative price is refused, and the save writes the new prices into B_Goods.
TEST_P(StockFormsTest, RetailPriceAdjustmentSetsThePricesAndItsDeleteTakesThemBack)
{
    auto f = open("frmAdjustSPrice");
    ASSERT_TRUE(f);
    press(Qt::Key_F2, {}, f.get());
    ASSERT_EQ(f->billState(), 1);
    EntryGrid *g = f->grid();
    typeInCell(g, 0, "Code", S("0001"));
    EXPECT_DOUBLE_EQ(f->lines().value(0, S("OldPrice")).toDouble(), 49.9);
    EXPECT_DOUBLE_EQ(f->lines().value(0, S("NewPrice")).toDouble(), 49.9) << "starts at the price now";
    typeInCell(g, 0, "NewPrice", S("52.5"));
    // A goods once per bill; no negative price.
    typeInCell(g, 1, "Code", S("0001"));
    EXPECT_EQ(messages.texts.last(), bills::msg::SameGoodsTwice);
    QApplication::processEvents();
    typeInCell(g, 1, "Code", S("0002"));
    typeInCell(g, 1, "NewPrice", S("-1"));
    EXPECT_EQ(g->lastHint(), entrymsg::notNegative());
    // Escape drops the refused −1 before the accepted price is typed.
    press(Qt::Key_Escape, {}, f.get());
    typeInCell(g, 1, "NewPrice", S("95"));
    press(Qt::Key_F4, {}, f.get());
    ASSERT_EQ(f->billState(), 0) << messages.texts.join(S("|")).toStdString();
    EXPECT_DOUBLE_EQ(num(S("SELECT SPrice1 FROM B_Goods WHERE GoodsId = 1")), 52.5);
    EXPECT_DOUBLE_EQ(num(S("SELECT SPrice1 FROM B_Goods WHERE GoodsId = 2")), 95);
    EXPECT_EQ(num(S("SELECT COUNT(*) FROM D_AdjustSPriceDetail")), 2);

    // Goods 2 changed again since: the delete leaves it; goods 1 goes back.
    c->exec(S("UPDATE B_Goods SET SPrice1 = 99 WHERE GoodsId = 2"));
    answer = true;
    // F5 with a yes answer deletes the bill along with its price changes.
    press(Qt::Key_F5, {}, f.get());
    EXPECT_EQ(num(S("SELECT COUNT(*) FROM D_AdjustSPrice")), 0);
    EXPECT_DOUBLE_EQ(num(S("SELECT SPrice1 FROM B_Goods WHERE GoodsId = 1")), 49.9);
    EXPECT_DOUBLE_EQ(num(S("SELECT SPrice1 FROM B_Goods WHERE GoodsId = 2")), 99);
    expectConsistent();
}

} // namespace
