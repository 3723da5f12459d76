#include "conversions/solane/quotes_invoices.h"

#include "craftsman_in_place_fixture.h"

#include "platform/runtime/conversions.h"

namespace
{

using namespace solane_test;

using Bar = std::vector<std::pair<qint32, qint32>>;

const QString fixedStyles = QStringLiteral(
    "Type:/Niveau:1/Forecolor:8421504/Backcolor:16777215/Name:Verdana/Bold:Faux/Italic:Faux/"
    "Size:10/Charset:0/Strikethrough:Faux/Underline:Faux/\r\n"
    "Type:/Niveau:2/Forecolor:12632256/Backcolor:16777215/Name:Verdana/Bold:Vrai/Italic:Vrai/"
    "Size:10/Charset:0/Strikethrough:Faux/Underline:Faux/");

/// One of the two members, with its tables and the codes of the sample's two documents.
struct Member {
    const char *name;
    solane::ConversionSolane convert;
    qint16 step;
    QString header, lines, sections;
    QStringList others;
    QString title;
    QString first, second;
};

const Member devis{"quotes", solane::CopieDevisSol, 18,      "Devis", "DevisLigne", "DevisPoste",
                   {},       solane::TitreDevis,    "D0001", "D0002"};
const Member factures{
    "invoices", solane::CopieFacturesSol, 21,      "Facture", "FactureLigne", "FacturePoste",
    {"BL"},     solane::TitreFactures,    "F0001", "F0002"};

class QuotesInvoicesRun : public CraftsmanInPlaceRun
{
protected:
    bool run(const Member &m)
    {
        counted(m.step, m.header);
        return m.convert(m.step, src(), dst(), state);
    }
    qint32 converted(const Member &m) const { return state.TabEtapes[size_t(m.step)].NbConv; }
    qint32 sourceCount(const QString &table) { return src().OpenRecordset(table)->RecordCount(); }
    static QString byCode(const QString &code) { return "Code = '" + code + "'"; }
    /// A line's field, by document and line number.
    Variant line(const Member &m, const QString &code, int numLig, const QString &field)
    {
        return value(m.lines, byCode(code) + " AND NumLig = " + QString::number(numLig), field);
    }
    qint32 linesOf(const Member &m, const QString &code)
    {
        return dst()
            .OpenRecordset("SELECT * FROM " + m.lines + " WHERE " + byCode(code))
            ->RecordCount();
    }
};

struct EditionCase {
    const char *name;
    Edition edition;
    qint16 destination;
};

void PrintTo(const EditionCase &c, std::ostream *os)
{
    *os << c.name;
}

class EveryEdition : public QuotesInvoicesRun, public ::testing::WithParamInterface<EditionCase>
{
};

TEST_P(EveryEdition, HeadersBecomeEuroDocumentsWithTheirLinesSectionsAndLinks)
{
    build(GetParam().edition, GetParam().destination);
    for (const Member &m : {devis, factures}) {
        SCOPED_TRACE(m.name);
        menu.bar.clear();
        EXPECT_TRUE(run(m));
        EXPECT_TRUE(box.shown.empty());
        EXPECT_EQ(count(m.header), 2);
        EXPECT_EQ(converted(m), 2);
        for (const QString &code : {m.first, m.second}) {
            SCOPED_TRACE(code.toStdString());
            EXPECT_EQ(value(m.header, byCode(code), "CalculEuro"), Variant(true));
            EXPECT_EQ(value(m.header, byCode(code), "DossierEuro"), Variant(true));
        }
        // The two styles follow the old list directly; an empty list gets them alone.
        auto old =
            src().OpenRecordset("SELECT Polices FROM " + m.header + " WHERE " + byCode(m.first));
        EXPECT_EQ(value(m.header, byCode(m.first), "Polices"),
                  Variant(runtime::CStr(old->Fields("Polices").Value()) + fixedStyles));
        EXPECT_EQ(value(m.header, byCode(m.second), "Polices"), Variant(fixedStyles));

        EXPECT_EQ(count(m.lines), sourceCount(m.lines));
        EXPECT_EQ(count(m.sections), sourceCount(m.sections));
        for (const QString &other : m.others)
            EXPECT_EQ(count(other), sourceCount(other)) << other.toStdString();
        // Solane V1 lines move the bar as headers do.
        const qint32 walked =
            GetParam().edition == Edition::SolaneV1 ? 2 + sourceCount(m.lines) : 2;
        ASSERT_FALSE(menu.bar.empty());
        EXPECT_EQ(menu.bar.front(), std::make_pair(0, 2));
        EXPECT_EQ(menu.bar.back(), std::make_pair(walked, 2));
        EXPECT_EQ(menu.bar.size(), size_t(walked + 1));
    }
    EXPECT_EQ(fixedStyles.size(), 281);
}

INSTANTIATE_TEST_SUITE_P(CopieDevisFacturesSol, EveryEdition,
                         ::testing::Values(EditionCase{"SolaneV1IntoPlenar", Edition::SolaneV1, 22},
                                           EditionCase{"SolaneV6IntoPlenar", Edition::SolaneV6, 22},
                                           EditionCase{"SolaneV7IntoEditionSolane",
                                                       Edition::SolaneV7, 21},
                                           EditionCase{"EditionSolaneV8IntoEditionSolane",
                                                       Edition::EditionSolaneV8, 21}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(QuotesInvoicesRun, SolaneV1LinesTakeTheirFrancPricesFromTheirEuroPrices)
{
    build(Edition::SolaneV1, 22, {}, [](dao::Database &db) {
        db.Execute("INSERT INTO DevisLigne (Code, NumLig, PvNet, PvEuro, PvNetEuro) VALUES "
                   "('D0002', 2, 30, 10, Null)");
        db.Execute("INSERT INTO FactureLigne (Code, NumLig, PvNet, PvEuro, PvNetEuro) VALUES "
                   "('F0002', 2, 30, 10, Null)");
    });
    EXPECT_TRUE(run(devis));
    EXPECT_TRUE(run(factures));
    EXPECT_TRUE(box.shown.empty());

    // Quotes round the franc prices to the cent, invoices keep the products whole.
    EXPECT_EQ(line(devis, "D0002", 2, "PV"), Variant(65.6));
    EXPECT_EQ(line(factures, "F0002", 2, "PV"), Variant(10 * 6.55957));
    EXPECT_EQ(line(devis, "D0001", 1, "PV"), Variant(787.15));
    EXPECT_EQ(line(devis, "D0001", 2, "PV"), Variant(80.98));
    EXPECT_EQ(line(devis, "D0001", 2, "PvNet"), Variant(48.91));
    EXPECT_EQ(line(factures, "F0001", 1, "PV"), Variant(12.345 * 6.55957));
    EXPECT_EQ(line(factures, "F0001", 1, "PvNet"), Variant(7.456 * 6.55957));
    // A line without a euro price keeps the franc price it came with.
    EXPECT_EQ(line(devis, "D0002", 2, "PvNet"), Variant(30.0));
    EXPECT_EQ(line(factures, "F0002", 2, "PvNet"), Variant(30.0));
    EXPECT_EQ(converted(devis), 2);
    EXPECT_EQ(converted(factures), 2);
    // Every other field comes by name.
    EXPECT_EQ(line(devis, "D0001", 1, "Libelle"), Variant("Lavabo céramique"));
    EXPECT_EQ(line(factures, "F0001", 1, "PvOrig"), Variant(120.0));
}

TEST_F(QuotesInvoicesRun, AnEmptyHeaderTableStillCarriesTheSectionsAndLinksButNoLine)
{
    build(Edition::SolaneV6, 22, {}, [](dao::Database &db) {
        db.Execute("DELETE FROM Devis");
        db.Execute("DELETE FROM Facture");
    });
    for (const Member &m : {devis, factures}) {
        SCOPED_TRACE(m.name);
        menu.bar.clear();
        EXPECT_TRUE(run(m));
        EXPECT_EQ(menu.bar, Bar({{0, 0}, {1, 1}}));
        EXPECT_EQ(converted(m), 0);
        EXPECT_EQ(count(m.lines), 0);
        EXPECT_EQ(count(m.sections), 1);
        for (const QString &other : m.others)
            EXPECT_EQ(count(other), 1);
    }
    EXPECT_TRUE(box.shown.empty());
}

TEST_F(QuotesInvoicesRun, AStopAfterTheFirstDocumentKeepsWhatTheStepCarriedWhole)
{
    struct Case {
        Edition edition;
        qint16 destination;
        qint32 lines; // invoice lines in the new base once stopped
    };
    // From Solane V6 on every line came with the first header; Solane V1 lines come with
    // their own header only.
    for (const Case &c : {Case{Edition::SolaneV7, 21, 2}, Case{Edition::SolaneV1, 22, 1}}) {
        SCOPED_TRACE(int(c.edition));
        build(c.edition, c.destination);
        menu.stopAt = 1;
        EXPECT_TRUE(run(factures));
        EXPECT_EQ(count("Facture"), 1);
        EXPECT_EQ(converted(factures), 1);
        EXPECT_EQ(count("FactureLigne"), c.lines);
        EXPECT_EQ(count("FacturePoste"), 1);
        EXPECT_EQ(count("BL"), 1);
        EXPECT_TRUE(box.shown.empty());
    }
}

TEST_F(QuotesInvoicesRun, ARefusedHeaderIsNeitherCountedNorShown)
{
    struct Case {
        Edition edition;
        qint16 destination;
        qint32 refusedLines; // lines of the refused document in the new base
        Bar bar;
    };
    // Solane V1: the refused quote brings none of its lines; from V6 on the whole-table
    // statement waits for the next saved header and brings them all.
    const Case cases[] = {
        {Edition::SolaneV1, 22, 0, {{0, 2}, {1, 2}, {2, 2}}},
        {Edition::SolaneV7, 21, 2, {{0, 2}, {1, 2}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.edition));
        build(c.edition, c.destination);
        dst().Execute("INSERT INTO Devis (Code, Nom) VALUES ('D0001', 'Déjà là')");

        EXPECT_TRUE(run(devis));
        EXPECT_TRUE(box.shown.empty());
        EXPECT_EQ(converted(devis), 1);
        EXPECT_EQ(menu.bar, c.bar);
        EXPECT_EQ(value("Devis", byCode("D0001"), "Nom"), Variant("Déjà là"));
        EXPECT_EQ(linesOf(devis, "D0001"), c.refusedLines);
        EXPECT_EQ(linesOf(devis, "D0002"), 1);
        EXPECT_EQ(count("DevisPoste"), 1);
    }
}

TEST_F(QuotesInvoicesRun, AnotherErrorIsShownUnderTheTitleAndEndsTheStepWithoutItsSections)
{
    struct Case {
        const char *name;
        const Member &member;
        std::function<void(dao::Database &src)> spoilSource;
        std::function<void(dao::Database &dst)> spoilDestination;
        qint32 headers;  // headers kept in the new base
        qint32 sections; // sections appended before the failure
    };
    const Case cases[] = {
        {"a line column the new base lacks",
         devis,
         [](dao::Database &db) {
             auto &td = db.TableDefs()("DevisLigne");
             td.Fields().Append(td.CreateField("Supplement", dao::dbText, 10));
         },
         {},
         1,
         0},
        {"a new base without links",
         factures,
         {},
         [](dao::Database &db) { db.TableDefs().Delete("BL"); },
         2,
         1},
        {"a new base without quote lines",
         devis,
         {},
         [](dao::Database &db) { db.TableDefs().Delete("DevisLigne"); },
         0,
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        build(Edition::SolaneV7, 22, {}, c.spoilSource);
        if (c.spoilDestination)
            c.spoilDestination(dst());

        EXPECT_FALSE(run(c.member));
        ASSERT_EQ(box.shown.size(), 1u);
        EXPECT_EQ(box.shown.front().title, c.member.title);
        EXPECT_TRUE(box.shown.front().text.startsWith("!#Erreur "));
        EXPECT_EQ(count(c.member.header), c.headers);
        EXPECT_EQ(count(c.member.sections), c.sections);
    }
}

} // namespace
