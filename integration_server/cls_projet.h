#pragma once

// ClsProjet, the class other programs of the suite drive to post a customer invoice into a
// contractor company file: they name the company and open it, pass the invoice header and its
// lines one at a time, ask for the recalculation and read back the invoice's code. Each object
// keeps its own company, invoice, line and header state and its own task claims on the
// process's station. Processing members answer "" on success, otherwise a French text that
// ends with the tag of the failing step ("(Err_FL)", "(Err_TLF)"...).

#include "integration_server/company.h"
#include "integration_server/financial_link.h"
#include "integration_server/document_line.h"
#include "integration_server/rights.h"
#include "integration_server/server_state.h"
#include "platform/dao/dao.h"
#include "platform/runtime/variant.h"

#include <QHash>
#include <QString>

#include <array>
#include <functional>
#include <memory>

namespace integration_server
{

/// What the members store for the next invoice and line; values persist from one line to the
/// next until set again.
struct DonneesObjet {
    /// Message text of the step in progress.
    QString TexteTraitement;
    /// Number of the next invoice line row.
    qint32 LigneCourante = 0;
    bool Entete_EURO = false;
    QString Ligne_Code;
    QString Ligne_Libelle;
    double Ligne_Quantite = 0;
    double Ligne_PxVente = 0;
    double Ligne_PxAchat = 0;
    /// Stored only: nothing reads the discount.
    double Ligne_Remise = 0;
    double Ligne_Tva = 0;
    QString Ligne_Type;
    QString Ligne_Compte;
    qint32 Ligne_Intervention = 0;
    QString Ligne_Info;
    QString AppClient_Dossier;
    QString Entete_Client;
    QString Entete_Civilite;
    QString Entete_NomClient;
    QString Entete_AdrClient;
    QString Entete_Adr2Client;
    QString Entete_CPClient;
    QString Entete_VilleClient;
    QString Entete_TelClient;
    QString Entete_FaxClient;
    QString Entete_CorresClient;
    QString Entete_ModRegClient;
    QString Entete_Sujet;
    /// The line being written receives a running number.
    bool LigneNumerotee = false;
    /// Running value written as a line's number; never reset during the object's life.
    qint32 CompteurNumerotation = 0;
};

/// The invoice being written and its lines.
struct FactureEnCours {
    QString CodeFacture;
    std::unique_ptr<dao::Recordset> TableFacture;
    bool FactureEuro = false;
    bool FactureIntervention = false;
    std::unique_ptr<dao::Recordset> TableLignes;
    qint32 NumeroIntervention = 0;
    /// The line being written; each line starts from a blank record.
    LigneDocument Ligne;
    /// The invoice's section title row is written.
    bool TitreEcrit = false;
    /// The company's VAT list, "&0 - Aucun;&1 - 5,50 %;...;#F", and the format of its rates.
    QString ListeTva;
    QString FormatTaux;
    /// How many exit movements this invoice wrote, by intervention and article: an exit it
    /// wrote is never taken for one the intervention recorded.
    QHash<QString, int> MouvementsEcrits;
};

class ClsProjet
{
    struct Cle {
        explicit Cle() = default;
    };

public:
    /// Creates an object (Class_Initialize): initialises the server and takes the process's
    /// station. When either fails the message has been shown, `erreur` holds its text and no
    /// object is made.
    static std::unique_ptr<ClsProjet> Cree(EtatServeur &etat, QString &erreur);
    /// Runs Class_Terminate when it has not run yet.
    ~ClsProjet();
    /// Made through Cree only.
    ClsProjet(Cle, EtatServeur &etat, std::shared_ptr<Poste> poste);
    ClsProjet(const ClsProjet &) = delete;
    ClsProjet &operator=(const ClsProjet &) = delete;

    /// Releases the object's company, claims, rights and station; runs once.
    void Class_Terminate();

    // The members, in the order of the class's interface.

