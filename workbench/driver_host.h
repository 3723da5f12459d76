#pragma once

// What the conversion drivers and the eligibility analysis need of the main window. The window
// implements it (together with the progress members, framework::Progress, which the drivers
// reach through state.FrmMenu); tests implement a recording stand-in. A driver never reaches
// into the window otherwise.

#include "workbench/source_tables.h"
#include "workbench/step_table.h"

#include <QString>

namespace workbench
{

/// The title of the drivers' end messages and questions.
inline const QString TitreConversion = QStringLiteral("Conversion");
/// The end message of a run stopped by the user.
inline const QString TexteConversionInterrompue =
    QStringLiteral("!#La conversion a été interrompue.");
/// The end message of a finished run: "i#La conversion est terminée.@@Le dossier <source> a
/// été@converti en <destination>".
QString TexteConversionTerminee(const QString &source, const QString &destination);

/// What the validation fixed for one run: the texts of the three entry fields, the letters
/// chosen in the two edition lists and the sub-folder option. Folders come without a final "/".
struct ValeursValidees {
    QString DossierOrigine;      ///< Saisie(0): the source company folder
    QString DossierDonnees;      ///< Saisie(1): the destination data folder
    QString CodeDossier;         ///< Saisie(2): the code of the company file to create
    QString LettreOrigine;       ///< letter of the source edition in the Origine list
    QString LettreDestination;   ///< letter of the destination edition in the Destination list
    bool CopieSsDossier = false; ///< "Copier les sous-dossiers" ticked
};

/// The new company folder of a run, ending with "/": the data folder, "/" and the code.
QString NouveauDossier(const ValeursValidees &valeurs);

/// The main window as the drivers see it. The counting members (grid lock, counts, DoEvents,
/// parking the cursor) come from CountingGrid.
class DriverHost : public CountingGrid
{
public:
    /// The values the validation fixed for the run being started.
    virtual ValeursValidees Valeurs() const = 0;
    /// The window's caption, "Convertisseur Velmar Orvedra": the drivers' error titles begin
    /// with it.
    virtual QString Caption() const = 0;

    /// Shows `texte` on the help line at once, even inside a long loop.
    virtual void AideLig(const QString &texte) = 0;

    /// A run starts: the validation button, the two lists, the entry fields and the option boxes
    /// are disabled, so that nothing the run reads changes and no second run can start; the
    /// mouse pointer is the hourglass.
    virtual void DebutConversion() = 0;
    /// The run has ended, whatever way: everything DebutConversion disabled is enabled again and
    /// the mouse pointer is back to normal. Called once per DebutConversion.
    virtual void FinConversion() = 0;

    /// ConversionEnCours, set by the step-by-step driver for the length of its steps: while it is
    /// set, a close request asks the stop question and only raises state.ConversionInterrompue.
    /// During a same-family copy it is not set; a close confirmed then should raise
    /// state.ConversionInterrompue and close the window only once the driver has returned: the
    /// driver sees the flag after its counts, removes its partial company folder and ends.
    virtual void SetConversionEnCours(bool enCours) = 0;

    /// Resets the step grid and the step table for a new run (rebuilt from their defaults when
    /// the grid must be rebuilt) and, when `compter` is true, counts the contractor source into
    /// it (CompteTablesFortem on state.BaseSource and state.BaseCible). False when that counting
    /// failed (it has shown the error).
    virtual bool PrepareGrilleEtapes(bool compter) = 0;
    /// GrilleARefaire: the next grid preparation rebuilds the grid and the step table from
    /// their defaults.
    virtual void SetGrilleARefaire() = 0;
    /// Rebuilds the grid and the step table from their defaults at once, as the preparation does
    /// when the grid must be rebuilt (after a discarded company file).
    virtual void ReconstruitGrille() = 0;
    /// Empties the entry field of the company code (after a discarded company file).
    virtual void VideCodeDossier() = 0;

    /// Makes step `step`'s row current with the whole row selected, scrolled into view among
    /// the grid's 15 visible rows.
    virtual void SelectionneEtape(qint16 step) = 0;
    /// A step without a table on this path: its row shows 0 and 0 and no status picture.
    virtual void AfficheEtapeSansTable(qint16 step) = 0;
    /// Shows the status picture of step `step`'s row.
    virtual void AfficheStatut(qint16 step, StatutEtape statut) = 0;

    /// Saves the choices of the run in Migrel.Ini.
    virtual void SauveParametres() = 0;
};

} // namespace workbench
