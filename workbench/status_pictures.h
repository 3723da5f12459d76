#pragma once

// The pictures a step's row shows once the step has run, drawn by the program itself: a dark
// blue tick (complete), a silver tick (partly converted) and a red cross (nothing converted),
// each 15 by 15 pixels on white.

#include "workbench/step_table.h"

#include <QPixmap>
#include <QString>

namespace workbench
{

/// The side of a status picture, in pixels.
inline constexpr int TailleImageStatut = 15;

/// The picture of that name among the program's own: "COMPLET", "PARTIEL" or "AUCUN" (without
/// regard to case); a null picture for any other name.
QPixmap ImageRessource(const QString &nom);

/// The picture of a step's status.
QPixmap ImageStatut(StatutEtape statut);

} // namespace workbench
