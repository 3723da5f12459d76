#pragma once

// How the validation and the drivers read the databases of the source company file: each where
// it lies through a connection that cannot write it, or, where SQLite could not read it so (a
// log beside it, WAL mode, a dead writer's journal), through one copy made for the run that
// holds its committed records. The source's files are only read either way.

#include "framework/run_state.h"
#include "platform/dao/dao.h"

#include <QString>

#include <memory>

namespace workbench
{

/// The folder of the run's copies of source databases, in the program folder.
QString DossierBasesLues(const framework::RunState &state);

/// The file through which the source database `chemin` is read: the run's copy when one was
/// made; else the file itself when it reads where it lies (dao::ReadsInPlace); else a copy made
/// now in DossierBasesLues. Raises 61 "Disque plein" naming that folder when its disk is full,
/// the engine's errors otherwise. Safe on any thread for distinct files.
QString BaseLue(const framework::RunState &state, const QString &chemin);

/// Removes the run's copies; none of them may be open.
void OublieBasesLues(const framework::RunState &state);

/// Opens a source database (or its copy) to leave it as it is: for reading, through a
/// connection that cannot write it.
std::unique_ptr<dao::Database> OuvreBaseEnLecture(const QString &path);

} // namespace workbench
