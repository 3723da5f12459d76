#pragma once

// The customer sales documents of a craftsman file converted into Vantor V9: quotes, delivery
// notes and invoices. A document is a header with its lines and its sections, all keyed by the
// header's Code; each header comes across with its lines and sections, declared in euros, its
// line prices taken from the euro columns, its display-style list rebuilt into the ten styles of
// the new edition and its job-site address under the new field names.
//
// CopieDevisSolVantor, CopieBonsLivraisonSolVantor and CopieFacturesSolVantor are declared with
// the other craftsman conversions (craftsman_conversions.h). Every one of them:
// - walks the source headers in stored order; each header is copied by name, then its lines and
//   its sections (found from its Code on the index CodeNumLig, while the Code is the header's,
//   compared exactly), each record saved as it comes; the document is counted once its
//   sections are written, and the bar moves once per header, line and section saved;
// - header: CalculEuro and DossierEuro True; Adr_Chant, AdrSuite_Chant, CP_Chant, Ville_Chant =
//   AdrTrav, AdrSuiteTrav, CPTrav, VilleTrav; a non-empty Polices is rebuilt into the ten styles
//   (entries 0 and 1 kept, the defaults of section levels 3 to 6, the former entries 2 to 5);
// - line: Type "A" becomes "a"; PV and PvNet = PvEuro and PvNetEuro (quotes and delivery notes:
//   rounded to 2 decimals); PvActua = the new PvNet; a Null euro price stays Null;
// - section: CompteRemise and CompteMajoration emptied;
// - the stop flag is obeyed before each header and each section (invoices: each line too); a
//   document left half-way by a stop is counted as far as it got.
// A duplicate key leaves the rest of its document out (what was saved of it stays) and the
// document is not counted; a record copy that fails ends the conversion with False; any other
// error is shown under the conversion's title and ends it with False. True at the end of the
// headers, after a stop or for an empty header table (the step's count then 0). Every recordset
// is closed on return.
//
// Invoices besides: TotalActua = TotalHT; Comptoir True when DevOrig is empty (Null counts as
// empty), Avoir is False and RG is 0 (a Null Avoir or RG fails the test), else as copied; every
// line Remise 0, DevOrig = its header's, QtePrev and PvPrev = QteOrig and PvOrig.

#include "conversions/solane/craftsman_conversions.h"

#include <QString>

namespace solane
{

/// The error titles of the three document conversions.
inline const QString TitreDevisVantor = QStringLiteral("Copie Devis");
inline const QString TitreBonsLivraisonVantor = QStringLiteral("Copie Bon de livraison");
inline const QString TitreFacturesVantor = QStringLiteral("Copie Factures");

} // namespace solane
