// Table definitions, fields, indexes and custom properties.

#include "platform/dao/dao_p.h"

#include "platform/runtime/errors.h"

#include <sqlite3.h>

#include <cmath>

namespace dao {

using detail::FieldDef;
using detail::PropertyOwner;
using detail::raise;

// ---------------------------------------------------------------------------------------------
// Properties

Property::~Property() = default;

void Property::SetName(const QString &name)
{
    if (owner_)
        raise(3219);
    name_ = name;
}

void Property::SetType(int type)
{
    if (owner_)
        raise(3219);
    type_ = type;
}

void Property::SetValue(const Variant &value)
{
    FieldDef f;
    f.type = type_;
    value_ = detail::coerce(value, f);
    if (owner_ && owner_->attached)
        owner_->store(*this);
}

int PropertiesCollection::Count() const
{
    owner_->load();
    return int(owner_->items.size());
}

Property &PropertiesCollection::operator()(const QString &name)
{
    const int i = owner_->find(name);
    if (i < 0)
        raise(3270, name);
    return *owner_->items[i];
}

Property &PropertiesCollection::operator[](int index)
{
    owner_->load();
    if (index < 0 || index >= int(owner_->items.size()))
        raise(3265);
    return *owner_->items[index];
}

bool PropertiesCollection::Contains(const QString &name) const
{
    return owner_->find(name) >= 0;
}

void PropertiesCollection::Append(std::unique_ptr<Property> property)
{
    owner_->append(std::move(property));
}

void PropertiesCollection::Delete(const QString &name)
{
    owner_->remove(name);
}

void PropertiesCollection::Refresh()
{
    owner_->loaded = false;
    owner_->load();
}

namespace detail {

void PropertyOwner::load()
{
    if (!attached || loaded)
        return;
    auto state = db.lock();
    if (!state || !state->open)
        raise(3420);
    std::vector<std::unique_ptr<Property>> fresh;
    for (const PropDef &p : state->st().loadProperties(table, field)) {
        auto prop = create(p.name, p.type, p.value, p.ddl);
        prop->owner_ = this;
        fresh.push_back(std::move(prop));
    }
    items = std::move(fresh);
    loaded = true;
}

int PropertyOwner::find(const QString &name)
{
    load();
    for (size_t i = 0; i < items.size(); ++i)
        if (sameName(items[i]->Name(), name))
            return int(i);
    return -1;
}

void PropertyOwner::append(std::unique_ptr<Property> p)
{
    if (!p || p->Name().isEmpty())
        raise(3125, p ? p->Name() : QString());
    if (find(p->Name()) >= 0)
        raise(3367);
    p->owner_ = this;
    items.push_back(std::move(p));
    if (attached) {
        try {
            store(*items.back());
        } catch (...) {
            items.pop_back();
            throw;
        }
    }
}

void PropertyOwner::store(Property &p)
{
    auto state = db.lock();
    if (!state || !state->open)
        raise(3420);
    state->requireWritable();
    int order = 0;
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].get() == &p)
            order = int(i);
    state->st().saveProperty(table, field, PropDef{p.name_, p.type_, p.value_, p.ddl_}, order);
}

void PropertyOwner::remove(const QString &name)
{
    const int i = find(name);
    if (i < 0)
        raise(3265);
    if (attached) {
        auto state = db.lock();
        if (!state || !state->open)
            raise(3420);
        state->requireWritable();
        state->st().deleteProperty(table, field, items[i]->Name());
    }
    items.erase(items.begin() + i);
}

std::unique_ptr<Property> PropertyOwner::create(const QString &name, int type,
                                                const Variant &value, bool ddl)
{
    std::unique_ptr<Property> p(new Property());
    p->name_ = name;
    p->type_ = type == 0 ? dbText : type;
    p->ddl_ = ddl;
    FieldDef f;
    f.type = p->type_;
    p->value_ = value.isEmpty() ? value : coerce(value, f);
    return p;
}

