#pragma once

// Customer quotes and invoices of a craftsman file, into Edition Solane V9 or Plenar V9 (same
// table names on both sides): each header is copied as a euro document with the styles of work
// components added to its style list; the lines follow whole from Solane V6 on, or line by line
// with their franc prices worked out again from the euro prices for a Solane V1 file; sections
// (and the invoices' delivery-note links) are appended whole at the end.

#include "conversions/solane/craftsman_conversions.h"

#include <QString>

namespace solane
{

inline const QString TitreDevis = QStringLiteral("Copie Devis");
inline const QString TitreFactures = QStringLiteral("Copie Factures");

/// Francs per euro, the fixed conversion rate.
inline constexpr double TauxEuro = 6.55957;

/// Copies the quotes Devis of `DbSrc` into Devis of `DbDst` (CalculEuro and DossierEuro True,
/// Polices completed by AjoutePolicesFixes), counting each saved header under step `NumEtape`:
/// - from Solane V6 on (state.CodeOrigine 16 and above) every row of DevisLigne is appended in one
///   statement right after the first header saved;
/// - for Solane V1 each header's lines are copied one by one, PV and PvNet recomputed as
///   PvEuro and PvNetEuro times TauxEuro rounded to 2 decimals; each line moves the bar too.
/// Then, also for an empty source or after a stop, DevisPoste is appended whole. A duplicate key
/// on a header or a line leaves the document uncounted and goes on with the next header; a
/// record copy that fails ends the copy with False; any other error is shown under TitreDevis
/// and ends it with False, sections not copied.
bool CopieDevisSol(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                   framework::RunState &state);

/// As CopieDevisSol on Facture, FactureLigne and FacturePoste, then the links BL appended whole,
/// with these differences: a Solane V1 invoice line keeps its franc prices unrounded, and its
/// line walk also ends on a stop. Errors are shown under TitreFactures.
bool CopieFacturesSol(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                      framework::RunState &state);

} // namespace solane
