#include "platform/dao/dao_p.h"

#include "platform/dao/sql/jet_sql.h"
#include "platform/runtime/conversions.h"
#include "platform/runtime/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <optional>

namespace dao {

using detail::FieldDef;
using detail::RecordsetState;
using detail::Stmt;
using detail::raise;

// ---------------------------------------------------------------------------------------------
// Engine and workspace

Engine &DBEngine()
{
    static Engine engine;
    return engine;
}

Workspace &Engine::Workspaces(int index)
{
    if (index != 0)
        raise(3265);
    return workspace_;
}

void Engine::Idle(int)
{
    ++idleCount_;
    for (auto &store : detail::Store::all()) {
        try {
            store->commitPending();
        } catch (const runtime::Error &) {
            // Retried at the next commit point.
        }
    }
}

void Engine::FreeReadLocks()
{
    detail::Store::endReadSnapshots();
}

namespace {

bool truthy(const Variant &v)
{
    if (v.isEmpty() || v.isNull())
        return false;
    try {
        return runtime::CBool(v);
    } catch (const runtime::Error &) {
        return false;
    }
}

} // namespace

std::unique_ptr<Database> Workspace::OpenDatabase(const QString &name, const Variant &,
                                                  const Variant &readOnly, const Variant &)
{
    const bool ro = truthy(readOnly);
    auto state = std::make_shared<detail::DatabaseState>();
    state->store = detail::Store::open(name, ro);
    state->name = QFileInfo(name).absoluteFilePath();
    state->readOnly = ro;
    state->store->noteOpenDatabase(1, !ro);
    // Opened inside a workspace transaction: its writes belong to that transaction too.
    if (!ro && !state->store->readOnlyConnection() && !state->store->hasPendingError())
        while (state->store->savepointLevel() < transLevel_)
            state->store->savepoint();
    return std::make_unique<Database>(state);
}

std::unique_ptr<Database> Workspace::OpenDatabaseAsItIs(const QString &name)
{
    auto state = std::make_shared<detail::DatabaseState>();
    state->store = detail::Store::open(name, true, true);
    state->name = QFileInfo(name).absoluteFilePath();
    state->readOnly = true;
    state->store->noteOpenDatabase(1, false);
    return std::make_unique<Database>(state);
}

std::unique_ptr<Database> Workspace::CreateDatabase(const QString &name)
{
    if (QFileInfo::exists(name))
        raise(3204, name);
    const QFileInfo fi(name);
    if (!fi.absoluteDir().exists())
        raise(3044, fi.absolutePath());
    sqlite3 *db = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(name).constData(), &db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, detail::CatalogScript().constData(), nullptr, nullptr, nullptr);
    sqlite3_close_v2(db);
    if (rc != SQLITE_OK) {
        QFile::remove(name);
        raise(3044, name);
    }
    return OpenDatabase(name);
}

void Workspace::BeginTrans()
{
    // A database that cannot begin (its lock is held elsewhere) leaves none of the others in a
    // transaction, so that the caller may simply try again. One whose lost records are already
    // raised at each of its writes stays out: it keeps nobody else's transaction from beginning.
    std::vector<std::shared_ptr<detail::Store>> begun;
    try {
        for (auto &store : detail::Store::all())
            if (!store->readOnlyConnection() && store->hasWritableOpen() &&
                !store->hasPendingError()) {
                store->savepoint();
                begun.push_back(store);
            }
    } catch (...) {
        for (auto &store : begun) {
            try {
                store->rollbackTo();
            } catch (const runtime::Error &) {
            }
        }
        throw;
    }
    ++transLevel_;
}

