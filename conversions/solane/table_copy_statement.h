#pragma once

// The set-based copy of a craftsman file's table: one append statement carries every row (or
// one document's rows) of a table of the source file into the same-named table of the new base.

#include "platform/dao/dao.h"

#include <QString>

#include <optional>

namespace solane
{

/// The append statement that copies every row of table `table` of the database file `source`
/// into the same-named table of the database it runs on, field by name; with `code`, only the
/// rows whose Code is that code. The path and the code are written as quoted literals with their
/// quotes doubled, so they are taken as data.
QString TexteRequeteCopieTable(const QString &table, const QString &source,
                               const std::optional<QString> &code = std::nullopt);

/// Runs TexteRequeteCopieTable on `DbDst` for the file of `DbSrc` (its Name): rows the
/// destination refuses (a duplicate key) are left out without an error, rows it holds already
/// stay. Other errors (a source field the destination lacks, a missing table) reach the caller.
void RequeteCopieTable(dao::Database &DbSrc, dao::Database &DbDst, const QString &table,
                       const std::optional<QString> &code = std::nullopt);

} // namespace solane
