#pragma once

// Which source table stands behind each conversion step, and how many records it holds. Before a
// run the counting names every step's table for the source family (and, for contractor files,
// the data version) and shows the counts in the "Existants" column; after a same-family copy it
// counts the new company file into the "Convertis" column. The contractor counting also creates
// in the destination the tables that old company files lack.

#include "framework/run_state.h"
#include "platform/dao/dao.h"

#include <QString>

namespace workbench
{

/// What the counting shows on the main window's step grid. Without one the counting fills the
/// step table only.
class CountingGrid
{
public:
    virtual ~CountingGrid() = default;
    /// VerrouGrille: set while code moves the grid's cursor.
    virtual void SetVerrouGrille(bool locked) = 0;
    /// Existants pass on step `step`'s row (made current): column 1 shows `count`, column 2 is
    /// emptied and the status picture removed.
    virtual void AfficheExistants(qint16 step, qint32 count) = 0;
    /// Convertis pass on step `step`'s row (made current): column 2 shows `count` and the
    /// status picture is COMPLET.
    virtual void AfficheConvertis(qint16 step, qint32 count) = 0;
    /// Lets the window process its pending events, where the stop question can be answered.
    virtual void DoEvents() = 0;
    /// Parks the cursor: row 0 current and first visible, column 4.
    virtual void ParqueCurseur() = 0;
};

/// The title under which a counting error is shown.
inline const QString TitreEstimation = QStringLiteral("Estimation");

/// True when table `NomTable` of `Db` can be opened; never raises, shows nothing.
bool TableExiste(dao::Database &Db, const QString &NomTable);

/// Contractor file into Vantor V9, Existants pass on the source base `DbSrc`. Names the steps'
/// tables by state.VersionOrigine: below 13000 the old payment tables (ModeReglement, Journaux,
/// Echeance, Lien, Reglement), from 13000 the financial module's (FinancModeReg,
/// FinancEcheancier) and Journaux, Lien, Reglement only when the source has them; no table for
/// steps 13, 19 and 20 below 40000, 22 below 50000, and 24. Step 31 counts the follow-ups: one
/// per code of SuiviConso, one per code of SuiviMo, one per job site in neither. Once steps 10,
/// 28 and 29 are counted, BqRemise (when the destination has no Journaux table), Lien and
/// Reglement are created in `DbDst` where missing and step 10's table becomes "BqRemise".
/// Adds each count to NbTot and sets NbConv to 0 (the grid must have been reset). True when
/// every step was counted or the stop flag ended the loop; False after an error, which is shown
/// under TitreEstimation.
bool CompteTablesFortem(framework::RunState &state, dao::Database &DbSrc, dao::Database &DbDst,
                        CountingGrid *grille = nullptr);

/// Small-business file copied into Vantor V9: names the steps' tables of `Db` and counts them,
/// into NbTot (Existants, `PasseExistants`) or NbConv (Convertis, each row then shown complete).
/// Steps 11 and 12 count the articles and the works of ElementDef; step 31 adds the labour
/// follow-up (SuiviMO) to the consumption follow-up. Result as CompteTablesFortem.
bool CompteTablesQor(framework::RunState &state, dao::Database &Db, bool PasseExistants = false,
                     CountingGrid *grille = nullptr);

/// Contractor file copied into Plenar V9: as CompteTablesQor with the contractor tables. When it
/// succeeds it leaves VerrouGrille set and the cursor on the last counted row, for its caller
/// to release.
bool CompteTablesFortemPlenar(framework::RunState &state, dao::Database &Db,
                              bool PasseExistants = false, CountingGrid *grille = nullptr);

} // namespace workbench
