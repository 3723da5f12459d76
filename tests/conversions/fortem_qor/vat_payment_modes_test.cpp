#include "conversions/fortem_qor/vat_payment_modes.h"

#include "fortem_qor_fixture.h"

#include "framework/dao_routines.h"
#include "platform/ini/private_profile.h"

#include <QFile>

namespace
{

using namespace fortem_qor_test;
using dao::dbBoolean;
using dao::dbDouble;
using dao::dbInteger;
using dao::dbText;
using fortem_qor::CopieModesReglement;
using fortem_qor::CopieTVA;

using Bar = std::vector<std::pair<qint32, qint32>>;

constexpr qint16 FortemanV2 = 5, FortemanV4 = 8;

struct Rate {
    qint16 code;
    const char *libelle;
    const char *compteF;
    const char *compteVenteF;
};

/// Contractor VAT rates beside the Vantor V9 ones; the source company folder holds its INI.
class CopieTVATest : public ContractorRun
{
protected:
    static constexpr qint16 Step = 3;
    std::vector<Rate> sourceRates = {{2, "Taux normal", "445712", "706110"},
                                     {0, "Exonéré", "", ""},
                                     {1, "Taux réduit", "445711", "706100"}};
    qint32 compteFSize = 9;

    CopieTVATest()
    {
        state.CheminOrigine = folder.file(QStringLiteral("Source/"));
        state.CodeOrigine = FortemanV4;
        state.VersionOrigine = 14000;
    }

    void build()
    {
        createTable(src(), "TVA",
                    {{"Code", dbInteger, 0, true},
                     {"Taux", dbDouble},
                     {"Libelle", dbText, 30, false, nullptr, true},
                     {"CompteF", dbText, 9, false, nullptr, true},
                     {"CompteVenteF", dbText, 9, false, nullptr, true}},
                    {{"Code", "Code", true}});
        createTable(dst(), "TVA",
                    {{"Code", dbInteger, 0, true},
                     {"Taux", dbDouble},
                     {"Libelle", dbText, 30, false, nullptr, true},
                     {"CompteF", dbText, compteFSize, false, nullptr, true}},
                    {{"Code", "Code", true}, {"Libelle", "Libelle", false, true}});
        auto rs = src().OpenRecordset("TVA");
        for (const Rate &r : sourceRates) {
            rs->AddNew();
            rs->Fields("Code").SetValue(r.code);
            rs->Fields("Taux").SetValue(double(r.code) * 10);
            rs->Fields("Libelle").SetValue(QString::fromUtf8(r.libelle));
            rs->Fields("CompteF").SetValue(QString::fromUtf8(r.compteF));
            rs->Fields("CompteVenteF").SetValue(QString::fromUtf8(r.compteVenteF));
            rs->Update();
        }
        rs->Close();
        state.TabEtapes[Step].NbTot = qint32(sourceRates.size());
        openSourceReadOnly();
    }
    bool run() { return CopieTVA(Step, src(), dst(), state); }

