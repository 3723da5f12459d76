#pragma once

// The customer sales documents of a contractor file: quotes, customer orders, delivery notes and
// invoices. A document is a header with its lines and its sections, all keyed by the header's
// Code; each header comes across with its lines and sections, a few fields under their new
// names, its display-style list rebuilt into the ten styles of the new edition and, for an
// invoice, the delivery notes it was made from.

#include "framework/run_state.h"
#include "platform/dao/dao.h"

#include <QString>

namespace fortem_qor
{

/// The error titles of the four document conversions.
inline const QString TitreDevis = QStringLiteral("Copie Devis");
inline const QString TitreCommandes = QStringLiteral("Copie Commande");
inline const QString TitreBonsLivraison = QStringLiteral("Copie Bons de livraison");
inline const QString TitreFactures = QStringLiteral("Copie Factures");

// Every document conversion:
// - creates the user-added fields of the source header table in the destination header table,
//   then walks the source headers in stored order; each header is copied by name and saved,
//   then its lines and its sections (found from its Code on the index CodeNumLig), then it is
//   counted under step `NumEtape`;
// - header: TempsTotal = Temps; when the source family is 1 or 2 and the destination Vantor V9
//   (23), Adr_Chant, AdrSuite_Chant, CP_Chant, Ville_Chant = AdrTrav, AdrSuiteTrav, CPTrav,
//   VilleTrav; a non-empty Polices is rebuilt into the ten styles of the new edition (entries 0
//   and 1 kept, the defaults of section levels 3 to 6, the former entries 2 to 5);
// - line: Type "A" becomes "a"; when the header's CalculEuro is True, PV and PvNet = PvEuro and
//   PvNetEuro; PvActua = PvNet; Deb and Pr = PV when both are 0 and PV is not;
// - sections: copied by name.
// A duplicate key skips the rest of its document (what was saved of it stays) and the document
// is not counted; a record copy that fails ends the conversion with False; any other error is
// shown under the conversion's title and ends it with False. True at the end of the headers,
// after a stop or for an empty header table (the step's count then 0). Every recordset is
// closed on return.

/// Quotes: Devis, DevisLigne, DevisPoste into the same tables. From Forteman V4 (code 8) on
/// TransLiv = TransBL; the style list is rebuilt from Forteman V2 (code 5) on.
bool CopieDevis(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                framework::RunState &state);

/// Customer orders: Commande, CommandeLigne, CommandePoste into the same tables. From Forteman
/// V4 on TransLiv = TransBL; TotalNet = TotalTTC.
bool CopieCommandes(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                    framework::RunState &state);

/// Delivery notes: BLCli, BLCliLigne, BLCliPoste into BonLivraison, BonLivraisonLigne,
/// BonLivraisonPoste. TotalNet = TotalTTC.
bool CopieBonsLivraison(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                        framework::RunState &state);

/// Invoices: Facture, FactureLigne, FacturePoste into the same tables. TotalActua = TotalHT;
/// Comptoir = True for an invoice with RG 0, no DevOrig and Avoir not True (else as copied);
/// the style list is rebuilt from Forteman V2 on (a Null DevOrig counts as empty and does not
/// end the run). Every line: Remise 0, DevOrig = its header's, QtePrev and PvPrev = QteOrig and
/// PvOrig; the stop flag is
/// also obeyed between lines. From Forteman V2 with data 2.0.05 (20005) on, the invoice's
/// delivery-note rows of BL (index Document) come across field by field once it is counted.
bool CopieFactures(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                   framework::RunState &state);

} // namespace fortem_qor
