#pragma once

// The database engine: DAO's object model (DBEngine, Workspace, Database, Recordset, Field,
// TableDef, Index, Property) over SQLite 3 files. Every failure raises runtime::Error with the
// engine's number and French description (3022 duplicate key, 3021 no current record, ...).
// The storage mapping is described in platform/dao/README.md.

#include "platform/runtime/variant.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

// Recordset keeps DAO's member name EOF; stdio's end-of-file mark is std::char_traits<char>::eof().
#ifdef EOF
#undef EOF
#endif

namespace dao {

using runtime::Variant;

enum DataTypeEnum : int {
    dbBoolean = 1,
    dbByte = 2,
    dbInteger = 3,
    dbLong = 4,
    dbCurrency = 5,
    dbSingle = 6,
    dbDouble = 7,
    dbDate = 8,
    dbText = 10,
    dbLongBinary = 11,
    dbMemo = 12,
};

enum FieldAttributeEnum : int {
    dbFixedField = 1,
    dbVariableField = 2,
    dbAutoIncrField = 16,
    dbUpdatableField = 32,
};

enum RecordsetTypeEnum : int {
    dbOpenTable = 1,
    dbOpenDynaset = 2,
    dbOpenSnapshot = 4,
    dbOpenForwardOnly = 8,
};

enum RecordsetOptionEnum : int {
    dbDenyWrite = 1,
    dbDenyRead = 2,
    dbReadOnly = 4,
    dbAppendOnly = 8,
    dbSeeChanges = 512,
    dbFailOnError = 128,
};

enum EditModeEnum : int { dbEditNone = 0, dbEditInProgress = 1, dbEditAdd = 2 };
enum UpdateTypeEnum : int { dbUpdateRegular = 1 };
enum IdleEnum : int { dbFreeLocks = 1, dbRefreshCache = 8 };

class Database;
class Field;
class Index;
class Property;
class Recordset;
class TableDef;
class Workspace;

namespace detail {
struct DatabaseState;
struct RecordsetState;
struct PropertyOwner;
class Store;
} // namespace detail

/// A custom property (or a built-in one read through Properties).
class Property {
public:
    ~Property();
    QString Name() const { return name_; }
    void SetName(const QString &name);
    int Type() const { return type_; }
    void SetType(int type);
    Variant Value() const { return value_; }
    /// On an appended property the new value is stored at once.
    void SetValue(const Variant &value);
    bool Inherited() const { return false; }

private:
    friend class PropertiesCollection;
    friend struct detail::PropertyOwner;
    Property() = default;
    QString name_;
    int type_ = dbText;
    Variant value_;
    bool ddl_ = false;
    detail::PropertyOwner *owner_ = nullptr; // set once appended
};

/// Properties of a database, table or field: custom ones by name, without regard to case.
class PropertiesCollection {
public:
    int Count() const;
    /// The property by name; 3270 when there is none.
    Property &operator()(const QString &name);
    Property &operator[](int index);
    bool Contains(const QString &name) const;
    /// Appends and stores a property; 3367 when one of that name exists.
    void Append(std::unique_ptr<Property> property);
    void Delete(const QString &name);
    void Refresh();

    explicit PropertiesCollection(detail::PropertyOwner *owner) : owner_(owner) {}

private:
    detail::PropertyOwner *owner_;
};

/// A field of a table definition, of a recordset, or a free-standing one being defined.
class Field {
public:
    ~Field();
    QString Name() const;
    void SetName(const QString &name);
    int Type() const;
    void SetType(int type);
    qint32 Size() const;
    void SetSize(qint32 size);
    bool Required() const;
    void SetRequired(bool required);
    bool AllowZeroLength() const;
    void SetAllowZeroLength(bool allow);
    /// The default value as the engine keeps it: Jet's expression text ("", "\"\"", "0", "F", "Now()").
    QString DefaultValue() const;
    void SetDefaultValue(const Variant &value);
    qint32 Attributes() const;
    void SetAttributes(qint32 attributes);
    qint16 OrdinalPosition() const;
    QString SourceTable() const;

    /// The current record's value (a recordset's field); 3021 without a current record.
    Variant Value() const;
    /// Sets the value of the record being added or edited, converted to the field's type
    /// (3421 when it cannot be, 3349 for a number out of range or a NaN, 3163 for text longer
    /// than the field). An infinity read from a file (another program may have written it) and
    /// copied as it was read goes into a Single or Double field as it is; one that a computation
    /// gave raises 3349.
    void SetValue(const Variant &value);

