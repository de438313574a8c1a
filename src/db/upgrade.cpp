/*
 * Upgrades an account database from an older schema version to kSchemaVersion, and exports its
 * system tables as TSV files. upgradeAccountDatabase reads the stored version and picks the due
 * UpgradeSteps. In one transaction it runs their before hooks, brings the structure to the
 * declared Schema (accepting missing tables or columns only when a due step lists them as added),
 * rewrites the dictionary tables, runs the after hooks and stores the new version.
 * upgradeFingerprint hashes the declarations and seed files that an upgrade depends on. The
 * template maker set through setTemplateMaker is shared state that deliveredTemplates reads on
 * each upgrade.
 */
#include "upgrade.h"

#include "accountdatabase.h"
#include "backupdecimals.h"
#include "connection.h"
#include "dialect.h"
#include "schema.h"
#include "tsv.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cmath>

namespace zg::db {

namespace {

/// Versions are kept as floating-point numbers (S_Version.Version); two
/// versions are the same when they differ by less than this.
constexpr double kVersionEpsilon = 1e-6;

/// The dictionary tables an upgrade empties and fills again from the
/// program's dictionary, in the order they are emptied; they are filled in
/// the reverse order.
const QStringList &rewrittenTables()
{
    // systemDataTables lists these same eight names beside B_BillNo, M_Report and S_Version.
    static const QStringList t = {
        QStringLiteral("S_Tables"),  QStringLiteral("Q_QueryField"),       QStringLiteral("Q_ModuleQuery"),
        QStringLiteral("S_VTable"),  QStringLiteral("S_ModuleGroupRight"), QStringLiteral("S_Module"),
        QStringLiteral("S_ModuleGroup"), QStringLiteral("S_Right"),
    };
    return t;
}

// A null callback is allowed; every message gets the same Chinese prefix, meaning "upgrading:".
void report(const UpgradeProgress &progress, const QString &what)
{
    if (progress)
        progress(QStringLiteral("正在升级：") + what);
}

// Builds the clause for ALTER TABLE ADD COLUMN: the quoted name, the dialect's type, then NOT
// NULL, DEFAULT with defaultValue inserted as SQL text as it stands, and REFERENCES with ON DELETE
// CASCADE when cascade is set. For example, a required column with default 0 gives "<name> <type>
// NOT NULL DEFAULT 0".
QString columnDefinition(const Dialect &d, const ColumnDef &col)
{
    QString line = d.schemaIdent(col.name) + QLatin1Char(' ') + d.columnType(col);
    if (col.notNull)
        line += QLatin1String(" NOT NULL");
    if (!col.defaultValue.isEmpty())
        line += QLatin1String(" DEFAULT ") + col.defaultValue;
    if (!col.refTable.isEmpty())
        line += QStringLiteral(" REFERENCES %1 (%2)%3")
                    .arg(col.refTable, col.refColumn, col.cascade ? QStringLiteral(" ON DELETE CASCADE") : QString());
    return line;
}

/// Column names of a table as the database holds them, lower case.
QSet<QString> columnsOf(Connection &c, const QString &table)
{
    // WHERE 1 = 0 returns no rows, only the record layout, so the names come without reading any
    // data; they are lowered so that they match declared names whatever their case.
    QSqlQuery q = c.exec(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(c.dialect().schemaIdent(table)));
    const QSqlRecord r = q.record();
    QSet<QString> out;
    for (int i = 0; i < r.count(); ++i)
        out.insert(r.fieldName(i).toLower());
    return out;
}

void dropViews(Connection &c)
{
    // All views are dropped before the structure changes, because updateStructure ends by creating
    // every declared view again with a plain CREATE VIEW. On PostgreSQL, CASCADE also removes
    // views that depend on the one dropped.
    const bool pg = c.driver() == Driver::Postgres;
    for (const QString &v : c.dialect().views(c))
        c.exec(QStringLiteral("DROP VIEW IF EXISTS %1%2").arg(Dialect::quoteIdent(v), pg ? QStringLiteral(" CASCADE") : QString()));
}

/// Brings tables, columns, indexes, helper functions and views to the
/// declared schema (step 2 of the upgrade).
void updateStructure(Connection &c, const QSet<QString> &added, const UpgradeProgress &progress)
{
    const Dialect &d = c.dialect();
    const Schema &s = Schema::account();

    // Any table the schema does not declare stops the upgrade, except the backup-decimals table;
    // present holds lower-case names for the comparison below.
    QSet<QString> present;
    for (const QString &t : d.tables(c)) {
        // A backup file's exact decimals travel beside the tables.
        if (t.compare(BackupDecimals::tableName(), Qt::CaseInsensitive) == 0)
            continue;
        if (!s.table(t))
            throw DbError(QStringLiteral("帐套中有本程序没有的表 %1").arg(t));
        present.insert(t.toLower());
    }

    report(progress, QStringLiteral("视图"));
    dropViews(c);

    for (const TableDef &t : s.tables()) {
        if (!present.contains(t.name.toLower())) {
            // A declared table that is missing is created only when a due step lists it as added;
            // otherwise the database is taken not to match this program.
            if (!added.contains(t.name.toLower()))
                throw DbError(QStringLiteral("帐套缺少表 %1").arg(t.name));
            report(progress, QStringLiteral("新建表 ") + t.name);
            for (const QString &sql : d.createTable(t))
                c.exec(sql);
            continue;
        }
        const QSet<QString> have = columnsOf(c, t.name);
        // Columns the declaration does not know stop the upgrade; the upgrade never drops a
        // column.
        for (const QString &h : have)
            if (!t.column(h))
                throw DbError(QStringLiteral("帐套的表 %1 中有本程序没有的列 %2").arg(t.name, h));
        for (const ColumnDef &col : t.columns) {
            if (have.contains(col.name.toLower()))
                continue;
            // Added names are matched as "table.column" in lower case, for example
            // b_supplier.firstprepay for step 1.1.
            if (!added.contains(QStringLiteral("%1.%2").arg(t.name, col.name).toLower()))
                throw DbError(QStringLiteral("帐套的表 %1 缺少列 %2").arg(t.name, col.name));
            // A key, an identity or a required column without a default
            // cannot simply be added to rows that exist: such a change needs
            // a step of its own.
            if (col.type == ColType::Identity || t.primaryKey.contains(col.name)
                || (col.notNull && col.defaultValue.isEmpty()))
                throw DbError(QStringLiteral("表 %1 的列 %2 不能自动添加，缺少升级步骤").arg(t.name, col.name));
            report(progress, QStringLiteral("表 %1 添加列 %2").arg(t.name, col.name));
            c.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(d.schemaIdent(t.name), columnDefinition(d, col)));
        }
        // The indexes the declarations ask for (existing ones stay).
        const QStringList ddl = d.createTable(t);
        // ddl[0] is taken to be the CREATE TABLE itself and is skipped. Each later statement is
        // run with IF NOT EXISTS put after "INDEX " (six characters, hence at + 6), so "CREATE
        // INDEX ix ON ..." becomes "CREATE INDEX IF NOT EXISTS ix ON ..." and an index that
        // already exists is no error.
        for (int i = 1; i < ddl.size(); ++i) {
            QString sql = ddl[i];
            const int at = sql.indexOf(QLatin1String("INDEX "));
            if (at >= 0)
                sql.insert(at + 6, QLatin1String("IF NOT EXISTS "));
            c.exec(sql);
        }
    }