void Workspace::CommitTrans()
{
    if (transLevel_ == 0)
        raise(3034);
    // Every database is committed, whatever another's commit says; the first failure is raised.
    std::optional<runtime::Error> failure;
    bool open = false;
    for (auto &store : detail::Store::all()) {
        if (store->savepointLevel() != transLevel_)
            continue;
        try {
            store->release();
        } catch (const runtime::Error &e) {
            if (!failure)
                failure = e;
        }
        // A commit kept from proceeding by a lock leaves the level whole, to be committed again
        // or rolled back.
        open = open || store->savepointLevel() == transLevel_;
    }
    if (!open)
        --transLevel_;
    if (failure)
        throw *failure;
}

void Workspace::Rollback()
{
    if (transLevel_ == 0)
        raise(3034);
    // Every level ends, whatever fails; a transaction that SQLite had already ended says why.
    std::optional<runtime::Error> failure;
    for (auto &store : detail::Store::all()) {
        if (store->savepointLevel() != transLevel_)
            continue;
        try {
            store->rollbackTo();
        } catch (const runtime::Error &e) {
            if (!failure)
                failure = e;
        }
    }
    --transLevel_;
    if (failure)
        throw *failure;
}

// ---------------------------------------------------------------------------------------------
// Database

Database::Database(std::shared_ptr<detail::DatabaseState> state) : s(std::move(state))
{
    s->self = this;
    s->props = std::make_unique<detail::PropertyOwner>();
    s->props->db = s;
    s->props->attached = true;
}

Database::~Database()
{
    try {
        Close();
    } catch (const runtime::Error &) {
        // A close in a destructor has nobody to report to; the last commit point holds.
    }
}

QString Database::Name() const
{
    return s->name;
}

bool Database::Updatable() const
{
    return !s->readOnly;
}

bool Database::IsOpen() const
{
    return s && s->open;
}

void Database::Flush()
{
    detail::Store &store = s->st();
    if (!s->readOnly)
        store.flush();
}

void Database::Close()
{
    if (!s || !s->open)
        return;
    if (!s->readOnly) {
        // What this open's writes left uncommitted is saved now. A commit kept from proceeding
        // by another process leaves the database open, so that the caller can close it again.
        try {
            s->store->commitPending();
        } catch (const runtime::Error &) {
            if (!s->store->hasPendingError())
                throw;
        }
    }
    const std::vector<Recordset *> open = s->recordsets;
    for (Recordset *rs : open)
        rs->Close();
    s->recordsets.clear();
    tableDefs_.reset();
    s->open = false;
    auto store = std::move(s->store);
    store->noteOpenDatabase(-1, !s->readOnly);
    store->commitPending();
    // The last open of the file ends the connection: the file is left whole, its lock file gone.
    // Beyond a call, only opens hold the connection (recordsets and definitions hold this open's
    // state, not the connection), so that the last close is always this one and says so.
    std::optional<runtime::Error> lastClose;
    if (store->openCount() == 0 && store.use_count() == 1)
        lastClose = store->closeFile();
    // A write group that failed to commit is reported, once the database is closed. A last
    // close that cannot leave the file whole on its own says so whoever makes it: a reader
    // applies the log that the writers left too.
    if (!s->readOnly)
        store->raisePending();
    if (lastClose)
        throw *lastClose;
}

TableDefsCollection &Database::TableDefs()
{
    s->st();
    if (!tableDefs_)
        tableDefs_ = std::make_unique<TableDefsCollection>(this);
    return *tableDefs_;
}

std::unique_ptr<TableDef> Database::CreateTableDef(const QString &name)
{
    s->st();
    auto t = std::make_unique<TableDef>();
    t->SetName(name);
    return t;
}

PropertiesCollection &Database::Properties()
{
    s->st();
    return s->props->collection;
}

std::unique_ptr<Property> Database::CreateProperty(const QString &name, int type,
                                                   const Variant &value, bool ddl)
{
    return detail::PropertyOwner::create(name, type, value, ddl);
}

qint32 Database::RecordsAffected() const
{
    return s->recordsAffected;
}

