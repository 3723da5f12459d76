#include "conversions/fortem_qor/suppliers.h"

#include "editions/company_files.h"
#include "fortem_qor_fixture.h"

#include <functional>
#include <utility>

namespace
{

using namespace fortem_qor_test;
using dao_test::FieldSpec;
using dao_test::IndexSpec;

using Row = std::vector<std::pair<const char *, Variant>>;

/// A text field as the editions make them: a zero-length text allowed.
FieldSpec text(const char *name, int size)
{
    return {name, dao::dbText, size, false, nullptr, true};
}

Variant date(int y, int m, int d, int h = 0, int n = 0)
{
    return Variant(
        runtime::Date{runtime::DateSerial(y, m, d).serial + runtime::TimeSerial(h, n, 0).serial});
}

/// The progress members of the run, raising the stop flag once the bar reaches `stopAtBar`:
/// the moment between an invoice's save and its lines.
class StopOnBar final : public framework::Progress
{
public:
    StopOnBar(framework::RunState &state, framework::Progress &inner) : state_(state), inner_(inner)
    {
    }
    void SetProgress(qint32 value, qint32 total) override
    {
        inner_.SetProgress(value, total);
        if (value == stopAtBar && total > 0)
            state_.ConversionInterrompue = true;
    }
    void NbConvertis(qint16 step, qint32 count) override { inner_.NbConvertis(step, count); }
    qint32 NbTot(qint16 step) override { return inner_.NbTot(step); }
    qint32 NbConv(qint16 step) override { return inner_.NbConv(step); }
    qint32 stopAtBar = -1;

private:
    framework::RunState &state_;
    framework::Progress &inner_;
};

class Suppliers : public ContractorRun
{
protected:
    static constexpr qint16 StepSuppliers = 15;
    static constexpr qint16 StepOrders = 23;
    static constexpr qint16 StepInvoices = 25;

    /// The source tables of a Forteman file and the destination tables of Vantor V9, cut to
    /// the fields the conversions touch and a few copied by name.
    void SetUp() override
    {
        const FieldSpec code{"Code", dao::dbText, 8, true};
        const IndexSpec byCode{"Code", "Code", true, true};
        const IndexSpec byLine{"CodeNumLig", "Code;NumLig", true, true};
        createTable(src(), "Fournisseur", {code, text("Nom", 40), {"Solde", dao::dbDouble}},
                    {byCode});
        createTable(dst(), "Fournisseur",
                    {code, text("Nom", 40), {"MontantEnCours", dao::dbDouble}}, {byCode});

        createTable(src(), "CmdFou",
                    {code,
                     text("CodeFour", 8),
                     text("CodeSuivi", 8),
                     {"datecmd", dao::dbDate},
                     {"Datefact", dao::dbDate},
                     {"TotalTTC", dao::dbDouble}},
                    {byCode});
        createTable(dst(), "CmdFou",
                    {code,
                     text("CodeFour", 8),
                     text("CodeChantier", 8),
                     {"datecmd", dao::dbDate},
                     {"Datefact", dao::dbDate},
                     {"TransSuivi", dao::dbBoolean},
                     {"TotalTTC", dao::dbDouble},
                     {"TotalNet", dao::dbDouble}},
                    {byCode});
        createTable(
            src(), "CmdFouLigne",
            {code, {"NumLig", dao::dbInteger, 0, true}, text("Libelle", 60), {"PA", dao::dbDouble}},
            {byLine});
        createTable(dst(), "CmdFouLigne",
                    {code,
                     {"NumLig", dao::dbInteger, 0, true},
                     text("Libelle", 60),
                     {"palivr", dao::dbDouble}},
                    {byLine});
        createTable(src(), "CmdFouSuiv",
                    {code,
                     {"Id", dao::dbInteger, 0, true},
                     text("CodeSuivi", 8),
                     {"QteConso", dao::dbDouble}},
                    {{"CodeId", "Code;Id", true, true}});
        createTable(dst(), "CmdFouChant",
                    {code,
                     {"Id", dao::dbInteger},
                     text("CodeChantier", 8),
                     {"QteConso", dao::dbDouble},
                     {"TransSuivi", dao::dbBoolean}},
                    {{"CodeId", "Code;Id"}});

        for (dao::Database *db : {&src(), &dst()}) {
            createTable(*db, "FactureFour", {code, text("CodeFour", 8)}, {byCode});
            createTable(*db, "FactureFourLigne",
                        {code, {"NumLig", dao::dbInteger, 0, true}, text("Libelle", 60)}, {byLine});
        }
        for (qint16 step : {StepSuppliers, StepOrders, StepInvoices})
            state.TabEtapes[size_t(step)].NbTot = 3;
    }

