#include "integration_server/article_stock.h"

#include "framework/dao_routines.h"
#include "framework/utilities.h"
#include "integration_server/database_access.h"
#include "integration_server/messages.h"
#include "platform/runtime/conversions.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/strings.h"

#include <memory>

namespace integration_server
{

using runtime::Variant;

namespace
{

double arrondi(double valeur, int decimales)
{
    return framework::Arrondi(valeur, qint16(decimales));
}

QString texte(dao::Recordset &rs, const char *champ)
{
    return runtime::CStr(framework::ValeurChamp(rs, Variant(QString::fromLatin1(champ))));
}

double nombre(dao::Recordset &rs, const char *champ)
{
    return runtime::CDbl(framework::ValeurChamp(rs, Variant(QString::fromLatin1(champ))));
}

/// Saves the pending record; a refusal leaves nothing pending and raises its error.
void enregistre(EtatServeur &etat, dao::Recordset &rs)
{
    if (MiseAJourAvecReprise(etat, rs) == 0)
        return;
    const runtime::ErrObject refus = runtime::Err();
    try {
        rs.CancelUpdate();
    } catch (const runtime::Error &) {
    }
    throw runtime::Error(refus.Number, refus.Description);
}

QString texteSql(const QString &valeur)
{
    QString t = valeur;
    t.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

/// An intervention's invoice line of a stock article takes the place of the article's exit
/// that the intervention recorded: that movement goes, one of the invoiced quantity comes at its
/// date (today without one), and the consumed quantity moves by the difference.
void stockIntervention(EtatServeur &etat, const Societe &societe, const ArticlesFacture &facture,
                       dao::Recordset &articles, dao::Recordset &stock, LigneDocument &ligne)
{
    if (!societe.Parametres.StockFacture || texte(articles, "Type").left(1) != QLatin1String("F"))
        return;
    const QString code = ligne.CodeElem;
    const QString info =
        QStringLiteral("Intervention [") + QString::number(facture.NumeroIntervention) + "]";
    const QString cle = QString::number(facture.NumeroIntervention) + QLatin1Char('\t') + code;
    const int ecrits = facture.MouvementsEcrits ? facture.MouvementsEcrits->value(cle) : 0;

    auto sorties = OuvreTableSociete(
        etat, *societe.BaseSociete,
        {Variant(QStringLiteral("SELECT * FROM ELEMENTMVTSTOCK WHERE INFO = ") + texteSql(info) +
                 QStringLiteral(" AND TYPEMVT = 'S' AND CODEELEM = ") + texteSql(code)),
         Variant(qint16(dao::dbOpenDynaset))});
    if (!sorties)
        runtime::Raise(runtime::err::ObjectNotSet);
    // The exits this invoice wrote come last: only those before them are the intervention's.
    int nombreSorties = 0;
    if (!EstTableVide(sorties.get())) {
        sorties->MoveFirst();
        while (!sorties->EOF()) {
            ++nombreSorties;
            sorties->MoveNext();
        }
    }
    Variant date(runtime::Today());
    double supprime = 0;
    if (nombreSorties > ecrits) {
        sorties->MoveFirst();
        const Variant dateSortie = framework::ValeurChamp(*sorties, Variant("Date"));
        if (!dateSortie.isEmpty())
            date = dateSortie;
        supprime = nombre(*sorties, "Quantite");
        if (SupprimeEnregistrement(etat, *sorties, true) != 0)
            throw runtime::Error(runtime::Err().Number, runtime::Err().Description);
    }
    framework::FermeTable(sorties);

    auto mouvements =
        OuvreTableDocument(etat, societe, QStringLiteral("ElementMvtStock"), QString());
    const double quantite = ligne.Qte;
    EcritMouvementStock(etat, societe, articles, stock, *mouvements, code, date, quantite,
                        quantite - supprime, info);
    framework::FermeTable(mouvements);
    if (facture.MouvementsEcrits && arrondi(quantite, societe.DecQte) != 0)
        ++(*facture.MouvementsEcrits)[cle];
}

} // namespace

void PrixLigne(const Societe &societe, bool factureEuro, LigneDocument &l)
{
    const int dec = societe.DecPU;
    const double taux = societe.Parametres.TauxEuro;
    // A client sends the prices of the invoice it describes, in the invoice's currency.
    if (factureEuro) {
        l.PvEuro = arrondi(l.Pv, dec);
        l.Pv = arrondi(l.PvEuro * taux, dec);
    } else {
        l.Pv = arrondi(l.Pv, dec);
        l.PvEuro = arrondi(l.Pv / taux, dec);
    }
    l.PvNet = l.Pv;
    l.PvNetEuro = l.PvEuro;

    // The recalculation gives every detail line Pr × (1 + Ben / 100) in the invoice's currency:
    // cost and margin are set so that it gives back the price.
    const double prix = factureEuro ? l.PvEuro : l.Pv;
    if (l.Pr == 0) {
        l.Pr = prix;
        l.Ben = 0;
    } else {
        l.Ben = (prix / l.Pr - 1) * 100;
    }
}

bool EcritMouvementStock(EtatServeur &etat, const Societe &societe, dao::Recordset &articles,
                         dao::Recordset &stock, dao::Recordset &mouvements, const QString &code,
                         const Variant &date, double quantite, double conso, const QString &info)
{
    if (!ChercheServeur(etat, &articles, QStringLiteral("="), {Variant(code)}))
        return true;
    if (!societe.Parametres.StockFacture || texte(articles, "Type").left(1) != QLatin1String("F"))
        return true;
    quantite = arrondi(quantite, societe.DecQte);
    conso = arrondi(conso, societe.DecQte);
    double prix = 0;
    if (ChercheServeur(etat, &stock, QStringLiteral("="), {Variant(code)}) &&
        texte(stock, "CodeElem").trimmed() == code.trimmed()) {
        prix = nombre(stock, "PAMP");
        stock.Edit();
        stock.Fields("QttConso").SetValue(nombre(stock, "QttConso") + conso);
        enregistre(etat, stock);
    }
    if (quantite == 0)
        return true;
    mouvements.AddNew();
    mouvements.Fields("CodeElem").SetValue(code);
    mouvements.Fields("TypeMvt").SetValue(QStringLiteral("S"));
    mouvements.Fields("Date").SetValue(date);
    mouvements.Fields("Provenance").SetValue(QStringLiteral("I"));
    mouvements.Fields("Quantite").SetValue(quantite);
    mouvements.Fields("PA").SetValue(prix);
    if (!info.isEmpty())
        mouvements.Fields("Info").SetValue(info);
    enregistre(etat, mouvements);
    return true;
}

qint32 IntegreStockIntervention(EtatServeur &etat, const Societe &societe,
                                const ArticlesFacture &facture, LigneDocument &l,
                                dao::Recordset *fourni)
{
    std::unique_ptr<dao::Recordset> propre;
    if (fourni) {
        fourni->SetLockEdits(false);
        fourni->SetIndex(QStringLiteral("Code"));
    } else {
        propre =
            OuvreTableDocument(etat, societe, QStringLiteral("ElementArt"), QStringLiteral("Code"));
    }
    dao::Recordset *const articles = fourni ? fourni : propre.get();
    auto prixAchat = OuvreTableDocument(etat, societe, QStringLiteral("ElementPrixAchat"),
                                        QStringLiteral("ElemPA"));
    auto stock = OuvreTableDocument(etat, societe, QStringLiteral("ElementStock"),
                                    QStringLiteral("CodeElem"));
    const int dec = societe.DecPU;

    const bool article = (l.Type == QLatin1String("F") || l.Type == QLatin1String("M")) &&
                         ChercheServeur(etat, articles, QStringLiteral("="), {Variant(l.CodeElem)});
    if (article) {
        l.Type = TypeLigneDocument(runtime::FirstChar(texte(*articles, "Type")));
        l.CodeElem = texte(*articles, "Code");
        l.NivOuv = 0;
        l.Unite = texte(*articles, "Unite");
        l.Pr = arrondi(l.Deb * (1 + l.Fg / 100), dec);
        PrixLigne(societe, facture.FactureEuro, l);
        if (facture.FactureIntervention)
            stockIntervention(etat, societe, facture, *articles, *stock, l);
    } else {
        // Any other line, and an article line whose article is unknown.
        l.Pr = arrondi(l.Deb, dec);
        PrixLigne(societe, facture.FactureEuro, l);
        if (l.Deb != 0)
            l.Coef = arrondi((facture.FactureEuro ? l.PvEuro : l.Pv) / l.Deb, 6);
    }

    if (l.Type == QLatin1String("M")) {
        l.Temps = 1;
    } else if (l.Type == QLatin1String("a")) {
        l.Temps = societe.Parametres.TempsMat ? 1 : 0;
    } else if (l.Type == QLatin1String("F")) {
        l.Temps = 0;
        if (ChercheServeur(etat, articles, QStringLiteral("="), {Variant(l.CodeElem)})) {
            const Variant numPA = framework::ValeurChamp(*articles, Variant("NumPA"));
            if (runtime::CDbl(numPA) != 0 &&
                ChercheServeur(etat, prixAchat.get(), QStringLiteral("="),
                               {numPA, Variant(texte(*articles, "Code"))}))
                l.FourSsTrait = texte(*prixAchat, "CodeFour");
        }
    }
    l.Avt = 100;
    l.NonEdit = false;
    l.Variante = false;
    framework::FermeTable(propre);
    framework::FermeTable(prixAchat);
    framework::FermeTable(stock);
    return 0;
}

QString IntegreArticlesIntervention(EtatServeur &etat, const Societe &societe,
                                    const ArticlesFacture &facture, LigneDocument &ligne,
                                    qint32 numLig, dao::Recordset *articles)
{
    QString description;
    try {
        IntegreStockIntervention(etat, societe, facture, ligne, articles);
        return {};
    } catch (const runtime::Error &e) {
        description = e.description();
    } catch (const std::exception &e) {
        description = QString::fromUtf8(e.what());
    }
    // No desktop to show it on: a line of the server's messages, and the line's answer.
    MessageServeur(QStringLiteral("Ligne ") + QString::number(numLig) + QStringLiteral(" : ") +
                   description);
    return QStringLiteral("Erreur dans l'intégration des articles : ") + description +
           QStringLiteral(" (Err_IA)");
}

} // namespace integration_server
