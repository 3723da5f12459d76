#pragma once

// The row texts (editions/rows/*.rows): a few records per table of a family's company
// database, for the company files that tests and the sample use.

#include "editions/schema.h"

#include <QHash>
#include <QString>

#include <utility>
#include <vector>

namespace dao
{
class Database;
}

namespace editions::detail
{

struct RowsText {
    /// Rows by table, each a list of (field, value as written).
    std::vector<std::pair<QString, std::vector<std::vector<std::pair<QString, QString>>>>> tables;
    /// Named text blocks that values refer to with "@name".
    QHash<QString, QString> texts;
};

/// Reads a row text; throws SchemaError naming the line at fault.
RowsText ParseRows(const QString &name, const QString &text);

/// The row text editions/rows/<name>.rows as built into the library.
RowsText LoadRows(const QString &name);

/// Adds the rows to the tables the schema has; rows of a table it lacks and values of fields
/// its table lacks are passed over (they belong to other editions or data versions).
void InsertRows(dao::Database &db, const Schema &schema, const RowsText &rows);

} // namespace editions::detail
