#pragma once

#include "db/decimal.h"
#include "framework/rowset.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace zg::printing {

/// The makes of shop scales whose PLU import reads our goods file. Each has
/// its own line layout, file extension and save-dialog filter.
enum class ScaleModel { Toledo, Dingjian, DigiSm80, Taihang, Ishida };

/// What the model drop-down shows, in its order: "托利多" (the default),
/// "顶尖", "DIGI SM-80", "太航", "石田".
QStringList scaleModelNames();
/// The model a drop-down text names; nothing for an empty or unknown text.
std::optional<ScaleModel> scaleModelOf(const QString &name);
/// ".txt", ".csv" or ".scl".
QString scaleFileExtension(ScaleModel m);
/// The save dialog's filter ("Files (*.csv)", "Files (*.scl)" or
/// "Text files (*.txt)", with the pattern in Qt's form).
QString scaleFileFilter(ScaleModel m);

/// One goods of the export: its code, name and sale price (SPrice1; a
/// goods without a price exports 0).
struct ScaleGoods
{
    QString code;
    QString name;
    Price price;
};

/// The text line of one goods (without its line end): C the code, N the
/// name, P the price without trailing zeros ("12.5"), P7 the price as
/// "00000.00" without the point ("0001250"), P5 the whole-number part of
/// that ("00012"). `position` counts the goods in the list from 1 (the
/// "顶尖" layout numbers its lines).
QString scaleLine(ScaleModel m, int position, const ScaleGoods &g);

/// Every line of a scale file ends with CR, then CR LF: the layout the
/// scales' import programs expect.
inline constexpr const char *kScaleLineEnd = "\r\r\n";

/// The outcome of building a scale file.
struct ScaleFile
{
    QByteArray bytes;     ///< the file's content, in GB18030 (the ANSI code page of Chinese Windows)
    int lines = 0;        ///< goods written
    int badRow = -1;      ///< position (0-based) of a goods whose code is not a number; -1: none
};

/// The file for `goods` in list order. Goods whose code is not five
/// characters long are left out (they still count for the "顶尖"
/// numbering). A code that is not made of digits stops the build at that
/// goods: `badRow` says which, and the caller writes no file. Throws
/// std::runtime_error when the system cannot convert to GB18030.
ScaleFile buildScaleFile(ScaleModel m, const QList<ScaleGoods> &goods);

/// The goods a scale can take from the rows a goods list shows (columns of
/// B_Goods): those whose code has five characters, in list order, with the
/// columns GoodsId, Code, BarCode, Name, Unit1, SPrice1, CPrice.
framework::RowSet scaleExportRows(const framework::RowSet &goodsList);
/// The export's goods from rows with Code, Name and SPrice1, in row order.
QList<ScaleGoods> scaleGoodsOf(const framework::RowSet &rows);

/// The texts of the scale export.
namespace scalemsg {
QString note();        ///< the note under the grid ("说明：请先在货品资料中查找出电子秤货品，...")
QString nothing();     ///< "没有可以导出的数据！"
QString noModel();     ///< "请选择电子秤型号！"
QString badCode(const QString &code); ///< "导出失败！货品代码有非数字编码。电子秤货品代码只能用数字编码。" and the code
QString done();        ///< "导出电子秤数据成功！"
QString saveTitle();   ///< "保存导出文件"
} // namespace scalemsg

} // namespace zg::printing
