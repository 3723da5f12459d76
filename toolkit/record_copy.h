#pragma once

// Record and field copy by name: every table conversion writes its destination records through
// these two routines, so that fields keep their names across editions while types, sizes and
// the set of fields change.

#include "platform/dao/dao.h"

#include <QString>

#include <optional>

namespace toolkit
{

/// Copies the current value of field `NomChamp` of `RsSrc` into field `NomDest` (by default the
/// same name) of `RsDst`, which is in the middle of an AddNew or Edit. A Null into a required
/// field stores the field's default value (a text or memo default without its quotes); a value
/// into a text field is written as text cut to the field's size in characters; any other value
/// goes in unchanged. Returns False, with the error cleared and nothing written, on any error (a
/// field missing on either side, no current record, a refused value, no usable default).
bool CopieChamp(dao::Recordset &RsSrc, const QString &NomChamp, dao::Recordset &RsDst,
                const std::optional<QString> &NomDest = std::nullopt);

/// Copies every field of the current record of `RsSrc` into the field of the same name of
/// `RsDst` through CopieChamp, whatever each copy gives: fields the destination lacks are
/// skipped and keep what AddNew gave them. Returns False after an error of its own, shown under
/// "Copie Enreg (<source> -> <destination>)" unless it is a duplicate key. The caller saves the
/// destination record.
bool CopieEnreg(dao::Recordset &RsSrc, dao::Recordset &RsDst);

} // namespace toolkit
