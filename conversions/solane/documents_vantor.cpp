#include "conversions/solane/documents_vantor.h"

#include "conversions/fortem_qor/conversion_frame.h"
#include "framework/dao_routines.h"
#include "framework/services.h"
#include "framework/utilities.h"
#include "platform/runtime/conversions.h"
#include "platform/runtime/errors.h"
#include "toolkit/record_copy.h"
#include "toolkit/style_list.h"

#include <functional>
#include <memory>

namespace solane
{

namespace
{

using fortem_qor::AbandonneSaisie;
using fortem_qor::CleEnDouble;
using fortem_qor::Progression;
using runtime::Variant;

enum class Genre { Devis, BonsLivraison, Factures };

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

/// The six recordsets of one run, closed in this order on every way out.
struct Tables {
    std::unique_ptr<dao::Recordset> dst;
    std::unique_ptr<dao::Recordset> src;
    std::unique_ptr<dao::Recordset> dstLignes;
    std::unique_ptr<dao::Recordset> srcLignes;
    std::unique_ptr<dao::Recordset> dstPostes;
    std::unique_ptr<dao::Recordset> srcPostes;

    void ferme()
    {
        for (auto *rs : {&dst, &src, &dstLignes, &srcLignes, &dstPostes, &srcPostes})
            framework::FermeTable(*rs);
    }

