#include "admincli.h"

#include "accountregistry.h"
#include "accountsets.h"
#include "bills/billengine.h"
#include "bills/billjson.h"
#include "bills/businessgenerator.h"
#include "bills/check.h"
#include "bills/postingbench.h"
#include "bills/stress.h"
#include "db/accountdatabase.h"
#include "db/backup.h"
#include "db/connection.h"
#include "db/tsv.h"
#include "db/dbutils.h"
#include "db/dialect.h"
#include "db/schema.h"
#include "db/showmsg.h"
#include "db/upgrade.h"
#include "framework/billno.h"
#include "upgradecheck.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlRecord>
#include <algorithm>
#include <memory>
#include <optional>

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
    "  upgrade DBNAME [FILE]         upgrade an account set of an earlier version to this program's,\n"
    "                                after a backup into FILE (default: a new file in the folder\n"
    "                                ZhangguiBackups of the user's data folder); all or nothing\n"
    "  post DBNAME COUNT SEED        save COUNT purchase and sales bills of the first goods,\n"
    "                                drawn from SEED; one line per saved bill number\n"
    "  post DBNAME FILE.json         save the bills of a JSON file (one bill or a list, all or none;\n"
    "                                see docs/examples/bills.json); one line per saved bill number\n"
    "  delete-bill DBNAME KIND BILLNO  delete a stored bill, taking back what it posted\n"
    "  reverse DBNAME KIND BILLNO    save the red reversal of a stored bill; prints its number\n"
    "                                KIND: BOrder Buy BReturn SOrder Sale1 Sale2 SReturn Move Check Combine\n"
    "  sql DBNAME \"SELECT ...\"       run one query read-only; a header line of the column names and\n"
    "                                the rows, tab-separated (NULL empty; \\t \\n \\r \\\\ escaped)\n"
    "  generate DBNAME --goods N --clients N --suppliers N --bills N --lines L\n"
    "                                create an account set and fill it with generated master data\n"
    "                                and N bills posted through the bill engine\n"
    "  bench post DBNAME --kind Buy|Sale1 --bills N --lines L\n"
    "                                time N bills of L lines saved through the engine; the last\n"
    "                                line is \"bills/s: X\"\n"
    "The PostgreSQL password is read from the environment variable ZG_PASSWORD.\n";

/// The operator named on bills the tool saves, deletes or reverses: the
/// system manager every account set starts with.
const QString kToolOperator = QStringLiteral("系统管理员");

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