    PropertiesCollection &Properties();
    std::unique_ptr<Property> CreateProperty(const QString &name = QString(), int type = 0,
                                             const Variant &value = Variant(), bool ddl = false);

    struct Impl;
    Field();
    Impl &impl() { return *d; }
    const Impl &impl() const { return *d; }

private:
    std::unique_ptr<Impl> d;
};

/// The fields of a table definition or a recordset, by position or by name.
class FieldsCollection {
public:
    int Count() const;
    /// The field by name, without regard to case; 3265 when there is none.
    Field &operator()(const QString &name);
    Field &operator[](int index);
    Field &operator()(const Variant &nameOrIndex);
    Field &operator()(const char *name);
    bool Contains(const QString &name) const;
    /// Appends a field: to a definition being built, or to a stored table (a new column whose
    /// existing rows read Null). 3191 for a duplicate name.
    void Append(std::unique_ptr<Field> field);
    void Refresh() {}

    struct Impl;
    FieldsCollection();
    ~FieldsCollection();
    Impl &impl() { return *d; }

private:
    std::unique_ptr<Impl> d;
};

/// An index of a table: its fields as one text ("TypeTiers;Piece"), Primary, Unique.
class Index {
public:
    QString Name() const { return name_; }
    void SetName(const QString &name) { name_ = name; }
    /// Field names joined by ";" (a leading "-" on a name means descending, "+" ascending).
    QString Fields() const { return fields_.join(QLatin1Char(';')); }
    void SetFields(const QString &fields);
    QStringList FieldNames() const;
    bool Primary() const { return primary_; }
    void SetPrimary(bool primary) { primary_ = primary; }
    bool Unique() const { return unique_ || primary_; }
    void SetUnique(bool unique) { unique_ = unique; }
    bool Required() const { return required_ || primary_; }
    void SetRequired(bool required) { required_ = required; }
    bool IgnoreNulls() const { return ignoreNulls_; }
    void SetIgnoreNulls(bool ignore) { ignoreNulls_ = ignore; }

private:
    friend class TableDef;
    friend class IndexesCollection;
    QString name_;
    QStringList fields_;
    bool primary_ = false;
    bool unique_ = false;
    bool required_ = false;
    bool ignoreNulls_ = false;
};

class IndexesCollection {
public:
    int Count() const { return int(items_.size()); }
    Index &operator()(const QString &name);
    Index &operator[](int index);
    bool Contains(const QString &name) const;
    /// Appends an index to a definition being built (3012 for a duplicate name), or creates it
    /// on a stored table.
    void Append(std::unique_ptr<Index> index);

    explicit IndexesCollection(TableDef *owner) : owner_(owner) {}
    std::vector<std::unique_ptr<Index>> &items() { return items_; }

private:
    TableDef *owner_;
    std::vector<std::unique_ptr<Index>> items_;
};

/// A table definition: free-standing until appended to a database's TableDefs.
class TableDef {
public:
    ~TableDef();
    QString Name() const;
    void SetName(const QString &name);
    FieldsCollection &Fields();
    Field &Fields(const QString &name) { return Fields()(name); }
    IndexesCollection &Indexes();
    PropertiesCollection &Properties();
    std::unique_ptr<Field> CreateField(const QString &name = QString(), int type = 0,
                                       qint32 size = 0);
    std::unique_ptr<Index> CreateIndex(const QString &name = QString());
    std::unique_ptr<Property> CreateProperty(const QString &name = QString(), int type = 0,
                                             const Variant &value = Variant(), bool ddl = false);
    qint32 RecordCount() const;
    bool IsAttached() const;

    struct Impl;
    TableDef();
    Impl &impl() { return *d; }

private:
    std::unique_ptr<Impl> d;
};

/// The tables of a database (the engine's own catalog tables are hidden).
class TableDefsCollection {
public:
    int Count();
    TableDef &operator()(const QString &name);
    TableDef &operator[](int index);
    bool Contains(const QString &name);
    /// Creates the table with its fields, indexes and properties, all or nothing; 3010 when it
    /// exists.
    void Append(std::unique_ptr<TableDef> table);
    void Delete(const QString &name);
    void Refresh();

    explicit TableDefsCollection(Database *db) : db_(db) {}

private:
    void load();
    Database *db_;
    std::vector<std::unique_ptr<TableDef>> items_;
    qint64 loadedVersion_ = -1;
};

/// A recordset: table-type on a table name, dynaset or snapshot on an SQL SELECT.
class Recordset {
public:
    ~Recordset();
    Recordset(const Recordset &) = delete;
    Recordset &operator=(const Recordset &) = delete;