    // The dialect's functions are installed after the tables and before the views, which are
    // created last from the schema's declarations.
    report(progress, QStringLiteral("函数"));
    for (const QString &sql : d.installFunctions())
        c.exec(sql);
    report(progress, QStringLiteral("视图"));
    for (const ViewDef &v : s.views())
        c.exec(QStringLiteral("CREATE VIEW %1 AS\n%2").arg(v.name, v.sql));
}

/// Step 3 of the upgrade: the dictionary as the program delivers it.
void rewriteDictionary(Connection &c, const UpgradeProgress &progress)
{
    // All eight tables are emptied before any is filled. They are then filled from the end of the
    // list, so S_Right comes first and S_Tables comes last; S_Tables is built by
    // writeTableCatalogue and the others come from seed files.
    for (const QString &t : rewrittenTables())
        c.exec(QStringLiteral("DELETE FROM %1").arg(c.dialect().schemaIdent(t)));
    for (auto it = rewrittenTables().crbegin(); it != rewrittenTables().crend(); ++it) {
        report(progress, *it);
        if (it->compare(QLatin1String("S_Tables"), Qt::CaseInsensitive) == 0)
            writeTableCatalogue(c);
        else
            seedTable(c, *it);
    }
    report(progress, QStringLiteral("B_BillNo"));
    // B_BillNo is not emptied and is seeded with the extra flag. M_Report keeps what it holds:
    // only delivered templates whose module and name are absent are added.
    seedTable(c, QStringLiteral("B_BillNo"), true);
    report(progress, QStringLiteral("M_Report"));
    mergeDeliveredTemplates(c, deliveredTemplates(c));
}

TemplateMaker &templateMaker()
{
    static TemplateMaker maker;
    return maker;
}

// A null value becomes \N, a byte array becomes \x followed by lowercase hex (bytes 0x01 0xff give
// \x01ff), and anything else becomes its escaped text.
QString tsvCell(const QVariant &v)
{
    if (v.isNull())
        return QStringLiteral("\\N");
    if (v.typeId() == QMetaType::QByteArray)
        return QStringLiteral("\\x") + QString::fromLatin1(v.toByteArray().toHex());
    return tsvEscape(v.toString());
}

/// Version 1.0 stored the figures of SQLite account sets as the binary
/// doubles its arithmetic produced (2499.6799999999994); from 1.1 every
/// decimal is stored rounded to its column's scale, so that sums and
/// comparisons in SQL agree with the program's exact figures. PostgreSQL's
/// numeric columns always held them so; there nothing changes.
void roundDecimalsToScale(Connection &c)
{
    // Only columns with a scale of zero or more are touched, and the WHERE clause rewrites only
    // values that are not yet rounded: at scale 2, 2499.6799999999994 becomes 2499.68. This runs
    // as the after hook of 1.1, so updateStructure has already run the dialect's installFunctions
    // statements.
    for (const TableDef &t : Schema::account().tables())
        for (const ColumnDef &col : t.columns)
            if (col.scale() >= 0)
                c.exec(QStringLiteral("UPDATE %1 SET %2 = RoundTo(%2, %3) WHERE %2 <> RoundTo(%2, %3)")
                           .arg(c.dialect().schemaIdent(t.name), c.dialect().schemaIdent(col.name))
                           .arg(col.scale()));
}

/// 1.3: the sales heads are indexed by (BillDate, BillNo) instead of
/// BillDate alone; the declarations add the new index, the old one goes.
void dropSalesDateIndexes(Connection &c)
{
    // Runs as the before hook of 1.3, ahead of updateStructure, which then creates the declared
    // (BillDate, BillNo) indexes; IF EXISTS lets it run where an index is already gone.
    for (const char *index : {"ix_o_sale1_billdate", "ix_o_sale2_billdate", "ix_o_sreturn_billdate"})
        c.exec(QStringLiteral("DROP INDEX IF EXISTS %1").arg(QLatin1String(index)));
}

} // namespace

