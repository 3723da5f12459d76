#pragma once

// Same-family copies: a contractor company file into a new Plenar V9 company file, a
// small-business one into a new Vantor V9 company file. The files are copied as they are into the
// new company folder, and the copy is cut from the accounting, payroll and financial module and
// the backups of the source's installation. A small-business copy is kept only when its documents
// pass the eligibility analysis or the user accepts them. The source is only ever read.

#include "framework/run_state.h"
#include "workbench/driver_host.h"

#include <QString>

namespace workbench
{

/// The suffix of the copy drivers' error title (after the window's caption).
inline const QString SuffixeTitreCopie = QStringLiteral(" - (TP)");

/// Statements run on the new company database right after it is copied, in this order.
extern const char *const NettoyageCopie[4];

/// Copies the contractor company file host.Valeurs() names into a new Plenar V9 company file:
/// Ste.dat, PrmEdt.Mdb, Date.Mdb, the company INI (Ste.ini up to Forteman V2, Ste.ini.txt after)
/// as "Ste.ini.txt", the logo as "Logoste.bmp" when there is one, then Fortem.mdb, which is
/// cleaned. The grid shows the source's counts, then the new file's; the progress bar follows
/// the bytes copied; the source's own sub-folders follow when asked. Ends with the finished
/// message; after any error the error is shown under the caption and SuffixeTitreCopie and the
/// new company folder is removed, except an error of the sub-folder copy: the company file is
/// complete by then, and stays, without the finished message. A run that an error of the disk
/// ended (a full disk) then says that the conversion did not happen (AnnonceConversionAnnulee).
/// The help line is emptied at every end. A stop flag raised during the counts
/// (a close confirmed by the user) removes the new company folder and ends without a message.
/// Closes state.BaseSource first; every database is closed and the window given back on every exit.
void CopieDossierFortem(framework::RunState &state, DriverHost &host);

/// As CopieDossierFortem for a small-business company file into Vantor V9 (Tecmo.mdb; Ste.ini up
/// to Qor V2), with the eligibility analysis run on the cleaned copy before it is counted. When
/// the analysis does not keep the copy, the new company folder is removed, the grid rebuilt, the
/// code field emptied, and no message follows.
void ConvertitDossierQor(framework::RunState &state, DriverHost &host);

} // namespace workbench
