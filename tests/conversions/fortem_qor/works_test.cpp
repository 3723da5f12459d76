#include "conversions/fortem_qor/works.h"

#include "conversions/fortem_qor/articles.h"
#include "fortem_qor_fixture.h"

#include <utility>

namespace
{

using namespace fortem_qor_test;
using dao::dbDouble;
using dao::dbText;
using fortem_qor::CopieArticles;
using fortem_qor::CopieOuvrages;

constexpr qint16 Step = 12;

using Row = std::vector<std::pair<const char *, Variant>>;

void addRow(dao::Database &db, const QString &table, const Row &row)
{
    auto rs = db.OpenRecordset(table);
    rs->AddNew();
    for (const auto &[field, value] : row)
        rs->Fields(field).SetValue(value);
    rs->Update();
}

/// A text field that a user added to a table: it carries the custom property Supplement.
void addUserField(dao::Database &db, const QString &table, const QString &name)
{
    dao::TableDef &def = db.TableDefs()(table);
    def.Fields().Append(def.CreateField(name, dbText, 20));
    dao::Field &added = def.Fields(name);
    for (const char *property : {"NomClair", "ORVFormat", "FormatSaisie"})
        added.Properties().Append(added.CreateProperty(property, dbText, Variant(" ")));
    added.Properties().Append(added.CreateProperty("Supplement", dao::dbBoolean, Variant(true)));
}

/// The contractor's works and their lines beside Vantor's element and component tables.
class CopieOuvragesTest : public ContractorRun
{
protected:
    void SetUp() override
    {
        createTable(src(), "ElementOuv",
                    {{"Code", dbText, 20, true},
                     {"Libelle", dbText, 60},
                     {"Unite", dbText, 3},
                     {"Ben", dbDouble}},
                    {{"Code", "Code", true}});
        createTable(src(), "ElementCompo",
                    {{"CodeOuv", dbText, 20, true},
                     {"NumLig", dao::dbInteger, 0, true},
                     {"CodeCompo", dbText, 20}},
                    {{"OuvLig", "CodeOuv;NumLig", true}});
        std::vector<dao_test::FieldSpec> element = {
            {"Code", dbText, 20, true}, {"Libelle", dbText, 60},  {"Type", dbText, 1},
            {"UnitAchat", dbText, 3},   {"UnitStock", dbText, 3}, {"UnitVente", dbText, 3}};
        for (const char *f : {"BenF", "BenMo", "BenMat", "BenDiv"})
            element.push_back({f, dbDouble});
        createTable(dst(), "ElementDef", element, {{"Code", "Code", true}});
        createTable(dst(), "ElementCompo",
                    {{"CodeElem", dbText, 20, true},
                     {"NumLig", dao::dbInteger, 0, true},
                     {"CodeCompo", dbText, 20},
                     {"FlagAffich", dao::dbBoolean}},
                    {{"ElemLig", "CodeElem;NumLig", true}});
        createTable(dst(), "OuvrageRecalcul", {{"CodeElem", dbText, 20, true}});
        addRow(dst(), "OuvrageRecalcul", {{"CodeElem", "X"}});
        state.TabEtapes[Step].NbTot = 3;
    }

    void addWork(const QString &code)
    {
        addRow(src(), "ElementOuv",
               {{"Code", code},
                {"Libelle", QStringLiteral("Ouvrage ") + code},
                {"Unite", "M2"},
                {"Ben", 25.0}});
    }
    void addLine(const QString &work, qint16 numLig)
    {
        addRow(src(), "ElementCompo",
               {{"CodeOuv", work},
                {"NumLig", numLig},
                {"CodeCompo", QStringLiteral("%1-%2").arg(work).arg(numLig)}});
    }
    bool run() { return CopieOuvrages(Step, src(), dst(), state); }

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
        }
        return list;
    }
};

TEST_F(CopieOuvragesTest, ConvertsEachWorkFollowedByItsLines)
{
    addWork("O1");
    addWork("O2"); // no line: the seek reaches O3's
    addWork("O3");
    // Lines out of their order, and lines of no work.
    addLine("O3", 1);
    addLine("O1", 2);
    addLine("O15", 1);
    addLine("O1", 1);
    addLine("ZZ", 1);
    openSourceReadOnly();

    EXPECT_TRUE(run());
    EXPECT_TRUE(box.shown.empty());
    EXPECT_EQ(state.TabEtapes[Step].NbConv, 3);
    EXPECT_EQ(codes(dst(), "ElementDef"), QStringList({"O1", "O2", "O3"}));
    auto work = dst().OpenRecordset("SELECT * FROM ElementDef WHERE Code = 'O1'");
    EXPECT_EQ(work->Fields("Type").Value(), Variant("O"));
    EXPECT_EQ(work->Fields("Libelle").Value(), Variant("Ouvrage O1"));
    for (const char *f : {"UnitAchat", "UnitStock", "UnitVente"})
        EXPECT_EQ(work->Fields(f).Value(), Variant("M2")) << f;
    for (const char *f : {"BenF", "BenMo", "BenMat", "BenDiv"})
        EXPECT_EQ(work->Fields(f).Value(), Variant(25.0)) << f;
    EXPECT_EQ(lines(), QStringList({"O1/1/O1-1", "O1/2/O1-2", "O3/1/O3-1"}));
    EXPECT_EQ(count(dst(), "OuvrageRecalcul"), 0);
}