namespace {

std::unique_ptr<PropertyOwner> attachedOwner(const std::shared_ptr<DatabaseState> &db,
                                             const QString &table, const QString &field)
{
    auto o = std::make_unique<PropertyOwner>();
    o->db = db;
    o->table = table;
    o->field = field;
    o->attached = true;
    return o;
}

} // namespace

void buildFields(RecordsetState &s)
{
    auto &impl = s.fields.impl();
    impl.items.clear();
    for (size_t i = 0; i < s.defs.size(); ++i) {
        auto f = std::make_unique<Field>();
        auto &fi = f->impl();
        fi.kind = Field::Impl::Kind::Recordset;
        fi.def = s.defs[i];
        fi.ordinal = int(i);
        fi.column = int(i);
        fi.rs = &s;
        // The stored field's properties are attached when first asked for (Field::Properties).
        impl.items.push_back(std::move(f));
    }
    // A table-type recordset shows the table's fields as they are: their names are the table's.
    if (s.table && s.tableColumn.empty() && s.defs.size() == s.table->fields.size())
        impl.setNames(s.table->names);
    else
        impl.reindex();
}

} // namespace detail

// ---------------------------------------------------------------------------------------------
// Fields

Field::Field() : d(std::make_unique<Impl>()) {}
Field::~Field() = default;

QString Field::Name() const
{
    return d->def.name;
}

namespace {

void requireFree(const Field::Impl &d)
{
    if (d.kind != Field::Impl::Kind::Free)
        raise(3219);
}

std::shared_ptr<detail::DatabaseState> attachedDb(const Field::Impl &d)
{
    if (d.kind != Field::Impl::Kind::Table || !d.table || !d.table->IsAttached())
        return nullptr;
    auto db = d.table->impl().db.lock();
    if (!db || !db->open)
        raise(3420);
    return db;
}

/// Writes a stored field's changed definition into the engine's catalog.
void storeFieldDef(const Field::Impl &d)
{
    auto db = attachedDb(d);
    if (!db)
        return;
    db->requireWritable();
    detail::Store &st = db->st();
    st.ensureCatalog();
    st.beginWrite();
    st.saveFieldDef(d.table->Name(), d.def);
    st.schemaChanged();
    st.afterWrite();
}

} // namespace

void Field::SetName(const QString &name)
{
    requireFree(*d);
    d->def.name = name;
}

int Field::Type() const
{
    return d->def.type;
}

void Field::SetType(int type)
{
    requireFree(*d);
    d->def.type = type;
}

qint32 Field::Size() const
{
    switch (d->def.type) {
    case dbBoolean:
    case dbByte: return 1;
    case dbInteger: return 2;
    case dbLong:
    case dbSingle: return 4;
    case dbCurrency:
    case dbDouble:
    case dbDate: return 8;
    case dbText: return d->def.size;
    default: return 0;
    }
}

void Field::SetSize(qint32 size)
{
    requireFree(*d);
    d->def.size = size;
}

bool Field::Required() const
{
    return d->def.required;
}

void Field::SetRequired(bool required)
{
    if (d->kind == Impl::Kind::Recordset)
        raise(3219);
    d->def.required = required;
    storeFieldDef(*d);
}

bool Field::AllowZeroLength() const
{
    return d->def.allowZeroLength;
}

void Field::SetAllowZeroLength(bool allow)
{
    if (d->kind == Impl::Kind::Recordset)
        raise(3219);
    d->def.allowZeroLength = allow;
    storeFieldDef(*d);
}

QString Field::DefaultValue() const
{
    return d->def.defaultValue;
}

void Field::SetDefaultValue(const Variant &value)
{
    if (d->kind == Impl::Kind::Recordset)
        raise(3219);
    if (value.isNull() || value.isEmpty())
        d->def.defaultValue.clear();
    else if (value.isString())
        d->def.defaultValue = value.asString();
    else if (value.type() == runtime::VarType::Boolean)
        d->def.defaultValue = value.asBool() ? QStringLiteral("True") : QStringLiteral("False");
    else {
        FieldDef asDouble;
        asDouble.type = dbDouble;
        const double v = detail::coerce(value, asDouble).asDouble();
        if (!std::isfinite(v))
            raise(3349); // no expression gives it back
        d->def.defaultValue = QString::number(v, 'g', 15);
    }
    storeFieldDef(*d);
}

