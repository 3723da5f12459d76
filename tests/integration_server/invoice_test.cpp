// Posting an invoice's header and lines through ClsProjet on Plenar V9 company files.
#include "server_fixture.h"
#include "task_table.h"

#include "editions/company_files.h"
#include "framework/utilities.h"
#include "integration_server/article_stock.h"
#include "integration_server/cls_projet.h"
#include "integration_server/invoice_header.h"
#include "integration_server/invoice_lines.h"
#include "platform/dao/dao.h"
#include "platform/ini/private_profile.h"
#include "platform/runtime/conversions.h"
#include "support/damaged_page.h"
#include "support/full_disk.h"
#include "support/other_process.h"

#include <QFile>

#include <functional>
#include <map>

#include <fcntl.h>
#include <unistd.h>

using namespace integration_server;
using namespace server_test;
using runtime::Variant;

namespace
{

using testing_support::EntreeTache;

constexpr double Rate = 6.55957;

/// A line as the client posts it.
struct Posted {
    const char *type;
    const char *code;
    double qte;
    double vente;
    double achat;
    const char *tva = "2";
    const char *compte = "";
    qint32 intervention = 0;
};

/// One row of a table, by column.
using Row = std::map<QString, Variant>;

class InvoiceTest : public DataFolderTest
{
protected:
    editions::CompanyFile company(const QString &code = QStringLiteral("SOC1"),
                                  editions::CompanyFileOptions options = {})
    {
        file =
            editions::BuildCompanyFile(dataFolder() + code, editions::Edition::PlenarV9, options);
        return file;
    }

    std::unique_ptr<ClsProjet> openObject(const QString &code = QStringLiteral("SOC1"))
    {
        QString erreur;
        auto objet = ClsProjet::Cree(etat, erreur);
        EXPECT_TRUE(objet) << qPrintable(erreur);
        objet->AppClient_Dossier(code);
        EXPECT_TRUE(objet->AppClient_OuvreDossier().isEmpty());
        return objet;
    }

    /// A company `code` kept in euros or in francs, its due dates kept locally, open in a new
    /// object.
    std::unique_ptr<ClsProjet> openCompanyIn(const QString &code, bool dossierEuro)
    {
        company(code);
        execute(QString("UPDATE DefSte SET DossierEuro = %1").arg(dossierEuro ? "True" : "False"));
        execute("UPDATE DefSteFinancier SET Lien = False");
        return openObject(code);
    }

    static void header(ClsProjet &o, const QString &client = QStringLiteral("c001"),
                       const QString &nom = QStringLiteral("Dupont"), bool euro = true)
    {
        o.Entete_Client(client);
        o.Entete_NomClient(nom);
        o.Entete_Civilite("M.");
        o.Entete_AdrClient("3 place Bellecour");
        o.Entete_Adr2Client("Escalier B");
        o.Entete_CPClient("69002");
        o.Entete_VilleClient("Lyon");
        o.Entete_TelClient("04 72 00 00 02 poste 1234");
        o.Entete_FaxClient("04 72 00 00 09 standard");
        o.Entete_CorresClient("Jean Dupont");
        o.Entete_ModRegClient("30FM");
        o.Entete_Sujet("Extension du garage");
        o.Entete_EURO(euro ? 1 : 0);
    }

    static QString post(ClsProjet &o, qint16 numLig, const Posted &p)
    {
        o.Ligne_Type(p.type);
        o.Ligne_Code(p.code);
        o.Ligne_Libelle(QStringLiteral("Ligne ") + QString::number(numLig));
        o.Ligne_Quantite(p.qte);
        o.Ligne_PxVente(p.vente);
        o.Ligne_PxAchat(p.achat);
        o.Ligne_Tva(p.tva);
        o.Ligne_Compte(p.compte);
        o.Ligne_Info("info");
        o.Ligne_Intervention(QString::number(p.intervention));
        return o.Traite_LaLigne(numLig);
    }

    std::vector<Row> rows(const QString &sql) const
    {
        auto db = dao::DBEngine().Workspaces(0).OpenDatabase(file.database);
        auto rs = db->OpenRecordset(sql);
        std::vector<Row> out;
        while (!rs->EOF()) {
            Row row;
            for (int i = 0; i < rs->Fields().Count(); ++i)
                row[rs->Fields(i).Name().toLower()] = rs->Fields(i).Value();
            out.push_back(row);
            rs->MoveNext();
        }
        rs->Close();
        db->Close();
        return out;
    }

    std::vector<Row> lines(const QString &code) const
    {
        return rows("SELECT * FROM FactureLigne WHERE Code = '" + code + "' ORDER BY NumLig");
    }

    void execute(const QString &sql) const
    {
        auto db = dao::DBEngine().Workspaces(0).OpenDatabase(file.database);
        db->Execute(sql);
        db->Close();
    }

    QList<QByteArray> entries() const
    {
        return testing_support::EntreesUtilisees(dataFolder() + "TacheRes.Dat");
    }

    QString companyIni(const QString &section, const QString &key) const
    {
        QString out;
        ini::GetPrivateProfileString(section, key, QStringLiteral("<absent>"), out, 500,
                                     file.folder + "Ste.ini");
        return out;
    }

    static QString text(const Row &r, const char *c)
    {
        return runtime::CStr(r.at(QString(c).toLower()));
    }
    static double num(const Row &r, const char *c)
    {
        return runtime::CDbl(r.at(QString(c).toLower()));
    }

