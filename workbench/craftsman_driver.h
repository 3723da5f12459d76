#pragma once

// The conversion of a craftsman-family (Solane) company file into Edition Solane V9, Plenar V9
// or Vantor V9. The destination edition's template is laid into the new company folder (for
// Vantor V9 into the staging folder, delivered at the end), then the main window's own step
// sequence counts each step's source table into the grid and runs the step: a craftsman
// conversion, a whole-table copy by one append statement, or nothing.

#include "framework/run_state.h"
#include "platform/dao/dao.h"
#include "workbench/driver_host.h"

#include <QString>

namespace workbench
{

/// The suffix of the craftsman driver's error title (after the window's caption).
inline const QString SuffixeTitreSolane = QStringLiteral(" - (TP)");

/// The step sequence of the craftsman path over the open bases: names each step's source table
/// for the source edition, counts it into the grid (NbTot), runs the step's operation for
/// state.CodeDestination and shows the step's status picture. Steps without a table show 0 and
/// 0. True when every step was visited or the stop flag ended the walk; False after an error,
/// which is shown under "Estimation", or once a step has shown an error of the disk
/// (framework::EstErreurDisque), which every later step would meet again (the later steps are
/// not run).
bool ConvertitTablesSolane(framework::RunState &state, DriverHost &host, dao::Database &DbSrc,
                           dao::Database &DbDst);

/// Runs the whole conversion for the values host.Valeurs() holds and ends with its message:
/// "i#La conversion est terminée." with both folders only when the company file was built and
/// delivered (and the sub-folders copied when asked); TexteConversionInterrompue after a stop
/// (a staged Vantor V9 file is not delivered; an Edition Solane V9 or Plenar V9 folder keeps
/// what was converted); after a failure, the error alone, and the new company folder the run
/// made is removed; a file built in the data folder that an error of the disk (a full disk)
/// kept from being made then ends with the message that the conversion did not happen, as a
/// staged file's failed delivery does. The source base is only read.
void ConvertitDossierSol(framework::RunState &state, DriverHost &host);

} // namespace workbench
