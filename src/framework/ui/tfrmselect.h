#pragma once

#include "framework/lookup.h"
#include "framework/ui/tfrmcommonbase.h"

#include <QHash>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace zg::framework {

class RowSetTableModel;

/// What "新增(&A)" does in a selection dialog of one kind: the area that owns
/// the entity opens its edit dialog in new mode (modally, over `parent`).
using SelectAddHandler = std::function<void(QWidget *parent, db::Connection &c)>;
/// Registers the "新增(&A)" handler of a kind (empty: none); the button is
/// enabled only for kinds that have one.
void setSelectAddHandler(SelectKind kind, SelectAddHandler handler);

/// The caption of a kind's selection dialog ("选择货品", ...).
QString selectCaption(SelectKind kind);
/// The column captions of a kind's list, by column name.
QHash<QString, QString> selectColumnCaptions(SelectKind kind);

/// The dialog in which the operator picks one record when a typed code does
/// not identify it: a read-only list of the candidates (at most 200 rows
/// while nothing filters it, with a hint saying so), a filter choice and
/// value, and the buttons "新增(&A)", "查找(&F)", "选中(&S)", "退出(&X)".
/// The caller sets the request and the connection, runs it modally and reads
/// Selected() and SelectedCode().
class TfrmSelect : public TfrmDialogBase
{
    Q_OBJECT
public:
    explicit TfrmSelect(QWidget *parent = nullptr);
    ~TfrmSelect() override;

    /// The list, its code and name columns and the initial filters; also
    /// sets the caption, the column captions and the filter choices of the
    /// request's kind.
    void setRequest(const SelectRequest &r);
    const SelectRequest &request() const { return m_request; }

    bool Selected() const { return m_selected; }
    QString SelectedCode() const { return m_selectedCode; }

    QTableView *grid() const { return m_grid; }
    QComboBox *filterChoice() const { return m_filter; }
    QLineEdit *valueEdit() const { return m_value; }
    QLabel *hintLabel() const { return m_hint; }
    QPushButton *addButton() const { return m_btnAdd; }
    QPushButton *findButton() const { return m_btnFind; }
    QPushButton *pickButton() const { return m_btnPick; }
    QPushButton *exitButton() const { return m_btnExit; }
    /// Rows in the list.
    int rowCount() const;

public slots:
    /// Lists the rows whose chosen column holds the value typed.
    void find();
    /// Takes the current row (when the list has rows) and closes.
    void pick();

protected:
    void InitView() override;

private:
    void addNew();
    void open(const SelectQuery &q);

    SelectRequest m_request;
    SelectQuery m_lastQuery;
    bool m_selected = false;
    QString m_selectedCode;
    bool m_hasQuery = false;

    QTableView *m_grid = nullptr;
    QComboBox *m_filter = nullptr;
    QLineEdit *m_value = nullptr;
    QLabel *m_hint = nullptr;
    QPushButton *m_btnAdd = nullptr;
    QPushButton *m_btnFind = nullptr;
    QPushButton *m_btnPick = nullptr;
    QPushButton *m_btnExit = nullptr;
    RowSetTableModel *m_model = nullptr;
};

} // namespace zg::framework