    editions::CompanyFile file;
};

const QByteArray CompanyClaim = EntreeTache("SOC1", "-1", 'A');

TEST_F(InvoiceTest, TheHeaderTakesANewCodeUnderItsClaimAndTheCodeReturnedEndsIt)
{
    company();
    auto o = openObject();
    header(*o);
    bool intervention = false;
    EXPECT_EQ(o->Traite_LaFacture(intervention), "");
    EXPECT_EQ(o->facture().CodeFacture, "F0004");
    EXPECT_TRUE(o->facture().FactureEuro);
    EXPECT_EQ(entries(), (QList<QByteArray>{CompanyClaim, EntreeTache("SOC1", "56=F0004", 'A')}));
    EXPECT_EQ(companyIni("Facture", "Dernier code"), "F0004") << qPrintable(file.ini);
    EXPECT_EQ(companyIni("TVA", "Nombre décimales"), "2") << "written when missing";

    const auto h = rows("SELECT * FROM Facture WHERE Code = 'F0004'");
    ASSERT_EQ(h.size(), 1u);
    const Row &r = h[0];
    EXPECT_EQ(text(r, "CodeClient"), "C001");
    EXPECT_EQ(text(r, "Nom"), "Dupont");
    EXPECT_EQ(text(r, "Civilite"), "M.");
    EXPECT_EQ(text(r, "Adr"), "3 place Bellecour");
    EXPECT_EQ(text(r, "AdrSuite"), "Escalier B");
    EXPECT_EQ(text(r, "CP"), "69002");
    EXPECT_EQ(text(r, "Ville"), "Lyon");
    EXPECT_EQ(text(r, "Interloc"), "Jean Dupont");
    EXPECT_EQ(text(r, "ModReg"), "30FM");
    EXPECT_EQ(text(r, "Sujet"), "Extension du garage");
    EXPECT_EQ(text(r, "Tel"), "04 72 00 00 02 poste");
    EXPECT_EQ(text(r, "Fax"), "04 72 00 00 09 stand");
    EXPECT_TRUE(runtime::CBool(r.at("calculeuro")));
    const double taux[] = {5.5, 19.6, 0, 0, 0};
    for (int i = 0; i < 5; ++i)
        EXPECT_DOUBLE_EQ(num(r, qPrintable("Taux" + QString::number(i + 1))), taux[i]);

    EXPECT_EQ(runtime::CStr(o->Traite_RetourneCodeFac()), "F0004");
    EXPECT_EQ(entries(), QList<QByteArray>{CompanyClaim});

    // The next invoice starts from the INI's last code.
    ini::WritePrivateProfileString("Facture", "Dernier code", "F0100", file.folder + "Ste.ini");
    EXPECT_EQ(o->Traite_LaFacture(intervention), "");
    EXPECT_EQ(o->facture().CodeFacture, "F0100") << "a free last code is taken as it is";
}

TEST_F(InvoiceTest, AFailedHeaderLeavesNoInvoiceNoClaimAndNoCode)
{
    company();
    // Every save of a header about "Peinture salon" is refused, as a code taken meanwhile
    // would be.
    {
        auto db = dao::DBEngine().Workspaces(0).OpenDatabase(file.database);
        dao::TableDef &facture = db->TableDefs()("Facture");
        auto index = facture.CreateIndex("UnSujet");
        index->SetFields("Sujet");
        index->SetUnique(true);
        facture.Indexes().Append(std::move(index));
        db->Close();
    }
    auto o = openObject();
    bool intervention = false;
    // Untagged: the suite's clients compare it whole to retry later.
    const QString indisponible = "Le serveur est actuellement indisponible.@Veillez retenter ce "
                                 "transfert ultérieurement.";
    struct Case {
        const char *client;
        const char *nom;
        QString expected;
    };
    const Case cases[] = {
        {"", "Dupont",
         "Le code du client doit être renseigné.@Le transfert a été annulé.(Err_TLF)"},
        {"c009", "", "Le client C009 a été supprimé.@Le transfert est impossible.(Err_TLF)"},
        {"c002", "Durand", indisponible},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.client);
        header(*o, c.client, c.nom);
        o->Entete_Sujet("Peinture salon");
        EXPECT_EQ(o->Traite_LaFacture(intervention), c.expected);
        EXPECT_EQ(o->facture().CodeFacture, "");
        EXPECT_EQ(entries(), QList<QByteArray>{CompanyClaim});
        EXPECT_EQ(rows("SELECT * FROM Facture").size(), 3u);
        EXPECT_EQ(o->Traite_LaLigne(1).right(9), "(Err_TLL)") << "no invoice takes lines";
        EXPECT_TRUE(lines("F0004").empty());
    }
    // The station is not left holding the code: the next try on it goes through.
    header(*o, "C009", "Martin");
    EXPECT_EQ(o->Traite_LaFacture(intervention), "");
    EXPECT_EQ(o->facture().CodeFacture, "F0004");
    EXPECT_TRUE(o->donnees().TexteTraitement.isEmpty());
}

TEST_F(InvoiceTest, TheVatListFollowsTheCompanyDecimalsAndSkipsCodeZeroByItsCode)
{
    company();
    auto o = openObject();
    // Code 0 stored after code 1.
    execute("DELETE FROM Tva WHERE Code = 0 OR Code = 2");
    execute("INSERT INTO Tva (Code, Taux) VALUES (0, 0)");
    execute("INSERT INTO Tva (Code, Taux) VALUES (12, 0)");
    struct Case {
        const char *decimales;
        const char *liste;
    };
    const Case cases[] = {
        {"3", "&0 - Aucun;&1 - 5,500 %;&12 -  %;#F"},
        {"7", "&0 - Aucun;&1 - 5,50 %;&12 -  %;#F"},
        {"0", "&0 - Aucun;&1 - 6 %;&12 -  %;#F"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.decimales);
        ini::WritePrivateProfileString("TVA", "Nombre décimales", c.decimales,
                                       file.folder + "Ste.ini");
        QString format, liste;
        ChargeTableTva(etat, o->societe(), format, liste);
        EXPECT_EQ(liste, c.liste) << qPrintable(liste);
    }
    const QString liste = "&0 - Aucun;&12 - 7,00 %;&1 - 5,50 %;&3 -  %;#F";
    const std::pair<int, double> taux[] = {{1, 5.5}, {12, 7}, {0, 0}, {3, 0}, {4, 0}};
    for (const auto &[code, attendu] : taux)
        EXPECT_DOUBLE_EQ(TauxTvaCode(liste, Variant(qint16(code))), attendu) << code;

    execute("DELETE FROM Tva");
    QString format, vide;
    ChargeTableTva(etat, o->societe(), format, vide);
    EXPECT_EQ(vide, "&0 - Aucun;#F");
    EXPECT_EQ(rows("SELECT * FROM Tva").size(), 1u) << "an empty table gets code 0";
}

TEST_F(InvoiceTest, AccountsComeFromTheArticleTheVatCodeOrTheCompany)
{
    company();
    execute("UPDATE Tva SET CompteMO = '' WHERE Code = 1");
    auto o = openObject();
    struct Case {
        const char *article;
        int tva;
        bool achat;
        const char *compte; // "" when none is found
    };
    const Case cases[] = {
        {"A001", 2, false, "706120"}, // the article's account for the code
        {"A001", 1, false, "445711"}, // the code's supply account
        {"A001", 1, true, "445661"},
        {" a001 ", 2, true, "601000"}, // the article's own code: its purchase account
        {"A002", 2, false, "706210"},  // labour of code 2
        {"A002", 1, false, "641000"},  // none for code 1: the company's labour account
        {"A002", 0, false, ""},        // code 0 has no rate
        {"A002", 2, true, ""},         // labour has no purchase account
        {"ZZZ", 2, false, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.article);
        QString compte = "avant";
        EXPECT_EQ(LitComptesArticle(etat, o->societe(), nullptr, c.article, quint8(c.tva), compte,
                                    c.achat),
                  *c.compte != 0);
        EXPECT_EQ(compte, *c.compte ? QString(c.compte) : QString("avant"));
    }
    EXPECT_EQ(LitComptesTva(etat, o->societe(), 2, "D"), "708010");
    EXPECT_EQ(LitComptesTva(etat, o->societe(), 2, "O"), "704010");
}

TEST_F(InvoiceTest, LinesAreWrittenAfterTheTitleWithTheirAccountsTimesAndSupplier)
{
    company();
    auto o = openObject();
    header(*o);
    bool intervention = false;
    ASSERT_EQ(o->Traite_LaFacture(intervention), "");
    EXPECT_EQ(post(*o, 1, {"f", "a001", 10, 150, 90}), "");
    EXPECT_EQ(post(*o, 2, {"M", "A002", 4, 35, 0, "2"}), "");
    EXPECT_EQ(post(*o, 3, {"F", "ZZZ", 2, 55.5, 40, "2", "706999"}), "");
    EXPECT_EQ(post(*o, 4, {"", "", 0, 0, 0, "0"}), "") << "a text line";
    EXPECT_EQ(post(*o, 5, {"D", "", 0, 12.34, 10, "1", "ABC"}), "") << "no amount: accepted";

    const auto r = lines("F0004");
    ASSERT_EQ(r.size(), 6u);
    struct Expected {
        int numLig;
        const char *type;
        const char *code;
        const char *numerotation;
        const char *compte;
        double temps;
        const char *fournisseur;
        const char *unite;
    };
    const Expected expected[] = {
        {0, "T", "", "0", "", 0, "", ""},
        {1, "F", "A001", "1", "706120", 0, "F001", "U"},
        {2, "M", "A002", "2", "706210", 1, "", "H"},
        {3, "F", "ZZZ", "3", "706999", 0, "", ""},
        {4, " ", "", "", "", 0, "", ""},
        {5, "D", "", "4", "ABC", 0, "", ""},
    };
    for (size_t i = 0; i < r.size(); ++i) {
        SCOPED_TRACE(i);
        const Expected &e = expected[i];
        EXPECT_EQ(num(r[i], "NumLig"), e.numLig);
        EXPECT_EQ(num(r[i], "NumBuf"), e.numLig);
        EXPECT_EQ(text(r[i], "Type"), e.type);
        EXPECT_EQ(text(r[i], "CodeElem"), e.code);
        EXPECT_EQ(text(r[i], "Numerotation"), e.numerotation);
        EXPECT_EQ(text(r[i], "Compte"), e.compte);
        EXPECT_EQ(num(r[i], "Temps"), e.temps);
        EXPECT_EQ(text(r[i], "FourSsTrait"), e.fournisseur);
        EXPECT_EQ(text(r[i], "Unite").trimmed(), e.unite);
        EXPECT_EQ(num(r[i], "Avt"), 100);
        EXPECT_EQ(text(r[i], "IdTranche"), "00");
    }
    EXPECT_EQ(text(r[0], "Libelle"), "<Hors Tranche>");
    EXPECT_EQ(num(r[0], "NivTr"), 1);
    EXPECT_EQ(num(r[0], "Qte"), 1);
    EXPECT_EQ(text(r[1], "Info"), "info");
    EXPECT_EQ(num(r[1], "Tva"), 2);
    EXPECT_DOUBLE_EQ(num(r[1], "Deb"), 90);
    EXPECT_DOUBLE_EQ(num(r[1], "Coef"), 150.0 / 90);
    EXPECT_DOUBLE_EQ(num(r[2], "Coef"), 0) << "nothing of the previous line";
    EXPECT_DOUBLE_EQ(num(r[3], "Coef"), 1.3875);
}

