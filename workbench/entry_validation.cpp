// The checks of the main window's three entry fields, for the field being left or for all three
// before a conversion, and the F4 search of the two folder fields.

#include "workbench/entry_validation.h"

#include "framework/dao_routines.h"
#include "framework/services.h"
#include "framework/utilities.h"
#include "framework/windows/key_dispatch.h"
#include "platform/files/files.h"
#include "platform/files/paths.h"
#include "platform/runtime/conversions.h"
#include "platform/runtime/errors.h"
#include "toolkit/data_version.h"
#include "workbench/main_window.h"
#include "workbench/source_reading.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>

namespace workbench
{

namespace
{

using runtime::Variant;

const QString CRLF = QStringLiteral("\r\n");

constexpr qint16 FamilleSolane = 1;
constexpr qint16 FamilleFortem = 2;
constexpr qint16 FamilleQor = 3;
constexpr qint16 DestinationPlenar = 22;

bool memeTexte(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

/// The window whose source files are being checked, if any: its fields are not checked
/// meanwhile.
const FrmMenu *enVerification = nullptr;

/// While the source files are checked the window paints, but what the user types, clicks or
/// drops (F2, Esc, a field, text from an input method or dragged in, closing the window) is
/// dropped: it would start something beside the check or change a field being checked.
class SaisieSuspendue : public QObject
{
public:
    SaisieSuspendue() { qApp->installEventFilter(this); }
    ~SaisieSuspendue() override { qApp->removeEventFilter(this); }
    SaisieSuspendue(const SaisieSuspendue &) = delete;
    SaisieSuspendue &operator=(const SaisieSuspendue &) = delete;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::InputMethod:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
        case QEvent::Close: event->ignore(); return true;
        default: return QObject::eventFilter(watched, event);
        }
    }
};

/// The company database's name without extension by edition code; "" for another code.
QString baseDuCode(qint16 code)
{
    for (const EditionOrigine &e : EditionsOrigine())
        if (e.Code == code && e.Base.endsWith(QStringLiteral(".mdb"), Qt::CaseInsensitive))
            return e.Base.chopped(4);
    return QString();
}

/// The installed-version file's base, the two middle texts and the title of the version
/// message, by destination code.
struct VersionInstallee {
    qint16 code;
    const char *base;
    const char *l1;
    const char *l2;
    const char *titre;
};

const VersionInstallee VersionsInstallees[] = {
    {21, "TecmoSol", "une version de Tecmora Edition Solane inférieure à la version ",
     "Vous devez d'abord mettre à jour Tecmora Edition Solane en", "Tecmora Edition Solane"},
    {22, "Fortem", "une version de Tecmora Plenar inférieure à la version ",
     "Vous devez d'abord mettre à jour Tecmora Plenar en", "Tecmora Plenar"},
    {23, "Tecmo", "une version de Tecmora Vantor inférieure à la version ",
     "Vous devez d'abord mettre à jour Tecmora Vantor en", "Tecmora Vantor"},
};

} // namespace

QString TexteCodeDossierInvalide(const QString &libelle)
{
    return QStringLiteral("!#") + QStringLiteral("Le dossier à créer dans ") + libelle +
           QStringLiteral(" doit être nommé de 1 à 8 lettres sans accent, chiffres, \"-\" ou "
                          "\"_\".");
}

QStringList BasesLuesParLaConversion(qint16 codeOrigine, qint16 codeDestination)
{
    const auto e = std::find_if(EditionsOrigine().begin(), EditionsOrigine().end(),
                                [&](const EditionOrigine &o) { return o.Code == codeOrigine; });
    if (e == EditionsOrigine().end() || e->Base.isEmpty())
        return {};
    const QString prmEdt = QStringLiteral("PrmEdt.Mdb");
    const QString date = QStringLiteral("Date.Mdb");
    switch (e->Famille) {
    case FamilleSolane: return {e->Base, date};
    case FamilleFortem:
        // Into Vantor V9 the steps read the company database alone, beside the template's own.
        if (codeDestination != DestinationPlenar)
            return {e->Base};
        return {e->Base, prmEdt, date};
    case FamilleQor: return {e->Base, prmEdt, date};
    default: return {};
    }
}

QString TexteBaseIllisible(const QString &fichier, const QString &cause)
{
    return QStringLiteral("!#Le fichier ") + fichier +
           QStringLiteral(" n'est pas une base de données lisible.@") + cause;
}

