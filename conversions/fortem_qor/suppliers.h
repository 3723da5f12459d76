#pragma once

// The purchasing side of a contractor file's conversion into Vantor V9: the suppliers, the
// supplier orders with their lines and their allocation to job sites, and the supplier invoices
// with their lines. A document's lines are reached by a seek on its code in the line table's
// index and read while the code matches, so that lines without a header are left behind.

#include "framework/run_state.h"
#include "platform/dao/dao.h"

#include <QString>

namespace fortem_qor
{

/// The error titles of the three conversions.
inline const QString TitreFournisseurs = QStringLiteral("Copie Fournisseurs");
inline const QString TitreCommandesFournisseur = QStringLiteral("Copie Commandes fournisseur");
inline const QString TitreFacturesFournisseur = QStringLiteral("Copie Factures fournisseur");

/// Copies the suppliers (Fournisseur, with its user-added fields) by field name, the balance
/// Solde going into MontantEnCours, under step `NumEtape`. A supplier refused as a duplicate is
/// skipped (the bar moves, the count does not); any other error is shown under
/// TitreFournisseurs and ends the copy with False. True at the end, after a stop or for an
/// empty source.
bool CopieFournisseurs(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                       framework::RunState &state);

/// Copies the supplier orders under step `NumEtape`: each CmdFou header (with its user-added
/// fields) with CodeChantier = CodeSuivi, Datefact = the date of datecmd when it has none,
/// TransSuivi = (CodeSuivi <> "") and TotalNet = TotalTTC; then its CmdFouLigne lines with
/// palivr = PA; then its CmdFouSuiv follow-up rows into CmdFouChant with CodeChantier =
/// CodeSuivi and TransSuivi = (QteConso <> 0). A Null in a compared field gives a Null flag.
/// The order is counted once whole; a stop takes effect before the next order. A duplicate key
/// abandons the rest of its order uncounted, the bar not moving; any other error is shown
/// under TitreCommandesFournisseur and ends the copy with False; a failed record copy ends it
/// with False. True at the end, after a stop or when there is no order.
bool CopieCommandesFournisseur(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                               framework::RunState &state);

/// Copies the supplier invoices under step `NumEtape`: each FactureFour header (with its
/// user-added fields), the bar moving once it is saved, then its FactureFourLigne lines, then
/// the count. A stop leaves the lines at once and the invoice is counted with the lines copied
/// so far. A duplicate key abandons the rest of its invoice uncounted; any other error is shown
/// under TitreFacturesFournisseur and ends the copy with False; a failed record copy ends it
/// with False. True at the end, after a stop or when there is no invoice.
bool CopieFacturesFournisseur(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                              framework::RunState &state);

} // namespace fortem_qor
