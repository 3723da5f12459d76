#include "platform/dao/dao_p.h"

#include "platform/dao/sql/jet_functions.h"
#include "platform/runtime/errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dao::detail {

namespace {

const char *const CatalogDdl[] = {
    "CREATE TABLE IF NOT EXISTS __dao_fields (tbl TEXT NOT NULL COLLATE NOCASE, fld TEXT NOT "
    "NULL COLLATE NOCASE, type INTEGER NOT NULL, size INTEGER NOT NULL, required INTEGER NOT "
    "NULL, allowzero INTEGER NOT NULL, defaultvalue TEXT NOT NULL, attributes INTEGER NOT NULL, "
    "PRIMARY KEY (tbl, fld))",
    "CREATE TABLE IF NOT EXISTS __dao_indexes (tbl TEXT NOT NULL COLLATE NOCASE, sqlname TEXT "
    "NOT NULL, name TEXT NOT NULL COLLATE NOCASE, isprimary INTEGER NOT NULL, required INTEGER "
    "NOT NULL, ignorenulls INTEGER NOT NULL, PRIMARY KEY (tbl, name))",
    "CREATE TABLE IF NOT EXISTS __dao_properties (tbl TEXT NOT NULL COLLATE NOCASE, fld TEXT NOT "
    "NULL COLLATE NOCASE, name TEXT NOT NULL COLLATE NOCASE, type INTEGER NOT NULL, value, ddl "
    "INTEGER NOT NULL, ord INTEGER NOT NULL, PRIMARY KEY (tbl, fld, name))",
    "CREATE TABLE IF NOT EXISTS __dao_counters (tbl TEXT NOT NULL COLLATE NOCASE, fld TEXT NOT "
    "NULL COLLATE NOCASE, next INTEGER NOT NULL, PRIMARY KEY (tbl, fld))",
};

std::map<QString, std::weak_ptr<Store>> &registry()
{
    static std::map<QString, std::weak_ptr<Store>> r;
    return r;
}

bool looksLikeDatabase(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return true; // let the engine report what it can't read
    const QByteArray head = f.read(16);
    return head == QByteArray("SQLite format 3\0", 16);
}

flock byteZero(short type)
{
    flock fl{};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 1;
    return fl;
}

/// The lock file's second byte, held shared by every process that writes through the log.
flock writerByte(short type)
{
    flock fl = byteZero(type);
    fl.l_start = 1;
    return fl;
}

/// The lock file's third byte, held by a process while it closes the file.
flock closingByte(short type)
{
    flock fl = byteZero(type);
    fl.l_start = 2;
    return fl;
}

} // namespace

bool isEngineTable(const QString &name)
{
    return name.startsWith(QLatin1String("__dao_"), Qt::CaseInsensitive) ||
           name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive);
}

void raiseSqlite(sqlite3 *db, int rc, const QString &path)
{
    const QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString();
    switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: raise(3218);
    case SQLITE_CONSTRAINT:
        if (rc == SQLITE_CONSTRAINT_CHECK)
            raise(3163); // a text longer than its field
        if (rc == SQLITE_CONSTRAINT_NOTNULL) {
            const int dot = msg.lastIndexOf(QLatin1Char('.'));
            raise(3314, dot >= 0 ? msg.mid(dot + 1) : msg);
        }
        raise(3022);
    case SQLITE_READONLY: raise(3027);
    case SQLITE_NOTADB: raise(3343, path);
    case SQLITE_CORRUPT: raise(3049, path);
    case SQLITE_FULL: raise(3026, path);
    case SQLITE_IOERR: raise(3043, path);
    case SQLITE_CANTOPEN: raise(3051, path);
    case SQLITE_NOMEM: raise(7);
    case SQLITE_ERROR: {
        if (msg.startsWith(QLatin1String("no such table")))
            raise(3078, msg.section(QLatin1Char(':'), 1).trimmed());
        if (msg.startsWith(QLatin1String("no such column")))
            raise(3070, msg.section(QLatin1Char(':'), 1).trimmed());
        // The engine's own SQL functions fail with "<number>: <description>".
        const int colon = msg.indexOf(QLatin1String(": "));
        bool isNumber = false;
        const int number = colon > 0 ? msg.left(colon).toInt(&isNumber) : 0;
        if (isNumber && number > 0)
            throw runtime::Error(number, msg.mid(colon + 2));
        raise(3001);
    }
    default: raise(3001);
    }
}

bool applyLeftLog(const QString &path)
{
    const QString log = path + QStringLiteral("-wal");
    if (!QFileInfo::exists(log))
        return true;
    sqlite3 *db = nullptr;
    const QByteArray native = QFile::encodeName(path);
    // A read-only file is never written, even by a user whom the system would let write.
    struct stat info = {};
    if (::stat(native.constData(), &info) != 0 || (info.st_mode & 0222) == 0 ||
        ::access(native.constData(), W_OK) != 0)
        return false;
    if (sqlite3_open_v2(native.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, DBEngine().LockWait());
        // Leaving WAL mode checkpoints the whole log into the file and removes it.
        sqlite3_exec(db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
    }
    sqlite3_close_v2(db);
    return !QFileInfo::exists(log);
}

QByteArray CatalogScript()
{
    QByteArray script;
    for (const char *ddl : CatalogDdl)
        script += QByteArray(ddl) + ";\n";
    return script;
}

QString nameKey(const QString &name)
{
    return name.toCaseFolded();
}

bool sameName(const QString &a, const QString &b)
{
    if (a.compare(b, Qt::CaseInsensitive) == 0)
        return true;
    // Names in ASCII, as nearly all are, differ here already: folding them gives nothing more.
    const auto ascii = [](const QString &t) {
        return std::all_of(t.cbegin(), t.cend(), [](QChar c) { return c.unicode() < 0x80; });
    };
    return !(ascii(a) && ascii(b)) && nameKey(a) == nameKey(b);
}

QString quoteId(const QString &name)
{
    QString q = name;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

void raise(int number, const QString &detail)
{
    runtime::Raise(number, detail);
}

namespace {

char16_t asciiLower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
}

/// Same text but for the case of ASCII letters: such names fold alike.
bool sameButAsciiCase(const QString &a, const QString &b)
{
    if (a.size() != b.size())
        return false;
    const QChar *p = a.constData();
    const QChar *q = b.constData();
    for (qsizetype i = 0; i < a.size(); ++i) {
        const char16_t c = p[i].unicode(), d = q[i].unicode();
        if (c != d && (c >= 0x80 || asciiLower(c) != asciiLower(d)))
            return false;
    }
    return true;
}

} // namespace

FieldNames::FieldNames(const QStringList &names)
{
    size_t size = 8;
    while (size < size_t(names.size()) * 2)
        size *= 2;
    slots_.resize(size);
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString &name = names[i];
        const QString key = nameKey(name);
        if (byName.contains(key))
            foldedUnique_ = false;
        byName.insert(key, int(i));
        const quint32 hash = quickHash(name);
        size_t at = hash & (size - 1);
        // A repeated name keeps its last position, as the folded names do.
        while (slots_[at].position >= 0 && slots_[at].name != name)
            at = (at + 1) & (size - 1);
        slots_[at] = {name, int(i), hash};
    }
}