qint32 Field::Attributes() const
{
    return d->def.attributes;
}

void Field::SetAttributes(qint32 attributes)
{
    requireFree(*d);
    d->def.attributes = attributes;
}

qint16 Field::OrdinalPosition() const
{
    return qint16(d->ordinal);
}

QString Field::SourceTable() const
{
    if (d->kind == Impl::Kind::Recordset && d->rs && d->rs->table) {
        const int col = d->rs->tableColumn.empty() ? d->column : d->rs->tableColumn[d->column];
        return col >= 0 ? d->rs->table->name : QString();
    }
    if (d->kind == Impl::Kind::Table && d->table)
        return d->table->Name();
    return QString();
}

Variant Field::Value() const
{
    if (d->kind != Impl::Kind::Recordset)
        raise(3219);
    return d->rs->value(d->column);
}

void Field::SetValue(const Variant &value)
{
    if (d->kind != Impl::Kind::Recordset)
        raise(3219);
    d->rs->setValue(d->column, value);
}

PropertiesCollection &Field::Properties()
{
    if (!d->props && d->kind == Impl::Kind::Recordset && d->rs && d->rs->table) {
        // A recordset's field of a stored table shows that field's properties.
        const detail::RecordsetState &s = *d->rs;
        const int col = s.tableColumn.empty() ? d->column : s.tableColumn[d->column];
        if (col >= 0)
            d->props = detail::attachedOwner(s.db, s.table->name, s.table->fields[col].name);
    }
    if (!d->props)
        d->props = std::make_unique<PropertyOwner>();
    return d->props->collection;
}

std::unique_ptr<Property> Field::CreateProperty(const QString &name, int type,
                                                const Variant &value, bool ddl)
{
    return PropertyOwner::create(name, type, value, ddl);
}

// ---------------------------------------------------------------------------------------------
// Fields collection

FieldsCollection::FieldsCollection() : d(std::make_unique<Impl>()) {}
FieldsCollection::~FieldsCollection() = default;

void FieldsCollection::Impl::reindex()
{
    QStringList list;
    list.reserve(qsizetype(items.size()));
    for (const auto &item : items)
        list << item->Name();
    setNames(std::make_shared<detail::FieldNames>(list));
}

void FieldsCollection::Impl::setNames(std::shared_ptr<const detail::FieldNames> n)
{
    names = std::move(n);
    found_.clear();
    foundCount_ = 0;
}

int FieldsCollection::Impl::find(const QString &name, bool remember) const
{
    // An allocated text kept here is neither changed in place nor freed: a string whose
    // characters are at the same place, as many, has the same characters.
    const QChar *text = name.constData();
    const size_t mask = FoundSlots - 1;
    size_t at = size_t(quint64(quintptr(text)) * 0x9E3779B97F4A7C15ull >> 32) & mask;
    if (!found_.empty()) {
        for (; found_[at].index >= 0; at = (at + 1) & mask)
            if (found_[at].name.constData() == text && found_[at].name.size() == name.size())
                return found_[at].index;
    }
    const int i = names->find(name);
    if (i < 0 || !remember || name.capacity() == 0) // not allocated: others own the text
        return i;
    if (found_.empty() || foundCount_ == FoundSlots / 2) {
        found_.assign(FoundSlots, Found());
        foundCount_ = 0;
    }
    ++foundCount_;
    found_[at] = {name, i};
    return i;
}

int FieldsCollection::Count() const
{
    return int(d->items.size());
}

Field &FieldsCollection::operator()(const QString &name)
{
    const int i = d->find(name);
    if (i < 0)
        raise(3265, name);
    return *d->items[i];
}

