#pragma once

// The engine's private parts: the shared SQLite connection of a file, its schema cache and the
// mapping between field types and SQLite storage.

#include "platform/dao/dao.h"
#include "platform/runtime/errors.h"

#include <QElapsedTimer>
#include <QHash>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace dao::detail {

/// The statements that create the engine's catalog tables, as one script.
QByteArray CatalogScript();

/// Names of tables, fields, indexes and properties compare without regard to case.
QString nameKey(const QString &name);
bool sameName(const QString &a, const QString &b);
QString quoteId(const QString &name);

[[noreturn]] void raise(int number, const QString &detail = QString());
/// Raises the engine's error for a failed SQLite call on `db`: its extended code `rc` and
/// message, naming `path` where the error names a file.
[[noreturn]] void raiseSqlite(sqlite3 *db, int rc, const QString &path);
/// Applies the write-ahead log left beside a database by a process that is gone, leaving the
/// file in rollback-journal mode; true when no log is left.
bool applyLeftLog(const QString &path);
/// True for the engine's catalog tables and SQLite's own, which statements may not name.
bool isEngineTable(const QString &name);

struct FieldDef {
    QString name;
    int type = dbText;
    qint32 size = 0;
    bool required = false;
    bool allowZeroLength = false;
    QString defaultValue;
    qint32 attributes = 0;
};

struct IndexDef {
    QString name;    // as the engine shows it
    QString sqlName; // SQLite's name
    QStringList fields;
    std::vector<bool> descending;
    bool primary = false;
    bool unique = false;
    bool required = false;
    bool ignoreNulls = false;
};

struct PropDef {
    QString name;
    int type = dbText;
    Variant value;
    bool ddl = false;
};

/// The names of a fields collection, looked up without regard to case. Lookups run for every
/// value a program reads or writes: a small table hashed with ASCII letters folded answers the
/// names spelled as stored or differing in the case of ASCII letters; the folded names answer
/// the rest.
class FieldNames {
public:
    explicit FieldNames(const QStringList &names);
    int find(const QString &name) const;

private:
    struct Slot {
        QString name;
        int position = -1;
        quint32 hash = 0;
    };
    static quint32 quickHash(const QString &name);
    // When no name has the same characters: one that differs in the case of ASCII letters only,
    // else the folded names.
    int findFolded(const QString &name, quint32 hash) const;
    std::vector<Slot> slots_; // open addressing, a power of two in size
    QHash<QString, int> byName; // folded names
    bool foldedUnique_ = true;  // no two names fold alike
};

/// One table as the engine sees it, built from SQLite's schema and the engine's catalog.
struct TableSchema {
    QString name;
    QString key; // nameKey(name)
    std::vector<FieldDef> fields;
    std::vector<IndexDef> indexes;
    int autoIncField = -1;
    bool rowidAlias = false; // an INTEGER PRIMARY KEY column is the row's number
    // The field names, shared by the fields collections of the table's recordsets.
    std::shared_ptr<const FieldNames> names = std::make_shared<FieldNames>(QStringList());

    int fieldIndex(const QString &name) const { return names->find(name); }
    int indexIndex(const QString &name) const;

    // Default values that need no evaluation at each new record (constants); `defaultIsFixed`
    // false where the default changes (Now(), Date()).
    std::vector<Variant> defaults;
    std::vector<char> defaultIsFixed;

    // SQL prepared once per schema.
    QString quotedName;                // "t"
    std::vector<QString> quotedFields; // "a", "b", ...
    QString selectHead;                // SELECT rowid, cols FROM t
    std::vector<QString> orderForward; // ORDER BY terms by index position + 1 (0: no index)
    std::vector<QString> orderBackward;
    QString columnList;      // "a","b",...
    QString selectByRowid;   // SELECT rowid, cols FROM t WHERE rowid=?1
    QString insertSql;       // INSERT INTO t (cols) VALUES (?1..)
    QString updateSql;       // UPDATE t SET c1=?1,... WHERE rowid=?n+1
    QString deleteSql;       // DELETE FROM t WHERE rowid=?1
};

