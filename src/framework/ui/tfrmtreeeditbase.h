#pragma once

#include "framework/masterlist.h"
#include "framework/ui/tfrmcommonbase.h"

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace zg::framework {

class TfrmTypeEdit;

/// The editor of a type tree (goods types, client types, areas, ...): the
/// rows of a type table whose codes grow by a fixed width per level
/// (LevelFormat "33333": 001, 001001, ...), shown as a tree under a root.
///
/// "新增(F2)" adds a child under the selected node with the next free code
/// of its level, "修改(F3)" renames, "删除(F5)" deletes a node without
/// children that no master record uses (the usages the derived tree
/// declares), "导出" writes the table to an .xlsx file. Used as a picker
/// (setPickerMode), a double click, Enter or "确定" on a node gives its code
/// and name and closes; as an editor, "确定" only closes. "退出" clears the
/// selection.
class TfrmTreeEditBase : public TfrmDialogBase
{
    Q_OBJECT
public:
    explicit TfrmTreeEditBase(QWidget *parent = nullptr);

    void setTableName(const QString &table) { m_table = table; }
    QString tableName() const { return m_table; }
    void setLevelFormat(const QString &format) { m_levelFormat = format; }
    QString LevelFormat() const { return m_levelFormat; }
    void setRootCaption(const QString &caption) { m_rootCaption = caption; }
    QString rootCaption() const { return m_rootCaption; }
    /// Master-data columns that hold this tree's codes: a used type is not
    /// deleted ("该资料已发生了业务关系,不能删除！").
    void setUsages(const QList<TypeUsage> &usages) { m_usages = usages; }
    void setPickerMode(bool on) { m_picker = on; }
    bool pickerMode() const { return m_picker; }

    QString SelectedCode() const { return m_selectedCode; }
    QString SelectedName() const { return m_selectedName; }

    QTreeWidget *tree() const { return m_tree; }
    QTreeWidgetItem *rootNode() const;
    /// The node holding a code (the root for the empty code), or nullptr.
    QTreeWidgetItem *nodeOf(const QString &code) const;
    static QString codeOf(const QTreeWidgetItem *node);

    QPushButton *newButton() const { return m_btnNew; }
    QPushButton *editButton() const { return m_btnEdit; }
    QPushButton *deleteButton() const { return m_btnDel; }
    QPushButton *okButton() const { return m_btnOK; }
    QPushButton *exitButton() const { return m_btnExit; }
    QPushButton *exportButton() const { return m_btnExport; }

public slots:
    /// Reads the table and rebuilds the tree.
    void loadTree();
    void addType();
    void editType();
    void deleteType();
    void exportTypes();

protected:
    void InitView() override;
    bool eventFilter(QObject *o, QEvent *e) override;
    /// The code/name dialog; derived trees with more columns return theirs.
    virtual TfrmTypeEdit *createTypeEdit();
    /// Values of the further columns of a new type.
    virtual QVariantMap newTypeDefaults() const { return {}; }

private:
    void pick(QTreeWidgetItem *node);
    void confirm();
    QTreeWidgetItem *addNode(QTreeWidgetItem *parent, const QString &code, const QString &name);

    QString m_table;
    QString m_levelFormat = kTypeLevelFormat;
    QString m_rootCaption;
    QList<TypeUsage> m_usages;
    bool m_picker = false;
    QString m_selectedCode;
    QString m_selectedName;

    QTreeWidget *m_tree;
    QPushButton *m_btnNew, *m_btnEdit, *m_btnDel, *m_btnOK, *m_btnExit, *m_btnExport;
};

} // namespace zg::framework
