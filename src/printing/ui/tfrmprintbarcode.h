#pragma once

#include "framework/rowset.h"
#include "framework/ui/tfrmcommonbase.h"

class QMenu;
class QToolBar;
class QToolButton;

namespace zg::framework {
class EntryGrid;
}

namespace zg::printing {

/// "条码标签打印" (module and view "frmPrintBarCode"): a sheet of goods,
/// each with its number of labels, printed one label per copy through the
/// module's label templates (bar codes drawn by the template's bar-code
/// objects); without a stored template the built-in "标准样式" label sheet.
///
/// - The sheet starts with 100 empty lines. A code typed into "货品代码"
///   (Enter) is looked up among the goods in use by code, bar code, find
///   code, pack bar code, else by a unique part of the model or name;
///   otherwise the goods selector opens with the text, where "添加" fills
///   one line after another. A filled line gets every goods column the
///   sheet has, an empty grade and one label.
/// - Tool bar: 打印 (the print menu: templates, "设计报表..."), 删除行
///   (Alt+L), 设置列, 保存界面, 退出.
/// - Printing needs at least one goods line; a line with 0 labels prints
///   none.
class TfrmPrintBarCode : public framework::TfrmCommonBase
{
    Q_OBJECT
public:
    explicit TfrmPrintBarCode(QWidget *parent = nullptr);
    ~TfrmPrintBarCode() override;

    framework::EntryGrid *grid() const { return m_grid; }
    framework::RowSet &lines() { return m_entry; }
    QMenu *printMenu() const { return m_printMenu; }
    QToolButton *toolButton(const QString &name) const;

    /// Fills a line with a goods; false when the goods is gone.
    bool fillGoods(int row, int goodsId);
    /// The look-up of a typed code (see the class comment).
    bool lookupGoods(int row, const QString &text);
    void deleteLine();
    /// The label rows of the sheet: one per label.
    framework::RowSet printRows() const;
    /// The module's templates, "标准样式" when there is none, and
    /// "设计报表...".
    void rebuildPrintMenu();

    QByteArray standardTemplate() override;

protected:
    void InitView() override;
    void PrintMenuClick(QAction *item) override;
    framework::ReportSources reportSources() override;
    /// A list's size: three quarters of the screen.
    QSize preferredWindowSize(const QRect &available) override;

private:
    bool openGoodsSelector(int row, const QString &text);
    void clearLine(int row);

    QToolBar *m_toolBar;
    QMenu *m_printMenu;
    framework::EntryGrid *m_grid;
    framework::RowSet m_entry;
};

} // namespace zg::printing