    QString Name() const;
    int Type() const;
    bool Updatable() const;
    bool BOF() const;
    bool EOF() const;
    bool NoMatch() const;
    /// The exact number of records.
    qint32 RecordCount() const;

    void MoveFirst();
    void MoveLast();
    void MoveNext();
    void MovePrevious();

    /// The current index of a table-type recordset, by name.
    QString Index() const;
    void SetIndex(const QString &name);
    /// Seeks on the current index with 1 to 8 keys ("=", ">=", ">", "<=", "<"); a partial key
    /// compares the leading fields. Sets NoMatch.
    void Seek(const QString &comparison, const std::vector<Variant> &keys);

    QByteArray Bookmark() const;
    void SetBookmark(const QByteArray &bookmark);
    QByteArray LastModified() const;
    std::unique_ptr<Recordset> Clone();

    void AddNew();
    void Edit();
    void Update(int type = dbUpdateRegular, bool force = false);
    void CancelUpdate(int type = dbUpdateRegular);
    void Delete();
    int EditMode() const;
    bool LockEdits() const;
    void SetLockEdits(bool pessimistic);

    FieldsCollection &Fields();
    Field &Fields(const QString &name) { return Fields()(name); }
    Field &Fields(int index) { return Fields()[index]; }
    Field &Fields(const Variant &nameOrIndex) { return Fields()(nameOrIndex); }
    /// A literal name is made into a string for this call only: it takes the collection's
    /// path that does not remember the string.
    Field &Fields(const char *name) { return Fields()(name); }

    /// Closes it, discarding a pending new or edited record; closing twice does nothing.
    void Close();
    bool IsOpen() const;

    explicit Recordset(std::unique_ptr<detail::RecordsetState> state);
    detail::RecordsetState &state() { return *s; }

private:
    std::unique_ptr<detail::RecordsetState> s;
};

/// An open database. Closing it closes its recordsets; closing twice does nothing. A close of a
/// database opened for writing commits what is pending and raises the error of a commit that
/// failed (3026, 3043): the records it held are not in the file. The last close of the file in
/// the process, read-only or not, raises when it cannot leave the file whole (3026, 3043): the
/// log stays beside it for the next open.
class Database {
public:
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    /// The full path of the file.
    QString Name() const;
    bool Updatable() const;

    /// A table name gives a table-type recordset unless `type` says otherwise; an SQL SELECT a
    /// dynaset (a snapshot when it cannot be updated).
    std::unique_ptr<Recordset> OpenRecordset(const QString &source, int type = 0, int options = 0,
                                             int lockEdits = 0);
    /// Runs an action statement in the engine's SQL dialect.
    void Execute(const QString &sql, int options = 0);
    qint32 RecordsAffected() const;

    TableDefsCollection &TableDefs();
    std::unique_ptr<TableDef> CreateTableDef(const QString &name = QString());
    PropertiesCollection &Properties();
    std::unique_ptr<Property> CreateProperty(const QString &name = QString(), int type = 0,
                                             const Variant &value = Variant(), bool ddl = false);

    void Close();
    bool IsOpen() const;
    /// Commits what is pending and puts every commit of the file made so far on the disk: a
    /// commit alone survives a crash of the process, not always a power loss or a crash of the
    /// system. Raises what a commit raises, and 3043 when the disk does not take the sync.
    /// Inside a workspace transaction, the commits made before it; nothing for a read-only open.
    void Flush();

    /// The engine's own state; for the engine's parts only.
    detail::DatabaseState &state() { return *s; }
    std::shared_ptr<detail::DatabaseState> sharedState() { return s; }

    explicit Database(std::shared_ptr<detail::DatabaseState> state);

private:
    std::shared_ptr<detail::DatabaseState> s;
    std::unique_ptr<TableDefsCollection> tableDefs_;
};

/// The session in which databases are opened, with its transactions.
class Workspace {
public:
    /// Opens a database: `options` true means exclusive, `readOnly` true opens it for reading.
    /// 3024 for a missing file, 3343 for a file that is not a database, 3051 for a file that
    /// cannot be opened for writing.
    std::unique_ptr<Database> OpenDatabase(const QString &name, const Variant &options = Variant(),
                                           const Variant &readOnly = Variant(),
                                           const Variant &connect = Variant());
    /// Opens a database that the program must leave as it is, for reading: its connection
    /// cannot write the file, and it takes its place in the lock file as every opening does but
    /// applies no log that a writer that died left (the next ordinary opening does). A file that
    /// such a connection cannot read without writing beside it (ReadsInPlace false) is read
    /// through CopyForReading. Raises as OpenDatabase does, and 3049 for a dead writer's journal.
    std::unique_ptr<Database> OpenDatabaseAsItIs(const QString &name);
    /// Creates a new empty database; 3204 when the file exists.
    std::unique_ptr<Database> CreateDatabase(const QString &name);

