#pragma once

#include "framework/condition.h"
#include "framework/ui/tfrmcommonbase.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class QToolButton;

namespace zg::framework {

/// The query condition dialog: the operator picks a field of the module's
/// query definition, an operator and a value, adds rows, and on OK the rows
/// become the condition of the form's view and a caption. The rows belong to
/// the opening form: the dialog edits a copy and hands it back on OK, so a
/// cancel leaves them as they were.
class TfrmCondition : public TfrmDialogBase
{
    Q_OBJECT
public:
    explicit TfrmCondition(QWidget *parent = nullptr);

    /// The fields offered (Q_QueryField rows of the module's definition).
    void setFields(const QList<QueryField> &fields);
    /// The rows defined so far.
    void setRows(const ConditionRows &rows);
    const ConditionRows &rows() const { return m_rows; }

    /// True after a successful OK.
    bool ok() const { return m_ok; }
    /// The condition and caption built on OK.
    const BuiltCondition &result() const { return m_result; }

    QComboBox *fieldChoice() const { return m_field; }
    QComboBox *operatorChoice() const { return m_operator; }
    QLineEdit *valueEdit() const { return m_value; }
    QToolButton *pickButton() const { return m_pick; }
    QComboBox *valueList() const { return m_list; }
    QLineEdit *startEdit() const { return m_start; }
    QLineEdit *endEdit() const { return m_end; }
    QTableWidget *grid() const { return m_grid; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *arrowButton() const { return m_arrow; }
    QPushButton *deleteButton() const { return m_delete; }
    QPushButton *resetButton() const { return m_reset; }
    QPushButton *okButton() const { return m_okButton; }
    QPushButton *cancelButton() const { return m_cancel; }

public slots:
    void addCondition();
    void deleteCondition();
    void resetConditions();
    void confirm();

private:
    void fieldChosen(int index);
    void pickValue();
    void refreshGrid();
    const QueryField *currentField() const;

    QList<QueryField> m_fields;
    ConditionRows m_rows;
    BuiltCondition m_result;
    bool m_ok = false;
    QString m_pickedId;

    QComboBox *m_field;
    QComboBox *m_operator;
    QStackedWidget *m_valuePages;
    QLineEdit *m_value;
    QToolButton *m_pick;
    QComboBox *m_list;
    QLineEdit *m_start;
    QLineEdit *m_end;
    QTableWidget *m_grid;
    QPushButton *m_arrow, *m_add, *m_delete, *m_reset, *m_okButton, *m_cancel;
};

/// Runs the condition dialog of a module: reads its query definition
/// (Q_ModuleQuery, Q_QueryField), shows the dialog over `parent` with the
/// form's rows, and on OK stores the rows back and the built condition in
/// `out`. Returns false after cancel or a database error (the caller keeps
/// its condition); an empty condition means "1=1" to the caller.
bool RunConditionDialog(QWidget *parent, db::Connection &c, const QString &moduleCode, ConditionRows &rows,
                        BuiltCondition *out);

} // namespace zg::framework