TEST_F(CopieOuvragesTest, EmptyWorkTableStillEmptiesRecalculationAndCreatesUserFields)
{
    addUserField(src(), "ElementOuv", "Gamme");
    openSourceReadOnly();
    state.NbSuppElementDef = 3;
    state.TabEtapes[Step].NbConv = 4;

    EXPECT_TRUE(run());
    EXPECT_EQ(count(dst(), "OuvrageRecalcul"), 0);
    EXPECT_TRUE(dst().TableDefs()("ElementDef").Fields().Contains("Gamme"));
    EXPECT_EQ(menu.bar.back(), std::make_pair(1, 1));
    EXPECT_EQ(state.TabEtapes[Step].NbConv, 0);
    EXPECT_EQ(state.NbSuppElementDef, 3);
}

TEST_F(CopieOuvragesTest, ArticlesAndWorksShareTenUserFieldsAtMost)
{
    createTable(src(), "ElementArt", {{"Code", dbText, 20, true}}, {{"Code", "Code", true}});
    for (dao::Database *db : {&src(), &dst()})
        createTable(*db, "ElementStock", {{"CodeElem", dbText, 20, true}},
                    {{"CodeElem", "CodeElem", true}});
    QStringList expected;
    for (int k = 1; k <= 6; ++k) {
        addUserField(src(), "ElementArt", QStringLiteral("Art%1").arg(k));
        addUserField(src(), "ElementOuv", QStringLiteral("Ouv%1").arg(k));
        expected << QStringLiteral("Art%1").arg(k);
    }
    expected << "Ouv1"
             << "Ouv2"
             << "Ouv3"
             << "Ouv4";
    openSourceReadOnly();

    EXPECT_TRUE(CopieArticles(11, src(), dst(), state));
    EXPECT_TRUE(run());
    QStringList added;
    dao::FieldsCollection &fields = dst().TableDefs()("ElementDef").Fields();
    for (int k = 0; k < fields.Count(); ++k)
        if (fields[k].Properties().Contains("Supplement"))
            added << fields[k].Name();
    EXPECT_EQ(added, expected);
}

TEST_F(CopieOuvragesTest, DuplicateDropsTheWorkOrEndsItsLines)
{
    const struct {
        const char *name;
        Row alreadyThere;
        const char *table;
        QStringList expectedLines;
        QString expectedLibelle;
    } cases[] = {
        {"work refused: its lines are not copied",
         {{"Code", "O1"}, {"Libelle", "déjà là"}},
         "ElementDef",
         {"O2/1/O2-1"},
         QStringLiteral("déjà là")},
        // The work stays with its first line; its third line is not copied.
        {"line refused: the rest of the work's lines are dropped",
         {{"CodeElem", "O1"}, {"NumLig", qint16(2)}, {"CodeCompo", "ancien"}},
         "ElementCompo",
         {"O1/1/O1-1", "O1/2/ancien", "O2/1/O2-1"},
         QStringLiteral("Ouvrage O1")},
    };
    addWork("O1");
    addWork("O2");
    for (qint16 n : {1, 2, 3})
        addLine("O1", n);
    addLine("O2", 1);
    openSourceReadOnly();
    for (const auto &c : cases) {
        dst().Execute("DELETE * FROM ElementDef");
        dst().Execute("DELETE * FROM ElementCompo");
        addRow(dst(), c.table, c.alreadyThere);
        dst().Execute("UPDATE ElementCompo SET FlagAffich = True");
        state.TabEtapes[Step].NbConv = 0;
        menu.bar.clear();

        EXPECT_TRUE(run()) << c.name;
        EXPECT_EQ(lines(), c.expectedLines) << c.name;
        auto work = dst().OpenRecordset("SELECT Libelle FROM ElementDef WHERE Code = 'O1'");
        EXPECT_EQ(work->Fields("Libelle").Value(), Variant(c.expectedLibelle)) << c.name;
        EXPECT_EQ(state.TabEtapes[Step].NbConv, 1) << c.name; // O1 is not counted
        EXPECT_EQ(menu.bar.back(), std::make_pair(2, 3)) << c.name;
    }
    EXPECT_TRUE(box.shown.empty());
}

TEST_F(CopieOuvragesTest, StopKeepsTheWorksSavedWithTheirLines)
{
    for (const char *code : {"O1", "O2", "O3"}) {
        addWork(code);
        addLine(code, 1);
    }
    openSourceReadOnly();
    menu.stopAt = 2;

    EXPECT_TRUE(run());
    EXPECT_EQ(codes(dst(), "ElementDef"), QStringList({"O1", "O2"}));
    EXPECT_EQ(lines(), QStringList({"O1/1/O1-1", "O2/1/O2-1"}));
}

TEST_F(CopieOuvragesTest, OtherErrorsAreShownOnceUnderTheWorksTitle)
{
    addWork("O1");
    src().TableDefs().Delete("ElementCompo");
    openSourceReadOnly();

    EXPECT_FALSE(run());
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].title, QStringLiteral("Copie Ouvrages"));
    EXPECT_EQ(count(dst(), "ElementDef"), 0);
    EXPECT_EQ(runtime::Err().Number, 0);
}

} // namespace
