#include "platform/dao/dao_p.h"
#include "platform/dao/lock_bytes.h"

#include "platform/dao/sql/jet_functions.h"
#include "platform/runtime/errors.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QThread>
#include <QTimer>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dao::detail
{

namespace
{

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

void raise(int number, const QString &detail)
{
    runtime::Raise(number, detail);
}

// ---------------------------------------------------------------------------------------------
// Store

std::shared_ptr<Store> Store::open(const QString &path, bool readOnly, bool asItIs)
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
    struct stat info {
    };
    const QByteArray native = QFile::encodeName(canonical);
    const bool writable = ::access(native.constData(), W_OK) == 0 &&
                          ::stat(native.constData(), &info) == 0 && (info.st_mode & 0222) != 0;
    if (!readOnly && !writable)
        raise(3051, path);

    std::shared_ptr<Store> s(new Store());
    s->path_ = canonical;
    // A file to leave as it is gets a connection that cannot write it: nothing run on it writes
    // into the file, and a dead writer's journal is refused rather than rolled back.
    s->readOnly_ = !writable || asItIs;
    s->asItIs_ = asItIs;
    // Before the connection: a log left by a writer that died is applied while no other
    // process has the file, so that the file alone holds every committed record.
    s->lockFileAcquire();
    // The engine's objects, this store with them, are used by one thread at a time: SQLite's
    // lock around every call would only cost (a lock and an unlock for every value read or
    // bound).
    // URIs let a statement attach another file for reading only; the file's own path is
    // absolute, never taken for one.
    const int flags = (s->readOnly_ ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) |
                      SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI;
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
        int error = fd < 0 ? errno : 0; // before any other call overwrites it
        // A lock file that another user made may be closed to writing: a place only needs to
        // read it.
        const bool placeOnly = error == EACCES && QFileInfo::exists(ldbPath_);
        if (placeOnly) {
            fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
            error = fd < 0 ? errno : 0;
        }
        if (fd < 0) {
            if (error != EACCES && error != EROFS && error != EPERM)
                raise(3051, path_);
            // A read-only folder holds no lock file; a log there can only be read through.
            if (!asItIs_ && !LockFileInUse(ldbPath_))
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
            if (!asItIs_)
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
            struct stat a {
            }, b{};
            if (fstat(fd, &a) == 0 && ::stat(native.constData(), &b) == 0 && a.st_ino == b.st_ino &&
                a.st_dev == b.st_dev) {
                ldbFd_ = fd;
                // A lock file closed to writing cannot be held alone: with no other process's
                // place in it, SQLite's own exclusive lock keeps the others out of the file while
                // a dead writer's log is applied.
                if (placeOnly && !asItIs_ && noOtherPlace(fd))
                    applyLeftLog(path_);
                return;
            }
        }
        ::close(fd);
        // Every open process holds its place in the lock file, so that the file counts as in
        // use: without one, nothing is opened. Another opening holds the file to itself for a
        // moment, which even a program that waits for no lock waits out.
        constexpr int MomentMs = 1000;
        if (WaitsInterrupted() || waited.elapsed() >= std::max(DBEngine().ReadLockWait(), MomentMs))
            raise(3051, path_);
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

namespace
{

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
    if (savepoints_ > 0) {
        // The user's transaction is gone: its end says so, and its writes until then raise.
        if (!lostTransaction_)
            lostTransaction_ = error;
    } else if (!pending_) {
        // SQLite rolled the write group back (a full disk, an I/O error): every record it held
        // is gone, and every later write or close must say so.
        pending_ = error;
    }
    forgetTransaction();
    schemaChanged();
}

void Store::raisePending() const
{
    if (pending_)
        throw *pending_;
    if (lostTransaction_)
        throw *lostTransaction_;
}

runtime::Error Store::errorOf(int rc) const
{
    int ext = db_ ? sqlite3_extended_errcode(db_) : rc;
    if ((ext & 0xff) != (rc & 0xff))
        ext = rc;
    try {
        raiseSqlite(db_, ext, path_);
    } catch (const runtime::Error &e) {
        return e;
    }
    return runtime::Error(3001, QString());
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

} // namespace dao::detail
