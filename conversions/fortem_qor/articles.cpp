#include "conversions/fortem_qor/articles.h"

#include "conversions/fortem_qor/conversion_frame.h"
#include "framework/dao_routines.h"
#include "framework/services.h"
#include "framework/utilities.h"
#include "platform/runtime/conversions.h"
#include "platform/runtime/errors.h"
#include "toolkit/record_copy.h"
#include "toolkit/user_fields.h"

#include <memory>
#include <optional>

namespace fortem_qor
{

namespace
{

using runtime::Variant;

std::unique_ptr<dao::Recordset> table(dao::Database &db, const QString &name)
{
    return framework::OuvreTable(db, {Variant(name)});
}

bool copieFamilles(const QString &titre, const QString &nomTable, qint16 NumEtape,
                   dao::Database &DbSrc, dao::Database &DbDst, framework::RunState &state)
{
    ConversionTable conversion;
    conversion.Titre = titre;
    conversion.TableSource = nomTable;
    return ConvertitTable(conversion, NumEtape, DbSrc, DbDst, state);
}

/// The recordsets of the article conversion, closed by their owner on every path.
struct RecordsetsArticles {
    std::unique_ptr<dao::Recordset> articles;
    std::unique_ptr<dao::Recordset> stockSource;
    std::unique_ptr<dao::Recordset> elements;
    std::unique_ptr<dao::Recordset> stockCible;

