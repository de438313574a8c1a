/*
 * Keeps one replaceable file chooser for the maintenance windows and falls back to Qt's open or
 * save dialog when none is set.
 */
#include "filechooser.h"

#include <QFileDialog>
#include <utility>

namespace zg::maintenance {

namespace {
FileChooser &current()
{
    // Function-local static, created on first use.
    static FileChooser chooser;
    return chooser;
}
} // namespace

FileChooser setFileChooser(FileChooser chooser)
{
    return std::exchange(current(), std::move(chooser));
}

QString chooseFile(QWidget *parent, FileDialogKind kind, const QString &title, const QString &filter)
{
    // An empty function counts as no chooser.
    if (current())
        return current()(parent, kind, title, filter);
    if (kind == FileDialogKind::Save)
        return QFileDialog::getSaveFileName(parent, title, QString(), filter);
    return QFileDialog::getOpenFileName(parent, title, QString(), filter);
}

} // namespace zg::maintenance
