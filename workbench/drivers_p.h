#pragma once

// Helpers shared by the conversion drivers.

#include "framework/run_state.h"
#include "platform/dao/dao.h"
#include "workbench/source_reading.h"

#include <QString>

#include <memory>

namespace workbench
{

/// The folder without its final "/" (the root stays "/").
QString SansSeparateurFinal(const QString &folder);

/// Removes a company folder that the run made, with all it holds; a symbolic link inside is
/// removed, never followed. Errors are ignored: what cannot be removed stays.
void SupprimeDossierCree(const QString &folder);

/// The hidden folder beside the new company folder `nouveau` in which a driver makes it, so that
/// a run that dies leaves no half-made company folder: "<data folder>/.<code>.new/".
QString DossierEnCours(const QString &nouveau);

/// Makes the hidden folder of `nouveau` afresh (what a dead run left there is removed first) and
/// returns it. Errors reach the caller.
QString PrepareDossierEnCours(const QString &nouveau);

/// Renames the complete hidden folder `enCours` into `nouveau`. Raises 58 when `nouveau` exists,
/// 61 when the disk is full, 75 when it cannot otherwise.
void MetDossierEnPlace(const QString &enCours, const QString &nouveau);

/// Moves the progress bar through state.FrmMenu, when the run has one.
void MetProgression(framework::RunState &state, qint32 valeur, qint32 total);

} // namespace workbench
