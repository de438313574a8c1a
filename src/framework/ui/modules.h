#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace zg::db {
class Connection;
}

namespace zg::framework {

class TfrmCommonBase;

/// Module forms by module code. An area registers the forms it builds; the
/// main window opens a module by its code and gets a placeholder form for
/// modules that are not built yet.
class Modules
{
public:
    using Factory = std::function<TfrmCommonBase *(QWidget *parent)>;

    static void add(const QString &moduleCode, Factory factory);
    static bool isBuilt(const QString &moduleCode);
    /// Creates the module's form (or the placeholder), with its module code
    /// set and the connection handed over; the caller shows and deletes it.
    static TfrmCommonBase *create(const QString &moduleCode, db::Connection *c, QWidget *parent);
    /// create + exec + delete.
    static int open(const QString &moduleCode, db::Connection *c, QWidget *parent);
};

} // namespace zg::framework