Field &FieldsCollection::operator()(const char *name)
{
    const QString text = QString::fromUtf8(name);
    const int i = d->find(text, false);
    if (i < 0)
        raise(3265, text);
    return *d->items[i];
}

Field &FieldsCollection::operator[](int index)
{
    if (index < 0 || index >= int(d->items.size()))
        raise(3265);
    return *d->items[index];
}

Field &FieldsCollection::operator()(const Variant &nameOrIndex)
{
    if (nameOrIndex.isString())
        return (*this)(nameOrIndex.asString());
    if (nameOrIndex.isNumber() || nameOrIndex.type() == runtime::VarType::Boolean) {
        FieldDef asLong;
        asLong.type = dbLong;
        return (*this)[detail::coerce(nameOrIndex, asLong).asLong()];
    }
    raise(3265);
}

bool FieldsCollection::Contains(const QString &name) const
{
    return d->find(name) >= 0;
}

void FieldsCollection::Append(std::unique_ptr<Field> field)
{
    if (!d->table)
        raise(3219);
    if (!field || field->Name().isEmpty())
        raise(3125, field ? field->Name() : QString());
    if (field->impl().kind != Field::Impl::Kind::Free)
        raise(3219);
    if (Contains(field->Name()))
        raise(3191, field->Name());
    FieldDef &def = field->impl().def;
    if (def.type == 0)
        raise(3259);
    if (def.type == dbText && def.size <= 0)
        def.size = 255;
    TableDef &table = *d->table;
    if (table.IsAttached()) {
        auto db = table.impl().db.lock();
        if (!db || !db->open)
            raise(3420);
        db->requireWritable();
        for (Recordset *rs : db->recordsets)
            if (rs->state().table && detail::sameName(rs->state().table->name, table.Name()))
                raise(3211, table.Name()); // the table is in use
        detail::Store &st = db->st();
        st.ensureCatalog();
        st.beginWrite();
        st.atomically(QStringLiteral("dao_field"), [&] {
            // No SQLite default here: existing rows read Null in the new column, whatever its
            // default; new records get the default from the engine.
            st.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2")
                        .arg(detail::quoteId(table.Name()),
                             detail::quoteId(def.name) + QLatin1Char(' ') +
                                 detail::declaredType(def) + detail::sizeCheck(def)));
            st.saveFieldDef(table.Name(), def);
        });
        st.schemaChanged();
        st.afterWrite();
        field->impl().props = detail::attachedOwner(db, table.Name(), def.name);
    }
    field->impl().kind = Field::Impl::Kind::Table;
    field->impl().table = &table;
    field->impl().ordinal = int(d->items.size());
    d->items.push_back(std::move(field));
    d->reindex();
}

// ---------------------------------------------------------------------------------------------
// Indexes

void Index::SetFields(const QString &fields)
{
    fields_.clear();
    for (const QString &part : fields.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString name = part.trimmed();
        if (!name.isEmpty())
            fields_ << name;
    }
}

QStringList Index::FieldNames() const
{
    QStringList names;
    for (const QString &f : fields_)
        names << (f.startsWith(QLatin1Char('+')) || f.startsWith(QLatin1Char('-')) ? f.mid(1) : f);
    return names;
}

Index &IndexesCollection::operator()(const QString &name)
{
    for (auto &i : items_)
        if (detail::sameName(i->Name(), name))
            return *i;
    raise(3265, name);
}

Index &IndexesCollection::operator[](int index)
{
    if (index < 0 || index >= int(items_.size()))
        raise(3265);
    return *items_[index];
}

bool IndexesCollection::Contains(const QString &name) const
{
    for (const auto &i : items_)
        if (detail::sameName(i->Name(), name))
            return true;
    return false;
}

