#include "editions/schema.h"

#include "platform/dao/dao.h"

#include <gtest/gtest.h>

#include <QHash>

namespace
{

using editions::ParseSchema;
using editions::Schema;
using editions::SchemaError;

// Two texts: "base" and "later", which includes it and adds to it.
const char *kBase = R"(# a comment
defaults natural
table Devis
field Code Text(8) required   # the document code
field Montant Double
field Polices Memo
field Date Date default=Date()
field Temps Double default=none
field Numero Long autoincrement
field Taux{1..3} Double
index Code Code primary
table ModeReglement before 13000
field Code Text(5)
table FinancModeReg since 13000
field Code Text(5)
field CompteVenteF Text(9) since 14000
property NomClair Text "Compte de vente"
defaults none
table Lien
field Piece Text(8) required zerolength
field TypePiece Text(1) zerolength default=F
field Montant Double required default=0
tableproperty NomClair Text " "
fieldproperty ORVFormat Text " "
fieldproperty Priorite Integer 7 ddl
)";

const char *kLater = R"(include base
defaults natural
extend Devis
field TransBL Boolean
table BL since 20005
field CodeFacture Text(8)
index Document CodeFacture
)";

Schema parse(const QString &text, qint32 version)
{
    const QHash<QString, QString> texts{{QStringLiteral("base"), QString::fromUtf8(kBase)},
                                        {QStringLiteral("later"), QString::fromUtf8(kLater)}};
    return ParseSchema(QStringLiteral("later"), text, version, [&](const QString &name) {
        if (!texts.contains(name))
            throw SchemaError("missing");
        return texts.value(name);
    });
}

TEST(SchemaText, ReadsTablesFieldsIndexesAndPropertiesInOrder)
{
    const Schema s = parse(QString::fromUtf8(kLater), 30000);
    QStringList tables;
    for (const auto &t : s.tables)
        tables << t.name;
    EXPECT_EQ(tables, QStringList({"Devis", "FinancModeReg", "Lien", "BL"}));

    const auto *devis = s.table("devis");
    ASSERT_TRUE(devis);
    QStringList fields;
    for (const auto &f : devis->fields)
        fields << f.name;
    // An extension's fields come after the table's own.
    EXPECT_EQ(fields, QStringList({"Code", "Montant", "Polices", "Date", "Temps", "Numero", "Taux1",
                                   "Taux2", "Taux3", "TransBL"}));

    struct Case {
        const char *table;
        const char *field;
        int type;
        int size;
        bool required;
        bool zeroLength;
        const char *defaultValue;
        int attributes;
    };
    const Case cases[] = {
        // Natural defaults: numbers and Booleans 0, texts "" and zero length, dates none.
        {"Devis", "Code", dao::dbText, 8, true, true, "\"\"", 0},
        {"Devis", "Montant", dao::dbDouble, 0, false, false, "0", 0},
        {"Devis", "Polices", dao::dbMemo, 0, false, true, "\"\"", 0},
        {"Devis", "Date", dao::dbDate, 0, false, false, "Date()", 0},
        {"Devis", "Temps", dao::dbDouble, 0, false, false, "", 0},
        {"Devis", "Numero", dao::dbLong, 0, false, false, "", dao::dbAutoIncrField},
        {"Devis", "Taux2", dao::dbDouble, 0, false, false, "0", 0},
        {"Devis", "TransBL", dao::dbBoolean, 0, false, false, "0", 0},
        // Under "defaults none" only what the line says.
        {"Lien", "Piece", dao::dbText, 8, true, true, "", 0},
        {"Lien", "TypePiece", dao::dbText, 1, false, true, "F", 0},
        {"Lien", "Montant", dao::dbDouble, 0, true, false, "0", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.table) + "." + c.field);
        const auto *f = s.table(c.table)->field(c.field);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->type, c.type);
        EXPECT_EQ(f->size, c.size);
        EXPECT_EQ(f->required, c.required);
        EXPECT_EQ(f->allowZeroLength, c.zeroLength);
        EXPECT_EQ(f->defaultValue, QString::fromUtf8(c.defaultValue));
        EXPECT_EQ(f->attributes, c.attributes);
    }

    const auto *code = devis->index("code");
    ASSERT_TRUE(code);
    EXPECT_TRUE(code->primary);
    EXPECT_EQ(code->fields, QStringList{"Code"});

    // A property line belongs to the field above it; fieldproperty to every field of the table.
    const auto *lien = s.table("Lien");
    ASSERT_EQ(lien->properties.size(), 1u);
    EXPECT_EQ(lien->properties[0].value, runtime::Variant(" "));
    for (const auto &f : lien->fields) {
        ASSERT_EQ(f.properties.size(), 2u) << f.name.toStdString();
        EXPECT_EQ(f.properties[0].name, "ORVFormat");
        EXPECT_EQ(f.properties[1].value, runtime::Variant(qint16(7)));
        EXPECT_TRUE(f.properties[1].ddl);
    }
}

