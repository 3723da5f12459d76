#pragma once

// FrmMenu, the converter's one window: the choice of the source and destination editions, the
// three entry fields and their checks, the option boxes, the buttons that start a conversion and
// the step grid with its progress members. Loading it starts the converter; unloading it ends
// the converter. It owns the run state that the drivers and the conversions share, and serves
// the drivers as their host.

#include "framework/run_state.h"
#include "platform/forms/control_array.h"
#include "platform/forms/controls.h"
#include "platform/forms/form.h"
#include "workbench/driver_host.h"
#include "workbench/edition_tables.h"
#include "workbench/folder_search.h"
#include "workbench/instance_lock.h"

#include <QString>
#include <QTimer>

#include <ctime>
#include <memory>
#include <optional>
#include <vector>

class QFrame;
class QLabel;
class QProgressBar;

namespace framework
{
class frmAPropos;
}

namespace workbench
{

class GrilleEtapes;

/// The window's caption, which never changes; its questions are asked under it.
inline const QString CaptionMenu = QStringLiteral("Convertisseur Velmar Orvedra");

/// The questions of a close request: idle (or after a stop), and during a step-by-step run.
inline const QString TexteQuestionSortie =
    QStringLiteral("?#Confirmez-vous la sortie du convertisseur ?");
inline const QString TexteQuestionArret =
    QStringLiteral("?#Confirmez-vous l'arrêt de la conversion ?");
inline const QString BoutonsOuiNon = QStringLiteral("&Oui;+-&Non");
/// The question of the validation button.
inline const QString TexteQuestionConversion =
    QStringLiteral("?#Confirmez-vous la conversion des données ?");

/// The refusal of a second instance, in the platform's own message box.
inline const QString TexteApplicationActive =
    QStringLiteral("Application encore active !\nVous ne pouvez pas charger deux applications "
                   "sur le même poste.");

/// The main window.
class FrmMenu final : public forms::Form, public framework::Progress, public DriverHost
{
    Q_OBJECT
public:
    /// `ligneCommande`: the command line after the program's name ("/REGAPPLI" ends the
    /// converter as it loads).
    explicit FrmMenu(QString ligneCommande = LigneDeCommande());
    ~FrmMenu() override;
    FrmMenu(const FrmMenu &) = delete;
    FrmMenu &operator=(const FrmMenu &) = delete;

    /// The application's arguments after the program's name, joined by blanks.
    static QString LigneDeCommande();

    /// The converter's shared state; state.FrmMenu is this window.
    framework::RunState &State() { return state_; }
    const framework::RunState &State() const { return state_; }

    // ---- Public members, in the order of the window's interface.

    /// Builds the two edition tables (22 source rows, 3 destination rows).
    void InitTabCorresp();
    /// Moves the progress bar to the percentage of `Valeur` in `Total`: 0 for a total of 0,
    /// rounded down, at most 100.
    void SetProgress(qint32 Valeur, qint32 Total) override;
    /// Writes step `NumEtape`'s converted count into its row and the step table, then lets the
    /// window process its pending events. Raises 9 for a step outside 1 to 33.
    void NbConvertis(qint16 NumEtape, qint32 n) override;
    /// The step's count of existing and of converted records. Raise 9 outside 1 to 33.
    qint32 NbTot(qint16 NumEtape) override;
    qint32 NbConv(qint16 NumEtape) override;

    /// The quit question, or during a step-by-step run the stop question (which only raises the
    /// stop flag). True when the window may close.
    bool ConfirmeSortie();

    // ---- What the drivers use (DriverHost).
    ValeursValidees Valeurs() const override;
    QString Caption() const override { return windowTitle(); }
    void AideLig(const QString &texte) override;
    void DebutConversion() override;
    void FinConversion() override;
    void SetConversionEnCours(bool enCours) override;
    /// Resets the grid and the step table for a run, rebuilding them when GrilleARefaire is
    /// set. `compter` false: every "Existants" cell holds a blank and the bar stays at 0; true:
    /// each count starts at 0 and the contractor source is counted (CompteTablesFortem on
    /// state.BaseSource and state.BaseCible). False when that counting failed.
    bool PrepareGrilleEtapes(bool compter) override;
    void SetGrilleARefaire() override;
    void ReconstruitGrille() override;
    void VideCodeDossier() override;
    void SelectionneEtape(qint16 step) override;
    void AfficheEtapeSansTable(qint16 step) override;
    void AfficheStatut(qint16 step, StatutEtape statut) override;
    void SauveParametres() override;
    void SetVerrouGrille(bool locked) override;
    void AfficheExistants(qint16 step, qint32 count) override;
    void AfficheConvertis(qint16 step, qint32 count) override;
    void DoEvents() override;
    void ParqueCurseur() override;

