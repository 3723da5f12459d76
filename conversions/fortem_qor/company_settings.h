#pragma once

// The company itself, first step of a contractor file's conversion into Vantor V9: the company
// record with the new edition's overhead and margin fields, the new company file's Ste.Dat with
// the company's name, the accounting settings without their link to an accounting program,
// empty payroll settings, the weekly overtime settings and the overtime key of the company INI.

#include "framework/run_state.h"
#include "platform/dao/dao.h"

#include <QString>

namespace fortem_qor
{

/// The error title of the company settings.
inline const QString TitreRenseignements = QStringLiteral("Copie Renseignements généraux");

/// The staged company files, in state.RepTravailQor; the delivery renames them "Ste.dat" and
/// "Ste.ini".
inline const QString NomSteDat = QStringLiteral("Ste.Dat");
inline const QString NomSteIni = QStringLiteral("Ste.Ini");

/// Writes the staged Ste.Dat of a Vantor V9 file: the template state.RepBaseQor + "TECMO.Dat"
/// with its first line replaced by `raisonSociale`. Errors reach the caller.
void EcritSteDatVantor(const framework::RunState &state, const QString &raisonSociale);

/// The weekly overtime settings of a new Vantor V9 file: HeureSup emptied, then one record with
/// HeuresParJour = NHJ of the first source DefSte record, ceilings 40, 45, 48, 52 and rates 25,
/// 50, 75, 100; and " 5" under [HeureSupplementaire] DernierJourSemaine of the staged Ste.Ini
/// (error 75 when it cannot be written). Other errors reach the caller.
void EcritHeuresSupVantor(dao::Database &DbSrc, dao::Database &DbDst,
                          const framework::RunState &state);

/// Converts the company settings of `DbSrc` into `DbDst` under step `NumEtape`:
/// - DefSte: emptied, the source's user-added fields created, then one record copied by name
///   from the first source record, with FgDiv = FgF, BenF, BenMO, BenMat, BenDiv and BenSST =
///   Ben (BenSST only where both sides have it) and TVAEnc = TVAEnc;
/// - Ste.Dat in state.RepTravailQor: the template state.RepBaseQor + "TECMO.Dat" with its first
///   line replaced by the company name (Rs);
/// - DefSteCompta: emptied, then the first source record when there is one, with Rep and Soc
///   empty and TypeFicTrans "F";
/// - DefStePaye: emptied;
/// - HeureSup: emptied, then one record: HeuresParJour = NHJ of the source DefSte, ceilings 40,
///   45, 48, 52, rates 25, 50, 75, 100;
/// - [HeureSupplementaire] DernierJourSemaine = " 5" in the staged Ste.Ini.
/// The step then counts one converted element. No duplicate-key rule: any error (an empty
/// source DefSte among them) is shown under TitreRenseignements and ends the conversion with
/// False, leaving the later parts undone. A record copy that fails ends it with False.
bool CopieRenseignements(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                         framework::RunState &state);

} // namespace fortem_qor