TEST_F(InvoiceTest, TheRecalculationGivesBackThePostedPriceOfEveryLineKind)
{
    const Posted kinds[] = {
        {"F", "A001", 10, 150, 90},   // supply of a known article
        {"M", "A002", 4, 35, 0},      // labour without a cost
        {"F", "ZZZ", 3, 55.55, 40.1}, // unknown article
        {"D", "", 0, 12.34, 10},      // other kinds (a "D" line has no amount)
        {"A", "A003", 1.5, 100, 25},  // equipment (upper-cased on the way): not completed
        {" ", "", 1, 7.77, 0},
        {"M", "A002", -2, 35.125, 31}, // a credit, and a price with more decimals
    };
    struct Setting {
        bool dossierEuro;
        bool factureEuro;
    };
    int round = 0;
    for (const Setting s :
         {Setting{true, true}, Setting{true, false}, Setting{false, true}, Setting{false, false}}) {
        SCOPED_TRACE(QString("dossier euro %1, facture euro %2")
                         .arg(s.dossierEuro)
                         .arg(s.factureEuro)
                         .toStdString());
        const QString code = QString("S%1").arg(++round);
        auto o = openCompanyIn(code, s.dossierEuro);
        const int dec = o->societe().DecPU;
        header(*o, "C001", "Dupont", s.factureEuro);
        bool intervention = false;
        ASSERT_EQ(o->Traite_LaFacture(intervention), "");
        qint16 n = 0;
        for (const Posted &p : kinds)
            ASSERT_EQ(post(*o, ++n, p), "") << n;
        const auto r = lines("F0004");
        ASSERT_EQ(r.size(), std::size(kinds) + 1);
        EXPECT_EQ(text(r[5], "Type"), "a") << "equipment, a kind the totals count";
        for (size_t i = 0; i < std::size(kinds); ++i) {
            SCOPED_TRACE(i);
            const Row &row = r[i + 1];
            // The posted prices are the invoice's, whatever the company's currency.
            const double price = framework::Arrondi(kinds[i].vente, dec);
            // What the recalculation makes of the row.
            const double recalcule =
                framework::Arrondi(num(row, "Pr") * (1 + num(row, "Ben") / 100), dec);
            EXPECT_DOUBLE_EQ(recalcule, price);
            EXPECT_DOUBLE_EQ(kinds[i].qte * recalcule, kinds[i].qte * price);
            EXPECT_DOUBLE_EQ(num(row, s.factureEuro ? "PvEuro" : "Pv"), price);
            // Its cost in the same currency; the other currency's price converted.
            EXPECT_DOUBLE_EQ(num(row, "Deb"), framework::Arrondi(kinds[i].achat, dec));
            EXPECT_DOUBLE_EQ(num(row, s.factureEuro ? "Pv" : "PvEuro"),
                             framework::Arrondi(s.factureEuro ? price * Rate : price / Rate, dec));
            EXPECT_DOUBLE_EQ(num(row, "PvNet"), num(row, "Pv"));
            EXPECT_DOUBLE_EQ(num(row, "PvNetEuro"), num(row, "PvEuro"));
        }

        // And the recalculation itself leaves every line at its posted price.
        ASSERT_EQ(o->Traite_RecalculComplet(), "");
        const auto after = lines("F0004");
        for (size_t i = 0; i < std::size(kinds); ++i) {
            SCOPED_TRACE(i);
            EXPECT_DOUBLE_EQ(num(after[i + 1], s.factureEuro ? "PvNetEuro" : "PvNet"),
                             num(r[i + 1], s.factureEuro ? "PvEuro" : "Pv"));
        }
    }
}

TEST_F(InvoiceTest, RefusedLinesSayWhyAndWriteNothing)
{
    company();
    auto o = openObject();
    header(*o);
    bool intervention = false;
    ASSERT_EQ(o->Traite_LaFacture(intervention), "");
    // Structure kinds, and letters that are no kind at all: the totals would leave them out.
    for (const char *type : {"T", "s", "O", "o", "X", "9"}) {
        const QString result = post(*o, 1, {type, "", 1, 10, 0});
        EXPECT_EQ(result, QString("Le type de ligne \"") + QString(type).toUpper() +
                              "\" ne peut pas être transmis.(Err_TLL)");
    }
    EXPECT_TRUE(lines("F0004").empty());

    // A first line numbered 3 still comes after the title.
    EXPECT_EQ(post(*o, 3, {" ", "", 1, 10, 0}), "");
    const QString duplicate = post(*o, 3, {" ", "", 1, 10, 0});
    EXPECT_TRUE(duplicate.startsWith("Erreur d'écriture de ligne : ")) << qPrintable(duplicate);
    EXPECT_TRUE(duplicate.endsWith("(Err_TPL)(Err_TLL)")) << qPrintable(duplicate);
    EXPECT_EQ(o->Traite_PutLigne("F0001"),
              "Erreur d'écriture de ligne : la facture \"F0001\" n'est pas celle en cours de "
              "traitement.(Err_TPL)");
    EXPECT_EQ(post(*o, 4, {" ", "", 1, 10, 0, "300"}),
              "Une erreur s'est produite lors du traitement d'une ligne de facture : Dépassement "
              "de capacité(Err_TLL)")
        << "a VAT code beyond a byte";
    // An article's sale price over a purchase price next to nothing: the coefficient is beyond a
    // Double, and no infinity is stored for it.
    const QString coefficient = post(*o, 5, {"F", "A001", 1, 1e10, 1e-300});
    EXPECT_TRUE(coefficient.startsWith("Erreur d'écriture de ligne : ")) << qPrintable(coefficient);
    EXPECT_TRUE(coefficient.endsWith("(Err_TPL)(Err_TLL)")) << qPrintable(coefficient);
    const auto r = lines("F0004");
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(num(r[0], "NumLig"), 0);
    EXPECT_EQ(num(r[1], "NumLig"), 3);
    EXPECT_EQ(lines("F0001").size(), 2u) << "another invoice is never written";
}