namespace {

/// SQLite matches names without regard to case for ASCII letters only: every quoted name of a
/// translated statement is spelt as the file stores it, accented letters included.
void spellNamesAsStored(detail::Store &store, sql::Translation &tr)
{
    const auto ascii = [](const QString &t) {
        return std::all_of(t.begin(), t.end(), [](QChar c) { return c.unicode() < 128; });
    };
    if (ascii(tr.sql) && ascii(tr.sqlWithRowid))
        return; // SQLite matches these itself
    QHash<QString, QString> stored;
    for (const QString &table : store.tableNames()) {
        stored.insert(detail::nameKey(table), table);
        if (auto t = store.findTable(table))
            for (const FieldDef &f : t->fields)
                stored.insert(detail::nameKey(f.name), f.name);
    }
    auto respell = [&](QString &sql) {
        QString out;
        out.reserve(sql.size());
        for (qsizetype i = 0; i < sql.size();) {
            if (sql[i] != QLatin1Char('"')) {
                out += sql[i++];
                continue;
            }
            qsizetype j = i + 1;
            QString name;
            while (j < sql.size()) {
                if (sql[j] == QLatin1Char('"')) {
                    if (j + 1 < sql.size() && sql[j + 1] == QLatin1Char('"')) {
                        name += QLatin1Char('"');
                        j += 2;
                        continue;
                    }
                    break;
                }
                name += sql[j++];
            }
            const auto it = stored.constFind(detail::nameKey(name));
            out += detail::quoteId(it != stored.constEnd() ? *it : name);
            i = j + 1;
        }
        sql = out;
    };
    respell(tr.sql);
    respell(tr.sqlWithRowid);
    if (tr.updatableTable) {
        const auto it = stored.constFind(detail::nameKey(*tr.updatableTable));
        if (it != stored.constEnd())
            tr.updatableTable = *it;
    }
}

bool looksLikeSql(const QString &source)
{
    const QString t = source.trimmed();
    return t.startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive) ||
           t.startsWith(QLatin1Char('(')) || t.contains(QLatin1Char(' '));
}

int typeOfValue(int storageClass)
{
    switch (storageClass) {
    case SQLITE_INTEGER: return dbLong;
    case SQLITE_FLOAT: return dbDouble;
    case SQLITE_BLOB: return dbLongBinary;
    default: return dbText;
    }
}

} // namespace

