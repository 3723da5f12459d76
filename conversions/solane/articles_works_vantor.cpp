#include "conversions/solane/articles_works_vantor.h"

#include "conversions/fortem_qor/conversion_frame.h"
#include "framework/dao_routines.h"
#include "framework/utilities.h"
#include "platform/runtime/conversions.h"
#include "platform/runtime/errors.h"
#include "toolkit/record_copy.h"

#include <memory>
#include <optional>

namespace solane
{

namespace
{

using fortem_qor::AbandonneSaisie;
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

/// A line belongs to the work while its key is the work's code, compared as the index compares
/// it (without regard to case), so that every line the seek reached is carried.
bool memeOuvrage(const Variant &codeOuv, const Variant &code)
{
    if (codeOuv.isNull() || code.isNull())
        return false;
    return runtime::CStr(codeOuv).compare(runtime::CStr(code), Qt::CaseInsensitive) == 0;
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
    std::unique_ptr<dao::Recordset> lignesSource;
    std::unique_ptr<dao::Recordset> lignesCible;

    ConversionTable conversion;
    conversion.Titre = TitreOuvragesVantor;
    conversion.TableSource = QStringLiteral("ElementOuv");
    conversion.TableDestination = QStringLiteral("ElementDef");
    conversion.Ouvre = [&](dao::Database &src, dao::Database &dst) {
        lignesSource = framework::OuvreTable(src, {Variant(QStringLiteral("ElementCompo"))});
        lignesSource->SetIndex(QStringLiteral("OuvLig"));
        lignesCible = framework::OuvreTable(dst, {Variant(QStringLiteral("ElementCompo"))});
        // Vantor recalculates the works it lists here; the converted works are already priced.
        dst.Execute(QStringLiteral("DELETE * FROM OuvrageRecalcul"));
    };
    conversion.Regles = [](dao::Recordset &ouvrage, dao::Recordset &element) {
        element.Fields("Type").SetValue(QStringLiteral("O"));
        for (const char *unite : {"UnitAchat", "UnitStock", "UnitVente"})
            toolkit::CopieChamp(ouvrage, QStringLiteral("Unite"), element,
                                QString::fromLatin1(unite));
        for (const char *benefice : {"BenF", "BenMo", "BenMat", "BenDiv"})
            toolkit::CopieChamp(ouvrage, QStringLiteral("Ben"), element,
                                QString::fromLatin1(benefice));
    };
    // The work is saved before its lines, which name it.
    conversion.ApresEnregistrement = [&](dao::Recordset &ouvrage, dao::Recordset &) {
        const Variant code = ouvrage.Fields("Code").Value();
        if (!framework::Cherche(lignesSource.get(), QStringLiteral(">="), {code}))
            return;
        dao::Recordset &ligne = *lignesSource;
        try {
            while (!state.ConversionInterrompue && !ligne.EOF() &&
                   memeOuvrage(ligne.Fields("CodeOuv").Value(), code)) {
                lignesCible->AddNew();
                // A line whose copy fails still goes in with what it got.
                toolkit::CopieEnreg(ligne, *lignesCible);
                toolkit::CopieChamp(ligne, QStringLiteral("CodeOuv"), *lignesCible,
                                    QStringLiteral("CodeElem"));
                lignesCible->Fields("FlagAffich").SetValue(Variant(true));
                framework::MiseAJour(*lignesCible);
                ligne.MoveNext();
            }
        } catch (const runtime::Error &) {
            // The refused line is not left pending; the error goes on to the work's handler.
            AbandonneSaisie({lignesCible.get()});
            throw;
        }
    };

    const bool resultat = ConvertitTable(conversion, NumEtape, DbSrc, DbDst, state);
    framework::FermeTable(lignesCible);
    framework::FermeTable(lignesSource);
    return resultat;
}

} // namespace solane
