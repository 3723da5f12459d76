#pragma once

// Helpers shared by the conversion drivers.

#include "framework/run_state.h"
#include "framework/services.h"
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

/// Renames the complete hidden folder `enCours` into `nouveau`, its entries and its new name put
/// on the disk, so that a power loss after it keeps the company. Raises 58 when `nouveau` exists,
/// 61 when the disk is full, 75 when it cannot otherwise; a failure leaves `enCours` as it was.
void MetDossierEnPlace(const QString &enCours, const QString &nouveau);

/// Moves the progress bar through state.FrmMenu, when the run has one.
void MetProgression(framework::RunState &state, qint32 valeur, qint32 total);

/// The message of a run whose company file could not be made or delivered: TexteCopieImpossible,
/// the cause on its own line and TexteConversionAnnulee, under TitreConversion.
void AnnonceConversionAnnulee(const QString &cause);

/// The cause that AnnonceConversionAnnulee gives for the error of the disk that `veille` saw
/// first: a full disk, the engine's (3026) as the files' (61), is "Disque plein"; another error
/// of the disk keeps its own description.
QString CauseErreurDisque(const framework::VeilleDisque &veille);

} // namespace workbench
