#include "conversions/fortem_qor/standard_texts.h"

#include "fortem_qor_fixture.h"

namespace
{

using namespace fortem_qor_test;
using dao::dbBoolean;
using dao::dbDouble;
using dao::dbInteger;
using dao::dbMemo;
using dao::dbText;
using fortem_qor::CopieAcomptes;
using fortem_qor::CopieTextesTypes;

using Bar = std::vector<std::pair<qint32, qint32>>;

/// Standard texts with their criteria and lines, in both bases.
class CopieTextesTypesTest : public ContractorRun
{
protected:
    static constexpr qint16 Step = 13;

    CopieTextesTypesTest()
    {
        for (dao::Database *db : {&src(), &dst()}) {
            codeTable(*db, "ElementTxtStd");
            std::vector<dao_test::FieldSpec> crit = {{"Code", dbText, 10, true}};
            for (const char *doc : {"Doc1", "Doc2", "Doc3", "Doc4", "Doc5", "Doc6", "Doc7"})
                crit.push_back({doc, dbBoolean});
            createTable(*db, "ElementTxtStdCrit", crit, {{"Code", "Code", true}});
            createTable(
                *db, "ElementTxtStdLig",
                {{"Code", dbText, 10, true}, {"NumLig", dbInteger, 0, true}, {"Texte", dbMemo}},
                {{"CodeNumLig", "Code;NumLig", true}});
        }
    }
    static void addCriteria(dao::Database &db, const QString &code, bool doc6, bool doc7)
    {
        auto rs = db.OpenRecordset("ElementTxtStdCrit");
        rs->AddNew();
        rs->Fields("Code").SetValue(code);
        rs->Fields("Doc1").SetValue(true);
        rs->Fields("Doc6").SetValue(doc6);
        rs->Fields("Doc7").SetValue(doc7);
        rs->Update();
    }
    static void addLine(dao::Database &db, const QString &code, qint16 numLig)
    {
        auto rs = db.OpenRecordset("ElementTxtStdLig");
        rs->AddNew();
        rs->Fields("Code").SetValue(code);
        rs->Fields("NumLig").SetValue(numLig);
        rs->Fields("Texte").SetValue(QStringLiteral("Ligne %1 de %2").arg(numLig).arg(code));
        rs->Update();
    }
    bool run(qint32 existing)
    {
        state.TabEtapes[Step].NbTot = existing;
        openSourceReadOnly();
        return CopieTextesTypes(Step, src(), dst(), state);
    }
    /// "code:doc1 doc6 doc7" of every destination criteria row, 1 for a set flag.
    QStringList criteria()
    {
        QStringList list;
        auto rs = dst().OpenRecordset("SELECT * FROM ElementTxtStdCrit ORDER BY Code");
        for (; !rs->EOF(); rs->MoveNext()) {
            QString flags;
            for (const char *doc : {"Doc1", "Doc6", "Doc7"})
                flags += runtime::CBool(rs->Fields(doc).Value()) ? '1' : '0';
            list << runtime::CStr(rs->Fields("Code").Value()) + ":" + flags;
        }
        return list;
    }
    QStringList textLines()
    {
        QStringList list;
        auto rs = dst().OpenRecordset("SELECT Texte FROM ElementTxtStdLig ORDER BY Code, NumLig");
        for (; !rs->EOF(); rs->MoveNext())
            list << runtime::CStr(rs->Fields("Texte").Value());
        return list;
    }
};

TEST_F(CopieTextesTypesTest, CopiesTheTextsThenTheirCriteriaWithKind6MovedTo7ThenTheirLines)
{
    addCodes(src(), "ElementTxtStd", {"T01", "T02", "T03"});
    addCriteria(src(), "T01", true, false);
    addCriteria(src(), "T02", false, true);
    addCriteria(src(), "T03", false, false);
    addLine(src(), "T01", 2);
    addLine(src(), "T01", 1);
    addLine(src(), "T02", 1);

    EXPECT_TRUE(run(3));
    EXPECT_TRUE(box.shown.empty());
    EXPECT_EQ(codes(dst(), "ElementTxtStd"), QStringList({"T01", "T02", "T03"}));
    EXPECT_EQ(criteria(), QStringList({"T01:101", "T02:101", "T03:100"}));
    EXPECT_EQ(textLines(), QStringList({"Ligne 1 de T01", "Ligne 2 de T01", "Ligne 1 de T02"}));
    // Only the texts count, and only they move the bar.
    EXPECT_EQ(state.TabEtapes[Step].NbConv, 3);
    EXPECT_EQ(menu.bar, (Bar{{0, 3}, {1, 3}, {2, 3}, {3, 3}}));
}

TEST_F(CopieTextesTypesTest, ASourceWithoutTextsCopiesNeitherCriteriaNorLines)
{
    addCriteria(src(), "T01", true, false);
    addLine(src(), "T01", 1);
    EXPECT_TRUE(run(0));
    EXPECT_EQ(count(dst(), "ElementTxtStdCrit"), 0);
    EXPECT_EQ(count(dst(), "ElementTxtStdLig"), 0);
    EXPECT_EQ(state.TabEtapes[Step].NbConv, 0);
    EXPECT_EQ(menu.bar, (Bar{{0, 0}, {1, 1}}));
}

TEST_F(CopieTextesTypesTest, DuplicatesAreSkippedAndTheRestCopied)
{
    addCodes(src(), "ElementTxtStd", {"T01", "T02"});
    addCodes(dst(), "ElementTxtStd", {"T01"});
    addCriteria(src(), "T01", false, false);
    addCriteria(src(), "T02", false, false);
    addCriteria(dst(), "T01", false, false);
    addLine(src(), "T01", 1);
    addLine(src(), "T01", 2);
    addLine(src(), "T02", 1);
    addLine(dst(), "T01", 1);

    EXPECT_TRUE(run(2));
    EXPECT_TRUE(box.shown.empty());
    EXPECT_EQ(codes(dst(), "ElementTxtStd"), QStringList({"T01", "T02"}));
    EXPECT_EQ(criteria(), QStringList({"T01:100", "T02:100"}));
    EXPECT_EQ(textLines(), QStringList({"Ligne 1 de T01", "Ligne 2 de T01", "Ligne 1 de T02"}));
    EXPECT_EQ(state.TabEtapes[Step].NbConv, 1);
    EXPECT_EQ(menu.bar.back(), (std::pair<qint32, qint32>{2, 2}));
}

TEST_F(CopieTextesTypesTest, AStopLeavesTheDependentRowsButStillMovesKind6)
{
    addCodes(src(), "ElementTxtStd", {"T01", "T02"});
    addCriteria(src(), "T01", true, false);
    addLine(src(), "T01", 1);
    // Left by an earlier run: the flags move over the whole destination table.
    addCriteria(dst(), "T09", true, false);
    menu.stopAt = 1;

    EXPECT_TRUE(run(2));
    EXPECT_EQ(codes(dst(), "ElementTxtStd"), QStringList({"T01"}));
    EXPECT_EQ(criteria(), QStringList({"T09:101"}));
    EXPECT_EQ(count(dst(), "ElementTxtStdLig"), 0);
}

TEST_F(CopieTextesTypesTest, AMissingTableIsShownAndNothingIsCopied)
{
    addCodes(src(), "ElementTxtStd", {"T01"});
    dst().TableDefs().Delete("ElementTxtStdLig");
    EXPECT_FALSE(run(1));
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].title, QStringLiteral("Copie Textes standards"));
    EXPECT_EQ(count(dst(), "ElementTxtStd"), 0);
}