TEST_F(InvoiceTest, AnEquipmentArticleKeptUnderItsOldLetterIsPostedAsEquipment)
{
    company();
    execute("UPDATE DefSteFinancier SET Lien = False"); // due dates kept locally
    auto o = openObject();
    header(*o);
    bool intervention = false;
    ASSERT_EQ(o->Traite_LaFacture(intervention), "");
    // A003 is stored with type "A".
    EXPECT_EQ(post(*o, 1, {"M", "A003", 2, 100, 0}), "");
    EXPECT_EQ(post(*o, 2, {"F", "A001", 1, 150, 90}), "");
    const auto r = lines("F0004");
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(text(r[1], "Type"), "a");
    EXPECT_EQ(num(r[1], "Temps"), 1) << "the company counts equipment time";
    EXPECT_EQ(text(r[1], "Compte"), "706310") << "the equipment account of VAT code 2";

    ASSERT_EQ(o->Traite_RecalculComplet(), "");
    const auto h = rows("SELECT * FROM Facture WHERE Code = 'F0004'");
    ASSERT_EQ(h.size(), 1u);
    EXPECT_DOUBLE_EQ(num(h[0], "TotalHT"), 2 * 100 + 150);
}

TEST_F(InvoiceTest, InvoicesOfOneObjectAndOfTwoObjectsKeepTheirOwnLines)
{
    company();
    auto a = openObject();
    auto b = openObject();
    bool intervention = false;
    header(*a);
    header(*b, "C002", "Durand");
    ASSERT_EQ(a->Traite_LaFacture(intervention), "");
    ASSERT_EQ(b->Traite_LaFacture(intervention), "");
    EXPECT_EQ(a->facture().CodeFacture, "F0004");
    EXPECT_EQ(b->facture().CodeFacture, "F0005");
    EXPECT_EQ(post(*a, 1, {" ", "", 1, 10, 0}), "");
    EXPECT_EQ(post(*b, 1, {" ", "", 2, 20, 0}), "");
    EXPECT_EQ(post(*a, 2, {" ", "", 3, 30, 0}), "");
    EXPECT_EQ(entries(),
              (QList<QByteArray>{CompanyClaim, CompanyClaim, EntreeTache("SOC1", "56=F0004", 'A'),
                                 EntreeTache("SOC1", "56=F0005", 'A')}));
    EXPECT_EQ(runtime::CStr(a->Traite_RetourneCodeFac()), "F0004");
    EXPECT_EQ(entries(), (QList<QByteArray>{CompanyClaim, CompanyClaim,
                                            EntreeTache("SOC1", "56=F0005", 'A')}));

    // A second invoice of the same object: its own title, the running numbers go on.
    ASSERT_EQ(a->Traite_LaFacture(intervention), "");
    EXPECT_EQ(a->facture().CodeFacture, "F0006");
    EXPECT_EQ(post(*a, 1, {" ", "", 4, 40, 0}), "");

    const auto numbers = [&](const QString &code) {
        QStringList out;
        for (const Row &r : lines(code))
            out << QString::number(num(r, "NumLig")) + ":" + text(r, "Numerotation") + ":" +
                       QString::number(num(r, "Qte"));
        return out.join(' ');
    };
    EXPECT_EQ(numbers("F0004"), "0:0:1 1:1:1 2:2:3");
    EXPECT_EQ(numbers("F0005"), "0:0:1 1:1:2");
    EXPECT_EQ(numbers("F0006"), "0:3:1 1:4:4");
}

TEST_F(InvoiceTest, AnInterventionsSupplyLineTakesThePlaceOfItsExit)
{
    struct Case {
        bool stockFacture;
        bool intervention;
        double conso;  // QttConso of A001 afterwards (120 before)
        QString exits; // exits of A001: date, quantity, provenance, price
    };
    const QString today = runtime::Format(Variant(runtime::Today()), "yyyy-mm-dd");
    const Case cases[] = {
        // 5 recorded, invoiced 3 then 2: the first replaces the recorded exit, the second adds.
        {true, true, 120 - 5 + 3 + 2 + 4,
         "2009-02-20 3 I 88.5|" + today + " 2 I 88.5|" + today + " 4 I 88.5"},
        {false, true, 120, "2009-02-20 5 I 88.5"},
        {true, false, 120, "2009-02-20 5 I 88.5"},
    };
    int round = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.exits.toStdString());
        const QString code = QString("S%1").arg(++round);
        company(code);
        execute(
            QString("UPDATE DefSte SET StockFacture = %1").arg(c.stockFacture ? "True" : "False"));
        auto o = openObject(code);
        header(*o);
        bool intervention = c.intervention;
        ASSERT_EQ(o->Traite_LaFacture(intervention), "");
        EXPECT_EQ(post(*o, 1, {"F", "A001", 3, 150, 90, "2", "", 12}), "");
        EXPECT_EQ(post(*o, 2, {"F", "A001", 2, 150, 90, "2", "", 12}), "");
        EXPECT_EQ(post(*o, 3, {"M", "A002", 1, 35, 0, "2", "", 12}), "");
        // A line refused (its number is taken) moves no stock.
        EXPECT_TRUE(post(*o, 3, {"F", "A001", 7, 150, 90, "2", "", 12}).endsWith("(Err_TLL)"));
        // An intervention that recorded no exit.
        EXPECT_EQ(post(*o, 4, {"F", "A001", 4, 150, 90, "2", "", 99}), "");
        EXPECT_EQ(lines("F0004").size(), 5u);

        EXPECT_DOUBLE_EQ(
            num(rows("SELECT * FROM ElementStock WHERE CodeElem = 'A001'")[0], "QttConso"),
            c.conso);
        QStringList exits;
        for (const Row &r : rows("SELECT * FROM ElementMvtStock WHERE TypeMvt = 'S'"))
            exits << runtime::Format(r.at("date"), "yyyy-mm-dd") + " " + text(r, "Quantite") + " " +
                         text(r, "Provenance") + " " + text(r, "PA").replace(',', '.');
        EXPECT_EQ(exits.join('|'), c.exits);
    }
}

TEST_F(InvoiceTest, AFailedArticleStepIsLoggedAndTheLineSaysWhatFailed)
{
    editions::CompanyFileOptions options;
    options.omitTables = {QStringLiteral("ElementStock")};
    company("SOC1", options);
    auto o = openObject();
    header(*o);
    bool intervention = false;
    ASSERT_EQ(o->Traite_LaFacture(intervention), "");
    shown.clear();
    const QString result = post(*o, 1, {"F", "A001", 1, 10, 0});
    EXPECT_TRUE(result.startsWith("Erreur dans l'intégration des articles : "))
        << qPrintable(result);
    EXPECT_TRUE(result.endsWith(" (Err_IA)(Err_TLL)")) << qPrintable(result);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].text.startsWith("Ligne 1 : "));
    EXPECT_EQ(lines("F0004").size(), 1u) << "the title only";
}