    /// Opens the company named by AppClient_Dossier: Empty on success, else the reason followed
    /// by "(Err_FL)" (also in DerniereErreur); a failure leaves no company open.
    runtime::Variant AppClient_OuvreDossier();
    /// Opens the company file itself; on return CodeSociete is the company's code when it is
    /// open, empty otherwise.
    void AppClient_Ouvre_Societe();
    /// Stores the text as a Long; a text that is not one raises the conversion error and stores
    /// nothing.
    void Ligne_Intervention(const QString &valeur);
    QString Traite_Echeancier();
    /// Starts an invoice: a new code claimed for this object and its header saved; "" on
    /// success, otherwise the reason ending in "(Err_TLF)", with no code and no claim left.
    QString Traite_LaFacture(bool &FlagIntervention);
    /// Completes the posted line and writes it as row `NumLig` (after the section title for the
    /// invoice's first line); "" or the reason ending in "(Err_TLL)".
    QString Traite_LaLigne(qint16 NumLig);
    /// Appends the current line to the object's current invoice, whose code `CodeFac` must be.
    QString Traite_PutLigne(const QString &CodeFac);
    QString Traite_RecalculComplet();
    void Ligne_Info(const QString &valeur);
    void Ligne_Code(const QString &valeur);
    void Ligne_Libelle(const QString &valeur);
    void Ligne_Quantite(double valeur);
    /// The code of the invoice written, as text; reading it ends the invoice's task 56 and the
    /// object's invoice: the next line needs a new Traite_LaFacture.
    runtime::Variant Traite_RetourneCodeFac();
    void Ligne_PxVente(double valeur);
    void Ligne_PxAchat(double valeur);
    void Ligne_Remise(double valeur);
    /// Stores the upper-cased text as a Double; a text that is not one raises the conversion
    /// error and stores nothing.
    void Ligne_Tva(const QString &valeur);
    void Ligne_Type(const QString &valeur);
    void Ligne_Compte(const QString &valeur);
    void Entete_Client(const QString &valeur);
    void Entete_Civilite(const QString &valeur);
    void Entete_NomClient(const QString &valeur);
    void Entete_AdrClient(const QString &valeur);
    void Entete_Adr2Client(const QString &valeur);
    void Entete_CPClient(const QString &valeur);
    void Entete_VilleClient(const QString &valeur);
    void Entete_TelClient(const QString &valeur);
    void Entete_FaxClient(const QString &valeur);
    void Entete_CorresClient(const QString &valeur);
    void Entete_ModRegClient(const QString &valeur);
    void Entete_Sujet(const QString &valeur);
    void Entete_EURO(qint16 valeur);
    void AppClient_Dossier(const QString &valeur);

    // The object's own routines.

    /// Loads the company settings of the open company; a value that cannot be read keeps the
    /// one held.
    void ChargeParametresSociete();
    /// Closes the company database when a company is open; `ensuite` runs once the close is
    /// over.
    void FermeDossier(std::function<void()> ensuite = {});

    /// Set for an object served to clients: the close of its company waits out its second
    /// between the calls the server serves, not inside the call that closes it.
    bool FermeturesEntreAppels = false;

    /// Called where the company opening links the financial module; an error it raises fails
    /// the opening. Empty: no link.
    std::function<void(ClsProjet &)> LienFinancierSociete;
    /// The link the due dates go through to the financial module; none: the due dates find
    /// no module.
    std::shared_ptr<LienFinancierModule> LienFinancier;

    EtatServeur &etat() const { return etat_; }
    Societe &societe() { return societe_; }
    const Societe &societe() const { return societe_; }
    const DonneesObjet &donnees() const { return donnees_; }
    FactureEnCours &facture() { return facture_; }
    TachesObjet &taches() { return *taches_; }

private:
    /// Lets the company go: its invoice, its database, its claims; the code is emptied.
    void lacheSociete();
    /// The failure of an opening: no company, the station's last company "-" in the main INI.
    void echecOuverture();
    /// What a failed opening answers: the stop of the server when one cut it short, else the
    /// opening's error number.
    QString texteEchecOuverture() const;
    /// The refusal of a processing member while no company is open; empty when one is.
    QString refusSansSociete(const char *tag) const;
    /// The same while no invoice is in hand (none started, or its code read back).
    QString refusSansFacture(const char *tag) const;
    /// Ends the invoice in hand: its claim, its tables, its code.
    void finFacture();

    EtatServeur &etat_;
    /// Shared with the closes still in progress, which end the company's claim.
    std::shared_ptr<TachesObjet> taches_;
    Societe societe_;
    DonneesObjet donnees_;
    FactureEnCours facture_;
    /// The claim or check that refused the last opening left its text in DerniereErreur.
    bool refusOuverture_ = false;
    /// The error number that stopped the last opening.
    int erreurOuverture_ = 0;
    bool termine_ = false;
};

/// Starts the suite's class-server program with `switchProgramme` when one is configured.
void LanceServeurClasses(const EtatServeur &etat, const QString &switchProgramme);

/// The station parameters of the server's configuration.
ParametresPostes ParametresPostesServeur(const EtatServeur &etat);

} // namespace integration_server