QString TexteBaseEndommagee(const QString &fichier)
{
    return QStringLiteral("!#Le fichier ") + fichier +
           QStringLiteral(" de la société d'origine est endommagé."
                          "@Il ne peut être converti sans perte de données."
                          "@Repartez d'une sauvegarde de la société.");
}

bool DossierModifiable(const QString &dossier)
{
    // A real write, as the run makes: permissions alone do not tell a read-only mount.
    QTemporaryFile essai(files::WithSlash(dossier) + QStringLiteral(".migrel-XXXXXX"));
    return essai.open();
}

bool DossierEnFrancs(dao::Database &db, const QString &libelleOrigine)
{
    std::unique_ptr<dao::Recordset> rs;
    bool francs = false;
    int erreur = 0;
    // Each statement runs whatever the one before gave, and the last error decides: an empty
    // company table of Solane V1 ends on the missing field, as a full one does.
    const auto essaie = [&](const std::function<void()> &f) {
        try {
            f();
        } catch (const runtime::Error &e) {
            erreur = e.number();
        }
    };
    const auto table = [&]() -> dao::Recordset & {
        if (!rs)
            runtime::Raise(runtime::err::ObjectNotSet);
        return *rs;
    };
    essaie([&] {
        rs = framework::OuvreTable(db, {Variant(QStringLiteral("DefSte")), Variant(qint16(1))});
    });
    essaie([&] { table().MoveFirst(); });
    essaie([&] {
        const Variant euro = table().Fields(QStringLiteral("DossierEuro")).Value();
        if (!euro.isNull() && !runtime::CBool(euro))
            francs = true;
    });
    framework::FermeTable(rs);
    runtime::Err().Clear();
    if (erreur == 3265 && memeTexte(libelleOrigine, QStringLiteral("Tecmora SOLANE V1.xx")))
        return false;
    return francs || erreur != 0;
}

// ---- The window's checks

bool FrmMenu::ControleSaisie(qint16 index)
{
    // A source base that an earlier validation left open would make its own company file look
    // in use; the run that needed it is over.
    if (!runEnCours_)
        framework::FermeBase(state_.BaseSource);
    try {
        if (const auto e = EditionOrigineDuLibelle(libelleOrigine_)) {
            state_.CodeOrigine = e->Code;
            state_.FamilleOrigine = e->Famille;
        }
        if (const auto d = EditionDestinationDuLibelle(libelleDestination_))
            state_.CodeDestination = d->Code;

        QString donnees = saisie_(1).Value();
        if (donnees.endsWith(QLatin1Char('/')))
            saisie_(1).SetValue(donnees.chopped(1));
        else
            donnees += QLatin1Char('/');

        if ((index == 0 || index == -1) && !controleOrigine())
            return false;
        if ((index == 1 || index == -1) && !controleDonnees(donnees))
            return false;
        if (index == -1 && !controleCode(donnees))
            return false;
        // Before anything is copied or staged: a damaged page can read as a shorter one, and
        // the records it held would be lost without a word.
        if (index == -1 && !controleIntegrite())
            return false;
        // Whatever way the source came into its field (typed, restored, unchanged), a company
        // file in francs is never converted.
        if ((index == 0 || index == -1) && !controleFrancs())
            return false;
        if (index == -1 && state_.FamilleOrigine == 2) {
            // Read only, through a connection that cannot write: the run never writes to it.
            state_.BaseSource = OuvreBaseEnLecture(BaseLue(
                state_, files::ResolveNoCase(saisie_(0).Value() + QStringLiteral("/Fortem.mdb"))));
        }
        PrepareGrilleEtapes(false);
        return true;
    } catch (const runtime::Error &) {
        runtime::Err().Clear();
        return false;
    }
}

