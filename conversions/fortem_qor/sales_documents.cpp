#include "conversions/fortem_qor/sales_documents.h"

#include "conversions/fortem_qor/conversion_frame.h"
#include "framework/dao_routines.h"
#include "framework/services.h"
#include "framework/utilities.h"
#include "platform/runtime/conversions.h"
#include "platform/runtime/errors.h"
#include "toolkit/record_copy.h"
#include "toolkit/style_list.h"
#include "toolkit/user_fields.h"

#include <functional>
#include <memory>

namespace fortem_qor
{

namespace
{

using runtime::Variant;

/// Editions and data version on the converter's scale from which a rule applies.
constexpr qint16 CodeFortemanV2 = 5;
constexpr qint16 CodeFortemanV4 = 8;
constexpr qint32 VersionLiensBL = 20005;
constexpr qint16 CodeVantorV9 = 23;

enum class Genre { Devis, Commandes, BonsLivraison, Factures };

/// One kind of document: its tables on both sides and its error title.
struct Modele {
    Genre genre;
    QString Titre;
    QString Entete;
    QString Lignes;
    QString Postes;
    QString EnteteDst;
    QString LignesDst;
    QString PostesDst;
};

const QString IndexLignes = QStringLiteral("CodeNumLig");
const QString IndexLiensBL = QStringLiteral("Document");
const QString TableLiensBL = QStringLiteral("BL");

/// The recordsets of one run, all closed on every way out.
struct Tables {
    std::unique_ptr<dao::Recordset> dst;
    std::unique_ptr<dao::Recordset> src;
    std::unique_ptr<dao::Recordset> dstLignes;
    std::unique_ptr<dao::Recordset> srcLignes;
    std::unique_ptr<dao::Recordset> dstPostes;
    std::unique_ptr<dao::Recordset> srcPostes;
    std::unique_ptr<dao::Recordset> srcBL;
    std::unique_ptr<dao::Recordset> dstBL;

    void ferme()
    {
        for (auto *rs :
             {&dst, &src, &dstLignes, &srcLignes, &dstPostes, &srcPostes, &srcBL, &dstBL})
            framework::FermeTable(*rs);
    }

