#include "workbench/craftsman_driver.h"

#include "conversions/solane/craftsman_conversions.h"
#include "conversions/solane/table_copy_statement.h"
#include "framework/dao_routines.h"
#include "framework/services.h"
#include "platform/files/files.h"
#include "platform/files/paths.h"
#include "platform/runtime/errors.h"
#include "toolkit/table_copy.h"
#include "workbench/drivers_p.h"
#include "workbench/step_driver.h"
#include "workbench/step_table.h"
#include "workbench/subfolder_copy.h"

#include <initializer_list>
#include <memory>

namespace workbench
{

namespace
{

using runtime::Variant;
using solane::DestinationEditionSolane;
using solane::DestinationVantor;
using solane::RequeteCopieTable;

/// Source editions from which a craftsman file has standard texts, orders, delivery notes and
/// down payments, and no longer separate works and work families.
constexpr qint16 CodeSolaneV6 = 16;

/// What the destination edition lays into the new company file.
struct Gabarit {
    QString dossier; ///< the template folder
    QString base;    ///< the base name, without extension
    QString cible;   ///< where the new company file is built
};

Gabarit gabaritDe(const framework::RunState &state, const QString &nouveau)
{
    switch (state.CodeDestination) {
    case DestinationEditionSolane: return {state.RepBaseSol, QStringLiteral("TecmoSol"), nouveau};
    case DestinationVantor:
        return {state.RepBaseQor, QStringLiteral("Tecmo"), state.RepTravailQor};
    default: return {state.RepBaseFortem, QStringLiteral("Fortem"), nouveau};
    }
}

/// One file laid into the new company file.
struct FichierPose {
    QString source;
    QString nom;
    bool requis;   ///< the company file cannot work without it
    bool compte;   ///< its size moves the progress bar
};

/// Names the steps' source tables for the source edition: the steps this path has no table for
/// are emptied; the others keep the step table's defaults.
void nommeTables(framework::RunState &state)
{
    const auto vide = [&](std::initializer_list<int> etapes) {
        for (int i : etapes)
            state.TabEtapes[size_t(i)].NomTable.clear();
    };
    vide({2});
    if (state.CodeOrigine >= CodeSolaneV6)
        vide({6, 12});
    vide({4, 7, 8, 9, 15, 16, 17});
    if (state.CodeOrigine < CodeSolaneV6)
        vide({19, 20, 22, 13});
    vide({23, 24, 25, 26, 29});
    state.TabEtapes[4].NomTable = QStringLiteral("FinancModeReg");
    state.TabEtapes[27].NomTable = QStringLiteral("FinancEcheancier");
    vide({30, 31, 33});
}

/// The number of records of table `table` of `Db`. Errors reach the caller.
qint32 compte(dao::Database &Db, const QString &table)
{
    std::unique_ptr<dao::Recordset> rs = framework::OuvreTable(Db, {Variant(table)});
    qint32 n = 0;
    if (!framework::TableVide(rs.get())) {
        rs->MoveLast();
        rs->MoveFirst();
        n = rs->RecordCount();
    }
    framework::FermeTable(rs);
    return n;
}

/// Bulk copies of `tables`, then the step's converted count from what its table holds in the
/// new base (template records included).
void copiesEnBloc(qint16 i, std::initializer_list<const char *> tables, framework::RunState &state,
                  dao::Database &DbSrc, dao::Database &DbDst)
{
    for (const char *t : tables)
        RequeteCopieTable(DbSrc, DbDst, QString::fromLatin1(t));
    state.FrmMenu->NbConvertis(i, compte(DbDst, state.TabEtapes[size_t(i)].NomTable));
}

/// The operation of step `i` for the run's destination.
void executeEtape(qint16 i, framework::RunState &state, dao::Database &DbSrc,
                  dao::Database &DbDst)
{
    using namespace solane;
    const bool vantor = state.CodeDestination == DestinationVantor;
    const auto appelle = [&](ConversionSolane conversion) {
        conversion(i, DbSrc, DbDst, state);
    };
    switch (i) {
    case 1: appelle(vantor ? CopieRenseignementsSolVantor : CopieRenseignementsSol); break;
    case 3: appelle(CopieTVASol); break;
    case 4:
        toolkit::CopieTable(QStringLiteral("FinancModeReg"), i, DbSrc, DbDst, state);
        RequeteCopieTable(DbSrc, DbDst, QStringLiteral("FinancModeRegLig"));
        break;
    case 5: copiesEnBloc(i, {"FamilleArticle"}, state, DbSrc, DbDst); break;
    case 6: copiesEnBloc(i, {"FamilleOuvrage"}, state, DbSrc, DbDst); break;
    case 11:
        if (vantor)
            appelle(CopieArticlesSolVantor);
        else
            copiesEnBloc(i, {"ElementArt"}, state, DbSrc, DbDst);
        break;
    case 12:
        if (vantor)
            appelle(CopieOuvragesSolVantor);
        else
            copiesEnBloc(i, {"ElementOuv", "ElementCompo"}, state, DbSrc, DbDst);
        break;
    case 13:
        if (state.CodeDestination == DestinationEditionSolane) {
            appelle(CopieTextesStdSolEuro);
            RequeteCopieTable(DbSrc, DbDst, QStringLiteral("ElementTxtStdLig"));
            RequeteCopieTable(DbSrc, DbDst, QStringLiteral("ElementTxtStdCrit"));
        } else {
            appelle(CopieTextesStdSol);
        }
        break;
    case 14: appelle(vantor ? CopieClientsSolVantor : CopieClientsSol); break;
    case 18: appelle(vantor ? CopieDevisSolVantor : CopieDevisSol); break;
    case 19: appelle(CopieCommandesSol); break;
    case 20: appelle(vantor ? CopieBonsLivraisonSolVantor : CopieBonsLivraisonSol); break;
    case 21: appelle(vantor ? CopieFacturesSolVantor : CopieFacturesSol); break;
    case 22: appelle(CopieAcomptesSol); break;
    case 27:
        toolkit::CopieTable(state.TabEtapes[27].NomTable, i, DbSrc, DbDst, state);
        break;
    case 32: toolkit::CopieTable(QStringLiteral("Grossiste"), i, DbSrc, DbDst, state); break;
    default: break;
    }
}

enum class Issue { Convertie, Interrompue, Echec };

/// Lays the template and the source's companion files into `g.cible`. A missing template file
/// ends the run (the company file could not work); a missing companion of the source is passed
/// over. False after showing the error.
bool poseFichiers(framework::RunState &state, const Gabarit &g, const QString &source,
                  const QString &titre)
{
    const QString ini =
        state.CodeOrigine < CodeSolaneV6 ? QStringLiteral("ste.ini") : QStringLiteral("ste.ini.txt");
    // A Vantor V9 company file cannot be delivered without its Date.Mdb: a source that has none
    // gets the template's.
    QString dateMdb = source + QStringLiteral("Date.Mdb");
    if (state.CodeDestination == DestinationVantor &&
        !files::FileExists(files::ResolveNoCase(dateMdb)))
        dateMdb = g.dossier + QStringLiteral("Date.Mdb");
    const FichierPose fichiers[] = {
        {g.dossier + g.base + QStringLiteral(".mdb"), g.base + QStringLiteral(".mdb"), true, true},
        {g.dossier + g.base + QStringLiteral(".dat"), QStringLiteral("Ste.dat"), true, true},
        {g.dossier + QStringLiteral("PrmEdt.Mdb"), QStringLiteral("PrmEdt.Mdb"), true, true},
        {dateMdb, QStringLiteral("Date.Mdb"), false, true},
        {source + ini, ini, false, true},
        {source + QStringLiteral("LogoSte.bmp"), QStringLiteral("LogoSte.bmp"), false, false},
    };
    try {
        if (!files::FolderExists(g.cible))
            files::MkDir(g.cible);
        else if (g.cible == state.RepTravailQor)
            files::DeleteFiles(g.cible, QStringLiteral("*.*")); // nothing of an earlier run

        qint64 total = 0;
        for (const FichierPose &f : fichiers)
            if (f.compte && files::FileExists(files::ResolveNoCase(f.source)))
                total += files::FileLen(files::ResolveNoCase(f.source));
        ProgressionOctets progression(state.FrmMenu, total);
        for (const FichierPose &f : fichiers) {
            const QString chemin = files::ResolveNoCase(f.source);
            if (!files::FileExists(chemin)) {
                if (!f.requis)
                    continue;
                throw runtime::Error(runtime::err::FileNotFound,
                                     runtime::ErrorDescription(runtime::err::FileNotFound) +
                                         QStringLiteral(" : ") + f.source);
            }
            const qint64 taille = files::FileLen(chemin);
            // A source database is copied from what the run reads of it: the file itself, or
            // the copy that holds the records of a log or journal beside it.
            const bool baseSource = f.source.startsWith(source) &&
                                    f.nom.endsWith(QStringLiteral(".mdb"), Qt::CaseInsensitive);
            files::FileCopy(baseSource ? BaseLue(state, chemin) : chemin, g.cible + f.nom);
            if (f.compte)
                progression.Ajoute(taille);
        }
        return true;
    } catch (const runtime::Error &e) {
        runtime::Err().Set(e);
        framework::AfficheErreur(titre);
        return false;
    }
}

} // namespace

bool ConvertitTablesSolane(framework::RunState &state, DriverHost &host, dao::Database &DbSrc,
                           dao::Database &DbDst)
{
    nommeTables(state);
    bool resultat = false;
    // An error of the disk that a step has shown ends the run: every later step would meet it.
    const framework::VeilleDisque veille;
    host.SetVerrouGrille(true);
    MetProgression(state, 0, framework::NombreEtapes);
    try {
        for (qint16 i = 1; i <= framework::NombreEtapes; ++i) {
            if (state.ConversionInterrompue)
                break;
            framework::InfoEtape &etape = state.TabEtapes[size_t(i)];
            host.SetVerrouGrille(true);
            host.SelectionneEtape(i);
            if (etape.NomTable.isEmpty()) {
                host.AfficheEtapeSansTable(i);
                continue;
            }
            const qint32 n = compte(DbSrc, etape.NomTable);
            host.AfficheExistants(i, etape.NbTot + n);
            host.DoEvents();
            etape.NbTot += n;
            etape.NbConv = 0;

            executeEtape(i, state, DbSrc, DbDst);

            host.AfficheStatut(i, StatutDeLEtape(etape.NbConv, etape.NbTot));
            host.SetVerrouGrille(false);
            if (veille.ErreurAffichee())
                break;
            host.DoEvents();
        }
        resultat = !veille.ErreurAffichee();
    } catch (const runtime::Error &e) {
        runtime::Err().Set(e);
        framework::AfficheErreur(TitreEstimation);
    }
    host.SetVerrouGrille(true);
    host.ParqueCurseur();
    host.SetVerrouGrille(false);
    return resultat;
}

void ConvertitDossierSol(framework::RunState &state, DriverHost &host)
{
    const ValeursValidees valeurs = host.Valeurs();
    const QString titre = host.Caption() + SuffixeTitreSolane;
    const QString source = files::WithSlash(valeurs.DossierOrigine);
    const QString nouveau = NouveauDossier(valeurs);
    const bool nouveauExistait = files::FolderExists(nouveau);
    // A file built in place is made in a hidden folder beside its place and renamed into it once
    // complete, so that a run that dies leaves no half-made company folder.
    Gabarit g = gabaritDe(state, nouveau);
    const bool enPlace = g.cible == nouveau && !nouveauExistait;
    const QString cheminNouveauDossier = state.CheminNouveauDossier;
    if (enPlace) {
        g.cible = DossierEnCours(nouveau);
        SupprimeDossierCree(g.cible);
        state.CheminNouveauDossier = g.cible;
    }

    state.ConversionInterrompue = false;
    state.OublieValeursExecution();
    const framework::VeilleDisque veille;
    host.SetConversionEnCours(true);
    host.SetGrilleARefaire();
    host.AideLig(QStringLiteral("Création des dossiers en cours"));
    host.DebutConversion();
    MetProgression(state, 0, 0);
    // The validation's own opening of the source is closed: the run reads it afresh.
    framework::FermeBase(state.BaseSource);

    Issue issue = Issue::Echec;
    if (poseFichiers(state, g, source, titre)) {
        try {
            state.BaseCible =
                framework::OuvreBase({Variant(g.cible + g.base + QStringLiteral(".mdb"))});
            state.BaseSource = OuvreBaseEnLecture(
                BaseLue(state, files::ResolveNoCase(source + QStringLiteral("TecmoSol.mdb"))));
            host.AideLig(QString());
            if (ConvertitTablesSolane(state, host, *state.BaseSource, *state.BaseCible))
                issue = state.ConversionInterrompue ? Issue::Interrompue : Issue::Convertie;
        } catch (const runtime::Error &e) {
            runtime::Err().Set(e);
            framework::AfficheErreur(titre);
        }
    }
    // A staged Vantor V9 file is delivered only after a whole run; FinaliseDossier closes the
    // bases in every case.
    bool livree =
        FinaliseDossier(state, host, issue != Issue::Convertie, veille.ErreurAffichee());
    if (enPlace) {
        state.CheminNouveauDossier = cheminNouveauDossier;
        // A stopped file keeps what was done, as a file built in place always has.
        if ((issue == Issue::Convertie && livree) || issue == Issue::Interrompue) {
            try {
                MetDossierEnPlace(g.cible, nouveau);
            } catch (const runtime::Error &e) {
                runtime::Err().Set(e);
                framework::AfficheErreur(titre);
                livree = false;
            }
        }
        SupprimeDossierCree(g.cible);
    }
    host.AideLig(QString());
    MetProgression(state, 0, 0);

    if (issue == Issue::Interrompue) {
        framework::Message(TexteConversionInterrompue, TitreConversion);
    } else if (issue == Issue::Convertie && livree) {
        // The company file is whole once delivered: a sub-folder that cannot be copied has shown
        // its error and leaves out only the success message.
        if (CopieSousDossiers(state, valeurs.DossierOrigine, SansSeparateurFinal(nouveau),
                              valeurs.CopieSsDossier, titre))
            framework::Message(TexteConversionTerminee(source, nouveau), TitreConversion);
    } else {
        // A failed run leaves no company file that could pass for a converted one.
        if (!nouveauExistait)
            SupprimeDossierCree(nouveau);
        // A file built in the data folder whose disk refused it: the run says that nothing was
        // made (a staged file's delivery has said so itself).
        if (g.cible != state.RepTravailQor && veille.ErreurAffichee())
            AnnonceConversionAnnulee(CauseErreurDisque(veille));
    }
    host.SetConversionEnCours(false);
    host.FinConversion();
}

} // namespace workbench
