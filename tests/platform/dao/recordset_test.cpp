#include "dao_fixture.h"

using namespace dao;
using namespace dao_test;

namespace {

class RecordsetTest : public DaoTest {
protected:
    std::unique_ptr<Database> db;

    void SetUp() override
    {
        db = create();
        createTable(*db, "Ligne",
                    {{"Code", dbText, 8, true}, {"NumLig", dbInteger, 0, true},
                     {"Libelle", dbText, 20}},
                    {{"CodeNumLig", "Code;NumLig", true, true}, {"Libelle", "Libelle"}});
        auto rs = db->OpenRecordset("Ligne");
        const std::vector<std::tuple<const char *, int, const char *>> rows = {
            {"B", 2, "b2"}, {"A", 1, "a1"}, {"C", 1, "c1"}, {"B", 1, "b1"}, {"A", 3, "a3"}};
        for (const auto &[code, num, lib] : rows) {
            rs->AddNew();
            rs->Fields("Code").SetValue(code);
            rs->Fields("numlig").SetValue(num);
            rs->Fields("LIBELLE").SetValue(lib);
            rs->Update();
        }
    }

    static QStringList walk(Recordset &rs)
    {
        QStringList seen;
        for (; !rs.EOF(); rs.MoveNext())
            seen << rs.Fields("Libelle").Value().asString();
        return seen;
    }
};

TEST_F(RecordsetTest, TableTypeWalksInStoredOrderThenInIndexOrder)
{
    auto rs = db->OpenRecordset("ligne");
    EXPECT_EQ(rs->Type(), dbOpenTable);
    EXPECT_EQ(rs->Name(), "Ligne");
    EXPECT_EQ(rs->RecordCount(), 5);
    EXPECT_EQ(walk(*rs), QStringList({"b2", "a1", "c1", "b1", "a3"}));
    rs->SetIndex("codenumlig");
    rs->MoveFirst();
    EXPECT_EQ(walk(*rs), QStringList({"a1", "a3", "b1", "b2", "c1"}));
    rs->MoveLast();
    QStringList back;
    for (; !rs->BOF(); rs->MovePrevious())
        back << rs->Fields("Libelle").Value().asString();
    EXPECT_EQ(back, QStringList({"c1", "b2", "b1", "a3", "a1"}));
}

TEST_F(RecordsetTest, SeekFindsByFullAndPartialKeys)
{
    struct Case {
        const char *op;
        std::vector<Variant> keys;
        const char *found; // nullptr: NoMatch
    };
    const std::vector<Case> cases = {
        {"=", {"B", 1}, "b1"},
        {"=", {"b", 2}, "b2"}, // text keys without regard to case
        {"=", {"B"}, "b1"},    // partial key: first of the code
        {"=", {"D"}, nullptr},
        {">=", {"A", 2}, "a3"},
        {">=", {"AA"}, "b1"},
        {">", {"B"}, "c1"},    // past every line of B
        {">", {"A", 3}, "b1"},
        {"<=", {"B", 9}, "b2"},
        {"<", {"B"}, "a3"},
        {"<", {"A"}, nullptr},
        {">=", {"Z"}, nullptr},
        {"=", {"A", "3"}, "a3"}, // keys are converted to the fields' types
    };
    auto rs = db->OpenRecordset("Ligne");
    rs->SetIndex("CodeNumLig");
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.op) + " " + std::to_string(c.keys.size()));
        rs->Seek(c.op, c.keys);
        EXPECT_EQ(rs->NoMatch(), c.found == nullptr);
        if (c.found) {
            EXPECT_EQ(rs->Fields("Libelle").Value().asString(), c.found);
        }
    }
}

TEST_F(RecordsetTest, AfterSeekTheWalkGoesOnInIndexOrderAndSeesNewRows)
{
    auto rs = db->OpenRecordset("Ligne");
    rs->SetIndex("CodeNumLig");
    rs->Seek(">=", {"B"});
    auto other = db->OpenRecordset("Ligne");
    other->AddNew();
    other->Fields("Code").SetValue("B");
    other->Fields("NumLig").SetValue(5);
    other->Fields("Libelle").SetValue("b5");
    other->Update();
    EXPECT_EQ(walk(*rs), QStringList({"b1", "b2", "b5", "c1"}));
    EXPECT_EQ(rs->RecordCount(), 6);
}

TEST_F(RecordsetTest, SeekNeedsAnIndexAndATableTypeRecordset)
{
    auto rs = db->OpenRecordset("Ligne");
    EXPECT_EQ(errorOf([&] { rs->Seek("=", {"A"}); }), 3019);
    EXPECT_EQ(errorOf([&] { rs->SetIndex("Nope"); }), 3015);
    auto dyn = db->OpenRecordset("Ligne", dbOpenDynaset);
    EXPECT_EQ(errorOf([&] { dyn->SetIndex("CodeNumLig"); }), 3251);
}

