#pragma once

// SQLite's own check of a database file that no program has open any more.

#include <QString>

#include <sqlite3.h>

namespace testing_support
{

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