quint32 FieldNames::quickHash(const QString &name)
{
    // The length and three of the characters tell the names of a table apart, at a cost that
    // does not grow with their length; names of equal hashes are compared in full.
    const qsizetype n = name.size();
    if (n == 0)
        return 0;
    const QChar *p = name.constData();
    quint32 h = quint32(n);
    h = h * 31 + asciiLower(p[0].unicode());
    h = h * 31 + asciiLower(p[n / 2].unicode());
    h = h * 31 + asciiLower(p[n - 1].unicode());
    h *= 0x9E3779B1u;
    return h ^ (h >> 16);
}

int FieldNames::find(const QString &name) const
{
    const quint32 hash = quickHash(name);
    const size_t mask = slots_.size() - 1;
    for (size_t at = hash & mask; slots_[at].position >= 0; at = (at + 1) & mask) {
        const Slot &slot = slots_[at];
        // Compared in place: Qt's general comparison costs as much again as the whole lookup.
        if (slot.hash == hash && slot.name.size() == name.size() &&
            std::memcmp(slot.name.constData(), name.constData(),
                        size_t(name.size()) * sizeof(QChar)) == 0)
            return slot.position;
    }
    return findFolded(name, hash);
}

int FieldNames::findFolded(const QString &name, quint32 hash) const
{
    const size_t mask = slots_.size() - 1;
    for (size_t at = hash & mask; slots_[at].position >= 0; at = (at + 1) & mask) {
        const Slot &slot = slots_[at];
        if (slot.hash == hash && sameButAsciiCase(slot.name, name))
            return foldedUnique_ ? slot.position : byName.value(nameKey(name), -1);
    }
    return byName.value(nameKey(name), -1);
}

int TableSchema::indexIndex(const QString &name) const
{
    for (size_t i = 0; i < indexes.size(); ++i)
        if (sameName(indexes[i].name, name))
            return int(i);
    // Index names belong to their table, as in Jet; a plain SQLite file names them across the
    // file, so its "TVA_Code" also answers to "Code".
    const QString prefix = this->name + QLatin1Char('_');
    for (size_t i = 0; i < indexes.size(); ++i) {
        const QString &own = indexes[i].name;
        if (own.size() > prefix.size() && own.startsWith(prefix, Qt::CaseInsensitive) &&
            sameName(own.mid(prefix.size()), name))
            return int(i);
    }
    return -1;
}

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

// ---------------------------------------------------------------------------------------------
// Store

std::shared_ptr<Store> Store::open(const QString &path, bool readOnly)
{
    // Before SQLite's first use: nothing reads its memory statistics, whose upkeep takes a
    // lock shared by every connection at each allocation.
    static const bool configured = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK &&
                                   sqlite3_initialize() == SQLITE_OK;
    Q_UNUSED(configured);
    const QFileInfo fi(path);
    if (path.isEmpty() || !fi.exists())
        raise(3024, path);
    if (fi.isDir())
        raise(3343, path);
    const QString canonical = fi.canonicalFilePath();
    auto &reg = registry();
    if (auto it = reg.find(canonical); it != reg.end()) {
        if (auto existing = it->second.lock()) {
            if (!readOnly && existing->readOnly_)
                raise(3051, path);
            return existing;
        }
    }
    if (fi.size() == 0 || !looksLikeDatabase(canonical))
        raise(3343, path);
    // A file without any write permission bit is read-only, as the read-only attribute was, even
    // for a user whom the system would let write.
    struct stat info {};
    const QByteArray native = QFile::encodeName(canonical);
    const bool writable = ::access(native.constData(), W_OK) == 0 &&
                          ::stat(native.constData(), &info) == 0 && (info.st_mode & 0222) != 0;
    if (!readOnly && !writable)
        raise(3051, path);

    std::shared_ptr<Store> s(new Store());
    s->path_ = canonical;
    s->readOnly_ = !writable;
    // Before the connection: a log left by a writer that died is applied while no other
    // process has the file, so that the file alone holds every committed record.
    s->lockFileAcquire();
    // The engine's objects, this store with them, are used by one thread at a time: SQLite's
    // lock around every call would only cost (a lock and an unlock for every value read or
    // bound).
    const int flags = (writable ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY) |
                      SQLITE_OPEN_NOMUTEX;
    int rc = sqlite3_open_v2(native.constData(), &s->db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        s->closeConnection();
        raise(rc == SQLITE_CANTOPEN ? 3051 : 3343, path);
    }
    sqlite3_extended_result_codes(s->db_, 1);
    sqlite3_busy_handler(s->db_, &Store::onBusy, s.get());
    // Reading the schema is the first read of the file: a file that is not a database, or a
    // damaged one, fails here and is left as it was.
    rc = sqlite3_exec(s->db_, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        const int code = rc & 0xff;
        s->closeConnection();
        if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
            raise(3218);
        if (code == SQLITE_CANTOPEN || code == SQLITE_IOERR)
            raise(3051, path);
        raise(code == SQLITE_NOTADB || code == SQLITE_CORRUPT ? 3343 : 3049, path);
    }
    if (!s->catalogIsTheEngines()) {
        s->closeConnection();
        raise(3343, path);
    }
    sql::RegisterJetFunctions(s->db_);
    sqlite3_set_authorizer(s->db_, &Store::authorize, s.get());
    reg[canonical] = s;
    s->key_ = canonical;
    return s;
}

std::vector<std::shared_ptr<Store>> Store::all()
{
    std::vector<std::shared_ptr<Store>> out;
    for (auto &[path, weak] : registry())
        if (auto s = weak.lock())
            out.push_back(s);
    return out;
}

Store::~Store()
{
    closeFile();
    auto &reg = registry();
    if (auto it = reg.find(key_); it != reg.end() && it->second.expired())
        reg.erase(it);
}

