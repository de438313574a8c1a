#pragma once

#include "framework/ui/tfrmcommonbase.h"
#include "maintenance/baseimport.h"

#include <memory>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QTabWidget;

namespace zg::maintenance {

/// 导入基础数据: brings master data and opening stock into the account set
/// from a sheet, an Access table or another database's table. "打开" asks
/// for the source (TfrmSeleSourceData) and lists its tables in "导出表";
/// the chosen table is shown, its columns are mapped to the fields of the
/// kind chosen in "导入表" automatically by caption and by hand in the grid
/// "数据转换对应" (Ins adds a row, Ctrl+Del or the context menu "删除行"
/// removes one, F2 or typing opens a cell's choices); "预览" shows the first
/// rows as they would be imported and why a row would be refused; "导入"
/// imports in one transaction and writes every row's outcome into
/// "信息窗口". A source check that fails shows the rows concerned, which can
/// be corrected in the grid before importing again.
class TfrmImportBaseData : public framework::TfrmCommonBase
{
    Q_OBJECT
public:
    explicit TfrmImportBaseData(QWidget *parent = nullptr);
    ~TfrmImportBaseData() override;

    /// The mapping as the grid holds it (rows with both names filled).
    Mapping mapping() const;

protected:
    void InitView() override;
    bool eventFilter(QObject *o, QEvent *e) override;
    QSize preferredWindowSize(const QRect &available) override;

private:
    void openSource();
    void loadTable();
    void targetChanged();
    void runAutoMapping();
    void addMappingRow();
    void deleteMappingRow();
    void mappingEdited(int row, int column);
    void refreshPreview();
    void runImport();
    void showSourceRows(const QList<int> &only);
    void log(const QString &line);

    QComboBox *m_target;
    QComboBox *m_table;
    QLabel *m_sourceLabel;
    QPushButton *m_open;
    QPushButton *m_import;
    QPushButton *m_close;
    QTableWidget *m_sourceGrid;
    QTableWidget *m_mapGrid;
    QTableWidget *m_preview;
    QPlainTextEdit *m_log;
    QTabWidget *m_tabs;
    QProgressBar *m_progress;

    std::unique_ptr<ImportSource> m_source;
    SourceTable m_data;
    QList<TargetField> m_fields;
    bool m_filling = false;
};

} // namespace zg::maintenance
