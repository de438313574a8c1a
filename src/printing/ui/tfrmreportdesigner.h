#pragma once

#include "framework/reportsources.h"
#include "framework/ui/tfrmcommonbase.h"
#include "printing/reporttemplate.h"

#include <QHash>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QListWidget;

namespace zg::printing {

class DesignCanvas;

/// The visual designer: the template's bands one under another with their
/// objects; the form's fields and the report variables to drop in; the
/// selected object's properties. Mouse: click selects, drag moves, the
/// corner handle resizes. Keys on the page: arrows move by the grid
/// (1 mm), Shift+arrows resize, Del deletes, Ctrl+Z undoes, Ins adds a text
/// bound to the chosen field; Ctrl+S saves, F9 previews with the form's
/// rows, Esc closes (asking when there are unsaved changes).
class TfrmReportDesigner : public framework::TfrmBase
{
    Q_OBJECT
public:
    TfrmReportDesigner(const ReportTemplate &t, const QString &name, const framework::ReportSources &data,
                       QWidget *parent = nullptr);

    ReportTemplate reportTemplate() const;
    DesignCanvas *canvas() const { return m_canvas; }
    QListWidget *fieldList() const { return m_fields; }
    /// Called after the owner stored the template.
    void markSaved();
    bool isModified() const { return m_modified; }

    void addItem(ItemType type, const QString &text);
    /// Shows the fields with their captions ("货品编码  Code"): field name
    /// (lower case) to caption, from the form's view field lists.
    void setFieldCaptions(const QHash<QString, QString> &captions);
    void preview();

signals:
    /// The operator saved (Ctrl+S or 保存): the owner stores reportTemplate().
    void saveRequested();

protected:
    void done(int r) override;

private:
    void showProperties();
    void propertiesEdited();

    DesignCanvas *m_canvas;
    QListWidget *m_fields;
    QComboBox *m_band;
    QDoubleSpinBox *m_bandHeight;
    QLineEdit *m_text;
    QLineEdit *m_format;
    QDoubleSpinBox *m_x, *m_y, *m_w, *m_h, *m_fontSize;
    QCheckBox *m_bold, *m_frame;
    QComboBox *m_align;
    framework::ReportSources m_data;
    QString m_name;
    bool m_modified = false;
    bool m_loading = false;
};

} // namespace zg::printing
