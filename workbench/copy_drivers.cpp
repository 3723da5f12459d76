#include "workbench/copy_drivers.h"

#include "framework/dao_routines.h"
#include "framework/services.h"
#include "platform/files/files.h"
#include "platform/files/paths.h"
#include "platform/runtime/errors.h"
#include "workbench/drivers_p.h"
#include "workbench/eligibility.h"
#include "workbench/source_tables.h"
#include "workbench/subfolder_copy.h"

#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

namespace workbench
{

const char *const NettoyageCopie[4] = {
    "UPDATE DefSteCompta SET Rep = '', Soc = '', TypeFicTrans = 'F' "
    "WHERE Rep <> '' OR Soc <> '' OR TypeFicTrans <> 'F'",
    "DELETE * FROM DefSteFinancier",
    "DELETE * FROM DefStePaye",
    "DELETE * FROM Sauvegarde",
};

namespace
{

using runtime::Variant;

struct Famille {
    QString base;
    /// From this edition code on, the company INI is "ste.ini.txt" (V4 and later).
    qint16 premiereEditionIniTxt;
    bool qor;
};

const Famille Fortem{QStringLiteral("Fortem"), 8, false};
const Famille Qor{QStringLiteral("Tecmo"), 7, true};

/// How a copy run ends: kept, refused by the analysis, stopped by a close request, failed.
enum class Fin { Gardee, Refusee, Abandonnee, Echouee };

class CopieDossier
{
public:
    CopieDossier(framework::RunState &state, DriverHost &host, const Famille &famille)
        : state_(state), host_(host), famille_(famille), valeurs_(host.Valeurs()),
          titre_(host.Caption() + SuffixeTitreCopie),
          source_(files::WithSlash(valeurs_.DossierOrigine)), nouveau_(NouveauDossier(valeurs_)),
          enCours_(DossierEnCours(nouveau_))
    {
    }

    void execute()
    {
        // The validation opened the contractor source; its file is copied and read here only.
        framework::FermeBase(state_.BaseSource);
        host_.AideLig(QStringLiteral("Création des dossiers en cours"));
        host_.DebutConversion();
        host_.SetGrilleARefaire();
        // A stop left by an earlier run must not cut this run's counts short.
        state_.ConversionInterrompue = false;

        Fin fin = Fin::Echouee;
        const framework::VeilleDisque veille;
        try {
            fin = copie();
        } catch (const runtime::Error &e) {
            runtime::Err().Set(e);
            framework::AfficheErreur(titre_);
        }
        framework::FermeBase(base_);
        if (cree_)
            SupprimeDossierCree(enCours_);
        if (fin != Fin::Gardee && place_)
            SupprimeDossierCree(nouveau_);
        if (fin == Fin::Refusee) {
            host_.ReconstruitGrille();
            host_.VideCodeDossier();
        }
        host_.SetVerrouGrille(false);
        host_.AideLig(QString());
        // A disk that refused the copy has been named; the run says that nothing was made.
        if (fin == Fin::Echouee && veille.ErreurAffichee())
            AnnonceConversionAnnulee(CauseErreurDisque(veille));
        host_.FinConversion();
    }

private:
    QString nomBase() const { return famille_.base + QStringLiteral(".mdb"); }

    Fin copie()
    {
        const QString ini = state_.CodeOrigine < famille_.premiereEditionIniTxt
                                ? QStringLiteral("ste.ini")
                                : QStringLiteral("ste.ini.txt");
        const std::vector<std::pair<QString, QString>> fichiers = {
            {QStringLiteral("Ste.dat"), QStringLiteral("Ste.dat")},
            {QStringLiteral("PrmEdt.Mdb"), QStringLiteral("PrmEdt.Mdb")},
            {QStringLiteral("Date.Mdb"), QStringLiteral("Date.Mdb")},
            {ini, QStringLiteral("Ste.ini.txt")},
        };
        // Measured before anything is made: a missing file ends the run with nothing created.
        const qint64 tailleBase = files::FileLen(source_ + nomBase());
        qint64 total = tailleBase;
        for (const auto &f : fichiers)
            total += files::FileLen(source_ + f.first);
        ProgressionOctets progression(state_.FrmMenu, total);

        // Made hidden beside its place and renamed into it once complete, so that a run that
        // dies leaves no half-made company folder.
        PrepareDossierEnCours(nouveau_);
        cree_ = true;
        // A database is copied from what the run reads of it: the file itself, or the copy that
        // holds the records of a log or journal beside it.
        for (const auto &f : fichiers) {
            const bool base = f.first.endsWith(QStringLiteral(".mdb"), Qt::CaseInsensitive);
            files::FileCopy(base ? BaseLue(state_, files::ResolveNoCase(source_ + f.first))
                                 : source_ + f.first,
                            enCours_ + f.second);
            progression.Ajoute(files::FileLen(source_ + f.first));
        }
        if (const auto logo = files::FindFileNoCase(source_, QStringLiteral("LogoSte.bmp")))
            files::FileCopy(*logo, enCours_ + QStringLiteral("Logoste.bmp"));
        files::FileCopy(BaseLue(state_, files::ResolveNoCase(source_ + nomBase())),
                        enCours_ + nomBase());
        progression.Ajoute(tailleBase);

        // The source's counts are read on the copy, before it is cleaned: the source company
        // file is only copied from.
        base_ = framework::OuvreBase({Variant(enCours_ + nomBase())});
        compte(*base_, true);
        if (state_.ConversionInterrompue)
            return Fin::Abandonnee;
        for (const char *sql : NettoyageCopie)
            base_->Execute(QString::fromUtf8(sql));

        if (famille_.qor && !AnalyseEligibilite(state_, host_, *base_))
            return Fin::Refusee;

        host_.SetVerrouGrille(true);
        compte(*base_, false);
        host_.SetVerrouGrille(false);
        base_->Close(); // a save that fails here ends the run with its error
        base_.reset();
        if (state_.ConversionInterrompue)
            return Fin::Abandonnee;
        MetDossierEnPlace(enCours_, nouveau_);
        cree_ = false;
        place_ = true;

        // The company file is whole once in place: a sub-folder that cannot be copied has shown
        // its error and leaves out only the success message.
        if (CopieSousDossiers(state_, valeurs_.DossierOrigine, SansSeparateurFinal(nouveau_),
                              valeurs_.CopieSsDossier, titre_))
            framework::Message(TexteConversionTerminee(source_, nouveau_), TitreConversion);
        return Fin::Gardee;
    }

    void compte(dao::Database &db, bool existants)
    {
        if (famille_.qor) {
            CompteTablesQor(state_, db, existants, &host_);
        } else {
            CompteTablesFortemPlenar(state_, db, existants, &host_);
            // The Plenar counting leaves the grid locked for its caller.
            host_.SetVerrouGrille(false);
        }
    }

    framework::RunState &state_;
    DriverHost &host_;
    const Famille &famille_;
    const ValeursValidees valeurs_;
    const QString titre_;
    const QString source_;
    const QString nouveau_;
    const QString enCours_;
    std::unique_ptr<dao::Database> base_;
    /// The hidden folder is made and not yet in place.
    bool cree_ = false;
    /// The company folder is in its place.
    bool place_ = false;
};

} // namespace

void CopieDossierFortem(framework::RunState &state, DriverHost &host)
{
    CopieDossier(state, host, Fortem).execute();
}

void ConvertitDossierQor(framework::RunState &state, DriverHost &host)
{
    CopieDossier(state, host, Qor).execute();
}

} // namespace workbench
