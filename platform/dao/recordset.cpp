#include "platform/dao/dao_p.h"

#include "platform/runtime/errors.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cstring>

namespace dao {

using detail::FieldDef;
using detail::RecordsetState;
using detail::Stmt;
using detail::raise;
using Pos = RecordsetState::Pos;

namespace detail {

RecordsetState::RecordsetState() = default;

RecordsetState::~RecordsetState()
{
    closeWalk();
}

void RecordsetState::closeWalk()
{
    if (walk && db && db->store)
        db->store->finalizeCursor(walk);
    walk = nullptr;
}

Store &RecordsetState::st()
{
    requireOpen();
    return db->st();
}

void RecordsetState::requireOpen() const
{
    if (!open || !db || !db->open)
        raise(3420);
}

const Variant &RecordsetState::value(int field) const
{
    requireOpen();
    const int col = tableColumn.empty() ? field : tableColumn[field];
    if (editMode != dbEditNone && col >= 0)
        return buffer[col];
    if (pos == Pos::Deleted)
        raise(3167);
    if (pos != Pos::On)
        raise(3021);
    if (type == dbOpenTable || (updatable && col >= 0))
        return row[col];
    return rows[cursor][field];
}

void RecordsetState::setValue(int field, const Variant &v)
{
    requireOpen();
    if (editMode == dbEditNone)
        raise(3020);
    const int col = tableColumn.empty() ? field : tableColumn[field];
    if (col < 0)
        raise(3164);
    const FieldDef &f = table->fields[col];
    buffer[col] = coerce(v, f);
    if (size_t(col) < dirty.size())
        dirty[col] = 1;
}

} // namespace detail

namespace {

QByteArray bookmarkOf(qint64 v)
{
    QByteArray b(sizeof v, Qt::Uninitialized);
    std::memcpy(b.data(), &v, sizeof v);
    return b;
}

qint64 bookmarkValue(const QByteArray &b)
{
    if (b.size() != sizeof(qint64))
        raise(3159);
    qint64 v = 0;
    std::memcpy(&v, b.constData(), sizeof v);
    return v;
}

struct OrderColumn {
    QString sql;
    int column; // table column, -1 for the rowid
    bool descending;
};

std::vector<OrderColumn> orderOf(const RecordsetState &s)
{
    std::vector<OrderColumn> cols;
    if (s.indexNo >= 0) {
        const detail::IndexDef &idx = s.table->indexes[s.indexNo];
        for (int i = 0; i < idx.fields.size(); ++i) {
            const int col = s.table->fieldIndex(idx.fields[i]);
            cols.push_back({col >= 0 ? s.table->quotedFields[col] : detail::quoteId(idx.fields[i]),
                            col, idx.descending[i]});
        }
    }
    cols.push_back({QStringLiteral("rowid"), -1, false});
    return cols;
}


/// Rows after (or before) the current key in the recordset's order. NULL keys sort first, as
/// they do in SQLite's ascending order.
QString afterCondition(const std::vector<OrderColumn> &cols, const std::vector<Variant> &key,
                       bool forward, std::vector<Variant> &params)
{
    bool simple = true;
    // Backwards, a row value would pass over rows whose key is Null: those take the long form.
    for (size_t i = 0; i < cols.size(); ++i)
        if (cols[i].descending || key[i].isNull() || !forward)
            simple = false;
    if (simple) {
        QStringList names, marks;
        for (size_t i = 0; i < cols.size(); ++i) {
            names << cols[i].sql;
            marks << QStringLiteral("?%1").arg(i + 1);
            params.push_back(key[i]);
        }
        const QString l = QLatin1Char('(') + names.join(',') + QLatin1Char(')');
        const QString r = QLatin1Char('(') + marks.join(',') + QLatin1Char(')');
        if (cols.size() == 1)
            return QStringLiteral("%1 %2 %3").arg(cols[0].sql, forward ? ">" : "<", marks[0]);
        // The leading bound narrows the index range; the rest orders rows of equal keys.
        QStringList keyNames = names.mid(0, names.size() - 1), keyMarks = marks.mid(0, marks.size() - 1);
        const QString kl = QLatin1Char('(') + keyNames.join(',') + QLatin1Char(')');
        const QString kr = QLatin1Char('(') + keyMarks.join(',') + QLatin1Char(')');
        return QStringLiteral("%1 %2 %3 AND %4 %5 %6")
            .arg(kl, forward ? ">=" : "<=", kr, l, forward ? ">" : "<", r);
    }
    QStringList terms;
    for (size_t j = 0; j < cols.size(); ++j) {
        QStringList parts;
        for (size_t i = 0; i < j; ++i) {
            if (key[i].isNull())
                parts << cols[i].sql + QStringLiteral(" IS NULL");
            else {
                params.push_back(key[i]);
                parts
                    << QStringLiteral("%1 = ?%2").arg(cols[i].sql, QString::number(params.size()));
            }
        }
        const bool up = forward != cols[j].descending; // greater in SQLite's terms
        if (key[j].isNull()) {
            if (!up)
                continue; // nothing sorts below Null
            parts << cols[j].sql + QStringLiteral(" IS NOT NULL");
        } else {
            params.push_back(key[j]);
            if (up)
                parts
                    << QStringLiteral("%1 > ?%2").arg(cols[j].sql, QString::number(params.size()));
            else
                parts << QStringLiteral("(%1 < ?%2 OR %1 IS NULL)")
                             .arg(cols[j].sql, QString::number(params.size()));
        }
        terms << QLatin1Char('(') + parts.join(QStringLiteral(" AND ")) + QLatin1Char(')');
    }
    if (terms.isEmpty())
        return QStringLiteral("0");
    return terms.join(QStringLiteral(" OR "));
}

void loadRow(RecordsetState &s, Stmt &st)
{
    s.rowid = st.columnInt(0);
    const auto &fields = s.table->fields;
    s.row.resize(fields.size());
    for (size_t i = 0; i < fields.size(); ++i)
        s.row[i] = st.column(int(i) + 1, fields[i].type);
    s.pos = Pos::On;
}

QString selectSql(const RecordsetState &s, const QString &where, bool reverse, bool limit)
{
    const detail::TableSchema &t = *s.table;
    const QString &order = (reverse ? t.orderBackward : t.orderForward)[size_t(s.indexNo + 1)];
    QString sql;
    sql.reserve(t.selectHead.size() + where.size() + order.size() + 30);
    sql += t.selectHead;
    if (!where.isEmpty()) {
        sql += QLatin1String(" WHERE ");
        sql += where;
    }
    sql += QLatin1String(" ORDER BY ");
    sql += order;
    if (limit)
        sql += QLatin1String(" LIMIT 1");
    return sql;
}

/// Fetches one row of a table-type recordset by a condition; false when there is none.
bool fetchTable(RecordsetState &s, const QString &where, const std::vector<Variant> &params,
                const std::vector<int> &paramTypes, bool reverse)
{
    Stmt st = s.st().prepare(selectSql(s, where, reverse, true));
    for (size_t i = 0; i < params.size(); ++i)
        st.bind(int(i) + 1, params[i], i < paramTypes.size() ? paramTypes[i] : 0);
    if (!st.step())
        return false;
    loadRow(s, st);
    return true;
}

/// Steps the open walk statement to the next row; false at its end.
bool stepWalk(RecordsetState &s)
{
    Stmt st(s.walk, s.st().handle(), false);
    if (!st.step()) {
        s.closeWalk();
        return false;
    }
    loadRow(s, st);
    s.walkRowid = s.rowid;
    return true;
}

/// Opens a forward walk from a condition (none: from the first record) and steps onto its first
/// row.
bool openWalk(RecordsetState &s, const QString &where, const std::vector<Variant> &params)
{
    s.closeWalk();
    detail::Store &store = s.st();
    s.walk = store.prepareCursor(selectSql(s, where, false, false));
    s.walkGeneration = store.generation(s.table->key);
    s.walkIndex = s.indexNo;
    Stmt st(s.walk, store.handle(), false);
    for (size_t i = 0; i < params.size(); ++i)
        st.bind(int(i) + 1, params[i], 0);
    return stepWalk(s);
}

bool walkStillFollows(RecordsetState &s)
{
    return s.walk && s.pos == Pos::On && s.walkRowid == s.rowid && s.walkIndex == s.indexNo &&
           s.walkGeneration == s.st().generation(s.table->key);
}

std::vector<Variant> currentKey(const RecordsetState &s)
{
    std::vector<Variant> key;
    for (const OrderColumn &c : orderOf(s))
        key.push_back(c.column >= 0 ? s.row[c.column] : Variant(double(s.rowid)));
    return key;
}

bool tableStep(RecordsetState &s, bool forward)
{
    if (forward && walkStillFollows(s))
        return stepWalk(s);
    const auto cols = orderOf(s);
    std::vector<Variant> params;
    const QString where = afterCondition(cols, currentKey(s), forward, params);
    if (forward)
        return openWalk(s, where, params);
    s.closeWalk();
    return fetchTable(s, where, params, {}, true);
}

bool tableFirst(RecordsetState &s)
{
    return openWalk(s, QString(), {});
}

bool reloadByRowid(RecordsetState &s, qint64 rowid)
{
    Stmt st = s.st().prepare(s.table->selectByRowid);
    st.bindInt(1, rowid);
    if (!st.step())
        return false;
    if (s.type == dbOpenTable) {
        loadRow(s, st);
    } else {
        s.rowid = st.columnInt(0);
        const auto &fields = s.table->fields;
        s.row.resize(fields.size());
        for (size_t i = 0; i < fields.size(); ++i)
            s.row[i] = st.column(int(i) + 1, fields[i].type);
        s.pos = Pos::On;
    }
    return true;
}

/// Dynaset: makes `cursor` current, passing over deleted rows in the direction of travel.
bool dynasetLand(RecordsetState &s, qint64 from, int step)
{
    for (qint64 c = from; c >= 0 && c < qint64(s.keys.size() ? s.keys.size() : s.rows.size());
         c += step) {
        if (!s.deleted.empty() && s.deleted[c])
            continue;
        s.cursor = c;
        if (s.updatable) {
            if (!reloadByRowid(s, s.keys[c])) {
                s.deleted[c] = 1; // removed by another recordset
                continue;
            }
        }
        s.pos = Pos::On;
        return true;
    }
    return false;
}

qint64 dynasetSize(const RecordsetState &s)
{
    return qint64(s.updatable ? s.keys.size() : s.rows.size());
}

bool rowExists(detail::Store &store, const detail::TableSchema &t, qint64 rowid)
{
    Stmt st = store.prepare(QStringLiteral("SELECT 1 FROM ") + detail::quoteId(t.name) +
                            QStringLiteral(" WHERE rowid=?1"));
    st.bindInt(1, rowid);
    return st.step();
}

/// Edit and Delete work on a current, stored record of an updatable recordset.
void requireWritableRecord(RecordsetState &s)
{
    s.requireOpen();
    if (!s.updatable)
        raise(3027);
    s.db->requireWritable();
    if (s.pos == Pos::Deleted)
        raise(3167);
    if (s.pos != Pos::On)
        raise(3021);
}

} // namespace

namespace detail {

void positionFirst(RecordsetState &s)
{
    const bool found = s.type == dbOpenTable ? tableFirst(s) : dynasetLand(s, 0, 1);
    if (!found)
        s.pos = Pos::AtEnd;
}

} // namespace detail

// ---------------------------------------------------------------------------------------------

Recordset::Recordset(std::unique_ptr<RecordsetState> state) : s(std::move(state))
{
    s->self = this;
    s->db->recordsets.push_back(this);
}

Recordset::~Recordset()
{
    Close();
}

void Recordset::Close()
{
    if (!s || !s->open)
        return;
    s->closeWalk();
    s->open = false;
    s->editMode = dbEditNone;
    if (s->db) {
        auto &list = s->db->recordsets;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
}

bool Recordset::IsOpen() const
{
    return s && s->open && s->db && s->db->open;
}

QString Recordset::Name() const
{
    return s->name;
}

int Recordset::Type() const
{
    return s->type;
}

bool Recordset::Updatable() const
{
    return s->updatable && !s->db->readOnly;
}

bool Recordset::BOF() const
{
    s->requireOpen();
    switch (s->pos) {
    case Pos::AtStart: return true;
    case Pos::On:
    case Pos::Deleted: return false;
    default: return RecordCount() == 0; // an empty recordset is at both ends
    }
}

bool Recordset::EOF() const
{
    s->requireOpen();
    switch (s->pos) {
    case Pos::AtEnd: return true;
    case Pos::On:
    case Pos::Deleted: return false;
    default: return RecordCount() == 0;
    }
}

bool Recordset::NoMatch() const
{
    s->requireOpen();
    return s->noMatch;
}

qint32 Recordset::RecordCount() const
{
    s->requireOpen();
    if (s->type == dbOpenTable) {
        Stmt st = s->st().prepare(
            QStringLiteral("SELECT count(*) FROM %1").arg(detail::quoteId(s->table->name)));
        st.step();
        return qint32(st.columnInt(0));
    }
    qint64 n = dynasetSize(*s);
    for (char d : s->deleted)
        n -= d ? 1 : 0;
    return qint32(n);
}

void Recordset::MoveFirst()
{
    s->requireOpen();
    s->discardEdit();
    s->noMatch = false;
    const bool found = s->type == dbOpenTable ? tableFirst(*s) : dynasetLand(*s, 0, 1);
    if (!found) {
        s->pos = Pos::AtEnd;
        raise(3021);
    }
}

void Recordset::MoveLast()
{
    s->requireOpen();
    s->discardEdit();
    s->noMatch = false;
    const bool found = s->type == dbOpenTable ? fetchTable(*s, QString(), {}, {}, true)
                                              : dynasetLand(*s, dynasetSize(*s) - 1, -1);
    if (!found) {
        s->pos = Pos::AtStart;
        raise(3021);
    }
}

void Recordset::MoveNext()
{
    s->requireOpen();
    s->discardEdit();
    switch (s->pos) {
    case Pos::AtEnd: raise(3021);
    case Pos::None:
    case Pos::AtStart:
        if (s->type == dbOpenTable ? !tableFirst(*s) : !dynasetLand(*s, 0, 1))
            s->pos = Pos::AtEnd;
        return;
    default: break;
    }
    const bool found =
        s->type == dbOpenTable ? tableStep(*s, true) : dynasetLand(*s, s->cursor + 1, 1);
    if (!found)
        s->pos = Pos::AtEnd;
}

void Recordset::MovePrevious()
{
    s->requireOpen();
    s->discardEdit();
    switch (s->pos) {
    case Pos::AtStart: raise(3021);
    case Pos::None:
    case Pos::AtEnd:
        if (s->type == dbOpenTable ? !fetchTable(*s, QString(), {}, {}, true)
                                   : !dynasetLand(*s, dynasetSize(*s) - 1, -1))
            s->pos = Pos::AtStart;
        return;
    default: break;
    }
    const bool found =
        s->type == dbOpenTable ? tableStep(*s, false) : dynasetLand(*s, s->cursor - 1, -1);
    if (!found)
        s->pos = Pos::AtStart;
}

QString Recordset::Index() const
{
    s->requireOpen();
    return s->indexNo >= 0 ? s->table->indexes[s->indexNo].name : QString();
}

void Recordset::SetIndex(const QString &name)
{
    s->requireOpen();
    if (s->type != dbOpenTable)
        raise(3251);
    if (name.isEmpty()) {
        s->indexNo = -1;
        return;
    }
    const int i = s->table->indexIndex(name);
    if (i < 0)
        raise(3015, name);
    s->indexNo = i;
}

void Recordset::Seek(const QString &comparison, const std::vector<Variant> &keys)
{
    s->requireOpen();
    if (s->type != dbOpenTable)
        raise(3251);
    if (s->indexNo < 0)
        raise(3019);
    const detail::IndexDef &idx = s->table->indexes[s->indexNo];
    if (keys.empty() || keys.size() > 8 || int(keys.size()) > idx.fields.size())
        raise(3001);
    const QString op = comparison.trimmed();
    if (op != QLatin1String("=") && op != QLatin1String(">=") && op != QLatin1String(">") &&
        op != QLatin1String("<=") && op != QLatin1String("<"))
        raise(3001);
    s->discardEdit();

    // Keys are converted to their fields' types first, as an assignment would.
    std::vector<Variant> values;
    std::vector<int> types;
    QStringList names;
    for (size_t i = 0; i < keys.size(); ++i) {
        const int col = s->table->fieldIndex(idx.fields[int(i)]);
        const FieldDef &f = s->table->fields[col];
        FieldDef loose = f;
        loose.size = 0; // a longer key simply finds nothing
        values.push_back(detail::coerce(keys[i], loose));
        types.push_back(f.type);
        names << s->table->quotedFields[col];
    }
    QString where;
    std::vector<Variant> params;
    std::vector<int> paramTypes;
    const bool reverse = op.startsWith(QLatin1Char('<'));
    if (op == QLatin1String("=")) {
        QStringList parts;
        for (size_t i = 0; i < values.size(); ++i) {
            if (values[i].isNull()) {
                parts << names[int(i)] + QStringLiteral(" IS NULL");
            } else {
                params.push_back(values[i]);
                paramTypes.push_back(types[i]);
                parts << QStringLiteral("%1 = ?%2")
                             .arg(names[int(i)], QString::number(params.size()));
            }
        }
        where = parts.join(QStringLiteral(" AND "));
    } else {
        QStringList marks;
        for (size_t i = 0; i < values.size(); ++i) {
            params.push_back(values[i]);
            paramTypes.push_back(types[i]);
            marks << QStringLiteral("?%1").arg(i + 1);
        }
        where = QStringLiteral("(%1) %2 (%3)").arg(names.join(','), op, marks.join(','));
    }
    if (fetchTable(*s, where, params, paramTypes, reverse)) {
        s->noMatch = false;
    } else {
        s->noMatch = true;
        s->pos = Pos::AtEnd;
    }
}

QByteArray Recordset::Bookmark() const
{
    s->requireOpen();
    if (s->pos == Pos::Deleted)
        raise(3167);
    if (s->pos != Pos::On)
        raise(3021);
    if (s->type == dbOpenTable || s->updatable)
        return bookmarkOf(s->rowid);
    return bookmarkOf(s->cursor);
}

void Recordset::SetBookmark(const QByteArray &bookmark)
{
    s->requireOpen();
    const qint64 v = bookmarkValue(bookmark);
    s->discardEdit();
    if (s->type == dbOpenTable) {
        if (!reloadByRowid(*s, v))
            raise(3167);
        return;
    }
    if (s->updatable) {
        const auto it = std::find(s->keys.begin(), s->keys.end(), v);
        if (it == s->keys.end())
            raise(3159);
        const qint64 c = it - s->keys.begin();
        if (s->deleted[c] || !dynasetLand(*s, c, 1) || s->cursor != c)
            raise(3167);
        return;
    }
    if (v < 0 || v >= dynasetSize(*s))
        raise(3159);
    s->cursor = v;
    s->pos = Pos::On;
}

QByteArray Recordset::LastModified() const
{
    s->requireOpen();
    if (!s->lastModified)
        raise(3021);
    return bookmarkOf(*s->lastModified);
}

std::unique_ptr<Recordset> Recordset::Clone()
{
    s->requireOpen();
    auto c = std::make_unique<RecordsetState>();
    c->db = s->db;
    c->type = s->type;
    c->name = s->name;
    c->source = s->source;
    c->updatable = s->updatable;
    c->table = s->table;
    c->tableColumn = s->tableColumn;
    c->defs = s->defs;
    c->indexNo = s->indexNo;
    c->keys = s->keys;
    c->rows = s->rows;
    c->deleted = s->deleted;
    c->pos = Pos::None;
    detail::buildFields(*c);
    return std::make_unique<Recordset>(std::move(c));
}

void Recordset::AddNew()
{
    s->requireOpen();
    if (!s->updatable)
        raise(3027);
    s->db->requireWritable();
    const auto &fields = s->table->fields;
    s->buffer.assign(fields.size(), Variant::null());
    for (size_t i = 0; i < fields.size(); ++i) {
        if (int(i) == s->table->autoIncField) {
            // The number is taken at once, as Jet took it: two new records never share one.
            detail::Store &store = s->st();
            store.beginWrite();
            const qint64 next = store.peekCounter(*s->table);
            store.advanceCounter(*s->table, next);
            s->buffer[i] = Variant(qint32(next));
        }
        else if (s->table->defaultIsFixed[i])
            s->buffer[i] = s->table->defaults[i];
        else
            s->buffer[i] = detail::evaluateDefault(fields[i]);
    }
    s->editMode = dbEditAdd;
}

void Recordset::Edit()
{
    requireWritableRecord(*s);
    // The stored record as it is now, not as it was when this recordset last read it.
    if (!reloadByRowid(*s, s->rowid))
        raise(3167);
    s->buffer = s->row;
    s->dirty.assign(s->buffer.size(), 0);
    s->editRowid = s->rowid;
    s->editMode = dbEditInProgress;
}

void Recordset::Update(int, bool)
{
    s->requireOpen();
    if (s->editMode == dbEditNone)
        raise(3020);
    const auto &fields = s->table->fields;
    for (size_t i = 0; i < fields.size(); ++i) {
        const FieldDef &f = fields[i];
        const Variant &v = s->buffer[i];
        if (v.isNull()) {
            if (f.required)
                raise(3314, f.name);
        } else if ((f.type == dbText || f.type == dbMemo) && !f.allowZeroLength && v.isString() &&
                   v.asString().isEmpty()) {
            raise(3315, f.name);
        }
    }
    for (const detail::IndexDef &idx : s->table->indexes) {
        if (!idx.primary && !idx.required)
            continue;
        for (const QString &name : idx.fields) {
            const int col = s->table->fieldIndex(name);
            if (col >= 0 && s->buffer[col].isNull())
                raise(3058);
        }
    }
    detail::Store &store = s->st();
    store.beginWrite();
    const bool adding = s->editMode == dbEditAdd;
    if (adding) {
        for (int attempt = 0;; ++attempt) {
            Stmt st = store.prepare(s->table->insertSql);
            for (size_t i = 0; i < fields.size(); ++i)
                st.bind(int(i) + 1, s->buffer[i], fields[i].type);
            const qint64 number = s->table->rowidAlias ? 0 : store.nextRowid(*s->table);
            if (!s->table->rowidAlias)
                st.bindInt(int(fields.size()) + 1, number);
            try {
                st.step();
                break;
            } catch (const runtime::Error &e) {
                // A row number another writer took is the engine's own clash, not the record's
                // duplicate key: the numbers are read again.
                if (e.number() != 3022 || s->table->rowidAlias ||
                    !rowExists(store, *s->table, number))
                    throw;
                store.forgetCounters();
                if (attempt == 3)
                    raise(3218);
            }
        }
    } else {
        // Only the fields this edit changed: another recordset's change to the others stays.
        // UPDATE t SET "a"=?1,"b"=?2 WHERE rowid=?3, built in one string: it runs at every save.
        QString sql;
        std::vector<int> changed;
        const auto appendNumber = [&sql](size_t n) {
            char digits[24];
            const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
            sql += QLatin1String(digits, end);
        };
        for (size_t i = 0; i < fields.size(); ++i)
            if (i < s->dirty.size() && s->dirty[i]) {
                if (changed.empty()) {
                    sql.reserve(int(s->table->columnList.size() + 5 * fields.size() + 64));
                    sql += QLatin1String("UPDATE ");
                    sql += s->table->quotedName;
                    sql += QLatin1String(" SET ");
                } else {
                    sql += QLatin1Char(',');
                }
                changed.push_back(int(i));
                sql += s->table->quotedFields[i];
                sql += QLatin1String("=?");
                appendNumber(changed.size());
            }
        if (!changed.empty()) {
            sql += QLatin1String(" WHERE rowid=?");
            appendNumber(changed.size() + 1);
            Stmt st = store.prepare(sql);
            for (size_t k = 0; k < changed.size(); ++k)
                st.bind(int(k) + 1, s->buffer[changed[k]], fields[changed[k]].type);
            st.bindInt(int(changed.size()) + 1, s->editRowid);
            st.step();
        } else {
            Stmt st = store.prepare(QStringLiteral("SELECT 1 FROM %1 WHERE rowid=?1")
                                        .arg(s->table->quotedName));
            st.bindInt(1, s->editRowid);
            if (!st.step())
                raise(3167);
        }
        if (!changed.empty() && sqlite3_changes(store.handle()) == 0)
            raise(3167); // deleted meanwhile by another recordset or process
    }
    store.noteWrite(s->table->key);
    qint64 rowid = s->editRowid;
    if (adding) {
        rowid = sqlite3_last_insert_rowid(store.handle());
        store.noteRowid(s->table->key, rowid);
        if (s->table->autoIncField >= 0) {
            const Variant &counter = s->buffer[s->table->autoIncField];
            if (!counter.isNull())
                store.advanceCounter(*s->table, counter.asLong());
        }
        if (s->type != dbOpenTable) {
            s->keys.push_back(rowid);
            s->deleted.push_back(0);
            s->rows.emplace_back(s->defs.size(), Variant::null()); // computed columns read Null
        }
    } else if (s->pos == Pos::On && s->rowid == rowid) {
        s->row = s->buffer;
    }
    s->lastModified = rowid;
    s->editMode = dbEditNone;
    store.afterWrite();
}

void Recordset::CancelUpdate(int)
{
    s->requireOpen();
    if (s->editMode == dbEditNone)
        raise(3020);
    s->editMode = dbEditNone;
}

void Recordset::Delete()
{
    requireWritableRecord(*s);
    s->discardEdit();
    detail::Store &store = s->st();
    store.beginWrite();
    Stmt st = store.prepare(s->table->deleteSql);
    st.bindInt(1, s->rowid);
    st.step();
    store.noteWrite(s->table->key);
    store.noteRowid(s->table->key, s->rowid);
    if (sqlite3_changes(store.handle()) == 0) {
        store.afterWrite();
        raise(3167);
    }
    if (s->type != dbOpenTable)
        s->deleted[s->cursor] = 1;
    s->pos = Pos::Deleted;
    store.afterWrite();
}

int Recordset::EditMode() const
{
    return s->editMode;
}

bool Recordset::LockEdits() const
{
    return s->lockEdits;
}

void Recordset::SetLockEdits(bool pessimistic)
{
    s->lockEdits = pessimistic;
}

FieldsCollection &Recordset::Fields()
{
    s->requireOpen();
    return s->fields;
}

} // namespace dao