TEST_F(InvoiceTest, PostedPricesAreTheInvoicesWhateverTheCompanysCurrency)
{
    // One supply line of 2 x 45 (purchase 30) at VAT code 2, 20 %. The invoice's own figures
    // never change: HT 2 x 45 = 90.00, VAT 90 x 20 % = 18.00, TTC 108.00; the other currency
    // is converted: 45 x 6.55957 = 295.18065 -> 295.18 francs, 45 / 6.55957 = 6.8602 -> 6.86
    // euros.
    struct Case {
        bool dossierEuro;
        bool factureEuro;
        double pv, pvEuro;
    };
    const Case cases[] = {
        {false, true, 295.18, 45},
        {true, false, 45, 6.86},
        {true, true, 295.18, 45},
        {false, false, 45, 6.86},
    };
    int round = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "dossier euro " << c.dossierEuro << ", facture euro " << c.factureEuro);
        const QString code = QString("S%1").arg(++round);
        auto o = openCompanyIn(code, c.dossierEuro);
        execute("UPDATE Tva SET Taux = 20 WHERE Code = 2");
        header(*o, "C001", "Dupont", c.factureEuro);
        bool intervention = false;
        ASSERT_EQ(o->Traite_LaFacture(intervention), "");
        ASSERT_EQ(post(*o, 1, {"F", "A001", 2, 45, 30}), "");
        ASSERT_EQ(o->Traite_RecalculComplet(), "");

        const Row l = lines("F0004").at(1);
        EXPECT_DOUBLE_EQ(num(l, "Pv"), c.pv);
        EXPECT_DOUBLE_EQ(num(l, "PvEuro"), c.pvEuro);
        EXPECT_DOUBLE_EQ(num(l, "PvNet"), c.pv);
        EXPECT_DOUBLE_EQ(num(l, "PvNetEuro"), c.pvEuro);
        EXPECT_DOUBLE_EQ(num(l, "Deb"), 30) << "the cost in the invoice's currency too";
        EXPECT_DOUBLE_EQ(num(l, "Pr"), 30);
        const Row h = rows("SELECT * FROM Facture WHERE Code = 'F0004'").at(0);
        EXPECT_NEAR(num(h, "HT2"), 90, 1e-9);
        EXPECT_NEAR(num(h, "TotalTva"), 18, 1e-9);
        EXPECT_NEAR(num(h, "TotalTTC"), 108, 1e-9);
    }
}

TEST_F(InvoiceTest, FixedLengthTextsKeepTheirFirstCharactersAndARefusedValueFailsTheLine)
{
    company();
    // An older line table: no Temps column, and a sales account of 6 characters.
    {
        auto db = dao::DBEngine().Workspaces(0).OpenDatabase(file.database);
        struct Column {
            QString name;
            int type;
            qint32 size;
            bool allowZeroLength;
        };
        std::vector<Column> columns;
        dao::FieldsCollection &fields = db->TableDefs()("FactureLigne").Fields();
        for (int i = 0; i < fields.Count(); ++i)
            if (fields[i].Name() != "Temps")
                columns.push_back({fields[i].Name(), fields[i].Type(),
                                   fields[i].Name() == "Compte" ? 6 : fields[i].Size(),
                                   fields[i].AllowZeroLength()});
        db->TableDefs().Delete("FactureLigne");
        auto def = db->CreateTableDef("FactureLigne");
        for (const Column &c : columns) {
            auto field = def->CreateField(c.name, c.type, c.size);
            field->SetAllowZeroLength(c.allowZeroLength);
            def->Fields().Append(std::move(field));
        }
        auto index = def->CreateIndex("CodeNumLig");
        index->SetFields("Code;NumLig");
        index->SetPrimary(true);
        def->Indexes().Append(std::move(index));
        db->TableDefs().Append(std::move(def));
        db->Close();
    }
    auto o = openObject();
    header(*o);
    bool intervention = false;
    ASSERT_EQ(o->Traite_LaFacture(intervention), "");
    // A reference of 23 characters keeps its first 20; the table lacks Temps: skipped.
    EXPECT_EQ(post(*o, 1, {"F", "REF-0123456789-ABCDEFGH", 1, 10, 0, "2", "706999"}), "");
    // An account of 7 characters: the member holds it, the column of 6 refuses it.
    EXPECT_EQ(post(*o, 2, {"F", "ZZZ", 1, 10, 0, "2", "7069991"}),
              "Erreur d'écriture de ligne : Le champ est trop petit pour accepter la quantité de "
              "données que vous avez tenté d'ajouter. Essayez d'insérer ou de coller moins de "
              "données.(Err_TPL)(Err_TLL)");
    const auto r = lines("F0004");
    ASSERT_EQ(r.size(), 2u) << "the refused line is not written";
    EXPECT_EQ(text(r[1], "CodeElem"), "REF-0123456789-ABCDE");
    EXPECT_EQ(text(r[1], "Compte"), "706999");
    EXPECT_EQ(text(r[1], "Numerotation"), "1");
    // The refused line took no number.
    EXPECT_EQ(post(*o, 2, {"F", "ZZZ", 1, 10, 0, "2", "706998"}), "");
    EXPECT_EQ(text(lines("F0004").at(2), "Numerotation"), "2");
}

TEST_F(InvoiceTest, TextsCutToTheirLengthKeepWholeCharacters)
{
    // What a reader sees as one character may take several UTF-16 units: a pair beyond the basic
    // plane, a letter and its accent, emojis joined into one, a flag's two letters. One
    // straddling the limit goes whole; one ending on it stays whole.
    const QString characters[] = {
        QString::fromUtf8("😀"),
        QString::fromUtf8("E\u0301"),
        QString::fromUtf8("👨\u200D👩\u200D👧"),
        QString::fromUtf8("🇫🇷"),
    };
    struct Member {
        const char *name;
        std::function<void(ClsProjet &, const QString &)> set;
        bool header; // else a column of the line
        const char *column;
        int limit;
    };
    const Member members[] = {
        {"Entete_TelClient", [](ClsProjet &o, const QString &v) { o.Entete_TelClient(v); }, true,
         "Tel", 20},
        {"Entete_FaxClient", [](ClsProjet &o, const QString &v) { o.Entete_FaxClient(v); }, true,
         "Fax", 20},
        {"Ligne_Code", [](ClsProjet &o, const QString &v) { o.Ligne_Code(v); }, false, "CodeElem",
         20},
        {"Ligne_Compte", [](ClsProjet &o, const QString &v) { o.Ligne_Compte(v); }, false, "Compte",
         9},
    };
    company();
    auto o = openObject();
    for (const QString &character : characters) {
        for (const bool straddles : {true, false}) {
            for (const Member &m : members) {
                SCOPED_TRACE(std::string(m.name) + (straddles ? " straddling " : " ending ") +
                             character.toStdString());
                const QString sent =
                    straddles ? QString(m.limit - 1, QLatin1Char('T')) + character + "X"
                              : QString(m.limit - character.size(), QLatin1Char('T')) + character;
                const QString kept = straddles ? QString(m.limit - 1, QLatin1Char('T')) : sent;
                header(*o);
                if (m.header)
                    m.set(*o, sent);
                bool intervention = false;
                ASSERT_EQ(o->Traite_LaFacture(intervention), "");
                o->Ligne_Type("F");
                o->Ligne_Code("ZZZ");
                o->Ligne_Compte("706999");
                if (!m.header)
                    m.set(*o, sent);
                o->Ligne_Libelle("Ligne");
                o->Ligne_Quantite(1);
                o->Ligne_PxVente(10);
                o->Ligne_PxAchat(0);
                o->Ligne_Tva("2");
                ASSERT_EQ(o->Traite_LaLigne(1), "");
                const QString code = runtime::CStr(o->Traite_RetourneCodeFac());
                const Row stored =
                    m.header ? rows("SELECT * FROM Facture WHERE Code = '" + code + "'").at(0)
                             : lines(code).at(1);
                EXPECT_EQ(text(stored, m.column).toStdString(), kept.toStdString());
            }
        }
    }

    // A line kind is its first whole character: one beyond the basic plane, or a letter with an
    // accent, is refused as it was sent.
    header(*o);
    bool intervention = false;
    ASSERT_EQ(o->Traite_LaFacture(intervention), "");
    EXPECT_EQ(post(*o, 1, {"😀F", "", 1, 10, 0}).toStdString(),
              "Le type de ligne \"😀\" ne peut pas être transmis.(Err_TLL)");
    EXPECT_EQ(post(*o, 1, {"F\u0301", "", 1, 10, 0}).toStdString(),
              "Le type de ligne \"F\u0301\" ne peut pas être transmis.(Err_TLL)");
    EXPECT_TRUE(lines(o->facture().CodeFacture).empty());

    // An article's kind, which another program may have stored beyond the basic plane, is taken
    // whole: the line's one-unit column refuses it, and the line fails instead of keeping half of
    // it. Only the section title is written.
    execute(QString::fromUtf8("UPDATE ElementArt SET Type = '😀' WHERE Code = 'A001'"));
    header(*o);
    ASSERT_EQ(o->Traite_LaFacture(intervention), "");
    EXPECT_EQ(post(*o, 1, {"F", "A001", 1, 10, 0}).toStdString(),
              "Erreur d'écriture de ligne : Le champ est trop petit pour accepter la quantité de "
              "données que vous avez tenté d'ajouter. Essayez d'insérer ou de coller moins de "
              "données.(Err_TPL)(Err_TLL)");
    const auto written = lines(o->facture().CodeFacture);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(text(written[0], "Type"), "T");
}