std::optional<runtime::Error> Store::closeFile()
{
    if (closed_)
        return std::nullopt;
    closed_ = true;
    try {
        commitPending();
    } catch (const runtime::Error &) {
        // The last commit point already holds every record an earlier commit saved.
    }
    const bool logged = db_ && !readOnly_ && sqlite3_get_autocommit(db_) != 0 &&
                        (wal_ || QFileInfo::exists(path_ + QStringLiteral("-wal")));
    noWait_ = true;
    if (logged && wal_ && ldbFd_ >= 0 && !anotherWriterHasTheFileOpen()) {
        // Beside mere readers the log is copied into the file, before the turn to close so that
        // the turn lasts a moment. While another process that writes has the file open the log
        // is left to it: a checkpoint takes the write lock and would hold that process's writes
        // through the copy and the disk's sync. Whatever fails here, the last one out redoes.
        sqlite3_exec(db_, "PRAGMA wal_checkpoint(PASSIVE)", nullptr, nullptr, nullptr);
    }
    int rc = SQLITE_OK;
    const bool turn = ldbFd_ >= 0 && takeClosingTurn();
    flock ex = byteZero(F_WRLCK);
    // Alone among the engine's processes; without a lock file, SQLite's own exclusive lock
    // decides.
    const bool last = turn && fcntl(ldbFd_, F_OFD_SETLK, &ex) == 0;
    if (logged && (last || ldbFd_ < 0)) {
        // Leaving WAL mode takes the file's exclusive lock, refused at once while any other
        // connection has the file open; with it, the log is applied and removed. Openers wait
        // for the lock file meanwhile.
        sqlite3_stmt *st = nullptr;
        rc = sqlite3_prepare_v2(db_, "PRAGMA journal_mode=DELETE", -1, &st, nullptr);
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(st);
            if (rc == SQLITE_ROW) {
                wal_ = QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)))
                           .compare("wal", Qt::CaseInsensitive) == 0;
                rc = SQLITE_OK;
            }
        }
        sqlite3_finalize(st);
        if (rc != SQLITE_OK)
            rc = sqlite3_extended_errcode(db_);
    }
    noWait_ = false;
    if (db_ && (ldbFd_ >= 0 || (!wrote_ && !wal_))) {
        // A log left beside the file is the last one out's to apply, through the lock file, which
        // says so when it cannot; without a lock file, a log left by a process that died is not
        // this connection's to apply on its way out.
        int off = 0;
        sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, &off);
    }
    closeConnection();
    if (ldbFd_ >= 0) {
        if (last)
            ::unlink(QFile::encodeName(ldbPath_).constData());
        ::close(ldbFd_);
        ldbFd_ = -1;
    }
    const int code = rc & 0xff;
    if (rc == SQLITE_OK || code == SQLITE_BUSY || code == SQLITE_LOCKED)
        return std::nullopt;
    // A full disk: the file alone would lack what its log holds.
    try {
        raiseSqlite(nullptr, rc, path_);
    } catch (const runtime::Error &e) {
        return e;
    }
    return std::nullopt;
}

void Store::endReadSnapshots(const Store *except)
{
    for (const auto &store : all()) {
        Store &s = *store;
        if (&s == except || !s.db_ || !s.inTxn_ || !s.readTxn_ || s.savepoints_ > 0 ||
            s.atomic_ > 0 || s.inWrite_)
            continue;
        try {
            s.commitPending();
        } catch (const runtime::Error &) {
            // A read-only transaction ends whatever the commit says.
        }
    }
}

bool Store::anotherWriterHasTheFileOpen() const
{
    if (ldbFd_ < 0)
        return true; // unknown: the engine's own exclusive lock decides
    flock probe = writerByte(F_WRLCK);
    return fcntl(ldbFd_, F_OFD_GETLK, &probe) != 0 || probe.l_type != F_UNLCK;
}

bool Store::catalogIsTheEngines()
{
    static const std::map<QString, QStringList> expected = {
        {QStringLiteral("__dao_fields"),
         {"tbl", "fld", "type", "size", "required", "allowzero", "defaultvalue", "attributes"}},
        {QStringLiteral("__dao_indexes"),
         {"tbl", "sqlname", "name", "isprimary", "required", "ignorenulls"}},
        {QStringLiteral("__dao_properties"), {"tbl", "fld", "name", "type", "value", "ddl", "ord"}},
        {QStringLiteral("__dao_counters"), {"tbl", "fld", "next"}},
    };
    std::vector<std::pair<QString, QString>> objects;
    {
        Stmt st = prepare(QStringLiteral("SELECT name, type FROM sqlite_master"), false);
        while (st.step())
            objects.emplace_back(st.columnText(0), st.columnText(1));
    }
    for (const auto &[name, type] : objects) {
        const auto it = expected.find(name.toLower());
        if (it == expected.end())
            continue;
        if (type != QLatin1String("table"))
            return false;
        QStringList columns;
        Stmt info =
            prepare(QStringLiteral("PRAGMA table_info(") + quoteId(name) + QLatin1Char(')'), false);
        while (info.step())
            columns << info.columnText(1).toLower();
        for (const QString &c : it->second)
            if (!columns.contains(c))
                return false;
    }
    return true;
}

void Store::closeConnection()
{
    finalizeIdleCursors();
    for (const auto &list : std::as_const(stmts_))
        for (sqlite3_stmt *st : list)
            sqlite3_finalize(st);
    stmts_.clear();
    for (sqlite3_stmt *st : std::as_const(txnStmts_))
        sqlite3_finalize(st);
    txnStmts_.clear();
    if (db_) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
}

void Store::lockFileAcquire()
{
    ldbPath_ = LockFilePath(path_);
    const QByteArray native = QFile::encodeName(ldbPath_);
    QElapsedTimer waited;
    waited.start();
    for (int attempt = 0;; ++attempt) {
        int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        // A lock file that another user made may be closed to writing: a place only needs to
        // read it.
        const bool placeOnly = fd < 0 && errno == EACCES && QFileInfo::exists(ldbPath_);
        if (placeOnly)
            fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            if (errno != EACCES && errno != EROFS && errno != EPERM)
                raise(3051, path_);
            // A read-only folder holds no lock file; a log there can only be read through.
            if (!LockFileInUse(ldbPath_))
                applyLeftLog(path_);
            return;
        }
        if (!placeOnly)
            fchmod(fd, 0666); // every user's processes take their place in it
        flock ex = byteZero(F_WRLCK);
        const bool alone = !placeOnly && fcntl(fd, F_OFD_SETLK, &ex) == 0;
        if (!placeOnly && !alone && errno != EAGAIN && errno != EACCES) {
            ::close(fd);
            return; // a file system without such locks: nobody can be told apart
        }
        if (alone) {
            applyLeftLog(path_);
            // Nobody holds it: a stale file of a process that died, or a new one. Start afresh.
            if (ftruncate(fd, 0) == 0) {
                QByteArray line = QSysInfo::machineHostName().toUtf8().left(32);
                line = line.leftJustified(32, ' ');
                line += qgetenv("USER").left(32).leftJustified(32, ' ');
                const ssize_t written = ::write(fd, line.constData(), size_t(line.size()));
                (void)written;
            }
        }
        // Refused while the last process out holds the file to itself to make it whole: its
        // close is waited out.
        flock sh = byteZero(F_RDLCK);
        if (fcntl(fd, F_OFD_SETLK, &sh) == 0) {
            // The file may have been removed by a process closing at the same moment.
            struct stat a {}, b {};
            if (fstat(fd, &a) == 0 && ::stat(native.constData(), &b) == 0 &&
                a.st_ino == b.st_ino && a.st_dev == b.st_dev) {
                ldbFd_ = fd;
                return;
            }
        }
        ::close(fd);
        // Every open process holds its place in the lock file, so that the file counts as in
        // use: without one, nothing is opened. Another opening holds the file to itself for a
        // moment, which even a program that waits for no lock waits out.
        constexpr int MomentMs = 1000;
        if (WaitsInterrupted() ||
            waited.elapsed() >= std::max(DBEngine().ReadLockWait(), MomentMs))
            raise(3051, path_);
        QThread::msleep(std::min(1 + attempt, 20));
    }
}

