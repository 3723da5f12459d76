#include "integration_server/document_line.h"

#include "platform/runtime/conversions.h"
#include "platform/runtime/errors.h"

#include <functional>

namespace integration_server
{

using runtime::Variant;

namespace
{

QString sansBlancsFinaux(const QString &texte)
{
    qsizetype fin = texte.size();
    while (fin > 0 && texte[fin - 1] == QLatin1Char(' '))
        --fin;
    return texte.left(fin);
}

/// One column of the row. A table without the column (an older layout) skips it; a value the
/// column refuses raises: a line written without it would lose it unseen.
void ecrit(dao::Recordset &rs, const char *colonne, const Variant &valeur)
{
    const QString nom = QString::fromLatin1(colonne);
    if (rs.Fields().Contains(nom))
        rs.Fields(nom).SetValue(valeur);
}

/// One column read through `affecte`; a missing column or one that does not convert (Null)
/// leaves the member unchanged.
void lit(dao::Recordset &rs, const char *colonne,
         const std::function<void(const Variant &)> &affecte)
{
    try {
        const Variant valeur = rs.Fields(QString::fromLatin1(colonne)).Value();
        if (valeur.isNull() || valeur.isEmpty())
            return;
        affecte(valeur);
    } catch (const runtime::Error &) {
    }
}

} // namespace

QString TypeLigneDocument(const QString &type)
{
    return type == QLatin1String("A") ? QStringLiteral("a") : type;
}

bool EstLigneDetail(const QString &type)
{
    return type == QLatin1String("F") || type == QLatin1String("M") || type == QLatin1String("a") ||
           type == QLatin1String(" ") || type.isEmpty();
}

void EcritLigneDocument(dao::Recordset &rs, const LigneDocument &l)
{
    ecrit(rs, "NumBuf", Variant(l.NumBuf));
    ecrit(rs, "IdTranche", sansBlancsFinaux(l.IdTranche));
    ecrit(rs, "IdSsTotal", sansBlancsFinaux(l.IdSsTotal));
    ecrit(rs, "Type", l.Type);
    ecrit(rs, "NivTr", Variant(l.NivTr));
    ecrit(rs, "NivOuv", Variant(l.NivOuv));
    ecrit(rs, "Numerotation", sansBlancsFinaux(l.Numerotation));
    ecrit(rs, "CodeElem", sansBlancsFinaux(l.CodeElem));
    ecrit(rs, "NonEdit", Variant(l.NonEdit));
    ecrit(rs, "SautLigne", Variant(l.SautLigne));
    ecrit(rs, "SautPage", Variant(l.SautPage));
    ecrit(rs, "Variante", Variant(l.Variante));
    ecrit(rs, "Qte", l.Qte);
    ecrit(rs, "Deb", l.Deb);
    ecrit(rs, "FgF", l.FgF);
    ecrit(rs, "FgMO", l.FgMO);
    ecrit(rs, "FgMat", l.FgMat);
    ecrit(rs, "Fg", l.Fg);
    ecrit(rs, "Pr", l.Pr);
    ecrit(rs, "Ben", l.Ben);
    ecrit(rs, "Coef", l.Coef);
    ecrit(rs, "Pv", l.Pv);
    ecrit(rs, "PvEuro", l.PvEuro);
    ecrit(rs, "PvNet", l.PvNet);
    ecrit(rs, "PvNetEuro", l.PvNetEuro);
    ecrit(rs, "Temps", l.Temps);
    ecrit(rs, "Tva", Variant(l.Tva));
    ecrit(rs, "Compte", sansBlancsFinaux(l.Compte));
    ecrit(rs, "Unite", sansBlancsFinaux(l.Unite));
    ecrit(rs, "FourSsTrait", sansBlancsFinaux(l.FourSsTrait));
    ecrit(rs, "QteOrig", l.QteOrig);
    ecrit(rs, "PvOrig", l.PvOrig);
    ecrit(rs, "Avt", l.Avt);
    ecrit(rs, "Libelle", l.Libelle);
    ecrit(rs, "Info", l.Info);
    ecrit(rs, "FormuleMetre", l.FormuleMetre);
    ecrit(rs, "ResultatMetre", l.ResultatMetre);
}

void LitLigneDocument(dao::Recordset &rs, LigneDocument &l)
{
    using namespace runtime;
    auto texte = [](auto &m) { return [&m](const Variant &v) { m = CStr(v); }; };
    auto reel = [](double &m) { return [&m](const Variant &v) { m = CDbl(v); }; };
    auto octet = [](quint8 &m) { return [&m](const Variant &v) { m = CByte(v); }; };
    auto booleen = [](bool &m) { return [&m](const Variant &v) { m = CBool(v); }; };

    lit(rs, "NumBuf", [&l](const Variant &v) { l.NumBuf = CLng(v); });
    lit(rs, "IdTranche", texte(l.IdTranche));
    lit(rs, "IdSsTotal", texte(l.IdSsTotal));
    lit(rs, "Type", texte(l.Type));
    lit(rs, "NivTr", octet(l.NivTr));
    lit(rs, "NivOuv", octet(l.NivOuv));
    lit(rs, "Numerotation", texte(l.Numerotation));
    lit(rs, "CodeElem", texte(l.CodeElem));
    lit(rs, "NonEdit", booleen(l.NonEdit));
    lit(rs, "SautLigne", booleen(l.SautLigne));
    lit(rs, "SautPage", booleen(l.SautPage));
    lit(rs, "Variante", booleen(l.Variante));
    lit(rs, "Qte", reel(l.Qte));
    lit(rs, "Deb", reel(l.Deb));
    lit(rs, "FgF", reel(l.FgF));
    lit(rs, "FgMO", reel(l.FgMO));
    lit(rs, "FgMat", reel(l.FgMat));
    lit(rs, "Fg", reel(l.Fg));
    lit(rs, "Pr", reel(l.Pr));
    lit(rs, "Ben", reel(l.Ben));
    lit(rs, "Coef", reel(l.Coef));
    lit(rs, "Pv", reel(l.Pv));
    lit(rs, "PvEuro", reel(l.PvEuro));
    lit(rs, "PvNet", reel(l.PvNet));
    lit(rs, "PvNetEuro", reel(l.PvNetEuro));
    lit(rs, "Temps", reel(l.Temps));
    lit(rs, "Tva", octet(l.Tva));
    lit(rs, "Compte", texte(l.Compte));
    lit(rs, "Unite", texte(l.Unite));
    lit(rs, "FourSsTrait", texte(l.FourSsTrait));
    lit(rs, "QteOrig", reel(l.QteOrig));
    lit(rs, "PvOrig", reel(l.PvOrig));
    lit(rs, "Avt", reel(l.Avt));
    lit(rs, "Libelle", texte(l.Libelle));
    lit(rs, "Info", texte(l.Info));
    lit(rs, "FormuleMetre", texte(l.FormuleMetre));
    lit(rs, "ResultatMetre", texte(l.ResultatMetre));
}

} // namespace integration_server