    static void add(dao::Database &db, const QString &table, const std::vector<Row> &rows)
    {
        auto rs = db.OpenRecordset(table);
        for (const Row &row : rows) {
            rs->AddNew();
            for (const auto &[field, value] : row)
                rs->Fields(field).SetValue(value);
            rs->Update();
        }
    }
    /// One field of a query's records, in order.
    std::vector<Variant> column(dao::Database &db, const QString &sql, const char *field)
    {
        std::vector<Variant> values;
        for (auto rs = db.OpenRecordset(sql); !rs->EOF(); rs->MoveNext())
            values.push_back(rs->Fields(field).Value());
        return values;
    }
    QStringList lines(const QString &table)
    {
        QStringList list;
        for (auto rs = dst().OpenRecordset("SELECT Code, NumLig FROM " + table +
                                           " ORDER BY Code, NumLig");
             !rs->EOF(); rs->MoveNext())
            list << runtime::CStr(rs->Fields("Code").Value()) + "/" +
                        runtime::CStr(rs->Fields("NumLig").Value());
        return list;
    }

public:
    bool suppliers() { return fortem_qor::CopieFournisseurs(StepSuppliers, src(), dst(), state); }
    bool orders() { return fortem_qor::CopieCommandesFournisseur(StepOrders, src(), dst(), state); }
    bool invoices()
    {
        return fortem_qor::CopieFacturesFournisseur(StepInvoices, src(), dst(), state);
    }

protected:
    qint32 converted(qint16 step) const { return state.TabEtapes[size_t(step)].NbConv; }

