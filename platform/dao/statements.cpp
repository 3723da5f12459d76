#include "platform/dao/dao_p.h"

#include <sqlite3.h>

namespace dao::detail
{

// ---------------------------------------------------------------------------------------------
// Statements

Stmt::~Stmt()
{
    if (st_ && reset_) {
        sqlite3_reset(st_);
        sqlite3_clear_bindings(st_);
    }
}

bool Stmt::step()
{
    const int rc = sqlite3_step(st_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    sqlite3_reset(st_);
    const int ext = sqlite3_extended_errcode(db_);
    const char *file = sqlite3_db_filename(db_, "main");
    try {
        raiseSqlite(db_, ext, file ? QString::fromUtf8(file) : QString());
    } catch (const runtime::Error &e) {
        if (store_)
            store_->noteFailure(e);
        throw;
    }
}

void Stmt::bindText(int i, const QString &text)
{
    // Most text is short ASCII: narrowed on the stack it costs no allocation, SQLite copying the
    // bytes anyway.
    constexpr qsizetype Short = 256;
    const qsizetype n = text.size();
    if (n <= Short) {
        const char16_t *p = reinterpret_cast<const char16_t *>(text.utf16());
        char16_t all = 0;
        for (qsizetype k = 0; k < n; ++k)
            all |= p[k];
        if (all < 0x80) {
            char ascii[Short];
            for (qsizetype k = 0; k < n; ++k)
                ascii[k] = char(p[k]);
            sqlite3_bind_text(st_, i, ascii, int(n), SQLITE_TRANSIENT);
            return;
        }
    }
    // Qt's UTF-8 encoder is faster than SQLite's UTF-16 conversion.
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text(st_, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

void Stmt::bindInt(int i, qint64 v)
{
    sqlite3_bind_int64(st_, i, v);
}

void Stmt::bindNull(int i)
{
    sqlite3_bind_null(st_, i);
}

qint64 Stmt::columnInt(int i) const
{
    return sqlite3_column_int64(st_, i);
}

QString Stmt::columnText(int i) const
{
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(st_, i));
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(st_, i)) : QString();
}

bool Stmt::columnIsNull(int i) const
{
    return sqlite3_column_type(st_, i) == SQLITE_NULL;
}

} // namespace dao::detail
