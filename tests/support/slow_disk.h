#pragma once

// What the tests that run stations on one company file share: the slow disk preloaded into a
// program they start (see slow_disk.cpp), and SQLite's own check of the file the stations leave.

#include <QProcessEnvironment>
#include <QString>

#include <sqlite3.h>

namespace testing_support
{

/// Makes the syncs of every "Fortem.mdb" slow in a program started with `env`: `syncMs` each,
/// while the file `when` exists (always when empty); each sync made while holding the others'
/// writes is noted in `report` when given.
inline void AddSlowDisk(QProcessEnvironment &env, int syncMs, const QString &when = QString(),
                        const QString &report = QString())
{
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(SLOW_DISK_LIBRARY));
    // Preloaded before the sanitizers' run time in a program built with them.
    env.insert(QStringLiteral("ASAN_OPTIONS"), env.value(QStringLiteral("ASAN_OPTIONS")) +
                                                   QStringLiteral(":verify_asan_link_order=0"));
    env.insert(QStringLiteral("SLOW_DISK_MATCH"), QStringLiteral("/Fortem.mdb"));
    env.insert(QStringLiteral("SLOW_DISK_SYNC_MS"), QString::number(syncMs));
    if (!when.isEmpty())
        env.insert(QStringLiteral("SLOW_DISK_WHEN"), when);
    if (!report.isEmpty())
        env.insert(QStringLiteral("SLOW_DISK_REPORT"), report);
}

/// SQLite's integrity check of a database file, read-only: "ok" for a whole file.
inline QString IntegrityCheck(const QString &database)
{
    sqlite3 *raw = nullptr;
    QString result = QStringLiteral("cannot open");
    if (sqlite3_open_v2(database.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(raw, "PRAGMA integrity_check", -1, &st, nullptr);
        if (sqlite3_step(st) == SQLITE_ROW)
            result = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
    }
    sqlite3_close(raw);
    return result;
}

} // namespace testing_support