// Each entry holds a version, a description, the tables or "table.column" names it added, a hook
// to run before the structure update and one to run after it. upgradeAccountDatabase keeps this
// list's order when it runs the hooks, so entries are listed by rising version.
const QList<UpgradeStep> &upgradeSteps()
{
    // Tables, columns, indexes, views and the dictionary follow the schema
    // by themselves (see upgrade.h); a step lists what its version brought
    // and holds the work that does not follow from the declarations.
    static const QList<UpgradeStep> steps = {
        {1.1,
         QStringLiteral("零售调价单（表 D_AdjustSPrice、D_AdjustSPriceDetail）；期初预付款、预收款（列 "
                        "B_Supplier.FirstPrePay、B_Client.FirstPreReceive，旧帐套为 0）；报表视图 vRptSaleLine、"
                        "vRptBuyLine、vRptPayLine、vRptChargeLine、vRptStockLine、vRptBankLine；报表、单据列表、"
                        "零售调价单、条码标签等的模块、查询与视图字典；单据、资料和单据列表的打印模板“标准样式”；"
                        "金额、数量、单价和比率按列的小数位数存放"),
         {QStringLiteral("D_AdjustSPrice"), QStringLiteral("D_AdjustSPriceDetail"),
          QStringLiteral("B_Supplier.FirstPrePay"), QStringLiteral("B_Client.FirstPreReceive")},
         {},
         roundDecimalsToScale},
        {1.2,
         QStringLiteral("销售明细和库存变动按单据种类分开的报表视图（vRptSaleLine_*、vRptStockLine_*，"
                        "vRptSaleLine、vRptStockLine 由它们合成；为销售自动组装的组装单只动配件）；"
                        "销售报表的视图字典按单据种类分别汇总、排序；库存数量汇总表、明细表和进销存一体表"
                        "从当前库存倒推期初、期末"),
         {},
         {},
         {}},
        {1.3,
         QStringLiteral("销售开单、现款销售和销售退货的单据日期索引带上单据编号（BillDate, BillNo），"
                        "销售明细视图的单据编号取自单据头；销售按单毛利按单据日期和编号汇总"),
         {},
         dropSalesDateIndexes,
         {}},
    };
    return steps;
}

