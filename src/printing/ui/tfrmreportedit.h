#pragma once

#include "framework/reportsources.h"
#include "framework/ui/tfrmcommonbase.h"
#include "printing/templatestore.h"

#include <QHash>

class QListWidget;

namespace zg::printing {

class TfrmReportDesigner;

/// The template manager of a module ("报表编辑"): the module's templates
/// with 新增 (F2, from a copy of the current one or empty), 修改 (F3),
/// 删除 (F5; "标准样式" is protected), 改名 (Ctrl+E), 导入 (Alt+I), 导出
/// (Alt+E) and 退出 (Esc). Designs reach M_Report only when the designer
/// saves; a new template whose designer closes unsaved is discarded.
class TfrmReportEdit : public framework::TfrmDialogBase
{
    Q_OBJECT
public:
    explicit TfrmReportEdit(QWidget *parent = nullptr);

    /// The printing form's module, its data (fields and rows for the
    /// designer's list and preview) and its built-in standard template.
    void setSource(const QString &moduleCode, const framework::ReportSources &data, const QByteArray &standard);

    QListWidget *list() const { return m_list; }
    /// The designer while it is open (tests drive it), else nullptr.
    TfrmReportDesigner *designer() const { return m_designer; }
    int currentRptId() const;
    void reload();

    // The actions; the buttons and shortcuts run them.
    void newReport();
    void editReport();
    void deleteReport();
    void renameReport();
    void importFrom(const QString &path);
    void exportTo(const QString &path);

protected:
    void InitView() override;

private:
    /// Opens the designer on `t`; saving writes row `rptId` (0: a new row).
    void design(const QByteArray &bytes, const QString &name, int rptId);
    /// Field name (lower case) to caption from the module's view field lists.
    QHash<QString, QString> fieldCaptions() const;

    QString m_module;
    framework::ReportSources m_data;
    QByteArray m_standard;
    QListWidget *m_list;
    QList<StoredTemplate> m_rows;
    TfrmReportDesigner *m_designer = nullptr;
};

} // namespace zg::printing