    // ---- Controls.
    forms::StdSais &Origine() const { return *origine_; }
    forms::StdSais &Destination() const { return *destination_; }
    /// 0 the source company folder, 1 the destination data folder, 2 the code to create.
    forms::ControlArray<forms::StdSais> &Saisie() { return saisie_; }
    /// 0 "&Quitter;Ech", 1 "&Valider;F2", 2 the help button ";F1".
    forms::ControlArray<forms::StdBout> &Bouton() { return bouton_; }
    forms::StdBout &APropos() const { return *aPropos_; }
    forms::StdLabel &TexteOrig() const { return *texteOrig_; }
    forms::StdLabel &TexteDest() const { return *texteDest_; }
    forms::StdLabel &TexteNomSoc() const { return *texteNomSoc_; }
    forms::StdCoche &CopieSsDossier() const { return *copieSsDossier_; }
    forms::StdCoche &CopieInfoRev() const { return *copieInfoRev_; }
    forms::StdCoche &CopieDico() const { return *copieDico_; }
    forms::StdCoche &CopieCedex() const { return *copieCedex_; }
    /// The help line at the foot of the window.
    forms::StdLabel &AideLig() const { return *aideLig_; }
    GrilleEtapes &Grid() const { return *grid_; }
    QProgressBar &ProgressBar() const { return *progressBar_; }
    QFrame &Pan3D() const { return *pan3D_; }
    QLabel &PanTitre(int index) const { return *panTitre_.at(size_t(index)); }
    /// The file-open dialog of the F4 search (ComDlg); replaced by tests.
    void SetComDlg(std::unique_ptr<DialogueOuverture> dialogue);
    /// The clock that paces a run's yields and paints, in milliseconds: the coarse monotonic
    /// clock unless a test (or a benchmark under a slow profiler) gives its own; null gives the
    /// coarse one back. The pacing starts afresh on the new clock.
    using Horloge = qint64 (*)();
    void SetHorloge(Horloge horloge);

    // ---- The window's own state.
    const QString &LibelleOrigine() const { return libelleOrigine_; }
    const QString &LibelleDestination() const { return libelleDestination_; }
    const std::vector<LigneCorresp> &TabOrigine() const { return tabOrigine_; }
    const std::vector<LigneCorresp> &TabDestination() const { return tabDestination_; }
    bool ConversionEnCours() const { return conversionEnCours_; }
    bool GrilleARefaire() const { return grilleARefaire_; }
    bool VerrouGrille() const;
    bool CedexAverti() const { return cedexAverti_; }
    qint16 TwipsParPixel() const { return twipsParPixel_; }
    /// True from DebutConversion to FinConversion.
    bool RunEnCours() const { return runEnCours_; }

signals:
    /// The window has unloaded: the converter ends.
    void Ferme();

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void Form_KeyDown(int &keyCode, int shift) override;
    void Form_KeyPress(int &keyAscii) override;
    void Form_QueryUnload(bool &cancel, int unloadMode) override;
    void Form_Unload(bool &cancel) override;

private:
    // Design and edition choice (main_window.cpp).
    void dessine();
    void Origine_Choix();
    void AfficheChoixEditions();
    void refuseSecondeInstance();

    // Saved choices (saved_choices.cpp).
    void ChargeParametres();

    // Entry fields (entry_validation.cpp).
    bool ControleSaisie(qint16 index);
    bool controleOrigine();
    bool controleDonnees(const QString &donnees);
    bool controleCode(const QString &donnees);
    bool controleIntegrite();
    bool controleFrancs();
    void Saisie_Valide(int index);
    void Saisie_GotFocus(int index);
    void Saisie_Recherche(int index);

