#include "dao_fixture.h"

#include "platform/runtime/conversions.h"

#include <QProcess>

#include <cmath>

using namespace dao;
using namespace dao_test;

namespace {

class UpdateTest : public DaoTest {
protected:
    std::unique_ptr<Database> db;

    void SetUp() override
    {
        db = create();
        createTable(*db, "Reglement",
                    {{"Numero", dbLong, 0, false, nullptr, false, dbAutoIncrField},
                     {"Code", dbText, 5, true, "\"\"", true},
                     {"TypePiece", dbText, 1, false, "F", true},
                     {"Nom", dbText, 10, false, nullptr, false},
                     {"Montant", dbDouble, 0, true, "0"},
                     {"Acompte", dbBoolean, 0, true, "0"},
                     {"Lien", dbBoolean},
                     {"Solde", dbCurrency},
                     {"DateR", dbDate, 0, true},
                     {"Info", dbMemo, 0, false, "\"\"", true}},
                    {{"Reglement", "Numero", true, true}, {"Code", "Code", false, true}});
    }
};

TEST_F(UpdateTest, AddNewStartsFromEvaluatedDefaultsAndTheCounter)
{
    auto rs = db->OpenRecordset("Reglement");
    rs->AddNew();
    EXPECT_EQ(rs->Fields("Numero").Value(), Variant(1));
    EXPECT_EQ(rs->Fields("Code").Value(), Variant(""));
    EXPECT_EQ(rs->Fields("TypePiece").Value(), Variant("F"));
    EXPECT_EQ(rs->Fields("Montant").Value(), Variant(0.0));
    EXPECT_EQ(rs->Fields("Acompte").Value(), Variant(false));
    EXPECT_TRUE(rs->Fields("Lien").Value().isNull());
    EXPECT_TRUE(rs->Fields("Nom").Value().isNull());
    rs->Fields("DateR").SetValue(runtime::DateSerial(2024, 2, 29));
    rs->Update();

    // An explicit counter value is kept and moves the counter past it.
    rs->AddNew();
    rs->Fields("Numero").SetValue(40);
    rs->Fields("Code").SetValue("B");
    rs->Fields("DateR").SetValue(runtime::DateSerial(2024, 3, 1));
    rs->Update();
    rs->AddNew();
    EXPECT_EQ(rs->Fields("Numero").Value(), Variant(41));
    rs->CancelUpdate();

    rs->SetIndex("Reglement");
    rs->Seek("=", {1});
    ASSERT_FALSE(rs->NoMatch());
    EXPECT_EQ(runtime::CStr(rs->Fields("DateR").Value()), "29/02/2024");
    EXPECT_TRUE(rs->Fields("Lien").Value().isNull()); // a Boolean that is not required holds Null
}

TEST_F(UpdateTest, RefusedRecordStaysPendingAndTheNextAddNewStartsAfresh)
{
    auto rs = db->OpenRecordset("Reglement");
    struct Case {
        const char *field;
        Variant value;
        int error;
    };
    const std::vector<Case> cases = {
        {"DateR", Variant::null(), 3314}, // required, no default
        {"Nom", Variant(""), 3315},       // zero length not allowed
        {"Montant", Variant::null(), 3314},
    };
    for (const Case &c : cases) {
        rs->AddNew();
        rs->Fields("DateR").SetValue(runtime::Today());
        rs->Fields(c.field).SetValue(c.value);
        EXPECT_EQ(errorOf([&] { rs->Update(); }), c.error) << c.field;
        EXPECT_EQ(rs->EditMode(), dbEditAdd);
    }
    rs->AddNew();
    EXPECT_TRUE(rs->Fields("Nom").Value().isNull()); // nothing left over from the refused one
    rs->Fields("Code").SetValue("ab");
    rs->Fields("DateR").SetValue(runtime::Today());
    rs->Update();
    rs->AddNew();
    rs->Fields("Code").SetValue("AB"); // unique text keys compare without regard to case
    rs->Fields("DateR").SetValue(runtime::Today());
    EXPECT_EQ(errorOf([&] { rs->Update(); }), 3022);
    rs->Close(); // discards the pending record
    EXPECT_EQ(db->OpenRecordset("Reglement")->RecordCount(), 1);
}

TEST_F(UpdateTest, AssignmentsAreConvertedOrRefused)
{
    auto rs = db->OpenRecordset("Reglement");
    rs->AddNew();
    EXPECT_EQ(errorOf([&] { rs->Fields("Nom").SetValue("abcdefghijk"); }), 3163);
    EXPECT_EQ(errorOf([&] { rs->Fields("Montant").SetValue("douze"); }), 3421);
    rs->Fields("Montant").SetValue("12,5");
    EXPECT_EQ(rs->Fields("Montant").Value(), Variant(12.5));
    rs->Fields("Solde").SetValue(0.1);
    EXPECT_EQ(rs->Fields("Solde").Value().asCurrency().scaled, 1000);
    rs->Fields("Acompte").SetValue("Vrai");
    EXPECT_EQ(rs->Fields("Acompte").Value(), Variant(true));
    rs->Fields("Nom").SetValue(12.5);
    EXPECT_EQ(rs->Fields("Nom").Value(), Variant("12,5"));
}

TEST_F(UpdateTest, AnInfinityIsStoredOnlyAsItWasRead)
{
    // An infinity read from a file another program wrote goes back into a Double or Single
    // field unchanged; one that a computation gave is an overflow, and converting one to
    // anything else, or storing a NaN (SQLite would keep a Null), is refused.
    const double inf = HUGE_VAL;
    const QString path = db->Name();
    db->Close();
    ASSERT_EQ(QProcess::execute("sqlite3", {path, "INSERT INTO Reglement (Code, Montant, DateR) "
                                                  "VALUES ('LU', -1e999, '2024-01-02 00:00:00')"}),
              0);
    db = DBEngine().Workspaces(0).OpenDatabase(path);
    auto lu = db->OpenRecordset("SELECT Montant FROM Reglement WHERE Code = 'LU'");
    ASSERT_FALSE(lu->EOF());
    const Variant read = lu->Fields("Montant").Value();
    ASSERT_EQ(read, Variant(-inf));

    auto rs = db->OpenRecordset("Reglement");
    rs->AddNew();
    rs->Fields("Code").SetValue("INF");
    rs->Fields("DateR").SetValue(runtime::Today());
    rs->Fields("Montant").SetValue(read);
    EXPECT_EQ(errorOf([&] { rs->Fields("Montant").SetValue(-inf); }), 3349) << "computed";
    EXPECT_EQ(errorOf([&] { rs->Fields("Montant").SetValue(read.asDouble() * 2); }), 3349);
    EXPECT_EQ(errorOf([&] { rs->Fields("Montant").SetValue(std::nan("")); }), 3349);
    EXPECT_EQ(errorOf([&] { rs->Fields("Montant").SetValue("1E400"); }), 3349);
    EXPECT_EQ(errorOf([&] { rs->Fields("Solde").SetValue(read); }), 3349);
    EXPECT_EQ(errorOf([&] { rs->Fields("Acompte").SetValue(read); }), 3349);
    EXPECT_EQ(errorOf([&] { rs->Fields("Lien").SetValue(std::nan("")); }), 3349);
    rs->Fields("Nom").SetValue(inf);
    rs->Update();
    auto back = db->OpenRecordset("SELECT * FROM Reglement WHERE Code = 'INF'");
    ASSERT_FALSE(back->EOF());
    EXPECT_EQ(back->Fields("Montant").Value(), Variant(-inf));
    EXPECT_EQ(back->Fields("Nom").Value(), Variant("1,#INF"));
    EXPECT_EQ(back->Fields("Acompte").Value(), Variant(false));
    EXPECT_TRUE(back->Fields("Solde").Value().isNull());
    EXPECT_EQ(
        errorOf([&] { db->TableDefs()("Reglement").Fields()("Montant").SetDefaultValue(read); }),
        3349);
}

TEST_F(UpdateTest, StoredValuesReadBackExactly)
{
    auto rs = db->OpenRecordset("Reglement");
    rs->AddNew();
    rs->Fields("Code").SetValue(QString::fromUtf8("Éé€"));
    rs->Fields("Solde").SetValue(runtime::Currency::fromScaled(123456789012345));
    rs->Fields("DateR").SetValue(runtime::CDate("31/12/1999 23:59:59"));
    rs->Fields("Info").SetValue(QString(5000, QLatin1Char('x')));
    rs->Fields("Acompte").SetValue(true);
    rs->Update();
    auto back = db->OpenRecordset("Reglement");
    EXPECT_EQ(back->Fields("Code").Value(), Variant(QString::fromUtf8("Éé€")));
    EXPECT_EQ(back->Fields("Solde").Value().asCurrency().scaled, 123456789012345);
    EXPECT_EQ(runtime::CStr(back->Fields("DateR").Value()), "31/12/1999 23:59:59");
    EXPECT_EQ(back->Fields("Info").Value().asString().size(), 5000);
    EXPECT_EQ(back->Fields("Acompte").Value(), Variant(true));
}

TEST_F(UpdateTest, TextIsStoredAsUtf8WhateverItsLengthAndCharacters)
{
    createTable(*db, "Note",
                {{"N", dbLong},
                 {"Code", dbText, 255, false, nullptr, true},
                 {"Info", dbMemo, 0, false, nullptr, true}},
                {{"Code", "Code", false, true}});
    const QString e = QString::fromUtf8("é");
    struct Case {
        QString code;
        QString info;
    };
    // Around the lengths and characters that change how a text is handed to SQLite.
    const std::vector<Case> cases = {
        {"", ""},
        {"abc", "abc"},
        {QString::fromUtf8("Éé€"), QString::fromUtf8("Éé€")},
        {QString::fromUtf8("le 😀"), QString::fromUtf8("le 😀 en trop")},
        {QString(255, QLatin1Char('a')), QString(256, QLatin1Char('a'))},
        {QString(254, QLatin1Char('b')) + e, QString(257, QLatin1Char('a'))},
        {QString(200, e.front()), QString(255, QLatin1Char('a')) + e},
        {"x", e.repeated(600)},
    };
    {
        auto rs = db->OpenRecordset("Note");
        for (size_t n = 0; n < cases.size(); ++n) {
            rs->AddNew();
            rs->Fields("N").SetValue(qint32(n));
            rs->Fields("Code").SetValue(cases[n].code);
            rs->Fields("Info").SetValue(cases[n].info);
            rs->Update();
        }
    }
    auto rs = db->OpenRecordset("Note");
    rs->SetIndex("Code");
    for (size_t n = 0; n < cases.size(); ++n) {
        SCOPED_TRACE(n);
        rs->Seek("=", {cases[n].code});
        ASSERT_FALSE(rs->NoMatch());
        EXPECT_EQ(rs->Fields("N").Value(), Variant(qint32(n)));
        EXPECT_EQ(rs->Fields("Code").Value().asString().toStdString(), cases[n].code.toStdString());
        EXPECT_EQ(rs->Fields("Info").Value().asString().toStdString(), cases[n].info.toStdString());
        // SQLite compares the stored bytes with the literal's UTF-8.
        auto same = db->OpenRecordset(
            QStringLiteral("SELECT N FROM Note WHERE Info = '%1'").arg(cases[n].info),
            dbOpenSnapshot);
        ASSERT_FALSE(same->EOF());
        EXPECT_EQ(same->Fields("N").Value(), Variant(qint32(n)));
    }
}

TEST_F(UpdateTest, LastModifiedIsTheBookmarkOfTheRecordLastSaved)
{
    auto rs = db->OpenRecordset("Reglement");
    EXPECT_EQ(errorOf([&] { rs->LastModified(); }), 3021);
    for (const char *code : {"A", "B", "C"}) {
        rs->AddNew();
        rs->Fields("Code").SetValue(code);
        rs->Fields("DateR").SetValue(runtime::Today());
        rs->Update();
    }
    rs->SetBookmark(rs->LastModified());
    EXPECT_EQ(rs->Fields("Code").Value(), Variant("C"));

    rs->MoveFirst();
    rs->Edit();
    rs->Fields("Nom").SetValue("premier");
    rs->Update();
    rs->MoveLast();
    rs->SetBookmark(rs->LastModified());
    EXPECT_EQ(rs->Fields("Code").Value(), Variant("A"));
    EXPECT_EQ(rs->Fields("Nom").Value(), Variant("premier"));

    // A save that is refused changes nothing.
    rs->AddNew();
    rs->Fields("Code").SetValue("a");
    rs->Fields("DateR").SetValue(runtime::Today());
    EXPECT_EQ(errorOf([&] { rs->Update(); }), 3022);
    rs->CancelUpdate();
    rs->MoveLast();
    rs->SetBookmark(rs->LastModified());
    EXPECT_EQ(rs->Fields("Code").Value(), Variant("A"));
}

} // namespace