TEST_F(InvoiceTest, LinesThatWouldCountInNoTotalAreRefusedAndMoveNoStock)
{
    company();
    execute("UPDATE DefSteFinancier SET Lien = False");
    execute("INSERT INTO ElementArt (Code, Libelle, Type, Unite) "
            "VALUES ('A004', 'Forfait déplacement', 'D', 'U')");
    auto o = openObject();
    header(*o);
    // An intervention's invoice: a supply line of A001 would replace its exit of 5 units.
    bool intervention = true;
    ASSERT_EQ(o->Traite_LaFacture(intervention), "");
    const QString horsTotal = " ne peut pas être transmis avec une quantité et un prix : il ne "
                              "compte dans aucun total.(Err_TLL)";
    struct Case {
        qint16 numLig;
        Posted line;
        QString result;
    };
    const Case cases[] = {
        {-5,
         {"F", "A001", 3, 150, 90, "2", "", 12},
         "Le numéro de ligne -5 ne peut pas être transmis : les lignes sont numérotées à partir "
         "de 1.(Err_TLL)"},
        {0,
         {"F", "A001", 3, 150, 90, "2", "", 12},
         "Le numéro de ligne 0 ne peut pas être transmis : les lignes sont numérotées à partir "
         "de 1.(Err_TLL)"},
        {1, {"D", "", 1, 81.01, 0}, "Le type de ligne \"D\"" + horsTotal},
        {1, {"D", "", -2, 10, 0}, "Le type de ligne \"D\"" + horsTotal},
        {1, {"F", "a004", 1, 81.01, 0}, "Le type de ligne \"D\" de l'article A004" + horsTotal},
    };
    for (const Case &c : cases)
        EXPECT_EQ(post(*o, c.numLig, c.line), c.result) << c.numLig;
    EXPECT_TRUE(lines("F0004").empty()) << "not even the title";
    EXPECT_DOUBLE_EQ(num(rows("SELECT * FROM ElementStock WHERE CodeElem = 'A001'")[0], "QttConso"),
                     120);
    EXPECT_EQ(rows("SELECT * FROM ElementMvtStock WHERE Info = 'Intervention [12]'").size(), 1u);

    // Without an amount a "D" line is accepted; the totals count the others only.
    EXPECT_EQ(post(*o, 1, {"D", "", 0, 81.01, 0}), "");
    EXPECT_EQ(post(*o, 2, {"D", "", 1, 0, 0}), "");
    EXPECT_EQ(post(*o, 3, {"F", "A004", 2, 0, 0}), "");
    EXPECT_EQ(post(*o, 4, {"F", "ZZZ", 2, 12.5, 0}), "");
    ASSERT_EQ(o->Traite_RecalculComplet(), "");
    EXPECT_EQ(text(lines("F0004").at(3), "Type"), "D");
    EXPECT_NEAR(num(rows("SELECT * FROM Facture WHERE Code = 'F0004'").at(0), "TotalHT"), 25, 1e-9);
}

// VAT code 1 at 20 %, code 2 at 5.5 %, two decimals everywhere:
//   1 x 20.00 at code 1                                   -> HT1 20.00
//   1 x 13.90 and 2.5 x 7.777 (stored 7.78) at code 2     -> 13.90 + 19.45 = HT2 33.35
//   TotalHT 53.35.
// Footer, every item on the base 53.35:
//   -10 %: Montant 53.35 x -10 / 100 = -5.335, unrounded; spread code by code, each share
//          rounded: 20.00 x -10 % = -2.00, 33.35 x -10 % = -3.335 -> -3.33;
//   +15.00 whole to code 2 (the larger base);
//   -2.50: PourCent -2.50 / 53.35 x 100 = -4.6860; 20 x -4.686 % = -0.9372 -> -0.94,
//          33.35 x -4.686 % = -1.5628 -> -1.56, together exactly -2.50.
//   HTNet1 20 - 2 - 0.94 = 17.06, HTNet2 33.35 - 3.33 + 15 - 1.56 = 43.46: 60.52.
// The net total aims at 53.35 - 5.335 + 15 - 2.50 = 60.515: 60.52 is half a cent above,
// which rounds to one cent, taken off the first code: HTNet1 17.05, TotalHTNet 60.51
// (60.51 is half a cent below, which rounds to nothing).
// VAT 17.05 x 20 % = 3.41, 43.46 x 5.5 % = 2.3903 -> 2.39: 5.80; TTC 60.51 + 5.80 = 66.31.
TEST_F(InvoiceTest, APercentageFooterItemCountsUnroundedInTheNetTotal)
{
    company();
    execute("UPDATE DefSteFinancier SET Lien = False");
    execute("UPDATE Tva SET Taux = 20 WHERE Code = 1");
    execute("UPDATE Tva SET Taux = 5.5 WHERE Code = 2");
    auto o = openObject();
    header(*o);
    bool intervention = false;
    ASSERT_EQ(o->Traite_LaFacture(intervention), "");
    ASSERT_EQ(post(*o, 1, {"F", "ZZZ", 1, 20, 0, "1"}), "");
    ASSERT_EQ(post(*o, 2, {"F", "ZZZ", 1, 13.9, 0, "2"}), "");
    ASSERT_EQ(post(*o, 3, {"F", "ZZZ", 2.5, 7.777, 0, "2"}), "");
    execute("INSERT INTO FacturePoste (Code, NumLig, Libelle, ChoixPC, PourCent) "
            "VALUES ('F0004', 1, 'Remise', True, -10)");
    execute("INSERT INTO FacturePoste (Code, NumLig, Libelle, ChoixPC, Montant) "
            "VALUES ('F0004', 2, 'Transport', False, 15)");
    execute("INSERT INTO FacturePoste (Code, NumLig, Libelle, ChoixPC, Montant) "
            "VALUES ('F0004', 3, 'Geste commercial', False, -2.5)");
    ASSERT_EQ(o->Traite_RecalculComplet(), "");

    const Row h = rows("SELECT * FROM Facture WHERE Code = 'F0004'").at(0);
    const std::pair<const char *, double> expected[] = {
        {"TotalHT", 53.35}, {"HT1", 20},           {"HT2", 33.35},      {"HTNet1", 17.05},
        {"HTNet2", 43.46},  {"TotalHTNet", 60.51}, {"TVA1", 3.41},      {"TVA2", 2.39},
        {"TotalTva", 5.8},  {"TotalTTC", 66.31},   {"NetAPayer", 66.31}};
    for (const auto &[column, v] : expected)
        EXPECT_NEAR(num(h, column), v, 1e-9) << column;
}

