#include "server_fixture.h"

#include "integration_server/document_line.h"
#include "platform/dao/dao.h"
#include "platform/runtime/errors.h"

using namespace integration_server;
using namespace server_test;
using runtime::Variant;

namespace
{

class DocumentLine : public ServerTest
{
protected:
    std::unique_ptr<dao::Database> db;

    /// A line table with the key, a few members' columns and no `Temps`.
    std::unique_ptr<dao::Recordset> table()
    {
        db = dao::DBEngine().Workspaces(0).CreateDatabase(folder.file(QStringLiteral("l.mdb")));
        auto def = db->CreateTableDef(QStringLiteral("FactureLigne"));
        def->Fields().Append(def->CreateField(QStringLiteral("Code"), dao::dbText, 8));
        def->Fields().Append(def->CreateField(QStringLiteral("NumLig"), dao::dbInteger));
        def->Fields().Append(def->CreateField(QStringLiteral("Type"), dao::dbText, 1));
        def->Fields().Append(def->CreateField(QStringLiteral("IdTranche"), dao::dbText, 2));
        def->Fields().Append(def->CreateField(QStringLiteral("Tva"), dao::dbByte));
        def->Fields().Append(def->CreateField(QStringLiteral("Pv"), dao::dbDouble));
        def->Fields().Append(def->CreateField(QStringLiteral("Compte"), dao::dbText, 9));
        def->Fields().Append(def->CreateField(QStringLiteral("Libelle"), dao::dbMemo));
        db->TableDefs().Append(std::move(def));
        return db->OpenRecordset(QStringLiteral("FactureLigne"));
    }
};

TEST_F(DocumentLine, ATableLackingColumnsTakesTheOthersAndNullsLeaveMembersAlone)
{
    auto rs = table();
    LigneDocument ligne;
    ligne.Type = QStringLiteral(" ");
    ligne.IdTranche = QStringLiteral("0 ");
    ligne.Tva = 2;
    ligne.Pv = 12.5;
    ligne.Temps = 3; // no column: skipped
    ligne.Compte = QStringLiteral("706000");
    ligne.Libelle = QStringLiteral("Pose");
    rs->AddNew();
    rs->Fields("Code").SetValue(QStringLiteral("F1"));
    rs->Fields("NumLig").SetValue(Variant(qint16(1)));
    EcritLigneDocument(*rs, ligne);
    rs->Update();
    // A row of Nulls.
    rs->AddNew();
    rs->Fields("Code").SetValue(QStringLiteral("F1"));
    rs->Fields("NumLig").SetValue(Variant(qint16(2)));
    rs->Update();

    rs->MoveFirst();
    EXPECT_EQ(rs->Fields("IdTranche").Value(), Variant(QStringLiteral("0")));
    EXPECT_EQ(rs->Fields("Type").Value(), Variant(QStringLiteral(" ")));
    EXPECT_EQ(rs->Fields("Compte").Value(), Variant(QStringLiteral("706000")));

    LigneDocument lue;
    lue.Temps = 7;
    LitLigneDocument(*rs, lue);
    EXPECT_EQ(lue.Tva, 2);
    EXPECT_EQ(lue.Pv, 12.5);
    EXPECT_EQ(lue.Libelle, QStringLiteral("Pose"));
    EXPECT_EQ(lue.Temps, 7); // missing column

    rs->MoveNext();
    LitLigneDocument(*rs, lue);
    EXPECT_EQ(lue.Compte, QStringLiteral("706000"));
    EXPECT_EQ(lue.Pv, 12.5);
}

TEST_F(DocumentLine, AValueAColumnRefusesRaises)
{
    auto rs = table();
    LigneDocument ligne;
    ligne.Type = QStringLiteral("FM"); // a column of one character
    rs->AddNew();
    EXPECT_THROW(EcritLigneDocument(*rs, ligne), runtime::Error);
}

TEST_F(DocumentLine, FixedLengthTextsKeepTheirFirstCharacters)
{
    LigneDocument ligne;
    ligne.CodeElem = QStringLiteral("0123456789ABCDEFGHIJKLMNO");
    ligne.Compte = QStringLiteral("7060000000");
    ligne.Unite = QStringLiteral("m2 ");
    ligne.FourSsTrait = QStringLiteral("FOURNISSEUR");
    ligne.IdTranche = QStringLiteral("012");
    EXPECT_EQ(ligne.CodeElem, QStringLiteral("0123456789ABCDEFGHIJ"));
    EXPECT_EQ(ligne.Compte, QStringLiteral("706000000"));
    EXPECT_EQ(ligne.Unite, QStringLiteral("m2 "));
    EXPECT_EQ(ligne.FourSsTrait, QStringLiteral("FOURNISS"));
    EXPECT_EQ(ligne.IdTranche, QStringLiteral("01"));
}

} // namespace
