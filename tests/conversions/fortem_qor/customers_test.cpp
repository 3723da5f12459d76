#include "conversions/fortem_qor/customers.h"

#include "fortem_qor_fixture.h"

#include "framework/dao_routines.h"

namespace
{

using namespace fortem_qor_test;
using dao::dbDouble;
using dao::dbMemo;
using dao::dbText;
using fortem_qor::CopieClients;

constexpr qint16 Step = 14;

/// The old customer table beside the new one.
class CopieClientsTest : public ContractorRun
{
protected:
    CopieClientsTest()
    {
        createTable(src(), "Client",
                    {{"Code", dbText, 8, true},
                     {"Nom", dbText, 40},
                     {"Info", dbMemo, 0, false, nullptr, true},
                     {"Solde", dbDouble}},
                    {{"Code", "Code", true}});
        createTable(dst(), "ClientDef",
                    {{"Code", dbText, 8, true},
                     {"Nom", dbText, 40},
                     {"Com", dbMemo, 0, false, nullptr, true},
                     {"MontantEnCours", dbDouble}},
                    {{"Code", "Code", true}});
    }
    void addCustomer(const QString &code, const QString &info, double solde)
    {
        auto rs = src().OpenRecordset("Client");
        rs->AddNew();
        rs->Fields("Code").SetValue(code);
        rs->Fields("Nom").SetValue(QStringLiteral("Nom ") + code);
        rs->Fields("Info").SetValue(info);
        rs->Fields("Solde").SetValue(solde);
        rs->Update();
    }
    bool run(qint32 existing)
    {
        state.TabEtapes[Step].NbTot = existing;
        openSourceReadOnly();
        return CopieClients(Step, src(), dst(), state);
    }
    static QString value(dao::Recordset &rs, const char *field)
    {
        return runtime::CStr(framework::ValeurChamp(rs, Variant(field)));
    }
    /// "code|nom|com|montant" of every customer, by code, Null shown as its type's blank.
    QStringList customers()
    {
        QStringList list;
        auto rs = dst().OpenRecordset("SELECT * FROM ClientDef ORDER BY Code");
        for (; !rs->EOF(); rs->MoveNext())
            list << QStringList{value(*rs, "Code"), value(*rs, "Nom"), value(*rs, "Com"),
                                value(*rs, "MontantEnCours")}
                        .join('|');
        return list;
    }
};

TEST_F(CopieClientsTest, MovesTheCommentAndTheBalanceIntoTheirNewFields)
{
    addCustomer("C002", "", 0);
    addCustomer("C001", "Client fidèle", 1200.5);
    EXPECT_TRUE(run(2));
    EXPECT_TRUE(box.shown.empty());
    EXPECT_EQ(customers(), QStringList({"C001|Nom C001|Client fidèle|1200,5", "C002|Nom C002||0"}));
    EXPECT_EQ(state.TabEtapes[Step].NbConv, 2);
}

TEST_F(CopieClientsTest, SkipsACustomerTheDestinationHoldsAlready)
{
    addCustomer("C001", "a", 1);
    addCustomer("C002", "b", 2);
    dst().Execute("INSERT INTO ClientDef (Code, Nom) VALUES ('C001', 'Déjà là')");
    EXPECT_TRUE(run(2));
    EXPECT_TRUE(box.shown.empty());
    EXPECT_EQ(customers(), QStringList({"C001|Déjà là||0", "C002|Nom C002|b|2"}));
    EXPECT_EQ(state.TabEtapes[Step].NbConv, 1);
    EXPECT_EQ(menu.bar.back(), (std::pair<qint32, qint32>{2, 2}));
}

TEST_F(CopieClientsTest, CarriesTheUserAddedFieldsWithTheirValues)
{
    dao::TableDef &client = src().TableDefs()("Client");
    client.Fields().Append(client.CreateField("Parrain", dbText, 20));
    dao::Field &added = client.Fields("Parrain");
    for (const char *name : {"NomClair", "ORVFormat", "FormatSaisie"})
        added.Properties().Append(added.CreateProperty(name, dbText, Variant("Parrain")));
    added.Properties().Append(added.CreateProperty("Supplement", dao::dbBoolean, Variant(true)));
    addCustomer("C001", "", 0);
    src().Execute("UPDATE Client SET Parrain = 'Martin'");

    EXPECT_TRUE(run(1));
    EXPECT_TRUE(box.shown.empty());
    auto rs = dst().OpenRecordset("ClientDef");
    EXPECT_EQ(rs->Fields("Parrain").Value(), Variant(QStringLiteral("Martin")));
    EXPECT_EQ(dst().TableDefs()("ClientDef").Fields("Parrain").Properties()("Supplement").Value(),
              Variant(true));
}

TEST_F(CopieClientsTest, AMissingDestinationTableIsShownUnderTheCustomersTitle)
{
    addCustomer("C001", "", 0);
    dst().TableDefs().Delete("ClientDef");
    EXPECT_FALSE(run(1));
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].title, QStringLiteral("Copie Clients"));
    EXPECT_EQ(state.TabEtapes[Step].NbConv, 0);
}

} // namespace
