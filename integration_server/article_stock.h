#pragma once

// The article step of an invoice line: a line of a known article is completed from the article
// file, every line gets its prices in both currencies with a cost price and margin that give
// its price back, and a supply line of an intervention's invoice replaces the exit movement the
// intervention recorded for its article.

#include "integration_server/company.h"
#include "integration_server/document_line.h"
#include "integration_server/server_state.h"
#include "platform/dao/dao.h"
#include "platform/runtime/variant.h"

#include <QHash>
#include <QString>

namespace integration_server
{

/// What the article step knows of the invoice.
struct ArticlesFacture {
    /// The invoice comes from an intervention.
    bool FactureIntervention = false;
    /// The invoice's amounts are in euros.
    bool FactureEuro = false;
    /// The intervention of the line.
    qint32 NumeroIntervention = 0;
    /// The exit movements the invoice wrote so far, by "<intervention>\t<article>"; updated.
    QHash<QString, int> *MouvementsEcrits = nullptr;
};

/// Runs IntegreStockIntervention on `ligne`, line `numLig`: "" when done, otherwise the failure
/// is a line on the server's messages and the answer says what failed, ending in "(Err_IA)".
QString IntegreArticlesIntervention(EtatServeur &etat, const Societe &societe,
                                    const ArticlesFacture &facture, LigneDocument &ligne,
                                    qint32 numLig, dao::Recordset *articles = nullptr);

/// Completes `ligne` (its posted price in the invoice's currency in `Pv`, its purchase price in
/// `Deb`): from its article when its type is "F" or "M" and the article exists (type, code,
/// unit), prices, time, supplier, and the intervention's stock for a supply line. Returns 0;
/// errors reach the caller. `articles` is a recordset on ElementArt the caller has open, or null
/// (the table is then opened and closed here).
qint32 IntegreStockIntervention(EtatServeur &etat, const Societe &societe,
                                const ArticlesFacture &facture, LigneDocument &ligne,
                                dao::Recordset *articles = nullptr);

/// The line's prices from its posted price `Pv` and cost `Pr`, both in the invoice's currency:
/// `Pv`, `PvEuro`, `PvNet`, `PvNetEuro` rounded to the company's decimals, and `Ben` such that
/// Pr × (1 + Ben / 100) rounded is the line's price in that currency. A cost of 0 makes `Pr`
/// the price and `Ben` 0.
void PrixLigne(const Societe &societe, bool factureEuro, LigneDocument &ligne);

/// For a stock article ("F") of the company while invoices move stock: adds `conso` to the
/// article's consumed quantity (when it has a stock row) and, when `quantite` is not 0, writes an
/// exit movement ("S", provenance "I") of `quantite` at `date` priced at the article's average
/// cost (0 without a stock row). Quantities are rounded to the company's decimals. Always true;
/// a refused save raises.
bool EcritMouvementStock(EtatServeur &etat, const Societe &societe, dao::Recordset &articles,
                         dao::Recordset &stock, dao::Recordset &mouvements, const QString &code,
                         const runtime::Variant &date, double quantite, double conso,
                         const QString &info = QString());

} // namespace integration_server