bool Store::takeClosingTurn()
{
    // Another process's turn lasts a moment, unless that process is stopped inside its close.
    QElapsedTimer waited;
    waited.start();
    for (int attempt = 0;; ++attempt) {
        flock closing = closingByte(F_WRLCK);
        if (fcntl(ldbFd_, F_OFD_SETLK, &closing) == 0)
            return true;
        if ((errno != EAGAIN && errno != EACCES) || waited.elapsed() >= DBEngine().LockWait())
            return false;
        QThread::msleep(std::min(1 + attempt, 20));
    }
}

int Store::onBusy(void *store, int count)
{
    auto *self = static_cast<Store *>(store);
    if (count == 0)
        self->busySince_.start();
    if (self->noWait_ || WaitsInterrupted())
        return 0;
    // A write gives up after the lock wait and its caller tries again, having let go of its
    // other locks meanwhile; a read or an opening has nobody around it to try again.
    const bool writing = self->writeWaits_ > 0 || (self->inTxn_ && !self->readTxn_);
    const qint64 bound = writing ? DBEngine().LockWait() : DBEngine().ReadLockWait();
    const qint64 waited = self->busySince_.elapsed();
    const qint64 left = bound - waited;
    if (left <= 0)
        return 0;
    if (count > 0 && waited >= DBEngine().LockWait()) {
        // A long wait holds none of the other files: the process that holds this one may be
        // waiting for one of them.
        endReadSnapshots(self);
    }
    static constexpr int pauses[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
    constexpr int last = int(std::size(pauses)) - 1;
    QThread::msleep(qMin<qint64>(pauses[std::min(count, last)], left));
    return 1;
}

Stmt Store::prepare(const QString &sql, bool inTransaction)
{
    if (inTransaction)
        beginRead();
    std::vector<sqlite3_stmt *> &list = stmts_[sql];
    for (sqlite3_stmt *st : list)
        if (!sqlite3_stmt_busy(st))
            return Stmt(st, db_, true, this);
    sqlite3_stmt *st = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    const int rc = sqlite3_prepare_v3(db_, utf8.constData(), int(utf8.size()),
                                      SQLITE_PREPARE_PERSISTENT, &st, nullptr);
    if (rc != SQLITE_OK)
        fail(rc);
    list.push_back(st);
    return Stmt(st, db_, true, this);
}

int Store::authorize(void *store, int action, const char *a, const char *, const char *,
                     const char *)
{
    auto *self = static_cast<Store *>(store);
    if (!self->guardCatalog_ || !a)
        return SQLITE_OK;
    switch (action) {
    case SQLITE_READ:
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE: {
        const QString table = QString::fromUtf8(a);
        if (isEngineTable(table)) {
            self->refusedTable_ = table;
            return SQLITE_DENY;
        }
        return SQLITE_OK;
    }
    default: return SQLITE_OK;
    }
}

Stmt Store::prepareGuarded(const QString &sql)
{
    beginRead();
    versionRead_ = false; // the caller's own statement may change the schema
    guardCatalog_ = true;
    refusedTable_.clear();
    try {
        Stmt st = prepare(sql);
        guardCatalog_ = false;
        return st;
    } catch (const runtime::Error &) {
        guardCatalog_ = false;
        if (!refusedTable_.isEmpty())
            raise(3078, refusedTable_);
        throw;
    }
}

namespace {

/// Cursor statements kept for reuse once their recordsets give them back.
constexpr size_t IdleCursorLimit = 32;

} // namespace

sqlite3_stmt *Store::prepareCursor(const QString &sql)
{
    beginRead();
    sqlite3_stmt *st = nullptr;
    for (auto it = idleCursors_.rbegin(); it != idleCursors_.rend(); ++it)
        if (it->sql == sql) {
            st = it->st;
            cursorSql_.insert(st, std::move(it->sql));
            idleCursors_.erase(std::next(it).base());
            break;
        }
    if (!st) {
        const QByteArray utf8 = sql.toUtf8();
        const int rc = sqlite3_prepare_v3(db_, utf8.constData(), int(utf8.size()),
                                          SQLITE_PREPARE_PERSISTENT, &st, nullptr);
        if (rc != SQLITE_OK)
            fail(rc);
        cursorSql_.insert(st, sql);
    }
    cursors_.push_back(st);
    return st;
}

void Store::finalizeCursor(sqlite3_stmt *st)
{
    cursors_.erase(std::remove(cursors_.begin(), cursors_.end(), st), cursors_.end());
    auto it = cursorSql_.find(st);
    if (it == cursorSql_.end() || !db_) {
        sqlite3_finalize(st);
        return;
    }
    // Reset, it holds no lock and no snapshot; the next cursor of the same SQL takes it as it is.
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    idleCursors_.push_back({std::move(*it), st});
    cursorSql_.erase(it);
    if (idleCursors_.size() > IdleCursorLimit) {
        sqlite3_finalize(idleCursors_.front().st);
        idleCursors_.erase(idleCursors_.begin());
    }
}

void Store::finalizeIdleCursors()
{
    for (const IdleCursor &c : idleCursors_)
        sqlite3_finalize(c.st);
    idleCursors_.clear();
}

qint64 Store::nextRowid(const TableSchema &t)
{
    // Read once per write group: no other writer can add rows while this one holds the lock.
    auto it = groupMaxRowid_.find(t.key);
    if (it == groupMaxRowid_.end()) {
        Stmt mx = prepare(QStringLiteral("SELECT max(rowid) FROM %1").arg(quoteId(t.name)));
        const qint64 m = mx.step() && !mx.columnIsNull(0) ? mx.columnInt(0) : 0;
        it = groupMaxRowid_.insert(t.key, m);
    }
    return std::max(*it, highestRowid_.value(t.key, 0)) + 1;
}

void Store::noteRowid(const QString &tableKey, qint64 rowid)
{
    qint64 &h = highestRowid_[tableKey];
    h = std::max(h, rowid);
    auto it = groupMaxRowid_.find(tableKey);
    if (it != groupMaxRowid_.end())
        *it = std::max(*it, rowid);
}

quint64 Store::generation(const QString &tableKey) const
{
    return generation_ + tableWrites_.value(tableKey, 0) * 0x100000000ull;
}

void Store::noteWrite(const QString &tableKey)
{
    if (tableKey.isEmpty())
        ++generation_;
    else
        ++tableWrites_[tableKey];
}

void Store::beginRead()
{
    if (inTxn_) {
        // A long group would hide other processes' work or lock them out: end it now and then,
        // also when no event loop runs to do it.
        if (savepoints_ == 0 && !inWrite_ && txnStarted_.elapsed() >= DBEngine().CommitInterval())
            commitPending();
        else
            return;
    }
    if (sqlite3_get_autocommit(db_) == 0)
        return; // a transaction begun by hand (a savepoint) is already there
    versionRead_ = false;
    if (runTxn(QStringLiteral("BEGIN")) != SQLITE_OK)
        return; // reads then run one statement at a time
    inTxn_ = true;
    readTxn_ = true;
    txnStarted_.start();
    scheduleCommit();
}

int Store::runTxn(const QString &sql)
{
    sqlite3_stmt *&st = txnStmts_[sql];
    if (!st) {
        const QByteArray utf8 = sql.toUtf8();
        const int rc = sqlite3_prepare_v3(db_, utf8.constData(), int(utf8.size()),
                                          SQLITE_PREPARE_PERSISTENT, &st, nullptr);
        if (rc != SQLITE_OK) {
            txnStmts_.remove(sql);
            return rc;
        }
    }
    const int rc = sqlite3_step(st);
    // Reset at once: it then holds nothing, and the error stays the connection's.
    sqlite3_reset(st);
    return rc == SQLITE_DONE || rc == SQLITE_ROW ? SQLITE_OK : rc;
}

void Store::resetWalks()
{
    // Schema statements cannot run under an open walk; the walks start afresh from their rows.
    for (sqlite3_stmt *st : cursors_)
        sqlite3_reset(st);
    ++generation_;
    versionRead_ = false;
}

void Store::execTxn(const QString &sql)
{
    resetWalks();
    const int rc = runTxn(sql);
    if (rc != SQLITE_OK)
        fail(rc);
}

void Store::exec(const QString &sql)
{
    resetWalks();
    char *msg = nullptr;
    const int rc = sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &msg);
    sqlite3_free(msg);
    if (rc != SQLITE_OK)
        fail(rc);
}