TEST_F(RecordsetTest, BookmarksAndClonesReturnToARecord)
{
    auto rs = db->OpenRecordset("Ligne");
    rs->MoveNext();
    rs->MoveNext();
    const QByteArray mark = rs->Bookmark();
    rs->MoveFirst();
    rs->SetBookmark(mark);
    EXPECT_EQ(rs->Fields("Libelle").Value().asString(), "c1");
    auto clone = rs->Clone();
    clone->SetBookmark(mark);
    EXPECT_EQ(clone->Fields("Libelle").Value().asString(), "c1");
    clone->MoveNext();
    EXPECT_EQ(clone->Fields("Libelle").Value().asString(), "b1");
}

TEST_F(RecordsetTest, NoCurrentRecordAndMissingFieldsRaiseTheirErrors)
{
    createTable(*db, "Vide", {{"Code", dbText, 5}});
    auto empty = db->OpenRecordset("Vide");
    EXPECT_TRUE(empty->BOF());
    EXPECT_TRUE(empty->EOF());
    EXPECT_EQ(errorOf([&] { empty->MoveFirst(); }), 3021);
    EXPECT_EQ(errorOf([&] { empty->Fields("Code").Value(); }), 3021);
    auto rs = db->OpenRecordset("Ligne");
    EXPECT_EQ(errorOf([&] { rs->Fields("Absent"); }), 3265);
    rs->MoveLast();
    rs->MoveNext();
    EXPECT_TRUE(rs->EOF());
    EXPECT_EQ(errorOf([&] { rs->Fields("Code").Value(); }), 3021);
    EXPECT_EQ(errorOf([&] { rs->MoveNext(); }), 3021);
    EXPECT_EQ(errorOf([&] { db->OpenRecordset("Absente"); }), 3078);
}

TEST_F(RecordsetTest, DeleteLeavesTheWalkOnTheNextRecord)
{
    auto rs = db->OpenRecordset("Ligne");
    rs->MoveNext(); // a1
    rs->Delete();
    EXPECT_EQ(errorOf([&] { rs->Fields("Code").Value(); }), 3167);
    rs->MoveNext();
    EXPECT_EQ(rs->Fields("Libelle").Value().asString(), "c1");
    EXPECT_EQ(rs->RecordCount(), 4);
}

TEST_F(RecordsetTest, EditChangesTheStoredRecord)
{
    auto rs = db->OpenRecordset("Ligne");
    rs->SetIndex("CodeNumLig");
    rs->Seek("=", {"C", 1});
    rs->Edit();
    rs->Fields("Libelle").SetValue("changé");
    rs->Update();
    auto check = db->OpenRecordset("Ligne");
    check->SetIndex("CodeNumLig");
    check->Seek("=", {"C", 1});
    EXPECT_EQ(check->Fields("Libelle").Value().asString(), QString::fromUtf8("changé"));
    EXPECT_EQ(errorOf([&] { check->Fields("Libelle").SetValue("x"); }), 3020);
}

} // namespace

TEST_F(RecordsetTest, NamesAskedForAgainInTheSameStringsFindTheirFields)
{
    // More fields than the names a collection keeps in mind at once.
    std::vector<QByteArray> spelled;
    for (int i = 0; i < 100; ++i)
        spelled.push_back("F" + QByteArray::number(i));
    std::vector<FieldSpec> specs;
    for (const QByteArray &name : spelled)
        specs.push_back({name.constData(), dbLong});
    createTable(*db, "Large", specs);
    QStringList names;
    for (const QByteArray &name : spelled)
        names << QString::fromLatin1(name);
    auto rs = db->OpenRecordset("Large");
    rs->AddNew();
    for (int pass = 0; pass < 3; ++pass)
        for (int i = 0; i < names.size(); ++i)
            rs->Fields(names[i]).SetValue(qint32(pass * 1000 + i));
    for (int i = 0; i < names.size(); ++i)
        EXPECT_EQ(rs->Fields(names[i]).Value(), Variant(qint32(2000 + i))) << i;

    // A string changed after it was used finds the field of its new text.
    QString name = QString::fromLatin1("F1");
    EXPECT_EQ(rs->Fields(name).Name(), "F1");
    name[1] = QLatin1Char('2');
    EXPECT_EQ(rs->Fields(name).Name(), "F2");
    // Strings made for each call, whose text may come where the last one's was.
    for (int k = 0; k < 20; ++k) {
        const QString made = QString::fromLatin1(k % 2 ? "F3" : "F4");
        EXPECT_EQ(rs->Fields(made).Name(), made);
    }
    // Raw data, whose characters change under the same place.
    QChar raw[2] = {QLatin1Char('F'), QLatin1Char('5')};
    EXPECT_EQ(rs->Fields(QString::fromRawData(raw, 2)).Name(), "F5");
    raw[1] = QLatin1Char('6');
    EXPECT_EQ(rs->Fields(QString::fromRawData(raw, 2)).Name(), "F6");
}

