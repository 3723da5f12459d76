#include "dao_fixture.h"

#include "platform/runtime/conversions.h"

using namespace dao;
using namespace dao_test;

namespace {

class DynasetTest : public DaoTest {
protected:
    std::unique_ptr<Database> db;

    void SetUp() override
    {
        db = create();
        createTable(*db, "ElementMvtStock",
                    {{"Code", dbText, 8, true}, {"Info", dbText, 40}, {"TypeMvt", dbText, 1},
                     {"Qte", dbDouble}, {"Le", dbDate}},
                    {{"Code", "Code", true, true}});
        auto rs = db->OpenRecordset("ElementMvtStock");
        const std::vector<std::tuple<const char *, const char *, const char *, double>> rows = {
            {"A", "Intervention [12]", "S", 1}, {"B", "Intervention [12]", "E", 2},
            {"C", "intervention [12]", "s", 3}, {"D", "Autre", "S", 4}};
        for (const auto &[code, info, type, qte] : rows) {
            rs->AddNew();
            rs->Fields("Code").SetValue(code);
            rs->Fields("Info").SetValue(info);
            rs->Fields("TypeMvt").SetValue(type);
            rs->Fields("Qte").SetValue(qte);
            rs->Fields("Le").SetValue(runtime::DateSerial(2024, 1, 1));
            rs->Update();
        }
    }
};

TEST_F(DynasetTest, SelectOverOneTableIsUpdatableWithExactCount)
{
    auto rs = db->OpenRecordset(
        "SELECT * FROM ELEMENTMVTSTOCK WHERE INFO = 'Intervention [12]' AND TYPEMVT = 'S'");
    EXPECT_EQ(rs->Type(), dbOpenDynaset);
    EXPECT_TRUE(rs->Updatable());
    EXPECT_EQ(rs->RecordCount(), 2); // text compares without regard to case
    EXPECT_EQ(rs->Fields("Le").Value().type(), runtime::VarType::Date);
    EXPECT_EQ(rs->Fields("Code").Value(), Variant("A"));

    rs->Delete();
    EXPECT_EQ(rs->RecordCount(), 1);
    rs->MoveNext();
    EXPECT_EQ(rs->Fields("Code").Value(), Variant("C"));
    rs->AddNew();
    rs->Fields("Code").SetValue("E");
    rs->Fields("Info").SetValue("Intervention [12]");
    rs->Fields("TypeMvt").SetValue("S");
    rs->Update();
    EXPECT_EQ(rs->RecordCount(), 2);
    rs->MoveLast();
    EXPECT_EQ(rs->Fields("Code").Value(), Variant("E"));

    auto table = db->OpenRecordset("ElementMvtStock");
    EXPECT_EQ(table->RecordCount(), 4);
}

TEST_F(DynasetTest, GroupedSelectIsReadOnlyAndBookmarksWork)
{
    auto rs = db->OpenRecordset("SELECT TypeMvt FROM ElementMvtStock GROUP BY TypeMvt");
    EXPECT_FALSE(rs->Updatable());
    EXPECT_EQ(rs->RecordCount(), 2); // "S" and "s" group together
    EXPECT_EQ(errorOf([&] { rs->AddNew(); }), 3027);
    const QByteArray first = rs->Bookmark();
    rs->MoveNext();
    rs->SetBookmark(first);
    EXPECT_EQ(rs->Fields(0).Value().asString().toUpper(), "E");
    auto clone = rs->Clone();
    clone->MoveFirst();
    EXPECT_EQ(clone->RecordCount(), 2);
}

TEST_F(DynasetTest, ExecuteRunsActionStatementsAndCountsThem)
{
    db->Execute("UPDATE ElementMvtStock SET ElementMvtStock.Qte = 0 WHERE TypeMvt = 's'");
    EXPECT_EQ(db->RecordsAffected(), 3);
    db->Execute("Delete * From ElementMvtStock WHERE Code = 'D'");
    EXPECT_EQ(db->RecordsAffected(), 1);
    EXPECT_EQ(errorOf([&] { db->Execute("SELECT * FROM ElementMvtStock"); }), 3065);
    EXPECT_EQ(errorOf([&] { db->Execute("DROP TABLE ElementMvtStock"); }), 3129);
    auto rs = db->OpenRecordset("SELECT Qte FROM ElementMvtStock WHERE Code = 'B'");
    EXPECT_EQ(rs->Fields("Qte").Value(), Variant(2.0));
    EXPECT_EQ(db->OpenRecordset("ElementMvtStock")->RecordCount(), 3);
}

} // namespace