    /// A record refused as a duplicate stays pending: dropped before the next document.
    void abandonneEnCours()
    {
        AbandonneSaisie({dst.get(), dstLignes.get(), dstPostes.get(), dstBL.get()});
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

Variant valeur(dao::Recordset &rs, const char *champ)
{
    return rs.Fields(champ).Value();
}

void affecte(dao::Recordset &rs, const char *champ, const Variant &v)
{
    rs.Fields(champ).SetValue(v);
}

/// True only for a value that reads as True: Null is not.
bool estVrai(const Variant &v)
{
    return !v.isNull() && !v.isEmpty() && runtime::CBool(v);
}

/// A number equal to zero: Null is neither zero nor anything else.
bool estZero(const Variant &v)
{
    return !v.isNull() && runtime::CDbl(v) == 0;
}

/// A code as text; Null reads as the empty text.
QString texte(const Variant &v)
{
    return v.isNull() ? QString() : runtime::CStr(v);
}

bool avecLiensBL(const Modele &m, const framework::RunState &state)
{
    return m.genre == Genre::Factures && state.CodeOrigine >= CodeFortemanV2 &&
           state.VersionOrigine >= VersionLiensBL;
}

bool avecPolices(const Modele &m, const framework::RunState &state)
{
    switch (m.genre) {
    case Genre::Commandes:
    case Genre::BonsLivraison: return true;
    case Genre::Devis:
    case Genre::Factures: return state.CodeOrigine >= CodeFortemanV2;
    }
    return false;
}

/// What the lines of a document take from its header.
struct Document {
    QString code;
    bool calculEuro = false;
    /// The invoice's origin quote as copied: its lines take the same value.
    Variant devOrig;
};

/// The header's rules on the new record, after the copy by name; returns what its lines need.
Document regleEntete(const Modele &m, dao::Recordset &src, dao::Recordset &dst,
                     const framework::RunState &state, toolkit::EtatPolices &polices)
{
    Document doc;
    doc.code = runtime::CStr(valeur(src, "Code"));
    doc.calculEuro = estVrai(valeur(src, "CalculEuro"));

    affecte(dst, "TempsTotal", valeur(src, "Temps"));
    if ((m.genre == Genre::Devis || m.genre == Genre::Commandes) &&
        state.CodeOrigine >= CodeFortemanV4)
        affecte(dst, "TransLiv", valeur(src, "TransBL"));
    if (m.genre == Genre::Commandes || m.genre == Genre::BonsLivraison)
        affecte(dst, "TotalNet", valeur(dst, "TotalTTC"));
    if (m.genre == Genre::Factures) {
        affecte(dst, "TotalActua", valeur(src, "TotalHT"));
        // A Null origin is no origin: it neither stops the run nor makes a counter sale of a
        // document made from a quote.
        doc.devOrig = valeur(dst, "DevOrig");
        const Variant avoir = valeur(src, "Avoir");
        if (estZero(valeur(src, "RG")) && texte(doc.devOrig).isEmpty() && !avoir.isNull() &&
            !estVrai(avoir))
            affecte(dst, "Comptoir", Variant(true));
    }

    if (avecPolices(m, state)) {
        polices.TabPolices.clear();
        const Variant liste = valeur(dst, "Polices");
        if (!framework::EstVide(liste))
            affecte(dst, "Polices",
                    Variant(toolkit::ReconstruitPolices(polices, runtime::CStr(liste))));
    }

    if ((state.FamilleOrigine == 1 || state.FamilleOrigine == 2) &&
        state.CodeDestination == CodeVantorV9) {
        affecte(dst, "Adr_Chant", valeur(src, "AdrTrav"));
        affecte(dst, "AdrSuite_Chant", valeur(src, "AdrSuiteTrav"));
        affecte(dst, "CP_Chant", valeur(src, "CPTrav"));
        affecte(dst, "Ville_Chant", valeur(src, "VilleTrav"));
    }
    return doc;
}

/// A line's rules on the new record, after the copy by name, in their order.
void regleLigne(const Modele &m, const Document &doc, dao::Recordset &src, dao::Recordset &dst)
{
    const Variant type = valeur(dst, "Type");
    if (type.isString() && type.asString() == QLatin1String("A"))
        affecte(dst, "Type", Variant(QStringLiteral("a")));
    if (m.genre == Genre::Factures)
        affecte(dst, "Remise", Variant(0.0));
    if (doc.calculEuro) {
        affecte(dst, "PV", valeur(src, "PvEuro"));
        affecte(dst, "PvNet", valeur(src, "PvNetEuro"));
    }
    affecte(dst, "PvActua", valeur(dst, "PvNet"));
    const Variant pv = valeur(dst, "PV");
    if (estZero(valeur(dst, "Deb")) && estZero(valeur(dst, "Pr")) && !pv.isNull() && !estZero(pv)) {
        affecte(dst, "Deb", pv);
        affecte(dst, "Pr", pv);
    }
    if (m.genre == Genre::Factures) {
        affecte(dst, "DevOrig", doc.devOrig);
        affecte(dst, "QtePrev", valeur(src, "QteOrig"));
        affecte(dst, "PvPrev", valeur(src, "PvOrig"));
    }
}

enum class Issue { Suite, CopieEchouee };

/// The child records of the document `code` (lines or sections), from a seek on the source's
/// index and while the code is the document's, compared exactly.
Issue copieEnfants(const QString &code, dao::Recordset &src, dao::Recordset &dst, const bool *arret,
                   const std::function<void()> &regles)
{
    if (!framework::Cherche(&src, QStringLiteral(">="), {Variant(code)}))
        return Issue::Suite;
    while (!(arret && *arret) && !src.EOF() && texte(valeur(src, "Code")) == code) {
        dst.AddNew();
        if (!toolkit::CopieEnreg(src, dst))
            return Issue::CopieEchouee;
        if (regles)
            regles();
        framework::MiseAJour(dst);
        src.MoveNext();
    }
    return Issue::Suite;
}

/// Every delivery-note row of the invoice `code`, field by field: an invoice made from several
/// delivery notes keeps them all.
void copieLiensBL(const QString &code, dao::Recordset &src, dao::Recordset &dst)
{
    if (!framework::Cherche(&src, QStringLiteral("="), {Variant(code)}))
        return;
    while (!src.EOF() && texte(valeur(src, "CodeFacture")) == code) {
        dst.AddNew();
        for (int k = 0; k < src.Fields().Count(); ++k) {
            dao::Field &champ = src.Fields(k);
            dst.Fields(champ.Name()).SetValue(champ.Value());
        }
        framework::MiseAJour(dst);
        src.MoveNext();
    }
}

/// Opens the tables and walks the headers; the engine's errors other than a duplicate key go to
/// the caller. False when a record copy failed.
bool parcourt(const Modele &m, qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
              framework::RunState &state, Tables &t)
{
    t.src = ouvre(DbSrc, m.Entete);
    toolkit::CopieChampsSupplementaires(*t.src, DbDst, m.EnteteDst);
    t.dst = ouvre(DbDst, m.EnteteDst);
    t.srcLignes = ouvre(DbSrc, m.Lignes, IndexLignes);
    t.dstLignes = ouvre(DbDst, m.LignesDst);
    t.srcPostes = ouvre(DbSrc, m.Postes, IndexLignes);
    t.dstPostes = ouvre(DbDst, m.PostesDst);
    const bool liensBL = avecLiensBL(m, state);
    if (liensBL) {
        t.srcBL = ouvre(DbSrc, TableLiensBL, IndexLiensBL);
        t.dstBL = ouvre(DbDst, TableLiensBL, IndexLiensBL);
    }

    Progression progression(state, NumEtape);
    toolkit::EtatPolices polices;
    toolkit::InitPolicesDefaut(polices);
    if (framework::TableVide(t.src.get())) {
        progression.SourceVide();
        return true;
    }

    const bool *arret = &state.ConversionInterrompue;
    dao::Recordset &src = *t.src;
    src.MoveFirst();
    while (!src.EOF() && !state.ConversionInterrompue) {
        try {
            t.dst->AddNew();
            if (!toolkit::CopieEnreg(src, *t.dst))
                return false;
            const Document doc = regleEntete(m, src, *t.dst, state, polices);
            framework::MiseAJour(*t.dst);

            dao::Recordset &ligne = *t.srcLignes;
            dao::Recordset &nouvelle = *t.dstLignes;
            if (copieEnfants(doc.code, ligne, nouvelle,
                             m.genre == Genre::Factures ? arret : nullptr,
                             [&] { regleLigne(m, doc, ligne, nouvelle); }) == Issue::CopieEchouee)
                return false;
            if (copieEnfants(doc.code, *t.srcPostes, *t.dstPostes, arret, {}) ==
                Issue::CopieEchouee)
                return false;

            progression.Avance();
            progression.Converti();

            if (liensBL)
                copieLiensBL(doc.code, *t.srcBL, *t.dstBL);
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

bool copieDocuments(const Modele &m, qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                    framework::RunState &state)
{
    Tables t;
    bool resultat = false;
    try {
        resultat = parcourt(m, NumEtape, DbSrc, DbDst, state, t);
    } catch (const runtime::Error &e) {
        runtime::Err().Set(e);
        framework::AfficheErreur(m.Titre);
        resultat = false;
    }
    t.ferme();
    return resultat;
}

} // namespace

bool CopieDevis(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                framework::RunState &state)
{
    const Modele m{Genre::Devis,
                   TitreDevis,
                   QStringLiteral("Devis"),
                   QStringLiteral("DevisLigne"),
                   QStringLiteral("DevisPoste"),
                   QStringLiteral("Devis"),
                   QStringLiteral("DevisLigne"),
                   QStringLiteral("DevisPoste")};
    return copieDocuments(m, NumEtape, DbSrc, DbDst, state);
}

bool CopieCommandes(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                    framework::RunState &state)
{
    const Modele m{Genre::Commandes,
                   TitreCommandes,
                   QStringLiteral("Commande"),
                   QStringLiteral("CommandeLigne"),
                   QStringLiteral("CommandePoste"),
                   QStringLiteral("Commande"),
                   QStringLiteral("CommandeLigne"),
                   QStringLiteral("CommandePoste")};
    return copieDocuments(m, NumEtape, DbSrc, DbDst, state);
}

bool CopieBonsLivraison(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                        framework::RunState &state)
{
    const Modele m{Genre::BonsLivraison,
                   TitreBonsLivraison,
                   QStringLiteral("BLCli"),
                   QStringLiteral("BLCliLigne"),
                   QStringLiteral("BLCliPoste"),
                   QStringLiteral("BonLivraison"),
                   QStringLiteral("BonLivraisonLigne"),
                   QStringLiteral("BonLivraisonPoste")};
    return copieDocuments(m, NumEtape, DbSrc, DbDst, state);
}

bool CopieFactures(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                   framework::RunState &state)
{
    const Modele m{Genre::Factures,
                   TitreFactures,
                   QStringLiteral("Facture"),
                   QStringLiteral("FactureLigne"),
                   QStringLiteral("FacturePoste"),
                   QStringLiteral("Facture"),
                   QStringLiteral("FactureLigne"),
                   QStringLiteral("FacturePoste")};
    return copieDocuments(m, NumEtape, DbSrc, DbDst, state);
}

} // namespace fortem_qor
