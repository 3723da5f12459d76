#pragma once

// The schedule of due dates of an invoice: its payment terms (the invoice's, else its
// customer's), the date rules of the terms' lines, the split of the amount still to pay, the
// rows of `FinancEcheancier`, and each due date (for a credit note, one payment) handed to the
// financial module.

#include "integration_server/automation_object.h"
#include "integration_server/company.h"
#include "integration_server/due_date_line.h"
#include "integration_server/financial_link.h"
#include "integration_server/server_state.h"
#include "platform/dao/dao.h"
#include "platform/runtime/variant.h"

#include <QString>

#include <memory>

namespace integration_server
{

struct FactureEnCours;

/// The due date of a rule: "C" the base date; "D" the 10th, 20th or end of the base date's
/// month, then whole months; other letters a number of days (or whole months with
/// `moisEntier`), then "F" and "M" the end of that month, "M" and "L" the next day `le` of a
/// month (the month's end when it is shorter). Adding months clips to the month's end.
runtime::Date CalculeDateEcheance(runtime::Date base, qint16 nbJour, const QString &typeEffet,
                                  qint16 le, bool moisEntier);
runtime::Date CalculeDateEcheanceLigne(const ConditionEcheance &condition);
/// Gives every line not set by hand the base `date` and its computed due date.
void RecalculeDatesEcheances(runtime::Date date, Echeancier &echeances);
/// Each line's share of `montant`, rounded to `decimales`; what rounding leaves over goes to
/// the first line whose amount is not 0.
void RepartitMontantEcheances(runtime::Currency montant, Echeancier &echeances, qint16 decimales);
/// True for the customer documents "FC" (invoice) and "AC" (credit note).
bool EstDocumentClient(const QString &typeDoc);

/// One generation of a document's schedule in the company of `societe`, through `lien`.
class Echeances
{
public:
    Echeances(EtatServeur &etat, Societe &societe, LienFinancierModule &lien);

    /// The whole generation for the invoice in hand: "" or a message (without the caller's
    /// tag). The invoice table is reopened when it was closed, and closed at the end.
    QString GenereEcheancier(FactureEnCours &facture);

    /// Resolves the payment terms: when `code` is not a terms code, the customer's terms
    /// replace it. "" or a message ("(ERR_MODREG)" for a run-time error).
    QString LitModeReglementClient(QString &code, QString &libelle, const QString &client);
    /// Fills `echeances` (from index 1) from the terms' lines, or one line of 100 % at `date`
    /// when there is none, with their dates and amounts. `rs` is an open `FinancModeRegLig`
    /// recordset, or null to use one of its own.
    void LitConditionsReglement(runtime::Date date, const QString &code, runtime::Currency montant,
                                Echeancier &echeances, dao::Recordset *rs);
    /// Writes the schedule of a customer document and hands it to the financial module, with no
    /// write transaction open across a call to it. An invoice ("FC"): the module's previous due
    /// dates are removed (when it refuses, nothing is written and the message says so); then its
    /// previous `FinancEcheancier` rows are replaced by one per line whose amount is not 0, and
    /// the invoice's `EcheanceCreeDansFinanc` is cleared, committed together; then each due date
    /// goes to the module. A credit note ("AC") becomes one payment in the module instead. Last
    /// the invoice's flag tells whether the module took every due date (or the payment),
    /// `creeDansFinanc` the same. Without the module the rows and the flag are committed together
    /// and no call is made. "" or a message; a failure after the module was changed is a message
    /// that says where the file and the module differ. Other failures raise.
    QString EcritEcheances(AutomationObject *objetEcheances, AutomationObject *objetReglements,
                           runtime::Date date, dao::Recordset &rsEcheancier, const QString &client,
                           const QString &codeMonnaie, bool &creeDansFinanc, const QString &code,
                           const QString &typeDoc, runtime::Currency montant,
                           const Echeancier &echeances, dao::Recordset *rsClient,
                           dao::Recordset &rsFacture);
    /// Removes a document's schedule, first from the financial module (invoices): false when
    /// the module refuses, the rows being then kept.
    bool EffaceEcheancesDocument(dao::Recordset &rs, const QString &code, const QString &typeDoc,
                                 AutomationObject *objet, const QString &sens);

    /// The module's payment object (`Cls_Reg`) and due-date object (`Cls_Ech`) when it is
    /// connected; null otherwise.
    std::shared_ptr<AutomationObject> ObjetReglements();
    std::shared_ptr<AutomationObject> ObjetEcheances();

private:
    std::unique_ptr<dao::Recordset> ouvre(const QString &table);
    /// Removes a document's `FinancEcheancier` rows.
    void effaceLignes(dao::Recordset &rs, const QString &code, const QString &typeDoc);
    /// Adds one schedule row; a row that cannot be saved raises.
    void ajouteLigne(dao::Recordset &rs, const QString &typeDoc, const QString &code,
                     const QString &client, const QString &codeMonnaie, const LigneEcheance &l,
                     qint16 numero, const QString &libelle);

    EtatServeur &etat_;
    Societe &societe_;
    LienFinancierModule &lien_;
};

} // namespace integration_server
