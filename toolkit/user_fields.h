#pragma once

// Fields that users added to a table of a company database carry the custom property
// "Supplement"; a table conversion recreates them in its destination table before it opens it,
// so that the records arrive with their fields in place.

#include "platform/dao/dao.h"

#include <QString>

namespace toolkit
{

/// Walks the fields of `RsSrc` in order while the count (from `NbDepart`) is below ten; each
/// field carrying a property named exactly "Supplement" adds one to the count and, unless table
/// `NomTable` of `DbDst` already has a field of that name (compared in capitals), is appended to
/// it with its name, type, size, zero-length rule (not for Date and Double), default value and
/// required flag, and the properties NomClair, ORVFormat and FormatSaisie copied from the source
/// and Supplement = True. Returns the count. Errors reach the caller; the source properties are
/// read before the field is appended, so a missing one leaves the destination unchanged. A
/// caller filling one destination table from two sources passes the first result as
/// `NbDepart` of the second call, so that the limit of ten holds for the table.
qint16 CopieChampsSupplementaires(dao::Recordset &RsSrc, dao::Database &DbDst,
                                  const QString &NomTable, qint16 NbDepart = 0);

} // namespace toolkit