/// Down payments with their associated documents, in both bases.
class CopieAcomptesTest : public ContractorRun
{
protected:
    static constexpr qint16 Step = 22;

    CopieAcomptesTest()
    {
        for (dao::Database *db : {&src(), &dst()}) {
            createTable(*db, "Acompte",
                        {{"Code", dbText, 8, true}, {"Libelle", dbText, 40}, {"Montant", dbDouble}},
                        {{"Code", "Code", true}});
            createTable(*db, "AcompteDocAsso",
                        {{"CodeAcompte", dbText, 8, true},
                         {"TypeDoc", dbText, 2, true},
                         {"CodeDoc", dbText, 8, true},
                         {"Montant", dbDouble}},
                        {{"AcompteDoc", "CodeAcompte;TypeDoc;CodeDoc", true}});
        }
    }
    void addDocument(const char *acompte, const char *type, const char *doc)
    {
        src().Execute(QStringLiteral("INSERT INTO AcompteDocAsso (CodeAcompte, TypeDoc, CodeDoc, "
                                     "Montant) VALUES ('%1', '%2', '%3', 10)")
                          .arg(acompte, type, doc));
    }
    bool run(qint32 existing)
    {
        state.TabEtapes[Step].NbTot = existing;
        openSourceReadOnly();
        return CopieAcomptes(Step, src(), dst(), state);
    }
    QStringList documents()
    {
        QStringList list;
        auto rs = dst().OpenRecordset("SELECT * FROM AcompteDocAsso ORDER BY CodeAcompte, CodeDoc");
        for (; !rs->EOF(); rs->MoveNext())
            list << runtime::CStr(rs->Fields("CodeAcompte").Value()) + "/" +
                        runtime::CStr(rs->Fields("TypeDoc").Value()) + "/" +
                        runtime::CStr(rs->Fields("CodeDoc").Value());
        return list;
    }
};

