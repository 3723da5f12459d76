#include "framework/dao_routines.h"

#include "platform/dao/dao_fixture.h"
#include "platform/runtime/errors.h"
#include "support/fake_services.h"

using namespace dao;
using dao_test::createTable;
using dao_test::errorOf;
using framework::Cherche;
using framework::TableVide;
using runtime::Variant;

namespace
{

const QString notice = QStringLiteral("i#La table est vide.@Aucun traitement n'est possible");
const QString wrongCount = QStringLiteral("!#Nombre d'arguments incorrect !");

// A customer table of three records, stored as A, C, E, and an empty table.
class DaoRoutines : public dao_test::DaoTest
{
protected:
    testing_support::FakeMessageBox box;
    std::unique_ptr<Database> db;

    void SetUp() override
    {
        runtime::Err().Clear();
        db = create();
        createTable(*db, "Clients", {{"Code", dbText, 8, true}, {"Nom", dbText, 20}},
                    {{"PrimaryKey", "Code", true}});
        createTable(*db, "Vide", {{"Code", dbText, 8}});
        auto rs = db->OpenRecordset("Clients");
        for (const char *code : {"A", "C", "E"}) {
            rs->AddNew();
            rs->Fields("Code").SetValue(code);
            rs->Fields("Nom").SetValue(QString::fromUtf8(code).toLower());
            rs->Update();
        }
    }