double accountVersion(Connection &c)
{
    // The name is compared without case. A missing S_Version table, or one with no rows, gives -1,
    // which versionState reports as Unknown.
    bool hasTable = false;
    for (const QString &t : c.dialect().tables(c))
        hasTable = hasTable || t.compare(QLatin1String("S_Version"), Qt::CaseInsensitive) == 0;
    if (!hasTable)
        return -1;
    const QVariant v = c.scalar(QStringLiteral("SELECT max(Version) FROM S_Version"));
    return v.isNull() ? -1 : v.toDouble();
}

VersionState versionState(double version)
{
    // Comparisons allow kVersionEpsilon on each side, so a stored 1.2999999 counts as equal to
    // 1.3. A version below kOldestUpgradableVersion is Unknown, like a negative one.
    if (version < 0)
        return VersionState::Unknown;
    if (version > kSchemaVersion + kVersionEpsilon)
        return VersionState::Newer;
    if (version > kSchemaVersion - kVersionEpsilon)
        return VersionState::Current;
    if (version < kOldestUpgradableVersion - kVersionEpsilon)
        return VersionState::Unknown;
    return VersionState::Older;
}

QString versionText(double version)
{
    if (version < 0)
        return QStringLiteral("无");
    // Six decimals, then trailing zeros are removed: 1.1 gives "1.100000" and then "1.1"; 2 gives
    // "2.000000", then "2.", which becomes "2.0". A negative version shows 无, meaning none.
    QString t = QString::number(version, 'f', 6);
    while (t.endsWith(QLatin1Char('0')))
        t.chop(1);
    if (t.endsWith(QLatin1Char('.')))
        t += QLatin1Char('0');
    return t;
}