TEST_F(CopieAcomptesTest, CopiesTheDownPaymentsThenTheirDocumentsUncounted)
{
    src().Execute("INSERT INTO Acompte (Code, Libelle, Montant) VALUES ('AC001', 'Acompte 30 %', "
                  "358.8)");
    src().Execute("INSERT INTO Acompte (Code, Libelle, Montant) VALUES ('AC002', 'Solde', 10)");
    addDocument("AC001", "DE", "D0001");
    addDocument("AC001", "FC", "F0001");
    addDocument("AC002", "FC", "F0002");

    EXPECT_TRUE(run(2));
    EXPECT_TRUE(box.shown.empty());
    EXPECT_EQ(dst()
                  .OpenRecordset("SELECT Montant FROM Acompte WHERE Code='AC001'")
                  ->Fields("Montant")
                  .Value(),
              Variant(358.8));
    EXPECT_EQ(documents(), QStringList({"AC001/DE/D0001", "AC001/FC/F0001", "AC002/FC/F0002"}));
    EXPECT_EQ(state.TabEtapes[Step].NbConv, 2);
    EXPECT_EQ(menu.bar, (Bar{{0, 2}, {1, 2}, {2, 2}}));
}

TEST_F(CopieAcomptesTest, ASourceWithoutDownPaymentsCopiesNoDocuments)
{
    addDocument("AC001", "DE", "D0001");
    EXPECT_TRUE(run(0));
    EXPECT_TRUE(documents().isEmpty());
    EXPECT_EQ(state.TabEtapes[Step].NbConv, 0);
}

TEST_F(CopieAcomptesTest, AMissingDestinationTableIsShownUnderTheDownPaymentsTitle)
{
    src().Execute("INSERT INTO Acompte (Code) VALUES ('AC001')");
    dst().TableDefs().Delete("AcompteDocAsso");
    EXPECT_FALSE(run(1));
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].title, QStringLiteral("Copie Acomptes"));
    EXPECT_EQ(count(dst(), "Acompte"), 0);
}

TEST_F(CopieAcomptesTest, AnErrorOnADocumentIsShownAndKeepsTheDownPaymentsWritten)
{
    dao::TableDef &docs = dst().TableDefs()("AcompteDocAsso");
    auto sens = docs.CreateField("Sens", dbText, 1);
    sens->SetRequired(true);
    docs.Fields().Append(std::move(sens));
    src().Execute("INSERT INTO Acompte (Code) VALUES ('AC001')");
    addDocument("AC001", "DE", "D0001");

    EXPECT_FALSE(run(1));
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].title, QStringLiteral("Copie Acomptes"));
    EXPECT_EQ(count(dst(), "Acompte"), 1);
    EXPECT_TRUE(documents().isEmpty());
    EXPECT_EQ(state.TabEtapes[Step].NbConv, 1);
}

} // namespace
