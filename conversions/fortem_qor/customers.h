#pragma once

// The customers of a contractor file, moved from the old Client table into the new edition's
// ClientDef, where the job sites later find them.

#include "framework/run_state.h"
#include "platform/dao/dao.h"

#include <QString>

namespace fortem_qor
{

inline const QString TitreClients = QStringLiteral("Copie Clients");

/// Copies every record of Client of `DbSrc` by field name into ClientDef of `DbDst`, the
/// comment Info into Com and the balance Solde into MontantEnCours; the user-added fields of
/// Client are created in ClientDef first. A duplicate key skips the customer; any other error
/// is shown under TitreClients and gives False.
bool CopieClients(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                  framework::RunState &state);

} // namespace fortem_qor
