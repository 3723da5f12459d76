#include "toolkit/user_fields.h"

#include "toolkit_fixture.h"

namespace
{

using namespace toolkit_test;
using dao::dbBoolean;
using dao::dbDate;
using dao::dbDouble;
using dao::dbLong;
using dao::dbText;
using toolkit::CopieChampsSupplementaires;

struct UserField {
    QString name;
    int type = dbText;
    qint32 size = 20;
    bool allowZeroLength = true;
    QString defaultValue;
    bool required = false;
    QString mark = QStringLiteral("Supplement"); // the property that marks it
    QStringList without;                         // descriptive properties it lacks
};

class CopieChampsSupplementairesTest : public TwoBases
{
protected:
    void SetUp() override { makeTables(); }

    /// The source table and its destination, made afresh.
    void makeTables()
    {
        if (src->TableDefs().Contains("Client"))
            src->TableDefs().Delete("Client");
        if (dst->TableDefs().Contains("ClientDef"))
            dst->TableDefs().Delete("ClientDef");
        createTable(*src, "Client", {{"Code", dbText, 8}, {"Nom", dbText, 40}});
        createTable(*dst, "ClientDef", {{"Code", dbText, 8}, {"Nom", dbText, 40}});
    }

    void addUserField(const UserField &u)
    {
        dao::TableDef &t = src->TableDefs()("Client");
        auto f = t.CreateField(u.name, u.type, u.size);
        f->SetAllowZeroLength(u.allowZeroLength);
        if (!u.defaultValue.isEmpty())
            f->SetDefaultValue(u.defaultValue);
        f->SetRequired(u.required);
        t.Fields().Append(std::move(f));
        dao::Field &added = t.Fields(u.name);
        const struct {
            const char *name;
            int type;
            Variant value;
        } props[] = {
            {"NomClair", dbText, Variant(QStringLiteral("Clair ") + u.name)},
            {"ORVFormat", dbText, Variant("@")},
            {"FormatSaisie", dbText, Variant(QStringLiteral("Saisie ") + u.name)},
        };
        for (const auto &p : props)
            if (!u.without.contains(QString::fromLatin1(p.name)))
                added.Properties().Append(added.CreateProperty(p.name, p.type, p.value));
        if (!u.mark.isEmpty())
            added.Properties().Append(added.CreateProperty(u.mark, dbBoolean, false));
    }
    void addUserFields(int count)
    {
        for (int i = 1; i <= count; ++i)
            addUserField({QStringLiteral("Champ%1").arg(i)});
    }

