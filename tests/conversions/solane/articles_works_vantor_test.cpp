#include "conversions/solane/articles_works_vantor.h"

#include "craftsman_vantor_fixture.h"

namespace
{

using namespace solane_test;
using editions::Edition;
using solane::CopieArticlesSolVantor;
using solane::CopieOuvragesSolVantor;

const Variant Null = Variant::null();

/// Craftsman files built without their sample rows, so that each test states its own.
editions::CompanyFileOptions empty()
{
    editions::CompanyFileOptions options;
    options.rows = false;
    return options;
}

class CopieArticlesSolVantorTest : public CraftsmanVantorRun
{
protected:
    static constexpr qint16 Step = 11;

    bool run() { return CopieArticlesSolVantor(Step, src(), dst(), state); }
    Variant article(const QString &code, const char *field)
    {
        return element("ElementDef", code, QString::fromLatin1(field));
    }
};

struct ArticleCase {
    const char *name;
    Variant type;
    Variant pv;
    Variant pr;
    Variant expectedType;
    const char *overhead; // the field that takes Fg; none for no overhead
    const char *margin;   // the field that takes the margin
    double expectedMargin;
};

TEST_F(CopieArticlesSolVantorTest, AppliesTheArticleRulesOfEachType)
{
    const ArticleCase cases[] = {
        {"upper-case A", "A", 120.0, 100.0, "a", "FgMat", "BenMat", 20},
        {"lower-case a", "a", 80.0, 100.0, "a", "FgMat", "BenMat", -20},
        {"supplies", "F", 150.0, 100.0, "F", "FgF", "BenF", 50},
        {"labour", "M", 100.0, 30.0, "M", "FgMo", "BenMo", 233.3333},
        {"no cost price", "F", 120.0, 0.0, "F", "FgF", "BenF", 0},
        {"no sale price", "M", Null, 100.0, "M", "FgMo", "BenMo", 0},
        {"cost price unknown", "a", 35.0, Null, "a", "FgMat", "BenMat", 0},
        {"lower-case f", "f", 150.0, 100.0, "f", nullptr, nullptr, 0},
        {"other letter", "D", 150.0, 100.0, "D", nullptr, nullptr, 0},
        {"no type", Null, 150.0, 100.0, Null, nullptr, nullptr, 0},
    };
    buildSource(Edition::EditionSolaneV8, empty(), [&](dao::Database &db) {
        for (const ArticleCase &c : cases)
            addRow(db, "ElementArt",
                   {{"Code", c.name},
                    {"Libelle", QStringLiteral("Article ") + c.name},
                    {"Type", c.type},
                    {"Unite", "U"},
                    {"Fg", 12.0},
                    {"PV", c.pv},
                    {"Pr", c.pr},
                    {"CompteVente", "706100"},
                    {"CodeBarre", "3012345678901"}});
    });
    state.TabEtapes[Step].NbTot = qint32(std::size(cases));

    EXPECT_TRUE(run());
    EXPECT_TRUE(box.shown.empty());
    EXPECT_EQ(state.TabEtapes[Step].NbConv, qint32(std::size(cases)));
    for (const ArticleCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(article(c.name, "Libelle"), Variant(QStringLiteral("Article ") + c.name));
        EXPECT_EQ(article(c.name, "Type"), c.expectedType);
        for (const char *f : {"UnitAchat", "UnitStock", "UnitVente"})
            EXPECT_EQ(article(c.name, f), Variant("U")) << f;
        // The template's fields that no rule names keep their defaults.
        for (const char *f : {"FgF", "FgMo", "FgMat"})
            EXPECT_EQ(article(c.name, f),
                      Variant(c.overhead && qstrcmp(f, c.overhead) == 0 ? 12.0 : 0.0))
                << f;
        for (const char *f : {"BenF", "BenMo", "BenMat"})
            EXPECT_EQ(article(c.name, f),
                      Variant(c.margin && qstrcmp(f, c.margin) == 0 ? c.expectedMargin : 0.0))
                << f;
        // A craftsman article brings no sales account and no stock.
        EXPECT_EQ(article(c.name, "CompteFrance"), Variant(QString()));
    }
    EXPECT_EQ(count("ElementStock"), 0);
    EXPECT_FALSE(hasField("ElementDef", "CodeBarre"));
}

TEST_F(CopieArticlesSolVantorTest, SkipsAnArticleTheNewFileHasAndCreatesNoUserField)
{
    editions::CompanyFileOptions options;
    options.userFields = {{"ElementArt", "Gamme", dao::dbText, 20, Variant("Luxe")}};
    buildSource(Edition::SolaneV7, options);
    addRow(dst(), "ElementDef", {{"Code", "A002"}, {"Libelle", "Déjà là"}});
    state.TabEtapes[Step].NbTot = 3;

    EXPECT_TRUE(run());
    EXPECT_TRUE(box.shown.empty());
    EXPECT_EQ(dao_test::codes(dst(), "ElementDef"), QStringList({"A001", "A002", "A003"}));
    EXPECT_EQ(article("A002", "Libelle"), Variant("Déjà là"));
    EXPECT_EQ(article("A001", "BenF"), Variant(20.0));
    EXPECT_EQ(article("A003", "Type"), Variant("a"));
    EXPECT_FALSE(hasField("ElementDef", "Gamme"));
    EXPECT_EQ(state.NbSuppElementDef, 0);
    EXPECT_EQ(state.TabEtapes[Step].NbConv, 2);
    EXPECT_EQ(menu.bar.back(), std::make_pair(3, 3));
}

TEST_F(CopieArticlesSolVantorTest, AnEmptyArticleTableConvertsNothing)
{
    buildSource(Edition::SolaneV1, empty());
    state.TabEtapes[Step].NbConv = 4;

    EXPECT_TRUE(run());
    EXPECT_EQ(count("ElementDef"), 0);
    EXPECT_EQ(menu.bar.back(), std::make_pair(1, 1));
    EXPECT_EQ(state.TabEtapes[Step].NbConv, 0);
}

TEST_F(CopieArticlesSolVantorTest, AMissingArticleTableIsShown)
{
    editions::CompanyFileOptions options;
    options.omitTables = {"ElementArt"};
    buildSource(Edition::SolaneV7, options);

    EXPECT_FALSE(run());
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].title, QStringLiteral("Copie Articles"));
}

