#include "conversions/fortem_qor/articles.h"

#include "fortem_qor_fixture.h"

#include <functional>
#include <utility>

namespace
{

using namespace fortem_qor_test;
using dao::dbDouble;
using dao::dbText;
using fortem_qor::CopieArticles;
using fortem_qor::CopieFamillesArticles;
using fortem_qor::CopieFamillesOuvrages;
using fortem_qor::CopieMouvementsStock;

using Row = std::vector<std::pair<const char *, Variant>>;

void addRow(dao::Database &db, const QString &table, const Row &row)
{
    auto rs = db.OpenRecordset(table);
    rs->AddNew();
    for (const auto &[field, value] : row)
        rs->Fields(field).SetValue(value);
    rs->Update();
}

Variant valueOf(dao::Database &db, const QString &table, const QString &code, const char *field,
                const char *key = "Code")
{
    auto rs = db.OpenRecordset(QStringLiteral("SELECT * FROM ") + table + " WHERE " + key + " = '" +
                               code + "'");
    if (rs->EOF())
        return Variant(QStringLiteral("<no row>"));
    return rs->Fields(field).Value();
}

/// A field that a user added to a table: it carries the custom property Supplement.
void addUserField(dao::Database &db, const QString &table, const QString &name)
{
    dao::TableDef &def = db.TableDefs()(table);
    def.Fields().Append(def.CreateField(name, dbText, 20));
    dao::Field &added = def.Fields(name);
    for (const char *property : {"NomClair", "ORVFormat", "FormatSaisie"})
        added.Properties().Append(added.CreateProperty(property, dbText, Variant(" ")));
    added.Properties().Append(added.CreateProperty("Supplement", dao::dbBoolean, Variant(true)));
}

const Variant Null = Variant::null();

// --- Families -------------------------------------------------------------------------------

TEST_F(ContractorRun, FamilyConversionsCopyTheirTableUnderTheirOwnTitle)
{
    const struct {
        const char *table;
        std::function<bool(qint16, dao::Database &, dao::Database &, framework::RunState &)> copy;
        qint16 step;
        QString title;
    } cases[] = {
        {"FamilleArticle", CopieFamillesArticles, 5, QStringLiteral("Copie Familles Articles")},
        {"FamilleOuvrage", CopieFamillesOuvrages, 6, QStringLiteral("Copie Familles Ouvrages")},
    };
    for (const auto &c : cases) {
        codeTable(src(), c.table);
        addCodes(src(), c.table, {"MAC", "PEI"});
        state.TabEtapes[size_t(c.step)].NbTot = 2;

        box.shown.clear();
        EXPECT_FALSE(c.copy(c.step, src(), dst(), state)) << c.table; // no destination table
        ASSERT_EQ(box.shown.size(), 1u) << c.table;
        EXPECT_EQ(box.shown[0].title, c.title) << c.table;

        codeTable(dst(), c.table);
        addCodes(dst(), c.table, {"PEI"});
        box.shown.clear();
        EXPECT_TRUE(c.copy(c.step, src(), dst(), state)) << c.table;
        EXPECT_EQ(codes(dst(), c.table), QStringList({"MAC", "PEI"})) << c.table;
        EXPECT_EQ(valueOf(dst(), c.table, "MAC", "Libelle"), Variant("Libellé MAC")) << c.table;
        EXPECT_EQ(state.TabEtapes[size_t(c.step)].NbConv, 1) << c.table; // PEI was there
        EXPECT_TRUE(box.shown.empty()) << c.table;
    }
}

// --- Articles -------------------------------------------------------------------------------

constexpr qint16 StepArticles = 11;

/// The contractor's article and stock tables beside Vantor's element and stock tables.
class CopieArticlesTest : public ContractorRun
{
protected:
    void SetUp() override
    {
        createTable(src(), "ElementArt",
                    {{"Code", dbText, 20, true},
                     {"Libelle", dbText, 60},
                     {"Type", dbText, 1},
                     {"Unite", dbText, 3},
                     {"Fg", dbDouble},
                     {"PV", dbDouble},
                     {"Pr", dbDouble},
                     {"CompteVente", dbText, 9}},
                    {{"Code", "Code", true}});
        const std::vector<dao_test::FieldSpec> stock = {{"CodeElem", dbText, 20, true},
                                                        {"QteNormale", dbDouble},
                                                        {"SeuilSecu", dbDouble},
                                                        {"Emplacement", dbText, 20}};
        createTable(src(), "ElementStock", stock, {{"CodeElem", "CodeElem", true}});
        createTable(dst(), "ElementStock", stock, {{"CodeElem", "CodeElem", true}});
        std::vector<dao_test::FieldSpec> element = {
            {"Code", dbText, 20, true}, {"Libelle", dbText, 60},  {"Type", dbText, 1},
            {"UnitAchat", dbText, 3},   {"UnitStock", dbText, 3}, {"UnitVente", dbText, 3}};
        for (const char *f : {"FgF", "FgMo", "FgMat", "BenF", "BenMo", "BenMat", "BenDiv", "PV",
                              "Pr", "QteNormale", "SeuilSecu"})
            element.push_back({f, dbDouble});
        element.push_back({"CompteFrance", dbText, 9});
        createTable(dst(), "ElementDef", element, {{"Code", "Code", true}});
        state.TabEtapes[StepArticles].NbTot = 3;
    }