    qint16 copy(qint16 start = 0)
    {
        auto rs = src->OpenRecordset("Client");
        return CopieChampsSupplementaires(*rs, *dst, QStringLiteral("ClientDef"), start);
    }
    QStringList destinationFields()
    {
        QStringList names;
        dao::FieldsCollection &fields = dst->TableDefs()("ClientDef").Fields();
        for (int i = 0; i < fields.Count(); ++i)
            names << fields[i].Name();
        return names;
    }
};

TEST_F(CopieChampsSupplementairesTest, RecreatesTheFieldWithItsRulesAndProperties)
{
    addUserField({"Remarque", dbText, 30, true, "\"RAS\"", true});
    addUserField({"Relance", dbDate, 0, false});
    addUserField({"Taux", dbDouble, 0, false, "5"});
    addUserField({"Visites", dbLong, 0, false, "", true});
    EXPECT_EQ(copy(), 4);

    ASSERT_EQ(destinationFields(),
              QStringList({"Code", "Nom", "Remarque", "Relance", "Taux", "Visites"}));
    dao::TableDef &t = dst->TableDefs()("ClientDef");
    const struct {
        const char *name;
        int type;
        qint32 size;
        bool allowZeroLength;
        const char *defaultValue;
        bool required;
    } cases[] = {
        {"Remarque", dbText, 30, true, "\"RAS\"", true},
        {"Relance", dbDate, 8, false, "", false},
        {"Taux", dbDouble, 8, false, "5", false},
        {"Visites", dbLong, 4, false, "", true},
    };
    for (const auto &c : cases) {
        dao::Field &f = t.Fields(c.name);
        EXPECT_EQ(f.Type(), c.type) << c.name;
        EXPECT_EQ(f.Size(), c.size) << c.name;
        EXPECT_EQ(f.AllowZeroLength(), c.allowZeroLength) << c.name;
        EXPECT_EQ(f.DefaultValue(), c.defaultValue) << c.name;
        EXPECT_EQ(f.Required(), c.required) << c.name;
        dao::PropertiesCollection &p = f.Properties();
        EXPECT_EQ(p("NomClair").Value(), Variant(QStringLiteral("Clair ") + c.name)) << c.name;
        EXPECT_EQ(p("ORVFormat").Value(), Variant("@")) << c.name;
        EXPECT_EQ(p("FormatSaisie").Value(), Variant(QStringLiteral("Saisie ") + c.name)) << c.name;
        // Marked as added by users whatever the source said.
        EXPECT_EQ(p("Supplement").Value(), Variant(true)) << c.name;
        EXPECT_EQ(p("Supplement").Type(), dbBoolean) << c.name;
    }
    // A recordset opened afterwards sees the new fields.
    auto rs = dst->OpenRecordset("ClientDef");
    rs->AddNew();
    EXPECT_EQ(rs->Fields("Remarque").Value(), Variant("RAS"));
}

TEST_F(CopieChampsSupplementairesTest, CountsUpToTenFromTheStartingCount)
{
    const struct {
        qint16 start;
        int userFields;
        qint16 expected;
        int added;
    } cases[] = {
        {0, 0, 0, 0},    {4, 0, 4, 0},  {0, 3, 3, 3},   {0, 10, 10, 10},
        {0, 11, 10, 10}, {4, 8, 10, 6}, {10, 3, 10, 0}, {9, 1, 10, 1},
    };
    for (const auto &c : cases) {
        makeTables();
        addUserFields(c.userFields);
        EXPECT_EQ(copy(c.start), c.expected) << c.start << " + " << c.userFields;
        EXPECT_EQ(destinationFields().size(), 2 + c.added) << c.start << " + " << c.userFields;
    }
}

TEST_F(CopieChampsSupplementairesTest, ANameTheDestinationHasInAnyCaseIsCountedNotAdded)
{
    dao::TableDef &t = dst->TableDefs()("ClientDef");
    t.Fields().Append(t.CreateField("REMARQUE", dbText, 5));
    addUserField({"Remarque"});
    addUserField({"Relance", dbDate, 0, false});
    EXPECT_EQ(copy(), 2);
    EXPECT_EQ(destinationFields(), QStringList({"Code", "Nom", "REMARQUE", "Relance"}));
    dao::Field &kept = dst->TableDefs()("ClientDef").Fields("Remarque");
    EXPECT_EQ(kept.Size(), 5);
    EXPECT_FALSE(kept.Properties().Contains("Supplement"));
}

TEST_F(CopieChampsSupplementairesTest, OnlyTheExactMarkCounts)
{
    addUserField({"Champ1", dbText, 20, true, "", false, "supplement"});
    addUserField({"Champ2", dbText, 20, true, "", false, ""});
    addUserField({"Champ3"});
    EXPECT_EQ(copy(), 1);
    EXPECT_EQ(destinationFields(), QStringList({"Code", "Nom", "Champ3"}));
}

TEST_F(CopieChampsSupplementairesTest, ErrorsReachTheCallerWithTheDestinationUnchanged)
{
    for (const char *missing : {"NomClair", "ORVFormat", "FormatSaisie"}) {
        makeTables();
        addUserField({"Champ1"});
        addUserField({"Champ2", dbText, 20, true, "", false, "Supplement", {missing}});
        addUserField({"Champ3"});
        auto rs = src->OpenRecordset("Client");
        EXPECT_EQ(errorOf([&] { CopieChampsSupplementaires(*rs, *dst, "ClientDef"); }), 3270)
            << missing;
        EXPECT_EQ(destinationFields(), QStringList({"Code", "Nom", "Champ1"})) << missing;
        rs.reset();
    }

    // A destination table that does not exist fails only when there is a field to add.
    makeTables();
    auto rs = src->OpenRecordset("Client");
    EXPECT_EQ(CopieChampsSupplementaires(*rs, *dst, "Absente"), 0);
    rs.reset();
    addUserField({"Champ1"});
    rs = src->OpenRecordset("Client");
    EXPECT_EQ(errorOf([&] { CopieChampsSupplementaires(*rs, *dst, "Absente"); }), 3265);
}

} // namespace
