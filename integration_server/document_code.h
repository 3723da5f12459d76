#pragma once

// The code of a new document: the number at the end of the last code given out (the company
// INI's "Dernier code" of the table's section, else the table's last code) plus one, its prefix
// and leading zeros kept, checked against the table.

#include "integration_server/company.h"
#include "integration_server/server_state.h"
#include "platform/dao/dao.h"
#include "platform/runtime/variant.h"

#include <QString>

#include <optional>

namespace integration_server
{

/// The next free code of the table `table` (a table-type recordset on its key index) in field
/// `champ`, at most `longueurMax` characters, starting from `codeDepart` when given. The
/// caller's current record does not move. "" when no free code fits or an error occurred,
/// never a code that exists or is too long.
runtime::Variant NouveauCodeDocument(EtatServeur &etat, const Societe &societe,
                                     dao::Recordset &table, const QString &champ,
                                     qint16 longueurMax,
                                     const std::optional<runtime::Variant> &codeDepart = {});

} // namespace integration_server