void Store::fail(int rc, const QString &detail)
{
    try {
        int ext = db_ ? sqlite3_extended_errcode(db_) : rc;
        if ((ext & 0xff) != (rc & 0xff))
            ext = rc;
        raiseSqlite(db_, ext, detail.isEmpty() ? path_ : detail);
    } catch (const runtime::Error &e) {
        noteFailure(e);
        throw;
    }
}

void Store::noteFailure(const runtime::Error &error)
{
    if (!inTxn_ || readTxn_ || !db_ || sqlite3_get_autocommit(db_) == 0)
        return;
    // SQLite rolled the write group back (a full disk, an I/O error): every record it held is
    // gone, and every later write or close must say so.
    if (!pending_)
        pending_ = error;
    forgetTransaction();
    savepoints_ = 0;
    schemaChanged();
}

void Store::raisePending() const
{
    if (pending_)
        throw *pending_;
}

// ---------------------------------------------------------------------------------------------
// Writes

void Store::beginWrite()
{
    if (readOnly_)
        raise(3027);
    raisePending();
    wrote_ = true;
    if (inTxn_ && readTxn_) {
        if (savepoints_ > 0) {
            // The user's transaction: its first write takes the lock; row numbers and counters
            // are read afresh under it.
            readTxn_ = false;
            inWrite_ = true;
            counters_.clear();
            groupMaxRowid_.clear();
            return;
        }
        commitPending(); // a read snapshot cannot always become a write transaction
    }
    if (inTxn_) {
        inWrite_ = true;
        return;
    }
    const WriteWait asWrite(*this);
    settleJournal();
    counters_.clear(); // another process may have added records since the last group
    groupMaxRowid_.clear();
    versionRead_ = false;
    const int rc = runTxn(QStringLiteral("BEGIN IMMEDIATE"));
    if (rc != SQLITE_OK)
        fail(rc);
    inTxn_ = true;
    readTxn_ = false;
    inWrite_ = true;
    txnStarted_.start();
    scheduleCommit();
}

void Store::settleJournal()
{
    if (wal_ || readOnly_)
        return;
    // WAL lets other processes read while this one writes, and a commit never waits for their
    // readers; it stays until the last close. Switching needs the file to itself for a moment.
    const WriteWait asWrite(*this);
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        sqlite3_stmt *st = nullptr;
        int rc = sqlite3_prepare_v2(db_, "PRAGMA journal_mode=WAL", -1, &st, nullptr);
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(st);
            if (rc == SQLITE_ROW)
                wal_ = QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)))
                           .compare("wal", Qt::CaseInsensitive) == 0;
            sqlite3_finalize(st);
        }
        if (rc == SQLITE_ROW)
            break; // WAL, or a file that cannot have it (it then keeps its rollback journal)
        const int code = rc & 0xff;
        if (code != SQLITE_BUSY && code != SQLITE_LOCKED)
            fail(rc);
        if (WaitsInterrupted() || waited.elapsed() >= DBEngine().LockWait())
            raise(3218);
        QThread::msleep(20);
    }
    sqlite3_exec(db_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    if (wal_ && ldbFd_ >= 0) {
        // Tells the other processes' last closes that this one writes through the log.
        flock writer = writerByte(F_RDLCK);
        fcntl(ldbFd_, F_OFD_SETLK, &writer);
    }
}

void Store::afterWrite()
{
    inWrite_ = false;
    if (savepoints_ == 0 && inTxn_ && txnStarted_.elapsed() >= DBEngine().CommitInterval())
        commitPending();
}

