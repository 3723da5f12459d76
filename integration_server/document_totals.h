#pragma once

// The totals of a quote or a customer invoice: the net amounts by VAT code in francs and in
// euros, the footer items (discounts, extra charges) spread over the VAT codes, the VAT by the
// header's rates, and, for an invoice, the customer's balance. The header, its footer items and
// the balance are written together or not at all.

#include "integration_server/company.h"
#include "integration_server/server_state.h"
#include "platform/dao/dao.h"
#include "platform/runtime/variant.h"

#include <QString>

#include <array>
#include <vector>

namespace integration_server
{

/// One footer item of a document: a percentage of the net total or an amount.
struct PosteDocument {
    bool ChoixPC = false; ///< given as a percentage
    double Montant = 0;   ///< francs
    double MontantEuro = 0;
    double PourCent = 0;
    QString Libelle;
};

/// The totals of one document; arrays by VAT code run from 0 to 5.
struct TotauxDocument {
    using ParCode = std::array<double, 6>;

    double TotalDeb = 0;
    double TotalPR = 0;
    double TotalPv = 0;
    double TotalPvEuro = 0;
    double TotalPvNet = 0;
    double TotalPvNetEuro = 0;
    double TotalHT = 0;
    double TotalHTEuro = 0;
    ParCode HT{};
    ParCode HTEuro{};
    ParCode HTNet{};
    ParCode HTNetEuro{};
    ParCode TVA{};
    ParCode TVAEuro{};
    double TotalHTNet = 0;
    double TotalHTNetEuro = 0;
    double TvaCalculee = 0;
    double TvaCalculeeEuro = 0;
    double TvaAppliquee = 0;
    double TvaAppliqueeEuro = 0;
    double TotalTTC = 0;
    double TotalTTCEuro = 0;
    double VarianteTTC = 0;
    double VarianteTTCEuro = 0;
    double PrecPv = 0;
    double PrecPvEuro = 0;
    double PrecHT = 0;
    double PrecHTEuro = 0;
    ParCode PrecHTCode{};
    ParCode PrecHTCodeEuro{};
    int NbPostes = 0;
    /// Items 1 to NbPostes; element 0 is not used.
    std::array<PosteDocument, 6> Postes{};
};

/// Recomputes the totals of the quote ("DEVCLI") or customer invoice ("FACCLI") `code` into
/// `totaux` and, unless `sansEcriture` is True, writes its header, its footer items and (for an
/// invoice) the customer's balance in one transaction. `avancement` True counts the lines at
/// their progress; `tvaForcee` says the VAT was forced (default: the header's TotalTva differs
/// from its TvaReelle). False when the document is not found, every table then untouched.
bool RecalculeTotauxDocument(EtatServeur &etat, const Societe &societe, TotauxDocument &totaux,
                             const QString &type, const QString &code, double coef,
                             const runtime::Variant &sansEcriture = runtime::Variant(),
                             const runtime::Variant &avancement = runtime::Variant(),
                             const runtime::Variant &tvaForcee = runtime::Variant());

/// Builds `totaux` afresh from the document's lines: its net amounts by VAT code, the lines
/// inside variants with their VAT, and the document totals from its top-level section titles.
/// `entete` is on the document's header.
void CalculeLignesEuro(const Societe &societe, TotauxDocument &totaux, dao::Recordset &entete,
                       dao::Recordset &lignes, const QString &code,
                       const runtime::Variant &avancement = runtime::Variant());

/// Changes the elements of `t` so that they sum to `total` at `decimales` decimals: the
/// difference is taken off the non-zero elements in turn, evenly, never by less than one unit
/// of the last decimal nor by more than what remains. With no non-zero element, element 0
/// takes the total.
void AjusteArrondis(double total, std::vector<double> &t, int decimales);
void AjusteArrondis(double total, TotauxDocument::ParCode &t, int decimales);

/// Adds `variation` (in the document's currency, `euro`), converted into the company's currency,
/// to the balance of the customer ("C") or supplier ("F") `code`; a customer's turnover too,
/// and a customer's two rounded to the company's decimals. `tiers` is an open recordset on the
/// table, used instead of opening one. A third party that is not found is left alone.
void MajSoldeTiers(EtatServeur &etat, const Societe &societe, const QString &genre,
                   const QString &code, double variation, bool euro,
                   dao::Recordset *tiers = nullptr);

} // namespace integration_server
