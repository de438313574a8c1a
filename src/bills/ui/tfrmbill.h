#pragma once

#include "bills/linecalc.h"
#include "bills/prices.h"
#include "bills/ui/tfrmbillbase.h"

#include <QVariantMap>

#include <optional>

namespace zg::bills {

class BillEngine;

/// A bill form that posts: save, delete and red reversal through the bill
/// engine, and the entry of goods lines.
///
/// - Save (F4): the date question when the bill date is more than five days
///   from today, then the engine's save (checks, number, postings in one
///   transaction); the engine's message on a refusal or failure, the bill
///   reloaded from the database on success.
/// - Delete (F5) asks first, then the engine's delete; the next bill shows.
/// - Red reversal (Alt+R): the bill shown negated as a new bill, read-only
///   until it is saved or dropped.
/// - Lines: a code, bar code or find code typed into the goods code (or
///   name) cell finds the goods (several candidates open the chooser); the
///   line gets the goods' columns and the suggested price of the form's
///   family; each change of quantity, packs, prices, tax or discount
///   recomputes the line, and a typed amount derives the price.
class TfrmBill : public TfrmBillBase
{
    Q_OBJECT
public:
    explicit TfrmBill(QWidget *parent = nullptr);
    ~TfrmBill() override;

    /// Fills a line with a goods (by id): its columns, the suggested price,
    /// the line arithmetic; in scan mode a quantity of 1 and on to the next
    /// line's code. False when the goods does not exist.
    bool fillGoods(int row, int goodsId);
    /// Bar-code mode ("条码扫描"): each goods filled gets quantity 1 and the
    /// cursor goes on to the next line's code.
    bool scanMode() const { return m_scan; }
    void setScanMode(bool on);
    /// "整单折扣" / "整单税率": a number greater than 0 goes into every filled
    /// line's discount (tax rate), each line recomputed.
    void applyToAllLines(const QString &column, const QVariant &value);
    /// Opens the price history of the current line's goods for the bill's
    /// partner ("查看最近进货价" / "查看最近销售价").
    void showPriceHistory();

    /// Appends the lines of an earlier bill (an order's open lines, a
    /// purchase's lines to return): the empty lines go first, each source
    /// row's columns the lines share are copied with the hooks detached,
    /// `links` name the columns that take the source's number and its line
    /// number ({"OrderBillNo", "OrderItemNo"}), the arithmetic runs once per
    /// line, and the page is padded again.
    void takeLines(const framework::RowSet &source, const QString &sourceNo, const QStringList &links);
    /// True when a line already names this source bill in `column`.
    bool hasLinesFrom(const QString &column, const QString &sourceNo) const;
    /// The edit state and a partner, or the kind's message and false.
    bool readyToTake(const QString &notEditing, const QString &partnerField, const QString &noPartner);

public slots:
    void saveBill() override;
    void deleteBill() override;
    void makeRed() override;
    /// The kind's refusals of an edit ("POS日结单不能修改！") before the bill
    /// opens for editing.
    void editBill() override;
    /// An order line goods were already delivered against stays.
    void deleteLine() override;