/// A prepared statement borrowed from a store's cache; reset when the borrow ends.
class Stmt {
public:
    Stmt(sqlite3_stmt *st, sqlite3 *db, bool resetWhenDone = true, Store *store = nullptr)
        : st_(st), db_(db), reset_(resetWhenDone), store_(store)
    {
    }
    Stmt(Stmt &&o) noexcept : st_(o.st_), db_(o.db_), reset_(o.reset_), store_(o.store_)
    {
        o.st_ = nullptr;
    }
    Stmt(const Stmt &) = delete;
    ~Stmt();
    sqlite3_stmt *get() const { return st_; }
    operator sqlite3_stmt *() const { return st_; }
    /// One step; true while a row is there. Errors raise the engine's errors.
    bool step();
    void bind(int i, const Variant &v, int fieldType);
    void bindText(int i, const QString &text);
    void bindInt(int i, qint64 v);
    void bindNull(int i);
    Variant column(int i, int fieldType) const;
    qint64 columnInt(int i) const;
    QString columnText(int i) const;
    bool columnIsNull(int i) const;

private:
    sqlite3_stmt *st_;
    sqlite3 *db_;
    bool reset_;
    Store *store_; // told when a failed step took the write group with it
};

/// The SQLite connection of one file, shared by every open of that file in the process, so that
/// what one open saved the others see. Writes are grouped into transactions committed at close,
/// Execute, Idle, an explicit commit, or after the commit interval.
class Store : public std::enable_shared_from_this<Store> {
public:
    /// `asItIs`: a connection that cannot write, and no dead writer's log applied at the opening
    /// (Workspace::OpenDatabaseAsItIs).
    static std::shared_ptr<Store> open(const QString &path, bool readOnly, bool asItIs = false);
    /// Every open file of the process.
    static std::vector<std::shared_ptr<Store>> all();
    ~Store();

    const QString &path() const { return path_; }
    bool readOnlyConnection() const { return readOnly_; }
    sqlite3 *handle() const { return db_; }

    /// A cached statement. Reading starts a grouped read transaction, so that a walk does not
    /// take and release the file's lock for every record.
    Stmt prepare(const QString &sql, bool inTransaction = true);
    /// Prepares a statement translated from the caller's SQL: one that names the engine's
    /// catalog or SQLite's own tables is refused (3078).
    Stmt prepareGuarded(const QString &sql);
    /// A statement of the caller's own (a recordset's open cursor), reset at every commit point.
    /// Statements given back are kept, reset, for the next cursor of the same SQL.
    sqlite3_stmt *prepareCursor(const QString &sql);
    void finalizeCursor(sqlite3_stmt *st);
    /// Changes whenever a cursor may no longer follow the stored rows: a commit point, or a write
    /// to the table of key `tableKey` (any table when empty).
    quint64 generation(const QString &tableKey) const;
    /// The lowest row number a new record of the table may take in this process.
    qint64 nextRowid(const TableSchema &t);
    void noteRowid(const QString &tableKey, qint64 rowid);
    void noteWrite(const QString &tableKey);
    /// Runs SQL without results (schema and transaction statements).
    void exec(const QString &sql);
    /// Runs one transaction statement (BEGIN, COMMIT, SAVEPOINT, RELEASE) as exec does, from a
    /// statement prepared once.
    void execTxn(const QString &sql);
    /// Maps the last SQLite failure to the engine's error and raises it.
    [[noreturn]] void fail(int rc, const QString &detail = QString());
    /// After a failed statement: when SQLite rolled the write group back, its records are lost
    /// and the error stays pending on the file.
    void noteFailure(const runtime::Error &error);
    /// Raises the error of a lost write group, if any; it stays pending until the file closes.
    /// Inside a user's transaction that SQLite ended, raises the error that ended it.
    void raisePending() const;
    bool hasPendingError() const { return pending_.has_value(); }
    /// Puts the file in write-ahead mode before its first write, retrying for the lock wait;
    /// 3218 when other processes keep it from switching (never a write in rollback mode, whose
    /// commit would wait for their readers). A file opened for writing and never written is left
    /// as it was, byte for byte.
    void settleJournal();
    /// Commits what is pending (raising as a commit point does) and puts every commit of this
    /// process on the disk, so that a power loss keeps them; 3043 when the disk does not take it.
    void flush();