std::unique_ptr<Recordset> Database::OpenRecordset(const QString &source, int type, int options,
                                                   int)
{
    detail::Store &store = s->st();
    auto rs = std::make_unique<RecordsetState>();
    rs->db = s;
    rs->source = source;
    const bool readOnlyRs = s->readOnly || (options & dbReadOnly);

    // A table's own name wins over what looks like SQL ("Ligne Cde", "SelectionTiers").
    std::shared_ptr<const detail::TableSchema> table = store.findTable(source.trimmed());
    if (table && (type == 0 || type == dbOpenTable)) {
        rs->type = dbOpenTable;
        rs->name = table->name;
        rs->table = table;
        rs->defs = table->fields;
        rs->updatable = !readOnlyRs;
        detail::buildFields(*rs);
        detail::positionFirst(*rs);
        return std::make_unique<Recordset>(std::move(rs));
    }
    if (type == dbOpenTable) {
        if (looksLikeSql(source))
            raise(3219);
        raise(3078, source);
    }
    QString sqlText = source;
    if (table)
        sqlText = QStringLiteral("SELECT * FROM [%1]").arg(table->name);
    else if (!looksLikeSql(source))
        raise(3078, source);

    sql::Translation tr = sql::Translate(sqlText);
    spellNamesAsStored(store, tr);
    if (tr.kind != sql::StatementKind::Select)
        raise(3219);
    rs->type = type == dbOpenSnapshot || type == dbOpenForwardOnly ? dbOpenSnapshot : dbOpenDynaset;
    rs->name = source.left(256);
    std::shared_ptr<const detail::TableSchema> base;
    if (tr.updatableTable && rs->type == dbOpenDynaset)
        base = store.table(*tr.updatableTable);
    rs->updatable = base && !readOnlyRs;

    Stmt st = store.prepareGuarded(base ? tr.sqlWithRowid : tr.sql);
    for (size_t i = 0; i < tr.params.size(); ++i)
        st.bind(int(i) + 1, tr.params[i], 0);
    const int offset = base ? 1 : 0;
    const int ncols = sqlite3_column_count(st) - offset;

    // Each result column takes its field's definition from the table it comes from.
    std::vector<int> storageGuess(ncols, SQLITE_NULL);
    std::vector<bool> fromTable(ncols, false);
    rs->defs.resize(ncols);
    rs->tableColumn.assign(ncols, -1);
    for (int c = 0; c < ncols; ++c) {
        FieldDef &f = rs->defs[c];
        f.name = QString::fromUtf8(sqlite3_column_name(st, c + offset));
        const char *originTable = sqlite3_column_table_name(st, c + offset);
        const char *originColumn = sqlite3_column_origin_name(st, c + offset);
        if (originTable && originColumn) {
            auto origin = store.findTable(QString::fromUtf8(originTable));
            const int col = origin ? origin->fieldIndex(QString::fromUtf8(originColumn)) : -1;
            if (col >= 0) {
                const QString shown = f.name;
                f = origin->fields[col];
                f.name = shown;
                fromTable[c] = true;
                if (base && origin->name == base->name)
                    rs->tableColumn[c] = col;
            }
        }
        f.type = fromTable[c] ? f.type : 0;
    }
    std::vector<std::vector<Variant>> rawRows;
    while (st.step()) {
        if (base)
            rs->keys.push_back(st.columnInt(0));
        std::vector<Variant> row(ncols);
        for (int c = 0; c < ncols; ++c) {
            if (!fromTable[c] && storageGuess[c] == SQLITE_NULL)
                storageGuess[c] = sqlite3_column_type(st, c + offset);
            row[c] = st.column(c + offset, fromTable[c] ? rs->defs[c].type : 0);
        }
        rawRows.push_back(std::move(row));
    }
    for (int c = 0; c < ncols; ++c)
        if (!fromTable[c]) {
            rs->defs[c].type = typeOfValue(storageGuess[c]);
            rs->defs[c].size = rs->defs[c].type == dbText ? 255 : 0;
        }
    if (base) {
        rs->table = base;
        rs->deleted.assign(rs->keys.size(), 0);
    } else {
        rs->tableColumn.clear();
    }
    rs->rows = std::move(rawRows);
    detail::buildFields(*rs);
    detail::positionFirst(*rs);
    return std::make_unique<Recordset>(std::move(rs));
}

namespace {

/// The schema name under which an `IN 'path'` file is attached for one statement.
const QString ExternalSchema = QStringLiteral("dao_ext");

/// Appends the rows of a table of another database file (Jet's `IN 'path'`).
void externalAppend(detail::DatabaseState &db, const sql::Translation &tr, int options);

} // namespace

namespace {

/// Records an INSERT added without their counter take its next values, in the order added; the
/// counter then goes past every value the table holds.
void numberNewRecords(detail::Store &store, const QString &table)
{
    auto t = store.findTable(table);
    if (!t || t->autoIncField < 0 || t->rowidAlias)
        return;
    const QString field = detail::quoteId(t->fields[t->autoIncField].name);
    const QString name = detail::quoteId(t->name);
    std::vector<qint64> rows;
    {
        Stmt st = store.prepare(
            QStringLiteral("SELECT rowid FROM %1 WHERE %2 IS NULL ORDER BY rowid").arg(name, field));
        while (st.step())
            rows.push_back(st.columnInt(0));
    }
    qint64 next = store.peekCounter(*t);
    for (qint64 rowid : rows) {
        Stmt up = store.prepare(QStringLiteral("UPDATE %1 SET %2=?1 WHERE rowid=?2").arg(name, field));
        up.bindInt(1, next);
        up.bindInt(2, rowid);
        up.step();
        store.advanceCounter(*t, next);
        ++next;
    }
    Stmt mx = store.prepare(QStringLiteral("SELECT max(%1) FROM %2").arg(field, name));
    if (mx.step() && !mx.columnIsNull(0))
        store.advanceCounter(*t, mx.columnInt(0));
}

} // namespace

