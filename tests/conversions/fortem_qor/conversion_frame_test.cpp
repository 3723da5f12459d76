#include "conversions/fortem_qor/conversion_frame.h"

#include "fortem_qor_fixture.h"

namespace
{

using namespace fortem_qor_test;
using fortem_qor::ConversionTable;
using fortem_qor::ConvertitTable;

constexpr qint16 Step = 14;
const QString Title = QStringLiteral("Copie Clients");

class ConvertitTableTest : public ContractorRun
{
protected:
    void SetUp() override
    {
        codeTable(src(), "Client");
        codeTable(dst(), "ClientDef");
    }
    ConversionTable clients() const
    {
        ConversionTable c;
        c.Titre = Title;
        c.TableSource = QStringLiteral("Client");
        c.TableDestination = QStringLiteral("ClientDef");
        return c;
    }
    bool run(const ConversionTable &c) { return ConvertitTable(c, Step, src(), dst(), state); }
};

TEST_F(ConvertitTableTest, WalksTheSourceWithCountsDuplicatesAndStop)
{
    const struct {
        const char *name;
        QStringList source;
        QStringList alreadyThere;
        qint32 startCount;
        std::optional<qint32> stopAt;
        QStringList expectedCodes;
        qint32 expectedCount;
        std::pair<qint32, qint32> lastBar;
    } cases[] = {
        {"every record", {"A", "B", "C"}, {}, 0, {}, {"A", "B", "C"}, 3, {3, 3}},
        {"duplicate skipped, bar to the end",
         {"A", "B", "C"},
         {"B"},
         0,
         {},
         {"A", "B", "C"},
         2,
         {3, 3}},
        {"count goes on from the step's", {"A", "B"}, {}, 5, {}, {"A", "B"}, 7, {2, 3}},
        {"stop keeps what was written", {"A", "B", "C"}, {}, 0, 2, {"A", "B"}, 2, {2, 3}},
        {"empty source clears the count", {}, {}, 5, {}, {}, 0, {1, 1}},
    };
    for (const auto &c : cases) {
        src().Execute("DELETE * FROM Client");
        dst().Execute("DELETE * FROM ClientDef");
        addCodes(src(), "Client", c.source);
        addCodes(dst(), "ClientDef", c.alreadyThere);
        state.ConversionInterrompue = false;
        state.TabEtapes[Step].NbTot = 3;
        state.TabEtapes[Step].NbConv = c.startCount;
        menu.stopAt = c.stopAt;
        menu.bar.clear();

        EXPECT_TRUE(run(clients())) << c.name;
        EXPECT_EQ(codes(dst(), "ClientDef"), c.expectedCodes) << c.name;
        EXPECT_EQ(state.TabEtapes[Step].NbConv, c.expectedCount) << c.name;
        ASSERT_FALSE(menu.bar.empty()) << c.name;
        EXPECT_EQ(menu.bar.front(), std::make_pair(0, 3)) << c.name;
        EXPECT_EQ(menu.bar.back(), c.lastBar) << c.name;
    }
    EXPECT_TRUE(box.shown.empty());
}

TEST_F(ConvertitTableTest, AppliesTheRulesAndWritesChildRecordsAfterTheSave)
{
    codeTable(dst(), "ClientNote");
    addCodes(src(), "Client", {"A", "B"});
    std::unique_ptr<dao::Recordset> notes;
    ConversionTable c = clients();
    c.Ouvre = [&](dao::Database &, dao::Database &dbDst) {
        notes = dbDst.OpenRecordset("ClientNote");
    };
    c.Regles = [](dao::Recordset &s, dao::Recordset &d) {
        d.Fields("Libelle").SetValue(QStringLiteral("Client ") +
                                     runtime::CStr(s.Fields("Code").Value()));
    };
    c.ApresEnregistrement = [&](dao::Recordset &s, dao::Recordset &) {
        notes->AddNew();
        notes->Fields("Code").SetValue(s.Fields("Code").Value());
        notes->Update();
    };
    EXPECT_TRUE(run(c));
    auto rs = dst().OpenRecordset("SELECT Libelle FROM ClientDef ORDER BY Code");
    EXPECT_EQ(rs->Fields("Libelle").Value(), Variant(QStringLiteral("Client A")));
    EXPECT_EQ(codes(dst(), "ClientNote"), QStringList({"A", "B"}));
    EXPECT_EQ(state.TabEtapes[Step].NbConv, 2);
}

TEST_F(ConvertitTableTest, ShowsAnyOtherErrorOnceUnderItsTitleAndKeepsWhatWasWritten)
{
    addCodes(src(), "Client", {"A", "B", "C"});
    ConversionTable missingSource = clients();
    missingSource.TableSource = QStringLiteral("Clients");
    ConversionTable missingDestination = clients();
    missingDestination.TableDestination = QStringLiteral("ClientDefs");
    ConversionTable failingRule = clients();
    failingRule.Regles = [](dao::Recordset &s, dao::Recordset &d) {
        if (s.Fields("Code").Value() == Variant(QStringLiteral("B")))
            d.Fields("Libelle").SetValue(QString(31, QLatin1Char('x'))); // longer than the field
    };
    const struct {
        const char *name;
        ConversionTable conversion;
        QStringList expectedCodes;
    } cases[] = {
        {"source table missing", missingSource, {}},
        {"destination table missing", missingDestination, {}},
        {"error in the middle of the table", failingRule, {"A"}},
    };
    for (const auto &c : cases) {
        dst().Execute("DELETE * FROM ClientDef");
        box.shown.clear();
        EXPECT_FALSE(run(c.conversion)) << c.name;
        ASSERT_EQ(box.shown.size(), 1u) << c.name;
        EXPECT_EQ(box.shown[0].title, Title) << c.name;
        EXPECT_TRUE(box.shown[0].text.startsWith(QStringLiteral("!#Erreur "))) << c.name;
        EXPECT_EQ(codes(dst(), "ClientDef"), c.expectedCodes) << c.name;
        EXPECT_EQ(runtime::Err().Number, 0) << c.name;
    }
}

TEST_F(ConvertitTableTest, CarriesTheUserAddedFieldsBeforeOpeningTheDestination)
{
    dao::TableDef &client = src().TableDefs()("Client");
    client.Fields().Append(client.CreateField("Remarque", dao::dbText, 20));
    dao::Field &added = client.Fields("Remarque");
    for (const char *name : {"NomClair", "ORVFormat", "FormatSaisie"})
        added.Properties().Append(added.CreateProperty(name, dao::dbText, Variant(" ")));
    added.Properties().Append(added.CreateProperty("Supplement", dao::dbBoolean, Variant(true)));
    auto rs = src().OpenRecordset("Client");
    rs->AddNew();
    rs->Fields("Code").SetValue(QStringLiteral("A"));
    rs->Fields("Remarque").SetValue(QStringLiteral("fidèle"));
    rs->Update();
    rs->Close();

    qint16 userFields = 3;
    ConversionTable c = clients();
    c.NbChampsSupplementaires = &userFields;
    EXPECT_TRUE(run(c));
    EXPECT_EQ(userFields, 4);
    auto out = dst().OpenRecordset("ClientDef");
    EXPECT_EQ(out->Fields("Remarque").Value(), Variant(QStringLiteral("fidèle")));
}

TEST(SansErreur, PassesOverTheErrorAndLeavesNoneCurrent)
{
    runtime::Err().Set(13, QStringLiteral("Type incompatible"));
    fortem_qor::SansErreur([] { runtime::Raise(runtime::err::InvalidUseOfNull); });
    EXPECT_EQ(runtime::Err().Number, 0);
}

} // namespace