void upgradeAccountDatabase(Connection &c, const UpgradeProgress &progress)
{
    const double from = accountVersion(c);
    // Only an Older version goes on; every other state throws with both versions in the message.
    switch (versionState(from)) {
    case VersionState::Current:
        throw DbError(QStringLiteral("帐套已是当前版本 %1，不需要升级").arg(versionText(from)));
    case VersionState::Newer:
        throw DbError(QStringLiteral("帐套的版本 %1 比本程序的版本 %2 新，请先升级本程序")
                          .arg(versionText(from), versionText(kSchemaVersion)));
    case VersionState::Unknown:
        throw DbError(QStringLiteral("帐套的版本 %1 不可识别，本程序只能升级 %2 及以后版本的帐套")
                          .arg(versionText(from), versionText(kOldestUpgradableVersion)));
    case VersionState::Older:
        break;
    }
    // Steps newer than the stored version are due: from 1.1 these are 1.2 and 1.3, in list order.
    QList<const UpgradeStep *> due;
    for (const UpgradeStep &s : upgradeSteps())
        if (s.version > from + kVersionEpsilon)
            due << &s;

    // Everything up to tx.commit runs in this transaction; an exception anywhere skips the commit.
    Transaction tx(c);
    // SQLite then checks foreign keys only at commit, so tables can be emptied and refilled in any
    // order inside the transaction.
    if (c.driver() == Driver::Sqlite)
        c.exec(QStringLiteral("PRAGMA defer_foreign_keys = ON"));
    // Before hooks see the old structure, since they run ahead of updateStructure.
    for (const UpgradeStep *s : std::as_const(due))
        if (s->before) {
            report(progress, QStringLiteral("版本 %1").arg(versionText(s->version)));
            s->before(c);
        }
    // Added names from all due steps, lowered so that updateStructure can match them without case.
    QSet<QString> added;
    for (const UpgradeStep *s : std::as_const(due))
        for (const QString &a : s->added)
            added.insert(a.toLower());
    updateStructure(c, added, progress);
    rewriteDictionary(c, progress);
    for (const UpgradeStep *s : std::as_const(due))
        if (s->after) {
            report(progress, QStringLiteral("版本 %1").arg(versionText(s->version)));
            s->after(c);
        }
    // S_Version is cut to the row with VID 1. If that row does not exist, the UPDATE changes
    // nothing, the count is 0 and the INSERT adds the row.
    c.exec(QStringLiteral("DELETE FROM S_Version WHERE VID <> 1"));
    c.exec(QStringLiteral("UPDATE S_Version SET Version = :v WHERE VID = 1"), {{QStringLiteral("v"), kSchemaVersion}});
    if (c.scalar(QStringLiteral("SELECT count(*) FROM S_Version")).toInt() != 1)
        c.exec(QStringLiteral("INSERT INTO S_Version (VID, Version) VALUES (1, :v)"), {{QStringLiteral("v"), kSchemaVersion}});
    if (c.driver() == Driver::Sqlite) {
        // foreign_key_check returns one row per broken reference, with the table name first; any
        // such row stops the upgrade before the commit.
        QSqlQuery q = c.exec(QStringLiteral("PRAGMA foreign_key_check"));
        if (q.next())
            throw DbError(QStringLiteral("升级后表 %1 的数据引用了不存在的记录").arg(q.value(0).toString()));
    }
    tx.commit();
}

void setTemplateMaker(TemplateMaker maker)
{
    // Replaces the shared maker; an empty one makes deliveredTemplates use the seed files alone.
    templateMaker() = std::move(maker);
}

// The maker's templates come first, then those of every seed resource whose file name starts with
// M_Report. and ends in .tsv. Columns are found by header name; a header without one gives index
// -1, and QList::value returns an empty value for it. RptData is stored as UTF-8 bytes.
QList<DeliveredTemplate> deliveredTemplates(Connection &c)
{
    QList<DeliveredTemplate> out;
    if (templateMaker())
        out = templateMaker()(c);
    for (const QString &res : seedResources()) {
        if (!QFileInfo(res).fileName().startsWith(QLatin1String("M_Report."), Qt::CaseInsensitive)
            || !res.endsWith(QLatin1String(".tsv")))
            continue;
        QFile f(res);
        if (!f.open(QIODevice::ReadOnly))
            throw DbError(QStringLiteral("不能读取 %1").arg(res));
        const TsvTable t = parseTsv(QString::fromUtf8(f.readAll()), res);
        const int m = t.columns.indexOf(QStringLiteral("ModuleId"));
        const int n = t.columns.indexOf(QStringLiteral("RptName"));
        const int d = t.columns.indexOf(QStringLiteral("RptData"));
        for (const QVariantList &row : t.rows)
            out << DeliveredTemplate{row.value(m).toString(), row.value(n).toString(), row.value(d).toString().toUtf8()};
    }
    return out;
}