bool FrmMenu::controleOrigine()
{
    forms::StdSais &champ = saisie_(0);
    const QString titre = QStringLiteral("Dossier ") + libelleOrigine_;
    const auto refuse = [&](const QString &texte) {
        framework::Message(QStringLiteral("!#") + texte, titre);
        framework::DonneFocus(champ);
        return false;
    };
    if (champ.Value().trimmed().isEmpty())
        return refuse(QStringLiteral("Le dossier de ") + libelleOrigine_ +
                      QStringLiteral(" doit être spécifié."));
    state_.CheminOrigine = champ.Value();
    if (state_.CheminOrigine.endsWith(QLatin1Char('/')))
        champ.SetValue(state_.CheminOrigine.chopped(1));
    else
        state_.CheminOrigine += QLatin1Char('/');
    if (!framework::FichierExiste(state_.CheminOrigine))
        return refuse(QStringLiteral("Le répertoire spécifié n'existe pas."));

    const QString &chemin = state_.CheminOrigine;
    const QString base = baseDuCode(state_.CodeOrigine);
    bool valide = true;
    bool occupe = false;
    if (!base.isEmpty()) {
        const QStringList fichiers{base + QStringLiteral(".mdb"), QStringLiteral("Ste.dat"),
                                   QStringLiteral("PrmEdt.Mdb"), QStringLiteral("Date.Mdb")};
        for (const QString &f : fichiers) {
            if (!framework::FichierExiste(chemin + f)) {
                valide = false;
                break;
            }
        }
        if (valide) {
            for (const QString &verrou : {base + QStringLiteral(".ldb"),
                                          QStringLiteral("PrmEdt.ldb"), QStringLiteral("Date.ldb")})
                occupe = occupe || dao::DatabaseInUse(files::ResolveNoCase(chemin + verrou));
            state_.VersionOrigine = toolkit::LitVersionDonnees(chemin + QStringLiteral("ste.dat"));
            const auto e = EditionOrigineDuLibelle(libelleOrigine_);
            valide = !e || (state_.VersionOrigine >= e->VersionMin &&
                            state_.VersionOrigine < e->VersionMax);
        }
    }
    if (!valide)
        return refuse(QStringLiteral("Le répertoire spécifié ne correspond pas") + CRLF +
                      QStringLiteral("à un dossier de ") + libelleOrigine_ + QLatin1Char('.'));
    if (occupe)
        return refuse(QStringLiteral("La société d'origine que vous avez sélectionnée est déjà") +
                      QStringLiteral("@en cours d'utilisation."));
    return true;
}

bool FrmMenu::controleDonnees(const QString &donnees)
{
    forms::StdSais &champ = saisie_(1);
    const auto refuse = [&](const QString &texte, const QString &titre) {
        framework::Message(QStringLiteral("!#") + texte, titre);
        framework::DonneFocus(champ);
        return false;
    };
    const QString titre = QStringLiteral("Répertoire ") + libelleDestination_;
    if (champ.Value().trimmed().isEmpty())
        return refuse(QStringLiteral("Le répertoire de ") + libelleDestination_ +
                          QStringLiteral(" doit être spécifié."),
                      titre);
    if (!framework::FichierExiste(donnees))
        return refuse(QStringLiteral("Le répertoire spécifié n'existe pas."), titre);
    for (const VersionInstallee &v : VersionsInstallees) {
        if (v.code != state_.CodeDestination)
            continue;
        const QString fichier = donnees + QString::fromUtf8(v.base) + QStringLiteral(".dat");
        const qint32 installee = toolkit::LitVersionDonnees(fichier);
        if (state_.VersionOrigine > installee)
            return refuse(QStringLiteral("Cet utilitaire ne peut prendre en charge la conversion "
                                         "vers") +
                              CRLF + QString::fromUtf8(v.l1) + QStringLiteral("9.0") + CRLF + CRLF +
                              QString::fromUtf8(v.l2) + CRLF +
                              QStringLiteral("installant une version supérieure."),
                          QString::fromUtf8(v.titre));
        if (!framework::FichierExiste(fichier))
            return refuse(QStringLiteral("Le répertoire spécifié ne correspond pas au "
                                         "répertoire@d'installation de ") +
                              libelleDestination_ + QLatin1Char('.') + CRLF + CRLF +
                              QStringLiteral("Veuillez spécifier le répertoire d'installation@des "
                                             "données du") +
                              CRLF + QStringLiteral("logiciel ") + libelleDestination_ +
                              QLatin1Char('.'),
                          titre);
    }
    // The whole run writes into this folder: a folder it cannot write into is refused now
    // rather than after the conversion.
    if (!DossierModifiable(donnees))
        return refuse(QStringLiteral("Le répertoire spécifié n'est pas accessible en écriture."),
                      titre);
    return true;
}

bool FrmMenu::controleCode(const QString &donnees)
{
    forms::StdSais &champ = saisie_(2);
    const QString titre = QStringLiteral("Dossier de ") + libelleDestination_;
    const auto refuse = [&](const QString &texte) {
        framework::Message(texte, titre);
        framework::DonneFocus(champ);
        return false;
    };
    const QString code = champ.Value();
    if (code.trimmed().isEmpty())
        return refuse(QStringLiteral("!#") + QStringLiteral("Le dossier à créer dans ") +
                      libelleDestination_ + QStringLiteral(" doit être spécifié."));
    // The code names a folder inside the data folder, never another place.
    if (!CodeDossierValide(code))
        return refuse(TexteCodeDossierInvalide(libelleDestination_));
    state_.CheminNouveauDossier = donnees + code + QLatin1Char('/');
    if (framework::FichierExiste(state_.CheminNouveauDossier))
        return refuse(QStringLiteral("!#") +
                      QStringLiteral("Le dossier spécifié existe déjà dans ") +
                      libelleDestination_ + QLatin1Char('.'));
    return true;
}

