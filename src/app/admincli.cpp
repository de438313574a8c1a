#include "admincli.h"

#include "accountregistry.h"
#include "accountsets.h"
#include "bills/check.h"
#include "bills/stress.h"
#include "db/backup.h"
#include "db/connection.h"
#include "db/dbutils.h"
#include "db/dialect.h"
#include "db/schema.h"
#include "db/showmsg.h"
#include "framework/billno.h"

#include <QFileInfo>
#include <QSet>
#include <algorithm>

namespace zg::app {

using db::Connection;
using db::DbError;
using db::ServerSettings;

namespace {

const char *kUsage =
    "usage: zhanggui-admin [--sqlite DIR | --pg HOST[:PORT] --user LOGIN | --ini FILE] COMMAND\n"
    "commands:\n"
    "  accounts list                 AccSetID<TAB>AccSetName<TAB>DBName<TAB>IsPos\n"
    "  accounts create NAME DBNAME   create and register an account set\n"
    "  accounts delete DBNAME        drop an account set and its registry row\n"
    "  demo                          create the demo account set unless present\n"
    "  backup DBNAME FILE            write an account set into a backup file\n"
    "  restore FILE DBNAME           create or replace an account set from a backup\n"
    "  tables DBNAME                 table<TAB>rowcount for every table\n"
    "  billno DBNAME KIND [COUNT]    draw COUNT (default 1) bill numbers of a kind, one per line\n"
    "  check DBNAME                  recompute stock, orders, returns and balances from the bills;\n"
    "                                one line per difference, exit 1 when there is any\n"
    "  post DBNAME COUNT SEED        save COUNT purchase and sales bills of the first goods,\n"
    "                                drawn from SEED; one line per saved bill number\n"
    "The PostgreSQL password is read from the environment variable ZG_PASSWORD.\n";

bool parseConnection(QStringList &args, ServerSettings *s, QString *error)
{
    bool chosen = false;
    QString user;
    bool pg = false;
    while (!args.isEmpty() && args.first().startsWith(QLatin1String("--"))) {
        const QString opt = args.takeFirst();
        if (args.isEmpty()) {
            *error = QStringLiteral("%1 needs a value").arg(opt);
            return false;
        }
        const QString value = args.takeFirst();
        if (opt == QLatin1String("--sqlite")) {
            s->driver = db::Driver::Sqlite;
            s->server = QFileInfo(value).absoluteFilePath();
            chosen = true;
        } else if (opt == QLatin1String("--pg")) {
            s->driver = db::Driver::Postgres;
            s->server = value;
            if (!s->serverValid()) {
                *error = QStringLiteral("--pg needs HOST or HOST:PORT with a port from 1 to 65535, not %1").arg(value);
                return false;
            }
            s->password = qEnvironmentVariable("ZG_PASSWORD");
            pg = true;
            chosen = true;
        } else if (opt == QLatin1String("--user")) {
            user = value;
        } else if (opt == QLatin1String("--ini")) {
            if (!QFileInfo::exists(value)) {
                *error = QStringLiteral("%1 does not exist").arg(value);
                return false;
            }
            *s = db::readConnectionIni(value);
            chosen = true;
        } else {
            *error = QStringLiteral("unknown option %1").arg(opt);
            return false;
        }
    }
    if (pg) {
        if (user.isEmpty()) {
            *error = QStringLiteral("--pg needs --user LOGIN");
            return false;
        }
        s->login = user;
    } else if (!user.isEmpty()) {
        *error = QStringLiteral("--user only goes with --pg");
        return false;
    }
    if (!chosen)
        *s = db::readConnectionIni(db::defaultIniPath());
    return true;
}

/// Opens the account set `dbName` on the connection settings of `c`;
/// reports on `err` when it cannot, or when the database is not an account
/// set of ours (the server's own databases, the registry, anybody else's).
bool openAccount(Connection &c, const QString &dbName, Connection &target, QTextStream &err)
{
    QString e = db::checkOurs(c, dbName);
    if (!e.isEmpty()) {
        err << e << "\n";
        return false;
    }
    if (target.open(c.settings(), dbName, &e))
        return true;
    err << "不能打开数据库 " << dbName << ": " << e << "\n";
    return false;
}

int tablesCommand(Connection &c, const QString &dbName, QTextStream &out, QTextStream &err)
{
    Connection target;
    if (!openAccount(c, dbName, target, err))
        return 1;
    // Names come from our schema, never from the database.
    QSet<QString> present;
    for (const QString &t : target.dialect().tables(target))
        present.insert(t.toLower());
    QStringList names;
    for (const db::TableDef &t : db::Schema::account().tables())
        if (present.contains(t.name.toLower()))
            names << t.name;
    std::sort(names.begin(), names.end());
    for (const QString &t : names)
        out << t << '\t'
            << target.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(target.dialect().schemaIdent(t))).toLongLong()
            << '\n';
    return 0;
}

int billNoCommand(Connection &c, const QStringList &args, QTextStream &out, QTextStream &err)
{
    bool ok = true;
    const int count = args.size() > 2 ? args[2].toInt(&ok) : 1;
    if (!ok || count < 1) {
        err << "COUNT must be a positive number\n";
        return 2;
    }
    Connection target;
    if (!openAccount(c, args[0], target, err))
        return 1;
    for (int i = 0; i < count; ++i) {
        const QString no = framework::NewBillNo(target, args[1]);
        if (no.isEmpty()) {
            err << "不能生成单据号：" << args[1] << "\n";
            return 1;
        }
        out << no << '\n';
    }
    return 0;
}

/// Prints every figure the bills do not explain and a summary; 1 when there
/// is any.
int checkCommand(Connection &c, const QString &dbName, QTextStream &out, QTextStream &err)
{
    Connection target;
    if (!openAccount(c, dbName, target, err))
        return 1;
    const QList<bills::Difference> diffs = bills::checkAccount(target);
    for (const bills::Difference &d : diffs)
        out << bills::describe(d) << '\n';
    if (diffs.isEmpty()) {
        out << "帐套 " << dbName << " 数据一致：库存、订单、退货和往来余额与单据相符\n";
        return 0;
    }
    out << "帐套 " << dbName << " 发现 " << diffs.size() << " 处不一致\n";
    return 1;
}

/// Saves a drawn mix of bills, printing each number as soon as it is
/// committed (a load or crash test reads them while it runs).
int postCommand(Connection &c, const QStringList &args, QTextStream &out, QTextStream &err)
{
    bool countOk = false, seedOk = false;
    const int count = args[1].toInt(&countOk);
    const quint32 seed = args[2].toUInt(&seedOk);
    if (!countOk || count < 1 || !seedOk) {
        err << "COUNT must be a positive number and SEED a number\n";
        return 2;
    }
    Connection target;
    if (!openAccount(c, args[0], target, err))
        return 1;
    const QString failure = bills::postStressBills(target, count, seed, [&out](const QString &billNo) {
        out << billNo << '\n';
        out.flush();
    });
    if (!failure.isEmpty()) {
        err << failure << "\n";
        return 1;
    }
    return 0;
}

/// A registry text as one field of a tab-separated line: tabs, line breaks
/// and other control characters (possible in rows written by other
/// programs) are shown as escapes.
QString listField(const QString &text)
{
    QString out;
    for (const QChar ch : text) {
        if (ch == QLatin1Char('\t'))
            out += QLatin1String("\\t");
        else if (ch == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else if (ch == QLatin1Char('\r'))
            out += QLatin1String("\\r");
        else if (ch.category() == QChar::Other_Control)
            out += QStringLiteral("\\x%1").arg(ch.unicode(), 2, 16, QLatin1Char('0'));
        else
            out += ch;
    }
    return out;
}

} // namespace

int runAdmin(const QStringList &argsIn, QTextStream &out, QTextStream &err)
{
    QStringList args = argsIn;
    ServerSettings settings;
    QString error;
    if (!parseConnection(args, &settings, &error)) {
        err << error << "\n" << kUsage;
        return 2;
    }
    if (args.isEmpty()) {
        err << kUsage;
        return 2;
    }
    const QString cmd = args.takeFirst();
    auto need = [&](int n) { return args.size() == n; };
    // Messages of the database routines go to stderr.
    const auto previous = setMsgSink([&err](const QString &text, MsgKind, const QString &) { err << text << "\n"; });
    struct Restore
    {
        MsgSink sink;
        ~Restore() { setMsgSink(sink); }
    } restoreSink{previous};

    const bool known = (cmd == QLatin1String("accounts") && !args.isEmpty()
                        && ((args[0] == QLatin1String("list") && need(1))
                            || (args[0] == QLatin1String("create") && need(3))
                            || (args[0] == QLatin1String("delete") && need(2))))
                       || (cmd == QLatin1String("demo") && need(0)) || (cmd == QLatin1String("backup") && need(2))
                       || (cmd == QLatin1String("restore") && need(2)) || (cmd == QLatin1String("tables") && need(1))
                       || (cmd == QLatin1String("billno") && (need(2) || need(3)))
                       || (cmd == QLatin1String("check") && need(1))
                       || (cmd == QLatin1String("post") && need(3));
    if (!known) {
        err << kUsage;
        return 2;
    }

    Connection c;
    if (!c.open(settings, QStringLiteral("msdb"), &error)) {
        err << "不能连接到服务器 " << settings.server << ": " << error << "\n";
        return 1;
    }
    AccountRegistry registry(settings);
    try {
        registry.connection();
        if (cmd == QLatin1String("accounts")) {
            const QString sub = args.takeFirst();
            if (sub == QLatin1String("list")) {
                for (const AccountSetInfo &a : registry.list())
                    out << a.accSetId << '\t' << listField(a.accSetName) << '\t' << listField(a.dbName) << '\t'
                        << (a.isPos ? 1 : 0) << '\n';
                return 0;
            }
            if (sub == QLatin1String("create")) {
                const CreateResult r = createAccountSet(c, registry, args[0], args[1]);
                (r.ok ? out : err) << r.message.trimmed() << "\n";
                return r.ok ? 0 : 1;
            }
            const QString why = deleteAccountSet(c, registry, args[0]);
            if (!why.isEmpty()) {
                err << why << "\n";
                return 1;
            }
            return 0;
        }
        if (cmd == QLatin1String("demo")) {
            if (EnsureDemoAccountSet(c, registry))
                out << "已创建演示帐套 " << demoAccountSetName() << " (" << kDemoDbName << ")\n";
            else
                out << "演示帐套无需创建\n";
            return 0;
        }
        if (cmd == QLatin1String("backup")) {
            if (args[1].isEmpty()) {
                err << "备份文件名不能为空\n";
                return 1;
            }
            db::backupAccountDatabase(c, args[0], QFileInfo(args[1]).absoluteFilePath());
            return 0;
        }
        if (cmd == QLatin1String("restore")) {
            const QString why = restoreAccountSet(c, registry, QFileInfo(args[0]).absoluteFilePath(), args[1]);
            if (!why.isEmpty()) {
                err << why << "\n";
                return 1;
            }
            return 0;
        }
        if (cmd == QLatin1String("billno"))
            return billNoCommand(c, args, out, err);
        if (cmd == QLatin1String("check"))
            return checkCommand(c, args[0], out, err);
        if (cmd == QLatin1String("post"))
            return postCommand(c, args, out, err);
        return tablesCommand(c, args[0], out, err);
    } catch (const DbError &e) {
        err << e.text() << "\n";
        return 1;
    } catch (const std::exception &e) {
        err << QString::fromUtf8(e.what()) << "\n";
        return 1;
    }
}

} // namespace zg::app