    void addArticle(const QString &code, const Variant &type = Variant("F"),
                    const Variant &pv = Variant(150.0), const Variant &pr = Variant(100.0))
    {
        addRow(src(), "ElementArt",
               {{"Code", code},
                {"Libelle", QStringLiteral("Article ") + code},
                {"Type", type},
                {"Unite", "M2"},
                {"Fg", 12.0},
                {"PV", pv},
                {"Pr", pr},
                {"CompteVente", "706100"}});
    }
    void addStock(dao::Database &db, const QString &code, double normale, double seuil)
    {
        addRow(db, "ElementStock",
               {{"CodeElem", code},
                {"QteNormale", normale},
                {"SeuilSecu", seuil},
                {"Emplacement", QStringLiteral("Dépôt")}});
    }
    bool run() { return CopieArticles(StepArticles, src(), dst(), state); }
    Variant element(const QString &code, const char *field)
    {
        return valueOf(dst(), "ElementDef", code, field);
    }
};

TEST_F(CopieArticlesTest, SetsTypeOverheadAndMarginByKindOfArticle)
{
    const struct {
        const char *name;
        Variant type;
        Variant pv;
        Variant pr;
        Variant expectedType;
        const char *overhead; // the field that receives Fg, with the margin in the next one
        const char *margin;
        double expectedMargin;
    } cases[] = {
        {"material A becomes a", "A", 150.0, 100.0, "a", "FgMat", "BenMat", 50},
        {"material a", "a", 100.0, 30.0, "a", "FgMat", "BenMat", 233.3333},
        {"supplies, negative margin", "F", 80.0, 100.0, "F", "FgF", "BenF", -20},
        {"labour without cost price", "M", 35.0, 0.0, "M", "FgMo", "BenMo", 0},
        {"no sale price", "F", Null, 100.0, "F", "FgF", "BenF", 0},
        {"no cost price", "M", 35.0, Null, "M", "FgMo", "BenMo", 0},
        {"lower-case f", "f", 150.0, 100.0, "f", nullptr, nullptr, 0},
        {"lower-case m", "m", 150.0, 100.0, "m", nullptr, nullptr, 0},
        {"other letter", "D", 150.0, 100.0, "D", nullptr, nullptr, 0},
        {"no type", Null, 150.0, 100.0, Null, nullptr, nullptr, 0},
    };
    int k = 0;
    for (const auto &c : cases)
        addArticle(QStringLiteral("C%1").arg(k++), c.type, c.pv, c.pr);
    openSourceReadOnly();

    EXPECT_TRUE(run());
    EXPECT_TRUE(box.shown.empty());
    EXPECT_EQ(state.TabEtapes[StepArticles].NbConv, k);
    k = 0;
    for (const auto &c : cases) {
        const QString code = QStringLiteral("C%1").arg(k++);
        EXPECT_EQ(element(code, "Type"), c.expectedType) << c.name;
        for (const char *f : {"FgF", "FgMo", "FgMat"})
            EXPECT_EQ(element(code, f),
                      c.overhead && qstrcmp(f, c.overhead) == 0 ? Variant(12.0) : Null)
                << c.name << " " << f;
        for (const char *f : {"BenF", "BenMo", "BenMat"})
            EXPECT_EQ(element(code, f),
                      c.margin && qstrcmp(f, c.margin) == 0 ? Variant(c.expectedMargin) : Null)
                << c.name << " " << f;
        for (const char *f : {"UnitAchat", "UnitStock", "UnitVente"})
            EXPECT_EQ(element(code, f), Variant("M2")) << c.name << " " << f;
        EXPECT_EQ(element(code, "CompteFrance"), Variant("706100")) << c.name;
        EXPECT_EQ(element(code, "PV"), c.pv) << c.name;
    }
}

TEST_F(CopieArticlesTest, CarriesTheStockRowOfEachArticleThatHasOne)
{
    addArticle("A1");
    addArticle("A2");
    addStock(src(), "A1", 50, 10);
    openSourceReadOnly();

    EXPECT_TRUE(run());
    EXPECT_EQ(element("A1", "QteNormale"), Variant(50.0));
    EXPECT_EQ(element("A1", "SeuilSecu"), Variant(10.0));
    EXPECT_EQ(element("A2", "QteNormale"), Null);
    auto stock = dst().OpenRecordset("ElementStock");
    ASSERT_EQ(stock->RecordCount(), 1);
    EXPECT_EQ(stock->Fields("CodeElem").Value(), Variant("A1"));
    EXPECT_EQ(stock->Fields("Emplacement").Value(), Variant(QStringLiteral("Dépôt")));
}

TEST_F(CopieArticlesTest, DuplicateDropsTheArticleAndGoesOn)
{
    const struct {
        const char *name;
        bool elementThere; // A1 is in ElementDef already
        bool stockThere;   // A1 has its stock row in the destination already
        double expectedStockQuantity;
        Variant expectedLibelle;
    } cases[] = {
        // The stock row is saved before its element is refused, and stays.
        {"element refused", true, false, 50, "déjà là"},
        {"stock row refused", false, true, 1, "<no row>"},
    };
    addArticle("A1");
    addArticle("A2");
    addArticle("A3");
    addStock(src(), "A1", 50, 10);
    openSourceReadOnly();
    for (const auto &c : cases) {
        dst().Execute("DELETE * FROM ElementDef");
        dst().Execute("DELETE * FROM ElementStock");
        if (c.elementThere)
            addRow(dst(), "ElementDef", {{"Code", "A1"}, {"Libelle", "déjà là"}});
        if (c.stockThere)
            addStock(dst(), "A1", 1, 1);
        state.TabEtapes[StepArticles].NbConv = 0;
        menu.bar.clear();

        EXPECT_TRUE(run()) << c.name;
        EXPECT_EQ(element("A1", "Libelle"), c.expectedLibelle) << c.name;
        EXPECT_EQ(element("A3", "Libelle"), Variant("Article A3")) << c.name;
        EXPECT_EQ(valueOf(dst(), "ElementStock", "A1", "QteNormale", "CodeElem"),
                  Variant(c.expectedStockQuantity))
            << c.name;
        EXPECT_EQ(state.TabEtapes[StepArticles].NbConv, 2) << c.name;
        EXPECT_EQ(menu.bar.back(), std::make_pair(3, 3)) << c.name;
    }
    EXPECT_TRUE(box.shown.empty());
}

TEST_F(CopieArticlesTest, EmptyArticleTableStillCreatesTheUserFields)
{
    addUserField(src(), "ElementArt", "Couleur");
    addUserField(src(), "ElementArt", "Marque");
    openSourceReadOnly();
    state.TabEtapes[StepArticles].NbConv = 4;

    EXPECT_TRUE(run());
    EXPECT_EQ(state.NbSuppElementDef, 2);
    EXPECT_TRUE(dst().TableDefs()("ElementDef").Fields().Contains("Couleur"));
    EXPECT_TRUE(dst().TableDefs()("ElementDef").Fields().Contains("Marque"));
    EXPECT_EQ(menu.bar.back(), std::make_pair(1, 1));
    EXPECT_EQ(state.TabEtapes[StepArticles].NbConv, 0);
    EXPECT_EQ(count(dst(), "ElementDef"), 0);
}

TEST_F(CopieArticlesTest, StopKeepsTheArticlesSaved)
{
    for (const char *code : {"A1", "A2", "A3"})
        addArticle(code);
    openSourceReadOnly();
    menu.stopAt = 2;

    EXPECT_TRUE(run());
    EXPECT_EQ(codes(dst(), "ElementDef"), QStringList({"A1", "A2"}));
}

TEST_F(CopieArticlesTest, OtherErrorsAreShownOnceUnderTheArticlesTitle)
{
    addArticle("A1");
    addArticle("A2");
    addArticle("A3");
    addStock(src(), "A2", 5, 1);
    // Each case breaks one more thing than the one before.
    const struct {
        const char *name;
        std::function<void(dao::Database &source, dao::Database &destination)> breakIt;
        QStringList expectedCodes;
    } cases[] = {
        // A2's stock row cannot be saved: the destination wants a field the source lacks.
        {"stock row refused in the middle",
         [](dao::Database &, dao::Database &destination) {
             dao::TableDef &stock = destination.TableDefs()("ElementStock");
             auto depot = stock.CreateField("Depot", dbText, 10);
             depot->SetRequired(true);
             stock.Fields().Append(std::move(depot));
         },
         {"A1"}},
        {"source stock table missing",
         [](dao::Database &source, dao::Database &) { source.TableDefs().Delete("ElementStock"); },
         {}},
    };
    for (const auto &c : cases) {
        dst().Execute("DELETE * FROM ElementDef");
        c.breakIt(src(), dst());
        box.shown.clear();

        EXPECT_FALSE(run()) << c.name;
        ASSERT_EQ(box.shown.size(), 1u) << c.name;
        EXPECT_EQ(box.shown[0].title, QStringLiteral("Copie Articles")) << c.name;
        EXPECT_EQ(codes(dst(), "ElementDef"), c.expectedCodes) << c.name;
        EXPECT_EQ(runtime::Err().Number, 0) << c.name;
    }
}

// --- Stock movements ------------------------------------------------------------------------

TEST_F(ContractorRun, StockMovementFromASupplierNamesItAsItsOrigin)
{
    const std::vector<dao_test::FieldSpec> movement = {{"CodeElem", dbText, 20, true},
                                                       {"Quantite", dbDouble},
                                                       {"TypeOrigine", dbText, 1},
                                                       {"Origine", dbText, 8}};
    std::vector<dao_test::FieldSpec> source = movement;
    source.push_back({"Fournisseur", dbText, 8, false, nullptr, true});
    createTable(src(), "ElementMvtStock", source);
    createTable(dst(), "ElementMvtStock", movement);
    const struct {
        const char *name;
        Variant fournisseur;
        Variant expectedType;
        Variant expectedOrigine;
    } cases[] = {
        {"supplier", "F001", "F", "F001"},
        {"empty supplier", "", "I", "12"},
        {"no supplier", Null, "I", "12"},
    };
    int k = 0;
    for (const auto &c : cases)
        addRow(src(), "ElementMvtStock",
               {{"CodeElem", QStringLiteral("A%1").arg(k++)},
                {"Quantite", 5.0},
                {"TypeOrigine", "I"},
                {"Origine", "12"},
                {"Fournisseur", c.fournisseur}});
    openSourceReadOnly();
    state.TabEtapes[26].NbTot = k;

    EXPECT_TRUE(CopieMouvementsStock(26, src(), dst(), state));
    EXPECT_EQ(state.TabEtapes[26].NbConv, k);
    k = 0;
    for (const auto &c : cases) {
        const QString code = QStringLiteral("A%1").arg(k++);
        EXPECT_EQ(valueOf(dst(), "ElementMvtStock", code, "TypeOrigine", "CodeElem"),
                  c.expectedType)
            << c.name;
        EXPECT_EQ(valueOf(dst(), "ElementMvtStock", code, "Origine", "CodeElem"), c.expectedOrigine)
            << c.name;
    }
    EXPECT_TRUE(box.shown.empty());
}

} // namespace
