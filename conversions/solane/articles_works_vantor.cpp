#include "conversions/solane/articles_works_vantor.h"

#include "conversions/fortem_qor/articles.h"
#include "conversions/fortem_qor/conversion_frame.h"
#include "conversions/fortem_qor/works.h"

namespace solane
{

using fortem_qor::ConversionTable;
using fortem_qor::ConvertitTable;

bool CopieArticlesSolVantor(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                            framework::RunState &state)
{
    ConversionTable conversion;
    conversion.Titre = TitreArticlesVantor;
    conversion.TableSource = QStringLiteral("ElementArt");
    conversion.TableDestination = QStringLiteral("ElementDef");
    conversion.Regles = fortem_qor::ReglesElementArticle;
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
