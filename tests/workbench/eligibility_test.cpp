#include "workbench/eligibility.h"

#include "editions/company_files.h"
#include "editions/schema.h"
#include "platform/files/cp1252.h"
#include "platform/runtime/errors.h"
#include "support/fake_services.h"
#include "support/temp_folder.h"
#include "workbench/fake_window.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <utility>
#include <vector>

namespace
{

using editions::Edition;
using runtime::Variant;

using Valeurs = std::vector<std::pair<const char *, Variant>>;

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

const Variant Null = Variant::null();

/// A new Vantor V9 company database holding the documents of a small-business edition, in a
/// program folder of its own; the run's values as the validation fixed them.
class Analysis
{
public:
    testing_support::TempFolder tmp;
    framework::RunState state;
    testing_support::FakeMessageBox box;
    testing_support::FakeDesktopOpener opener;
    testing_support::FakeWindow window{state};
    std::unique_ptr<dao::Database> db;
    const QDateTime debut{QDate(2010, 3, 15), QTime(14, 32)};

    explicit Analysis(Edition edition)
    {
        const auto &info = editions::Info(edition);
        db = editions::CreateDatabase(
            tmp.file(QStringLiteral("Tecmo.mdb")),
            editions::EditionSchema(edition, editions::VersionNumber(info.defaultVersion)));
        state.SetProgramFolder(tmp.path());
        state.CodeOrigine = editions::Code(edition);
        window.valeurs = {QStringLiteral("/données/Tecmor"),
                          QStringLiteral("/données/Tecmor9"),
                          QStringLiteral("NOUV"),
                          QStringLiteral("O"),
                          QStringLiteral("A"),
                          false};
    }
    ~Analysis() { runtime::Err().Clear(); }

    /// A document of kind `header` (its lines in `header` + "Ligne") that passes every criterion,
    /// changed by `entete` and, line by line, by `lignes`.
    void document(const QString &header, const QString &code, const Valeurs &entete,
                  const std::vector<Valeurs> &lignes = {{}})
    {
        auto rs = db->OpenRecordset(header);
        rs->AddNew();
        rs->Fields("Code").SetValue(code);
        rs->Fields("CalculEuro").SetValue(true);
        rs->Fields("TVAHPose").SetValue(qint16(2));
        for (const auto &[field, value] : entete)
            rs->Fields(field).SetValue(value);
        rs->Update();
        auto lines = db->OpenRecordset(header + QStringLiteral("Ligne"));
        const bool pose = state.CodeOrigine > 7;
        qint16 numero = 0;
        for (const Valeurs &ligne : lignes) {
            lines->AddNew();
            const Valeurs sains = {{"Code", code},     {"NumLig", ++numero},  {"Type", "F"},
                                   {"Temps", 0.0},     {"Tva", qint16(2)},    {"Remise", 0.0},
                                   {"CoefActua", 1.0}, {"NivOuv", qint16(0)}, {"PV", 10.0},
                                   {"PvActua", 0.0},   {"PvNet", 10.0}};
            for (const auto &[field, value] : sains)
                lines->Fields(field).SetValue(value);
            if (pose) {
                lines->Fields("PUPose").SetValue(Null);
                lines->Fields("PvPose").SetValue(0.0);
                lines->Fields("TempsPose").SetValue(0.0);
            }
            for (const auto &[field, value] : ligne)
                lines->Fields(field).SetValue(value);
            lines->Update();
        }
    }

    bool run() { return workbench::AnalyseEligibilite(state, window, *db, debut); }