    /// A record refused as a duplicate stays pending: dropped before the next document.
    void abandonneEnCours() { AbandonneSaisie({dst.get(), dstLignes.get(), dstPostes.get()}); }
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
    QString code;
    /// The invoice's origin quote as copied: its lines take the same value.
    Variant devOrig;
};

/// The header's rules on the new record, after the copy by name, in their order.
Document regleEntete(const Modele &m, dao::Recordset &src, dao::Recordset &dst,
                     toolkit::EtatPolices &polices)
{
    Document doc;
    doc.code = runtime::CStr(valeur(src, "Code"));

    if (m.genre == Genre::Factures) {
        affecte(dst, "TotalActua", valeur(src, "TotalHT"));
        // A Null origin reads as none (the invoice was made from no quote) rather than ending
        // the conversion of every invoice after it.
        doc.devOrig = valeur(dst, "DevOrig");
        const Variant avoir = valeur(src, "Avoir");
        if (texte(doc.devOrig).isEmpty() && !avoir.isNull() && !estVrai(avoir) &&
            estZero(valeur(src, "RG")))
            affecte(dst, "Comptoir", Variant(true));
    }

    polices.TabPolices.clear();
    const Variant liste = valeur(dst, "Polices");
    if (!framework::EstVide(liste))
        affecte(dst, "Polices",
                Variant(toolkit::ReconstruitPolices(polices, runtime::CStr(liste))));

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
void regleLigne(const Modele &m, const Document &doc, dao::Recordset &src, dao::Recordset &dst)
{
    const Variant type = valeur(dst, "Type");
    if (type.isString() && type.asString() == QLatin1String("A"))
        affecte(dst, "Type", Variant(QStringLiteral("a")));
    if (m.genre == Genre::Factures) {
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

void reglePoste(dao::Recordset &dst)
{
    // The accounts of the old chart mean nothing in the new company file.
    affecte(dst, "CompteRemise", Variant(QString()));
    affecte(dst, "CompteMajoration", Variant(QString()));
}

enum class Issue { Suite, CopieEchouee };

/// The child records of the document `code` (lines or sections), from a seek on the source's
/// index and while the code is the document's, compared exactly; each saved one moves the bar.
Issue copieEnfants(const QString &code, dao::Recordset &src, dao::Recordset &dst, const bool *arret,
                   Progression &progression, const std::function<void()> &regles)
{
    if (!framework::Cherche(&src, QStringLiteral(">="), {Variant(code)}))
        return Issue::Suite;
    while (!(arret && *arret) && !src.EOF() && texte(valeur(src, "Code")) == code) {
        dst.AddNew();
        if (!toolkit::CopieEnreg(src, dst))
            return Issue::CopieEchouee;
        regles();
        framework::MiseAJour(dst);
        progression.Avance();
        src.MoveNext();
    }
    return Issue::Suite;
}

/// Opens the tables and walks the headers; the engine's errors other than a duplicate key go to
/// the caller. False when a record copy failed.
bool parcourt(const Modele &m, qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
              framework::RunState &state, Tables &t)
{
    t.src = ouvre(DbSrc, m.Entete);
    t.dst = ouvre(DbDst, m.EnteteDst);
    t.srcLignes = ouvre(DbSrc, m.Lignes, IndexLignes);
    t.dstLignes = ouvre(DbDst, m.LignesDst);
    t.srcPostes = ouvre(DbSrc, m.Postes, IndexLignes);
    t.dstPostes = ouvre(DbDst, m.PostesDst);

    Progression progression(state, NumEtape);
    toolkit::EtatPolices polices;
    toolkit::InitPolicesDefaut(polices);
    if (framework::TableVide(t.src.get())) {
        progression.SourceVide();
        return true;
    }

    const bool *arret = &state.ConversionInterrompue;
    dao::Recordset &src = *t.src;
    dao::Recordset &ligne = *t.srcLignes;
    dao::Recordset &nouvelleLigne = *t.dstLignes;
    dao::Recordset &nouveauPoste = *t.dstPostes;
    src.MoveFirst();
    while (!src.EOF() && !state.ConversionInterrompue) {
        try {
            t.dst->AddNew();
            if (!toolkit::CopieEnreg(src, *t.dst))
                return false;
            const Document doc = regleEntete(m, src, *t.dst, polices);
            framework::MiseAJour(*t.dst);
            progression.Avance();

            if (copieEnfants(doc.code, ligne, nouvelleLigne,
                             m.genre == Genre::Factures ? arret : nullptr, progression, [&] {
                                 regleLigne(m, doc, ligne, nouvelleLigne);
                             }) == Issue::CopieEchouee)
                return false;
            if (copieEnfants(doc.code, *t.srcPostes, nouveauPoste, arret, progression,
                             [&] { reglePoste(nouveauPoste); }) == Issue::CopieEchouee)
                return false;

            progression.Converti();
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

bool CopieDevisSolVantor(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                         framework::RunState &state)
{
    const Modele m{Genre::Devis,
                   TitreDevisVantor,
                   QStringLiteral("Devis"),
                   QStringLiteral("DevisLigne"),
                   QStringLiteral("DevisPoste"),
                   QStringLiteral("Devis"),
                   QStringLiteral("DevisLigne"),
                   QStringLiteral("DevisPoste")};
    return copieDocuments(m, NumEtape, DbSrc, DbDst, state);
}

bool CopieBonsLivraisonSolVantor(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                                 framework::RunState &state)
{
    const Modele m{Genre::BonsLivraison,
                   TitreBonsLivraisonVantor,
                   QStringLiteral("BLCli"),
                   QStringLiteral("BLCLILigne"),
                   QStringLiteral("BLCliPoste"),
                   QStringLiteral("BonLivraison"),
                   QStringLiteral("BonLivraisonLigne"),
                   QStringLiteral("BonLivraisonPoste")};
    return copieDocuments(m, NumEtape, DbSrc, DbDst, state);
}

bool CopieFacturesSolVantor(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                            framework::RunState &state)
{
    const Modele m{Genre::Factures,
                   TitreFacturesVantor,
                   QStringLiteral("Facture"),
                   QStringLiteral("FactureLigne"),
                   QStringLiteral("FacturePoste"),
                   QStringLiteral("Facture"),
                   QStringLiteral("FactureLigne"),
                   QStringLiteral("FacturePoste")};
    return copieDocuments(m, NumEtape, DbSrc, DbDst, state);
}

} // namespace solane