    // Schema
    std::shared_ptr<const TableSchema> table(const QString &name);
    std::shared_ptr<const TableSchema> findTable(const QString &name);
    QStringList tableNames();
    void schemaChanged();
    qint64 schemaVersion();
    void ensureCatalog();
    bool hasCatalog();

    // Custom properties, kept in the catalog. `table` empty for the database, `field` empty for
    // a table.
    std::vector<PropDef> loadProperties(const QString &table, const QString &field);
    void saveProperty(const QString &table, const QString &field, const PropDef &p, int order);
    void deleteProperty(const QString &table, const QString &field, const QString &name);

    /// Writes a field's definition into the catalog.
    void saveFieldDef(const QString &table, const FieldDef &f);

    // Auto-increment counters
    qint64 peekCounter(const TableSchema &t);
    void advanceCounter(const TableSchema &t, qint64 usedValue);

    // Writes
    void beginWrite();
    void afterWrite();
    void commitPending();
    /// Runs `work` all or nothing inside a savepoint; no commit point falls inside it.
    void atomically(const QString &name, const std::function<void()> &work);
    /// After a rollback of the grouped transaction by hand.
    /// Counters are read again from the file: another writer may have moved them.
    void forgetCounters()
    {
        counters_.clear();
        groupMaxRowid_.clear();
    }
    void forgetTransaction()
    {
        versionRead_ = false;
        inTxn_ = false;
        inWrite_ = false;
        readTxn_ = false;
        counters_.clear();
        groupMaxRowid_.clear();
        ++generation_;
    }
    bool inUserTransaction() const { return savepoints_ > 0; }
    /// The user's transaction levels stay in step with the workspace's whatever fails. A level
    /// of a transaction that SQLite ended (a full disk, an I/O error, a damaged page) is still
    /// counted, but holds nothing: its writes raise the error that ended it, and its release
    /// and its rollback end the level and raise that error.
    void savepoint();
    /// Ends the innermost level; the outermost commits. A commit that another process's lock
    /// keeps from proceeding raises 3218 and leaves the level, whole, to be committed again or
    /// rolled back.
    void release();
    /// Undoes the innermost level's writes and ends it, always.
    void rollbackTo();
    int savepointLevel() const { return savepoints_; }
    void noteOpenDatabase(int delta, bool writable)
    {
        openDatabases_ += delta;
        if (writable)
            writableOpens_ += delta;
    }
    /// True while some open of the file may write to it; only those take part in workspace
    /// transactions, so that a file opened for reading is never written.
    bool hasWritableOpen() const { return writableOpens_ > 0; }
    int openCount() const { return openDatabases_; }
    /// Ends this process's use of the file, once: its place in the lock file is given up and,
    /// when it is the last process out, the log is applied into the file, which goes back to a
    /// rollback journal. Returns the failure (a full disk) that left the log beside the file for
    /// the next open to apply; another process's open is no failure.
    std::optional<runtime::Error> closeFile();
    /// Ends the read-only transactions of the process's files but `except`, so that their
    /// snapshots hold no other process's first write or last close; pending writes stay.
    static void endReadSnapshots(const Store *except = nullptr);

private:
    Store() = default;
    /// True while another process that has written through the log has the file open, or when
    /// that cannot be told.
    bool anotherWriterHasTheFileOpen() const;
    void closeConnection();
    void finalizeIdleCursors();
    /// False when tables of the catalog's names are not the engine's catalog.
    bool catalogIsTheEngines();
    void lockFileAcquire();
    /// Closes take turns on the lock file: of processes closing at once, the last one out then
    /// finds itself alone. False when no turn came within the lock wait (a process stopped
    /// inside its close): this one then leaves the log to it.
    bool takeClosingTurn();
    /// SQLite's busy handler: waits for another process's lock within this process's bounds.
    static int onBusy(void *store, int count);
    /// While alive, a lock met is waited for as a write's (the lock wait, then the caller's own
    /// retries), not as a read's.
    struct WriteWait {
        explicit WriteWait(Store &s) : store(s) { ++store.writeWaits_; }
        ~WriteWait() { --store.writeWaits_; }
        Store &store;
    };
    void scheduleCommit();