bool FrmMenu::controleIntegrite()
{
    // The files are checked at once, each on a thread of its own, while the window paints and
    // the help line follows them; the first damaged one in the list is named.
    struct Verification {
        QString nom;
        QString chemin;
        QString refus;
        std::optional<runtime::Error> erreurDisque;
        std::atomic<bool> finie{false};
    };
    std::vector<std::unique_ptr<Verification>> verifications;
    for (const QString &nom :
         BasesLuesParLaConversion(state_.CodeOrigine, state_.CodeDestination)) {
        auto v = std::make_unique<Verification>();
        v->nom = nom;
        v->chemin = files::ResolveNoCase(state_.CheminOrigine + nom);
        verifications.push_back(std::move(v));
    }
    if (verifications.empty())
        return true;
    // Each file is checked where it lies or on the run's copy, which the run then reads: copies
    // that an earlier validation left are not this source's.
    OublieBasesLues(state_);
    const framework::RunState &state = state_;

    const QString aide = aideLig_->Caption();
    const auto suivi = [&] {
        for (const auto &v : verifications) {
            if (!v->finie.load()) {
                AideLig(QStringLiteral("Vérification du fichier ") + v->nom +
                        QStringLiteral(" en cours ..."));
                return;
            }
        }
    };
    suivi();
    QEventLoop boucle;
    std::atomic<int> restantes{int(verifications.size())};
    std::vector<std::thread> fils;
    {
        const SaisieSuspendue suspendue;
        enVerification = this;
        const int pointeur = forms::Screen().MousePointer();
        forms::Screen().SetMousePointer(forms::vbHourglass);
        for (const auto &v : verifications) {
            Verification *verif = v.get();
            const auto verifie = [verif, &state, &boucle, &restantes, suivi] {
                try {
                    if (!dao::DatabaseIsWhole(BaseLue(state, verif->chemin)))
                        verif->refus = TexteBaseEndommagee(verif->nom);
                } catch (const runtime::Error &e) {
                    // A disk without room for the copy says so; the source is not at fault.
                    if (framework::EstErreurDisque(e.number()))
                        verif->erreurDisque = e;
                    else
                        verif->refus = TexteBaseIllisible(verif->nom, e.description());
                } catch (const std::exception &) {
                    verif->refus = TexteBaseIllisible(verif->nom, QString());
                }
                verif->finie = true;
                const bool derniere = --restantes == 0;
                QMetaObject::invokeMethod(
                    &boucle,
                    [&boucle, suivi, derniere] {
                        suivi();
                        if (derniere)
                            boucle.quit();
                    },
                    Qt::QueuedConnection);
            };
            try {
                fils.emplace_back(verifie);
            } catch (const std::system_error &) {
                verifie(); // no thread to be had: checked here, the window waiting
            }
        }
        while (restantes.load() > 0)
            boucle.exec();
        for (std::thread &f : fils)
            f.join();
        // What the threads posted last is served while the user's input is still dropped.
        QCoreApplication::sendPostedEvents(&boucle);
        forms::Screen().SetMousePointer(pointeur);
        enVerification = nullptr;
    }
    AideLig(aide);
    for (const auto &v : verifications) {
        if (v->erreurDisque) {
            OublieBasesLues(state_);
            runtime::Err().Set(*v->erreurDisque);
            framework::AfficheErreur(QStringLiteral("Dossier ") + libelleOrigine_);
            return false;
        }
        if (v->refus.isEmpty())
            continue;
        framework::Message(v->refus, QStringLiteral("Dossier ") + libelleOrigine_);
        framework::DonneFocus(saisie_(0));
        return false;
    }
    return true;
}

