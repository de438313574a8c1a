/*
 * Shows a read-only grid of recipients (name, phone, status) with a count label and a close
 * button. The dialog owns the RowSet the grid displays. setRecipients replaces the rows and
 * updates the count. The destructor detaches the grid before that set is destroyed.
 */
#include "tfrmsmssendlist.h"

#include "framework/ui/dbgrid.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zg::masterdata {

namespace {

// Builds a read-only grid column definition from an item number, a field name, a caption and a
// width.
framework::FieldDef column(int item, const char *field, const char *caption, int width)
{
    framework::FieldDef f;
    f.itemNo = item;
    f.fieldName = QString::fromUtf8(field);
    f.cFieldName = QString::fromUtf8(caption);
    f.fWidth = width;
    f.isReadOnly = true;
    return f;
}

} // namespace

TfrmSmsSendList::TfrmSmsSendList(QWidget *parent) : TfrmDialogBase(parent)
{
    setObjectName(QStringLiteral("frmSmsSendList"));
    setWindowTitle(QStringLiteral("短信发送列表"));
    auto *layout = new QVBoxLayout(this);
    // The column names are set with no rows so the grid can build its columns now; setRecipients
    // reuses them through columns().
    m_rows.setData({QStringLiteral("Name"), QStringLiteral("Phone"), QStringLiteral("Status")}, {});
    m_grid = new framework::DbGrid(this);
    m_grid->setObjectName(QStringLiteral("gdSendList"));
    m_grid->setRowSet(&m_rows);
    m_grid->BuildGridColumns(
        {column(1, "Name", "名称", 160), column(2, "Phone", "手机号码", 120), column(3, "Status", "状态", 80)});
    layout->addWidget(m_grid, 1);
    auto *buttons = new QHBoxLayout;
    auto *count = new QLabel(this);
    count->setObjectName(QStringLiteral("lblCount"));
    buttons->addWidget(count, 1);
    auto *close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    // Keeps the button from becoming the dialog's default button, so Enter does not close the list
    // by accident.
    close->setAutoDefault(false);
    // Closing only rejects the dialog; nothing here ever accepts it.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    resize(420, 360);
}

TfrmSmsSendList::~TfrmSmsSendList()
{
    // The grid's model refers to the set; let it go first.
    m_grid->setRowSet(nullptr);
}

void TfrmSmsSendList::setRecipients(const QList<SmsRecipient> &list)
{
    QList<QVariantList> rows;
    for (const SmsRecipient &r : list)
        rows.append({r.name, r.phone, r.status});
    // Each recipient becomes one row in Name, Phone, Status order, matching the columns set in the
    // constructor.
    m_rows.setData(m_rows.columns(), rows);
    m_grid->refresh();
    // The label is found by its object name because no pointer to it is kept; three recipients
    // give "共 3 个号码".
    if (auto *count = findChild<QLabel *>(QStringLiteral("lblCount")))
        count->setText(QStringLiteral("共 %1 个号码").arg(list.size()));
}

} // namespace zg::masterdata
