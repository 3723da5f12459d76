#include "platform/dao/dao_p.h"

#include "platform/runtime/errors.h"

#include <QString>

#include <sqlite3.h>

namespace dao::detail
{

namespace
{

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

} // namespace

QByteArray CatalogScript()
{
    QByteArray script;
    for (const char *ddl : CatalogDdl)
        script += QByteArray(ddl) + ";\n";
    return script;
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
    Stmt st =
        prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' ORDER BY rowid"));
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
        if (decl.step() &&
            decl.columnText(0).contains(QLatin1String("INTEGER"), Qt::CaseInsensitive)) {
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
        std::none_of(t->indexes.begin(), t->indexes.end(),
                     [](const IndexDef &i) { return i.primary; })) {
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
    Stmt st =
        prepare(QStringLiteral("DELETE FROM __dao_properties WHERE tbl=?1 AND fld=?2 AND name=?3"));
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
        Stmt st =
            prepare(QStringLiteral("SELECT next FROM __dao_counters WHERE tbl=?1 AND fld=?2"));
        st.bindText(1, t.name);
        st.bindText(2, f.name);
        if (st.step())
            next = st.columnInt(0);
    }
    Stmt mx =
        prepare(QStringLiteral("SELECT max(%1) FROM %2").arg(quoteId(f.name), quoteId(t.name)));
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
