#include "conversions/fortem_qor/sales_documents.h"

#include "conversions/fortem_qor/document_copy.h"
#include "framework/dao_routines.h"
#include "platform/runtime/conversions.h"

namespace fortem_qor
{

namespace
{

using document::affecte;
using document::estVrai;
using document::estZero;
using document::texte;
using document::valeur;
using runtime::Variant;

/// Editions and data version on the converter's scale from which a rule applies.
constexpr qint16 CodeFortemanV2 = 5;
constexpr qint16 CodeFortemanV4 = 8;
constexpr qint32 VersionLiensBL = 20005;
constexpr qint16 CodeVantorV9 = 23;

enum class Genre { Devis, Commandes, BonsLivraison, Factures };

const QString IndexLiensBL = QStringLiteral("Document");
const QString TableLiensBL = QStringLiteral("BL");

bool avecLiensBL(Genre genre, const framework::RunState &state)
{
    return genre == Genre::Factures && state.CodeOrigine >= CodeFortemanV2 &&
           state.VersionOrigine >= VersionLiensBL;
}

bool avecPolices(Genre genre, const framework::RunState &state)
{
    switch (genre) {
    case Genre::Commandes:
    case Genre::BonsLivraison: return true;
    case Genre::Devis:
    case Genre::Factures: return state.CodeOrigine >= CodeFortemanV2;
    }
    return false;
}

/// What the lines of a document take from its header.
struct Document {
    bool calculEuro = false;
    /// The invoice's origin quote as copied: its lines take the same value.
    Variant devOrig;
};

/// The header's rules on the new record, after the copy by name; returns what its lines need.
Document regleEntete(Genre genre, dao::Recordset &src, dao::Recordset &dst,
                     const framework::RunState &state, toolkit::EtatPolices &polices)
{
    Document doc;
    doc.calculEuro = estVrai(valeur(src, "CalculEuro"));

    affecte(dst, "TempsTotal", valeur(src, "Temps"));
    if ((genre == Genre::Devis || genre == Genre::Commandes) && state.CodeOrigine >= CodeFortemanV4)
        affecte(dst, "TransLiv", valeur(src, "TransBL"));
    if (genre == Genre::Commandes || genre == Genre::BonsLivraison)
        affecte(dst, "TotalNet", valeur(dst, "TotalTTC"));
    if (genre == Genre::Factures) {
        affecte(dst, "TotalActua", valeur(src, "TotalHT"));
        // A Null origin is no origin: it neither stops the run nor makes a counter sale of a
        // document made from a quote.
        doc.devOrig = valeur(dst, "DevOrig");
        const Variant avoir = valeur(src, "Avoir");
        if (estZero(valeur(src, "RG")) && texte(doc.devOrig).isEmpty() && !avoir.isNull() &&
            !estVrai(avoir))
            affecte(dst, "Comptoir", Variant(true));
    }

    if (avecPolices(genre, state))
        ReconstruitPolicesEntete(dst, polices);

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
void regleLigne(Genre genre, const Document &doc, dao::Recordset &src, dao::Recordset &dst)
{
    const Variant type = valeur(dst, "Type");
    if (type.isString() && type.asString() == QLatin1String("A"))
        affecte(dst, "Type", Variant(QStringLiteral("a")));
    if (genre == Genre::Factures)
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
    if (genre == Genre::Factures) {
        affecte(dst, "DevOrig", doc.devOrig);
        affecte(dst, "QtePrev", valeur(src, "QteOrig"));
        affecte(dst, "PvPrev", valeur(src, "PvOrig"));
    }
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

/// One kind of document: its rules around the shared walk.
bool copieDocuments(Genre genre, const TablesDocuments &tables, qint16 NumEtape,
                    dao::Database &DbSrc, dao::Database &DbDst, framework::RunState &state)
{
    Document doc;
    const bool liensBL = avecLiensBL(genre, state);
    const ModeleDocuments m{
        .Tables = tables,
        .ChampsSupplementaires = true,
        .ArretEntreLignes = genre == Genre::Factures,
        .RegleEntete =
            [&](dao::Recordset &src, dao::Recordset &dst, toolkit::EtatPolices &polices) {
                doc = regleEntete(genre, src, dst, state, polices);
            },
        .RegleLigne = [&](dao::Recordset &src,
                          dao::Recordset &dst) { regleLigne(genre, doc, src, dst); },
        .TableLiens = liensBL ? TableLiensBL : QString(),
        .IndexLiens = IndexLiensBL,
        .CopieLiens = copieLiensBL,
    };
    return CopieDocuments(m, NumEtape, DbSrc, DbDst, state);
}

} // namespace

bool CopieDevis(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                framework::RunState &state)
{
    return copieDocuments(Genre::Devis,
                          MemesTables(TitreDevis, QStringLiteral("Devis"),
                                      QStringLiteral("DevisLigne"), QStringLiteral("DevisPoste")),
                          NumEtape, DbSrc, DbDst, state);
}

bool CopieCommandes(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                    framework::RunState &state)
{
    return copieDocuments(Genre::Commandes,
                          MemesTables(TitreCommandes, QStringLiteral("Commande"),
                                      QStringLiteral("CommandeLigne"),
                                      QStringLiteral("CommandePoste")),
                          NumEtape, DbSrc, DbDst, state);
}

bool CopieBonsLivraison(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                        framework::RunState &state)
{
    const TablesDocuments tables{TitreBonsLivraison,
                                 QStringLiteral("BLCli"),
                                 QStringLiteral("BLCliLigne"),
                                 QStringLiteral("BLCliPoste"),
                                 QStringLiteral("BonLivraison"),
                                 QStringLiteral("BonLivraisonLigne"),
                                 QStringLiteral("BonLivraisonPoste")};
    return copieDocuments(Genre::BonsLivraison, tables, NumEtape, DbSrc, DbDst, state);
}

bool CopieFactures(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                   framework::RunState &state)
{
    return copieDocuments(Genre::Factures,
                          MemesTables(TitreFactures, QStringLiteral("Facture"),
                                      QStringLiteral("FactureLigne"),
                                      QStringLiteral("FacturePoste")),
                          NumEtape, DbSrc, DbDst, state);
}

} // namespace fortem_qor
