#include "toolkit/record_copy.h"

#include "toolkit_fixture.h"

namespace
{

using namespace toolkit_test;
using dao::dbBoolean;
using dao::dbDate;
using dao::dbDouble;
using dao::dbLong;
using dao::dbMemo;
using dao::dbText;
using toolkit::CopieChamp;
using toolkit::CopieEnreg;

const QString Text60 = QStringLiteral("0123456789").repeated(6);

class CopieChampTest : public TwoBases
{
protected:
    void SetUp() override
    {
        createTable(*src, "Client",
                    {{"Vide", dbDouble},
                     {"Long", dbText, 100},
                     {"Accent", dbText, 30},
                     {"Montant", dbDouble},
                     {"Actif", dbBoolean},
                     {"Cree", dbDate}});
        auto rs = src->OpenRecordset("Client");
        rs->AddNew();
        rs->Fields("Long").SetValue(Text60);
        rs->Fields("Accent").SetValue(QStringLiteral("Éléphant à côté"));
        rs->Fields("Montant").SetValue(12.5);
        rs->Fields("Actif").SetValue(true);
        rs->Fields("Cree").SetValue(runtime::DateSerial(2024, 2, 29));
        rs->Update();

        createTable(*dst, "ClientDef",
                    {{"ReqNum", dbDouble, 0, true, "0"},
                     {"ReqTxt", dbText, 10, true, "\"ABC\"", true},
                     {"ReqMemo", dbMemo, 0, true, "\"\"", true},
                     {"ReqSansDefaut", dbText, 10, true},
                     {"ReqF", dbText, 1, true, "F"},
                     {"Libre", dbText, 10},
                     {"Txt50", dbText, 50},
                     {"Txt3", dbText, 3},
                     {"Note", dbMemo},
                     {"Entier", dbLong},
                     {"Montant", dbDouble}});
        // One stored record to edit, so that what is not written keeps a value of its own.
        auto out = dst->OpenRecordset("ClientDef");
        out->AddNew();
        for (const char *name :
             {"ReqTxt", "ReqMemo", "ReqSansDefaut", "Libre", "Txt50", "Txt3", "Note"})
            out->Fields(name).SetValue("old");
        out->Fields("ReqF").SetValue("G");
        out->Fields("ReqNum").SetValue(5.0);
        out->Fields("Entier").SetValue(qint32(9));
        out->Fields("Montant").SetValue(1.5);
        out->Update();
    }
};

TEST_F(CopieChampTest, AdaptsTheValueToTheDestinationField)
{
    const struct {
        const char *source;
        std::optional<QString> dest;
        bool result;
        Variant expected; // the destination's value afterwards ("old" and the like: unwritten)
    } cases[] = {
        // A Null into a required field takes the field's default, without its quotes.
        {"Vide", "ReqNum", true, Variant(0.0)},
        {"Vide", "ReqTxt", true, Variant("ABC")},
        {"Vide", "ReqMemo", true, Variant("")},
        {"Vide", "ReqSansDefaut", false, Variant("old")},
        {"Vide", "ReqF", false, Variant("G")}, // a text default too short to be quoted
        // A Null into a field that is not required stays Null.
        {"Vide", "Libre", true, Variant::null()},
        {"Vide", "Entier", true, Variant::null()},
        // Text is cut to the field's size in characters; a memo takes it whole.
        {"Long", "Txt50", true, Variant(Text60.left(50))},
        {"Long", "Note", true, Variant(Text60)},
        {"Accent", "Txt3", true, Variant("Élé")},
        {"Accent", "Txt50", true, Variant("Éléphant à côté")},
        // Other values go into a text field as their text.
        {"Montant", "Txt3", true, Variant("12,")},
        {"Montant", "Libre", true, Variant("12,5")},
        {"Actif", "Libre", true, Variant("Vrai")},
        {"Cree", "Libre", true, Variant("29/02/2024")},
        // Other types take the value unchanged; the destination name defaults to the source's.
        {"Montant", std::nullopt, true, Variant(12.5)},
        // A field missing on either side: nothing written.
        {"Absent", "Txt50", false, Variant("old")},
        {"Montant", "Absent", false, Variant()},
    };
    auto rsSrc = src->OpenRecordset("Client");
    auto rsDst = dst->OpenRecordset("ClientDef");
    for (const auto &c : cases) {
        const QString name = QString::fromLatin1(c.source);
        const QString what = name + QStringLiteral(" -> ") + c.dest.value_or(name);
        rsDst->Edit();
        EXPECT_EQ(CopieChamp(*rsSrc, name, *rsDst, c.dest), c.result) << qPrintable(what);
        EXPECT_EQ(runtime::Err().Number, 0) << qPrintable(what);
        const QString destName = c.dest.value_or(name);
        if (rsDst->Fields().Contains(destName)) {
            EXPECT_EQ(rsDst->Fields(destName).Value(), c.expected) << qPrintable(what);
        }
        rsDst->CancelUpdate();
    }
}

TEST_F(CopieChampTest, FailsWithoutACurrentSourceRecord)
{
    auto rsSrc = src->OpenRecordset("Client");
    rsSrc->MoveLast();
    rsSrc->MoveNext();
    auto rsDst = dst->OpenRecordset("ClientDef");
    rsDst->AddNew();
    EXPECT_FALSE(CopieChamp(*rsSrc, QStringLiteral("Montant"), *rsDst));
    EXPECT_TRUE(rsDst->Fields("Montant").Value().isNull());
    EXPECT_EQ(runtime::Err().Number, 0);
}

class CopieEnregTest : public TwoBases
{
protected:
    testing_support::FakeMessageBox box;

