#include "conversions/solane/documents_vantor.h"

#include "conversions/fortem_qor/document_copy.h"
#include "framework/utilities.h"
#include "platform/runtime/conversions.h"

namespace solane
{

namespace
{

using fortem_qor::document::affecte;
using fortem_qor::document::estVrai;
using fortem_qor::document::estZero;
using fortem_qor::document::texte;
using fortem_qor::document::valeur;
using runtime::Variant;

enum class Genre { Devis, BonsLivraison, Factures };

/// A euro price rounded to the cent. A line without a euro price (one written before the euro
/// columns existed reads Null) keeps none rather than ending the conversion of every document
/// after it.
Variant prixArrondi(const Variant &prix)
{
    if (prix.isNull())
        return prix;
    return Variant(framework::Arrondi(runtime::CDbl(prix), 2));
}

/// What the lines of a document take from its header.
struct Document {
    /// The invoice's origin quote as copied: its lines take the same value.
    Variant devOrig;
};

/// The header's rules on the new record, after the copy by name, in their order.
Document regleEntete(Genre genre, dao::Recordset &src, dao::Recordset &dst,
                     toolkit::EtatPolices &polices)
{
    Document doc;

    if (genre == Genre::Factures) {
        affecte(dst, "TotalActua", valeur(src, "TotalHT"));
        // A Null origin reads as none (the invoice was made from no quote) rather than ending
        // the conversion of every invoice after it.
        doc.devOrig = valeur(dst, "DevOrig");
        const Variant avoir = valeur(src, "Avoir");
        if (texte(doc.devOrig).isEmpty() && !avoir.isNull() && !estVrai(avoir) &&
            estZero(valeur(src, "RG")))
            affecte(dst, "Comptoir", Variant(true));
    }

    fortem_qor::ReconstruitPolicesEntete(dst, polices);

    // Whatever the source header says: the prices its lines receive are the euro ones.
    affecte(dst, "CalculEuro", Variant(true));
    affecte(dst, "DossierEuro", Variant(true));

    affecte(dst, "Adr_Chant", valeur(src, "AdrTrav"));
    affecte(dst, "AdrSuite_Chant", valeur(src, "AdrSuiteTrav"));
    affecte(dst, "CP_Chant", valeur(src, "CPTrav"));
    affecte(dst, "Ville_Chant", valeur(src, "VilleTrav"));
    return doc;
}

/// A line's rules on the new record, after the copy by name, in their order.
void regleLigne(Genre genre, const Document &doc, dao::Recordset &src, dao::Recordset &dst)
{
    const Variant type = valeur(dst, "Type");
    if (type.isString() && type.asString() == QLatin1String("A"))
        affecte(dst, "Type", Variant(QStringLiteral("a")));
    if (genre == Genre::Factures) {
        affecte(dst, "Remise", Variant(0.0));
        affecte(dst, "PV", valeur(src, "PvEuro"));
        affecte(dst, "PvNet", valeur(src, "PvNetEuro"));
        affecte(dst, "PvActua", valeur(dst, "PvNet"));
        affecte(dst, "DevOrig", doc.devOrig);
        affecte(dst, "QtePrev", valeur(src, "QteOrig"));
        affecte(dst, "PvPrev", valeur(src, "PvOrig"));
    } else {
        affecte(dst, "PV", prixArrondi(valeur(src, "PvEuro")));
        affecte(dst, "PvNet", prixArrondi(valeur(src, "PvNetEuro")));
        affecte(dst, "PvActua", prixArrondi(valeur(dst, "PvNet")));
    }
}

void reglePoste(dao::Recordset &, dao::Recordset &dst)
{
    // The accounts of the old chart mean nothing in the new company file.
    affecte(dst, "CompteRemise", Variant(QString()));
    affecte(dst, "CompteMajoration", Variant(QString()));
}

/// One kind of document: its rules around the shared walk.
bool copieDocuments(Genre genre, const fortem_qor::TablesDocuments &tables, qint16 NumEtape,
                    dao::Database &DbSrc, dao::Database &DbDst, framework::RunState &state)
{
    Document doc;
    const fortem_qor::ModeleDocuments m{
        .Tables = tables,
        .ArretEntreLignes = genre == Genre::Factures,
        .AvanceParEnregistrement = true,
        .RegleEntete =
            [&](dao::Recordset &src, dao::Recordset &dst, toolkit::EtatPolices &polices) {
                doc = regleEntete(genre, src, dst, polices);
            },
        .RegleLigne = [&](dao::Recordset &src,
                          dao::Recordset &dst) { regleLigne(genre, doc, src, dst); },
        .ReglePoste = reglePoste,
    };
    return fortem_qor::CopieDocuments(m, NumEtape, DbSrc, DbDst, state);
}

} // namespace

bool CopieDevisSolVantor(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                         framework::RunState &state)
{
    return copieDocuments(Genre::Devis,
                          fortem_qor::MemesTables(TitreDevisVantor, QStringLiteral("Devis"),
                                                  QStringLiteral("DevisLigne"),
                                                  QStringLiteral("DevisPoste")),
                          NumEtape, DbSrc, DbDst, state);
}

bool CopieBonsLivraisonSolVantor(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                                 framework::RunState &state)
{
    const fortem_qor::TablesDocuments tables{
        TitreBonsLivraisonVantor,           QStringLiteral("BLCli"),
        QStringLiteral("BLCLILigne"),       QStringLiteral("BLCliPoste"),
        QStringLiteral("BonLivraison"),     QStringLiteral("BonLivraisonLigne"),
        QStringLiteral("BonLivraisonPoste")};
    return copieDocuments(Genre::BonsLivraison, tables, NumEtape, DbSrc, DbDst, state);
}

bool CopieFacturesSolVantor(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                            framework::RunState &state)
{
    return copieDocuments(Genre::Factures,
                          fortem_qor::MemesTables(TitreFacturesVantor, QStringLiteral("Facture"),
                                                  QStringLiteral("FactureLigne"),
                                                  QStringLiteral("FacturePoste")),
                          NumEtape, DbSrc, DbDst, state);
}

} // namespace solane
