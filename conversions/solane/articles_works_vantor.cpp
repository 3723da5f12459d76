#include "conversions/solane/articles_works_vantor.h"

#include "conversions/fortem_qor/conversion_frame.h"
#include "conversions/fortem_qor/works.h"
#include "framework/dao_routines.h"
#include "framework/utilities.h"
#include "platform/runtime/conversions.h"
#include "platform/runtime/errors.h"
#include "toolkit/record_copy.h"

#include <optional>

namespace solane
{

namespace
{

using fortem_qor::ConversionTable;
using fortem_qor::ConvertitTable;
using runtime::Variant;

/// The row's type as text; none for Null, which matches no type.
std::optional<QString> typeElement(dao::Recordset &element)
{
    const Variant type = element.Fields("Type").Value();
    if (type.isNull() || type.isEmpty())
        return std::nullopt;
    return runtime::CStr(type);
}

/// The markup of the sale price over the cost price, in percent. Without a cost price, or
/// without one of the two prices, there is no markup to state: 0, rather than an error that
/// would leave the rest of the catalogue unconverted.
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

/// The article rules on the new element row, after its copy by name.
void reglesArticle(dao::Recordset &article, dao::Recordset &element)
{
    if (typeElement(element) == QStringLiteral("A"))
        element.Fields("Type").SetValue(QStringLiteral("a"));

    for (const char *unite : {"UnitAchat", "UnitStock", "UnitVente"})
        toolkit::CopieChamp(article, QStringLiteral("Unite"), element, QString::fromLatin1(unite));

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

} // namespace

bool CopieArticlesSolVantor(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                            framework::RunState &state)
{
    ConversionTable conversion;
    conversion.Titre = TitreArticlesVantor;
    conversion.TableSource = QStringLiteral("ElementArt");
    conversion.TableDestination = QStringLiteral("ElementDef");
    conversion.Regles = reglesArticle;
    return ConvertitTable(conversion, NumEtape, DbSrc, DbDst, state);
}

bool CopieOuvragesSolVantor(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                            framework::RunState &state)
{
    // As a contractor file's works, without user-added fields.
    return fortem_qor::ConvertitOuvrages(TitreOuvragesVantor, nullptr, NumEtape, DbSrc, DbDst,
                                         state);
}

} // namespace solane