void Database::Execute(const QString &sqlText, int options)
{
    detail::Store &store = s->st();
    sql::Translation tr = sql::Translate(sqlText, ExternalSchema);
    if (!tr.external)
        spellNamesAsStored(store, tr);
    if (tr.kind == sql::StatementKind::Select)
        raise(3065);
    s->requireWritable();
    s->recordsAffected = 0;
    for (const QString &named : {tr.targetTable, tr.wholeRowsFrom.value_or(QString()),
                                 tr.external ? tr.external->sourceTable : QString()})
        if (detail::isEngineTable(named))
            raise(3078, named);
    if (tr.external) {
        externalAppend(*s, tr, options);
        return;
    }
    store.beginWrite();
    QString text = tr.sql;
    if (tr.wholeRowsFrom) {
        // Whole rows go by field name: the source's fields, each into the target's of that name.
        auto source = store.table(*tr.wholeRowsFrom);
        auto target = store.table(tr.targetTable);
        QStringList names;
        for (const FieldDef &f : source->fields) {
            const int col = target->fieldIndex(f.name);
            if (col < 0)
                raise(3127, f.name);
            names << detail::quoteId(target->fields[col].name);
        }
        const QString head = QStringLiteral("INSERT INTO ") + detail::quoteId(tr.targetTable);
        if (!text.startsWith(head))
            raise(3134);
        text = head + QStringLiteral(" (") + names.join(QLatin1Char(',')) + QLatin1Char(')') +
               text.mid(head.size());
    }
    // Without dbFailOnError, Jet leaves out the rows it cannot write and writes the rest.
    if (!(options & dbFailOnError)) {
        if (text.startsWith(QLatin1String("INSERT INTO ")))
            text = QStringLiteral("INSERT OR IGNORE INTO ") + text.mid(12);
        else if (text.startsWith(QLatin1String("UPDATE ")))
            text = QStringLiteral("UPDATE OR IGNORE ") + text.mid(7);
    }
    Stmt st = store.prepareGuarded(text);
    for (size_t i = 0; i < tr.params.size(); ++i)
        st.bind(int(i) + 1, tr.params[i], 0);
    st.step();
    s->recordsAffected = sqlite3_changes(store.handle());
    store.noteWrite(QString());
    store.forgetCounters();
    if (tr.kind == sql::StatementKind::Insert && s->recordsAffected > 0)
        numberNewRecords(store, tr.targetTable);
    store.commitPending();
}