/// Backs up and upgrades an account set of an earlier version; 0 also when
/// it is of this program's version already.
int upgradeCommand(Connection &c, const QStringList &args, QTextStream &out, QTextStream &err)
{
    const QString dbName = args[0];
    Connection target;
    if (!openAccount(c, dbName, target, err))
        return 1;
    const double version = db::accountVersion(target);
    switch (db::versionState(version)) {
    case db::VersionState::Current:
        out << "帐套 " << dbName << " 已是当前版本 " << db::versionText(version) << "\n";
        return 0;
    case db::VersionState::Newer:
    case db::VersionState::Unknown:
        // The upgrade refuses these with its reason.
        break;
    case db::VersionState::Older: {
        QString file = args.value(1);
        if (file.isEmpty()) {
            const QString folder = defaultUpgradeBackupFolder();
            if (!QDir().mkpath(folder)) {
                err << "不能建立备份文件夹 " << folder << "\n";
                return 1;
            }
            file = QDir(folder).filePath(QStringLiteral("%1-%2-升级前-%3.dat")
                                             .arg(dbName, db::versionText(version),
                                                  QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"))));
        }
        file = QFileInfo(file).absoluteFilePath();
        db::backupAccountDatabase(c, dbName, file);
        out << "已备份到 " << file << "\n";
        break;
    }
    }
    db::upgradeAccountDatabase(target, [&out](const QString &text) { out << text << "\n"; out.flush(); });
    out << "帐套 " << dbName << " 已从版本 " << db::versionText(version) << " 升级到版本 "
        << db::versionText(db::kSchemaVersion) << "\n";
    return 0;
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

/// `post DBNAME 3`: the count of `post DBNAME COUNT SEED` without its seed,
/// not a file to post (unless a file has that name).
bool countWithoutSeed(const QString &arg)
{
    static const QRegularExpression number(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]+")));
    return number.match(arg).hasMatch() && !QFileInfo::exists(arg);
}

/// The account set's option "允许负库存" (S_AccountInfo.NegStock of its
/// registry id); off when the account set has no options row yet.
bool negStockOption(AccountRegistry &registry, Connection &target, const QString &dbName)
{
    const auto row = registry.byDbName(dbName);
    if (!row)
        return false;
    const QStringList tables = target.dialect().tables(target);
    if (!tables.contains(QStringLiteral("S_AccountInfo"), Qt::CaseInsensitive))
        return false;
    return target
               .scalar(QStringLiteral("SELECT NegStock FROM S_AccountInfo WHERE AccountId = :id"),
                       {{QStringLiteral("id"), row->accSetId}})
               .toInt()
        == 1;
}

/// An engine for the tool: its operator, the account set's negative-stock
/// option, and the kind's questions (the credit limit of sales on account)
/// answered "yes" with the question shown on stderr, as nobody is there to
/// answer them.
bills::BillEngine toolEngine(AccountRegistry &registry, Connection &target, const QString &dbName, QTextStream &err)
{
    bills::BillEngine engine(target, kToolOperator, negStockOption(registry, target, dbName));
    engine.setConfirm([&err](const QString &question) {
        err << "提示：" << question.trimmed() << "（继续保存）\n";
        return true;
    });
    return engine;
}

/// The declared bill kind of a command-line argument.
const bills::BillKind *kindArgument(const QString &name)
{
    for (const bills::BillKind *k : bills::billKinds())
        if (k->name == name)
            return k;
    return nullptr;
}

/// The operator's text of a save or delete that did not succeed.
QString resultText(const bills::BillResult &r)
{
    QString text = r.message.isEmpty() ? r.error : r.message;
    if (r.status == bills::BillResult::Status::Failed && !r.error.isEmpty() && !text.contains(r.error))
        text += QStringLiteral("（") + r.error + QStringLiteral("）");
    return text.trimmed();
}

/// Saves the bills of a JSON file: every bill is converted (codes looked
/// up, stored bills loaded) before the first is saved, and all are saved in
/// one transaction, so a refused bill leaves nothing of the file behind:
/// its numbers, postings and log lines are rolled back with it. The
/// numbers are printed once the transaction committed.
int postFileCommand(Connection &c, AccountRegistry &registry, const QString &dbName, const QString &path,
                    QTextStream &out, QTextStream &err)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        err << "不能读取文件 " << path << "：" << file.errorString() << "\n";
        return 1;
    }
    QList<QJsonObject> objects;
    try {
        objects = bills::BillJson::parseDocument(file.readAll());
    } catch (const bills::BillJsonError &e) {
        err << path << "：" << e.text() << "\n";
        return 1;
    }
    Connection target;
    if (!openAccount(c, dbName, target, err))
        return 1;
    bills::BillEngine engine = toolEngine(registry, target, dbName, err);
    auto where = [&](int i, const QJsonObject &o) {
        if (objects.size() == 1)
            return QString();
        const QString id = o.value(QStringLiteral("BillID")).toString();
        return QStringLiteral("第%1张单据%2：").arg(i + 1).arg(id.isEmpty() ? QString() : QStringLiteral("（%1）").arg(id));
    };
    QStringList saved;
    {
        db::Transaction tx(target);
        bills::BillJson reader(engine);
        std::vector<bills::Bill> list;
        for (int i = 0; i < objects.size(); ++i) {
            try {
                list.push_back(reader.toBill(objects[i]));
            } catch (const bills::BillJsonError &e) {
                err << where(i, objects[i]) << e.text() << "\n";
                return 1;
            }
        }
        for (int i = 0; i < int(list.size()); ++i) {
            const bills::BillResult r = engine.SaveBill(list[size_t(i)]);
            if (!r.ok()) {
                // The guard rolls back the bills saved before it.
                err << where(i, objects[i]) << resultText(r) << "\n";
                return 1;
            }
            saved << r.billNo;
        }
        tx.commit();
    }
    for (const QString &no : std::as_const(saved))
        out << no << '\n';
    return 0;
}

/// Loads a stored bill of a kind; reports on `err` when there is none.
std::optional<bills::Bill> storedBill(bills::BillEngine &engine, const bills::BillKind &kind, const QString &billNo,
                                      QTextStream &err)
{
    bool found = false;
    bills::Bill b = engine.LoadBill(kind, billNo, &found);
    if (!found) {
        err << "没有单号为 " << billNo << " 的" << kind.moduleName << "\n";
        return std::nullopt;
    }
    return b;
}

/// delete-bill and reverse: the engine's DeleteAction, or its MakeRed
/// saved as a new bill whose number is printed.
int billActionCommand(Connection &c, AccountRegistry &registry, bool reverse, const QStringList &args,
                      QTextStream &out, QTextStream &err)
{
    const bills::BillKind *kind = kindArgument(args[1]);
    if (!kind) {
        err << "KIND must be one of: BOrder Buy BReturn SOrder Sale1 Sale2 SReturn Move Check Combine\n" << kUsage;
        return 2;
    }
    Connection target;
    if (!openAccount(c, args[0], target, err))
        return 1;
    bills::BillEngine engine = toolEngine(registry, target, args[0], err);
    const std::optional<bills::Bill> stored = storedBill(engine, *kind, args[2], err);
    if (!stored)
        return 1;
    if (!reverse) {
        const bills::BillResult r = engine.DeleteAction(*kind, args[2]);
        if (!r.ok()) {
            err << resultText(r) << "\n";
            return 1;
        }
        return 0;
    }
    QString refusal;
    std::optional<bills::Bill> red = engine.MakeRed(*stored, &refusal);
    if (!red) {
        err << (refusal.isEmpty() ? kind->moduleName + QStringLiteral("不能冲红") : refusal.trimmed()) << "\n";
        return 1;
    }
    const bills::BillResult r = engine.SaveBill(*red);
    if (!r.ok()) {
        err << resultText(r) << "\n";
        return 1;
    }
    out << r.billNo << '\n';
    return 0;
}

/// A value as one field of the sql command's output: NULL empty, dates and
/// times in the database layer's text forms, binary data as hex, and tabs,
/// line breaks and backslashes escaped so that a row stays one line.
QString sqlField(const QVariant &v)
{
    if (v.isNull())
        return {};
    QString text;
    switch (v.typeId()) {
    case QMetaType::QByteArray:
        return QStringLiteral("\\x") + QString::fromLatin1(v.toByteArray().toHex());
    case QMetaType::QDate:
        return v.toDate().toString(Qt::ISODate);
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    default:
        text = v.toString();
    }
    return db::tsvEscape(text);
}

/// A result column's name as our schema spells it when it names one of
/// its columns (PostgreSQL hands unquoted names back in lower case), so
/// that the header is the same on both backends; other names as they are.
QString headerName(const QString &name)
{
    static const QHash<QString, QString> declared = [] {
        QHash<QString, QString> h;
        for (const db::TableDef &t : db::Schema::account().tables())
            for (const db::ColumnDef &col : t.columns)
                if (!h.contains(col.name.toLower()))
                    h.insert(col.name.toLower(), col.name);
        return h;
    }();
    return declared.value(name.toLower(), name);
}

/// Runs one query on a connection that cannot write (Dialect::
/// restrictToReading), prepared as one statement, inside a read-only
/// snapshot that is rolled back, never committed. Whether a statement
/// writes is decided by the database, not by reading the text.
int sqlCommand(Connection &c, const QString &dbName, const QString &sql, QTextStream &out, QTextStream &err)
{
    Connection target;
    if (!openAccount(c, dbName, target, err))
        return 1;
    target.dialect().restrictToReading(target);
    db::ReadSnapshot snapshot(target);
    QString text;
    {
        // Prepared: exactly one statement, and on PostgreSQL one that can be
        // prepared at all (a query or a change, never COPY, SET or COMMIT).
        QSqlQuery q = target.prepare(sql);
        target.run(q);
        const QSqlRecord rec = q.record();
        if (!rec.isEmpty()) {
            QStringList fields;
            for (int i = 0; i < rec.count(); ++i)
                fields << sqlField(headerName(rec.fieldName(i)));
            text += fields.join(QLatin1Char('\t')) + QLatin1Char('\n');
            while (q.next()) {
                fields.clear();
                for (int i = 0; i < rec.count(); ++i)
                    fields << sqlField(q.value(i));
                text += fields.join(QLatin1Char('\t')) + QLatin1Char('\n');
            }
        }
        if (q.lastError().isValid())
            target.fail(q.lastError());
    }
    out << text;
    return 0;
}

/// Reads "--name value" pairs of whole numbers; every name in `names` once,
/// nothing else. Texts are allowed for the names in `texts`.
bool parseOptions(const QStringList &args, const QStringList &names, const QStringList &texts,
                  QHash<QString, QString> *values, QString *error)
{
    if (args.size() != 2 * names.size()) {
        *error = QStringLiteral("needs ") + names.join(QLatin1String(" N "));
        return false;
    }
    for (int i = 0; i < args.size(); i += 2) {
        const QString name = args[i];
        if (!names.contains(name) || values->contains(name)) {
            *error = QStringLiteral("unexpected %1").arg(name);
            return false;
        }
        bool ok = true;
        args[i + 1].toInt(&ok);
        if (!ok && !texts.contains(name)) {
            *error = QStringLiteral("%1 needs a whole number, not %2").arg(name, args[i + 1]);
            return false;
        }
        values->insert(name, args[i + 1]);
    }
    return true;
}

/// Creates an account set, fills it with generated master data and
/// business, and shows the progress on stderr. A failure drops the account
/// set again.
int generateCommand(Connection &c, AccountRegistry &registry, const QStringList &args, QTextStream &out,
                    QTextStream &err)
{
    QHash<QString, QString> v;
    QString error;
    const QStringList names{QStringLiteral("--goods"), QStringLiteral("--clients"), QStringLiteral("--suppliers"),
                            QStringLiteral("--bills"), QStringLiteral("--lines")};
    if (!parseOptions(args.mid(1), names, {}, &v, &error)) {
        err << "generate: " << error << "\n" << kUsage;
        return 2;
    }
    bills::GenerateOptions o;
    o.goods = v.value(names[0]).toInt();
    o.clients = v.value(names[1]).toInt();
    o.suppliers = v.value(names[2]).toInt();
    o.bills = v.value(names[3]).toInt();
    o.lines = v.value(names[4]).toInt();
    error = bills::BusinessGenerator::checkOptions(o);
    if (!error.isEmpty()) {
        err << "generate: " << error << "\n" << kUsage;
        return 2;
    }
    const QString dbName = args[0];
    const CreateResult created = createAccountSet(c, registry, dbName, dbName);
    if (!created.ok) {
        err << created.message.trimmed() << "\n";
        return 1;
    }
    QElapsedTimer timer;
    timer.start();
    QString failure;
    std::unique_ptr<bills::BusinessGenerator> gen;
    auto progress = [&] {
        err << "\r已过帐 " << gen->posted() << "/" << gen->total() << " 张单据";
        err.flush();
    };
    try {
        Connection target;
        if (!target.open(c.settings(), dbName, &failure))
            throw DbError(failure);
        gen = std::make_unique<bills::BusinessGenerator>(target, o);
        {
            db::Transaction tx(target);
            gen->writeMasterData();
            tx.commit();
        }
        // Bills are committed a hundred at a time: a commit per bill would
        // cost a disk flush each on PostgreSQL, one transaction for all
        // would hold the account set for the whole run.
        constexpr int kBillsPerCommit = 100;
        progress();
        while (gen->posted() < gen->total()) {
            db::Transaction tx(target);
            for (int k = 0; k < kBillsPerCommit && gen->posted() < gen->total(); ++k)
                gen->postNext();
            tx.commit();
            progress();
        }
        err << "\n";
    } catch (const std::exception &e) {
        if (failure.isEmpty())
            failure = QString::fromUtf8(e.what());
    }
    if (!failure.isEmpty()) {
        err << "\n生成帐套失败：" << failure << "\n";
        const QString notDropped = deleteAccountSet(c, registry, dbName);
        if (!notDropped.isEmpty())
            err << notDropped << "\n";
        return 1;
    }
    const double seconds = double(timer.elapsed()) / 1000.0;
    out << "已生成帐套 " << dbName << "：货品 " << o.goods << " 种，客户 " << o.clients << " 家，供应商 "
        << o.suppliers << " 家\n";
    QStringList kinds;
    const QMap<QString, int> counts = gen->counts();
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        kinds << bills::billKind(it.key()).moduleName + QLatin1Char(' ') + QString::number(it.value());
    out << "单据 " << gen->posted() << " 张" << (kinds.isEmpty() ? QString() : QStringLiteral("：") + kinds.join(QStringLiteral("，")))
        << "\n";
    out << "销售明细 " << gen->salesLines() << " 行，用时 " << QString::number(seconds, 'f', 1) << " 秒";
    if (seconds > 0 && gen->posted() > 0)
        out << "（" << QString::number(gen->posted() / seconds, 'f', 1) << " 张单据/秒）";
    out << "\n";
    return 0;
}

/// bench post: times bills saved through the engine and prints the
/// figures, the last line "bills/s: X".
int benchCommand(Connection &c, AccountRegistry &registry, const QStringList &args, QTextStream &out,
                 QTextStream &err)
{
    QHash<QString, QString> v;
    QString error;
    const QStringList names{QStringLiteral("--kind"), QStringLiteral("--bills"), QStringLiteral("--lines")};
    if (!parseOptions(args.mid(2), names, {names[0]}, &v, &error)) {
        err << "bench post: " << error << "\n" << kUsage;
        return 2;
    }
    const QString kind = v.value(names[0]);
    const int count = v.value(names[1]).toInt();
    const int lines = v.value(names[2]).toInt();
    if ((kind != QLatin1String("Buy") && kind != QLatin1String("Sale1")) || count < 1 || lines < 1) {
        err << "bench post: --kind is Buy or Sale1, --bills and --lines at least 1\n" << kUsage;
        return 2;
    }
    const QString dbName = args[1];
    Connection target;
    if (!openAccount(c, dbName, target, err))
        return 1;
    QString refusal;
    const bills::PostingBenchFigures f =
        bills::PostingBench::run(target, kind, count, lines, negStockOption(registry, target, dbName), &refusal);
    if (!refusal.isEmpty()) {
        err << refusal.trimmed() << "\n";
        return 1;
    }
    out << "kind: " << f.kind << "\n"
        << "bills: " << f.bills << "\n"
        << "lines per bill: " << f.lines << "\n"
        << "purchases posted first (not timed): " << f.purchasesFirst << "\n"
        << "seconds: " << QString::number(f.seconds, 'f', 3) << "\n"
        << "lines/s: " << QString::number(f.linesPerSecond(), 'f', 1) << "\n"
        << "bills/s: " << QString::number(f.billsPerSecond(), 'f', 1) << "\n";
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
                       || (cmd == QLatin1String("upgrade") && (need(1) || need(2)))
                       || (cmd == QLatin1String("post") && (need(3) || (need(2) && !countWithoutSeed(args[1]))))
                       || ((cmd == QLatin1String("delete-bill") || cmd == QLatin1String("reverse")) && need(3))
                       || (cmd == QLatin1String("sql") && need(2) && !args[1].trimmed().isEmpty())
                       || (cmd == QLatin1String("generate") && args.size() == 11)
                       || (cmd == QLatin1String("bench") && args.size() == 8 && args[0] == QLatin1String("post"));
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
        if (cmd == QLatin1String("upgrade"))
            return upgradeCommand(c, args, out, err);
        if (cmd == QLatin1String("post"))
            return need(2) ? postFileCommand(c, registry, args[0], args[1], out, err) : postCommand(c, args, out, err);
        if (cmd == QLatin1String("delete-bill") || cmd == QLatin1String("reverse"))
            return billActionCommand(c, registry, cmd == QLatin1String("reverse"), args, out, err);
        if (cmd == QLatin1String("sql"))
            return sqlCommand(c, args[0], args[1], out, err);
        if (cmd == QLatin1String("generate"))
            return generateCommand(c, registry, args, out, err);
        if (cmd == QLatin1String("bench"))
            return benchCommand(c, registry, args, out, err);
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
