#pragma once

// The reference tables that documents and customers point to: the VAT rates, merged by code
// into the new edition's rates together with the company's default VAT code, and the payment
// modes of the financial module with their lines.

#include "framework/run_state.h"
#include "platform/dao/dao.h"

#include <QString>

#include <functional>

namespace fortem_qor
{

inline const QString TitreTVA = QStringLiteral("Copie TVA");
inline const QString TitreModesReglement = QStringLiteral("Copie Modes de règlement");

/// Data version from which a contractor file's VAT rates carry their own sales account.
inline constexpr qint32 VersionCompteVenteTVA = 14000;

/// Merges the rates of TVA of `DbSrc` whose Code is above 0, walked by the index "Code", into
/// TVA of `DbDst`: a rate whose code exists there overwrites it, any other is added; from
/// VersionCompteVenteTVA on CompteF takes the source CompteVenteF. The step's converted count
/// starts one above the count the step held, so that the exempt rate of code 0, which is not
/// carried, counts as converted; a source without a rate above 0 leaves the count alone. Then [TVA]
/// "Code par défaut" of the source company INI (state.CheminOrigine + "Ste.Ini" before Forteman V4,
/// "Ste.Ini.txt" from it; "0" when missing, at most 49 characters) is written into the staged
/// Ste.Ini, also after a stop. A duplicate key skips the rate; any other error, a failed INI write
/// among them, is shown under TitreTVA and gives False; a record copy that fails gives False. In
/// both cases the INI key is not carried.
bool CopieTVA(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
              framework::RunState &state);

/// Reads [TVA] "Code par défaut" of the INI `iniSource` ("0" when absent, at most 49
/// characters) and writes it into the staged Ste.Ini of state.RepTravailQor; error 75 when it
/// cannot be written.
void CopieCodeTVAParDefaut(const QString &iniSource, const framework::RunState &state);

/// The VAT rates loop on the two open TVA tables: from the first source rate whose Code
/// compares with 0 as `depuis` says (">" or ">="), each rate rewrites the destination rate of
/// its code or is added, `regle` applied before the save. The step's count starts one up from
/// its converted count. False when a record copy fails; a duplicate key skips the rate; other
/// errors reach the caller.
bool CopieTauxTVA(dao::Recordset &src, dao::Recordset &dst, const QString &depuis,
                  const std::function<void(dao::Recordset &src, dao::Recordset &dst)> &regle,
                  qint16 NumEtape, framework::RunState &state);

/// Copies the payment modes of FinancModeReg of `DbSrc` into FinancModeReg of `DbDst`, each
/// followed by its lines of FinancModeRegLig (found by the index "CodeLig" from the mode's
/// code). A record copy of a line that fails ends that mode's lines, the mode still counted. A
/// duplicate key on a mode or one of its lines abandons the mode's remaining lines and leaves
/// the mode uncounted; any other error is shown under TitreModesReglement and gives False.
bool CopieModesReglement(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                         framework::RunState &state);

/// The payment modes of a file older than the financial module: each mode of ModeReglement of
/// `DbSrc` goes into FinancModeReg of `DbDst` by name (code and label) with one line of
/// FinancModeRegLig of 100 % that gives the old term's due date: NbJours days, then the end of
/// that month when FinDeMois. Errors as CopieModesReglement.
bool CopieAnciensModesReglement(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                                framework::RunState &state);

} // namespace fortem_qor