void Store::commitPending()
{
    if (!inTxn_ || savepoints_ > 0 || atomic_ > 0 || !db_)
        return;
    // Open cursors end with the transaction; their owners start afresh from their position.
    resetWalks();
    const WriteWait asWrite(*this);
    const int rc = runTxn(QStringLiteral("COMMIT"));
    if (rc != SQLITE_OK) {
        if (sqlite3_get_autocommit(db_) == 0) {
            // The group is still there: the commit can be tried again at the next commit point.
            try {
                raiseSqlite(db_, sqlite3_extended_errcode(db_), path_);
            } catch (const runtime::Error &e) {
                if (e.number() == 3218)
                    throw;
                // Any other failure: the group cannot be kept.
                sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
                fail(rc);
            }
        }
        if (readTxn_)
            forgetTransaction(); // only reads ended
        fail(rc);                // rolled back by SQLite: the error stays pending
    }
    inTxn_ = false;
    readTxn_ = false;
    inWrite_ = false;
}

void Store::atomically(const QString &name, const std::function<void()> &work)
{
    exec(QStringLiteral("SAVEPOINT ") + name);
    ++atomic_;
    try {
        work();
    } catch (...) {
        --atomic_;
        // A failure that took the whole transaction with it left no savepoint to go back to.
        if (db_ && sqlite3_get_autocommit(db_) == 0) {
            exec(QStringLiteral("ROLLBACK TO ") + name);
            exec(QStringLiteral("RELEASE ") + name);
        }
        schemaChanged();
        throw;
    }
    --atomic_;
    exec(QStringLiteral("RELEASE ") + name);
}

void Store::scheduleCommit()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (commitScheduled_ || !app || QThread::currentThread() != app->thread())
        return;
    commitScheduled_ = true;
    std::weak_ptr<Store> weak = shared_from_this();
    QTimer::singleShot(DBEngine().CommitInterval(), app, [weak] {
        if (auto s = weak.lock()) {
            s->commitScheduled_ = false;
            try {
                s->commitPending();
            } catch (const runtime::Error &) {
                // Retried at the next commit point.
            }
        }
    });
}

void Store::savepoint()
{
    if (savepoints_ == 0) {
        commitPending();
        if (!readOnly_) {
            beginWrite();
        }
    }
    ++savepoints_;
    execTxn(QStringLiteral("SAVEPOINT dao_%1").arg(savepoints_));
}

void Store::release()
{
    if (savepoints_ == 0)
        return;
    execTxn(QStringLiteral("RELEASE dao_%1").arg(savepoints_));
    --savepoints_;
    if (savepoints_ == 0)
        commitPending();
}

void Store::rollbackTo()
{
    if (savepoints_ == 0)
        return;
    exec(QStringLiteral("ROLLBACK TO dao_%1").arg(savepoints_));
    exec(QStringLiteral("RELEASE dao_%1").arg(savepoints_));
    --savepoints_;
    schemaChanged();
    counters_.clear();
    if (savepoints_ == 0)
        commitPending();
}

// ---------------------------------------------------------------------------------------------
// Schema

qint64 Store::schemaVersion()
{
    Stmt st = prepare(QStringLiteral("PRAGMA schema_version"));
    st.step();
    return st.columnInt(0);
}

void Store::schemaChanged()
{
    versionRead_ = false;
    ++generation_;
    schemas_.clear();
    tablesByKey_.reset();
    schemaVersion_ = -1;
    catalogChecked_ = false;
}

void Store::ensureCatalog()
{
    if (catalogChecked_ && hasCatalog_)
        return;
    beginWrite();
    for (const char *ddl : CatalogDdl)
        exec(QString::fromLatin1(ddl));
    catalogChecked_ = true;
    hasCatalog_ = true;
}

bool Store::hasCatalog()
{
    if (!catalogChecked_) {
        Stmt st = prepare(QStringLiteral(
            "SELECT count(*) FROM sqlite_master WHERE type='table' AND name='__dao_fields'"));
        st.step();
        hasCatalog_ = st.columnInt(0) > 0;
        catalogChecked_ = true;
    }
    return hasCatalog_;
}

QStringList Store::tableNames()
{
    QStringList names;
    Stmt st = prepare(QStringLiteral(
        "SELECT name FROM sqlite_master WHERE type='table' ORDER BY rowid"));
    while (st.step()) {
        const QString n = st.columnText(0);
        if (!isEngineTable(n))
            names << n;
    }
    return names;
}

std::shared_ptr<const TableSchema> Store::table(const QString &name)
{
    auto t = findTable(name);
    if (!t)
        raise(3078, name);
    return t;
}

