#pragma once

// Database schemas as text: the tables of an edition's company database with their fields,
// indexes and custom properties, read from editions/schemas/ and created through the engine's
// own table definitions, so that every database made from them carries the full field metadata.
// The text format is described in editions/README.md.

#include "editions/edition_table.h"
#include "platform/runtime/variant.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace dao
{
class Database;
}

namespace editions
{

/// A schema text that cannot be read: the message names the text, the line and the fault.
class SchemaError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct PropertySchema {
    QString name;
    int type = 10; // dao::dbText
    runtime::Variant value;
    bool ddl = false;
};

struct FieldSchema {
    QString name;
    int type = 0;
    qint32 size = 0;
    bool required = false;
    bool allowZeroLength = false;
    /// The engine's default-value expression ("0", "\"\"", "F", "Date()"); empty for none.
    QString defaultValue;
    qint32 attributes = 0;
    std::vector<PropertySchema> properties;
};

struct IndexSchema {
    QString name;
    QStringList fields;
    bool primary = false;
    bool unique = false;
};

struct TableSchema {
    QString name;
    std::vector<FieldSchema> fields;
    std::vector<IndexSchema> indexes;
    std::vector<PropertySchema> properties;

    /// The field of that name, without regard to case; null when there is none.
    const FieldSchema *field(const QString &name) const;
    const IndexSchema *index(const QString &name) const;
};

struct Schema {
    QString name;
    std::vector<TableSchema> tables;

    /// The table of that name, without regard to case; null when there is none.
    const TableSchema *table(const QString &name) const;
    TableSchema *table(const QString &name);
};

/// Gives the text of an included schema by its name; throws SchemaError when there is none.
using SchemaSource = std::function<QString(const QString &name)>;

/// Reads a schema text as it stands for the data version `version`: items marked "since v"
/// count from v on, items marked "before v" below v.
Schema ParseSchema(const QString &name, const QString &text, qint32 version,
                   const SchemaSource &includes = {});

/// The text of editions/schemas/<name>.schema, as built into the library.
QString SchemaText(const QString &name);

/// The schema of editions/schemas/<name>.schema for data version `version`.
Schema LoadSchema(const QString &name, qint32 version);

/// The company database schema of an edition at `version`.
Schema EditionSchema(Edition edition, qint32 version);

/// The two companion databases of a company file.
Schema PrmEdtSchema();
Schema DateSchema();

/// Creates every table of the schema in an open database, in order, each through the engine's
/// table definitions (fields, then indexes, then custom properties).
void CreateTables(dao::Database &db, const Schema &schema);

/// Creates a new database file holding the schema's tables; the file must not exist.
std::unique_ptr<dao::Database> CreateDatabase(const QString &path, const Schema &schema);

} // namespace editions
