#pragma once

// A database damaged as a disk damages one: a page of a table overwritten with garbage that
// still parses as a page, one that holds its first record only. Reading the table raises no
// error; the page's other records are simply missing. And damage that leaves every page sound:
// an index missing entries, a page that two tables share.

#include <QFile>
#include <QString>

#include <sqlite3.h>

#include <vector>

namespace testing_support
{

namespace detail
{

/// SQLite's variable-length integer at `at`, moving `at` past it.
inline quint64 ReadVarint(const QByteArray &page, int &at)
{
    quint64 value = 0;
    for (int i = 0; i < 9; ++i) {
        const auto byte = quint8(page.at(at++));
        if (i == 8)
            return (value << 8) | byte;
        value = (value << 7) | (byte & 0x7f);
        if (byte < 0x80)
            break;
    }
    return value;
}

/// A page's worth of fixed garbage, the same for the same seed.
inline QByteArray Garbage(int size, quint32 seed)
{
    QByteArray garbage(size, '\0');
    for (int i = 0; i < size; ++i) {
        seed = seed * 1103515245u + 12345u;
        garbage[i] = char(seed >> 16);
    }
    return garbage;
}

} // namespace detail

/// The whole numbers of the first column that `query` gives on the closed file `database`
/// (page numbers from dbstat, the page size), `text` bound to ?1 when given.
inline std::vector<int> PagesOf(const QString &database, const char *query,
                                const QString &text = QString())
{
    std::vector<int> pages;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(database).constData(), &db, SQLITE_OPEN_READONLY,
                        nullptr) == SQLITE_OK) {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, query, -1, &st, nullptr);
        const QByteArray bound = text.toUtf8();
        if (!text.isNull())
            sqlite3_bind_text(st, 1, bound.constData(), int(bound.size()), SQLITE_TRANSIENT);
        while (sqlite3_step(st) == SQLITE_ROW)
            pages.push_back(sqlite3_column_int(st, 0));
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return pages;
}

/// The page size of the closed file `database`, 0 when it cannot be read.
inline int PageSize(const QString &database)
{
    const std::vector<int> size = PagesOf(database, "PRAGMA page_size");
    return size.empty() ? 0 : size[0];
}

/// Overwrites the second leaf page of `table` in the closed SQLite file `database`: a fixed
/// sequence of bytes, except for the page header, which now counts one record, and that first
/// record. Answers the page's number, 0 when the table has no second leaf page (or its first
/// record does not lie wholly in the page).
inline int DamageTablePage(const QString &database, const QString &table)
{
    const int pageSize = PageSize(database);
    const std::vector<int> leaves = PagesOf(
        database, "SELECT pageno FROM dbstat WHERE name = ?1 AND pagetype = 'leaf' ORDER BY path",
        table);
    if (pageSize == 0 || leaves.size() < 2)
        return 0;
    const int pageNumber = leaves[1];

    QFile file(database);
    if (!file.open(QIODevice::ReadWrite))
        return 0;
    const qint64 offset = qint64(pageNumber - 1) * pageSize;
    file.seek(offset);
    const QByteArray page = file.read(pageSize);
    if (page.size() != pageSize || quint8(page.at(0)) != 0x0d) // a table's leaf page
        return 0;
    // The first record: its length, its row number, then its content.
    const int first = (quint8(page.at(8)) << 8) | quint8(page.at(9));
    int at = first;
    const quint64 length = detail::ReadVarint(page, at);
    detail::ReadVarint(page, at);
    if (at + qint64(length) > pageSize)
        return 0;
    const int end = at + int(length);

    QByteArray damaged = detail::Garbage(pageSize, 20240601);
    damaged.replace(0, 10, page.left(10)); // the header and the first record's place
    damaged[3] = 0;
    damaged[4] = 1; // one record
    damaged.replace(first, end - first, page.mid(first, end - first));
    file.seek(offset);
    return file.write(damaged) == pageSize ? pageNumber : 0;
}

/// The first trunk page of the list of free pages of the closed file `database`, 0 when the list
/// is empty.
inline int FreeListTrunk(const QString &database)
{
    QFile file(database);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray header = file.read(40);
    if (header.size() < 40)
        return 0;
    return (quint8(header.at(32)) << 24) | (quint8(header.at(33)) << 16) |
           (quint8(header.at(34)) << 8) | quint8(header.at(35));
}