TEST_F(RecordsetTest, RecordsetsOfOneTableWalkOnTheirOwnAsOthersOpenAndClose)
{
    auto first = db->OpenRecordset("Ligne");
    first->MoveNext();
    {
        auto second = db->OpenRecordset("Ligne");
        second->MoveNext();
        second->MoveNext();
        EXPECT_EQ(second->Fields("Libelle").Value().asString(), "c1");
    }
    // A recordset opened after another closed starts at the first record, with no trace of it.
    auto third = db->OpenRecordset("Ligne");
    EXPECT_EQ(walk(*third), QStringList({"b2", "a1", "c1", "b1", "a3"}));
    EXPECT_EQ(walk(*first), QStringList({"a1", "c1", "b1", "a3"}));
    third->SetIndex("CodeNumLig");
    third->Seek(">=", {"B"});
    auto fourth = db->OpenRecordset("Ligne");
    fourth->SetIndex("CodeNumLig");
    fourth->Seek(">=", {"C"});
    third->Close();
    EXPECT_EQ(walk(*fourth), QStringList({"c1"}));
}

TEST_F(RecordsetTest, ATableDroppedAndMadeAgainIsReadAfresh)
{
    db->OpenRecordset("Ligne")->MoveNext();
    db->TableDefs().Delete("Ligne");
    createTable(*db, "Ligne",
                {{"Code", dbText, 8, true}, {"NumLig", dbInteger, 0, true},
                 {"Libelle", dbText, 20}});
    EXPECT_TRUE(db->OpenRecordset("Ligne")->EOF());
    {
        auto rs = db->OpenRecordset("Ligne");
        rs->AddNew();
        rs->Fields("Code").SetValue(QStringLiteral("Z"));
        rs->Fields("NumLig").SetValue(1);
        rs->Fields("Libelle").SetValue(QStringLiteral("z1"));
        rs->Update();
    }
    EXPECT_EQ(walk(*db->OpenRecordset("Ligne")), QStringList({"z1"}));
    // A field added to the table shows in the next recordset.
    TableDef &def = db->TableDefs()("Ligne");
    def.Fields().Append(def.CreateField("Prix", dbDouble));
    auto wider = db->OpenRecordset("Ligne");
    EXPECT_EQ(wider->Fields().Count(), 4);
    EXPECT_TRUE(wider->Fields("prix").Value().isNull());
}

TEST_F(RecordsetTest, FieldsAreFoundByNameWithoutRegardToCase)
{
    createTable(*db, "Tarif", {{"Qté", dbDouble}, {"PrixÉco", dbDouble}, {"Code", dbText, 8}});
    {
        auto rs = db->OpenRecordset("Tarif");
        rs->AddNew();
        rs->Fields("Qté").SetValue(2.5);
        rs->Fields("PrixÉco").SetValue(7.0);
        rs->Fields("Code").SetValue("T1");
        rs->Update();
    }
    struct Case {
        const char *name;
        int ordinal; // -1: no such field
    };
    const std::vector<Case> cases = {
        {"Qté", 0},     {"QTÉ", 0},  {"qTé", 0},   {"prixéco", 1}, {"PRIXÉCO", 1},
        {"Code", 2},    {"cODE", 2}, {"Cod", -1},  {"Codes", -1},  {"Qte", -1},
        {"", -1},
    };
    auto table = db->OpenRecordset("Tarif");
    auto dynaset = db->OpenRecordset("SELECT Code AS Num, Qté, PrixÉco FROM Tarif", dbOpenDynaset);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromUtf8(c.name);
        EXPECT_EQ(table->Fields().Contains(name), c.ordinal >= 0);
        if (c.ordinal >= 0) {
            EXPECT_EQ(table->Fields(name).Name(), table->Fields(c.ordinal).Name());
            // A name written in the program's text answers alike, as often as it is asked.
            for (int again = 0; again < 3; ++again)
                EXPECT_EQ(table->Fields(c.name).Name(), table->Fields(c.ordinal).Name());
        } else {
            EXPECT_EQ(errorOf([&] { table->Fields(name); }), 3265);
            EXPECT_EQ(errorOf([&] { table->Fields(c.name); }), 3265);
        }
    }
    EXPECT_EQ(dynaset->Fields("num").Value().asString(), "T1");
    EXPECT_EQ(dynaset->Fields("qtÉ").Value().asDouble(), 2.5);
    EXPECT_FALSE(dynaset->Fields().Contains("Code"));
}
