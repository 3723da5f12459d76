#pragma once

// A database damaged as a disk damages one: a page of a table overwritten with garbage that
// still parses as a page, one that holds its first record only. Reading the table raises no
// error; the page's other records are simply missing.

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

} // namespace testing_support