/// Overwrites page `pageNumber` of the closed file `database` with garbage, all of it.
inline bool OverwritePage(const QString &database, int pageNumber)
{
    const int pageSize = PageSize(database);
    QFile file(database);
    if (pageNumber < 1 || pageSize == 0 || !file.open(QIODevice::ReadWrite))
        return false;
    return file.seek(qint64(pageNumber - 1) * pageSize) &&
           file.write(detail::Garbage(pageSize, 19700101)) == pageSize;
}

/// Takes the entries of the last `count` records of `table` out of every index of the table, in
/// the closed SQLite file `database`, the records left as they were: the indexes are hidden from
/// the schema while the records are taken out and put back. True when done.
inline bool HideIndexEntries(const QString &database, const QString &table, int count)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(database).constData(), &db, SQLITE_OPEN_READWRITE,
                        nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    const QByteArray name = table.toUtf8();
    const auto run = [db](const QByteArray &sql) {
        return sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    };
    // The connection reads the changed schema again once its version has moved.
    const auto bumpSchema = [&] {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, "PRAGMA schema_version", -1, &st, nullptr);
        const int version = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : -1;
        sqlite3_finalize(st);
        return version >= 0 && run("PRAGMA schema_version = " + QByteArray::number(version + 1));
    };
    // The indexes that a table's constraints make cannot be hidden; the engine makes none.
    const QByteArray indexes = "type = 'index' AND tbl_name = '" + name + "' AND sql IS NOT NULL";
    const QByteArray last = "rowid IN (SELECT rowid FROM \"" + name +
                            "\" ORDER BY rowid DESC LIMIT " + QByteArray::number(count) + ")";
    bool done = run("PRAGMA journal_mode = DELETE") &&
                run("CREATE TEMP TABLE kept AS SELECT * FROM \"" + name + "\" WHERE " + last) &&
                run("DELETE FROM \"" + name + "\" WHERE " + last) &&
                run("CREATE TEMP TABLE hidden AS SELECT * FROM sqlite_schema WHERE " + indexes) &&
                run("PRAGMA writable_schema = ON") &&
                run("DELETE FROM sqlite_schema WHERE " + indexes) && bumpSchema() &&
                run("INSERT INTO \"" + name + "\" SELECT * FROM kept") &&
                run("INSERT INTO sqlite_schema SELECT * FROM hidden") && bumpSchema() &&
                run("PRAGMA writable_schema = OFF");
    sqlite3_close(db);
    return done;
}

/// Points the first child of `table`'s root page, in the closed SQLite file `database`, at the
/// first leaf page of `other`, when that leaf's row numbers lie within the child's: both tables
/// now read that page, each page still sound. Answers the leaf's number, 0 when not done.
inline int CrossLinkFirstChild(const QString &database, const QString &table, const QString &other)
{
    const int pageSize = PageSize(database);
    const std::vector<int> root =
        PagesOf(database, "SELECT pageno FROM dbstat WHERE name = ?1 AND path = '/'", table);
    const std::vector<int> leaves = PagesOf(
        database, "SELECT pageno FROM dbstat WHERE name = ?1 AND pagetype = 'leaf' ORDER BY path",
        other);
    if (pageSize == 0 || root.empty() || leaves.empty())
        return 0;
    QFile file(database);
    if (!file.open(QIODevice::ReadWrite))
        return 0;
    const auto pageAt = [&](int number) {
        file.seek(qint64(number - 1) * pageSize);
        return file.read(pageSize);
    };
    const QByteArray top = pageAt(root[0]);
    const QByteArray leaf = pageAt(leaves[0]);
    if (top.size() != pageSize || quint8(top.at(0)) != 0x05 || leaf.size() != pageSize)
        return 0;
    // The first child holds the row numbers up to the first cell's key.
    const int cell = (quint8(top.at(12)) << 8) | quint8(top.at(13));
    int at = cell + 4;
    const quint64 key = detail::ReadVarint(top, at);
    // The leaf's last record has its greatest row number.
    const int records = (quint8(leaf.at(3)) << 8) | quint8(leaf.at(4));
    if (records == 0)
        return 0;
    const int lastCell = 8 + 2 * (records - 1);
    at = (quint8(leaf.at(lastCell)) << 8) | quint8(leaf.at(lastCell + 1));
    detail::ReadVarint(leaf, at);
    if (detail::ReadVarint(leaf, at) > key)
        return 0;
    QByteArray pointer(4, '\0');
    for (int i = 0; i < 4; ++i)
        pointer[i] = char(quint32(leaves[0]) >> (24 - 8 * i));
    file.seek(qint64(root[0] - 1) * pageSize + cell);
    return file.write(pointer) == 4 ? leaves[0] : 0;
}

} // namespace testing_support
