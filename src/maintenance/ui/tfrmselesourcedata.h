#pragma once

#include "framework/ui/tfrmcommonbase.h"
#include "maintenance/importsource.h"

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace zg::maintenance {

/// The source chooser of the base-data import: the kind of source, the
/// file (with a file dialog through chooseFile, Alt+↓ in the field) or the
/// database and its server. "确定" opens the source; a source that cannot be
/// opened is reported ("无法打开指定的数据源！请确认输入是否正确。" and the
/// reason, empty caption) and the name is selected for correction. After
/// acceptance takeSource() hands the open source over.
class TfrmSeleSourceData : public framework::TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmSeleSourceData(QWidget *parent = nullptr, db::Connection *current = nullptr);
    ~TfrmSeleSourceData() override;

    std::unique_ptr<ImportSource> takeSource() { return std::move(m_source); }
    /// What the operator chose, for the import window's caption.
    QString description() const { return m_description; }

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void kindChanged();
    void chooseFile();
    void openSource();
    SourceSpec spec() const;

    db::Connection *m_current;
    QComboBox *m_kind;
    QLabel *m_nameLabel;
    QLineEdit *m_name;
    QPushButton *m_browse;
    QComboBox *m_accountSets;
    QLineEdit *m_host;
    QSpinBox *m_port;
    QLineEdit *m_user;
    QLineEdit *m_password;
    QList<QWidget *> m_serverRows;
    QPushButton *m_ok;
    std::unique_ptr<ImportSource> m_source;
    QString m_description;
};

} // namespace zg::maintenance