std::shared_ptr<const TableSchema> Store::findTable(const QString &name)
{
    beginRead();
    if (!versionRead_ || !inTxn_) {
        const qint64 version = schemaVersion();
        if (version != schemaVersion_) {
            schemas_.clear();
            tablesByKey_.reset();
            schemaVersion_ = version;
            catalogChecked_ = false;
        }
        versionRead_ = inTxn_;
    }
    const QString key = nameKey(name);
    if (auto it = schemas_.find(key); it != schemas_.end())
        return it->second;
    if (isEngineTable(name))
        return nullptr;

    // Each open of a table after a change of the schema looks its name up: the names are read
    // and folded once, not at every lookup.
    if (!tablesByKey_) {
        tablesByKey_.emplace();
        for (const QString &n : tableNames()) {
            const QString k = nameKey(n);
            if (!tablesByKey_->contains(k)) // in the file's order: the first one is found
                tablesByKey_->insert(k, n);
        }
    }
    const QString actual = tablesByKey_->value(key);
    if (actual.isEmpty())
        return nullptr;

    hasCatalog();

    auto t = std::make_shared<TableSchema>();
    t->name = actual;
    t->key = nameKey(actual);
    std::vector<int> pkColumns;
    {
        Stmt st = prepare(QStringLiteral("PRAGMA table_info(%1)").arg(quoteId(actual)));
        while (st.step()) {
            FieldDef f;
            f.name = st.columnText(1);
            typeFromDeclared(st.columnText(2), f.type, f.size);
            f.required = st.columnInt(3) != 0;
            f.allowZeroLength = true; // files made by other tools accept empty texts
            if (!st.columnIsNull(4))
                f.defaultValue = jetDefaultFromSqlite(st.columnText(4));
            if (st.columnInt(5) > 0)
                pkColumns.push_back(int(t->fields.size()));
            t->fields.push_back(f);
        }
    }
    // A lone INTEGER PRIMARY KEY is the row's own number: SQLite gives it the next value.
    if (pkColumns.size() == 1 && t->fields[pkColumns[0]].type == dbLong) {
        FieldDef &f = t->fields[pkColumns[0]];
        Stmt decl = prepare(QStringLiteral("SELECT sql FROM sqlite_master WHERE name=?1"));
        decl.bindText(1, actual);
        if (decl.step() && decl.columnText(0).contains(QLatin1String("INTEGER"), Qt::CaseInsensitive)) {
            f.attributes |= dbAutoIncrField;
            t->rowidAlias = true;
        }
    }
    if (hasCatalog_) {
        Stmt st = prepare(QStringLiteral(
            "SELECT fld, type, size, required, allowzero, defaultvalue, attributes FROM "
            "__dao_fields WHERE tbl=?1"));
        st.bindText(1, actual);
        // By folded name: a table of many fields is matched in one pass, not field by field.
        QHash<QString, std::vector<size_t>> byKey;
        for (size_t i = 0; i < t->fields.size(); ++i)
            byKey[nameKey(t->fields[i].name)].push_back(i);
        while (st.step()) {
            const auto found = byKey.constFind(nameKey(st.columnText(0)));
            if (found == byKey.constEnd())
                continue;
            for (const size_t i : *found) {
                FieldDef &f = t->fields[i];
                f.type = int(st.columnInt(1));
                f.size = qint32(st.columnInt(2));
                f.required = st.columnInt(3) != 0;
                f.allowZeroLength = st.columnInt(4) != 0;
                f.defaultValue = st.columnText(5);
                f.attributes = qint32(st.columnInt(6));
            }
        }
    }
    QStringList names;
    for (const FieldDef &f : t->fields)
        names << f.name;
    t->names = std::make_shared<FieldNames>(names);
    for (size_t i = 0; i < t->fields.size(); ++i) {
        if (t->fields[i].attributes & dbAutoIncrField)
            t->autoIncField = int(i);
    }

    // Indexes
    struct CatalogIndex {
        QString name;
        bool primary, required, ignoreNulls;
    };
    std::map<QString, CatalogIndex> catalogIndexes;
    if (hasCatalog_) {
        Stmt st = prepare(QStringLiteral(
            "SELECT sqlname, name, isprimary, required, ignorenulls FROM __dao_indexes WHERE "
            "tbl=?1"));
        st.bindText(1, actual);
        while (st.step())
            catalogIndexes[st.columnText(0)] = {st.columnText(1), st.columnInt(2) != 0,
                                                st.columnInt(3) != 0, st.columnInt(4) != 0};
    }
    {
        Stmt st = prepare(QStringLiteral("PRAGMA index_list(%1)").arg(quoteId(actual)));
        std::vector<IndexDef> found;
        while (st.step()) {
            IndexDef idx;
            idx.sqlName = st.columnText(1);
            idx.unique = st.columnInt(2) != 0;
            const QString origin = st.columnText(3);
            idx.primary = origin == QLatin1String("pk");
            idx.name = idx.primary ? QStringLiteral("PrimaryKey") : idx.sqlName;
            if (auto c = catalogIndexes.find(idx.sqlName); c != catalogIndexes.end()) {
                idx.name = c->second.name;
                idx.primary = c->second.primary;
                idx.required = c->second.required;
                idx.ignoreNulls = c->second.ignoreNulls;
            }
            found.push_back(idx);
        }
        for (IndexDef &idx : found) {
            Stmt info = prepare(QStringLiteral("PRAGMA index_xinfo(%1)").arg(quoteId(idx.sqlName)));
            while (info.step()) {
                if (info.columnInt(5) == 0)
                    continue; // the row number that SQLite appends
                idx.fields << info.columnText(2);
                idx.descending.push_back(info.columnInt(3) != 0);
            }
        }
        // An index on expressions (made by another tool) has no fields to seek on.
        std::erase_if(found, [](const IndexDef &i) {
            return i.fields.isEmpty() || i.fields.contains(QString());
        });
        // Creation order, as the engine shows them.
        std::reverse(found.begin(), found.end());
        t->indexes = std::move(found);
    }
    if (pkColumns.size() == 1 && (t->fields[pkColumns[0]].attributes & dbAutoIncrField) &&
        std::none_of(t->indexes.begin(), t->indexes.end(), [](const IndexDef &i) { return i.primary; })) {
        IndexDef idx;
        idx.name = QStringLiteral("PrimaryKey");
        idx.fields << t->fields[pkColumns[0]].name;
        idx.descending.push_back(false);
        idx.primary = idx.unique = idx.required = true;
        t->indexes.insert(t->indexes.begin(), idx);
    }

    for (const FieldDef &f : t->fields) {
        const bool fixed = defaultIsConstant(f);
        t->defaultIsFixed.push_back(fixed);
        t->defaults.push_back(fixed ? evaluateDefault(f) : Variant::null());
    }

    // SQL used for every record.
    QStringList cols, params, sets;
    for (size_t i = 0; i < t->fields.size(); ++i) {
        cols << quoteId(t->fields[i].name);
        params << QStringLiteral("?%1").arg(i + 1);
        sets << QStringLiteral("%1=?%2").arg(quoteId(t->fields[i].name), QString::number(i + 1));
    }
    const QString q = quoteId(actual);
    t->quotedName = q;
    t->quotedFields.assign(cols.begin(), cols.end());
    t->columnList = cols.join(QLatin1Char(','));
    t->selectHead = QStringLiteral("SELECT rowid,%1 FROM %2").arg(t->columnList, q);
    // The order of a walk on each index, the row number last: rows of equal keys keep one order.
    for (int i = -1; i < int(t->indexes.size()); ++i) {
        QStringList forward, backward;
        if (i >= 0) {
            const IndexDef &idx = t->indexes[i];
            for (int k = 0; k < idx.fields.size(); ++k) {
                const QString name = quoteId(idx.fields[k]);
                forward << (idx.descending[k] ? name + QStringLiteral(" DESC") : name);
                backward << (idx.descending[k] ? name : name + QStringLiteral(" DESC"));
            }
        }
        forward << QStringLiteral("rowid");
        backward << QStringLiteral("rowid DESC");
        t->orderForward.push_back(forward.join(QLatin1Char(',')));
        t->orderBackward.push_back(backward.join(QLatin1Char(',')));
    }
    t->selectByRowid =
        QStringLiteral("SELECT rowid,%1 FROM %2 WHERE rowid=?1").arg(t->columnList, q);
    // A deleted record's number is never given again, so a bookmark never lands on another record.
    t->insertSql = t->rowidAlias ? QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                       .arg(q, t->columnList, params.join(','))
                                 : QStringLiteral("INSERT INTO %1 (rowid,%2) VALUES (?%4,%3)")
                                       .arg(q, t->columnList, params.join(','),
                                            QString::number(t->fields.size() + 1));
    t->updateSql = QStringLiteral("UPDATE %1 SET %2 WHERE rowid=?%3")
                       .arg(q, sets.join(QLatin1Char(',')), QString::number(t->fields.size() + 1));
    t->deleteSql = QStringLiteral("DELETE FROM %1 WHERE rowid=?1").arg(q);

    schemas_[key] = t;
    return t;
}

