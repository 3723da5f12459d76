#include "integration_server/cls_projet.h"

#include "framework/dao_routines.h"
#include "integration_server/configuration.h"
#include "integration_server/database_access.h"
#include "integration_server/document_totals.h"
#include "integration_server/due_dates.h"
#include "integration_server/line_recalculation.h"
#include "integration_server/messages.h"
#include "integration_server/stopping.h"
#include "platform/files/files.h"
#include "platform/files/paths.h"
#include "platform/runtime/conversions.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/strings.h"

#include <QProcess>

#include <exception>
#include <utility>

namespace integration_server
{

using runtime::Variant;

namespace
{

const char *const TagOuverture = "(Err_FL)";

QString texteCodeInvalide()
{
    return QStringLiteral("Le code du dossier doit être de 1 à 8 lettres, chiffres, \"-\" ou "
                          "\"_\".");
}

QString texteSansSociete()
{
    return QStringLiteral("Aucun dossier n'est ouvert.");
}

QString texteSansFacture()
{
    return QStringLiteral("Aucune facture n'est en cours de traitement.");
}

/// Puts every commit of the company's database on the disk, retrying the engine's lock errors
/// as a save does; false, the error shown, when the disk did not take them.
bool metSurDisque(EtatServeur &etat, dao::Database &db)
{
    const double debut = etat.horloge->Secondes();
    try {
        for (;;) {
            try {
                db.Flush();
                return true;
            } catch (const runtime::Error &e) {
                if (!EstErreurVerrou(e.number()))
                    throw;
                AttenteVerrou(etat, debut, e.description());
            }
        }
    } catch (const runtime::Error &e) {
        runtime::Err().Set(e);
        AfficheAvis(TitreApplication() + QStringLiteral(" (T_DA)"));
        return false;
    }
}

/// The numbered copies of older installations and the names they take.
struct FichierNumerote {
    const char *modele;
    const char *nom;
};
const FichierNumerote FichiersNumerotes[] = {
    {"Fortem??.mdb", "Fortem.mdb"},
    {"Ste??.dat", "Ste.dat"},
    {"Ste??.ini", "Ste.ini"},
};

/// Gives the first numbered copy of each file its usual name. A name already taken raises.
void renommeFichiersNumerotes(const QString &repSociete)
{
    for (const FichierNumerote &f : FichiersNumerotes) {
        const QStringList trouves = files::ListFolder(repSociete, QString::fromLatin1(f.modele));
        if (trouves.isEmpty())
            continue;
        const QString nom = QString::fromLatin1(f.nom);
        if (trouves.first().toUpper() != nom.toUpper())
            files::Name(repSociete + trouves.first(), repSociete + nom);
    }
}

} // namespace

ParametresPostes ParametresPostesServeur(const EtatServeur &etat)
{
    ParametresPostes p;
    p.RepDonnees = etat.RepDonnees;
    p.FichierIni = etat.FichierIni;
    p.LargeurCode = etat.LargeurCode;
    p.RepSysteme = etat.RepSysteme;
    p.LigneCommande = etat.Arguments.join(QLatin1Char(' '));
    p.TitreApplication = TitreApplication();
    p.AfficheAvis = [](const QString &texte) { AfficheAvis(texte); };
    Horloge *horloge = etat.horloge;
    p.Horloge = [horloge] { return qint64(horloge->Secondes() * 1000); };
    p.Attente = [horloge](qint64 ms) { horloge->Dort(double(ms) / 1000); };
    return p;
}

std::unique_ptr<ClsProjet> ClsProjet::Cree(EtatServeur &etat, QString &erreur)
{
    etat.LargeurCode = 8;
    if (!OrvInit(etat)) {
        // The reason shown on the server's side is the caller's too.
        erreur = TexteEchecOrvInit(etat);
        MessageServeur(erreur);
        return nullptr;
    }
    QString raison;
    std::shared_ptr<Poste> poste = Poste::PosteDuProcessus(ParametresPostesServeur(etat), raison);
    if (poste->LettrePoste().isEmpty()) {
        // The task file's reason tells the caller what to mend (slots, folder, lock).
        erreur = (raison.isEmpty() ? QString::number(runtime::Err().Number)
                                   : raison + QLatin1Char('@')) +
                 QStringLiteral("Erreur sur initialisation des taches (InitTache)");
        MessageServeur(erreur);
        return nullptr;
    }
    return std::make_unique<ClsProjet>(Cle{}, etat, std::move(poste));
}

ClsProjet::ClsProjet(Cle, EtatServeur &etat, std::shared_ptr<Poste> poste)
    : etat_(etat), taches_(std::make_shared<TachesObjet>(std::move(poste)))
{
}

ClsProjet::~ClsProjet()
{
    Class_Terminate();
}

void ClsProjet::Class_Terminate()
{
    if (termine_)
        return;
    termine_ = true;
    // Only this object's own: other objects of the process keep their companies and the
    // station, which its last holder releases (a close still in progress holds it too).
    lacheSociete();
    taches_->EffaceDroits();
    taches_.reset();
}

// ---- opening a company

Variant ClsProjet::AppClient_OuvreDossier()
{
    refusOuverture_ = false;
    erreurOuverture_ = 0;
    const auto echec = [this] {
        return Variant(societe_.DerniereErreur + QLatin1String(TagOuverture));
    };
    // Checked before anything is written: the code becomes a folder path.
    if (!CodeSocieteValide(donnees_.AppClient_Dossier)) {
        lacheSociete();
        societe_.DerniereErreur = texteCodeInvalide();
        return echec();
    }
    try {
        if (!etat_.ParAutomation)
            LanceServeurClasses(etat_, QStringLiteral("/KBRFort.clsprojet"));
        if (!OrvInit(etat_)) {
            lacheSociete();
            societe_.DerniereErreur = TexteEchecOrvInit(etat_);
            return echec();
        }
        QString codePoste;
        IdentifiePoste(ParametresPostesServeur(etat_), codePoste);
        etat_.CodePoste = codePoste;
        AppClient_Ouvre_Societe();
        if (!societe_.Ouverte()) {
            if (!refusOuverture_ || dao::WaitsInterrupted())
                societe_.DerniereErreur = texteEchecOuverture();
            return echec();
        }
        if (!etat_.ParAutomation)
            LanceServeurClasses(etat_, QStringLiteral("/KBRFort.clsprojet"));
        ChargeParametresSociete();
        taches_->InitDroitsGrp();
    } catch (const std::exception &) {
        // Nothing half-opened may stay in use: the next invoice would go into it.
        lacheSociete();
        societe_.DerniereErreur = texteEchecOuverture();
        return echec();
    }
    return Variant();
}

QString ClsProjet::texteEchecOuverture() const
{
    // A wait that the server's end cut short gives an error of its own: the stop is the reason.
    if (dao::WaitsInterrupted()) {
        MessageServeur(TexteArretServeur());
        return TexteArretServeur();
    }
    return QStringLiteral("Une erreur s'est produite lors de l'ouverture du dossier (Err:") +
           QString::number(erreurOuverture_) + QStringLiteral(").");
}

void ClsProjet::AppClient_Ouvre_Societe()
{
    refusOuverture_ = false;
    erreurOuverture_ = 0;
    // The previous company's database and claim go first, whatever comes of this opening.
    lacheSociete();
    const QString code = donnees_.AppClient_Dossier;
    if (!CodeSocieteValide(code)) {
        societe_.DerniereErreur = texteCodeInvalide();
        refusOuverture_ = true;
        return;
    }
    const QString repSociete = files::WithSlash(files::ResolveNoCase(etat_.RepDonnees + code));
    const QString base = files::ResolveNoCase(repSociete + QStringLiteral("Fortem.mdb"));
    if (!files::FileExists(base)) {
        try {
            renommeFichiersNumerotes(repSociete);
        } catch (const runtime::Error &e) {
            erreurOuverture_ = e.number();
        }
        echecOuverture();
        return;
    }

    std::unique_ptr<dao::Recordset> defSte;
    try {
        societe_.CodeSociete = code;
        if (!taches_->AjouteTache(code, -1, societe_.DerniereErreur)) {
            // Another station works on the company alone (or the table could not be used).
            refusOuverture_ = true;
            echecOuverture();
            return;
        }
        societe_.RepSociete = repSociete;
        societe_.FichierIniSociete = files::ResolveNoCase(repSociete + QStringLiteral("Ste.ini"));
        societe_.BaseSociete = OuvreBaseSociete({Variant(base)});
        if (!societe_.BaseSociete)
            runtime::Raise(runtime::err::ObjectNotSet);
        defSte = OuvreTableSociete(etat_, *societe_.BaseSociete,
                                   {Variant(QStringLiteral("DefSte")), Variant(qint16(1))});
        if (!defSte)
            runtime::Raise(runtime::err::ObjectNotSet);
        defSte->SetLockEdits(false);
        if (EstTableVide(defSte.get())) {
            societe_.RaisonSociale = QStringLiteral("Société à définir");
            societe_.CodeMonnaie = QStringLiteral("F");
        } else {
            defSte->MoveFirst();
            societe_.RaisonSociale =
                runtime::CStr(framework::ValeurChamp(*defSte, Variant(QStringLiteral("RS"))));
            const bool euro = runtime::CBool(
                framework::ValeurChamp(*defSte, Variant(QStringLiteral("DossierEuro"))));
            societe_.CodeMonnaie = euro ? QStringLiteral("E") : QStringLiteral("F");
        }
        if (LienFinancierSociete)
            LienFinancierSociete(*this);
        framework::FermeTable(defSte);
        runtime::Err().Clear();
    } catch (const runtime::Error &e) {
        erreurOuverture_ = e.number();
        framework::FermeTable(defSte);
        echecOuverture();
    } catch (const std::exception &) {
        framework::FermeTable(defSte);
        echecOuverture();
    }
}

void ClsProjet::echecOuverture()
{
    lacheSociete();
    runtime::IgnoreError([this] {
        EcritIniPrincipal(etat_, QStringLiteral("Poste : ") + etat_.CodePoste,
                          QStringLiteral("DerSoc"), QStringLiteral("-"));
    });
}

void ClsProjet::finFacture()
{
    if (!facture_.CodeFacture.isEmpty() && societe_.Ouverte())
        taches_->FinTacheCode(societe_.CodeSociete, 56, facture_.CodeFacture);
    framework::FermeTable(facture_.TableLignes);
    framework::FermeTable(facture_.TableFacture);
    facture_ = FactureEnCours{};
}

void ClsProjet::lacheSociete()
{
    finFacture();

    // The company's claim ends once its database is closed.
    std::function<void()> finTache;
    if (societe_.Ouverte())
        finTache = [taches = taches_, code = societe_.CodeSociete] { taches->FinTache(code, -1); };
    FermeDossier(std::move(finTache));
    // No value of this company may serve the next one.
    QString derniereErreur = std::move(societe_.DerniereErreur);
    societe_ = Societe{};
    societe_.DerniereErreur = std::move(derniereErreur);
}

void ClsProjet::FermeDossier(std::function<void()> ensuite)
{
    const bool ouverte = societe_.Ouverte() || societe_.BaseSociete;
    if (ouverte && FermeturesEntreAppels) {
        FermeBaseEntreAppels(etat_, societe_.BaseSociete, std::move(ensuite));
    } else {
        if (ouverte)
            FermeBaseAvecDelai(etat_, societe_.BaseSociete);
        if (ensuite)
            ensuite();
    }
    runtime::Err().Clear();
}

void ClsProjet::ChargeParametresSociete()
{
    if (!societe_.BaseSociete)
        return;
    std::unique_ptr<dao::Recordset> defSte;
    std::unique_ptr<dao::Recordset> compta;
    runtime::IgnoreError([&] {
        defSte =
            OuvreTableSociete(etat_, *societe_.BaseSociete, {Variant(QStringLiteral("DefSte"))});
        if (defSte)
            defSte->SetLockEdits(false);
    });
    runtime::IgnoreError([&] {
        compta = OuvreTableSociete(etat_, *societe_.BaseSociete,
                                   {Variant(QStringLiteral("DefSteCompta"))});
        if (compta)
            compta->SetLockEdits(false);
    });
    // A field of a missing table, of an empty one or holding Null raises: its value is kept.
    const auto champ = [](dao::Recordset *rs, const QString &nom) -> Variant {
        if (!rs)
            runtime::Raise(runtime::err::ObjectNotSet);
        return rs->Fields(nom).Value();
    };
    dao::Recordset *d = defSte.get();
    dao::Recordset *c = compta.get();
    const auto dbl = [&](double &cible, const char *nom) {
        runtime::IgnoreError([&] { cible = runtime::CDbl(champ(d, QString::fromLatin1(nom))); });
    };
    const auto boo = [&](bool &cible, const char *nom) {
        runtime::IgnoreError([&] { cible = runtime::CBool(champ(d, QString::fromLatin1(nom))); });
    };

    runtime::IgnoreError([&] {
        const QString rs = runtime::CStr(champ(d, QStringLiteral("RS")));
        if (rs != societe_.RaisonSociale)
            societe_.RaisonSociale = rs;
    });

    ParametresSociete &p = societe_.Parametres;
    dbl(p.FgF, "FgF");
    dbl(p.FgMO, "FgMO");
    dbl(p.FgMat, "FgMat");
    dbl(p.Ben, "Ben");
    runtime::IgnoreError([&] { p.TauxEuro = ValeurEuro(etat_); });
    dbl(p.RG, "RG");
    boo(p.DossierEuro, "DossierEuro");
    societe_.CodeMonnaie = p.DossierEuro ? QStringLiteral("E") : QStringLiteral("F");
    runtime::IgnoreError([&] { societe_.TauxEuro = ValeurEuro(etat_); });
    p.Entier8 = 8;
    runtime::IgnoreError([&] {
        p.ModeCalcPVOuv = runtime::CStr(champ(d, QStringLiteral("ModeCalcPVOuv"))).left(1);
    });
    p.Entier0 = 0;
    boo(p.VisuFamArbo, "VisuFamArbo");
    boo(p.RechOuvDefaut, "RechOuvDefaut");
    p.LettreN = QStringLiteral("N");
    boo(p.TempsMat, "TempsMat");
    const char *const comptes[] = {"CompteF", "CompteMO", "CompteMat"};
    for (int i = 0; i < 3; ++i)
        runtime::IgnoreError([&] {
            p.Comptes[i] =
                runtime::LeftChars(runtime::CStr(champ(c, QString::fromLatin1(comptes[i]))), 9);
        });
    p.Comptes[3] = QString::fromLatin1(CompteVenteDefaut);
    p.EntierFin = 0;

    QString liste;
    QString codes;
    for (int i = 0; i <= 9; ++i) {
        QString libelle;
        try {
            libelle = runtime::CStr(champ(d, QStringLiteral("EtatDevis") + QString::number(i)));
        } catch (const runtime::Error &) {
            break;
        }
        if (libelle.isEmpty())
            break;
        if (!liste.isEmpty())
            liste += QLatin1Char(';');
        liste += QLatin1Char('&') + QString::number(i) + QStringLiteral(" - ") + libelle;
        codes += (codes.isEmpty() ? QLatin1Char('\'') : QLatin1Char(';')) + QString::number(i) +
                 QLatin1Char(':') + libelle;
    }
    p.ListeEtatsDevis = liste + QStringLiteral(";#F");
    p.ListeEtatsDevisCodes = codes;

    boo(p.EdtMono, "EdtMono");
    boo(p.StockFacture, "StockFacture");

    const auto decimales = [&](quint8 &dec, QString &format, const char *nom) {
        runtime::IgnoreError([&] { dec = runtime::CByte(champ(d, QString::fromLatin1(nom))); });
        format = FormatDecimales(dec);
    };
    decimales(societe_.DecQte, societe_.FormatQte, "DecQte");
    decimales(societe_.DecPU, societe_.FormatPU, "DecPU");
    decimales(societe_.DecPTot, societe_.FormatPTot, "DecPTot");

    framework::FermeTable(defSte);
    framework::FermeTable(compta);
    runtime::Err().Clear();
}

void LanceServeurClasses(const EtatServeur &etat, const QString &switchProgramme)
{
    const QString programme = etat.ProgrammeServeurClasses;
    if (programme.isEmpty())
        return;
    // Started as a program with one argument, never through a shell, and not waited for.
    if (!QProcess::startDetached(programme, {switchProgramme}, etat.RepProgramme))
        MessageServeur(QStringLiteral("Le programme ") + programme +
                       QStringLiteral(" n'a pas pu être lancé."));
}

// ---- processing

QString ClsProjet::refusSansSociete(const char *tag) const
{
    if (societe_.Ouverte())
        return {};
    return texteSansSociete() + QLatin1String(tag);
}

QString ClsProjet::refusSansFacture(const char *tag) const
{
    if (!societe_.Ouverte())
        return refusSansSociete(tag);
    if (!facture_.CodeFacture.isEmpty())
        return {};
    return texteSansFacture() + QLatin1String(tag);
}

QString ClsProjet::Traite_Echeancier()
{
    const char *tag = "(Err_TE)";
    const QString refus = refusSansFacture(tag);
    if (!refus.isEmpty())
        return refus;
    donnees_.TexteTraitement.clear();
    try {
        if (!LienFinancier)
            LienFinancier = std::make_shared<LienFinancierModule>(nullptr);
        Echeances echeances(etat_, societe_, *LienFinancier);
        // Commits its writes itself, each before the financial module's calls that follow it.
        donnees_.TexteTraitement = echeances.GenereEcheancier(facture_);
        if (donnees_.TexteTraitement.isEmpty())
            return {};
    } catch (const runtime::Error &e) {
        runtime::Err().Set(e);
        if (donnees_.TexteTraitement.isEmpty())
            donnees_.TexteTraitement =
                QStringLiteral(
                    "Une erreur s'est produite lors de la génération de l'écheancier : ") +
                e.description();
    }
    // A write whose wait the server's end cut short: the end is the reason.
    if (dao::WaitsInterrupted())
        donnees_.TexteTraitement = TexteArretServeur();
    return donnees_.TexteTraitement + QLatin1String(tag);
}

// Traite_LaFacture is in invoice_header.cpp, Traite_LaLigne and Traite_PutLigne in
// invoice_lines.cpp.

QString ClsProjet::Traite_RecalculComplet()
{
    const char *tag = "(Err_TRC)";
    donnees_.TexteTraitement.clear();
    const QString refus = refusSansFacture(tag);
    if (!refus.isEmpty())
        return refus;
    try {
        framework::FermeTable(facture_.TableLignes);
        facture_.TableLignes = OuvreTableDocument(etat_, societe_, QStringLiteral("FactureLigne"),
                                                  QStringLiteral("CodeNumLig"));
        // The repriced lines and the totals are written together or not at all.
        EnTransaction(etat_, [&] {
            PrepareLignesFacture(etat_, societe_, facture_);
            TotauxDocument totaux;
            RecalculeTotauxDocument(etat_, societe_, totaux, QStringLiteral("FACCLI"),
                                    facture_.CodeFacture, 1);
        });
        const QString echeances = Traite_Echeancier();
        framework::FermeTable(facture_.TableLignes);
        if (echeances.isEmpty())
            return {};
        if (dao::WaitsInterrupted())
            return TexteArretServeur() + QLatin1String(tag);
        return echeances + QLatin1String(tag);
    } catch (const runtime::Error &e) {
        runtime::Err().Set(e);
        if (donnees_.TexteTraitement.isEmpty())
            donnees_.TexteTraitement =
                QStringLiteral("Une erreur s'est produite lors du transfert : ") + e.description();
        // A write whose wait the server's end cut short: the end is the reason.
        if (dao::WaitsInterrupted())
            donnees_.TexteTraitement = TexteArretServeur();
        return donnees_.TexteTraitement + QLatin1String(tag);
    }
}

Variant ClsProjet::Traite_RetourneCodeFac()
{
    donnees_.TexteTraitement.clear();
    QString code = facture_.CodeFacture;
    // The code is the client's receipt: it names an invoice that a power loss keeps, or none.
    if (!code.isEmpty() && societe_.BaseSociete && !metSurDisque(etat_, *societe_.BaseSociete))
        code.clear();
    // Once its claim has ended another station may change the invoice: this object writes no
    // more into it.
    finFacture();
    return Variant(code);
}

// ---- properties

void ClsProjet::Ligne_Intervention(const QString &valeur)
{
    donnees_.Ligne_Intervention = runtime::CLng(Variant(valeur));
}

void ClsProjet::Ligne_Tva(const QString &valeur)
{
    donnees_.Ligne_Tva = runtime::CDbl(Variant(valeur.toUpper()));
}

void ClsProjet::Ligne_Info(const QString &valeur)
{
    donnees_.Ligne_Info = valeur;
}

void ClsProjet::Ligne_Code(const QString &valeur)
{
    donnees_.Ligne_Code = valeur.toUpper();
}

void ClsProjet::Ligne_Libelle(const QString &valeur)
{
    donnees_.Ligne_Libelle = valeur;
}

void ClsProjet::Ligne_Quantite(double valeur)
{
    donnees_.Ligne_Quantite = valeur;
}

void ClsProjet::Ligne_PxVente(double valeur)
{
    donnees_.Ligne_PxVente = valeur;
}

void ClsProjet::Ligne_PxAchat(double valeur)
{
    donnees_.Ligne_PxAchat = valeur;
}

void ClsProjet::Ligne_Remise(double valeur)
{
    donnees_.Ligne_Remise = valeur;
}

void ClsProjet::Ligne_Type(const QString &valeur)
{
    donnees_.Ligne_Type = valeur.toUpper();
}

void ClsProjet::Ligne_Compte(const QString &valeur)
{
    donnees_.Ligne_Compte = valeur;
}

void ClsProjet::Entete_Client(const QString &valeur)
{
    donnees_.Entete_Client = valeur.toUpper();
}

void ClsProjet::Entete_Civilite(const QString &valeur)
{
    donnees_.Entete_Civilite = valeur;
}

void ClsProjet::Entete_NomClient(const QString &valeur)
{
    donnees_.Entete_NomClient = valeur;
}

void ClsProjet::Entete_AdrClient(const QString &valeur)
{
    donnees_.Entete_AdrClient = valeur;
}

void ClsProjet::Entete_Adr2Client(const QString &valeur)
{
    donnees_.Entete_Adr2Client = valeur;
}

void ClsProjet::Entete_CPClient(const QString &valeur)
{
    donnees_.Entete_CPClient = valeur;
}

void ClsProjet::Entete_VilleClient(const QString &valeur)
{
    donnees_.Entete_VilleClient = valeur;
}

void ClsProjet::Entete_TelClient(const QString &valeur)
{
    donnees_.Entete_TelClient = valeur;
}

void ClsProjet::Entete_FaxClient(const QString &valeur)
{
    donnees_.Entete_FaxClient = valeur;
}

void ClsProjet::Entete_CorresClient(const QString &valeur)
{
    donnees_.Entete_CorresClient = valeur;
}

void ClsProjet::Entete_ModRegClient(const QString &valeur)
{
    donnees_.Entete_ModRegClient = valeur;
}

void ClsProjet::Entete_Sujet(const QString &valeur)
{
    donnees_.Entete_Sujet = valeur;
}

void ClsProjet::Entete_EURO(qint16 valeur)
{
    donnees_.Entete_EURO = valeur != 0;
}

void ClsProjet::AppClient_Dossier(const QString &valeur)
{
    donnees_.AppClient_Dossier = valeur.toUpper();
}

} // namespace integration_server
