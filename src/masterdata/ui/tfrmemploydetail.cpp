/*
 * Adds a department drop-down to the employee reference dialog. The box is refilled from the
 * database each time a record is shown, and the chosen department's id is written into the DptId
 * field.
 */
#include "tfrmemploydetail.h"

#include "db/connection.h"
#include "db/dberror.h"

#include <QComboBox>
#include <QSignalBlocker>

namespace zg::masterdata {

TfrmEmployDetail::TfrmEmployDetail(QWidget *parent) : TfrmReferenceDetail(Reference::Employ, parent)
{
    m_department = new QComboBox(this);
    m_department->setObjectName(QStringLiteral("cbDepartment"));
    wrapEditor(QStringLiteral("DptId"), {m_department}, true);
    // activated is emitted only when the user picks an entry, so refilling or reselecting the box
    // in ShowExtras never writes DptId.
    connect(m_department, &QComboBox::activated, this,
            [this](int index) { putField(QStringLiteral("DptId"), m_department->itemData(index)); });
}

void TfrmEmployDetail::ShowExtras()
{
    // Blocks the box's signals while it is cleared, refilled and repositioned.
    const QSignalBlocker block(m_department);
    m_department->clear();
    // Without a connection the box stays empty, so any stored DptId shows no selection.
    if (connection()) {
        try {
            for (const DepartmentChoice &d : departmentChoices(*connection()))
                m_department->addItem(d.name, d.id);
        } catch (const db::DbError &) {
            // Without the list the department stays as it is.
        }
    }
    const QVariant id = value(QStringLiteral("DptId"));
    // findData gives -1 when the stored id is not among the loaded departments, so an unknown,
    // null or unloadable DptId shows an empty box rather than a wrong department.
    m_department->setCurrentIndex(id.isNull() ? -1 : m_department->findData(id.toInt()));
    // EditMode 2 leaves the box read-only; in mode 0 focus also moves to the Code field.
    m_department->setEnabled(EditMode() != 2);
    if (EditMode() == 0)
        focusField(QStringLiteral("Code"));
}

} // namespace zg::masterdata
