#pragma once

// The company and its customers when a craftsman file becomes a Vantor V9 file: the twins of
// the contractor conversions, with the craftsman file's euro company, no accounting link to
// carry and every customer held in euros.

#include "conversions/solane/craftsman_conversions.h"
#include "framework/run_state.h"
#include "platform/dao/dao.h"

#include <QString>

namespace solane
{

/// The error titles.
inline const QString TitreRenseignementsVantor = QStringLiteral("Copie Renseignements généraux");
inline const QString TitreClientsVantor = QStringLiteral("Copie Clients");

/// Converts the company settings of the craftsman base `DbSrc` into the staged Vantor V9 base
/// `DbDst` under step `NumEtape`:
/// - DefSte: emptied, then one record copied by name from the first source record, with BenF,
///   BenMO, BenMat, BenDiv and BenSST = Ben (BenSST only where the destination has it), FgDiv
///   = 0, TVAEnc and DossierEuro True; the source's user-added fields are not created;
/// - Ste.Dat in state.RepTravailQor: the template state.RepBaseQor + "TECMO.Dat" with its first
///   line replaced by the company name (Rs);
/// - DefSteCompta: emptied, then one record with Rep and Soc empty and TypeFicTrans "F";
/// - DefStePaye: emptied;
/// - HeureSup: emptied, then one record: HeuresParJour = NHJ, ceilings 40, 45, 48, 52, rates
///   25, 50, 75, 100;
/// - [HeureSupplementaire] DernierJourSemaine = " 5" in state.RepTravailQor + "Ste.Ini".
/// The step then counts one converted element. No duplicate-key rule: any error (an empty source
/// DefSte among them) is shown under TitreRenseignementsVantor and ends the conversion with
/// False, the later parts left undone; a record copy that fails ends it with False.
bool CopieRenseignementsSolVantor(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                                  framework::RunState &state);

/// Copies every record of Client of `DbSrc` by field name into ClientDef of `DbDst`, the
/// comment Info into Com, the balance Solde into MontantEnCours and CalculEuro True; the
/// user-added fields of Client are created in ClientDef first. A duplicate key skips the
/// customer; any other error is shown under TitreClientsVantor and gives False.
bool CopieClientsSolVantor(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                           framework::RunState &state);

} // namespace solane
