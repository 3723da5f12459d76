#include "workbench/step_driver.h"

#include "conversions/fortem_qor/contractor_steps.h"
#include "framework/dao_routines.h"
#include "framework/services.h"
#include "platform/files/files.h"
#include "platform/files/paths.h"
#include "platform/runtime/errors.h"
#include "workbench/drivers_p.h"
#include "workbench/edition_tables.h"
#include "workbench/subfolder_copy.h"

#include <QFile>
#include <QStringList>

namespace workbench
{

const char *const NettoyageEtapes[4] = {
    "UPDATE DefSteCompta SET Rep = '', Soc = '', TypeFicTrans = 'F' "
    "WHERE Rep <> '' OR Soc <> '' OR TypeFicTrans <> 'F'",
    "DELETE * FROM DefSteFinancier",
    "DELETE * FROM DefStePaye",
    "UPDATE Correspaye SET Correspaye.CodePaye=''",
};

namespace
{

using runtime::Variant;

constexpr qint16 DestinationPlenar = 22;
constexpr qint16 DestinationVantor = 23;
constexpr qint16 OrigineSolaneV1 = 9;

/// The template files staged for a Vantor V9 run.
const char *const GabaritVantor[] = {"Tecmo.mdb", "Tecmo.dat", "PrmEdt.Mdb", "Date.Mdb"};

/// One file that the delivery carries from the staging folder into the new company folder.
struct FichierLivre {
    const char *stage;
    const char *nom;
    bool requis;
};

const FichierLivre LivraisonVantor[] = {
    {"Tecmo.mdb", "Tecmo.mdb", true},   {"Ste.dat", "Ste.dat", true},
    {"PrmEdt.Mdb", "PrmEdt.Mdb", true}, {"Date.Mdb", "Date.Mdb", true},
    {"ste.ini", "Ste.ini", false},      {"LogoSte.bmp", "LogoSte.bmp", false},
};

// Nothing stages a Plenar V9 file: a run that builds one in place finds nothing to deliver here.
const FichierLivre LivraisonPlenar[] = {
    {"Fortem.mdb", "Fortem.mdb", false}, {"PrmEdt.Mdb", "PrmEdt.Mdb", false},
    {"Date.Mdb", "Date.Mdb", false},     {"Ste.ini", "Ste.ini", false},
    {"Ste.dat", "Ste.dat", false},       {"LogoSte.bmp", "LogoSte.bmp", false},
};

QString texte(const char *s)
{
    return QString::fromUtf8(s);
}

/// Empties a staging folder; a folder that is missing or cannot be emptied is left as it is.
void videDossier(const QString &folder)
{
    try {
        files::DeleteFiles(folder, QStringLiteral("*.*"));
    } catch (const runtime::Error &) {
    }
}

/// Moves the staged files into the new company folder: a new folder is made hidden beside its
/// place and renamed into it once complete. On failure shows why, takes back what it delivered
/// and gives False. With nothing staged it makes nothing.
template <size_t N>
bool livre(const QString &stage, const QString &nouveau, const FichierLivre (&fichiers)[N])
{
    bool aLivrer = false;
    for (const FichierLivre &f : fichiers)
        aLivrer = aLivrer || f.requis || files::FileExists(stage + texte(f.stage));
    if (!aLivrer)
        return true;
    const bool existait = files::FolderExists(nouveau);
    const QString cible = existait ? nouveau : DossierEnCours(nouveau);
    QStringList livres;
    QString cause;
    try {
        if (!existait)
            PrepareDossierEnCours(nouveau);
        for (const FichierLivre &f : fichiers) {
            const QString source = stage + texte(f.stage);
            if (!files::FileExists(source)) {
                if (!f.requis)
                    continue;
                cause = runtime::ErrorDescription(runtime::err::FileNotFound) +
                        QStringLiteral(" : ") + texte(f.stage);
                break;
            }
            const QString destination = cible + texte(f.nom);
            // Moved where the two folders share a file system (the staged copy is not needed
            // afterwards), copied otherwise.
            try {
                files::Name(files::ResolveNoCase(source), destination);
            } catch (const runtime::Error &) {
                runtime::Err().Clear();
                files::FileCopy(source, destination);
            }
            livres << destination;
        }
        if (cause.isNull() && !existait)
            MetDossierEnPlace(cible, nouveau);
        else if (cause.isNull())
            files::SyncFolder(cible); // so that the names moved in survive a power loss
    } catch (const runtime::Error &e) {
        cause = e.description();
    }
    if (cause.isNull())
        return true;
    AnnonceConversionAnnulee(cause);
    if (!existait) {
        SupprimeDossierCree(cible);
    } else {
        for (const QString &f : livres)
            QFile::remove(files::ResolveNoCase(f));
    }
    return false;
}

/// The steps read the source base through a connection that cannot write it, or through the
/// run's copy where it cannot be read where it lies.
void ouvreCopieSource(framework::RunState &state, const ValeursValidees &valeurs)
{
    QString base = QStringLiteral("Fortem.mdb");
    for (const EditionOrigine &e : EditionsOrigine())
        if (e.Code == state.CodeOrigine && !e.Base.isEmpty())
            base = e.Base;
    framework::FermeBase(state.BaseSource);
    const QString source = files::WithSlash(valeurs.DossierOrigine) + base;
    state.BaseSource = OuvreBaseEnLecture(BaseLue(state, files::ResolveNoCase(source)));
}

void metConvertis(framework::RunState &state, qint16 etape, qint32 n)
{
    if (state.FrmMenu)
        state.FrmMenu->NbConvertis(etape, n);
    else
        state.TabEtapes[size_t(etape)].NbConv = n;
}

enum class Issue { Convertie, Interrompue, Echec };

/// Steps 1 to 33 and the clean-up; the databases stay open for FinaliseDossier. A step that has
/// shown an error of the disk ends the run: every later step would meet it again.
Issue executeEtapes(framework::RunState &state, DriverHost &host, const ValeursValidees &valeurs,
                    const QString &titre, const framework::VeilleDisque &veille)
{
    state.OublieValeursExecution();
    try {
        if (!CreeDossiersTravail(state, host)) {
            framework::AfficheErreur(titre);
            return Issue::Echec;
        }
        ouvreCopieSource(state, valeurs);
        state.ConversionInterrompue = false;
        host.SetConversionEnCours(true);
        host.AideLig(QString());

        host.AideLig(QStringLiteral("Estimation du nombre d'éléments à traiter"));
        const bool compte = host.PrepareGrilleEtapes(true);
        // The counting has named this path's source tables; the next run starts from the
        // defaults again.
        host.SetGrilleARefaire();
        if (!compte)
            return Issue::Echec;

        bool toutes = true;
        for (qint16 i = 1; i <= framework::NombreEtapes; ++i) {
            if (state.ConversionInterrompue) {
                toutes = false;
                break;
            }
            const framework::InfoEtape &etape = state.TabEtapes[size_t(i)];
            host.SelectionneEtape(i);
            host.AideLig(QStringLiteral("Conversion en cours : ") + etape.Libelle +
                         QStringLiteral(" ..."));
            MetProgression(state, 0, 0);
            metConvertis(state, i, 0);
            fortem_qor::ExecuteEtape(i, state);
            host.SetVerrouGrille(true);
            host.AfficheStatut(i, StatutDeLEtape(etape.NbConv, etape.NbTot));
            host.SetVerrouGrille(false);
            if (veille.ErreurAffichee())
                return Issue::Echec;
        }
        if (toutes && state.CodeDestination == DestinationVantor && state.BaseCible) {
            for (const char *sql : NettoyageEtapes)
                state.BaseCible->Execute(texte(sql));
        }
        return state.ConversionInterrompue ? Issue::Interrompue : Issue::Convertie;
    } catch (const runtime::Error &e) {
        runtime::Err().Set(e);
        framework::AfficheErreur(titre);
        return Issue::Echec;
    }
}

} // namespace

bool CreeDossiersTravail(framework::RunState &state, DriverHost &host)
{
    host.AideLig(QStringLiteral("Création des dossiers en cours"));
    try {
        if (!files::FolderExists(state.RepTravailQor))
            files::MkDir(state.RepTravailQor);
        files::DeleteFiles(state.RepTravailQor, QStringLiteral("*.*"));
        for (const char *nom : GabaritVantor)
            files::FileCopy(state.RepBaseQor + texte(nom), state.RepTravailQor + texte(nom));
        // The logo is optional in a company file.
        if (const auto logo =
                files::FindFileNoCase(host.Valeurs().DossierOrigine, QStringLiteral("LogoSte.bmp")))
            files::FileCopy(*logo, state.RepTravailQor + QStringLiteral("LogoSte.bmp"));
        framework::FermeBase(state.BaseCible);
        state.BaseCible =
            framework::OuvreBase({Variant(state.RepTravailQor + QStringLiteral("Tecmo.mdb"))});
        runtime::Err().Clear();
        return true;
    } catch (const runtime::Error &e) {
        runtime::Err().Set(e);
        return false;
    }
}

bool FinaliseDossier(framework::RunState &state, DriverHost &host, bool Interrompu,
                     bool ErreurDisqueAffichee)
{
    host.AideLig(QStringLiteral("Création des dossiers en cours"));
    // The new base's last records are saved at its close: a save that failed (a full disk) is
    // shown, and the base is neither delivered nor announced as converted.
    bool enregistree = true;
    try {
        if (state.BaseCible)
            state.BaseCible->Close();
    } catch (const runtime::Error &e) {
        // The disk that refused the steps' writes refuses the close's too: said once is enough.
        if (!ErreurDisqueAffichee || !framework::EstErreurDisque(e.number())) {
            runtime::Err().Set(e);
            framework::AfficheErreur(TitreConversion);
        }
        enregistree = false;
    }
    framework::FermeBase(state.BaseCible);
    framework::FermeBase(state.BaseSource);
    Interrompu = Interrompu || !enregistree;
    const QString nouveau = NouveauDossier(host.Valeurs());
    bool livree = enregistree;
    if (state.CodeDestination == DestinationVantor) {
        if (!Interrompu)
            livree = livre(state.RepTravailQor, nouveau, LivraisonVantor);
        videDossier(state.RepTravailQor);
        videDossier(state.RepTravailEdxWin);
    } else if (state.CodeDestination == DestinationPlenar && state.CodeOrigine == OrigineSolaneV1) {
        if (!Interrompu)
            livree = livre(state.RepTravailFortem, nouveau, LivraisonPlenar);
        videDossier(state.RepTravailFortem);
    }
    runtime::Err().Clear();
    return livree;
}

void ConversionEtapes(framework::RunState &state, DriverHost &host)
{
    const ValeursValidees valeurs = host.Valeurs();
    const QString titre = host.Caption() + SuffixeTitreEtapes;
    const QString nouveau = NouveauDossier(valeurs);

    host.AideLig(QStringLiteral("Conversion en cours"));
    host.DebutConversion();
    const framework::VeilleDisque veille;
    const Issue issue = executeEtapes(state, host, valeurs, titre, veille);

    host.AideLig(QStringLiteral("Fermeture des dossiers en cours ..."));
    MetProgression(state, 0, 0);
    const bool livree =
        FinaliseDossier(state, host, issue != Issue::Convertie, veille.ErreurAffichee());
    MetProgression(state, 2, 2);
    host.AideLig(QString());
    MetProgression(state, 0, 0);

    if (issue == Issue::Interrompue) {
        framework::Message(TexteConversionInterrompue, TitreConversion);
    } else if (issue == Issue::Convertie && livree) {
        // The company file is whole once delivered: a sub-folder that cannot be copied has shown
        // its error and leaves out only the success message.
        if (CopieSousDossiers(state, valeurs.DossierOrigine, SansSeparateurFinal(nouveau),
                              valeurs.CopieSsDossier, titre))
            framework::Message(TexteConversionTerminee(valeurs.DossierOrigine,
                                                       files::WithSlash(valeurs.DossierDonnees) +
                                                           valeurs.CodeDossier),
                               TitreConversion);
    }

    host.SetConversionEnCours(false);
    host.FinConversion();
    host.SauveParametres();
}

} // namespace workbench