    QString path_;
    QString key_;
    sqlite3 *db_ = nullptr;
    bool readOnly_ = false;
    bool asItIs_ = false;
    void beginRead();
    bool inTxn_ = false;
    bool readTxn_ = false; // the open transaction has only read so far
    bool inWrite_ = false; // a write is under way: no commit point falls inside it
    bool guardCatalog_ = false;
    QString refusedTable_;
    static int authorize(void *store, int action, const char *a, const char *b, const char *,
                         const char *);
    std::optional<runtime::Error> pending_;
    quint64 generation_ = 0;
    QHash<QString, quint64> tableWrites_;
    QHash<QString, qint64> highestRowid_;  // the highest row number used here, deleted ones too
    QHash<QString, qint64> groupMaxRowid_; // the table's highest row number in this write group
    std::vector<sqlite3_stmt *> cursors_;
    struct IdleCursor {
        QString sql;
        sqlite3_stmt *st;
    };
    std::vector<IdleCursor> idleCursors_; // most recently given back last
    QHash<sqlite3_stmt *, QString> cursorSql_;
    bool wal_ = false;
    bool wrote_ = false;
    int savepoints_ = 0;
    // SQLite ended the user's transaction under savepoints_ levels: the error that ended it.
    std::optional<runtime::Error> lostTransaction_;
    /// Ends SQLite's transaction and every level of the user's with it, for `error`.
    void loseTransaction(const runtime::Error &error);
    /// Ends one level of a transaction that SQLite ended, raising the error that ended it.
    [[noreturn]] void endLostLevel();
    /// The engine's error for the connection's last failure `rc`.
    runtime::Error errorOf(int rc) const;
    int atomic_ = 0;
    int openDatabases_ = 0;
    int writableOpens_ = 0;
    QElapsedTimer txnStarted_;
    bool commitScheduled_ = false;
    int ldbFd_ = -1;
    bool closed_ = false;
    int writeWaits_ = 0;
    bool noWait_ = false; // a lock met is given up at once
    QElapsedTimer busySince_;
    QString ldbPath_;
    QHash<QString, std::vector<sqlite3_stmt *>> stmts_; // several when one is in use further up
    // Transaction statements, prepared once; each is reset as soon as it has run.
    QHash<QString, sqlite3_stmt *> txnStmts_;
    int runTxn(const QString &sql);
    // Before a statement that ends or changes what the open walks read.
    void resetWalks();
    std::map<QString, std::shared_ptr<const TableSchema>> schemas_;
    // The tables' stored names by their case-folded key, the first in the file's order, read
    // once for the schema version that schemas_ holds.
    std::optional<QHash<QString, QString>> tablesByKey_;
    qint64 schemaVersion_ = -1;
    // schemaVersion_ was read in the open transaction, and no statement of this connection
    // changed the schema since: no other process can change it before the transaction ends.
    bool versionRead_ = false;
    bool catalogChecked_ = false;
    bool hasCatalog_ = false;
    std::map<QString, qint64> counters_;
};

/// State of an open Database object.
struct DatabaseState {
    std::shared_ptr<Store> store;
    QString name;
    bool readOnly = false;
    bool open = true;
    qint32 recordsAffected = 0;
    std::vector<Recordset *> recordsets;
    std::unique_ptr<PropertyOwner> props;
    Database *self = nullptr;

    Store &st()
    {
        if (!open || !store)
            raise(3420);
        return *store;
    }
    void requireWritable() const
    {
        if (readOnly)
            raise(3027);
    }
};

/// The owner of a Properties collection: a database, a stored table or a stored field.
struct PropertyOwner {
    std::weak_ptr<DatabaseState> db;
    QString table;
    QString field;
    bool attached = false;
    bool loaded = false;
    std::vector<std::unique_ptr<Property>> items;
    PropertiesCollection collection{this};

    void load();
    int find(const QString &name);
    void append(std::unique_ptr<Property> p);
    void store(Property &p);
    void remove(const QString &name);
    static std::unique_ptr<Property> create(const QString &name, int type, const Variant &value,
                                            bool ddl);
};

