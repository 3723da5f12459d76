#pragma once

// The link to the suite's financial module, the separate automation server that keeps the
// customers' due dates and payments ("ORVLFINE.ClsProjet"): connection, opening of the matching
// financial company file, and the calls that remove, read and write due dates and payments.

#include "integration_server/automation_object.h"
#include "integration_server/due_date_line.h"
#include "platform/dao/dao.h"
#include "platform/runtime/variant.h"

#include <QString>

#include <memory>
#include <optional>

namespace integration_server
{

/// The company values the link reads, set when a company is opened.
struct SocieteFinanciere {
    dao::Database *BaseSociete = nullptr;
    QString RepSociete;
    QString CodePoste;      ///< the station's name: [Réseau] under the station's key, as read
    QString NomApplication; ///< the server's executable name, passed as the calling program
};

/// A counterparty's bank details, the `ClientDef` columns of the same names.
struct CoordonneesBancaires {
    QString CodeBanque;
    QString Guichet;
    QString CompteBanque;
    QString CleRib;
    QString Compte;
    QString Domiciliation;
};

/// "F" for the document types "FC", "AC", "FF" and "AF", "" for any other.
QString TypeFinancierDocEtendu(const QString &typeDoc);

/// The link's state and routines. Due-date and payment objects are the financial module's
/// sub-objects `Cls_Ech` and `Cls_Reg`; a null object stands for Nothing.
class LienFinancierModule
{
public:
    explicit LienFinancierModule(std::shared_ptr<AutomationClasses> classes);

    /// Program-id prefix of the financial module, set at each reading of the link.
    QString PrefixeFinancier;
    /// The company is linked (`DefSteFinancier.Lien`).
    bool LienFinancier = false;
    /// The module's main object; null when not connected.
    std::shared_ptr<AutomationObject> ModuleFinancier;
    /// The company in hand.
    SocieteFinanciere Societe;

    /// At company opening: reads the link and connects and opens the financial company file,
    /// or releases the module; the inner results are not used.
    void LienFinancierSociete();
    /// At due-date generation: "" or a message ending "(Err_DF)".
    QString OuvreLienFinancier();
    /// "" or "Le module financier n'a pas été trouvé."; nothing when the company is not linked.
    QString ConnecteModuleFinancier();
    /// "" or the module's `MesErreur` when it refuses the financial company file.
    QString OuvreDossierFinancier(const QString &dossier);
    void LibereModuleFinancier();
    /// Linked, connected, and a financial company file open.
    bool FinancierConnecte();

    /// Removes the module's due dates of a document; true without a call when `objet` is null.
    bool SupprimeEcheancesFinancier(AutomationObject *objet, const QString &provenance,
                                    const QString &idEcheance, const QString &tiers);
    /// Reads a document's due dates from the module into `echeances` (from index 1), each with a
    /// copy of `condition`; false when they do not add up to `total`. True without a call when
    /// `objet` is null.
    bool LitEcheancesFinancier(AutomationObject *objet, const QString &provenance,
                               const QString &idEcheance, const ConditionEcheance &condition,
                               const QString &tiers, Echeancier &echeances, qint16 &nombre,
                               runtime::Currency total);
    /// Writes one due date through the due-date object: false without an object or when the
    /// module has no such due date (`Lit`), true without a call for an empty counterparty type
    /// or provenance, else the result of `Ecrit`. `rsTiers` is the counterparty recordset or
    /// null.
    bool EcritEcheanceFinancier(AutomationObject *objet, const QString &provenance,
                                const QString &idEcheance, runtime::Date date,
                                const QString &typeTiers, const QString &code,
                                const LigneEcheance &ligne, qint16 numLigne, const QString &libelle,
                                const QString &codeDevise, dao::Recordset *rsTiers);
    /// Writes one payment through the payment object: true without an object, false when `Lit`
    /// refuses, else the result of `Ecrit`. A down payment is written with `Exception` "*",
    /// set back to "" afterwards on every path.
    bool EcritReglementFinancier(AutomationObject *objet, bool avoir, bool acompte,
                                 const QString &typeTiers, const QString &code,
                                 const QString &provenance, const QString &idEcheance,
                                 const QString &codeDevise, runtime::Date dateReglement,
                                 runtime::Date dateEcheance, runtime::Currency montant,
                                 const QString &libelle, const QString &journal,
                                 dao::Recordset *rsTiers, const QString &modeReglement);
    /// Reads the counterparty's account (and with `avecBanque` its bank details) from `rsTiers`,
    /// or from `ClientDef` of the company when null; a counterparty not found leaves `fiche` as
    /// it was.
    void LitCoordonneesBancaires(dao::Recordset *rsTiers, const QString &typeTiers,
                                 const QString &code, CoordonneesBancaires &fiche, bool avecBanque);

private:
    std::shared_ptr<AutomationClasses> classes_;
};

} // namespace integration_server