TEST(SchemaText, SinceAndBeforeFollowTheDataVersion)
{
    struct Case {
        qint32 version;
        const char *name; // table or table.field
        bool present;
    };
    const Case cases[] = {
        {12999, "ModeReglement", true},
        {12999, "FinancModeReg", false},
        {13000, "ModeReglement", false},
        {13000, "FinancModeReg", true},
        {13999, "FinancModeReg.CompteVenteF", false},
        {14000, "FinancModeReg.CompteVenteF", true},
        {20004, "BL", false},
        {20005, "BL", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.version));
        const Schema s = parse(QString::fromUtf8(kLater), c.version);
        const QStringList parts = QString::fromUtf8(c.name).split('.');
        const auto *t = s.table(parts[0]);
        const bool present = parts.size() == 1 ? t != nullptr : t && t->field(parts[1]);
        EXPECT_EQ(present, c.present);
    }
    // A property of a field left out goes with it.
    const Schema old = parse(QString::fromUtf8(kLater), 13000);
    EXPECT_TRUE(old.table("FinancModeReg")->fields[0].properties.empty());
}

TEST(SchemaText, FaultsNameTheTextAndLine)
{
    struct Case {
        const char *text;
        const char *message;
    };
    const Case cases[] = {
        {"table T\nfield A Txt", "later.schema:2: unknown type \"Txt\""},
        {"table T\nfield A Text(300)", "later.schema:2: a text holds 1 to 255 characters"},
        {"table T\nfield A Long\nfield a Double", "later.schema:3: field \"a\" is defined twice"},
        {"table T\nfield A Long\ntable t", "later.schema:3: table \"t\" is defined twice"},
        {"extend Nowhere", "later.schema:1: no table \"Nowhere\" to extend"},
        {"table T\nfield A Long\nindex I A;B", "later.schema:3: index I names no field \"B\""},
        {"table T\nproperty P Text x", "later.schema:2: property follows no field"},
        {"field A Long", "later.schema:1: field, index and property lines belong to a table"},
        {"table T\nfield A Long sometimes", "later.schema:2: unknown field flag \"sometimes\""},
        {"table T since", "later.schema:1: since needs a data version"},
        {"include nothing", "later.schema:1: no schema named \"nothing\""},
        {"\n\ninclude base\nextend Devis\nfield Code Text(8)", "later.schema:5: field \"Code\""},
        {"tables T", "later.schema:1: unknown statement \"tables\""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        try {
            parse(QString::fromUtf8(c.text), 90000);
            ADD_FAILURE() << "no error";
        } catch (const SchemaError &e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST(SchemaText, EveryShippedSchemaReadsAtEveryVersionOfItsEdition)
{
    for (editions::Edition e : editions::AllEditions()) {
        const auto &info = editions::Info(e);
        for (qint32 v : {info.versionFrom, info.versionTo - 1}) {
            SCOPED_TRACE(info.schemaName.toStdString() + " at " + std::to_string(v));
            EXPECT_FALSE(editions::EditionSchema(e, v).tables.empty());
        }
    }
    EXPECT_EQ(editions::PrmEdtSchema().tables.size(), 1u);
    EXPECT_EQ(editions::DateSchema().tables.size(), 1u);
    EXPECT_THROW(editions::LoadSchema("nothing", 0), SchemaError);
}

} // namespace
