#include "conversions/solane/single_tables.h"

#include "conversions/fortem_qor/conversion_frame.h"
#include "conversions/solane/craftsman_conversions.h"
#include "conversions/solane/table_copy_statement.h"
#include "framework/dao_routines.h"
#include "framework/services.h"
#include "platform/runtime/errors.h"
#include "toolkit/record_copy.h"

#include <memory>

namespace solane
{

namespace
{

/// The walk once both tables are open; the engine's errors other than a duplicate key reach
/// the caller. False when a record copy fails.
bool parcourt(const CopieParEnregistrement &copie, dao::Recordset &src, dao::Recordset &dst,
              qint16 NumEtape, framework::RunState &state)
{
    fortem_qor::Progression progression(state, NumEtape);
    if (framework::TableVide(&src)) {
        progression.SourceVide();
        if (copie.Cloture && copie.ClotureSiSourceVide)
            copie.Cloture();
        return true;
    }
    src.MoveFirst();
    // The stop flag is raised inside NbConvertis; tested before each record, it leaves every
    // record either wholly written or not begun.
    while (!src.EOF() && !state.ConversionInterrompue) {
        bool enregistre = false;
        try {
            dst.AddNew();
            if (!toolkit::CopieEnreg(src, dst))
                return false;
            if (copie.Regles)
                copie.Regles(dst);
            framework::MiseAJour(dst);
            if (copie.ApresEnregistrement)
                copie.ApresEnregistrement();
            enregistre = true;
        } catch (const runtime::Error &e) {
            if (e.number() != fortem_qor::CleEnDouble)
                throw;
            fortem_qor::AbandonneSaisie({&dst});
        }
        if (copie.ProgressionAvantCompte) {
            if (enregistre) {
                progression.Avance();
                progression.Converti();
            }
        } else {
            if (enregistre)
                progression.Converti();
            progression.Avance();
        }
        src.MoveNext();
    }
    if (copie.Cloture)
        copie.Cloture();
    return true;
}

} // namespace

bool CopieTableSol(const CopieParEnregistrement &copie, qint16 NumEtape, dao::Database &DbSrc,
                   dao::Database &DbDst, framework::RunState &state)
{
    std::unique_ptr<dao::Recordset> src;
    std::unique_ptr<dao::Recordset> dst;
    bool resultat = false;
    try {
        src = framework::OuvreTable(DbSrc, {runtime::Variant(copie.Table)});
        dst = framework::OuvreTable(DbDst, {runtime::Variant(copie.Table)});
        resultat = parcourt(copie, *src, *dst, NumEtape, state);
    } catch (const runtime::Error &e) {
        runtime::Err().Set(e);
        framework::AfficheErreur(copie.Titre);
        resultat = false;
    }
    framework::FermeTable(dst);
    framework::FermeTable(src);
    return resultat;
}

namespace
{

void calculEuro(dao::Recordset &dst)
{
    dst.Fields(QStringLiteral("CalculEuro")).SetValue(true);
}

} // namespace

bool CopieTextesStdSolEuro(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                           framework::RunState &state)
{
    CopieParEnregistrement copie;
    copie.Titre = TitreTextesStandards;
    copie.Table = QStringLiteral("ElementTxtStd");
    copie.Regles = calculEuro;
    // The step sequence carries the lines and criteria itself for this edition.
    return CopieTableSol(copie, NumEtape, DbSrc, DbDst, state);
}

bool CopieTextesStdSol(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                       framework::RunState &state)
{
    CopieParEnregistrement copie;
    copie.Titre = TitreTextesStandards;
    copie.Table = QStringLiteral("ElementTxtStd");
    copie.Cloture = [&] {
        RequeteCopieTable(DbSrc, DbDst, QStringLiteral("ElementTxtStdLig"));
        RequeteCopieTable(DbSrc, DbDst, QStringLiteral("ElementTxtStdCrit"));
    };
    return CopieTableSol(copie, NumEtape, DbSrc, DbDst, state);
}

bool CopieClientsSol(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                     framework::RunState &state)
{
    CopieParEnregistrement copie;
    copie.Titre = TitreClients;
    copie.Table = QStringLiteral("Client");
    copie.Regles = calculEuro;
    // The new editions post every customer under a 411 account of their own.
    copie.Cloture = [&] { DbDst.Execute(RequeteComptesClients); };
    return CopieTableSol(copie, NumEtape, DbSrc, DbDst, state);
}

bool CopieAcomptesSol(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                      framework::RunState &state)
{
    CopieParEnregistrement copie;
    copie.Titre = TitreAcompte;
    copie.Table = QStringLiteral("Acompte");
    copie.ProgressionAvantCompte = true;
    copie.Cloture = [&] { RequeteCopieTable(DbSrc, DbDst, QStringLiteral("AcompteDocAsso")); };
    copie.ClotureSiSourceVide = true;
    return CopieTableSol(copie, NumEtape, DbSrc, DbDst, state);
}

} // namespace solane