    void SetUp() override
    {
        createTable(*src, "Client", {{"Code", dbText, 8}, {"Nom", dbText, 40}, {"Ancien", dbLong}});
        auto rs = src->OpenRecordset("Client");
        rs->AddNew();
        rs->Fields("Code").SetValue("C1");
        rs->Fields("Nom").SetValue("Dupont et Fils");
        rs->Fields("Ancien").SetValue(qint32(7));
        rs->Update();
        createTable(*dst, "ClientDef",
                    {{"Code", dbText, 8, true},
                     {"Nom", dbText, 5},
                     {"Pays", dbText, 20, false, "\"France\""}});
    }
};

TEST_F(CopieEnregTest, CopiesTheSharedFieldsAndLeavesTheOthersToTheirDefaults)
{
    auto rsSrc = src->OpenRecordset("Client");
    auto rsDst = dst->OpenRecordset("ClientDef");
    rsDst->AddNew();
    EXPECT_TRUE(CopieEnreg(*rsSrc, *rsDst));
    rsDst->Update();

    auto check = dst->OpenRecordset("ClientDef");
    EXPECT_EQ(check->Fields("Code").Value(), Variant("C1"));
    EXPECT_EQ(check->Fields("Nom").Value(), Variant("Dupon"));
    EXPECT_EQ(check->Fields("Pays").Value(), Variant("France"));
    EXPECT_TRUE(box.shown.empty());
}

TEST_F(CopieEnregTest, CopiesNothingWithoutACurrentRecordAndStillSucceeds)
{
    auto rsSrc = src->OpenRecordset("Client");
    rsSrc->MoveLast();
    rsSrc->MoveNext();
    auto rsDst = dst->OpenRecordset("ClientDef");
    rsDst->AddNew();
    EXPECT_TRUE(CopieEnreg(*rsSrc, *rsDst));
    EXPECT_TRUE(rsDst->Fields("Code").Value().isNull());
    EXPECT_TRUE(box.shown.empty());
}

TEST_F(CopieEnregTest, ShowsItsOwnErrorUnderTheTablesNames)
{
    auto rsSrc = src->OpenRecordset("Client");
    auto rsDst = dst->OpenRecordset("ClientDef");
    rsDst->AddNew();
    rsSrc->Close();
    EXPECT_FALSE(CopieEnreg(*rsSrc, *rsDst));
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].title, "Copie Enreg (Client -> ClientDef)");
    EXPECT_TRUE(box.shown[0].text.contains(QStringLiteral("Erreur")))
        << qPrintable(box.shown[0].text);
    EXPECT_EQ(runtime::Err().Number, 0);
}

} // namespace
