#pragma once

// The table conversions of a craftsman-family (Solane) company file, one per step and
// destination edition, called by the main window's craftsman step sequence with the open source
// and new bases. Each reports through state.FrmMenu: the step's converted count, the bar, the
// stop flag before every record; a duplicate key skips the record; another error is shown under
// "Copie <label>" and ends the conversion. The result is not read by the sequence.

#include "framework/run_state.h"
#include "platform/dao/dao.h"

namespace solane
{

/// Destination editions of the craftsman path.
inline constexpr qint16 DestinationEditionSolane = 21;
inline constexpr qint16 DestinationPlenar = 22;
inline constexpr qint16 DestinationVantor = 23;

using ConversionSolane = bool (*)(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                                  framework::RunState &state);

bool CopieRenseignementsSol(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                            framework::RunState &state);
bool CopieRenseignementsSolVantor(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                                  framework::RunState &state);
bool CopieTVASol(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                 framework::RunState &state);
bool CopieTextesStdSolEuro(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                           framework::RunState &state);
bool CopieTextesStdSol(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                       framework::RunState &state);
bool CopieClientsSol(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                     framework::RunState &state);
bool CopieClientsSolVantor(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                           framework::RunState &state);
bool CopieArticlesSolVantor(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                            framework::RunState &state);
bool CopieOuvragesSolVantor(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                            framework::RunState &state);
bool CopieDevisSol(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                   framework::RunState &state);
bool CopieDevisSolVantor(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                         framework::RunState &state);
bool CopieCommandesSol(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                       framework::RunState &state);
bool CopieBonsLivraisonSol(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                           framework::RunState &state);
bool CopieBonsLivraisonSolVantor(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                                 framework::RunState &state);
bool CopieFacturesSol(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                      framework::RunState &state);
bool CopieFacturesSolVantor(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                            framework::RunState &state);
bool CopieAcomptesSol(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                      framework::RunState &state);

} // namespace solane
