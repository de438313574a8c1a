// Reads Access databases (.mdb, .accdb) with mdbtools' libmdb. The file is
// checked before the library sees it: a Jet or ACE database starts with its
// signature and is made of whole pages, so a file cut short is refused with
// a message instead of being read as far as it goes.
#include "importsource.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <mdbtools.h>

namespace zg::maintenance {

namespace {

// Builds the "cannot open" message with its reason, in the same wording as the other sources.
QString refused(const QString &reason)
{
    return QStringLiteral("无法打开指定的数据源！请确认输入是否正确。\n原因：") + reason;
}

/// Checks the signature and the size; returns the page size.
int checkAccessFile(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        throw ImportSourceError(refused(QStringLiteral("文件无法读取。")));
    // Reads the first 0x20 bytes; the signature text sits at offset 4 and the version byte at
    // offset 0x14.
    const QByteArray h = f.read(0x20);
    const bool jet = h.mid(4, 15) == QByteArrayLiteral("Standard Jet DB");
    const bool ace = h.mid(4, 15) == QByteArrayLiteral("Standard ACE DB");
    // The size is tested first, so at() is never called on a header shorter than 0x20 bytes.
    if (h.size() < 0x20 || h.at(0) != 0 || h.at(1) != 1 || (!jet && !ace))
        throw ImportSourceError(refused(QStringLiteral("该文件不是 ACCESS 数据库。")));
    // Version byte 0 is Jet 3 with 2 KB pages; later versions use 4 KB.
    const int pageSize = h.at(0x14) == 0 ? 2048 : 4096;
    const qint64 size = f.size();
    // A whole file holds at least three full pages; e.g. a file of 10000 bytes with 4 KB pages
    // fails because 10000 % 4096 = 1808.
    if (size < 3 * pageSize || size % pageSize != 0)
        throw ImportSourceError(refused(QStringLiteral("该 ACCESS 文件不完整（可能已损坏或没有复制完整）。")));
    return pageSize;
}

class MdbSource final : public ImportSource
{
public:
    explicit MdbSource(const QString &file)
    {
        // Runs the header and size checks before libmdb is given the file.
        checkAccessFile(file);
        m_mdb = mdb_open(QFile::encodeName(file).constData(), MDB_NOFLAGS);
        if (!m_mdb)
            throw ImportSourceError(refused(QStringLiteral("该文件不是 ACCESS 数据库或已损坏。")));
        // Dates are written in this format so that read can parse them back with the matching Qt
        // pattern.
        mdb_set_date_fmt(m_mdb, "%Y-%m-%d %H:%M:%S");
        // Without the catalog no table can be found, so the handle is closed and the open is
        // refused.
        if (!mdb_read_catalog(m_mdb, MDB_TABLE)) {
            mdb_close(m_mdb);
            m_mdb = nullptr;
            throw ImportSourceError(refused(QStringLiteral("无法读取 ACCESS 数据库的表目录（文件可能已损坏）。")));
        }
        for (unsigned int i = 0; i < m_mdb->num_catalog; ++i) {
            auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(m_mdb->catalog, i));
            // Only user tables are offered; system tables and other catalog objects are skipped.
            if (entry->object_type == MDB_TABLE && mdb_is_user_table(entry))
                m_tables << QString::fromUtf8(entry->object_name);
        }
        // A database with no user tables is treated as damaged.
        if (m_tables.isEmpty()) {
            mdb_close(m_mdb);
            m_mdb = nullptr;
            throw ImportSourceError(refused(QStringLiteral("该 ACCESS 数据库中没有数据表（文件可能已损坏）。")));
        }
    }

    ~MdbSource() override
    {
        if (m_mdb)
            mdb_close(m_mdb);
    }

    QStringList tables() const override { return m_tables; }

    SourceTable read(const QString &table) override
    {
        // Unknown names are refused before the catalog is searched.
        if (!m_tables.contains(table))
            throw ImportSourceError(QStringLiteral("数据库中没有表[%1]！").arg(table));
        MdbCatalogEntry *entry = nullptr;
        // The catalog is scanned again for the entry with that name; if several match, the last
        // one is used.
        for (unsigned int i = 0; i < m_mdb->num_catalog; ++i) {
            auto *e = static_cast<MdbCatalogEntry *>(g_ptr_array_index(m_mdb->catalog, i));
            if (e->object_type == MDB_TABLE && QString::fromUtf8(e->object_name) == table)
                entry = e;
        }
        MdbTableDef *def = entry ? mdb_read_table(entry) : nullptr;
        if (!def)
            throw ImportSourceError(QStringLiteral("读取表[%1]失败！文件可能已损坏。").arg(table));
        // Frees the table definition on every way out of read, including the throws below.
        struct Free {
            MdbTableDef *d;
            ~Free() { mdb_free_tabledef(d); }
        } guard{def};
        if (!mdb_read_columns(def) || mdb_rewind_table(def) != 0)
            throw ImportSourceError(QStringLiteral("读取表[%1]失败！文件可能已损坏。").arg(table));
        SourceTable t;
        t.name = table;
        const int n = int(def->num_cols);
        QList<QByteArray> buffers(n);
        QList<int> lengths(n);
        QList<int> types(n);
        for (int i = 0; i < n; ++i) {
            auto *col = static_cast<MdbColumn *>(g_ptr_array_index(def->columns, i));
            t.columns << QString::fromUtf8(col->name);
            types[i] = col->col_type;
            // Each column gets a zeroed buffer of MDB_BIND_SIZE bytes; every mdb_fetch_row fills
            // the buffer and the length for that row.
            buffers[i] = QByteArray(MDB_BIND_SIZE, '\0');
            mdb_bind_column(def, i + 1, buffers[i].data(), &lengths[i]);
        }
        while (mdb_fetch_row(def)) {
            QVariantList row;
            row.reserve(n);
            for (int i = 0; i < n; ++i) {
                // An empty value that is not text or memo becomes null here; text and memo go on
                // to the default branch, which also turns an empty one into null.
                if (lengths[i] <= 0 && types[i] != MDB_TEXT && types[i] != MDB_MEMO) {
                    row << QVariant();
                    continue;
                }
                const QString text = QString::fromUtf8(buffers[i].constData());
                switch (types[i]) {
                case MDB_DATETIME: {
                    const QDateTime dt = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                    // A time of exactly midnight gives a QDate, any other time a QDateTime, and
                    // text that does not parse stays text.
                    row << (dt.isValid() ? (dt.time() == QTime(0, 0) ? QVariant(dt.date()) : QVariant(dt)) : QVariant(text));
                    break;
                }
                case MDB_OLE:
                case MDB_BINARY:
                // OLE, binary and complex values are not imported and read as null.
                case MDB_COMPLEX: row << QVariant(); break;
                default: row << (lengths[i] <= 0 ? QVariant() : QVariant(text));
                }
            }
            t.rows << row;
        }
        // A file cut at a page boundary passes the size check; its table
        // then holds fewer rows than its definition counts.
        if (qint64(t.rows.size()) != qint64(def->num_rows))
            throw ImportSourceError(QStringLiteral("读取表[%1]失败！表中应有 %2 行，只读到 %3 行，文件可能已损坏或不完整。")
                                        .arg(table)
                                        .arg(def->num_rows)
                                        .arg(t.rows.size()));
        return t;
    }

private:
    MdbHandle *m_mdb = nullptr;
    QStringList m_tables;
};

} // namespace

std::unique_ptr<ImportSource> openMdbSource(const QString &file)
{
    return std::make_unique<MdbSource>(file);
}

} // namespace zg::maintenance