class CopieOuvragesSolVantorTest : public CraftsmanVantorRun
{
protected:
    static constexpr qint16 Step = 12;

    CopieOuvragesSolVantorTest()
    {
        addRow(dst(), "OuvrageRecalcul", {{"CodeElem", "X"}});
        state.TabEtapes[Step].NbTot = 3;
    }

    static void addWork(dao::Database &db, const QString &code)
    {
        addRow(db, "ElementOuv",
               {{"Code", code},
                {"Libelle", QStringLiteral("Ouvrage ") + code},
                {"Unite", "M2"},
                {"Ben", 25.0},
                {"PV", 210.0}});
    }
    static void addLine(dao::Database &db, const QString &work, qint16 numLig)
    {
        addRow(db, "ElementCompo",
               {{"CodeOuv", work},
                {"NumLig", numLig},
                {"CodeCompo", QStringLiteral("%1-%2").arg(work).arg(numLig)},
                {"Qte", 2.0}});
    }
    /// Three works: O1 with two lines stored out of order, O2 without a line, O3 with one; and
    /// lines of no work.
    void buildWorks(const std::function<void(dao::Database &)> &more = {})
    {
        buildSource(Edition::SolaneV1, empty(), [&](dao::Database &db) {
            for (const char *code : {"O1", "O2", "O3"})
                addWork(db, code);
            addLine(db, "O3", 1);
            addLine(db, "O1", 2);
            addLine(db, "O15", 1);
            addLine(db, "O1", 1);
            addLine(db, "ZZ", 1);
            if (more)
                more(db);
        });
    }
    bool run() { return CopieOuvragesSolVantor(Step, src(), dst(), state); }

    /// The destination lines as "CodeElem/NumLig/CodeCompo", in key order.
    QStringList lines()
    {
        QStringList list;
        auto rs = dst().OpenRecordset("SELECT * FROM ElementCompo ORDER BY CodeElem, NumLig");
        for (; !rs->EOF(); rs->MoveNext()) {
            list << runtime::CStr(rs->Fields("CodeElem").Value()) + "/" +
                        runtime::CStr(rs->Fields("NumLig").Value()) + "/" +
                        runtime::CStr(rs->Fields("CodeCompo").Value());
            EXPECT_EQ(rs->Fields("FlagAffich").Value(), Variant(true));
            EXPECT_EQ(rs->Fields("Qte").Value(), Variant(2.0));
        }
        return list;
    }
};