TEST_F(InvoiceTest, AFrancInvoiceOfAnEuroCompanyKeepsItsCurrencyInItsDueDatesAndBalance)
{
    company();
    execute("UPDATE DefSteFinancier SET Lien = False");
    execute("UPDATE Tva SET Taux = 20 WHERE Code = 2");
    auto o = openObject();
    // Durand: balance 0, turnover 3000 (euros, the company's currency).
    header(*o, "C002", "Durand", false);
    o->Entete_ModRegClient("CHQ");
    bool intervention = false;
    ASSERT_EQ(o->Traite_LaFacture(intervention), "");
    ASSERT_EQ(post(*o, 1, {"F", "ZZZ", 2, 100, 0}), "");
    ASSERT_EQ(o->Traite_RecalculComplet(), "");

    // 2 x 100 = 200 francs, VAT 20 % 40: 240.00 francs; 240 / 6.55957 = 36.587 -> 36.59 euros.
    const Row h = rows("SELECT * FROM Facture WHERE Code = 'F0004'").at(0);
    EXPECT_NEAR(num(h, "TotalTTC"), 240, 1e-9);
    const Row c = rows("SELECT * FROM Client WHERE Code = 'C002'").at(0);
    EXPECT_NEAR(num(c, "Solde"), 36.59, 1e-9);
    EXPECT_NEAR(num(c, "CA"), 3036.59, 1e-9);
    EXPECT_FALSE(runtime::CBool(c.at("calculeuro"))) << "the document's, as before";
    const auto dues = rows("SELECT * FROM FinancEcheancier WHERE NumeroDoc = 'F0004'");
    ASSERT_EQ(dues.size(), 1u);
    EXPECT_NEAR(num(dues[0], "MontantEcheance"), 240, 1e-9);
    EXPECT_EQ(text(dues[0], "CodeDevise"), "F");

    // A second calculation moves nothing.
    ASSERT_EQ(o->Traite_RecalculComplet(), "");
    EXPECT_NEAR(num(rows("SELECT * FROM Client WHERE Code = 'C002'").at(0), "Solde"), 36.59, 1e-9);
}

} // namespace

