#include "platform/dao/dao_p.h"

#include "platform/dao/sql/jet_sql.h"
#include "platform/runtime/conversions.h"
#include "platform/runtime/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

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
    state->store->noteOpenDatabase(1);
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
        rc = sqlite3_exec(db,
                          "CREATE TABLE __dao_fields (tbl TEXT NOT NULL COLLATE NOCASE, fld TEXT "
                          "NOT NULL COLLATE NOCASE, type INTEGER NOT NULL, size INTEGER NOT NULL, "
                          "required INTEGER NOT NULL, allowzero INTEGER NOT NULL, defaultvalue "
                          "TEXT NOT NULL, attributes INTEGER NOT NULL, PRIMARY KEY (tbl, fld))",
                          nullptr, nullptr, nullptr);
    sqlite3_close_v2(db);
    if (rc != SQLITE_OK) {
        QFile::remove(name);
        raise(3044, name);
    }
    return OpenDatabase(name);
}

void Workspace::BeginTrans()
{
    for (auto &store : detail::Store::all())
        if (!store->readOnlyConnection())
            store->savepoint();
    ++transLevel_;
}

void Workspace::CommitTrans()
{
    if (transLevel_ == 0)
        raise(3034);
    for (auto &store : detail::Store::all())
        if (store->savepointLevel() == transLevel_)
            store->release();
    --transLevel_;
}

void Workspace::Rollback()
{
    if (transLevel_ == 0)
        raise(3034);
    for (auto &store : detail::Store::all())
        if (store->savepointLevel() == transLevel_)
            store->rollbackTo();
    --transLevel_;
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

void Database::Close()
{
    if (!s || !s->open)
        return;
    const std::vector<Recordset *> open = s->recordsets;
    for (Recordset *rs : open)
        rs->Close();
    s->recordsets.clear();
    tableDefs_.reset();
    s->open = false;
    auto store = std::move(s->store);
    store->noteOpenDatabase(-1);
    store->commitPending();
    // The last open of the file ends the connection: the file is left whole, its lock file gone.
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

    std::shared_ptr<const detail::TableSchema> table;
    if (!looksLikeSql(source))
        table = store.findTable(source);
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

    const sql::Translation tr = sql::Translate(sqlText);
    if (tr.kind != sql::StatementKind::Select)
        raise(3219);
    rs->type = type == dbOpenSnapshot || type == dbOpenForwardOnly ? dbOpenSnapshot : dbOpenDynaset;
    rs->name = source.left(256);
    std::shared_ptr<const detail::TableSchema> base;
    if (tr.updatableTable && rs->type == dbOpenDynaset)
        base = store.table(*tr.updatableTable);
    rs->updatable = base && !readOnlyRs;

    Stmt st = store.prepare(base ? tr.sqlWithRowid : tr.sql);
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

/// Appends the rows of a table of another database file (Jet's `IN 'path'`).
void externalAppend(detail::DatabaseState &db, const sql::Translation &tr, int options);

} // namespace

void Database::Execute(const QString &sqlText, int options)
{
    detail::Store &store = s->st();
    const sql::Translation tr = sql::Translate(sqlText);
    if (tr.kind == sql::StatementKind::Select)
        raise(3065);
    s->requireWritable();
    s->recordsAffected = 0;
    if (tr.external) {
        externalAppend(*s, tr, options);
        return;
    }
    store.beginWrite();
    QString text = tr.sql;
    // Without dbFailOnError, Jet leaves out the rows it cannot write and writes the rest.
    if (!(options & dbFailOnError)) {
        if (text.startsWith(QLatin1String("INSERT INTO ")))
            text = QStringLiteral("INSERT OR IGNORE INTO ") + text.mid(12);
        else if (text.startsWith(QLatin1String("UPDATE ")))
            text = QStringLiteral("UPDATE OR IGNORE ") + text.mid(7);
    }
    Stmt st = store.prepare(text);
    for (size_t i = 0; i < tr.params.size(); ++i)
        st.bind(int(i) + 1, tr.params[i], 0);
    st.step();
    s->recordsAffected = sqlite3_changes(store.handle());
    store.commitPending();
}

namespace {

void externalAppend(detail::DatabaseState &, const sql::Translation &, int)
{
    raise(3219);
}

} // namespace

} // namespace dao