    /// Two orders with their lines and allocation rows, stored out of key order, and a line and
    /// a row whose order does not exist.
    void addOrders()
    {
        add(src(), "CmdFou",
            {{{"Code", "CF002"}, {"CodeSuivi", ""}, {"datecmd", date(2009, 2, 3)}},
             {{"Code", "CF001"}, {"CodeSuivi", "S0001"}, {"datecmd", date(2009, 2, 1)}}});
        add(src(), "CmdFouLigne",
            {{{"Code", "CF001"}, {"NumLig", qint16(2)}, {"PA", 12.5}},
             {{"Code", "CF009"}, {"NumLig", qint16(1)}, {"PA", 1.0}},
             {{"Code", "CF002"}, {"NumLig", qint16(1)}, {"PA", 3.0}},
             {{"Code", "CF001"}, {"NumLig", qint16(1)}, {"PA", 90.0}}});
        add(src(), "CmdFouSuiv",
            {{{"Code", "CF001"}, {"Id", qint16(1)}, {"CodeSuivi", "S0001"}, {"QteConso", 8.0}},
             {{"Code", "CF0015"}, {"Id", qint16(1)}, {"CodeSuivi", "S0009"}, {"QteConso", 1.0}},
             {{"Code", "CF001"}, {"Id", qint16(2)}, {"CodeSuivi", "S0002"}, {"QteConso", 0.0}}});
    }
    void addInvoices()
    {
        add(src(), "FactureFour",
            {{{"Code", "FF002"}, {"CodeFour", "F002"}}, {{"Code", "FF001"}, {"CodeFour", "F001"}}});
        add(src(), "FactureFourLigne",
            {{{"Code", "FF001"}, {"NumLig", qint16(1)}, {"Libelle", "Parpaings"}},
             {{"Code", "FF002"}, {"NumLig", qint16(1)}, {"Libelle", "Sable"}},
             {{"Code", "FF001"}, {"NumLig", qint16(2)}, {"Libelle", "Ciment"}},
             {{"Code", "FF003"}, {"NumLig", qint16(1)}, {"Libelle", "Sans facture"}}});
    }
};

TEST_F(Suppliers, SuppliersKeepTheirBalanceAsOutstandingAmountAndSkipDuplicates)
{
    add(src(), "Fournisseur",
        {{{"Code", "F001"}, {"Nom", "Matériaux du Rhône"}, {"Solde", -850.4}},
         {{"Code", "F002"}, {"Nom", "Béton Service"}, {"Solde", Variant::null()}},
         {{"Code", "F003"}, {"Nom", "Bois"}, {"Solde", 10.0}}});
    add(dst(), "Fournisseur", {{{"Code", "f003"}, {"Nom", "Déjà là"}}});

    EXPECT_TRUE(suppliers());
    EXPECT_EQ(codes(dst(), "Fournisseur"), QStringList({"F001", "F002", "f003"}));
    EXPECT_EQ(column(dst(), "SELECT * FROM Fournisseur ORDER BY Code", "MontantEnCours"),
              std::vector<Variant>({Variant(-850.4), Variant::null(), Variant::null()}));
    EXPECT_EQ(column(dst(), "SELECT * FROM Fournisseur ORDER BY Code", "Nom")[0],
              Variant(QStringLiteral("Matériaux du Rhône")));
    EXPECT_EQ(converted(StepSuppliers), 2);
    EXPECT_EQ(menu.bar.back(), std::make_pair(3, 3));
    EXPECT_TRUE(box.shown.empty());
}

TEST_F(Suppliers, OrdersTakeTheirJobSiteDatesAndTotalsWithTheirLinesAndAllocations)
{
    addOrders();
    add(src(), "CmdFou",
        {{{"Code", "CF003"},
          {"CodeSuivi", Variant::null()},
          {"datecmd", date(2009, 3, 4, 10, 15)},
          {"Datefact", Variant::null()},
          {"TotalTTC", 1076.4}},
         {{"Code", "CF004"},
          {"CodeSuivi", "S0003"},
          {"datecmd", date(2009, 3, 4)},
          {"Datefact", date(2009, 3, 31)},
          {"TotalTTC", Variant::null()}},
         // Outside the century of a two-digit year, and without any date.
         {{"Code", "CF005"}, {"datecmd", date(2031, 5, 6, 8, 0)}},
         {{"Code", "CF006"}, {"CodeSuivi", "S0001"}}});
    add(src(), "CmdFouSuiv",
        {{{"Code", "CF003"},
          {"Id", qint16(1)},
          {"CodeSuivi", Variant::null()},
          {"QteConso", Variant::null()}}});
    state.TabEtapes[StepOrders].NbTot = 6;

    EXPECT_TRUE(orders());
    const QString headers = "SELECT * FROM CmdFou ORDER BY Code";
    EXPECT_EQ(codes(dst(), "CmdFou"),
              QStringList({"CF001", "CF002", "CF003", "CF004", "CF005", "CF006"}));
    EXPECT_EQ(column(dst(), headers, "CodeChantier"),
              std::vector<Variant>({Variant("S0001"), Variant(""), Variant::null(),
                                    Variant("S0003"), Variant::null(), Variant("S0001")}));
    EXPECT_EQ(column(dst(), headers, "TransSuivi"),
              std::vector<Variant>({Variant(true), Variant(false), Variant::null(), Variant(true),
                                    Variant::null(), Variant(true)}));
    EXPECT_EQ(column(dst(), headers, "Datefact"),
              std::vector<Variant>({date(2009, 2, 1), date(2009, 2, 3), date(2009, 3, 4),
                                    date(2009, 3, 31), date(2031, 5, 6), Variant::null()}));
    EXPECT_EQ(runtime::Format(column(dst(), headers, "datecmd")[2], "dd/mm/yyyy hh:nn"),
              QStringLiteral("04/03/2009 10:15"));
    EXPECT_EQ(column(dst(), headers, "TotalNet")[2], Variant(1076.4));
    EXPECT_EQ(column(dst(), headers, "TotalNet")[3], Variant::null());

    EXPECT_EQ(lines("CmdFouLigne"), QStringList({"CF001/1", "CF001/2", "CF002/1"}));
    EXPECT_EQ(column(dst(), "SELECT * FROM CmdFouLigne ORDER BY Code, NumLig", "palivr"),
              std::vector<Variant>({Variant(90.0), Variant(12.5), Variant(3.0)}));

    const QString allocations = "SELECT * FROM CmdFouChant ORDER BY Code, Id";
    EXPECT_EQ(codes(dst(), "CmdFouChant"), QStringList({"CF001", "CF001", "CF003"}));
    EXPECT_EQ(column(dst(), allocations, "CodeChantier"),
              std::vector<Variant>({Variant("S0001"), Variant("S0002"), Variant::null()}));
    EXPECT_EQ(column(dst(), allocations, "TransSuivi"),
              std::vector<Variant>({Variant(true), Variant(false), Variant::null()}));
    EXPECT_EQ(column(dst(), allocations, "QteConso")[0], Variant(8.0));

    EXPECT_EQ(converted(StepOrders), 6);
    EXPECT_EQ(menu.bar.back(), std::make_pair(6, 6));
    EXPECT_TRUE(box.shown.empty());
}

TEST_F(Suppliers, InvoicesComeWithTheirLinesOnly)
{
    addInvoices();
    EXPECT_TRUE(invoices());
    EXPECT_EQ(codes(dst(), "FactureFour"), QStringList({"FF001", "FF002"}));
    EXPECT_EQ(lines("FactureFourLigne"), QStringList({"FF001/1", "FF001/2", "FF002/1"}));
    EXPECT_EQ(column(dst(), "SELECT * FROM FactureFourLigne ORDER BY Code, NumLig", "Libelle")[1],
              Variant("Ciment"));
    EXPECT_EQ(converted(StepInvoices), 2);
    EXPECT_EQ(menu.bar.back(), std::make_pair(2, 3));
    EXPECT_TRUE(box.shown.empty());
}

TEST_F(Suppliers, LinesMatchTheirDocumentWithoutRegardToCase)
{
    add(src(), "FactureFour", {{{"Code", "ff001"}}});
    add(src(), "FactureFourLigne", {{{"Code", "FF001"}, {"NumLig", qint16(1)}}});
    EXPECT_TRUE(invoices());
    EXPECT_EQ(lines("FactureFourLigne"), QStringList({"FF001/1"}));
}

TEST_F(Suppliers, DuplicateAbandonsTheRestOfItsDocumentUncounted)
{
    // Documents are stored in the order 002 then 001, so the refused one comes first.
    const struct {
        const char *name;
        std::function<bool()> run;
        const char *table;
        Row alreadyThere;
        const char *lineTable;
        QStringList expectedLines;
        QStringList expectedAllocations;
        qint16 step;
        qint32 expectedCount;
        std::pair<qint32, qint32> lastBar;
    } cases[] = {
        {"order refused",
         [this] { return orders(); },
         "CmdFou",
         {{"Code", "CF002"}},
         "CmdFouLigne",
         {"CF001/1", "CF001/2"},
         {"CF001", "CF001"},
         StepOrders,
         1,
         {1, 3}},
        {"order line refused: header kept, later lines and allocations dropped",
         [this] { return orders(); },
         "CmdFouLigne",
         {{"Code", "CF001"}, {"NumLig", qint16(1)}},
         "CmdFouLigne",
         {"CF001/1", "CF002/1"},
         {},
         StepOrders,
         1,
         {1, 3}},
        {"invoice refused",
         [this] { return invoices(); },
         "FactureFour",
         {{"Code", "FF002"}},
         "FactureFourLigne",
         {"FF001/1", "FF001/2"},
         {},
         StepInvoices,
         1,
         {1, 3}},
        {"invoice line refused: the bar has moved for it",
         [this] { return invoices(); },
         "FactureFourLigne",
         {{"Code", "FF001"}, {"NumLig", qint16(2)}},
         "FactureFourLigne",
         {"FF001/1", "FF001/2", "FF002/1"},
         {},
         StepInvoices,
         1,
         {2, 3}},
    };
    addOrders();
    addInvoices();
    for (const auto &c : cases) {
        for (const char *table :
             {"CmdFou", "CmdFouLigne", "CmdFouChant", "FactureFour", "FactureFourLigne"})
            dst().Execute(QStringLiteral("DELETE * FROM ") + table);
        add(dst(), c.table, {c.alreadyThere});
        state.TabEtapes[size_t(c.step)].NbConv = 0;
        menu.bar.clear();

        EXPECT_TRUE(c.run()) << c.name;
        EXPECT_EQ(lines(c.lineTable), c.expectedLines) << c.name;
        EXPECT_EQ(codes(dst(), "CmdFouChant"), c.expectedAllocations) << c.name;
        EXPECT_EQ(converted(c.step), c.expectedCount) << c.name;
        EXPECT_EQ(menu.bar.back(), c.lastBar) << c.name;
    }
    EXPECT_TRUE(box.shown.empty());
}

TEST_F(Suppliers, StopFinishesTheOrderInHandButLeavesInvoiceLinesAtOnce)
{
    addOrders();
    addInvoices();
    menu.stopAt = 1;
    EXPECT_TRUE(orders());
    EXPECT_EQ(codes(dst(), "CmdFou"), QStringList({"CF002"}));
    EXPECT_EQ(lines("CmdFouLigne"), QStringList({"CF002/1"}));
    EXPECT_EQ(converted(StepOrders), 1);

    // Raised once the first invoice (FF002) is saved, before its lines.
    menu.stopAt.reset();
    state.ConversionInterrompue = false;
    StopOnBar stopping(state, menu);
    stopping.stopAtBar = 1;
    state.FrmMenu = &stopping;
    EXPECT_TRUE(invoices());
    EXPECT_EQ(codes(dst(), "FactureFour"), QStringList({"FF002"}));
    EXPECT_EQ(lines("FactureFourLigne"), QStringList());
    EXPECT_EQ(converted(StepInvoices), 1);
    EXPECT_TRUE(box.shown.empty());
}

TEST_F(Suppliers, EmptySourceCountsNothingButCreatesTheUserAddedFields)
{
    for (const char *table : {"Fournisseur", "CmdFou", "FactureFour"}) {
        dao::TableDef &def = src().TableDefs()(table);
        def.Fields().Append(def.CreateField("Remarque", dao::dbText, 20));
        dao::Field &added = def.Fields("Remarque");
        for (const char *name : {"NomClair", "ORVFormat", "FormatSaisie"})
            added.Properties().Append(added.CreateProperty(name, dao::dbText, Variant(" ")));
        added.Properties().Append(
            added.CreateProperty("Supplement", dao::dbBoolean, Variant(true)));
    }
    const struct {
        std::function<bool()> run;
        qint16 step;
        const char *table;
    } cases[] = {
        {[this] { return suppliers(); }, StepSuppliers, "Fournisseur"},
        {[this] { return orders(); }, StepOrders, "CmdFou"},
        {[this] { return invoices(); }, StepInvoices, "FactureFour"},
    };
    for (const auto &c : cases) {
        state.TabEtapes[size_t(c.step)].NbConv = 4;
        menu.bar.clear();
        EXPECT_TRUE(c.run()) << c.table;
        EXPECT_EQ(converted(c.step), 0) << c.table;
        EXPECT_EQ(menu.bar.back(), std::make_pair(1, 1)) << c.table;
        EXPECT_TRUE(dst().TableDefs()(c.table).Fields().Contains("Remarque")) << c.table;
    }
    EXPECT_TRUE(box.shown.empty());
}

TEST_F(Suppliers, AnyOtherErrorIsShownOnceUnderItsTitleAndKeepsWhatWasWritten)
{
    addOrders();
    addInvoices();
    add(src(), "Fournisseur", {{{"Code", "F001"}}});
    // Each case breaks one more table; the order keeps the earlier breaks out of the later runs.
    const struct {
        const char *name;
        std::function<void()> breakIt;
        std::function<bool()> run;
        QString title;
        const char *table;
        QStringList expectedCodes;
    } cases[] = {
        {"supplier table missing in the destination",
         [this] { dst().TableDefs().Delete("Fournisseur"); },
         [this] { return suppliers(); },
         fortem_qor::TitreFournisseurs,
         nullptr,
         {}},
        {"order lines refuse the first line (a required field without value)",
         [this] {
             dst().TableDefs().Delete("CmdFouLigne");
             createTable(dst(), "CmdFouLigne",
                         {{"Code", dao::dbText, 8, true},
                          {"palivr", dao::dbDouble},
                          {"Unite", dao::dbText, 4, true}});
         },
         [this] { return orders(); },
         fortem_qor::TitreCommandesFournisseur,
         "CmdFou",
         {"CF002"}},
        {"allocation table missing in the destination",
         [this] { dst().TableDefs().Delete("CmdFouChant"); },
         [this] { return orders(); },
         fortem_qor::TitreCommandesFournisseur,
         "CmdFou",
         {}},
        {"invoice line table missing in the source",
         [this] { src().TableDefs().Delete("FactureFourLigne"); },
         [this] { return invoices(); },
         fortem_qor::TitreFacturesFournisseur,
         "FactureFour",
         {}},
    };
    for (const auto &c : cases) {
        box.shown.clear();
        dst().Execute("DELETE * FROM CmdFou");
        c.breakIt();
        EXPECT_FALSE(c.run()) << c.name;
        ASSERT_EQ(box.shown.size(), 1u) << c.name;
        EXPECT_EQ(box.shown[0].title, c.title) << c.name;
        EXPECT_TRUE(box.shown[0].text.startsWith(QStringLiteral("!#Erreur "))) << c.name;
        if (c.table) {
            EXPECT_EQ(codes(dst(), c.table), c.expectedCodes) << c.name;
        }
        EXPECT_EQ(runtime::Err().Number, 0) << c.name;
    }
}

TEST_F(Suppliers, ConvertsEverySampleRowOfAForteman7FileIntoVantor9)
{
    editions::CompanyFileOptions options;
    options.userFields.push_back({QStringLiteral("CmdFou"), QStringLiteral("Acheteur"), dao::dbText,
                                  20, Variant(QStringLiteral("Paul"))});
    const auto file = editions::BuildCompanyFile(folder.file(QStringLiteral("Fort7")),
                                                 editions::Edition::FortemanV7, options);
    editions::BuildTemplate(state.RepBaseQor, editions::Edition::VantorV9);
    state.BaseSource =
        dao::DBEngine().Workspaces(0).OpenDatabase(file.database, Variant(), Variant(true));
    state.BaseCible =
        dao::DBEngine().Workspaces(0).OpenDatabase(state.RepBaseQor + QStringLiteral("Tecmo.mdb"));
    for (const auto &[step, table] :
         {std::pair{StepSuppliers, "Fournisseur"}, std::pair{StepOrders, "CmdFou"},
          std::pair{StepInvoices, "FactureFour"}})
        state.TabEtapes[size_t(step)].NbTot = count(src(), table);

    EXPECT_TRUE(suppliers());
    EXPECT_TRUE(orders());
    EXPECT_TRUE(invoices());
    EXPECT_TRUE(box.shown.empty());
    for (qint16 step : {StepSuppliers, StepOrders, StepInvoices}) {
        EXPECT_GT(converted(step), 0) << step;
        EXPECT_EQ(converted(step), state.TabEtapes[size_t(step)].NbTot) << step;
    }
    EXPECT_EQ(count(dst(), "CmdFouLigne"), count(src(), "CmdFouLigne"));
    EXPECT_EQ(count(dst(), "CmdFouChant"), count(src(), "CmdFouSuiv"));
    EXPECT_EQ(count(dst(), "FactureFourLigne"), count(src(), "FactureFourLigne"));
    EXPECT_EQ(column(dst(), "SELECT * FROM CmdFou ORDER BY Code", "Acheteur")[0], Variant("Paul"));
}

} // namespace
