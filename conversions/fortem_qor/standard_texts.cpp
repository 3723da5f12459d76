#include "conversions/fortem_qor/standard_texts.h"

#include "conversions/fortem_qor/conversion_frame.h"
#include "framework/dao_routines.h"
#include "framework/services.h"
#include "platform/runtime/errors.h"
#include "toolkit/record_copy.h"

#include <QStringList>

#include <memory>
#include <vector>

namespace fortem_qor
{

namespace
{

using Recordsets = std::vector<std::unique_ptr<dao::Recordset>>;

/// A table copied whole after the main table, and the statements run on the destination base
/// once it is copied.
struct Dependante {
    QString table;
    QStringList requetesApres;
};

enum class Ajout { Enregistre, Refuse, CopieEchouee };

/// Adds the current source record to the destination; a duplicate key drops it. The engine's
/// other errors reach the caller.
Ajout ajoute(dao::Recordset &src, dao::Recordset &dst)
{
    try {
        dst.AddNew();
        if (!toolkit::CopieEnreg(src, dst))
            return Ajout::CopieEchouee;
        framework::MiseAJour(dst);
        return Ajout::Enregistre;
    } catch (const runtime::Error &e) {
        if (e.number() != CleEnDouble)
            throw;
        AbandonneSaisie({&dst});
    }
    return Ajout::Refuse;
}

/// The main loop, then each dependent table, on open recordsets (the main table first in
/// each list). False when a record copy fails; the engine's errors reach the caller.
bool copie(Recordsets &sources, Recordsets &destinations,
           const std::vector<Dependante> &dependantes, qint16 NumEtape, dao::Database &DbDst,
           framework::RunState &state)
{
    Progression progression(state, NumEtape);
    dao::Recordset &src = *sources.front();
    // Dependent rows of a source without main records are not carried either.
    if (framework::TableVide(&src)) {
        progression.SourceVide();
        return true;
    }
    src.MoveFirst();
    while (!src.EOF() && !state.ConversionInterrompue) {
        const Ajout ajout = ajoute(src, *destinations.front());
        if (ajout == Ajout::CopieEchouee)
            return false;
        if (ajout == Ajout::Enregistre)
            progression.Converti();
        progression.Avance();
        src.MoveNext();
    }

    for (size_t k = 0; k < dependantes.size(); ++k) {
        dao::Recordset &srcDep = *sources[k + 1];
        if (!framework::TableVide(&srcDep)) {
            srcDep.MoveFirst();
            while (!srcDep.EOF() && !state.ConversionInterrompue) {
                // A refused dependent row is passed over like a refused main record.
                if (ajoute(srcDep, *destinations[k + 1]) == Ajout::CopieEchouee)
                    return false;
                srcDep.MoveNext();
            }
        }
        for (const QString &requete : dependantes[k].requetesApres)
            DbDst.Execute(requete);
    }
    return true;
}

/// Opens the source tables, then the destination tables, and copies; every recordset is closed
/// on return.
bool copieAvecDependantes(const QString &titre, const QString &principale,
                          const std::vector<Dependante> &dependantes, qint16 NumEtape,
                          dao::Database &DbSrc, dao::Database &DbDst, framework::RunState &state)
{
    QStringList tables{principale};
    for (const Dependante &d : dependantes)
        tables << d.table;
    Recordsets sources;
    Recordsets destinations;
    bool resultat = false;
    try {
        for (const QString &t : tables)
            sources.push_back(framework::OuvreTable(DbSrc, {runtime::Variant(t)}));
        for (const QString &t : tables)
            destinations.push_back(framework::OuvreTable(DbDst, {runtime::Variant(t)}));
        resultat = copie(sources, destinations, dependantes, NumEtape, DbDst, state);
    } catch (const runtime::Error &e) {
        runtime::Err().Set(e);
        framework::AfficheErreur(titre);
        resultat = false;
    }
    for (auto &rs : destinations)
        framework::FermeTable(rs);
    for (auto &rs : sources)
        framework::FermeTable(rs);
    return resultat;
}

} // namespace

bool CopieTextesTypes(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                      framework::RunState &state)
{
    // The new edition numbers the document kinds one further: what was kind 6 becomes kind 7.
    const std::vector<Dependante> dependantes = {
        {QStringLiteral("ElementTxtStdCrit"),
         {QStringLiteral("UPDATE ElementTxtStdCrit SET ElementTxtStdCrit.Doc7 = True WHERE "
                         "ElementTxtStdCrit.Doc6=True"),
          QStringLiteral("UPDATE ElementTxtStdCrit SET ElementTxtStdCrit.Doc6=False")}},
        {QStringLiteral("ElementTxtStdLig"), {}},
    };
    return copieAvecDependantes(TitreTextesStandards, QStringLiteral("ElementTxtStd"), dependantes,
                                NumEtape, DbSrc, DbDst, state);
}

bool CopieAcomptes(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                   framework::RunState &state)
{
    return copieAvecDependantes(TitreAcomptes, QStringLiteral("Acompte"),
                                {{QStringLiteral("AcompteDocAsso"), {}}}, NumEtape, DbSrc, DbDst,
                                state);
}

} // namespace fortem_qor