TEST_F(CopieOuvragesSolVantorTest, ConvertsEachWorkFollowedByItsLines)
{
    buildWorks();

    EXPECT_TRUE(run());
    EXPECT_TRUE(box.shown.empty());
    EXPECT_EQ(state.TabEtapes[Step].NbConv, 3);
    EXPECT_EQ(dao_test::codes(dst(), "ElementDef"), QStringList({"O1", "O2", "O3"}));
    const Row work = {{"Type", "O"},       {"Libelle", "Ouvrage O1"}, {"PV", 210.0},
                      {"UnitAchat", "M2"}, {"UnitStock", "M2"},       {"UnitVente", "M2"},
                      {"BenF", 25.0},      {"BenMo", 25.0},           {"BenMat", 25.0},
                      {"BenDiv", 25.0}};
    for (const auto &[field, value] : work)
        EXPECT_EQ(element("ElementDef", "O1", field), value) << field;
    EXPECT_EQ(lines(), QStringList({"O1/1/O1-1", "O1/2/O1-2", "O3/1/O3-1"}));
    EXPECT_EQ(count("OuvrageRecalcul"), 0);
}

TEST_F(CopieOuvragesSolVantorTest, AnEmptyWorkTableStillEmptiesRecalculation)
{
    editions::CompanyFileOptions options = empty();
    options.userFields = {{"ElementOuv", "Gamme", dao::dbText, 20, {}}};
    buildSource(Edition::SolaneV1, options);
    state.TabEtapes[Step].NbConv = 4;

    EXPECT_TRUE(run());
    EXPECT_EQ(count("OuvrageRecalcul"), 0);
    EXPECT_FALSE(hasField("ElementDef", "Gamme"));
    EXPECT_EQ(menu.bar.back(), std::make_pair(1, 1));
    EXPECT_EQ(state.TabEtapes[Step].NbConv, 0);
}

TEST_F(CopieOuvragesSolVantorTest, ADuplicateLineEndsItsWorkUncounted)
{
    buildWorks([](dao::Database &db) { addLine(db, "O1", 3); });
    addRow(dst(), "ElementCompo",
           {{"CodeElem", "O1"},
            {"NumLig", qint16(2)},
            {"CodeCompo", "avant"},
            {"Qte", 2.0},
            {"FlagAffich", true}});
    addRow(dst(), "ElementDef", {{"Code", "O3"}, {"Libelle", "Déjà là"}});

    EXPECT_TRUE(run());
    EXPECT_TRUE(box.shown.empty());
    // O1 stays with the line saved before the refused one; O3 is refused with its lines.
    EXPECT_EQ(dao_test::codes(dst(), "ElementDef"), QStringList({"O1", "O2", "O3"}));
    EXPECT_EQ(element("ElementDef", "O3", "Libelle"), Variant("Déjà là"));
    EXPECT_EQ(lines(), QStringList({"O1/1/O1-1", "O1/2/avant"}));
    EXPECT_EQ(state.TabEtapes[Step].NbConv, 1);
    EXPECT_EQ(menu.bar.back(), std::make_pair(3, 3));
}

TEST_F(CopieOuvragesSolVantorTest, AStopEndsTheRunBeforeTheNextWork)
{
    buildWorks();
    menu.stopAt = 1;

    EXPECT_TRUE(run());
    EXPECT_EQ(dao_test::codes(dst(), "ElementDef"), QStringList({"O1"}));
    EXPECT_EQ(lines(), QStringList({"O1/1/O1-1", "O1/2/O1-2"}));
    EXPECT_EQ(state.TabEtapes[Step].NbConv, 1);
}

TEST_F(CopieOuvragesSolVantorTest, AMissingLineTableIsShown)
{
    editions::CompanyFileOptions options;
    options.omitTables = {"ElementCompo"};
    buildSource(Edition::SolaneV1, options);

    EXPECT_FALSE(run());
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].title, QStringLiteral("Copie Ouvrages"));
    EXPECT_EQ(count("ElementDef"), 0);
}

} // namespace