// Values
/// Converts a value to a field's type as an assignment does: 3421 when it cannot, 3163 for text
/// longer than the field, 3349 for a number out of range or a NaN; an infinity into a Single or
/// Double field is kept.
Variant coerce(const Variant &v, const FieldDef &f);
/// The evaluated default value of a field (Null when it has none).
Variant evaluateDefault(const FieldDef &f);
/// True when a field's default is the same at every evaluation.
bool defaultIsConstant(const FieldDef &f);
/// SQLite declared type for a field.
QString declaredType(const FieldDef &f);
/// The CHECK clause that keeps a text field within its size, so that statements run through
/// Execute are held to it too ("" for other fields).
QString sizeCheck(const FieldDef &f);
/// Field type, size from a declared type of any SQLite file.
void typeFromDeclared(const QString &declared, int &type, qint32 &size);
/// Jet's default text for a SQLite DEFAULT clause, and back.
QString sqliteDefault(const FieldDef &f);
QString jetDefaultFromSqlite(const QString &sqliteDefault);

/// An open recordset's state.
struct RecordsetState {
    std::shared_ptr<DatabaseState> db;
    Recordset *self = nullptr;
    int type = dbOpenTable;
    QString name;
    QString source;
    bool open = true;
    bool updatable = false;
    bool lockEdits = true;

    // The table a table-type recordset or an updatable dynaset writes to.
    std::shared_ptr<const TableSchema> table;
    FieldsCollection fields;
    std::vector<int> tableColumn; // recordset field -> table column (-1: computed)
    std::vector<FieldDef> defs;   // recordset field definitions

    enum class Pos { None, AtStart, On, AtEnd, Deleted };
    Pos pos = Pos::None;
    qint64 rowid = 0;
    std::vector<Variant> row; // table row (table-type, updatable dynaset) or result row
    bool noMatch = false;
    int indexNo = -1;

    int editMode = dbEditNone;
    std::vector<Variant> buffer;
    std::vector<char> dirty; // fields an edit changed
    qint64 editRowid = 0;
    std::optional<qint64> lastModified; // the row last saved; its bookmark made when asked for

    // Dynasets and snapshots: the rows found when opened.
    std::vector<qint64> keys;
    std::vector<std::vector<Variant>> rows;
    std::vector<char> deleted;
    qint64 cursor = -1;

    // A table-type walk keeps its statement open between moves while nothing changed the table.
    sqlite3_stmt *walk = nullptr;
    quint64 walkGeneration = 0;
    qint64 walkRowid = 0;
    int walkIndex = -2;
    void closeWalk();

    RecordsetState();
    ~RecordsetState();

    Store &st();
    void requireOpen() const;
    const Variant &value(int field) const;
    void setValue(int field, const Variant &v);
    void discardEdit() { editMode = dbEditNone; }
};

/// Builds a recordset's Field objects from its definitions.
void buildFields(RecordsetState &s);
/// Positions a new recordset on its first record.
void positionFirst(RecordsetState &s);

} // namespace dao::detail

namespace dao {

struct Field::Impl {
    enum class Kind { Free, Table, Recordset } kind = Kind::Free;
    detail::FieldDef def;
    int ordinal = 0;
    int column = -1;
    TableDef *table = nullptr;
    detail::RecordsetState *rs = nullptr;
    std::unique_ptr<detail::PropertyOwner> props;
};

struct FieldsCollection::Impl {
    std::vector<std::unique_ptr<Field>> items;
    TableDef *table = nullptr;
    /// The field's position, -1 when there is none; `remember` false for a string made for the
    /// call, which no later call passes again.
    int find(const QString &name, bool remember = true) const;
    void setNames(std::shared_ptr<const detail::FieldNames> n);
    void reindex();

private:
    std::shared_ptr<const detail::FieldNames> names =
        std::make_shared<detail::FieldNames>(QStringList());
    // Names found lately, with their text kept: programs ask for the same names again and again,
    // held in the same strings (a list of names, a field's Name()), and such a name is known by
    // where its text is. Open addressing by that place, emptied when half full.
    struct Found {
        QString name;
        int index = -1;
    };
    static constexpr size_t FoundSlots = 128;
    mutable std::vector<Found> found_; // none until a name is found
    mutable size_t foundCount_ = 0;
};

struct TableDef::Impl {
    QString name;
    std::weak_ptr<detail::DatabaseState> db;
    bool attached = false;
    FieldsCollection fields;
    std::unique_ptr<IndexesCollection> indexes;
    std::unique_ptr<detail::PropertyOwner> props;
};

} // namespace dao
