#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <stdexcept>

namespace zg::printing {

/// A template that cannot be read or run: the message is for the operator.
class ReportError : public std::runtime_error
{
public:
    explicit ReportError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

enum class BandType {
    ReportTitle,
    PageHeader,
    ColumnHeader,
    GroupHeader,
    MasterData,
    GroupFooter,
    PageFooter,
    Summary,
};

enum class ItemType { Text, Line, Rect, Barcode };

/// One object on a band. Positions and sizes are in millimetres from the
/// band's top left corner.
struct ReportItem
{
    ItemType type = ItemType::Text;
    double x = 0, y = 0, w = 30, h = 6;
    /// Text with [expression] parts; for a bar code the data to encode.
    QString text;
    QString fontFamily;      ///< empty: the program's font
    double fontSize = 10;    ///< points
    bool bold = false;
    bool italic = false;
    /// "left", "center" or "right".
    QString align = QStringLiteral("left");
    bool frame = false;      ///< a box around a text
    bool wordWrap = false;
    /// Display format of a single value: "0.00", "#,##0.00" for numbers,
    /// "yyyy-MM-dd" for dates; empty: the value as it is.
    QString format;
    double lineWidth = 0.2;  ///< mm, for lines, rectangles and frames
    /// Bar codes: "code128", "ean13", "code39", "qr".
    QString symbology = QStringLiteral("code128");
    bool showText = true;    ///< bar codes: the human-readable line

    bool operator==(const ReportItem &) const = default;
};

struct ReportBand
{
    BandType type = BandType::MasterData;
    double height = 8; ///< mm
    /// Group bands: the expression whose change starts a new group.
    QString group;
    QList<ReportItem> items;

    bool operator==(const ReportBand &) const = default;
};

/// A banded print template: page, bands and their objects. Read from and
/// written to a readable JSON text (docs/printing.md); the same bytes are
/// M_Report.RptData and the content of a template file.
struct ReportTemplate
{
    static constexpr int kVersion = 1;

    double pageWidth = 210, pageHeight = 297;   ///< mm
    double marginLeft = 10, marginTop = 10, marginRight = 10, marginBottom = 10;
    /// Labels: columns of master bands across the page (1: one per line).
    int columns = 1;
    /// Variables the template defines with their expressions; a form's own
    /// value of the same name wins ("GroupByStr" sorts the rows).
    QList<QPair<QString, QString>> variables;
    QList<ReportBand> bands;

    bool operator==(const ReportTemplate &) const = default;

    /// The band of a kind, nullptr when the template has none.
    const ReportBand *band(BandType t) const;
    ReportBand *band(BandType t);

    /// Reads a template. Throws ReportError with "打印模板已损坏……" for bytes
    /// that are not a template of ours (damaged or foreign files).
    static ReportTemplate fromBytes(const QByteArray &bytes);
    /// Writes the template as indented JSON text (UTF-8), keys in a fixed
    /// order, so equal templates give equal bytes.
    QByteArray toBytes() const;
};

QString bandTypeName(BandType t);
/// The operator's name of a band kind ("主数据" ...).
QString bandCaption(BandType t);
QList<BandType> allBandTypes();

} // namespace zg::printing