    // Step grid (step_grid.cpp).
    void InitGrilleEtapes();
    void disposeGrille();
    void etapeValide(qint16 step) const;
    /// Serves the window's events, at most every IntervalleCession: called at every record, it
    /// mostly only reads the clock, inline.
    void cede()
    {
        const qint64 maintenant = horloge_();
        if (derniereCession_ >= 0 && maintenant - derniereCession_ < IntervalleCession)
            return;
        sers(maintenant);
    }
    void sers(qint64 maintenant);
    /// Milliseconds of the coarse monotonic clock, which costs a fifth of the precise one; its
    /// grain of a few milliseconds is finer than the pacing needs.
    static qint64 horlogeSysteme()
    {
        timespec t{};
        clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
        return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
    }
    /// Lets the count cells written meanwhile and the bar, when it has moved, paint at the next
    /// turn of the event loop; `finDeRun`: the run has stopped yielding, the bar stays enabled.
    void peint(bool finDeRun);

    // Buttons and options (validation_button.cpp).
    void Bouton_Click(int index);
    void valide();
    void lanceDriver();
    void APropos_Click();
    void CopieCedex_Click();
    void CopieBaseCedex();
    void CopieDictionnaire();
    void CopieInfosRevendeur();
    void copieOptionnelle(const QStringList &fichiers);

    framework::RunState state_;
    const QString ligneCommande_;
    VerrouInstance verrou_;

    std::vector<LigneCorresp> tabOrigine_;
    std::vector<LigneCorresp> tabDestination_;
    QString libelleOrigine_;
    QString libelleDestination_;
    qint16 twipsParPixel_ = 15;
    bool conversionEnCours_ = false;
    bool grilleARefaire_ = false;
    bool cedexAverti_ = false;

    // A validation click is under way: a second one (an auto-repeated F2) is refused.
    bool clicEnCours_ = false;
    bool runEnCours_ = false;
    // A close was confirmed during a copy run: the window goes once the driver has returned.
    bool fermetureDemandee_ = false;
    // What the validation fixed for the run it starts.
    std::optional<ValeursValidees> valeurs_;
    // Enabled states that DebutConversion changed, put back by FinConversion.
    std::vector<std::pair<forms::Control *, bool>> etatsAvantRun_;

    forms::StdCarre *cadreOrigine_;
    forms::StdCarre *cadreDestination_;
    forms::StdCarre *cadreOptions_;
    forms::StdSais *origine_;
    forms::StdSais *destination_;
    forms::StdLabel *texteOrig_;
    forms::StdLabel *texteDest_;
    forms::StdLabel *texteNomSoc_;
    forms::ControlArray<forms::StdSais> saisie_;
    forms::ControlArray<forms::StdBout> bouton_;
    forms::StdBout *aPropos_;
    forms::StdCoche *copieSsDossier_;
    forms::StdCoche *copieInfoRev_;
    forms::StdCoche *copieDico_;
    forms::StdCoche *copieCedex_;
    QFrame *pan3D_;
    std::vector<QLabel *> panTitre_;
    QFrame *panProgress_;
    QProgressBar *progressBar_;
    GrilleEtapes *grid_;
    QFrame *panMessage_;
    forms::StdLabel *aideLig_;
    // Paces the event loop and the grid's and the bar's painting during a run (see cede()).
    static constexpr int IntervalleCession = 10;  // ms between two yields
    static constexpr int IntervallePeinture = 40; // ms between two paints
    QTimer peinture_; // paints once the run has stopped yielding
    qint64 derniereCession_ = -1; // ms of the coarse clock; -1 before the first yield
    qint64 dernierePeinture_ = -1;
    qint32 barrePeinte_ = -1; // the bar's value when it was last allowed to paint
    qint32 barreMontre_ = -1; // the bar's value, followed without asking the bar at each record
    Horloge horloge_ = &horlogeSysteme;
    std::unique_ptr<DialogueOuverture> comDlg_;
    // The dialog keeps its file name, filter and title from one search to the next.
    ParametresRecherche reglagesComDlg_;
    std::unique_ptr<framework::frmAPropos> aProposForm_;
};

} // namespace workbench
