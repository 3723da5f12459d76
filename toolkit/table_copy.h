#pragma once

// The generic table copy: every record of a source table into a destination table, field by
// field by name, for the steps whose table needs no rule of its own.

#include "framework/run_state.h"
#include "platform/dao/dao.h"

#include <QString>

#include <optional>

namespace toolkit
{

/// Copies every record of table `NomTable` of `DbSrc` into table `NomDest` (by default the same
/// name) of `DbDst`, adding to what it holds, and reports under step `NumEtape` through
/// `state.FrmMenu`: the converted count grows from the step's count and is written after each
/// saved record; the progress bar moves after each record seen. The stop flag
/// `state.ConversionInterrompue` is tested before every record. A record refused as a duplicate
/// key is skipped without a message. Returns True when the copy ran to its end, was stopped, the
/// source was empty or `NomTable` is empty (nothing is opened then); False after any other error,
/// which is not shown (a missing table included).
bool CopieTable(const QString &NomTable, qint16 NumEtape, dao::Database &DbSrc,
                dao::Database &DbDst, const std::optional<QString> &NomDest,
                framework::RunState &state);

/// CopieTable into the destination table of the same name.
bool CopieTable(const QString &NomTable, qint16 NumEtape, dao::Database &DbSrc,
                dao::Database &DbDst, framework::RunState &state);

} // namespace toolkit