    /// All or nothing across the workspace's open databases; nests.
    void BeginTrans();
    void CommitTrans();
    void Rollback();
    int TransactionLevel() const { return transLevel_; }

private:
    friend class Engine;
    int transLevel_ = 0;
};

/// The one engine of the process.
class Engine {
public:
    Workspace &Workspaces(int index);
    /// Lets the engine finish its background work: pending grouped writes are committed. A
    /// failure is not raised here but by the file's next write or close.
    void Idle(int action = 0);
    /// How many times Idle was called (observable by tests).
    qint64 IdleCount() const { return idleCount_; }
    /// Ends every transaction of the process that has only read, so that its snapshots hold no
    /// other process's first write or last close; grouped writes stay pending.
    void FreeReadLocks();

    /// How long a write or a commit waits for another process's lock before the lock error
    /// (milliseconds), for every database of this process; 2 s unless the program sets it.
    void SetLockWait(int ms) { lockWaitMs_ = ms; }
    int LockWait() const { return lockWaitMs_; }
    /// How long a read or an opening waits for another process's lock before the lock error
    /// (milliseconds): nobody retries around them, so they wait as long as the program's writes
    /// would with their retries. The lock wait unless the program sets it.
    void SetReadLockWait(int ms) { readLockWaitMs_ = ms; }
    int ReadLockWait() const { return readLockWaitMs_ >= 0 ? readLockWaitMs_ : lockWaitMs_; }
    /// Longest time grouped writes stay uncommitted (milliseconds).
    void SetCommitInterval(int ms) { commitIntervalMs_ = ms; }
    int CommitInterval() const { return commitIntervalMs_; }

private:
    Workspace workspace_;
    qint64 idleCount_ = 0;
    int lockWaitMs_ = 2000;
    int readLockWaitMs_ = -1;
    int commitIntervalMs_ = 500;
};

Engine &DBEngine();

/// Ends at once, from now on, every wait of the engine for another process's lock (which then
/// gives the lock error): for a program told to end. Safe to call from a signal handler.
void InterruptWaits();
/// True once InterruptWaits was called.
bool WaitsInterrupted();

/// True when a lock file (".ldb") is held by a live process.
bool LockFileInUse(const QString &ldbPath);
/// True when a live process has the database of a lock file open. Nothing is opened or written:
/// a log that a writer that died left beside the file is not a use (see CopyForReading).
bool DatabaseInUse(const QString &ldbPath);
/// SQLite's integrity check of a whole database file (every page counted once, every index
/// matched against its table) and its size a whole number of pages: true when the file is whole.
/// A damaged page can read as a shorter one without any error, so that only this check tells
/// that records are missing. A file that cannot be read where it lies (ReadsInPlace) is checked
/// on a scratch copy made by CopyForReading. Nothing beside the file nor in it is written, its
/// log, journal and index neither. Raises as OpenDatabase does when the file cannot be read
/// (3024, 3343, 3051, 3218), 3026 when the scratch copy finds no room. Safe on any thread: it
/// uses none of the engine's objects.
bool DatabaseIsWhole(const QString &path);
/// True when a connection opened for reading reads the database file `path` where it lies and
/// writes nothing beside it: the file is in rollback-journal mode, with no log beside it (a
/// "-wal", whatever its size, which SQLite would take up with an index of its own) and no
/// journal that is not empty (a dead writer's, which SQLite would roll back into the file). A
/// file that is not a database reads in place: its opening says what it is.
bool ReadsInPlace(const QString &path);
/// Makes `copy` a database of its own holding what `database` holds: the file copied with its
/// log and its journal, then made whole where it lies (the log's committed records applied, a
/// dead writer's unfinished transaction rolled back), in rollback-journal mode with nothing
/// beside it. The file and what is beside it are copied as one: a log or journal that changed,
/// came or went while they were copied, or a file whose header changed meanwhile (another
/// process applied the log), and the copy is made again, within the read wait (then 3218).
/// `database` and everything beside it are only read. Raises 3024 for a missing file, 3026 when
/// the copy's disk is full (naming the copy), 3043 on another failure.
void CopyForReading(const QString &database, const QString &copy);
/// The lock file's path for a database path ("Fortem.mdb" -> "Fortem.ldb").
QString LockFilePath(const QString &databasePath);

} // namespace dao
