#include "editions/schema.h"

#include "editions/text_lines_p.h"
#include "platform/dao/dao.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <mutex>
#include <optional>

namespace editions
{

using detail::Tokens;
using detail::Unquote;

namespace
{

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

/// Field and property types by the engine's names.
std::optional<int> typeOfName(const QString &name)
{
    static const std::pair<const char *, int> names[] = {
        {"Boolean", dao::dbBoolean}, {"Byte", dao::dbByte},         {"Integer", dao::dbInteger},
        {"Long", dao::dbLong},       {"Currency", dao::dbCurrency}, {"Single", dao::dbSingle},
        {"Double", dao::dbDouble},   {"Date", dao::dbDate},         {"Text", dao::dbText},
        {"Memo", dao::dbMemo},       {"Binary", dao::dbLongBinary},
    };
    for (const auto &[n, type] : names)
        if (name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
            return type;
    return std::nullopt;
}

bool isNumberType(int type)
{
    switch (type) {
    case dao::dbBoolean:
    case dao::dbByte:
    case dao::dbInteger:
    case dao::dbLong:
    case dao::dbCurrency:
    case dao::dbSingle:
    case dao::dbDouble: return true;
    default: return false;
    }
}

class Parser
{
public:
    Parser(Schema &schema, qint32 version, const SchemaSource &includes, int depth)
        : schema_(schema), version_(version), includes_(includes), depth_(depth)
    {
    }

    void parse(const QString &name, const QString &text)
    {
        name_ = name;
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (int i = 0; i < lines.size(); ++i) {
            line_ = i + 1;
            const QStringList t = Tokens(lines[i]);
            if (!t.isEmpty())
                statement(t);
        }
        closeBlock();
    }

private:
    [[noreturn]] void fail(const QString &message) const
    {
        throw SchemaError(
            QStringLiteral("%1.schema:%2: %3").arg(name_).arg(line_).arg(message).toStdString());
    }

    void statement(const QStringList &t)
    {
        const QString &keyword = t[0];
        if (keyword == QLatin1String("include"))
            include(t);
        else if (keyword == QLatin1String("defaults"))
            defaults(t);
        else if (keyword == QLatin1String("table"))
            openTable(t, false);
        else if (keyword == QLatin1String("extend"))
            openTable(t, true);
        else if (keyword == QLatin1String("field"))
            field(t);
        else if (keyword == QLatin1String("index"))
            index(t);
        else if (keyword == QLatin1String("property"))
            fieldProperty(t);
        else if (keyword == QLatin1String("tableproperty"))
            tableProperty(t);
        else if (keyword == QLatin1String("fieldproperty"))
            everyFieldProperty(t);
        else
            fail(QStringLiteral("unknown statement \"%1\"").arg(keyword));
    }

    void include(const QStringList &t)
    {
        if (t.size() != 2)
            fail(QStringLiteral("include takes one schema name"));
        if (!includes_)
            fail(QStringLiteral("no schema can be included here"));
        if (depth_ > 16)
            fail(QStringLiteral("includes nest too deep"));
        closeBlock();
        QString text;
        try {
            text = includes_(t[1]);
        } catch (const SchemaError &) {
            fail(QStringLiteral("no schema named \"%1\"").arg(t[1]));
        }
        Parser(schema_, version_, includes_, depth_ + 1).parse(t[1], text);
    }

    void defaults(const QStringList &t)
    {
        if (t.size() == 2 && t[1] == QLatin1String("natural"))
            natural_ = true;
        else if (t.size() == 2 && t[1] == QLatin1String("none"))
            natural_ = false;
        else
            fail(QStringLiteral("defaults is \"natural\" or \"none\""));
    }

    /// Reads "since v" and "before v" from position `from` on; other words are returned.
    bool gates(const QStringList &t, qsizetype from, QStringList &rest) const
    {
        bool on = true;
        for (qsizetype i = from; i < t.size(); ++i) {
            if (t[i] == QLatin1String("since") || t[i] == QLatin1String("before")) {
                if (i + 1 == t.size())
                    fail(QStringLiteral("%1 needs a data version").arg(t[i]));
                bool ok = false;
                const qint32 v = t[i + 1].toInt(&ok);
                if (!ok)
                    fail(QStringLiteral("\"%1\" is not a data version").arg(t[i + 1]));
                on = on && (t[i] == QLatin1String("since") ? version_ >= v : version_ < v);
                ++i;
            } else {
                rest.append(t[i]);
            }
        }
        return on;
    }

    void openTable(const QStringList &t, bool extend)
    {
        closeBlock();
        if (t.size() < 2)
            fail(QStringLiteral("%1 needs a table name").arg(t[0]));
        QStringList rest;
        const bool on = gates(t, 2, rest);
        if (!rest.isEmpty())
            fail(QStringLiteral("unexpected \"%1\"").arg(rest.front()));
        inBlock_ = true;
        if (!on)
            return;
        if (extend) {
            if (!schema_.table(t[1]))
                fail(QStringLiteral("no table \"%1\" to extend").arg(t[1]));
            current_ = t[1];
            return;
        }
        if (schema_.table(t[1]))
            fail(QStringLiteral("table \"%1\" is defined twice").arg(t[1]));
        TableSchema table;
        table.name = t[1];
        schema_.tables.push_back(std::move(table));
        current_ = t[1];
    }

    /// The open table, or null when its block is left out at this version.
    TableSchema *table()
    {
        if (!inBlock_)
            fail(QStringLiteral("field, index and property lines belong to a table"));
        return current_.isEmpty() ? nullptr : schema_.table(current_);
    }

    void closeBlock()
    {
        if (!current_.isEmpty() && !everyField_.empty()) {
            TableSchema *t = schema_.table(current_);
            for (FieldSchema &f : t->fields)
                for (const PropertySchema &p : everyField_)
                    addProperty(f.properties, p);
        }
        everyField_.clear();
        current_.clear();
        inBlock_ = false;
        fieldSeen_ = false;
        lastFields_.clear();
    }

    void field(const QStringList &t)
    {
        TableSchema *table = this->table();
        lastFields_.clear();
        fieldSeen_ = true;
        if (t.size() < 3)
            fail(QStringLiteral("field needs a name and a type"));
        QStringList flags;
        if (!gates(t, 3, flags) || !table)
            return;
        FieldSchema f;
        parseType(t[2], f);
        bool explicitDefault = false;
        for (const QString &flag : flags) {
            if (flag == QLatin1String("required"))
                f.required = true;
            else if (flag == QLatin1String("zerolength"))
                f.allowZeroLength = true;
            else if (flag == QLatin1String("autoincrement"))
                f.attributes |= dao::dbAutoIncrField;
            else if (flag.startsWith(QLatin1String("default="))) {
                explicitDefault = true;
                const QString value = flag.mid(8);
                if (value.isEmpty())
                    fail(QStringLiteral("default= needs a value"));
                if (value != QLatin1String("none"))
                    f.defaultValue = value;
            } else
                fail(QStringLiteral("unknown field flag \"%1\"").arg(flag));
        }
        if (natural_ && !(f.attributes & dao::dbAutoIncrField)) {
            const bool text = f.type == dao::dbText || f.type == dao::dbMemo;
            if (text)
                f.allowZeroLength = true;
            if (!explicitDefault && text)
                f.defaultValue = QStringLiteral("\"\"");
            else if (!explicitDefault && isNumberType(f.type))
                f.defaultValue = QStringLiteral("0");
        }
        const QStringList names = detail::ExpandRange(t[1]);
        if (names.isEmpty())
            fail(QStringLiteral("malformed field name \"%1\"").arg(t[1]));
        for (const QString &name : names) {
            if (table->field(name))
                fail(QStringLiteral("field \"%1\" is defined twice in %2").arg(name, table->name));
            f.name = name;
            table->fields.push_back(f);
            lastFields_.push_back(table->fields.size() - 1);
        }
    }

    void parseType(const QString &text, FieldSchema &f) const
    {
        static const QRegularExpression sized(QStringLiteral("^Text\\((\\d+)\\)$"));
        const QRegularExpressionMatch m = sized.match(text);
        if (m.hasMatch()) {
            f.type = dao::dbText;
            f.size = m.captured(1).toInt();
            if (f.size < 1 || f.size > 255)
                fail(QStringLiteral("a text holds 1 to 255 characters"));
            return;
        }
        const std::optional<int> type = typeOfName(text);
        if (!type || *type == dao::dbText)
            fail(QStringLiteral("unknown type \"%1\" (a text is written Text(size))").arg(text));
        f.type = *type;
    }

    void index(const QStringList &t)
    {
        TableSchema *table = this->table();
        if (t.size() < 3)
            fail(QStringLiteral("index needs a name and its fields"));
        QStringList flags;
        if (!gates(t, 3, flags) || !table)
            return;
        IndexSchema index;
        index.name = t[1];
        index.fields = t[2].split(QLatin1Char(';'));
        for (const QString &f : index.fields)
            if (!table->field(f))
                fail(QStringLiteral("index %1 names no field \"%2\" of %3")
                         .arg(index.name, f, table->name));
        for (const QString &flag : flags) {
            if (flag == QLatin1String("primary"))
                index.primary = true;
            else if (flag == QLatin1String("unique"))
                index.unique = true;
            else
                fail(QStringLiteral("unknown index flag \"%1\"").arg(flag));
        }
        if (table->index(index.name))
            fail(
                QStringLiteral("index \"%1\" is defined twice in %2").arg(index.name, table->name));
        table->indexes.push_back(std::move(index));
    }

    PropertySchema property(const QStringList &t) const
    {
        if (t.size() < 4 || t.size() > 5 || (t.size() == 5 && t[4] != QLatin1String("ddl")))
            fail(QStringLiteral("%1 is: name type value [ddl]").arg(t[0]));
        PropertySchema p;
        p.name = t[1];
        const std::optional<int> type = typeOfName(t[2]);
        if (!type)
            fail(QStringLiteral("unknown property type \"%1\"").arg(t[2]));
        p.type = *type;
        p.ddl = t.size() == 5;
        const QString value = Unquote(t[3]);
        bool ok = true;
        switch (p.type) {
        case dao::dbText:
        case dao::dbMemo: p.value = value; break;
        case dao::dbBoolean:
            if (value.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
                p.value = true;
            else if (value.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
                p.value = false;
            else
                ok = false;
            break;
        case dao::dbByte: p.value = quint8(value.toUShort(&ok)); break;
        case dao::dbInteger: p.value = value.toShort(&ok); break;
        case dao::dbLong: p.value = qint32(value.toInt(&ok)); break;
        default: p.value = value.toDouble(&ok); break;
        }
        if (!ok)
            fail(QStringLiteral("\"%1\" is not a value of type %2").arg(value, t[2]));
        return p;
    }

    void addProperty(std::vector<PropertySchema> &list, const PropertySchema &p) const
    {
        for (const PropertySchema &q : list)
            if (sameName(q.name, p.name))
                fail(QStringLiteral("property \"%1\" is set twice").arg(p.name));
        list.push_back(p);
    }

    void fieldProperty(const QStringList &t)
    {
        TableSchema *table = this->table();
        const PropertySchema p = property(t);
        if (!fieldSeen_)
            fail(QStringLiteral("property follows no field (tableproperty is the table's)"));
        // The field line above may be left out at this version: its properties go with it.
        if (!table)
            return;
        for (size_t i : lastFields_)
            addProperty(table->fields[i].properties, p);
    }

    void tableProperty(const QStringList &t)
    {
        TableSchema *table = this->table();
        const PropertySchema p = property(t);
        if (table)
            addProperty(table->properties, p);
    }

    void everyFieldProperty(const QStringList &t)
    {
        TableSchema *table = this->table();
        const PropertySchema p = property(t);
        if (table)
            addProperty(everyField_, p);
    }

    Schema &schema_;
    qint32 version_;
    const SchemaSource &includes_;
    int depth_;
    QString name_;
    int line_ = 0;
    bool natural_ = false;
    bool inBlock_ = false;
    bool fieldSeen_ = false;
    QString current_;
    std::vector<size_t> lastFields_;
    std::vector<PropertySchema> everyField_;
};

} // namespace

const FieldSchema *TableSchema::field(const QString &name) const
{
    for (const FieldSchema &f : fields)
        if (sameName(f.name, name))
            return &f;
    return nullptr;
}

const IndexSchema *TableSchema::index(const QString &name) const
{
    for (const IndexSchema &i : indexes)
        if (sameName(i.name, name))
            return &i;
    return nullptr;
}

const TableSchema *Schema::table(const QString &name) const
{
    for (const TableSchema &t : tables)
        if (sameName(t.name, name))
            return &t;
    return nullptr;
}

TableSchema *Schema::table(const QString &name)
{
    for (TableSchema &t : tables)
        if (sameName(t.name, name))
            return &t;
    return nullptr;
}

Schema ParseSchema(const QString &name, const QString &text, qint32 version,
                   const SchemaSource &includes)
{
    Schema schema;
    schema.name = name;
    Parser(schema, version, includes, 0).parse(name, text);
    return schema;
}

QString SchemaText(const QString &name)
{
    static std::mutex mutex;
    static QHash<QString, QString> texts;
    const std::lock_guard<std::mutex> lock(mutex);
    const auto found = texts.constFind(name);
    if (found != texts.constEnd())
        return *found;
    QFile file(QStringLiteral(":/editions/schemas/%1.schema").arg(name));
    if (!file.open(QIODevice::ReadOnly))
        throw SchemaError(QStringLiteral("no schema named \"%1\"").arg(name).toStdString());
    const QString text = QString::fromUtf8(file.readAll());
    texts.insert(name, text);
    return text;
}

Schema LoadSchema(const QString &name, qint32 version)
{
    return ParseSchema(name, SchemaText(name), version, &SchemaText);
}

Schema EditionSchema(Edition edition, qint32 version)
{
    return LoadSchema(Info(edition).schemaName, version);
}

Schema PrmEdtSchema()
{
    return LoadSchema(QStringLiteral("prmedt"), 0);
}

Schema DateSchema()
{
    return LoadSchema(QStringLiteral("date"), 0);
}

void CreateTables(dao::Database &db, const Schema &schema)
{
    for (const TableSchema &t : schema.tables) {
        std::unique_ptr<dao::TableDef> def = db.CreateTableDef(t.name);
        for (const FieldSchema &f : t.fields) {
            std::unique_ptr<dao::Field> field =
                def->CreateField(f.name, f.type, f.type == dao::dbText ? f.size : 0);
            if (f.attributes)
                field->SetAttributes(f.attributes);
            if (!f.defaultValue.isEmpty())
                field->SetDefaultValue(runtime::Variant(f.defaultValue));
            field->SetRequired(f.required);
            if (f.allowZeroLength)
                field->SetAllowZeroLength(true);
            def->Fields().Append(std::move(field));
        }
        for (const IndexSchema &i : t.indexes) {
            std::unique_ptr<dao::Index> index = def->CreateIndex(i.name);
            index->SetFields(i.fields.join(QLatin1Char(';')));
            index->SetUnique(i.unique);
            index->SetPrimary(i.primary);
            def->Indexes().Append(std::move(index));
        }
        db.TableDefs().Append(std::move(def));

        // Custom properties go on the stored table, as the product's own table creation does.
        // Looking a table up reloads the catalog, so only tables with properties are.
        const bool fieldProperties = std::any_of(
            t.fields.begin(), t.fields.end(), [](const auto &f) { return !f.properties.empty(); });
        if (t.properties.empty() && !fieldProperties)
            continue;
        dao::TableDef &stored = db.TableDefs()(t.name);
        for (const PropertySchema &p : t.properties)
            stored.Properties().Append(stored.CreateProperty(p.name, p.type, p.value, p.ddl));
        for (size_t i = 0; i < t.fields.size(); ++i) {
            if (t.fields[i].properties.empty())
                continue;
            dao::Field &field = stored.Fields()[int(i)];
            for (const PropertySchema &p : t.fields[i].properties)
                field.Properties().Append(field.CreateProperty(p.name, p.type, p.value, p.ddl));
        }
    }
}

std::unique_ptr<dao::Database> CreateDatabase(const QString &path, const Schema &schema)
{
    std::unique_ptr<dao::Database> db = dao::DBEngine().Workspaces(0).CreateDatabase(path);
    CreateTables(*db, schema);
    return db;
}

} // namespace editions
