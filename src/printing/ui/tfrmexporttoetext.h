#pragma once

#include "framework/rowset.h"
#include "framework/ui/tfrmcommonbase.h"

#include <functional>

class QComboBox;

namespace zg::printing {

/// "导出电子秤文件格式": the goods of the goods list with five-character
/// codes, written to the PLU file of a shop scale. The operator removes the
/// goods not to export ("删除行", Alt+L), chooses the scale model and
/// exports ("导出", Alt+E: a save dialog with the model's extension). The
/// file is written whole or not at all: a goods code that is not made of
/// digits refuses the export and leaves any earlier file as it was.
class TfrmExportToEText : public framework::TfrmDialogBase
{
    Q_OBJECT
public:
    explicit TfrmExportToEText(QWidget *parent = nullptr);

    /// The goods the list shows (B_Goods columns); those with five-character
    /// codes are offered. `showCost`: the cost column shows the figure, else
    /// "******".
    void setGoods(const framework::RowSet &goodsList, bool showCost);

    framework::DbGrid *grid() const { return m_grid; }
    QComboBox *modelBox() const { return m_model; }
    const framework::RowSet &rows() const { return m_rows; }

    /// Where the file goes: asks with a save dialog by default; tests
    /// replace it. Returns an empty path when the operator cancelled.
    using FileChooser = std::function<QString(QWidget *parent, const QString &title, const QString &filter,
                                              const QString &extension)>;
    void setFileChooser(FileChooser chooser) { m_chooser = std::move(chooser); }

public slots:
    void deleteLine();
    /// Writes the file; true when it was written.
    bool exportFile();

private:
    framework::RowSet m_rows;
    framework::DbGrid *m_grid;
    QComboBox *m_model;
    FileChooser m_chooser;
};

} // namespace zg::printing