bool FrmMenu::controleFrancs()
{
    QString base;
    if (libelleOrigine_.contains(QStringLiteral("Solane"), Qt::CaseInsensitive))
        base = QStringLiteral("TecmoSol.mdb");
    else if (libelleOrigine_.contains(QStringLiteral("FORTEMAN"), Qt::CaseInsensitive) ||
             libelleOrigine_.contains(QStringLiteral("Plenar"), Qt::CaseInsensitive))
        base = QStringLiteral("Fortem.mdb");
    else if (libelleOrigine_.contains(QStringLiteral("QOR"), Qt::CaseInsensitive) ||
             libelleOrigine_.contains(QStringLiteral("Vantor"), Qt::CaseInsensitive))
        base = QStringLiteral("Tecmo.mdb");
    if (base.isEmpty())
        return true;
    // A base the engine cannot open (not a database, damaged) is named under the field's title,
    // so that the user knows why the field keeps the focus.
    std::unique_ptr<dao::Database> db;
    const QString chemin =
        files::ResolveNoCase(saisie_(0).Value() + QLatin1Char('/') + base);
    // A copy made here for this check alone goes with it; the full validation's stays for the
    // run.
    const bool copieDeLaValidation =
        QFileInfo::exists(DossierBasesLues(state_) + QFileInfo(chemin).fileName());
    QString lue;
    const auto oublieCopie = [&] {
        if (!copieDeLaValidation && !lue.isEmpty() && lue != chemin)
            QFile::remove(lue);
    };
    try {
        lue = BaseLue(state_, chemin);
        db = OuvreBaseEnLecture(lue);
    } catch (const runtime::Error &e) {
        runtime::Err().Clear();
        oublieCopie();
        if (framework::EstErreurDisque(e.number())) {
            runtime::Err().Set(e);
            framework::AfficheErreur(QStringLiteral("Dossier ") + libelleOrigine_);
            return false;
        }
        framework::Message(TexteBaseIllisible(base, e.description()),
                           QStringLiteral("Dossier ") + libelleOrigine_);
        framework::DonneFocus(saisie_(0));
        return false;
    }
    if (!db)
        return true;
    const bool francs = DossierEnFrancs(*db, libelleOrigine_);
    framework::FermeBase(db);
    oublieCopie();
    if (francs)
        framework::Message(TexteDossierEnFrancs);
    return !francs;
}

// ---- Field events

void FrmMenu::Saisie_Valide(int index)
{
    // While a message box or another window is up, or a run uses the fields, or the source files
    // are being checked, nothing is checked.
    if (!isActiveWindow() || runEnCours_ || enVerification == this)
        return;
    if (!ControleSaisie(qint16(index))) {
        try {
            framework::DonneFocus(saisie_(index));
        } catch (const runtime::Error &) {
            runtime::Err().Clear();
        }
    }
}

void FrmMenu::Saisie_GotFocus(int index)
{
    if (!isActiveWindow())
        return;
    switch (index) {
    case 0:
        AideLig(QStringLiteral("F4 : recherche du dossier de ") + libelleOrigine_ +
                QStringLiteral(" à convertir"));
        break;
    case 1:
        AideLig(QStringLiteral("F4 : recherche du répertoire des données de ") +
                libelleDestination_);
        break;
    case 2: AideLig(QStringLiteral("Saisie du dossier à créer")); break;
    default: break;
    }
}

void FrmMenu::Saisie_Recherche(int index)
{
    if (index != 0 && index != 1)
        return;
    forms::StdSais &champ = saisie_(index);
    QString dossier, nom, extension;
    framework::DecoupeChemin(champ.Value(), dossier, nom, extension);
    if (extension.isEmpty())
        dossier += nom;

    ParametresRecherche &reglages = reglagesComDlg_;
    reglages.DossierInitial = !dossier.isEmpty() && framework::FichierExiste(dossier)
                                  ? dossier
                                  : files::DriveToHome(QStringLiteral("C:\\"));
    const QString &libelle = index == 0 ? libelleOrigine_ : libelleDestination_;
    if (const auto p = ParametresDeRecherche(index, libelle)) {
        reglages.NomFichier = p->NomFichier;
        reglages.Filtre = p->Filtre;
        reglages.Titre = p->Titre;
    }
    if (!comDlg_)
        return;
    const QString choisi = comDlg_->Ouvre(this, reglages);
    framework::DecoupeChemin(choisi, dossier, nom, extension);
    if (choisi.isEmpty() || dossier.isEmpty())
        return;
    const QString fichier =
        extension.isEmpty() ? dossier + nom : dossier + nom + QLatin1Char('.') + extension;
    if (!framework::FichierExiste(fichier))
        return;
    if (dossier.size() > 1 && dossier.endsWith(QLatin1Char('/')))
        dossier.chop(1);
    champ.SetValue(dossier);
}

} // namespace workbench
