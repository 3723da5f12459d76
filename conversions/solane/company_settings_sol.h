#pragma once

// The company itself, first steps of a craftsman file's conversion: its settings record, held
// in euros from now on, with the new company file's Ste.Dat naming it; and its VAT rates,
// merged by code into the new edition's rates, with the company's default VAT code.

#include "conversions/solane/craftsman_conversions.h"

#include <QString>

namespace solane
{

inline const QString TitreRenseignementsSol = QStringLiteral("Copie Renseignements généraux");
inline const QString TitreTVASol = QStringLiteral("Copie TVA");

/// The data version a new company file made from a Solane V6 file declares on Ste.Dat's line 2.
inline const QString VersionDonneesSolaneV6 = QStringLiteral("6.0.00");

/// The template whose lines 2 and 3 a new company file's Ste.Dat takes, for Edition Solane V9
/// as for Plenar V9: state.RepBaseFortem + NomModeleSteDat.
inline const QString NomModeleSteDat = QStringLiteral("FORTEM") + QStringLiteral(".Dat");

/// Converts the company settings of `DbSrc` into `DbDst` under step `NumEtape` (Edition Solane
/// V9 and Plenar V9):
/// - DefSte of `DbDst` is emptied, then receives one record copied by name from the first
///   source record, with DossierEuro True and valeurEuro TauxEuro;
/// - state.CheminNouveauDossier + "Ste.Dat" (the one the driver laid there) is rewritten as three
///   lines: the company name Rs, the template's line 2 (for a Solane V6 file, its text up to and
///   including the first ":" followed by VersionDonneesSolaneV6), the template's line 3.
/// The step then counts one converted element. No duplicate-key rule: any error (an empty
/// source DefSte, a template of fewer than three lines among them) is shown under
/// TitreRenseignementsSol and gives False; the template is read whole before Ste.Dat is opened,
/// so a failed read leaves the driver's Ste.Dat as it was. A record copy that fails gives False.
bool CopieRenseignementsSol(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                            framework::RunState &state);

/// Merges the rates of TVA of `DbSrc` whose Code is 0 or above, walked by the index "Code", into
/// TVA of `DbDst`: a rate whose code exists there overwrites it, any other is added; the rates
/// the source lacks stay. The step's converted count starts one above the count the step held
/// (only when a rate is found). A duplicate key skips the rate, the bar still moving.
/// Then, also after a stop, for a Vantor V9 run, [TVA] "Code par défaut" of
/// state.CheminOrigine + "Ste.Ini" ("0" when missing, at most 49 characters) is written into
/// the staged state.RepTravailQor + "Ste.Ini". For Edition Solane V9 and Plenar V9 nothing is
/// written: the new company file's INI is the source's own, copied by the driver with that key.
/// Any other error, a failed INI write among them, is shown under TitreTVASol and gives False;
/// a record copy that fails gives False; in both cases the INI key is not carried.
bool CopieTVASol(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                 framework::RunState &state);

} // namespace solane
