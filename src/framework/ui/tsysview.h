#pragma once

#include "framework/rowset.h"
#include "framework/sysview.h"
#include "framework/ui/tfrmcommonbase.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QTableWidget;

namespace zg::framework {

class DbGrid;

/// "数据字典": the editor of the view dictionary S_VTable. The views of one
/// group are listed on the left; the right side edits the current view's
/// id, name, group, SQL text and field list. Edits stay in memory until
/// "保存" writes all of them in one transaction; "取消" drops them. Leaving
/// the SQL text after changing it offers to generate the field list from
/// the statement's columns, keeping what was set for columns that stay.
/// Deleting a view takes effect at once.
class TSysView : public TfrmCommonBase
{
    Q_OBJECT
public:
    explicit TSysView(QWidget *parent = nullptr);
    ~TSysView() override;

    /// Number of views with changes not yet saved.
    int pendingChanges() const;

protected:
    void InitView() override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    struct Draft
    {
        ViewChange change;
        bool dirty = false;
    };

    void reopenList(const QString &selectId = {});
    void currentViewChanged(int row);
    void showView();
    /// Takes the field grid's rows into the current view.
    void storeFields();
    void showFields(const FieldList &fields);
    FieldList gridFields() const;
    Draft *current();

    void idEdited(const QString &text);
    void nameEdited(const QString &text);
    void typeChosen(int index);
    void sqlEdited();
    void sqlLeft();

    void addView();
    void removeView();
    void addFieldRow();
    void deleteFieldRow();
    void save();
    void cancel();

    QList<Draft> m_views;
    int m_current = -1;
    bool m_loading = false;
    bool m_sqlChanged = false;

    QComboBox *m_group;
    QLineEdit *m_filter;
    QTableWidget *m_list;
    QLineEdit *m_id;
    QLineEdit *m_name;
    QComboBox *m_type;
    QPlainTextEdit *m_sql;
    RowSet m_fields;
    DbGrid *m_fieldGrid;
};

/// Registers the framework's own forms with the module registry: the view
/// dictionary editor under "SysView".
void registerFrameworkForms();

} // namespace zg::framework