    ~RecordsetsArticles()
    {
        framework::FermeTable(elements);
        framework::FermeTable(articles);
        framework::FermeTable(stockSource);
        framework::FermeTable(stockCible);
    }
};

/// The row's type as text; none for Null, which matches no type.
std::optional<QString> typeElement(dao::Recordset &element)
{
    const Variant type = element.Fields("Type").Value();
    if (type.isNull() || type.isEmpty())
        return std::nullopt;
    return runtime::CStr(type);
}

/// The markup of the sale price over the cost price, in percent. Without a cost price, or
/// without one of the two prices, there is no markup to state: 0.
double marge(dao::Recordset &element)
{
    const Variant pv = element.Fields("PV").Value();
    const Variant pr = element.Fields("Pr").Value();
    if (pv.isNull() || pr.isNull())
        return 0;
    const double prixRevient = runtime::CDbl(pr);
    if (prixRevient == 0)
        return 0;
    return framework::Arrondi((runtime::CDbl(pv) / prixRevient - 1) * 100, 4);
}

} // namespace

void ReglesElementArticle(dao::Recordset &article, dao::Recordset &element)
{
    if (typeElement(element) == QStringLiteral("A"))
        element.Fields("Type").SetValue(QStringLiteral("a"));

    for (const char *unite : {"UnitAchat", "UnitStock", "UnitVente"})
        toolkit::CopieChamp(article, QStringLiteral("Unite"), element, QString::fromUtf8(unite));

    // Vantor keeps one overhead and one margin per kind of element: supplies, labour, material.
    std::optional<QString> champMarge;
    const std::optional<QString> type = typeElement(element);
    if (type == QStringLiteral("F")) {
        toolkit::CopieChamp(article, QStringLiteral("Fg"), element, QStringLiteral("FgF"));
        champMarge = QStringLiteral("BenF");
    } else if (type == QStringLiteral("M")) {
        toolkit::CopieChamp(article, QStringLiteral("Fg"), element, QStringLiteral("FgMo"));
        champMarge = QStringLiteral("BenMo");
    } else if (type == QStringLiteral("a")) {
        toolkit::CopieChamp(article, QStringLiteral("Fg"), element, QStringLiteral("FgMat"));
        champMarge = QStringLiteral("BenMat");
    }
    if (champMarge)
        element.Fields(*champMarge).SetValue(Variant(marge(element)));
}

namespace
{

/// The article rules on the new element row, the stock row included. False when the stock row's
/// copy fails; the engine's errors reach the caller.
bool reglesArticle(RecordsetsArticles &rs)
{
    dao::Recordset &article = *rs.articles;
    dao::Recordset &element = *rs.elements;
    ReglesElementArticle(article, element);

    toolkit::CopieChamp(article, QStringLiteral("CompteVente"), element,
                        QStringLiteral("CompteFrance"));

    if (framework::Cherche(rs.stockSource.get(), QStringLiteral("="),
                           {article.Fields("Code").Value()})) {
        dao::Recordset &stock = *rs.stockSource;
        element.Fields("QteNormale").SetValue(stock.Fields("QteNormale").Value());
        element.Fields("SeuilSecu").SetValue(stock.Fields("SeuilSecu").Value());
        rs.stockCible->AddNew();
        if (!toolkit::CopieEnreg(stock, *rs.stockCible))
            return false;
        framework::MiseAJour(*rs.stockCible);
    }
    return true;
}

/// Opens, walks and converts; false when a record copy fails. The engine's errors reach the
/// caller.
bool convertitArticles(RecordsetsArticles &rs, qint16 NumEtape, dao::Database &DbSrc,
                       dao::Database &DbDst, framework::RunState &state)
{
    rs.articles = table(DbSrc, QStringLiteral("ElementArt"));
    rs.stockSource = table(DbSrc, QStringLiteral("ElementStock"));
    rs.stockSource->SetIndex(QStringLiteral("CodeElem"));
    // Also for an empty article table: the works count on from these fields.
    state.NbSuppElementDef =
        toolkit::CopieChampsSupplementaires(*rs.articles, DbDst, QStringLiteral("ElementDef"));
    rs.elements = table(DbDst, QStringLiteral("ElementDef"));
    rs.stockCible = table(DbDst, QStringLiteral("ElementStock"));

    Progression progression(state, NumEtape);
    if (framework::TableVide(rs.articles.get())) {
        progression.SourceVide();
        return true;
    }
    rs.articles->MoveFirst();
    while (!rs.articles->EOF() && !state.ConversionInterrompue) {
        try {
            rs.elements->AddNew();
            if (!toolkit::CopieEnreg(*rs.articles, *rs.elements))
                return false;
            if (!reglesArticle(rs))
                return false;
            framework::MiseAJour(*rs.elements);
            progression.Converti();
        } catch (const runtime::Error &e) {
            if (e.number() != CleEnDouble)
                throw;
            // The article is dropped; a stock row saved before its element was refused stays.
            AbandonneSaisie({rs.elements.get(), rs.stockCible.get()});
        }
        progression.Avance();
        rs.articles->MoveNext();
    }
    return true;
}

} // namespace

bool CopieFamillesArticles(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                           framework::RunState &state)
{
    return copieFamilles(TitreFamillesArticles, QStringLiteral("FamilleArticle"), NumEtape, DbSrc,
                         DbDst, state);
}

bool CopieFamillesOuvrages(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                           framework::RunState &state)
{
    return copieFamilles(TitreFamillesOuvrages, QStringLiteral("FamilleOuvrage"), NumEtape, DbSrc,
                         DbDst, state);
}

bool CopieArticles(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                   framework::RunState &state)
{
    RecordsetsArticles rs;
    try {
        return convertitArticles(rs, NumEtape, DbSrc, DbDst, state);
    } catch (const runtime::Error &e) {
        runtime::Err().Set(e);
        framework::AfficheErreur(TitreArticles);
        return false;
    }
}

bool CopieMouvementsStock(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                          framework::RunState &state)
{
    ConversionTable conversion;
    conversion.Titre = TitreMouvementsStock;
    conversion.TableSource = QStringLiteral("ElementMvtStock");
    conversion.Regles = [](dao::Recordset &src, dao::Recordset &dst) {
        // A movement that came from a supplier names its origin the way Vantor's documents do.
        const Variant fournisseur = src.Fields("Fournisseur").Value();
        if (!framework::EstVide(fournisseur)) {
            dst.Fields("TypeOrigine").SetValue(QStringLiteral("F"));
            dst.Fields("Origine").SetValue(fournisseur);
        }
    };
    return ConvertitTable(conversion, NumEtape, DbSrc, DbDst, state);
}

} // namespace fortem_qor
