#pragma once

// Two main tables that come with dependent tables copied as they stand after them: the
// standard texts with their selection criteria and their text lines, and the down payments
// with the documents they are associated with.

#include "framework/run_state.h"
#include "platform/dao/dao.h"

#include <QString>

namespace fortem_qor
{

inline const QString TitreTextesStandards = QStringLiteral("Copie Textes standards");
inline const QString TitreAcomptes = QStringLiteral("Copie Acomptes");

/// Copies ElementTxtStd of `DbSrc` into `DbDst`, counted under the step, then, unless it was
/// empty, ElementTxtStdCrit and ElementTxtStdLig whole and uncounted. Once the criteria are
/// copied, the document-kind flag Doc6 of every destination criteria row moves to Doc7 (Doc7
/// set where Doc6 was set, Doc6 cleared everywhere), also after a stop. A duplicate key skips
/// the record, main or dependent; any other error is shown under TitreTextesStandards and gives
/// False; a record copy that fails gives False.
bool CopieTextesTypes(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                      framework::RunState &state);

/// Copies Acompte of `DbSrc` into `DbDst`, counted under the step, then, unless it was empty,
/// AcompteDocAsso whole and uncounted. Errors as CopieTextesTypes, under TitreAcomptes.
bool CopieAcomptes(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                   framework::RunState &state);

} // namespace fortem_qor