    void writeSourceIni(const QString &name, const QByteArray &bytes)
    {
        QFile f(state.CheminOrigine + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    /// The default VAT code of the staged company INI; none when the key is missing.
    std::optional<QString> stagedDefaultCode() const
    {
        QString out;
        ini::GetPrivateProfileString("TVA", "Code par défaut", "<none>", out, 500,
                                     state.RepTravailQor + "Ste.Ini");
        if (out == "<none>")
            return std::nullopt;
        return out;
    }
    /// "code:libelle:compteF" of every destination rate, by code.
    QStringList rates()
    {
        QStringList list;
        auto rs = dst().OpenRecordset("SELECT * FROM TVA ORDER BY Code");
        for (; !rs->EOF(); rs->MoveNext())
            list << runtime::CStr(rs->Fields("Code").Value()) + ":" +
                        runtime::CStr(rs->Fields("Libelle").Value()) + ":" +
                        runtime::CStr(framework::ValeurChamp(*rs, Variant("CompteF")));
        return list;
    }
};

TEST_F(CopieTVATest, MergesTheRatesAboveZeroByCodeAndCountsTheExemptRate)
{
    build();
    dst().Execute("INSERT INTO TVA (Code, Taux, Libelle, CompteF) VALUES (2, 19.6, 'Ancien', "
                  "'445000')");
    dst().Execute("INSERT INTO TVA (Code, Libelle) VALUES (7, 'Propre au modèle')");
    writeSourceIni("Ste.Ini.txt", "[TVA]\r\nCode par d\xE9"
                                  "faut=2\r\n");

    EXPECT_TRUE(run());
    EXPECT_TRUE(box.shown.empty());
    // Code 2 is overwritten in place, code 0 is left out, the template's own rate stays.
    EXPECT_EQ(rates(),
              QStringList({"1:Taux réduit:706100", "2:Taux normal:706110", "7:Propre au modèle:"}));
    EXPECT_EQ(state.TabEtapes[Step].NbConv, 3);
    EXPECT_EQ(menu.bar, (Bar{{0, 3}, {1, 3}, {2, 3}}));
    EXPECT_EQ(stagedDefaultCode(), QStringLiteral("2"));
}

TEST_F(CopieTVATest, TakesTheSalesAccountFromItsOwnFieldFromVersion14000)
{
    const struct {
        qint32 version;
        QStringList expected;
    } cases[] = {
        {13999, {"1:Taux réduit:445711", "2:Taux normal:445712"}},
        {14000, {"1:Taux réduit:706100", "2:Taux normal:706110"}},
    };
    build();
    for (const auto &c : cases) {
        dst().Execute("DELETE * FROM TVA");
        state.VersionOrigine = c.version;
        EXPECT_TRUE(run()) << c.version;
        EXPECT_EQ(rates(), c.expected) << c.version;
    }
    EXPECT_TRUE(box.shown.empty());
}

TEST_F(CopieTVATest, CarriesTheDefaultCodeOfTheEditionsOwnIni)
{
    const struct {
        const char *name;
        qint16 edition;
        const char *file;
        QByteArray content;
        QString expected;
    } cases[] = {
        {"Ste.Ini before Forteman V4", FortemanV2, "Ste.Ini",
         "[TVA]\r\nCode par d\xE9"
         "faut=3\r\n",
         "3"},
        {"Ste.Ini.txt from Forteman V4", FortemanV4, "ste.ini.txt",
         "[tva]\r\nCode par d\xE9"
         "faut= 1 \r\n",
         "1"},
        {"the other edition's INI is not read", FortemanV4, "Ste.Ini",
         "[TVA]\r\nCode par d\xE9"
         "faut=3\r\n",
         "0"},
        {"no section TVA", FortemanV2, "Ste.Ini", "[Facture]\r\nDernier code=12\r\n", "0"},
        {"no INI at all", FortemanV4, nullptr, {}, "0"},
        {"a value cut to 49 characters", FortemanV4, "Ste.Ini.txt",
         "[TVA]\r\nCode par d\xE9"
         "faut=" +
             QByteArray(60, 'x') + "\r\n",
         QString(49, 'x')},
    };
    build();
    for (const auto &c : cases) {
        QFile::remove(state.CheminOrigine + "Ste.Ini");
        QFile::remove(state.CheminOrigine + "ste.ini.txt");
        QFile::remove(state.RepTravailQor + "Ste.Ini");
        if (c.file)
            writeSourceIni(QString::fromUtf8(c.file), c.content);
        state.CodeOrigine = c.edition;
        EXPECT_TRUE(run()) << c.name;
        EXPECT_EQ(stagedDefaultCode(), c.expected) << c.name;
    }
    EXPECT_TRUE(box.shown.empty());
}

TEST_F(CopieTVATest, ASourceWithoutRatesAboveZeroCountsNothingAndStillCarriesTheCode)
{
    sourceRates = {{0, "Exonéré", "", ""}, {-1, "Négatif", "", ""}};
    build();
    EXPECT_TRUE(run());
    EXPECT_TRUE(rates().isEmpty());
    EXPECT_EQ(state.TabEtapes[Step].NbConv, 0);
    EXPECT_EQ(menu.bar, (Bar{{0, 2}}));
    EXPECT_EQ(stagedDefaultCode(), QStringLiteral("0"));
    EXPECT_TRUE(box.shown.empty());
}

TEST_F(CopieTVATest, AStopKeepsTheRatesWrittenAndStillCarriesTheCode)
{
    build();
    menu.stopAt = 2; // the first rate written
    EXPECT_TRUE(run());
    EXPECT_EQ(rates(), QStringList({"1:Taux réduit:706100"}));
    EXPECT_EQ(stagedDefaultCode(), QStringLiteral("0"));
}

TEST_F(CopieTVATest, ARateRefusedAsADuplicateIsSkippedUncounted)
{
    build();
    // A template rate of another code with the label of source rate 1 (unique label index).
    dst().Execute("INSERT INTO TVA (Code, Libelle) VALUES (9, 'Taux réduit')");
    EXPECT_TRUE(run());
    EXPECT_TRUE(box.shown.empty());
    EXPECT_EQ(rates(), QStringList({"2:Taux normal:706110", "9:Taux réduit:"}));
    EXPECT_EQ(state.TabEtapes[Step].NbConv, 2);
    EXPECT_EQ(menu.bar.back(), (std::pair<qint32, qint32>{2, 3}));
}

enum class TVAFailure { DestinationMissing, AccountTooLong, IniNotWritable };

void PrintTo(TVAFailure f, std::ostream *os)
{
    switch (f) {
    case TVAFailure::DestinationMissing: *os << "destination table missing"; break;
    case TVAFailure::AccountTooLong: *os << "account too long"; break;
    case TVAFailure::IniNotWritable: *os << "INI not writable"; break;
    }
}

class CopieTVAFailure : public CopieTVATest, public testing::WithParamInterface<TVAFailure>
{
};

TEST_P(CopieTVAFailure, IsShownAndTheDefaultCodeIsNotCarried)
{
    compteFSize = 3;
    sourceRates = {{1, "Taux réduit", "", "706"}, {2, "Taux normal", "", "706"}};
    QStringList expected = {"1:Taux réduit:706", "2:Taux normal:706"};
    if (GetParam() == TVAFailure::AccountTooLong) {
        sourceRates[1].compteVenteF = "7061";
        expected = {"1:Taux réduit:706"};
    }
    build();
    writeSourceIni("Ste.Ini.txt", "[TVA]\r\nCode par d\xE9"
                                  "faut=2\r\n");
    if (GetParam() == TVAFailure::DestinationMissing)
        dst().TableDefs().Delete("TVA");
    if (GetParam() == TVAFailure::IniNotWritable) {
        ASSERT_TRUE(QDir().mkpath(state.RepTravailQor + "Ste.Ini"));
    }

    EXPECT_FALSE(run());
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].title, QStringLiteral("Copie TVA"));
    EXPECT_TRUE(box.shown[0].text.startsWith("!#Erreur "));
    EXPECT_EQ(stagedDefaultCode(), std::nullopt);
    if (GetParam() != TVAFailure::DestinationMissing) {
        EXPECT_EQ(rates(), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(CopieTVA, CopieTVAFailure,
                         testing::Values(TVAFailure::DestinationMissing, TVAFailure::AccountTooLong,
                                         TVAFailure::IniNotWritable),
                         [](const auto &info) {
                             switch (info.param) {
                             case TVAFailure::DestinationMissing: return "DestinationMissing";
                             case TVAFailure::AccountTooLong: return "AccountTooLong";
                             case TVAFailure::IniNotWritable: return "IniNotWritable";
                             }
                             return "";
                         });

/// Payment modes of the financial module with their lines, in both bases.
class CopieModesReglementTest : public ContractorRun
{
protected:
    static constexpr qint16 Step = 4;

    CopieModesReglementTest()
    {
        for (dao::Database *db : {&src(), &dst()}) {
            codeTable(*db, "FinancModeReg");
            createTable(*db, "FinancModeRegLig",
                        {{"Code", dbText, 5, true},
                         {"NumLig", dbInteger, 0, true},
                         {"Pour", dbDouble},
                         {"MoisEntier", dbBoolean}},
                        {{"CodeLig", "Code;NumLig", true}});
        }
    }
    static void addLines(dao::Database &db, const QString &code, std::initializer_list<int> lines)
    {
        auto rs = db.OpenRecordset("FinancModeRegLig");
        for (int numLig : lines) {
            rs->AddNew();
            rs->Fields("Code").SetValue(code);
            rs->Fields("NumLig").SetValue(qint16(numLig));
            rs->Fields("Pour").SetValue(100.0 / numLig);
            rs->Fields("MoisEntier").SetValue(numLig % 2 == 0);
            rs->Update();
        }
    }
    void build(const QStringList &modes)
    {
        addCodes(src(), "FinancModeReg", modes);
        state.TabEtapes[Step].NbTot = qint32(modes.size());
        openSourceReadOnly();
    }
    bool run() { return CopieModesReglement(Step, src(), dst(), state); }
    /// "code/numLig/pour" of every destination line, in key order.
    QStringList lines()
    {
        QStringList list;
        auto rs = dst().OpenRecordset("SELECT * FROM FinancModeRegLig ORDER BY Code, NumLig");
        for (; !rs->EOF(); rs->MoveNext())
            list << runtime::CStr(rs->Fields("Code").Value()) + "/" +
                        runtime::CStr(rs->Fields("NumLig").Value()) + "/" +
                        runtime::CStr(rs->Fields("Pour").Value());
        return list;
    }
};

TEST_F(CopieModesReglementTest, CopiesEachModeWithItsOwnLines)
{
    // Stored out of key order; CHQ2 sorts right after CHQ's lines.
    addLines(src(), "CHQ2", {1});
    addLines(src(), "30FM", {2, 1});
    addLines(src(), "CHQ", {1});
    addLines(src(), "chq", {2}); // keys match without regard to case
    build({"CHQ", "30FM", "CHQ2", "ESP"});

    EXPECT_TRUE(run());
    EXPECT_TRUE(box.shown.empty());
    EXPECT_EQ(codes(dst(), "FinancModeReg"), QStringList({"30FM", "CHQ", "CHQ2", "ESP"}));
    EXPECT_EQ(dst()
                  .OpenRecordset("SELECT Libelle FROM FinancModeReg WHERE Code='ESP'")
                  ->Fields("Libelle")
                  .Value(),
              Variant(QStringLiteral("Libellé ESP")));
    EXPECT_EQ(lines(),
              QStringList({"30FM/1/100", "30FM/2/50", "CHQ/1/100", "chq/2/50", "CHQ2/1/100"}));
    // The mode without lines counts too.
    EXPECT_EQ(state.TabEtapes[Step].NbConv, 4);
    EXPECT_EQ(menu.bar, (Bar{{0, 4}, {1, 4}, {2, 4}, {3, 4}, {4, 4}}));
}

TEST_F(CopieModesReglementTest, ADuplicateLineEndsItsModesLinesAndLeavesTheModeUncounted)
{
    addLines(src(), "30FM", {1, 2, 3});
    addLines(src(), "CHQ", {1});
    addLines(dst(), "30FM", {2});
    dst().Execute("UPDATE FinancModeRegLig SET Pour = 7");
    build({"30FM", "CHQ"});

    EXPECT_TRUE(run());
    EXPECT_TRUE(box.shown.empty());
    EXPECT_EQ(codes(dst(), "FinancModeReg"), QStringList({"30FM", "CHQ"}));
    EXPECT_EQ(lines(), QStringList({"30FM/1/100", "30FM/2/7", "CHQ/1/100"}));
    EXPECT_EQ(state.TabEtapes[Step].NbConv, 1);
    EXPECT_EQ(menu.bar.back(), (std::pair<qint32, qint32>{2, 2}));
}

TEST_F(CopieModesReglementTest, ADuplicateModeIsSkippedWithItsLines)
{
    addLines(src(), "CHQ", {1});
    addLines(src(), "VIR", {1});
    addCodes(dst(), "FinancModeReg", {"CHQ"});
    build({"CHQ", "VIR"});

    EXPECT_TRUE(run());
    EXPECT_TRUE(box.shown.empty());
    EXPECT_EQ(lines(), QStringList({"VIR/1/100"}));
    EXPECT_EQ(state.TabEtapes[Step].NbConv, 1);
}

TEST_F(CopieModesReglementTest, AnEmptySourceFillsTheBarAndCountsNothing)
{
    addLines(src(), "CHQ", {1});
    build({});
    state.TabEtapes[Step].NbConv = 5;
    EXPECT_TRUE(run());
    EXPECT_EQ(count(dst(), "FinancModeRegLig"), 0);
    EXPECT_EQ(state.TabEtapes[Step].NbConv, 0);
    EXPECT_EQ(menu.bar, (Bar{{0, 0}, {1, 1}}));
}

TEST_F(CopieModesReglementTest, AStopLeavesTheLaterModesAndKeepsTheFirstWithItsLines)
{
    addLines(src(), "CHQ", {1, 2});
    addLines(src(), "VIR", {1});
    build({"CHQ", "VIR"});
    menu.stopAt = 1;
    EXPECT_TRUE(run());
    EXPECT_EQ(codes(dst(), "FinancModeReg"), QStringList({"CHQ"}));
    EXPECT_EQ(lines(), QStringList({"CHQ/1/100", "CHQ/2/50"}));
}

TEST_F(CopieModesReglementTest, AMissingLinesTableIsShownAndCopiesNothing)
{
    dst().TableDefs().Delete("FinancModeRegLig");
    build({"CHQ"});
    EXPECT_FALSE(run());
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].title, QStringLiteral("Copie Modes de règlement"));
    EXPECT_EQ(count(dst(), "FinancModeReg"), 0);
}

} // namespace