    std::unique_ptr<Recordset> table(const char *name)
    {
        return framework::OuvreTable(*db, {name});
    }
    static QString nom(Recordset &rs) { return rs.Fields("Nom").Value().asString(); }
};

TEST_F(DaoRoutines, OuvreBaseOpensWithOneToFourArgumentsAndAlwaysFreesLocks)
{
    struct Case {
        std::vector<Variant> args;
        bool opens;
    };
    const std::vector<Case> cases = {
        {{}, false},
        {{path}, true},
        {{path, false}, true},
        {{path, false, true}, true},
        {{path, false, true, ""}, true},
        {{path, false, true, "", 1}, false},
    };
    for (const Case &c : cases) {
        const qint64 idle = DBEngine().IdleCount();
        auto opened = framework::OuvreBase(c.args);
        EXPECT_EQ(opened != nullptr, c.opens) << c.args.size();
        EXPECT_EQ(DBEngine().IdleCount(), idle + 1) << c.args.size();
    }
    EXPECT_FALSE(framework::OuvreBase({path, false, true})->Updatable());
}

TEST_F(DaoRoutines, OuvreBaseLetsAFailedOpenThroughBeforeFreeingLocks)
{
    const qint64 idle = DBEngine().IdleCount();
    EXPECT_EQ(errorOf([&] { framework::OuvreBase({folder.file("Manque.mdb")}); }), 3024);
    EXPECT_EQ(DBEngine().IdleCount(), idle);
}

TEST_F(DaoRoutines, OuvreTableOpensWithOneToThreeArguments)
{
    struct Case {
        std::vector<Variant> args;
        int type; // 0: none
    };
    const std::vector<Case> cases = {
        {{}, 0},
        {{"Clients"}, dbOpenTable},
        {{"SELECT * FROM Clients"}, dbOpenDynaset},
        {{"Clients", dbOpenDynaset}, dbOpenDynaset},
        {{"Clients", dbOpenTable, 0}, dbOpenTable},
        {{"Clients", dbOpenTable, 0, 0}, 0},
    };
    for (const Case &c : cases) {
        auto rs = framework::OuvreTable(*db, c.args);
        EXPECT_EQ(rs ? rs->Type() : 0, c.type) << c.args.size();
    }
    EXPECT_EQ(errorOf([&] { framework::OuvreTable(*db, {"Manque"}); }), 3078);
}

TEST_F(DaoRoutines, ChercheSeeksTheCurrentIndex)
{
    struct Case {
        const char *comparison;
        Variant key;
        const char *found; // nullptr: nothing found
    };
    const std::vector<Case> cases = {
        {"=", "C", "c"},     {"=", "c", "c"},
        {"=", "B", nullptr}, {">=", "B", "c"}, // between two keys: the next higher record
        {">", "C", "e"},     {">=", "F", nullptr},
    };
    auto rs = table("Clients");
    rs->SetIndex("PrimaryKey");
    for (const Case &c : cases) {
        const bool found = Cherche(rs.get(), c.comparison, {c.key});
        EXPECT_EQ(found, c.found != nullptr) << c.comparison << qPrintable(c.key.asString());
        if (found) {
            EXPECT_EQ(nom(*rs), c.found);
        }
    }
    EXPECT_TRUE(box.shown.empty());
}

TEST_F(DaoRoutines, ChercheAnswersFalseWithAWordForAWrongKeyCountAndSilentlyForNone)
{
    auto rs = table("Clients");
    rs->SetIndex("PrimaryKey");
    EXPECT_FALSE(Cherche(nullptr, "=", {"A"}));
    EXPECT_TRUE(box.shown.empty());

    EXPECT_FALSE(Cherche(rs.get(), "=", std::vector<Variant>(9, Variant("A"))));
    EXPECT_FALSE(Cherche(rs.get(), "=", {}));
    ASSERT_EQ(box.shown.size(), 2u);
    for (const auto &shown : box.shown) {
        EXPECT_EQ(shown.text, wrongCount);
        EXPECT_EQ(shown.title, framework::ApplicationTitle());
    }
}

TEST_F(DaoRoutines, ChercheShowsItsErrorsUnderTacheSA)
{
    auto withoutIndex = table("Clients");
    auto dynaset = table("SELECT * FROM Clients");
    const std::vector<std::pair<Recordset *, int>> cases = {{withoutIndex.get(), 3019},
                                                            {dynaset.get(), 3251}};
    for (const auto &[rs, number] : cases) {
        box.shown.clear();
        EXPECT_FALSE(Cherche(rs, "=", {"A"}));
        ASSERT_EQ(box.shown.size(), 1u);
        EXPECT_EQ(box.shown[0].title, "Tache (SA)");
        EXPECT_TRUE(box.shown[0].text.startsWith(QStringLiteral("!#Erreur %1\r\n").arg(number)))
            << qPrintable(box.shown[0].text);
        EXPECT_EQ(runtime::Err().Number, 0);
    }
}

TEST_F(DaoRoutines, ChercheReportsThroughTheGivenPolicy)
{
    QStringList seen;
    framework::SeekPolicy server;
    server.wrongKeyCount = [&] { seen << "count"; };
    server.reportError = [&](const QString &title) {
        seen << title + QString::number(runtime::Err().Number);
    };
    server.afterSeek = [&] { seen << "idle"; };

    auto rs = table("Clients");
    EXPECT_FALSE(Cherche(rs.get(), "=", {"A"}, server)); // no index yet
    EXPECT_FALSE(Cherche(rs.get(), "=", {}, server));
    rs->SetIndex("PrimaryKey");
    EXPECT_TRUE(Cherche(rs.get(), "=", {"A"}, server));
    EXPECT_EQ(seen, QStringList({"Tache (SA)3019", "count", "idle"}));
    EXPECT_TRUE(box.shown.empty());
}

TEST_F(DaoRoutines, TableVideTellsEmptinessAndShowsTheNoticeOnlyUnderATitle)
{
    auto vide = table("Vide");
    EXPECT_TRUE(TableVide(vide.get()));
    EXPECT_TRUE(TableVide(nullptr));
    EXPECT_TRUE(TableVide(vide.get(), Variant::null())); // a title without text: no notice
    EXPECT_TRUE(box.shown.empty());

    EXPECT_TRUE(TableVide(vide.get(), "Clients"));
    EXPECT_TRUE(TableVide(nullptr, "Aucune"));
    ASSERT_EQ(box.shown.size(), 2u);
    EXPECT_EQ(box.shown[0].text, notice);
    EXPECT_EQ(box.shown[0].title, "Clients");
    EXPECT_EQ(box.shown[1].title, "Aucune");
}

TEST_F(DaoRoutines, TableVideKeepsTheCurrentRecord)
{
    auto rs = table("Clients");
    rs->MoveFirst();
    rs->MoveNext();
    rs->MoveNext();
    EXPECT_FALSE(TableVide(rs.get(), "Clients"));
    EXPECT_EQ(nom(*rs), "e");

    rs->MoveNext(); // past the end: no current record, so the first becomes current
    EXPECT_FALSE(TableVide(rs.get()));
    EXPECT_EQ(nom(*rs), "a");
    EXPECT_TRUE(box.shown.empty());
}

TEST_F(DaoRoutines, SansEnregistrementMovesToTheFirstRecordOrAnswers1)
{
    auto clients = table("Clients");
    clients->MoveLast();
    clients->MoveNext();
    EXPECT_EQ(framework::SansEnregistrement(clients.get()), 0);
    EXPECT_EQ(nom(*clients), "a");

    auto vide = table("Vide");
    auto closed = table("Clients");
    closed->Close();
    for (Recordset *rs : {vide.get(), closed.get(), static_cast<Recordset *>(nullptr)})
        EXPECT_EQ(framework::SansEnregistrement(rs), 1);
}

TEST_F(DaoRoutines, ValeurChampReplacesNullByItsTypesBlank)
{
    createTable(*db, "Types", {{"Id", dbLong}});
    {
        auto rs = table("Types");
        rs->AddNew();
        rs->Fields("Id").SetValue(7);
        rs->Update();
    }
    struct Case {
        const char *name;
        int type;
        Variant blank;
    };
    const std::vector<Case> cases = {
        {"Oui", dbBoolean, qint16(0)},        {"Octet", dbByte, qint16(0)},
        {"Entier", dbInteger, qint16(0)},     {"Long", dbLong, qint16(0)},
        {"Monnaie", dbCurrency, qint16(0)},   {"Simple", dbSingle, qint16(0)},
        {"Double", dbDouble, qint16(0)},      {"Quand", dbDate, Variant()},
        {"Texte", dbText, QString("")},       {"Memo", dbMemo, QString("")},
        {"Image", dbLongBinary, QString("")},
    };
    // Columns added to a stored table read Null in its existing record.
    for (const Case &c : cases) {
        TableDef &types = db->TableDefs()("Types");
        types.Fields().Append(types.CreateField(c.name, c.type, c.type == dbText ? 20 : 0));
    }

    auto rs = table("Types");
    rs->MoveFirst();
    for (const Case &c : cases) {
        ASSERT_TRUE(rs->Fields(c.name).Value().isNull()) << c.name;
        EXPECT_EQ(framework::ValeurChamp(*rs, c.name), c.blank) << c.name;
    }
    EXPECT_EQ(framework::ValeurChamp(*rs, "id"), Variant(qint32(7)));
    EXPECT_EQ(framework::ValeurChamp(*rs, Variant(qint16(0))), Variant(qint32(7)));
    EXPECT_EQ(errorOf([&] { framework::ValeurChamp(*rs, "Manque"); }), 3265);
}

TEST_F(DaoRoutines, MiseAJourLetsADuplicateKeyThroughWithTheRecordPending)
{
    auto rs = table("Clients");
    rs->AddNew();
    rs->Fields("Code").SetValue("C");
    EXPECT_EQ(errorOf([&] { framework::MiseAJour(*rs); }), 3022);
    EXPECT_EQ(rs->EditMode(), dbEditAdd);
    rs->Fields("Code").SetValue("D");
    EXPECT_FALSE(framework::MiseAJour(*rs));
    EXPECT_EQ(rs->RecordCount(), 4);
}

TEST_F(DaoRoutines, FermeTableAndFermeBaseEmptyTheVariableOnceAndDoNothingAfter)
{
    auto rs = table("Clients");
    framework::FermeTable(rs);
    EXPECT_EQ(rs, nullptr);
    framework::FermeTable(rs);
    EXPECT_EQ(rs, nullptr);

    framework::FermeBase(db);
    EXPECT_EQ(db, nullptr);
    framework::FermeBase(db);
    EXPECT_EQ(db, nullptr);
}

TEST_F(DaoRoutines, ClosingADatabaseUnderOpenRecordsetsLeavesThemSafe)
{
    auto reading = table("Clients");
    reading->MoveFirst();
    auto adding = table("Clients");
    adding->AddNew();
    adding->Fields("Code").SetValue("Z");
    auto later = table("Vide");

    framework::FermeBase(db);
    EXPECT_EQ(db, nullptr);
    EXPECT_EQ(errorOf([&] { reading->MoveNext(); }), 3420); // closed with its database
    framework::FermeTable(reading);
    EXPECT_EQ(reading, nullptr);
    EXPECT_EQ(framework::SansEnregistrement(later.get()), 1);

    // A database destroyed without a close, under a recordset closed afterwards.
    db = open();
    auto orphan = table("Clients");
    db.reset();
    framework::FermeTable(orphan);
    EXPECT_EQ(orphan, nullptr);

    // The pending record went with its recordset.
    db = open();
    EXPECT_EQ(table("Clients")->RecordCount(), 3);
}

} // namespace