// Returns how many rows were inserted. A template whose module and name already exist is left as
// it is. When the same pair is delivered twice, the first one wins, because the second finds the
// row just inserted.
int mergeDeliveredTemplates(Connection &c, const QList<DeliveredTemplate> &delivered)
{
    int added = 0;
    for (const DeliveredTemplate &t : delivered) {
        const QVariantMap key{{QStringLiteral("m"), t.moduleId}, {QStringLiteral("n"), t.name}};
        if (c.scalar(QStringLiteral("SELECT count(*) FROM M_Report WHERE ModuleId = :m AND RptName = :n"), key).toInt() > 0)
            continue;
        QVariantMap row = key;
        row.insert(QStringLiteral("d"), t.data);
        c.exec(QStringLiteral("INSERT INTO M_Report (ModuleId, RptName, RptData) VALUES (:m, :n, :d)"), row);
        ++added;
    }
    return added;
}

// Returns the SHA-1 as 40 hex characters. Each string is followed by a newline, so neighbouring
// strings stay apart in the hashed bytes. Only the PostgreSQL functions are hashed.
QString upgradeFingerprint()
{
    QCryptographicHash h(QCryptographicHash::Sha1);
    auto add = [&h](const QString &s) {
        h.addData(s.toUtf8());
        h.addData(QByteArrayView("\n"));
    };
    const Schema &s = Schema::account();
    for (const TableDef &t : s.tables()) {
        add(QStringLiteral("table %1 %2").arg(t.name).arg(t.tableType));
        for (const ColumnDef &c : t.columns)
            add(QStringLiteral("%1 %2 %3 %4 %5 %6.%7 %8")
                    .arg(c.name)
                    .arg(int(c.type))
                    .arg(c.length)
                    .arg(c.notNull)
                    .arg(c.defaultValue, c.refTable, c.refColumn)
                    .arg(c.cascade));
        add(QStringLiteral("pk ") + t.primaryKey.join(QLatin1Char(',')));
        for (const IndexDef &ix : t.indexes)
            add(QStringLiteral("index %1 %2").arg(ix.columns.join(QLatin1Char(','))).arg(ix.unique));
    }
    for (const ViewDef &v : s.views())
        add(QStringLiteral("view %1\n%2").arg(v.name, v.sql));
    for (const QString &f : Dialect::of(Driver::Postgres).installFunctions())
        add(f);
    QStringList seeded = rewrittenTables();
    seeded << QStringLiteral("B_BillNo") << QStringLiteral("M_Report");
    // A resource counts if it ends in .view or if its name before the first dot is a seeded table,
    // so M_Report.x.tsv counts under M_Report. Its file name is hashed before its raw bytes.
    for (const QString &res : seedResources()) {
        const QString base = QFileInfo(res).fileName().section(QLatin1Char('.'), 0, 0);
        if (!res.endsWith(QLatin1String(".view")) && !seeded.contains(base, Qt::CaseInsensitive))
            continue;
        QFile f(res);
        if (!f.open(QIODevice::ReadOnly))
            throw DbError(QStringLiteral("不能读取 %1").arg(res));
        add(QFileInfo(res).fileName());
        h.addData(f.readAll());
    }
    return QString::fromLatin1(h.result().toHex());
}