// ---------------------------------------------------------------------------------------------
// Properties

std::vector<PropDef> Store::loadProperties(const QString &table, const QString &field)
{
    std::vector<PropDef> out;
    if (!hasCatalog())
        return out;
    Stmt st = prepare(QStringLiteral("SELECT name, type, value, ddl FROM __dao_properties WHERE "
                                     "tbl=?1 AND fld=?2 ORDER BY ord"));
    st.bindText(1, table);
    st.bindText(2, field);
    while (st.step()) {
        PropDef p;
        p.name = st.columnText(0);
        p.type = int(st.columnInt(1));
        p.value = st.column(2, p.type);
        p.ddl = st.columnInt(3) != 0;
        out.push_back(p);
    }
    return out;
}

void Store::saveProperty(const QString &table, const QString &field, const PropDef &p, int order)
{
    ensureCatalog();
    beginWrite();
    Stmt st = prepare(QStringLiteral("INSERT OR REPLACE INTO __dao_properties (tbl, fld, name, "
                                     "type, value, ddl, ord) VALUES (?1,?2,?3,?4,?5,?6,?7)"));
    st.bindText(1, table);
    st.bindText(2, field);
    st.bindText(3, p.name);
    st.bindInt(4, p.type);
    st.bind(5, p.value, p.type);
    st.bindInt(6, p.ddl ? 1 : 0);
    st.bindInt(7, order);
    st.step();
    afterWrite();
}

void Store::deleteProperty(const QString &table, const QString &field, const QString &name)
{
    ensureCatalog();
    beginWrite();
    Stmt st = prepare(
        QStringLiteral("DELETE FROM __dao_properties WHERE tbl=?1 AND fld=?2 AND name=?3"));
    st.bindText(1, table);
    st.bindText(2, field);
    st.bindText(3, name);
    st.step();
    afterWrite();
}

void Store::saveFieldDef(const QString &table, const FieldDef &f)
{
    ensureCatalog();
    Stmt s = prepare(QStringLiteral(
        "INSERT OR REPLACE INTO __dao_fields (tbl, fld, type, size, required, allowzero, "
        "defaultvalue, attributes) VALUES (?1,?2,?3,?4,?5,?6,?7,?8)"));
    s.bindText(1, table);
    s.bindText(2, f.name);
    s.bindInt(3, f.type);
    s.bindInt(4, f.size);
    s.bindInt(5, f.required);
    s.bindInt(6, f.allowZeroLength);
    s.bindText(7, f.defaultValue);
    s.bindInt(8, f.attributes);
    s.step();
}

// ---------------------------------------------------------------------------------------------
// Counters

qint64 Store::peekCounter(const TableSchema &t)
{
    const FieldDef &f = t.fields[t.autoIncField];
    const QString key = nameKey(t.name) + QLatin1Char('\n') + nameKey(f.name);
    if (auto it = counters_.find(key); it != counters_.end())
        return it->second;
    qint64 next = 0;
    if (hasCatalog_) {
        Stmt st = prepare(QStringLiteral("SELECT next FROM __dao_counters WHERE tbl=?1 AND fld=?2"));
        st.bindText(1, t.name);
        st.bindText(2, f.name);
        if (st.step())
            next = st.columnInt(0);
    }
    Stmt mx = prepare(
        QStringLiteral("SELECT max(%1) FROM %2").arg(quoteId(f.name), quoteId(t.name)));
    if (mx.step() && !mx.columnIsNull(0))
        next = std::max(next, mx.columnInt(0) + 1);
    next = std::max<qint64>(next, 1);
    counters_[key] = next;
    return next;
}

void Store::advanceCounter(const TableSchema &t, qint64 usedValue)
{
    const FieldDef &f = t.fields[t.autoIncField];
    const QString key = nameKey(t.name) + QLatin1Char('\n') + nameKey(f.name);
    const qint64 next = std::max(peekCounter(t), usedValue + 1);
    counters_[key] = next;
    ensureCatalog();
    Stmt st = prepare(QStringLiteral(
        "INSERT OR REPLACE INTO __dao_counters (tbl, fld, next) VALUES (?1, ?2, ?3)"));
    st.bindText(1, t.name);
    st.bindText(2, f.name);
    st.bindInt(3, next);
    st.step();
}

} // namespace dao::detail

namespace dao {

namespace
{

std::atomic<bool> waitsInterrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

} // namespace

void InterruptWaits()
{
    waitsInterrupted.store(true, std::memory_order_relaxed);
}

bool WaitsInterrupted()
{
    return waitsInterrupted.load(std::memory_order_relaxed);
}

QString LockFilePath(const QString &databasePath)
{
    const QFileInfo fi(databasePath);
    const QString base = fi.completeSuffix().isEmpty()
                             ? fi.fileName()
                             : fi.fileName().left(fi.fileName().lastIndexOf(QLatin1Char('.')));
    return fi.absolutePath() + QLatin1Char('/') + base + QStringLiteral(".ldb");
}

bool LockFileInUse(const QString &ldbPath)
{
    const int fd = ::open(QFile::encodeName(ldbPath).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    flock fl{};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 1;
    const bool inUse = fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
    ::close(fd);
    return inUse;
}

namespace
{

/// A log that a writer that died left beside the database of this lock file, if any.
QStringList leftLogs(const QString &ldbPath)
{
    const QFileInfo ldb(ldbPath);
    QStringList databases;
    const QDir folder = ldb.absoluteDir();
    const QString base = ldb.completeBaseName();
    for (const QString &log : folder.entryList({base + QStringLiteral(".*-wal")}, QDir::Files)) {
        const QString database = folder.filePath(log.chopped(4));
        if (LockFilePath(database).compare(ldb.absoluteFilePath(), Qt::CaseInsensitive) == 0)
            databases << database;
    }
    return databases;
}

} // namespace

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

bool DatabaseInUse(const QString &ldbPath)
{
    if (LockFileInUse(ldbPath))
        return true;
    // Nobody has the database open, yet a writer's log is there: a writer that died. An open
    // applies it; where that cannot be done the file is not whole on its own.
    for (const QString &database : leftLogs(ldbPath)) {
        try {
            detail::Store::open(database, true);
        } catch (const runtime::Error &) {
            // Judged by what is left beside it.
        }
        if (QFileInfo::exists(database + QStringLiteral("-wal")) && !LockFileInUse(ldbPath))
            return true;
    }
    return false;
}

} // namespace dao
