#pragma once

#include "bills/billlists.h"
#include "framework/rowset.h"
#include "framework/ui/fieldpanel.h"
#include "framework/ui/tfrmcommonbase.h"

#include <functional>
#include <optional>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QHBoxLayout;
class QPushButton;

namespace zg::framework {
class EntryGrid;
}

namespace zg::bills {

struct BillKind;

/// The window of one bill: a head panel over the bill's master row and an
/// entry grid over its lines, both read through the kind's two dictionary
/// views ("frmBuy", "frmBuyDetail"), so the head and the grid carry the
/// display columns (goods codes and names, partner names).
///
/// States: 0 browse (head and lines read-only; new, edit, delete, reverse,
/// previous, next, search and print enabled), 1 edit (a new bill or a
/// stored one; save, cancel and delete line enabled), 2 a red reversal
/// waiting to be saved (only save and cancel). Actions the operator has no
/// right for stay disabled whatever the state, and every disabled button
/// says why.
///
/// A bill form declares its kind (`setBillKind`, the engine's kind with its
/// tables, views and numbering), its title and its head fields (look-ups
/// for partners, stores, salesmen; `setHeadFields`), and gets: loading by
/// number, previous / next in number order, new (the working date, twenty
/// empty lines numbered on), edit, cancel, delete line, the totals row, the
/// close question for unsaved work. Saving, deleting and reversing are the
/// engine's (`TfrmBill`).
class TfrmBillBase : public framework::TfrmCommonBase
{
    Q_OBJECT
public:
    explicit TfrmBillBase(QWidget *parent = nullptr);
    ~TfrmBillBase() override;

    /// The engine's kind the form edits ("Buy", "Sale1", ...).
    void setBillKind(const QString &kindName);
    const BillKind &billKind() const;
    QString DetailViewId() const;
    /// The big title of the head ("进 货 单").
    void setTitle(const QString &title);
    /// The kind's head fields after the bill date and number; kinds from
    /// the master table's columns.
    void setHeadFields(const QList<framework::EditField> &fields);

    /// The bill shown; set before the form is shown to open that bill.
    QString KeyValue() const { return m_keyValue; }
    void setKeyValue(const QString &billNo) { m_keyValue = billNo; }
    /// True while a new bill (or a red reversal) is edited.
    bool IsNewBill() const { return m_isNew; }
    int billState() const { return m_state; }

    framework::RowSet &head() { return m_head; }
    framework::RowSet &lines() { return m_lines; }
    framework::FieldPanel *headPanel() const { return m_panel; }
    framework::EntryGrid *grid() const { return m_grid; }
    QLabel *titleLabel() const { return m_title; }
    QVariant headValue(const QString &field) const;
    /// Writes a head value and shows it.
    void setHeadValue(const QString &field, const QVariant &v);
    /// The spare tool buttons a kind gives a caption and a handler.
    QPushButton *spareButton(int i) const { return m_spare.value(i); }
    /// Shows spare button `i` (0 to 2) with a caption and a handler, usable
    /// in one state only (`state` 0 browse or 1 edit; -1 any); off in the
    /// other states with `whyNot` as its tool tip. An empty caption hides it.
    /// A key at the caption's end ("选订单(Alt+O)") presses the button.
    void setSpareButton(int i, const QString &caption, std::function<void()> run, int state = -1,
                        const QString &whyNot = {});

    /// A line of information at the title's left ("客户欠款：120.00").
    void setInfo(const QString &text);
    QLabel *infoLabel() const { return m_info; }
    /// The bill's stamp at the title's right ("已付清"); empty hides it.
    void setMark(const QString &text);
    QLabel *markLabel() const { return m_mark; }

    /// The print menu of the print button (filled when it drops down).
    QMenu *printMenu();
    /// Reads the bill with this number and shows it in browse state; false
    /// (and an empty form) when there is none.
    bool loadBill(const QString &billNo);

public slots:
    // The form's actions; a kind changes one by overriding it.
    virtual void newBill();
    virtual void editBill();
    virtual void cancelEdit();
    virtual void deleteLine();
    virtual void previousBill();
    virtual void nextBill();
    /// Asks for a bill number and opens that bill.
    virtual void searchBill();
    /// "快速查找" (Ctrl+L): the bill number edit at the title's right.
    void quickSearch();
    virtual void printBill();
    virtual void saveBill() {}
    virtual void deleteBill() {}
    virtual void makeRed() {}

protected:
    void InitView() override;
    void done(int r) override;
    bool eventFilter(QObject *o, QEvent *e) override;
    /// Reloads the bill; none: "没有可打印的数据！ "; otherwise prints it.
    void PrintMenuClick(QAction *item) override;
    /// The stored bill's lines without filler lines, its head, the company.
    framework::ReportSources reportSources() override;
    QByteArray standardTemplate() override;
    /// Nearly the whole screen: a bill needs its lines.
    QSize preferredWindowSize(const QRect &available) override;
    /// Enables the actions of a state and makes head and lines writable in
    /// state 1 only.
    virtual void SetBillState(int state);
    /// Sums under quantities and amounts, "合计" under the goods code.
    virtual void SetupFooter();
    /// The operator changed a head field; the base writes it.
    virtual void headEdited(const QString &field, const QVariant &v);
    /// After a bill (stored, new or cleared) is put into the rows.
    virtual void BillShown() {}
    /// The head values a new bill starts with (after the bill date).
    virtual void NewBillDefaults() {}
    /// Starts an empty bill in the rows: a head row, no lines.
    void clearRows();
    void showHead();
    void setNewBill(bool isNew) { m_isNew = isNew; }

private:
    bool openViews();
    void quickSearchEntered();
    void stepTo(const QString &sql, bool previous);

    const BillKind *m_kind = nullptr;
    QString m_keyValue;
    bool m_isNew = false;
    int m_state = 0;
    QString m_masterSql;
    QString m_detailSql;
    framework::RowSet m_head;
    framework::RowSet m_lines;
    QLabel *m_title = nullptr;
    framework::FieldPanel *m_panel = nullptr;
    framework::EntryGrid *m_grid = nullptr;
    QList<framework::EditField> m_headFields;
    QList<QPushButton *> m_spare;
    struct Spare
    {
        std::function<void()> run;
        int state = -1;
        QString whyNot;
    };
    QList<Spare> m_spareDefs;
    QList<QAction *> m_spareKeys; ///< the key a spare button's caption names
    QMenu *m_printMenu = nullptr;
    QLineEdit *m_quickSearch = nullptr;
    QLabel *m_mark = nullptr;
    QLabel *m_info = nullptr;
    /// The condition of the bill list "查找" picks from, kept between
    /// openings.
    std::optional<ListCondition> m_searchCondition;
    framework::ConditionRows m_searchRows;
};

} // namespace zg::bills
