#include "platform/dao/dao_p.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace dao
{

namespace
{

/// What SQLite's quick check says of a file or of a part of it. Ordered: of two verdicts on parts
/// of a file, the greater is the file's.
enum class Verdict { Whole, Undecided, Damaged };

/// Runs one quick check statement; `rc` gets SQLite's last result.
Verdict quickCheck(sqlite3 *db, const char *sql, int &rc)
{
    sqlite3_stmt *st = nullptr;
    rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    Verdict verdict = Verdict::Undecided;
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) {
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(st, 0));
            verdict = text && std::strcmp(text, "ok") == 0 ? Verdict::Whole : Verdict::Damaged;
            rc = SQLITE_OK;
        }
    }
    sqlite3_finalize(st);
    // A page that the check itself cannot read is damage too.
    const int code = rc & 0xff;
    if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB)
        verdict = Verdict::Damaged;
    return verdict;
}

/// The quick check of each table with its indexes, on connections of their own, several at once:
/// the schema's table first, whose check takes the list of free pages along. Undecided when a
/// connection cannot read (a lock, no memory); the caller then checks the file as one.
Verdict checkTablesAtOnce(const QByteArray &file, const std::vector<std::string> &tables)
{
    std::atomic<size_t> next{0};
    std::atomic<int> worst{int(Verdict::Whole)};
    const auto note = [&worst](Verdict v) {
        int seen = worst.load();
        while (int(v) > seen && !worst.compare_exchange_weak(seen, int(v))) {
        }
    };
    const auto work = [&] {
        sqlite3 *db = nullptr;
        if (sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK) {
            sqlite3_close(db);
            note(Verdict::Undecided);
            return;
        }
        for (size_t i = next++; i < tables.size() && worst.load() != int(Verdict::Damaged);
             i = next++) {
            char *sql = sqlite3_mprintf("PRAGMA quick_check(%Q)", tables[i].c_str());
            int rc = SQLITE_OK;
            const Verdict v = sql ? quickCheck(db, sql, rc) : Verdict::Undecided;
            sqlite3_free(sql);
            note(v);
            if (v == Verdict::Undecided)
                break;
        }
        sqlite3_close(db);
    };
    const size_t helpers =
        std::min<size_t>(tables.size(), size_t(std::clamp(QThread::idealThreadCount(), 1, 4))) - 1;
    std::vector<std::thread> threads;
    try {
        for (size_t i = 0; i < helpers; ++i)
            threads.emplace_back(work);
    } catch (const std::system_error &) {
        // Fewer threads than hoped: the others' share falls to those that started.
    }
    work();
    for (std::thread &t : threads)
        t.join();
    return Verdict(worst.load());
}

} // namespace

bool DatabaseIsWhole(const QString &path)
{
    const std::shared_ptr<detail::Store> store = detail::Store::open(path, true);
    sqlite3 *db = store->handle();
    // Every page's structure is checked: the cells of a page of garbage do not fill the space
    // its header gives them. Matching the indexes against their records would double the time
    // on a large file. A file read as it stands on disk, which is all of it in the usual case,
    // has its tables checked at once on several connections; one read through a log that a dead
    // writer left is checked on the store's own.
    Verdict verdict = Verdict::Undecided;
    if (sqlite3_threadsafe() != 0 && !QFileInfo::exists(store->path() + QStringLiteral("-wal"))) {
        std::vector<std::string> tables{"sqlite_schema"};
        sqlite3_stmt *st = nullptr;
        int rc = sqlite3_prepare_v2(
            db, "SELECT name FROM sqlite_schema WHERE type = 'table' AND rootpage > 0", -1, &st,
            nullptr);
        if (rc == SQLITE_OK) {
            while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
                if (const auto *name = reinterpret_cast<const char *>(sqlite3_column_text(st, 0)))
                    tables.emplace_back(name);
            }
        }
        sqlite3_finalize(st);
        const int code = rc & 0xff;
        if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB)
            return false;
        if (rc == SQLITE_DONE)
            verdict = checkTablesAtOnce(QFile::encodeName(store->path()), tables);
    }
    if (verdict != Verdict::Undecided)
        return verdict == Verdict::Whole;

    // The first fault found is enough.
    int rc = SQLITE_OK;
    verdict = quickCheck(db, "PRAGMA quick_check(1)", rc);
    if (verdict == Verdict::Undecided)
        detail::raiseSqlite(db, rc, path);
    return verdict == Verdict::Whole;
}

} // namespace dao