    // The line tools of the grid's menu.
    /// "导入数据采集器数据" (Alt+I): a collector's file read whole first, then
    /// each record's code resolved and put on the next free line with its
    /// quantity; records of another group, without a code or with a
    /// quantity that is no number are skipped, codes no goods has are
    /// listed. Only while editing.
    void importCollectorFile();
    /// "导出数据采集器文件": one record per filled line (group, the goods' bar
    /// code, the quantity) into a ".txt" file, CR LF ended.
    void exportCollectorFile();
    /// "查找商品" (Ctrl+F in the lines): the first line from the top whose
    /// chosen field contains the text.
    void findGoods();
    /// "查找下一个" (Ctrl+N): the next such line, wrapping to the top.
    void findNextGoods();
    /// "查看库存及成本价" (Ctrl+K, double click on the name): the current
    /// line's goods in every store.
    void showGoodsStock();
    /// "导出明细" (Alt+E): the filled lines as an .xlsx file.
    void exportLines();

protected:
    void InitView() override;
    void BillShown() override;
    bool eventFilter(QObject *o, QEvent *e) override;
    /// The quantity column a collector's file reads and writes.
    virtual QString collectorQtyField() const { return QStringLiteral("Quantity"); }
    /// "数据采集器数据文件": the file and the group number; nothing when
    /// cancelled.
    virtual std::optional<std::pair<QString, QString>> chooseCollectorFile();
    /// Puts one record of a collector's file on the lines: a new line with
    /// the goods and the quantity (the stock check adds to a counted goods'
    /// line instead). False when the goods could not be filled.
    virtual bool takeCollectorRecord(int goodsId, const Qty &quantity);
    /// What the import says at the end ("已导入 %1 条记录。").
    virtual QString collectorImportedText(int imported) const;
    /// The head's partner for the price suggestion (0 when none).
    virtual int supplierId() const;
    virtual int clientId() const;
    /// The store goods are looked up for (stock shown in the chooser) and
    /// stock limits are checked in.
    virtual int storeId() const;
    /// Quantities typed are held to the issuing store's stock.
    void setStockLimit(StockLimitKind kind) { m_stockLimit = kind; }
    /// Sales prices: a warning when a typed price is below the lowest or
    /// the cost price, and the low-price check of a save for operators
    /// without the "LowPrice" right.
    void setSalesPriceChecks(bool on) { m_salesPrices = on; }
    /// The price history of the kind's family (Ctrl+B).
    void setPriceHistory(HistoryMode mode);
    /// The stamp of the bill shown (a paid purchase, a finished order);
    /// empty for none.
    virtual QString MarkText() const { return {}; }
    /// After the line arithmetic of a line (derived columns of a kind).
    virtual void LineCalculated(int row) { Q_UNUSED(row); }
    /// The head's "Amount" field shows the lines' total as they change, and
    /// a double click on its caption or Ctrl+T opens it for a target total:
    /// the prices are set from the costs so that the lines add up to it.
    void enableTargetTotal();
    /// Prices from costs for a target total T: the margin r = (T − cost) / T
    /// over the filled lines, each price cost / (1 − r) rounded to a whole
    /// number, and the first line's price taking the difference so that the
    /// amounts add up to T. False (with the message shown) when a line has
    /// no quantity; nothing changes when r ≥ 1.
    bool applyTargetTotal(const Money &total);

    /// A kind's refusal of a typed line value: the message (none: the value
    /// is quietly ignored), and the value the field gets back (the old one,
    /// or a limit).
    struct LineRefusal
    {
        QString message;
        QVariant value;
    };
    /// Checks a typed change before the arithmetic runs; nothing when it
    /// stands.
    virtual std::optional<LineRefusal> CheckLine(int row, LineField changed, const QVariant &old)
    {
        Q_UNUSED(row);
        Q_UNUSED(changed);
        Q_UNUSED(old);
        return std::nullopt;
    }

private:
    bool lookupGoods(int row, const QString &text);
    void calcLine(int row, LineField changed, const QVariant &old = {});
    void amountChanged(int row);
    QVariantMap lineValues(int row) const;
    void writeLine(int row, const QVariantMap &line, const QStringList &columns);
    /// The checks every kind shares: the stock limit and the sales price
    /// warning.
    std::optional<LineRefusal> commonChecks(int row, LineField changed, const QVariant &old);
    void askWholeBill(const QString &column, const QString &caption, const QString &prompt);
    bool openGoodsSelector(int row, const QString &text);

    std::optional<StockLimitKind> m_stockLimit;
    std::optional<HistoryMode> m_history;
    bool m_salesPrices = false;
    bool m_scan = false;
    QAction *m_scanAction = nullptr;
    QAction *m_historyAction = nullptr;
    QAction *m_stockAction = nullptr;
    QString m_findField; ///< what "查找商品" looked for last
    QString m_findText;
    bool m_targetTotal = false; ///< the head shows and takes a total
    bool m_targetOpen = false;  ///< the total is open for typing
    void openTargetTotal();
    void showLinesTotal();
    QString m_readVersion; ///< the stored bill's version when it was shown
};

} // namespace zg::bills
