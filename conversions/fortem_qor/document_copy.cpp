#include "conversions/fortem_qor/document_copy.h"

#include "conversions/fortem_qor/conversion_frame.h"
#include "framework/dao_routines.h"
#include "framework/services.h"
#include "framework/utilities.h"
#include "platform/runtime/conversions.h"
#include "platform/runtime/errors.h"
#include "toolkit/record_copy.h"
#include "toolkit/user_fields.h"

#include <memory>

namespace fortem_qor
{

namespace document
{

using runtime::Variant;

Variant valeur(dao::Recordset &rs, const char *champ)
{
    return rs.Fields(champ).Value();
}

void affecte(dao::Recordset &rs, const char *champ, const Variant &v)
{
    rs.Fields(champ).SetValue(v);
}

bool estVrai(const Variant &v)
{
    return !v.isNull() && !v.isEmpty() && runtime::CBool(v);
}

bool estZero(const Variant &v)
{
    return !v.isNull() && runtime::CDbl(v) == 0;
}

QString texte(const Variant &v)
{
    return v.isNull() ? QString() : runtime::CStr(v);
}

} // namespace document

namespace
{

using document::texte;
using document::valeur;
using runtime::Variant;

const QString IndexLignes = QStringLiteral("CodeNumLig");

/// The recordsets of one run, all closed on every way out, in this order.
struct Tables {
    std::unique_ptr<dao::Recordset> dst;
    std::unique_ptr<dao::Recordset> src;
    std::unique_ptr<dao::Recordset> dstLignes;
    std::unique_ptr<dao::Recordset> srcLignes;
    std::unique_ptr<dao::Recordset> dstPostes;
    std::unique_ptr<dao::Recordset> srcPostes;
    std::unique_ptr<dao::Recordset> srcLiens;
    std::unique_ptr<dao::Recordset> dstLiens;

    void ferme()
    {
        for (auto *rs :
             {&dst, &src, &dstLignes, &srcLignes, &dstPostes, &srcPostes, &srcLiens, &dstLiens})
            framework::FermeTable(*rs);
    }

    /// A record refused as a duplicate stays pending: dropped before the next document.
    void abandonneEnCours()
    {
        AbandonneSaisie({dst.get(), dstLignes.get(), dstPostes.get(), dstLiens.get()});
    }
};

std::unique_ptr<dao::Recordset> ouvre(dao::Database &db, const QString &table,
                                      const QString &index = QString())
{
    auto rs = framework::OuvreTable(db, {Variant(table)});
    if (rs && !index.isEmpty())
        rs->SetIndex(index);
    return rs;
}

enum class Issue { Suite, CopieEchouee };

/// The child records of the document `code` (lines or sections), from a seek on the source's
/// index and while the code is the document's, compared exactly; with `progression`, each saved
/// one moves the bar.
Issue copieEnfants(const QString &code, dao::Recordset &src, dao::Recordset &dst, const bool *arret,
                   Progression *progression,
                   const std::function<void(dao::Recordset &, dao::Recordset &)> &regles)
{
    if (!framework::Cherche(&src, QStringLiteral(">="), {Variant(code)}))
        return Issue::Suite;
    while (!(arret && *arret) && !src.EOF() && texte(valeur(src, "Code")) == code) {
        dst.AddNew();
        if (!toolkit::CopieEnreg(src, dst))
            return Issue::CopieEchouee;
        if (regles)
            regles(src, dst);
        framework::MiseAJour(dst);
        if (progression)
            progression->Avance();
        src.MoveNext();
    }
    return Issue::Suite;
}

/// Opens the tables and walks the headers; the engine's errors other than a duplicate key go to
/// the caller. False when a record copy failed.
bool parcourt(const ModeleDocuments &m, qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
              framework::RunState &state, Tables &t)
{
    const TablesDocuments &n = m.Tables;
    t.src = ouvre(DbSrc, n.Entete);
    if (m.ChampsSupplementaires)
        toolkit::CopieChampsSupplementaires(*t.src, DbDst, n.EnteteDst);
    t.dst = ouvre(DbDst, n.EnteteDst);
    t.srcLignes = ouvre(DbSrc, n.Lignes, IndexLignes);
    t.dstLignes = ouvre(DbDst, n.LignesDst);
    t.srcPostes = ouvre(DbSrc, n.Postes, IndexLignes);
    t.dstPostes = ouvre(DbDst, n.PostesDst);
    const bool liens = !m.TableLiens.isEmpty();
    if (liens) {
        t.srcLiens = ouvre(DbSrc, m.TableLiens, m.IndexLiens);
        t.dstLiens = ouvre(DbDst, m.TableLiens, m.IndexLiens);
    }

    Progression progression(state, NumEtape);
    toolkit::EtatPolices polices;
    toolkit::InitPolicesDefaut(polices);
    if (framework::TableVide(t.src.get())) {
        progression.SourceVide();
        return true;
    }

    const bool *arret = &state.ConversionInterrompue;
    Progression *parEnregistrement = m.AvanceParEnregistrement ? &progression : nullptr;
    dao::Recordset &src = *t.src;
    src.MoveFirst();
    while (!src.EOF() && !state.ConversionInterrompue) {
        try {
            t.dst->AddNew();
            if (!toolkit::CopieEnreg(src, *t.dst))
                return false;
            const QString code = runtime::CStr(valeur(src, "Code"));
            if (m.RegleEntete)
                m.RegleEntete(src, *t.dst, polices);
            framework::MiseAJour(*t.dst);
            if (parEnregistrement)
                parEnregistrement->Avance();

            if (copieEnfants(code, *t.srcLignes, *t.dstLignes, m.ArretEntreLignes ? arret : nullptr,
                             parEnregistrement, m.RegleLigne) == Issue::CopieEchouee)
                return false;
            if (copieEnfants(code, *t.srcPostes, *t.dstPostes, arret, parEnregistrement,
                             m.ReglePoste) == Issue::CopieEchouee)
                return false;

            if (!parEnregistrement)
                progression.Avance();
            progression.Converti();

            if (liens && m.CopieLiens)
                m.CopieLiens(code, *t.srcLiens, *t.dstLiens);
        } catch (const runtime::Error &e) {
            if (e.number() != CleEnDouble)
                throw;
            // The rest of the refused document is left out, and it is not counted.
            t.abandonneEnCours();
            runtime::Err().Clear();
        }
        src.MoveNext();
    }
    return true;
}

} // namespace

bool CopieDocuments(const ModeleDocuments &m, qint16 NumEtape, dao::Database &DbSrc,
                    dao::Database &DbDst, framework::RunState &state)
{
    Tables t;
    bool resultat = false;
    try {
        resultat = parcourt(m, NumEtape, DbSrc, DbDst, state, t);
    } catch (const runtime::Error &e) {
        runtime::Err().Set(e);
        framework::AfficheErreur(m.Tables.Titre);
        resultat = false;
    }
    t.ferme();
    return resultat;
}

TablesDocuments MemesTables(const QString &titre, const QString &entete, const QString &lignes,
                            const QString &postes)
{
    return {titre, entete, lignes, postes, entete, lignes, postes};
}

void ReconstruitPolicesEntete(dao::Recordset &dst, toolkit::EtatPolices &polices)
{
    polices.TabPolices.clear();
    const Variant liste = valeur(dst, "Polices");
    if (!framework::EstVide(liste))
        document::affecte(dst, "Polices",
                          Variant(toolkit::ReconstruitPolices(polices, runtime::CStr(liste))));
}

} // namespace fortem_qor
