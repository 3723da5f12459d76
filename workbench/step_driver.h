#pragma once

// The step-by-step conversion of a contractor company file into Vantor V9. The Vantor V9
// template is staged in the program folder's Qor/ folder, the 33 steps convert the source into
// the staged base one after the other, the staged base is cleaned of its links to accounting,
// payroll and the financial module, and the staged files are delivered into the new company
// folder. The source company file is only ever copied from.

#include "framework/run_state.h"
#include "workbench/driver_host.h"

#include <QString>

namespace workbench
{

/// A delivery that failed: the first text, the cause on its own line, then the second.
inline const QString TexteCopieImpossible =
    QStringLiteral("!# Copie impossible de la base de donnée vers le repertoire de destination!");
inline const QString TexteConversionAnnulee = QStringLiteral("@@Conversion annulée.");

/// The suffix of the step-by-step driver's error title (after the window's caption).
inline const QString SuffixeTitreEtapes = QStringLiteral(" - (T)");

/// Statements that cut the staged Vantor V9 base from the accounting, payroll and financial
/// module of the source's installation, run in this order once every step has run.
extern const char *const NettoyageEtapes[4];

/// Prepares the staging folder state.RepTravailQor: created when missing, emptied, then given
/// the Vantor V9 template (Tecmo.mdb, Tecmo.dat, PrmEdt.Mdb, Date.Mdb from state.RepBaseQor, all
/// four required) and the source's LogoSte.bmp when it has one; then opens the staged Tecmo.mdb
/// as state.BaseCible. True when all that was done; otherwise False with the error that stopped
/// it as the current error (runtime::Err()), nothing shown.
bool CreeDossiersTravail(framework::RunState &state, DriverHost &host);

/// Closes state.BaseCible and state.BaseSource, then, unless `Interrompu`, delivers the staged
/// company file into the new company folder (created when missing) and empties the staging
/// folders in every case. Vantor V9 (destination 23): Tecmo.mdb, Ste.dat, PrmEdt.Mdb and
/// Date.Mdb are required, "ste.ini" becomes "Ste.ini" and LogoSte.bmp are delivered when staged;
/// Qor/ and EdxWin/ are emptied. Plenar V9 (22) from a Solane V1 source: whatever of Fortem.mdb,
/// PrmEdt.Mdb, Date.Mdb, Ste.ini, Ste.dat and LogoSte.bmp was staged in Fortem/, which is
/// emptied. Other destinations: only the bases are closed. A destination base whose last records
/// could not be saved at its close shows that error under TitreConversion (not when it is an
/// error of the disk and `ErreurDisqueAffichee`: the run has shown one already), is not
/// delivered and gives False. A delivery that fails (a required file missing, a copy refused)
/// shows TexteCopieImpossible, its cause and TexteConversionAnnulee under TitreConversion,
/// removes what it delivered (the folder too when it made it) and gives False; otherwise True.
bool FinaliseDossier(framework::RunState &state, DriverHost &host, bool Interrompu,
                     bool ErreurDisqueAffichee = false);

/// Runs the step-by-step conversion for the values host.Valeurs() holds: stages the template,
/// closes state.BaseSource and opens a copy of the source base made in the staging folder
/// (read only) in its place, clears the stop flag, counts the source (host.PrepareGrilleEtapes),
/// runs the steps with their status pictures, cleans the staged base, delivers it and copies the
/// source's own sub-folders when asked. Ends with "i#La conversion est terminée." only when all of
/// that succeeded; with TexteConversionInterrompue after a stop (nothing delivered); at the first
/// error of the disk a step shows (framework::EstErreurDisque), with no later step run and
/// nothing more shown; otherwise after showing the error (a staging, step-driver or sub-folder
/// error under the caption and SuffixeTitreEtapes, a counting error under "Estimation", a
/// delivery error as FinaliseDossier says). On every exit the bases are closed, the staging
/// folders emptied, no partial company folder is left, the window is given back (FinConversion)
/// and the choices are saved.
void ConversionEtapes(framework::RunState &state, DriverHost &host);

} // namespace workbench
