#include "conversions/fortem_qor/suppliers.h"

#include "conversions/fortem_qor/conversion_frame.h"
#include "framework/dao_routines.h"
#include "framework/services.h"
#include "platform/runtime/conversions.h"
#include "platform/runtime/errors.h"
#include "toolkit/record_copy.h"
#include "toolkit/user_fields.h"

#include <functional>
#include <initializer_list>
#include <memory>

namespace fortem_qor
{

namespace
{

using runtime::Variant;
using Regle = std::function<void(dao::Recordset &src, dao::Recordset &dst)>;

std::unique_ptr<dao::Recordset> table(dao::Database &db, const QString &name)
{
    return framework::OuvreTable(db, {Variant(name)});
}

/// A line belongs to its document when their codes match as the engine's keys match: without
/// regard to case, so that the lines the index seek found are the ones read.
bool memeCode(const Variant &a, const Variant &b)
{
    return !a.isNull() && !b.isNull() && runtime::CompareValues(a, b, true) == 0;
}

/// The language's `v <> reference`: Null for a Null value.
Variant differe(const Variant &v, const Variant &reference)
{
    if (v.isNull())
        return Variant::null();
    return Variant(runtime::CompareValues(v, reference) != 0);
}

/// The date alone, without its time of day; Null stays Null.
Variant partieDate(const Variant &v)
{
    if (v.isNull() || v.isEmpty())
        return Variant::null();
    return Variant(runtime::Date{runtime::Fix(runtime::CDate(v).serial)});
}

/// Copies the rows of `srcLig` (on its code index) that carry `code`, from a seek on it, into
/// `dstLig`, applying `regle` before each save; `arret` is asked before each row. False when a
/// record copy fails; the engine's errors reach the caller.
bool copieLignes(dao::Recordset &srcLig, dao::Recordset &dstLig, const Variant &code,
                 const std::function<bool()> &arret, const Regle &regle)
{
    if (!framework::Cherche(&srcLig, QStringLiteral(">="), {code}))
        return true;
    while (!(arret && arret()) && !srcLig.EOF() && memeCode(srcLig.Fields("Code").Value(), code)) {
        dstLig.AddNew();
        if (!toolkit::CopieEnreg(srcLig, dstLig))
            return false;
        if (regle)
            regle(srcLig, dstLig);
        framework::MiseAJour(dstLig);
        srcLig.MoveNext();
    }
    return true;
}

/// Shows the error under `titre` and gives False: the end of a conversion on any error but a
/// duplicate key.
bool signale(const runtime::Error &e, const QString &titre)
{
    runtime::Err().Set(e);
    framework::AfficheErreur(titre);
    return false;
}

enum class Issue { Terminee, CopieEchouee };

} // namespace

bool CopieFournisseurs(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                       framework::RunState &state)
{
    qint16 champsSupplementaires = 0;
    ConversionTable fournisseurs;
    fournisseurs.Titre = TitreFournisseurs;
    fournisseurs.TableSource = QStringLiteral("Fournisseur");
    fournisseurs.NbChampsSupplementaires = &champsSupplementaires;
    fournisseurs.Regles = [](dao::Recordset &src, dao::Recordset &dst) {
        toolkit::CopieChamp(src, QStringLiteral("Solde"), dst, QStringLiteral("MontantEnCours"));
    };
    return ConvertitTable(fournisseurs, NumEtape, DbSrc, DbDst, state);
}

namespace
{

/// The orders once every recordset is open.
Issue commandes(dao::Recordset &src, dao::Recordset &dst, dao::Recordset &srcLig,
                dao::Recordset &dstLig, dao::Recordset &srcSuiv, dao::Recordset &dstChant,
                qint16 NumEtape, framework::RunState &state)
{
    Progression progression(state, NumEtape);
    if (framework::TableVide(&src)) {
        progression.SourceVide();
        return Issue::Terminee;
    }
    src.MoveFirst();
    while (!src.EOF() && !state.ConversionInterrompue) {
        try {
            dst.AddNew();
            if (!toolkit::CopieEnreg(src, dst))
                return Issue::CopieEchouee;
            toolkit::CopieChamp(src, QStringLiteral("CodeSuivi"), dst,
                                QStringLiteral("CodeChantier"));
            // An order not yet invoiced is dated by its order date. The date itself is stored
            // rather than a two-digit-year text of it, which would move dates outside 1930-2029
            // by a century.
            if (dst.Fields("Datefact").Value().isNull())
                dst.Fields("Datefact").SetValue(partieDate(dst.Fields("datecmd").Value()));
            dst.Fields("TransSuivi")
                .SetValue(differe(src.Fields("CodeSuivi").Value(), Variant(QString())));
            dst.Fields("TotalNet").SetValue(dst.Fields("TotalTTC").Value());
            framework::MiseAJour(dst);

            const Variant code = src.Fields("Code").Value();
            // No stop inside an order: it is finished and counted first.
            if (!copieLignes(srcLig, dstLig, code, {}, [](dao::Recordset &s, dao::Recordset &d) {
                    d.Fields("palivr").SetValue(s.Fields("PA").Value());
                }))
                return Issue::CopieEchouee;
            if (!copieLignes(srcSuiv, dstChant, code, {}, [](dao::Recordset &s, dao::Recordset &d) {
                    toolkit::CopieChamp(s, QStringLiteral("CodeSuivi"), d,
                                        QStringLiteral("CodeChantier"));
                    d.Fields("TransSuivi")
                        .SetValue(differe(s.Fields("QteConso").Value(), Variant(0)));
                }))
                return Issue::CopieEchouee;
            progression.Avance();
            progression.Converti();
        } catch (const runtime::Error &e) {
            if (e.number() != CleEnDouble)
                throw;
            // The rest of the order is abandoned, uncounted; what it saved before stays.
            AbandonneSaisie({&dst, &dstLig, &dstChant});
        }
        src.MoveNext();
    }
    return Issue::Terminee;
}

/// The invoices once every recordset is open.
Issue factures(dao::Recordset &src, dao::Recordset &dst, dao::Recordset &srcLig,
               dao::Recordset &dstLig, qint16 NumEtape, framework::RunState &state)
{
    Progression progression(state, NumEtape);
    if (framework::TableVide(&src)) {
        progression.SourceVide();
        return Issue::Terminee;
    }
    src.MoveFirst();
    while (!src.EOF() && !state.ConversionInterrompue) {
        try {
            dst.AddNew();
            if (!toolkit::CopieEnreg(src, dst))
                return Issue::CopieEchouee;
            framework::MiseAJour(dst);
            progression.Avance();
            // A stop leaves the lines at once; the invoice is counted with those copied.
            if (!copieLignes(srcLig, dstLig, src.Fields("Code").Value(),
                             [&] { return state.ConversionInterrompue; }, {}))
                return Issue::CopieEchouee;
            progression.Converti();
        } catch (const runtime::Error &e) {
            if (e.number() != CleEnDouble)
                throw;
            AbandonneSaisie({&dst, &dstLig});
        }
        src.MoveNext();
    }
    return Issue::Terminee;
}

} // namespace

bool CopieCommandesFournisseur(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                               framework::RunState &state)
{
    std::unique_ptr<dao::Recordset> src;
    std::unique_ptr<dao::Recordset> dst;
    std::unique_ptr<dao::Recordset> srcLig;
    std::unique_ptr<dao::Recordset> dstLig;
    std::unique_ptr<dao::Recordset> srcSuiv;
    std::unique_ptr<dao::Recordset> dstChant;
    bool resultat = false;
    try {
        src = table(DbSrc, QStringLiteral("CmdFou"));
        toolkit::CopieChampsSupplementaires(*src, DbDst, QStringLiteral("CmdFou"));
        dst = table(DbDst, QStringLiteral("CmdFou"));
        srcLig = table(DbSrc, QStringLiteral("CmdFouLigne"));
        srcLig->SetIndex(QStringLiteral("CodeNumLig"));
        dstLig = table(DbDst, QStringLiteral("CmdFouLigne"));
        srcSuiv = table(DbSrc, QStringLiteral("CmdFouSuiv"));
        srcSuiv->SetIndex(QStringLiteral("CodeId"));
        dstChant = table(DbDst, QStringLiteral("CmdFouChant"));
        resultat = commandes(*src, *dst, *srcLig, *dstLig, *srcSuiv, *dstChant, NumEtape, state) ==
                   Issue::Terminee;
    } catch (const runtime::Error &e) {
        resultat = signale(e, TitreCommandesFournisseur);
    }
    framework::FermeTable(dst);
    framework::FermeTable(src);
    framework::FermeTable(dstLig);
    framework::FermeTable(srcLig);
    framework::FermeTable(dstChant);
    framework::FermeTable(srcSuiv);
    return resultat;
}

bool CopieFacturesFournisseur(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                              framework::RunState &state)
{
    std::unique_ptr<dao::Recordset> src;
    std::unique_ptr<dao::Recordset> dst;
    std::unique_ptr<dao::Recordset> srcLig;
    std::unique_ptr<dao::Recordset> dstLig;
    bool resultat = false;
    try {
        src = table(DbSrc, QStringLiteral("FactureFour"));
        toolkit::CopieChampsSupplementaires(*src, DbDst, QStringLiteral("FactureFour"));
        dst = table(DbDst, QStringLiteral("FactureFour"));
        srcLig = table(DbSrc, QStringLiteral("FactureFourLigne"));
        srcLig->SetIndex(QStringLiteral("CodeNumLig"));
        dstLig = table(DbDst, QStringLiteral("FactureFourLigne"));
        resultat = factures(*src, *dst, *srcLig, *dstLig, NumEtape, state) == Issue::Terminee;
    } catch (const runtime::Error &e) {
        resultat = signale(e, TitreFacturesFournisseur);
    }
    framework::FermeTable(dst);
    framework::FermeTable(src);
    framework::FermeTable(srcLig);
    framework::FermeTable(dstLig);
    return resultat;
}

} // namespace fortem_qor