    QString report() const { return tmp.file(QStringLiteral("RappConv15032010-1432.txt")); }
};

TEST(AnalyseEligibilite, ReportNameComesFromTheStartOfTheRun)
{
    EXPECT_EQ(workbench::NomRapportEligibilite(QDateTime(QDate(2010, 3, 15), QTime(14, 32, 59))),
              QStringLiteral("RappConv15032010-1432.txt"));
    EXPECT_EQ(workbench::NomRapportEligibilite(QDateTime(QDate(2009, 1, 2), QTime(3, 4))),
              QStringLiteral("RappConv02012009-0304.txt"));
}

TEST(AnalyseEligibilite, EachCriterionFailsItsDocument)
{
    struct Case {
        const char *name;
        Edition edition;
        const char *header;
        Valeurs entete;
        Valeurs ligne;
        const char *anomalie; // "" when the document passes
    };
    const Variant f("F"), d("D"), blanc(" ");
    const std::vector<Case> cases = {
        {"francs document",
         Edition::QorV1,
         "Devis",
         {{"CalculEuro", false}},
         {},
         " - Document Francs"},
        {"francs order",
         Edition::QorV7,
         "Commande",
         {{"CalculEuro", false}},
         {},
         " - Document Francs"},
        {"unknown currency", Edition::QorV7, "Facture", {{"CalculEuro", Null}}, {}, ""},
        {"VAT on fitting, Qor V2",
         Edition::QorV2,
         "Devis",
         {},
         {{"Type", f}, {"Temps", 1.0}, {"Tva", qint16(1)}},
         " - TVA sur la Pose"},
        {"VAT on fitting not looked at in Qor V1",
         Edition::QorV1,
         "Devis",
         {},
         {{"Type", f}, {"Temps", 1.0}, {"Tva", qint16(1)}},
         ""},
        {"VAT on fitting not looked at from Qor V5",
         Edition::QorV5,
         "Facture",
         {},
         {{"Type", f}, {"Temps", 1.0}, {"Tva", qint16(1)}},
         ""},
        {"VAT of a line without time",
         Edition::QorV4,
         "Facture",
         {},
         {{"Type", f}, {"Temps", 0.0}, {"Tva", qint16(1)}},
         ""},
        {"discount on a fitted line",
         Edition::QorV4,
         "Facture",
         {},
         {{"Type", d}, {"Temps", 2.0}, {"Remise", 5.0}},
         " - Remise et actualisation"},
        {"update coefficient alone",
         Edition::QorV2,
         "Devis",
         {},
         {{"Type", blanc}, {"Temps", 2.0}, {"CoefActua", 1.05}},
         " - Remise et actualisation"},
        {"unknown discount, the coefficient decides",
         Edition::QorV4,
         "Devis",
         {},
         {{"Type", d}, {"Temps", 2.0}, {"Remise", Null}, {"CoefActua", 1.05}},
         " - Remise et actualisation"},
        {"works with fitting",
         Edition::QorV1,
         "Facture",
         {},
         {{"Type", blanc}, {"Temps", 1.0}, {"NivOuv", qint16(1)}},
         " - Ouvrage avec pose"},
        {"lower-case type is not a fitted line",
         Edition::QorV1,
         "Devis",
         {},
         {{"Type", "f"}, {"Temps", 1.0}, {"NivOuv", qint16(1)}},
         ""},
        {"text line",
         Edition::QorV4,
         "Devis",
         {},
         {{"Type", "T"}, {"Temps", 1.0}, {"NivOuv", qint16(1)}, {"Remise", 5.0}},
         ""},
        {"blank type without time",
         Edition::QorV1,
         "Devis",
         {},
         {{"Type", blanc}, {"Temps", 0.0}, {"NivOuv", qint16(1)}},
         ""},
        {"price lost on update, Qor V1",
         Edition::QorV1,
         "Facture",
         {},
         {{"PV", 0.0}, {"PvActua", 5.0}, {"PvNet", 5.0}},
         " - Prix de vente déficient _ PVActua "},
        {"price lost on update, delivery note",
         Edition::VantorV8,
         "BonLivraison",
         {},
         {{"PV", 0.0}, {"PvActua", 5.0}, {"PvNet", 5.0}},
         " - Prix de vente déficient _ PVActua "},
        {"price lost on update with an unknown net price",
         Edition::QorV7,
         "Devis",
         {},
         {{"PV", 0.0}, {"PvActua", 5.0}, {"PvNet", Null}},
         ""},
        {"fitted unit price off by a cent",
         Edition::QorV7,
         "Devis",
         {},
         {{"PV", 10.0}, {"PvPose", 5.0}, {"PUPose", 15.01}, {"TempsPose", 2.0}},
         " - PU Pose_PV_PVPose"},
        {"fitted unit price that adds up",
         Edition::QorV7,
         "Devis",
         {},
         {{"PV", 10.0}, {"PvPose", 5.0}, {"PUPose", 15.0}, {"TempsPose", 2.0}},
         ""},
        {"fitted unit price without a sale price",
         Edition::QorV6,
         "Commande",
         {},
         {{"PV", 0.0}, {"PvPose", 5.0}, {"PUPose", 15.0}, {"TempsPose", 2.0}},
         ""},
        {"unknown sale price",
         Edition::QorV7,
         "Facture",
         {},
         {{"PV", Null}, {"PvPose", 5.0}, {"PUPose", 15.01}, {"TempsPose", 2.0}},
         ""},
        {"unknown fitting price",
         Edition::QorV7,
         "Facture",
         {},
         {{"PV", 10.0}, {"PvPose", Null}, {"PUPose", 15.01}, {"TempsPose", 2.0}},
         ""},
        {"unknown fitted unit price",
         Edition::QorV7,
         "Facture",
         {},
         {{"PV", 0.0}, {"PvPose", 0.0}, {"PUPose", Null}},
         ""},
        {"fitted unit price without any price",
         Edition::QorV5,
         "BonLivraison",
         {},
         {{"PV", 0.0}, {"PvPose", 0.0}, {"PUPose", 12.0}},
         " - Prix de vente déficient _ PUPOse"},
        {"several criteria: the last text wins",
         Edition::QorV7,
         "Facture",
         {{"CalculEuro", false}},
         {{"PV", 0.0}, {"PvActua", 5.0}, {"PvNet", 5.0}},
         " - Prix de vente déficient _ PVActua "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Analysis a(c.edition);
        a.box.answer({1, 2}); // go on, then do not keep
        a.document(QString::fromLatin1(c.header), QStringLiteral("X1"), c.entete, {c.ligne});
        const QString anomalie = QString::fromUtf8(c.anomalie);

        const bool kept = a.run();

        if (anomalie.isEmpty()) {
            EXPECT_TRUE(kept);
            EXPECT_TRUE(a.box.shown.empty());
            EXPECT_FALSE(QFile::exists(a.report()));
            continue;
        }
        EXPECT_FALSE(kept);
        ASSERT_EQ(a.box.shown.size(), 2u);
        const QString text = files::FromWindows1252(bytesOf(a.report()));
        EXPECT_TRUE(text.contains(QStringLiteral("\r\nX1") + anomalie + QStringLiteral("\r\n")))
            << text.toStdString();
    }
}

TEST(AnalyseEligibilite, WritesTheReportLineByLine)
{
    Analysis a(Edition::QorV7);
    a.box.answer({1, 2});
    a.document(QStringLiteral("Devis"), QStringLiteral("D2"), {{"CalculEuro", false}});
    a.document(QStringLiteral("Devis"), QStringLiteral("D1"), {}); // passes
    a.document(QStringLiteral("Devis"), QStringLiteral("D0"), {},
               {{}, {{"PV", 0.0}, {"PvActua", 1.0}, {"PvNet", 1.0}}});
    a.document(QStringLiteral("Facture"), QStringLiteral("F1"), {{"CalculEuro", false}});

    EXPECT_FALSE(a.run());

    const QString expected =
        QStringLiteral("Dossier d'origine : Tecmora QOR V7.xx - /données/Tecmor\r\n"
                       "Dossier de destination : Tecmora Vantor V9.xx - /données/Tecmor9/NOUV\r\n"
                       "\r\n"
                       "Devis client : \r\n"
                       "D0 - Prix de vente déficient _ PVActua \r\n"
                       "D2 - Document Francs\r\n"
                       "Commandes client : \r\n"
                       "Bons de livraison client : \r\n"
                       "Factures client : \r\n"
                       "F1 - Document Francs\r\n"
                       "\r\n");
    EXPECT_EQ(bytesOf(a.report()), files::ToWindows1252(expected));
    EXPECT_EQ(a.window.aides.back(), QStringLiteral("Test d'intégrité terminé"));
    EXPECT_EQ(a.window.percent, 0);
}

TEST(AnalyseEligibilite, OlderSourcesHaveQuotesAndInvoicesOnly)
{
    Analysis a(Edition::QorV2);
    a.box.answer({1, 2});
    a.document(QStringLiteral("Facture"), QStringLiteral("F1"), {{"CalculEuro", false}});
    a.window.valeurs.LettreOrigine = QStringLiteral("E");
    EXPECT_FALSE(a.run());
    EXPECT_EQ(files::FromWindows1252(bytesOf(a.report())).section(QStringLiteral("\r\n"), 3),
              QStringLiteral("Devis client : \r\nFactures client : \r\nF1 - Document Francs\r\n"
                             "\r\n"));
}

TEST(AnalyseEligibilite, QuestionsDecideWhetherTheCopyIsKept)
{
    struct Case {
        const char *name;
        std::vector<int> answers;
        bool kept;
        bool report;
        bool opened;
    };
    const Case cases[] = {
        {"stop at the first failing document", {2}, false, false, false},
        {"keep", {1, 1}, true, true, false},
        {"do not keep", {1, 2}, false, true, false},
        {"look at the report", {1, 3}, false, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Analysis a(Edition::QorV7);
        for (int answer : c.answers)
            a.box.answer({answer});
        a.document(QStringLiteral("Devis"), QStringLiteral("D1"), {{"CalculEuro", false}});
        a.document(QStringLiteral("Facture"), QStringLiteral("F1"), {{"CalculEuro", false}});

        EXPECT_EQ(a.run(), c.kept);

        ASSERT_EQ(a.box.shown.size(), c.answers.size());
        EXPECT_EQ(a.box.shown[0].text, workbench::TexteQuestionPremiereAnomalie());
        EXPECT_EQ(a.box.shown[0].buttons, QStringLiteral("&Oui;-&Non"));
        EXPECT_EQ(a.box.shown[0].title, QStringLiteral("Conversion"));
        if (c.answers.size() > 1) {
            EXPECT_EQ(a.box.shown[1].text,
                      workbench::TexteQuestionFinale(QStringLiteral("RappConv15032010-1432.txt")));
            EXPECT_EQ(a.box.shown[1].buttons, QStringLiteral("&Oui;+-&Non;&Visualiser"));
        }
        EXPECT_EQ(QFile::exists(a.report()), c.report);
        EXPECT_EQ(a.opener.opened, c.opened ? QStringList{a.report()} : QStringList());
        EXPECT_EQ(a.window.aides.back(), QStringLiteral("Test d'intégrité terminé"));
    }
}

TEST(AnalyseEligibilite, CleanDocumentsAskNothing)
{
    Analysis a(Edition::VantorV8);
    a.document(QStringLiteral("Devis"), QStringLiteral("D1"), {}, {{}, {}});
    a.document(QStringLiteral("BonLivraison"), QStringLiteral("B1"), {}, {});
    EXPECT_TRUE(a.run());
    EXPECT_TRUE(a.box.shown.empty());
    EXPECT_TRUE(QDir(a.tmp.path()).entryList({QStringLiteral("RappConv*")}).isEmpty());
}

TEST(AnalyseEligibilite, UnreadableDocumentsRaiseToTheCaller)
{
    Analysis a(Edition::QorV7);
    a.document(QStringLiteral("Devis"), QStringLiteral("D1"), {});
    a.db->TableDefs().Delete(QStringLiteral("DevisLigne"));
    EXPECT_THROW(a.run(), runtime::Error);
    EXPECT_TRUE(a.box.shown.empty());
}

} // namespace