namespace detail {

/// Creates an index on a stored table: SQLite's index and the engine's catalog row.
void createIndex(Store &st, const QString &table, const Index &idx, const QStringList &columns)
{
    QString sqlName = table + QLatin1Char('_') + idx.Name();
    for (int n = 2;; ++n) {
        Stmt q = st.prepare(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name=?1"));
        q.bindText(1, sqlName);
        q.step();
        if (q.columnInt(0) == 0)
            break;
        sqlName = table + QLatin1Char('_') + idx.Name() + QLatin1Char('_') + QString::number(n);
    }
    QStringList cols;
    const QStringList raw = idx.Fields().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (int i = 0; i < columns.size(); ++i)
        cols << quoteId(columns[i]) +
                    (raw.value(i).trimmed().startsWith(QLatin1Char('-')) ? QStringLiteral(" DESC")
                                                                         : QString());
    st.exec(QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                .arg(idx.Unique() ? QStringLiteral("UNIQUE ") : QString(), quoteId(sqlName),
                     quoteId(table), cols.join(QLatin1Char(','))));
    Stmt s = st.prepare(QStringLiteral("INSERT OR REPLACE INTO __dao_indexes (tbl, sqlname, name, "
                                       "isprimary, required, ignorenulls) VALUES "
                                       "(?1,?2,?3,?4,?5,?6)"));
    s.bindText(1, table);
    s.bindText(2, sqlName);
    s.bindText(3, idx.Name());
    s.bindInt(4, idx.Primary());
    s.bindInt(5, idx.Required());
    s.bindInt(6, idx.IgnoreNulls());
    s.step();
}

} // namespace detail

namespace {

/// The stored names of an index's fields, checked against the table's fields.
QStringList indexColumns(const Index &idx, TableDef &table)
{
    QStringList cols;
    for (const QString &n : idx.FieldNames()) {
        if (!table.Fields().Contains(n))
            raise(3265, n);
        cols << table.Fields()(n).Name();
    }
    if (cols.isEmpty())
        raise(3265);
    return cols;
}

} // namespace

void IndexesCollection::Append(std::unique_ptr<Index> index)
{
    if (!index || index->Name().isEmpty())
        raise(3125, index ? index->Name() : QString());
    if (Contains(index->Name()))
        raise(3012, index->Name());
    if (index->Primary())
        for (const auto &i : items_)
            if (i->Primary())
                raise(3012, index->Name());
    if (owner_->IsAttached()) {
        auto db = owner_->impl().db.lock();
        if (!db || !db->open)
            raise(3420);
        db->requireWritable();
        const QStringList cols = indexColumns(*index, *owner_);
        detail::Store &st = db->st();
        st.ensureCatalog();
        st.beginWrite();
        st.atomically(QStringLiteral("dao_index"), [&] {
            detail::createIndex(st, owner_->Name(), *index, cols);
        });
        st.schemaChanged();
        st.afterWrite();
    }
    items_.push_back(std::move(index));
}

// ---------------------------------------------------------------------------------------------
// Table definitions

TableDef::TableDef() : d(std::make_unique<Impl>())
{
    d->fields.impl().table = this;
    d->indexes = std::make_unique<IndexesCollection>(this);
    d->props = std::make_unique<PropertyOwner>();
}

TableDef::~TableDef() = default;

QString TableDef::Name() const
{
    return d->name;
}

void TableDef::SetName(const QString &name)
{
    if (d->attached)
        raise(3219);
    d->name = name;
}

FieldsCollection &TableDef::Fields()
{
    return d->fields;
}

IndexesCollection &TableDef::Indexes()
{
    return *d->indexes;
}

PropertiesCollection &TableDef::Properties()
{
    return d->props->collection;
}

std::unique_ptr<Field> TableDef::CreateField(const QString &name, int type, qint32 size)
{
    auto f = std::make_unique<Field>();
    f->impl().def.name = name;
    f->impl().def.type = type;
    f->impl().def.size = size;
    return f;
}

std::unique_ptr<Index> TableDef::CreateIndex(const QString &name)
{
    auto i = std::make_unique<Index>();
    i->SetName(name);
    return i;
}

std::unique_ptr<Property> TableDef::CreateProperty(const QString &name, int type,
                                                   const Variant &value, bool ddl)
{
    return PropertyOwner::create(name, type, value, ddl);
}

qint32 TableDef::RecordCount() const
{
    if (!d->attached)
        return 0;
    auto db = d->db.lock();
    if (!db || !db->open)
        raise(3420);
    detail::Stmt st = db->st().prepare(
        QStringLiteral("SELECT count(*) FROM %1").arg(detail::quoteId(d->name)));
    st.step();
    return qint32(st.columnInt(0));
}

bool TableDef::IsAttached() const
{
    return d->attached;
}

namespace detail {

/// A TableDef object for a stored table, kept in step with the stored schema.
void syncTableDef(TableDef &t, const std::shared_ptr<DatabaseState> &db, const TableSchema &schema)
{
    auto &d = t.impl();
    d.name = schema.name;
    d.db = db;
    d.attached = true;
    if (!d.props->attached) {
        d.props = attachedOwner(db, schema.name, QString());
    }
    auto &fields = d.fields.impl();
    std::vector<std::unique_ptr<Field>> kept;
    for (size_t i = 0; i < schema.fields.size(); ++i) {
        const FieldDef &def = schema.fields[i];
        std::unique_ptr<Field> f;
        for (auto &old : fields.items)
            if (old && sameName(old->Name(), def.name))
                f = std::move(old);
        if (!f) {
            f = std::make_unique<Field>();
            f->impl().props = attachedOwner(db, schema.name, def.name);
        }
        auto &fi = f->impl();
        fi.kind = Field::Impl::Kind::Table;
        fi.def = def;
        fi.table = &t;
        fi.ordinal = int(i);
        if (!fi.props || !fi.props->attached)
            fi.props = attachedOwner(db, schema.name, def.name);
        kept.push_back(std::move(f));
    }
    fields.items = std::move(kept);
    fields.reindex();
    auto &idx = d.indexes->items();
    std::vector<std::unique_ptr<Index>> indexes;
    for (const IndexDef &def : schema.indexes) {
        std::unique_ptr<Index> i;
        for (auto &old : idx)
            if (old && sameName(old->Name(), def.name))
                i = std::move(old); // references held by callers stay valid
        if (!i)
            i = std::make_unique<Index>();
        i->SetName(def.name);
        QStringList names;
        for (int k = 0; k < def.fields.size(); ++k)
            names << (def.descending[k] ? QStringLiteral("-") : QString()) + def.fields[k];
        i->SetFields(names.join(QLatin1Char(';')));
        i->SetPrimary(def.primary);
        i->SetUnique(def.unique);
        i->SetRequired(def.required);
        i->SetIgnoreNulls(def.ignoreNulls);
        indexes.push_back(std::move(i));
    }
    idx = std::move(indexes);
}

} // namespace detail

// ---------------------------------------------------------------------------------------------
// TableDefs

void TableDefsCollection::load()
{
    detail::Store &st = db_->state().st();
    const qint64 version = st.schemaVersion();
    if (version == loadedVersion_)
        return;
    const QStringList names = st.tableNames();
    std::vector<std::unique_ptr<TableDef>> fresh;
    for (const QString &n : names) {
        std::unique_ptr<TableDef> t;
        for (auto &old : items_)
            if (old && detail::sameName(old->Name(), n))
                t = std::move(old);
        if (!t)
            t = std::make_unique<TableDef>();
        detail::syncTableDef(*t, db_->sharedState(), *st.table(n));
        fresh.push_back(std::move(t));
    }
    items_ = std::move(fresh);
    loadedVersion_ = st.schemaVersion();
}

int TableDefsCollection::Count()
{
    load();
    return int(items_.size());
}

TableDef &TableDefsCollection::operator()(const QString &name)
{
    load();
    for (auto &t : items_)
        if (detail::sameName(t->Name(), name))
            return *t;
    raise(3265, name);
}

TableDef &TableDefsCollection::operator[](int index)
{
    load();
    if (index < 0 || index >= int(items_.size()))
        raise(3265);
    return *items_[index];
}

bool TableDefsCollection::Contains(const QString &name)
{
    load();
    for (auto &t : items_)
        if (detail::sameName(t->Name(), name))
            return true;
    return false;
}

void TableDefsCollection::Append(std::unique_ptr<TableDef> table)
{
    auto &state = db_->state();
    detail::Store &st = state.st();
    state.requireWritable();
    if (!table || table->Name().isEmpty())
        raise(3125, table ? table->Name() : QString());
    if (table->IsAttached())
        raise(3219);
    if (st.findTable(table->Name()))
        raise(3010, table->Name());
    auto &fields = table->impl().fields.impl().items;
    if (fields.empty())
        raise(3264);

    QStringList columns;
    for (const auto &f : fields) {
        const FieldDef &def = f->impl().def;
        QString c = detail::quoteId(def.name) + QLatin1Char(' ') + detail::declaredType(def);
        const QString dflt = detail::sqliteDefault(def);
        if (!dflt.isEmpty())
            c += QStringLiteral(" DEFAULT ") + dflt;
        c += detail::sizeCheck(def);
        columns << c;
    }
    std::vector<QStringList> indexCols;
    for (const auto &idx : table->Indexes().items())
        indexCols.push_back(indexColumns(*idx, *table));

    st.ensureCatalog();
    st.beginWrite();
    st.atomically(QStringLiteral("dao_table"), [&] {
        st.exec(QStringLiteral("CREATE TABLE %1 (%2)")
                    .arg(detail::quoteId(table->Name()), columns.join(QStringLiteral(", "))));
        for (const auto &f : fields) {
            const FieldDef &def = f->impl().def;
            st.saveFieldDef(table->Name(), def);
        }
        const auto &indexes = table->Indexes().items();
        for (size_t i = 0; i < indexes.size(); ++i)
            detail::createIndex(st, table->Name(), *indexes[i], indexCols[i]);
        // Properties given before the table was appended are stored with it.
        int order = 0;
        for (const auto &p : table->impl().props->items)
            st.saveProperty(table->Name(), QString(),
                            detail::PropDef{p->Name(), p->Type(), p->Value(), false}, order++);
        for (const auto &f : fields) {
            if (!f->impl().props)
                continue;
            order = 0;
            for (const auto &p : f->impl().props->items)
                st.saveProperty(table->Name(), f->Name(),
                                detail::PropDef{p->Name(), p->Type(), p->Value(), false}, order++);
        }
    });
    st.schemaChanged();
    st.afterWrite();
    auto schema = st.table(table->Name());
    table->impl().props = std::make_unique<PropertyOwner>();
    detail::syncTableDef(*table, db_->sharedState(), *schema);
    items_.push_back(std::move(table));
    loadedVersion_ = -1;
}

void TableDefsCollection::Delete(const QString &name)
{
    auto &state = db_->state();
    detail::Store &st = state.st();
    state.requireWritable();
    auto schema = st.findTable(name);
    if (!schema)
        raise(3265, name);
    st.beginWrite();
    st.exec(QStringLiteral("DROP TABLE %1").arg(detail::quoteId(schema->name)));
    st.ensureCatalog();
    for (const char *catalog : {"__dao_fields", "__dao_indexes", "__dao_properties", "__dao_counters"}) {
        detail::Stmt s = st.prepare(
            QStringLiteral("DELETE FROM %1 WHERE tbl=?1").arg(QLatin1String(catalog)));
        s.bindText(1, schema->name);
        s.step();
    }
    st.schemaChanged();
    st.afterWrite();
    loadedVersion_ = -1;
    std::erase_if(items_, [&](const auto &t) { return detail::sameName(t->Name(), name); });
}

void TableDefsCollection::Refresh()
{
    loadedVersion_ = -1;
    load();
}

} // namespace dao