namespace {

/// Attaches another database file for one statement and detaches it on every path.
class Attachment {
public:
    Attachment(detail::Store &store, const QString &path) : store_(store)
    {
        // The source of an append is only read: attached for reading, nothing can write it.
        QString uri = QFileInfo(path).absoluteFilePath();
        uri.replace(QLatin1Char('%'), QStringLiteral("%25"))
            .replace(QLatin1Char('?'), QStringLiteral("%3f"))
            .replace(QLatin1Char('#'), QStringLiteral("%23"));
        Stmt st = store.prepare(QStringLiteral("ATTACH DATABASE ?1 AS ") + ExternalSchema, false);
        st.bindText(1, QStringLiteral("file:") + uri + QStringLiteral("?mode=ro"));
        st.step();
    }
    ~Attachment()
    {
        try {
            store_.commitPending(); // a file is detached outside any transaction
            store_.exec(QStringLiteral("DETACH DATABASE ") + ExternalSchema);
        } catch (const runtime::Error &) {
            // Nothing else holds the attachment; the connection drops it when it closes.
        }
    }

private:
    detail::Store &store_;
};

QString externalPath(const QString &text)
{
    QString path = text;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path;
}

void externalAppend(detail::DatabaseState &db, const sql::Translation &tr, int options)
{
    const sql::Translation::ExternalAppend &ext = *tr.external;
    detail::Store &store = db.st();
    const QString path = externalPath(ext.path);
    const QFileInfo fi(path);
    if (path.isEmpty() || !fi.exists() || fi.isDir())
        raise(3024, ext.path);
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly) || f.read(16) != QByteArray("SQLite format 3\0", 16))
            raise(3343, ext.path);
    }
    auto target = store.table(tr.targetTable);
    if (store.inUserTransaction())
        raise(3219); // a file cannot be attached inside a transaction
    store.commitPending();
    // What other opens of the source file in this process saved is part of it, and their open
    // transactions would lock the statement out.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    for (auto &other : detail::Store::all())
        if (other.get() != &store && other->path() == canonical)
            other->commitPending();

    Attachment attached(store, path);
    // The source table's columns, as the external file declares them.
    QStringList sourceColumns;
    QString sourceTable;
    {
        Stmt list = store.prepare(QStringLiteral("SELECT name FROM %1.sqlite_master WHERE "
                                                 "type='table'")
                                      .arg(ExternalSchema));
        while (list.step()) {
            const QString n = list.columnText(0);
            if (detail::sameName(n, ext.sourceTable))
                sourceTable = n;
        }
        if (sourceTable.isEmpty())
            raise(3078, ext.sourceTable);
        Stmt info = store.prepare(QStringLiteral("PRAGMA %1.table_info(%2)")
                                      .arg(ExternalSchema, detail::quoteId(sourceTable)));
        while (info.step())
            sourceColumns << info.columnText(1);
    }
    QStringList selected;
    if (ext.allColumns) {
        selected = sourceColumns;
    } else {
        for (const QString &c : ext.selectColumns) {
            const auto it = std::find_if(sourceColumns.begin(), sourceColumns.end(),
                                         [&](const QString &s) { return detail::sameName(s, c); });
            if (it == sourceColumns.end())
                raise(3070, c);
            selected << *it;
        }
    }
    const QStringList targetNames = ext.targetColumns ? *ext.targetColumns : selected;
    if (targetNames.size() != selected.size())
        raise(3134);

    // Target columns fed from the source, in the order of the select.
    std::vector<int> fed;
    for (const QString &name : targetNames) {
        const int col = target->fieldIndex(name);
        if (col < 0)
            raise(3127, name);
        fed.push_back(col);
    }
    QStringList into, values, conditions;
    std::vector<Variant> params = ext.whereParams;
    const auto source = [&](int i) {
        return QStringLiteral("%1.%2.%3").arg(ExternalSchema, detail::quoteId(sourceTable),
                                              detail::quoteId(selected[i]));
    };
    for (size_t i = 0; i < fed.size(); ++i) {
        const FieldDef &f = target->fields[fed[i]];
        into << detail::quoteId(f.name);
        values << source(int(i));
        // Rows the destination would refuse are left out, as Jet leaves them.
        if (f.required && !(f.attributes & dbAutoIncrField))
            conditions << source(int(i)) + QStringLiteral(" IS NOT NULL");
        if ((f.type == dbText || f.type == dbMemo) && !f.allowZeroLength)
            conditions << QStringLiteral("ifnull(%1,'x') <> ''").arg(source(int(i)));
        if (f.type == dbText && f.size > 0)
            conditions << QStringLiteral("ifnull(length(%1),0) <= %2")
                              .arg(source(int(i)), QString::number(f.size));
    }
    const bool failOnError = options & dbFailOnError;
    // Destination fields the source lacks take their default; a counter takes its next values.
    qint64 counterBase = 0;
    int counterParam = 0;
    for (size_t c = 0; c < target->fields.size(); ++c) {
        if (std::find(fed.begin(), fed.end(), int(c)) != fed.end())
            continue;
        const FieldDef &f = target->fields[c];
        if (int(c) == target->autoIncField) {
            counterBase = store.peekCounter(*target);
            params.push_back(Variant(double(counterBase)));
            counterParam = int(params.size());
            into << detail::quoteId(f.name);
            values << QStringLiteral("CAST(?%1 AS INTEGER) + row_number() OVER () - 1").arg(counterParam);
            continue;
        }
        const Variant dflt = detail::evaluateDefault(f);
        if (dflt.isNull()) {
            if (f.required) {
                if (failOnError)
                    raise(3314, f.name);
                return; // every row would be refused
            }
            continue;
        }
        params.push_back(dflt);
        into << detail::quoteId(f.name);
        values << QStringLiteral("?%1").arg(params.size());
    }
    // The same columns in the same order and no condition: when no row would be refused, the
    // plain statement lets SQLite copy the table as a whole, far faster on large tables.
    bool plain = false;
    if (ext.allColumns && !ext.targetColumns && ext.where.isEmpty() &&
        int(target->fields.size()) == selected.size()) {
        plain = true;
        for (int i = 0; i < selected.size(); ++i)
            plain = plain && fed[i] == i;
        if (plain && !conditions.isEmpty()) {
            Stmt refused = store.prepare(
                QStringLiteral("SELECT EXISTS (SELECT 1 FROM %1.%2 WHERE NOT (%3))")
                    .arg(ExternalSchema, detail::quoteId(sourceTable),
                         conditions.join(QStringLiteral(" AND "))));
            plain = refused.step() && refused.columnInt(0) == 0;
        }
    }
    if (!ext.where.isEmpty())
        conditions.prepend(QLatin1Char('(') + ext.where + QLatin1Char(')'));
    QString sql = QStringLiteral("INSERT %1INTO %2 (%3) SELECT %4 FROM %5.%6")
                      .arg(failOnError ? QString() : QStringLiteral("OR IGNORE "),
                           detail::quoteId(target->name), into.join(QLatin1Char(',')),
                           values.join(QLatin1Char(',')), ExternalSchema,
                           detail::quoteId(sourceTable));
    if (!conditions.isEmpty() && !failOnError)
        sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    else if (!ext.where.isEmpty())
        sql += QStringLiteral(" WHERE (") + ext.where + QLatin1Char(')');
    if (plain)
        sql = QStringLiteral("INSERT %1INTO %2 SELECT * FROM %3.%4")
                  .arg(failOnError ? QString() : QStringLiteral("OR IGNORE "),
                       detail::quoteId(target->name), ExternalSchema, detail::quoteId(sourceTable));

    store.beginWrite();
    try {
        Stmt st = store.prepare(sql);
        for (size_t i = 0; i < params.size(); ++i)
            st.bind(int(i) + 1, params[i], 0);
        st.step();
        db.recordsAffected = sqlite3_changes(store.handle());
        store.noteWrite(QString());
        if (counterParam && db.recordsAffected > 0)
            store.advanceCounter(*target, counterBase + db.recordsAffected - 1);
        if (!counterParam && target->autoIncField >= 0 && db.recordsAffected > 0) {
            // Counter values came from the source: the next new record goes past them.
            Stmt mx = store.prepare(QStringLiteral("SELECT max(%1) FROM %2")
                                        .arg(detail::quoteId(target->fields[target->autoIncField].name),
                                             detail::quoteId(target->name)));
            if (mx.step() && !mx.columnIsNull(0))
                store.advanceCounter(*target, mx.columnInt(0));
        }
        store.commitPending();
    } catch (...) {
        // All or nothing: the grouped transaction held only this statement.
        sqlite3_exec(store.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        store.forgetTransaction();
        throw;
    }
}

} // namespace

} // namespace dao
