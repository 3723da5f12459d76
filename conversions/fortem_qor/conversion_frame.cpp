#include "conversions/fortem_qor/conversion_frame.h"

#include "framework/dao_routines.h"
#include "framework/services.h"
#include "platform/runtime/errors.h"
#include "toolkit/record_copy.h"
#include "toolkit/user_fields.h"

#include <memory>

namespace fortem_qor
{

void SansErreur(const std::function<void()> &f)
{
    try {
        f();
    } catch (const runtime::Error &) {
    }
    runtime::Err().Clear();
}

bool SurDeuxTables(const QString &titre,
                   const std::function<bool(std::unique_ptr<dao::Recordset> &src,
                                            std::unique_ptr<dao::Recordset> &dst)> &travail)
{
    std::unique_ptr<dao::Recordset> src;
    std::unique_ptr<dao::Recordset> dst;
    bool resultat = false;
    try {
        resultat = travail(src, dst);
    } catch (const runtime::Error &e) {
        runtime::Err().Set(e);
        framework::AfficheErreur(titre);
        resultat = false;
    }
    framework::FermeTable(dst);
    framework::FermeTable(src);
    return resultat;
}

void AbandonneSaisie(std::initializer_list<dao::Recordset *> recordsets)
{
    for (dao::Recordset *rs : recordsets)
        SansErreur([&] {
            if (rs && rs->EditMode() != dao::dbEditNone)
                rs->CancelUpdate();
        });
}

namespace
{

framework::Progress &menuOf(framework::RunState &state)
{
    if (!state.FrmMenu)
        runtime::Raise(runtime::err::ObjectNotSet);
    return *state.FrmMenu;
}

} // namespace

Progression::Progression(framework::RunState &state, qint16 NumEtape)
    : menu_(menuOf(state)), etape_(NumEtape), n_(menu_.NbConv(NumEtape)),
      tot_(menu_.NbTot(NumEtape))
{
    menu_.SetProgress(0, tot_);
}

void Progression::SourceVide()
{
    menu_.SetProgress(1, 1);
    menu_.NbConvertis(etape_, 0);
}

void Progression::Converti()
{
    ++n_;
    menu_.NbConvertis(etape_, n_);
}

void Progression::Avance()
{
    ++i_;
    menu_.SetProgress(i_, tot_);
}

namespace
{

enum class Issue { Terminee, CopieEchouee };

/// The record loop once every recordset is open; errors other than a duplicate key go to the
/// caller's handler.
Issue parcourt(const ConversionTable &conversion, dao::Recordset &src, dao::Recordset &dst,
               qint16 NumEtape, framework::RunState &state)
{
    Progression progression(state, NumEtape);
    if (framework::TableVide(&src)) {
        progression.SourceVide();
        return Issue::Terminee;
    }
    src.MoveFirst();
    // The stop flag is raised inside NbConvertis; tested before each record, it leaves every
    // record either wholly written or not begun.
    while (!src.EOF() && !state.ConversionInterrompue) {
        try {
            dst.AddNew();
            if (conversion.Copie ? conversion.Copie(src, dst) : toolkit::CopieEnreg(src, dst)) {
                if (conversion.Regles)
                    conversion.Regles(src, dst);
                framework::MiseAJour(dst);
                if (conversion.ApresEnregistrement)
                    conversion.ApresEnregistrement(src, dst);
                progression.Converti();
            } else if (conversion.CopieEchoueeSauteEnreg) {
                AbandonneSaisie({&dst});
            } else {
                return Issue::CopieEchouee;
            }
        } catch (const runtime::Error &e) {
            if (e.number() != CleEnDouble)
                throw;
            // The refused record is abandoned and not counted; the walk goes on.
            AbandonneSaisie({&dst});
        }
        progression.Avance();
        src.MoveNext();
    }
    return Issue::Terminee;
}

} // namespace

bool ConvertitTable(const ConversionTable &conversion, qint16 NumEtape, dao::Database &DbSrc,
                    dao::Database &DbDst, framework::RunState &state)
{
    const QString destination = conversion.TableDestination.isEmpty() ? conversion.TableSource
                                                                      : conversion.TableDestination;
    std::unique_ptr<dao::Recordset> src;
    std::unique_ptr<dao::Recordset> dst;
    bool resultat = false;
    try {
        src = framework::OuvreTable(DbSrc, {runtime::Variant(conversion.TableSource)});
        if (conversion.NbChampsSupplementaires)
            *conversion.NbChampsSupplementaires = toolkit::CopieChampsSupplementaires(
                *src, DbDst, destination, *conversion.NbChampsSupplementaires);
        dst = framework::OuvreTable(DbDst, {runtime::Variant(destination)});
        if (conversion.Ouvre)
            conversion.Ouvre(DbSrc, DbDst);
        resultat = parcourt(conversion, *src, *dst, NumEtape, state) == Issue::Terminee;
    } catch (const runtime::Error &e) {
        runtime::Err().Set(e);
        framework::AfficheErreur(conversion.Titre);
        resultat = false;
    }
    framework::FermeTable(dst);
    framework::FermeTable(src);
    return resultat;
}

} // namespace fortem_qor
