#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace zg::maintenance {

/// Which file dialog the maintenance windows ask for.
enum class FileDialogKind { Open, Save };

/// Asks for a file name (dialog kind, title, filter such as
/// "备份文件 (*.dat)"); empty when the operator cancels. The desktop program
/// shows Qt's file dialog (in Chinese through the translations loaded at
/// start-up); tests replace it.
using FileChooser =
    std::function<QString(QWidget *parent, FileDialogKind kind, const QString &title, const QString &filter)>;

/// Replaces the chooser; an empty function restores the file dialogs.
/// Returns the previous chooser.
FileChooser setFileChooser(FileChooser chooser);
/// Runs the current chooser.
QString chooseFile(QWidget *parent, FileDialogKind kind, const QString &title, const QString &filter);

} // namespace zg::maintenance