// The eleven tables exportSystemData writes, one file each, in this order.
QStringList systemDataTables()
{
    return {QStringLiteral("B_BillNo"),      QStringLiteral("M_Report"),   QStringLiteral("S_Tables"),
            QStringLiteral("Q_QueryField"),  QStringLiteral("Q_ModuleQuery"), QStringLiteral("S_VTable"),
            QStringLiteral("S_ModuleGroupRight"), QStringLiteral("S_Module"), QStringLiteral("S_ModuleGroup"),
            QStringLiteral("S_Right"),       QStringLiteral("S_Version")};
}

void exportSystemData(Connection &c, const QString &folderIn)
{
    // The path is made absolute, so relative folders resolve against the current directory.
    const QString folder = QFileInfo(folderIn).absoluteFilePath();
    if (!QFileInfo(folder).isDir())
        throw DbError(QStringLiteral("文件夹 %1 不存在").arg(folderIn));
    const Schema &s = Schema::account();
    const Dialect &d = c.dialect();
    QList<QPair<QString, QString>> texts; // file name, content
    QString version;
    {
        // Every table as of one moment.
        ReadSnapshot snapshot(c);
        version = versionText(accountVersion(c));
        for (const QString &name : systemDataTables()) {
            const TableDef *t = s.table(name);
            QStringList cols;
            for (const ColumnDef &col : t->columns)
                cols << d.schemaIdent(col.name);
            QString order = t->primaryKey.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + t->primaryKey.join(QLatin1String(", "));
            // Q_QueryField has no key: its stored order is its meaning.
            QSqlQuery q(c.db());
            q.setForwardOnly(true);
            // HighPrecision makes the driver return numeric values as text, so exact decimals are
            // not passed through double.
            q.setNumericalPrecisionPolicy(QSql::HighPrecision);
            if (!q.exec(QStringLiteral("SELECT %1 FROM %2%3").arg(cols.join(QLatin1String(", ")), d.schemaIdent(t->name), order)))
                c.fail(q.lastError());
            // The first line starts with '#', which parseTsv skips; the header line of column
            // names follows it.
            QString text = QStringLiteral("# %1 of account database %2 (version %3)\n")
                               .arg(t->name, c.database(), version);
            text += t->columnNames().join(QLatin1Char('\t')) + QLatin1Char('\n');
            while (q.next()) {
                QStringList cells;
                for (int i = 0; i < t->columns.size(); ++i) {
                    QVariant v = q.value(i);
                    // A blob is turned into a QByteArray so that tsvCell writes it as \x and hex,
                    // not as text.
                    if (t->columns[i].type == ColType::Blob && !v.isNull())
                        v = v.toByteArray();
                    cells << tsvCell(v);
                }
                text += cells.join(QLatin1Char('\t')) + QLatin1Char('\n');
            }
            texts << qMakePair(t->name + QStringLiteral(".tsv"), text);
        }
    }
    texts << qMakePair(QStringLiteral("README.txt"),
                       QStringLiteral("系统数据导出 / system data export\n"
                                      "account database: %1\nversion: %2\nwritten: %3\n"
                                      "One file per table: a header line of column names, then one row per line, "
                                      "tab-separated; \\N is NULL; \\t, \\n and \\\\ stand for a tab, a line "
                                      "break and a backslash; a blob is \\x followed by its bytes "
                                      "in hexadecimal.\n")
                           .arg(c.database(), version,
                                QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
    // Files are written only after the snapshot has closed. QSaveFile writes each file to a
    // temporary file that commit renames, so a failed write leaves that file's old content. Files
    // written before a failure stay written.
    for (const auto &[name, text] : std::as_const(texts)) {
        QSaveFile f(QDir(folder).filePath(name));
        if (!f.open(QIODevice::WriteOnly) || f.write(text.toUtf8()) < 0 || !f.commit())
            throw DbError(QStringLiteral("不能写入文件 %1").arg(QDir(folder).filePath(name)));
    }
}

} // namespace zg::db