namespace
{

TEST_F(InvoiceTest, AnInvoiceWhoseCodeWasReadTakesNothingMoreAndANewHeaderEndsTheOldClaim)
{
    company();
    auto o = openObject();
    bool intervention = false;
    header(*o);
    ASSERT_EQ(o->Traite_LaFacture(intervention), "");
    EXPECT_EQ(entries(), (QList<QByteArray>{CompanyClaim, EntreeTache("SOC1", "56=F0004", 'A')}));
    // A second header on the same object, the first code never read: its claim ends.
    header(*o);
    ASSERT_EQ(o->Traite_LaFacture(intervention), "");
    EXPECT_EQ(entries(), (QList<QByteArray>{CompanyClaim, EntreeTache("SOC1", "56=F0005", 'A')}));
    ASSERT_EQ(post(*o, 1, {"F", "A001", 2, 10, 5}), "");
    ASSERT_EQ(runtime::CStr(o->Traite_RetourneCodeFac()), "F0005");
    EXPECT_EQ(entries(), QList<QByteArray>{CompanyClaim});

    // The claim has ended: another station may be changing the invoice now.
    const QString none = QStringLiteral("ucune facture n'est en cours de traitement.");
    struct Case {
        std::function<QString()> call;
        QString expected;
    };
    const Case cases[] = {
        {[&] {
             return post(*o, 2, {"F", "A001", 1, 10, 5});
         },
         "A" + none + "(Err_TLL)"},
        {[&] { return o->Traite_PutLigne("F0005"); },
         "Erreur d'écriture de ligne : a" + none + "(Err_TPL)"},
        {[&] { return o->Traite_RecalculComplet(); }, "A" + none + "(Err_TRC)"},
        {[&] { return o->Traite_Echeancier(); }, "A" + none + "(Err_TE)"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.call(), c.expected);
    EXPECT_EQ(lines("F0005").size(), 2u) << "the title and the one line posted before";
    EXPECT_TRUE(rows("SELECT * FROM FinancEcheancier WHERE NumeroDoc = 'F0005'").empty());
    EXPECT_EQ(entries(), QList<QByteArray>{CompanyClaim});
    EXPECT_EQ(runtime::CStr(o->Traite_RetourneCodeFac()), "") << "no invoice in hand";
}

/// What another process reads of the company file: the rows committed, counted by `sql`.
int committed(const editions::CompanyFile &company, const QString &sql)
{
    const std::vector<int> count = testing_support::PagesOf(company.database, qPrintable(sql));
    return count.empty() ? -1 : count[0];
}

TEST_F(InvoiceTest, ADamagedCompanyFailsItsOwnInvoiceAndHarmsNoOtherCompanyOfTheProcess)
{
    const editions::CompanyFile demo = company("DEMO");
    execute("UPDATE DefSteFinancier SET Lien = False");
    const std::vector<int> client = testing_support::PagesOf(
        demo.database, "SELECT rootpage FROM sqlite_master WHERE name = 'Client'");
    ASSERT_EQ(client.size(), 1u);
    ASSERT_TRUE(testing_support::OverwritePage(demo.database, client[0]));
    const editions::CompanyFile demo2 = company("DEMO2");
    execute("UPDATE DefSteFinancier SET Lien = False");

    auto a = openObject("DEMO");
    auto b = openObject("DEMO2");
    bool intervention = false;
    header(*a);
    ASSERT_EQ(a->Traite_LaFacture(intervention), "");
    ASSERT_EQ(post(*a, 1, {"F", "A001", 2, 10, 5}), "");
    const QString failed = a->Traite_RecalculComplet();
    EXPECT_TRUE(failed.endsWith("(Err_TRC)")) << qPrintable(failed);
    EXPECT_EQ(dao::DBEngine().Workspaces(0).TransactionLevel(), 0);

    // Every invoice of the other company, posted while the damaged one is still open and
    // after, is stored under a code of its own.
    QStringList codes;
    for (int i = 0; i < 2; ++i) {
        if (i == 1)
            a.reset();
        SCOPED_TRACE(i);
        header(*b);
        ASSERT_EQ(b->Traite_LaFacture(intervention), "");
        ASSERT_EQ(post(*b, 1, {"F", "A001", 2, 10, 5}), "");
        ASSERT_EQ(b->Traite_RecalculComplet(), "");
        codes << runtime::CStr(b->Traite_RetourneCodeFac());
    }
    EXPECT_EQ(codes, (QStringList{"F0004", "F0005"}));
    b.reset();
    EXPECT_FALSE(QFile::exists(demo2.database + "-wal"));
    for (const QString &code : codes) {
        SCOPED_TRACE(qPrintable(code));
        EXPECT_EQ(committed(demo2, "SELECT count(*) FROM Facture WHERE Code = '" + code + "'"), 1);
        EXPECT_EQ(committed(demo2, "SELECT count(*) FROM FactureLigne WHERE Code = '" + code + "'"),
                  2);
        EXPECT_GT(committed(demo2, "SELECT count(*) FROM FinancEcheancier WHERE NumeroDoc = '" +
                                       code + "'"),
                  0);
    }
}

TEST_F(InvoiceTest, NothingTheDiskRefusesIsAnsweredAsPostedNorKeepsAClaimOrACode)
{
    company();
    execute("UPDATE DefSteFinancier SET Lien = False");
    auto o = openObject();
    bool intervention = false;
    // A header refused at its commit, or at a commit point its seek meets.
    for (const int interval : {500, 0}) {
        SCOPED_TRACE(interval);
        dao::DBEngine().SetCommitInterval(interval);
        header(*o);
        {
            testing_support::FullDisk full(file.folder, 0);
            EXPECT_NE(o->Traite_LaFacture(intervention), "");
            EXPECT_TRUE(full.Filled());
        }
        EXPECT_EQ(o->facture().CodeFacture, "");
        EXPECT_EQ(entries(), QList<QByteArray>{CompanyClaim});
        EXPECT_EQ(runtime::CStr(o->Traite_RetourneCodeFac()), "");
    }
    dao::DBEngine().SetCommitInterval(500);

    // With room again the same object posts: nothing of the failures stays on the file, and
    // what is answered as posted is committed.
    header(*o);
    ASSERT_EQ(o->Traite_LaFacture(intervention), "");
    const QString code = o->facture().CodeFacture;
    const QString lignes = "SELECT count(*) FROM FactureLigne WHERE Code = '" + code + "'";
    const QString echeances =
        "SELECT count(*) FROM FinancEcheancier WHERE NumeroDoc = '" + code + "'";
    EXPECT_EQ(committed(file, "SELECT count(*) FROM Facture WHERE Code = '" + code + "'"), 1);
    {
        testing_support::FullDisk full(file.folder, 0);
        EXPECT_NE(post(*o, 1, {"F", "A001", 2, 10, 5}), "");
    }
    EXPECT_EQ(committed(file, lignes), 0);
    ASSERT_EQ(post(*o, 1, {"F", "A001", 2, 10, 5}), "");
    EXPECT_EQ(committed(file, lignes), 2);
    ASSERT_EQ(o->Traite_RecalculComplet(), "");
    const int stored = committed(file, echeances);
    EXPECT_GT(stored, 0);
    {
        testing_support::FullDisk full(file.folder, 0);
        EXPECT_NE(o->Traite_Echeancier(), "");
    }
    EXPECT_EQ(committed(file, echeances), stored);
    EXPECT_EQ(runtime::CStr(o->Traite_RetourneCodeFac()), code);
}

TEST_F(InvoiceTest, ALineWrittenThroughTraitePutLigneIsCommittedBeforeItAnswers)
{
    company();
    execute("UPDATE DefSteFinancier SET Lien = False");
    auto o = openObject();
    bool intervention = false;
    header(*o);
    ASSERT_EQ(o->Traite_LaFacture(intervention), "");
    ASSERT_EQ(post(*o, 1, {"F", "A001", 2, 10, 5}), "");
    const QString code = o->facture().CodeFacture;
    const QString lignes = "SELECT count(*) FROM FactureLigne WHERE Code = '" + code + "'";
    ASSERT_EQ(committed(file, lignes), 2);
    // The client writes the line in hand once more, as row 2.
    {
        testing_support::FullDisk full(file.folder, 0);
        const QString refused = o->Traite_PutLigne(code);
        EXPECT_TRUE(refused.startsWith("Erreur d'écriture de ligne : ")) << qPrintable(refused);
        EXPECT_TRUE(refused.endsWith("(Err_TPL)")) << qPrintable(refused);
        EXPECT_TRUE(full.Filled());
    }
    EXPECT_EQ(committed(file, lignes), 2);
    // With room again the same row goes, under the number and the running value it had.
    EXPECT_EQ(o->Traite_PutLigne(code).toStdString(), "");
    EXPECT_EQ(committed(file, lignes), 3) << "committed before the answer";
    EXPECT_EQ(committed(file, lignes + " AND NumLig = 2 AND Numerotation = '2'"), 1);
    EXPECT_EQ(runtime::CStr(o->Traite_RetourneCodeFac()), code);
}

TEST_F(InvoiceTest, TheVatCodeZeroAHeaderAddsLeavesNothingPendingWhenTheDiskRefusesIt)
{
    company();
    execute("UPDATE DefSteFinancier SET Lien = False");
    auto o = openObject();
    bool intervention = false;
    // The company's file is written through its log once an invoice is posted; then its VAT
    // table is emptied (by another program of the suite).
    header(*o);
    ASSERT_EQ(o->Traite_LaFacture(intervention), "");
    ASSERT_EQ(post(*o, 1, {"F", "A001", 2, 10, 5}), "");
    ASSERT_EQ(o->Traite_RecalculComplet(), "");
    ASSERT_NE(runtime::CStr(o->Traite_RetourneCodeFac()), "");
    execute("DELETE FROM Tva");
    header(*o);
    {
        testing_support::FullDisk full(file.folder, 0);
        EXPECT_NE(o->Traite_LaFacture(intervention), "");
        EXPECT_TRUE(full.Filled());
    }
    // With room again the same object posts, and what it answered is committed.
    header(*o);
    ASSERT_EQ(o->Traite_LaFacture(intervention).toStdString(), "");
    const QString code = o->facture().CodeFacture;
    EXPECT_EQ(committed(file, "SELECT count(*) FROM Facture WHERE Code = '" + code + "'"), 1);
    EXPECT_EQ(committed(file, "SELECT count(*) FROM Tva WHERE Code = 0"), 1);
    EXPECT_EQ(runtime::CStr(o->Traite_RetourneCodeFac()), code);
}

/// Makes the process's writes to `database` wait, as another station's write would: the WAL
/// write lock, taken through a description of its own, which the process's own locks meet.
bool HoldWriteLock(const QString &database)
{
    const int fd = ::open(QFile::encodeName(database + "-shm").constData(), O_RDWR | O_CLOEXEC);
    struct flock lock {
    };
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 120; // SQLite's WAL write lock
    lock.l_len = 1;
    return fd >= 0 && ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

TEST_F(InvoiceTest, AStepWhoseWaitTheServersEndCutsShortSaysTheServerIsStopping)
{
    company();
    execute("UPDATE DefSteFinancier SET Lien = False");
    const QString stop = QStringLiteral("Le serveur s'arrête : l'opération est abandonnée.");
    bool intervention = false;
    using Step = std::function<QString(ClsProjet &)>;
    const Step facture = [&](ClsProjet &o) {
        header(o);
        return o.Traite_LaFacture(intervention);
    };
    const Step ligne = [](ClsProjet &o) { return post(o, 1, {"F", "A001", 2, 10, 5}); };
    const Step recalcul = [](ClsProjet &o) { return o.Traite_RecalculComplet(); };
    const struct {
        const char *tag;
        std::vector<Step> before; // steps done before the stop
        Step step;
    } cases[] = {
        {"(Err_TLF)", {}, facture},
        {"(Err_TLL)", {facture}, ligne},
        {"(Err_TPL)",
         {facture, ligne},
         [](ClsProjet &o) { return o.Traite_PutLigne(o.facture().CodeFacture); }},
        {"(Err_TRC)", {facture, ligne}, recalcul},
        {"(Err_TE)",
         {facture, ligne, recalcul},
         [](ClsProjet &o) { return o.Traite_Echeancier(); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tag);
        int answer[2];
        ASSERT_EQ(pipe(answer), 0);
        // The stop lasts for the rest of the process: it is made in a child of the test.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(answer[0]);
            QString said;
            auto o = openObject();
            // One invoice first: the company's file is then written through its log.
            for (const auto &step : {facture, ligne, recalcul})
                said += step(*o);
            said += runtime::CStr(o->Traite_RetourneCodeFac()).isEmpty() ? "no code" : "";
            for (const auto &step : c.before)
                said += step(*o);
            if (!said.isEmpty())
                _exit(12);
            if (!HoldWriteLock(file.database))
                _exit(13);
            dao::InterruptWaits();
            said = c.step(*o);
            const QByteArray bytes = said.toUtf8();
            _exit(::write(answer[1], bytes.constData(), size_t(bytes.size())) == bytes.size() ? 0
                                                                                              : 11);
        }
        ::close(answer[1]);
        EXPECT_EQ(testing_support::WaitBounded(child, 60000), 0);
        QFile reply;
        ASSERT_TRUE(reply.open(answer[0], QIODevice::ReadOnly, QFileDevice::AutoCloseHandle));
        EXPECT_EQ(QString::fromUtf8(reply.readAll()).toStdString(), (stop + c.tag).toStdString());
    }
}

} // namespace
