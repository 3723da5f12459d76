#include "integration_server/invoice_lines.h"

#include "framework/dao_routines.h"
#include "integration_server/article_stock.h"
#include "integration_server/cls_projet.h"
#include "integration_server/database_access.h"
#include "integration_server/stopping.h"
#include "platform/runtime/conversions.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/strings.h"

#include <memory>

namespace integration_server
{

using runtime::Variant;

namespace
{

const char *const TagLigne = "(Err_TLL)";
const char *const TagEcriture = "(Err_TPL)";

QString champ(dao::Recordset &rs, const QString &nom)
{
    return runtime::CStr(framework::ValeurChamp(rs, Variant(nom)));
}

QString texteEcriture(const QString &description)
{
    return QStringLiteral("Erreur d'écriture de ligne : ") + description +
           QLatin1String(TagEcriture);
}

/// The text of a row that could not be written: the server's end, when it cut the write's
/// wait short, is the reason given.
QString texteEchecEcriture(const QString &description)
{
    if (dao::WaitsInterrupted())
        return TexteArretServeur() + QLatin1String(TagEcriture);
    return texteEcriture(description);
}

/// Kinds a posted line may not take: the section totals read "T", "S", "O" and "o" as
/// structure and leave out a letter that is no kind at all.
bool typeRefuse(const QString &type)
{
    static const QString postables = QStringLiteral("FMaD ");
    return type.size() != 1 || !postables.contains(type);
}

/// Why a line that the totals would leave out is refused, "" for a line they count: a "D"
/// line counts in no total, so one with a quantity and a price, posted as "D" or a supply or
/// labour line of an article of that kind, would be missing from the invoice's amounts.
QString refusMontantHorsTotal(EtatServeur &etat, dao::Recordset *articles, const LigneDocument &l)
{
    if (l.Qte == 0 || l.Pv == 0)
        return {};
    const QString refus = QStringLiteral(" ne peut pas être transmis avec une quantité et un "
                                         "prix : il ne compte dans aucun total.");
    if (l.Type == QLatin1String("D"))
        return QStringLiteral("Le type de ligne \"D\"") + refus;
    if ((l.Type != QLatin1String("F") && l.Type != QLatin1String("M")) || !articles)
        return {};
    QString article;
    runtime::IgnoreError([&] {
        articles->SetIndex(QStringLiteral("Code"));
        if (ChercheServeur(etat, articles, QStringLiteral("="), {Variant(l.CodeElem)}) &&
            TypeLigneDocument(runtime::FirstChar(champ(*articles, QStringLiteral("Type")))) ==
                QLatin1String("D"))
            article = champ(*articles, QStringLiteral("Code"));
    });
    runtime::Err().Clear();
    if (article.isEmpty())
        return {};
    return QStringLiteral("Le type de ligne \"D\" de l'article ") + article + refus;
}

/// Ends the line step with the text already in TexteTraitement.
struct Abandon {
};

} // namespace

QString LitComptesTva(EtatServeur &etat, const Societe &societe, quint8 tva,
                      const QString &typeArticle, bool achat)
{
    const QString type = TypeLigneDocument(typeArticle);
    if (achat &&
        (type == QLatin1String("M") || type == QLatin1String("a") || type == QLatin1String("O")))
        return {};
    QString compte;
    if (!societe.BaseSociete)
        return compte;
    std::unique_ptr<dao::Recordset> table;
    runtime::IgnoreError([&] {
        table =
            OuvreTableSociete(etat, *societe.BaseSociete,
                              {Variant(QStringLiteral("Tva")), Variant(qint16(dao::dbOpenTable))});
        if (!table)
            return;
        table->SetIndex(QStringLiteral("Code"));
        table->SetLockEdits(false);
    });
    bool trouve = false;
    runtime::IgnoreError([&] {
        trouve =
            table && ChercheServeur(etat, table.get(), QStringLiteral("="), {Variant(qint16(tva))});
    });
    double taux = 0;
    if (trouve) {
        runtime::IgnoreError(
            [&] { taux = runtime::CDbl(framework::ValeurChamp(*table, Variant("Taux"))); });
        const char *colonne = nullptr;
        if (type == QLatin1String("F"))
            colonne = achat ? "CompteAchatF" : "CompteF";
        else if (type == QLatin1String("M"))
            colonne = "CompteMO";
        else if (type == QLatin1String("a"))
            colonne = "CompteMat";
        else if (type == QLatin1String("D"))
            colonne = achat ? "CompteAchatDiv" : "CompteDiv";
        else if (type == QLatin1String("O") || type == QLatin1String("o"))
            colonne = "CompteOuv";
        if (colonne)
            runtime::IgnoreError([&] { compte = champ(*table, QString::fromLatin1(colonne)); });
    }
    if (compte.trimmed().isEmpty() && tva != 0 && taux != 0) {
        const auto &comptes = societe.Parametres.Comptes;
        if (type == QLatin1String("F") && !achat)
            compte = comptes[0];
        else if (type == QLatin1String("M"))
            compte = comptes[1];
        else if (type == QLatin1String("a"))
            compte = comptes[2];
    }
    framework::FermeTable(table);
    runtime::Err().Clear();
    return compte;
}

bool LitComptesArticle(EtatServeur &etat, const Societe &societe, dao::Recordset *articles,
                       const QString &code, quint8 tva, QString &compte, bool achat)
{
    const QString article = code.trimmed();
    if (article.isEmpty() || (!articles && !societe.BaseSociete))
        return false;
    std::unique_ptr<dao::Recordset> propre;
    if (!articles) {
        runtime::IgnoreError([&] {
            propre = OuvreTableSociete(
                etat, *societe.BaseSociete,
                {Variant(QStringLiteral("ElementArt")), Variant(qint16(dao::dbOpenTable))});
            if (propre)
                propre->SetLockEdits(false);
        });
        articles = propre.get();
    }
    bool trouve = false;
    runtime::IgnoreError([&] {
        if (!articles)
            return;
        articles->SetIndex(QStringLiteral("Code"));
        trouve = ChercheServeur(etat, articles, QStringLiteral("="), {Variant(article)});
    });
    QString resultat;
    if (trouve) {
        const QString suffixe = QString::number(tva);
        runtime::IgnoreError([&] {
            resultat = champ(*articles, (achat ? QStringLiteral("CompteAchatTva")
                                               : QStringLiteral("CompteVenteTva")) +
                                            suffixe);
        });
        if (resultat.trimmed().isEmpty())
            runtime::IgnoreError([&] {
                if (runtime::CDbl(framework::ValeurChamp(*articles, Variant("CodeTva"))) == tva)
                    resultat = champ(*articles, achat ? QStringLiteral("CompteAchat")
                                                      : QStringLiteral("CompteFrance"));
            });
        if (resultat.trimmed().isEmpty()) {
            QString type;
            runtime::IgnoreError([&] { type = champ(*articles, QStringLiteral("Type")); });
            resultat = LitComptesTva(etat, societe, tva, type, achat);
        }
    }
    framework::FermeTable(propre);
    runtime::Err().Clear();
    if (resultat.trimmed().isEmpty())
        return false;
    compte = resultat;
    return true;
}

QString ClsProjet::Traite_LaLigne(qint16 NumLig)
{
    donnees_.TexteTraitement.clear();
    const QString refus = refusSansFacture(TagLigne);
    if (!refus.isEmpty())
        return refus;
    QString &texte = donnees_.TexteTraitement;
    const DonneesObjet &d = donnees_;
    // Set once the client's values are accepted: a failure after it may come of a wait.
    bool ecriture = false;
    try {
        QString type = TypeLigneDocument(runtime::FirstChar(d.Ligne_Type));
        if (type.isEmpty())
            type = QStringLiteral(" ");
        if (typeRefuse(type)) {
            texte = QStringLiteral("Le type de ligne \"") + type +
                    QStringLiteral("\" ne peut pas être transmis.");
            throw Abandon{};
        }
        // The totals start after the section title, row 0.
        if (NumLig < 1) {
            texte = QStringLiteral("Le numéro de ligne ") + QString::number(NumLig) +
                    QStringLiteral(" ne peut pas être transmis : les lignes sont numérotées à "
                                   "partir de 1.");
            throw Abandon{};
        }
        const quint8 tva = runtime::CByte(Variant(d.Ligne_Tva));
        // One recordset on the articles serves the account and the article step of this call;
        // none is kept for the next call: other stations change the articles in between.
        std::unique_ptr<dao::Recordset> articles;
        runtime::IgnoreError([&] {
            if (!societe_.BaseSociete)
                return;
            articles = OuvreTableSociete(
                etat_, *societe_.BaseSociete,
                {Variant(QStringLiteral("ElementArt")), Variant(qint16(dao::dbOpenTable))});
            if (articles)
                articles->SetLockEdits(false);
        });
        QString compte;
        if (articles)
            LitComptesArticle(etat_, societe_, articles.get(), d.Ligne_Code, tva, compte, false);
        runtime::Err().Clear();
        if (runtime::Val(compte) == 0)
            compte = d.Ligne_Compte;

        LigneDocument l;
        l.IdTranche = QStringLiteral("00");
        l.Avt = 100;
        l.Unite = QStringLiteral(" ");
        l.Qte = d.Ligne_Quantite;
        l.Info = d.Ligne_Info;
        l.Type = type;
        l.Libelle = d.Ligne_Libelle;
        l.CodeElem = d.Ligne_Code;
        l.Compte = compte;
        l.Tva = tva;
        l.Deb = d.Ligne_PxAchat;
        l.Pv = d.Ligne_PxVente;
        if (d.Ligne_PxAchat != 0)
            l.Coef = d.Ligne_PxVente / d.Ligne_PxAchat;
        texte = refusMontantHorsTotal(etat_, articles.get(), l);
        if (!texte.isEmpty())
            throw Abandon{};
        ecriture = true;

        donnees_.LigneNumerotee = true;
        // The section title goes before the invoice's first line, whatever its number.
        if (!facture_.TitreEcrit) {
            donnees_.LigneCourante = 0;
            LigneDocument titre;
            titre.IdTranche = QStringLiteral("00");
            titre.NivTr = 1;
            titre.Type = QStringLiteral("T");
            titre.Unite = QStringLiteral(" ");
            titre.Libelle = QStringLiteral("<Hors Tranche>");
            titre.Avt = 100;
            titre.Qte = 1;
            facture_.Ligne = titre;
            // Committed by the row's write; one the disk refuses is written again.
            texte = Traite_PutLigne(facture_.CodeFacture);
            if (!texte.isEmpty())
                throw Abandon{};
            facture_.TitreEcrit = true;
        }

        donnees_.LigneCourante = NumLig;
        donnees_.LigneNumerotee = l.Qte != 0 || l.Pv != 0;
        facture_.NumeroIntervention = d.Ligne_Intervention;

        ArticlesFacture facture;
        facture.FactureIntervention = facture_.FactureIntervention;
        facture.FactureEuro = facture_.FactureEuro;
        facture.NumeroIntervention = facture_.NumeroIntervention;
        facture.MouvementsEcrits = &facture_.MouvementsEcrits;
        // The stock moves and the line are written together or not at all: a refused line
        // must not leave an intervention's exit deleted or its stock moved.
        const QHash<QString, int> mouvements = facture_.MouvementsEcrits;
        const qint32 compteur = donnees_.CompteurNumerotation;
        const qint32 ligneCourante = donnees_.LigneCourante;
        try {
            EnTransaction(etat_, [&] {
                texte = IntegreArticlesIntervention(etat_, societe_, facture, l, NumLig,
                                                    articles.get());
                framework::FermeTable(articles);
                if (texte.isEmpty()) {
                    facture_.Ligne = l;
                    texte = Traite_PutLigne(facture_.CodeFacture);
                }
                if (!texte.isEmpty())
                    throw Abandon{};
            });
            return {};
        } catch (...) {
            framework::FermeTable(articles);
            facture_.MouvementsEcrits = mouvements;
            donnees_.CompteurNumerotation = compteur;
            donnees_.LigneCourante = ligneCourante;
            throw;
        }
    } catch (const Abandon &) {
    } catch (const runtime::Error &e) {
        if (texte.isEmpty())
            texte = QStringLiteral("Une erreur s'est produite lors du traitement d'une ligne de "
                                   "facture : ") +
                    e.description();
    }
    // A write whose wait the server's end cut short: the end is the reason.
    if (ecriture && dao::WaitsInterrupted())
        texte = TexteArretServeur();
    return texte + QLatin1String(TagLigne);
}

QString ClsProjet::Traite_PutLigne(const QString &CodeFac)
{
    donnees_.TexteTraitement.clear();
    const QString refus = refusSansSociete(TagEcriture);
    if (!refus.isEmpty())
        return refus;
    // Only the invoice this object is writing, under its claim.
    if (facture_.CodeFacture.isEmpty())
        return texteEcriture(QStringLiteral("aucune facture n'est en cours de traitement."));
    if (CodeFac.trimmed().compare(facture_.CodeFacture, Qt::CaseInsensitive) != 0)
        return texteEcriture(QStringLiteral("la facture \"") + CodeFac +
                             QStringLiteral("\" n'est pas celle en cours de traitement."));
    std::unique_ptr<dao::Recordset> &table = facture_.TableLignes;
    const qint32 compteur = donnees_.CompteurNumerotation;
    const qint32 ligneCourante = donnees_.LigneCourante;
    try {
        // Committed before the step answers (inside the line step, with that step's writes): a
        // row the disk refuses is told here, never left to a later commit.
        EnTransaction(etat_, [&] {
            LigneDocument &l = facture_.Ligne;
            l.NumBuf = donnees_.LigneCourante;
            l.Numerotation = donnees_.LigneNumerotee
                                 ? QString::number(donnees_.CompteurNumerotation)
                                 : QString();
            table = OuvreTableDocument(etat_, societe_, QStringLiteral("FactureLigne"),
                                       QStringLiteral("CodeNumLig"));
            table->AddNew();
            table->Fields("Code").SetValue(facture_.CodeFacture);
            table->Fields("NumLig").SetValue(Variant(donnees_.LigneCourante));
            EcritLigneDocument(*table, l);
            if (MiseAJourAvecReprise(etat_, *table) != 0)
                throw runtime::Error(runtime::Err().Number, runtime::Err().Description);
            if (donnees_.LigneNumerotee)
                ++donnees_.CompteurNumerotation;
            ++donnees_.LigneCourante;
            framework::FermeTable(table);
        });
        return {};
    } catch (const runtime::Error &e) {
        framework::FermeTable(table);
        // The row is not there: the next try writes it under the same number and value.
        donnees_.CompteurNumerotation = compteur;
        donnees_.LigneCourante = ligneCourante;
        return texteEchecEcriture(e.description());
    }
}

} // namespace integration_server
