#include "conversions/fortem_qor/company_settings.h"

#include "conversions/fortem_qor/vat_payment_modes.h"
#include "fortem_qor_fixture.h"
#include "support/full_disk.h"

#include <QFile>

#include <functional>

namespace
{

using namespace fortem_qor_test;
using dao::dbBoolean;
using dao::dbDouble;
using dao::dbText;
using fortem_qor::CopieRenseignements;

constexpr qint16 Step = 1;

QByteArray readBytes(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

struct Company {
    QString rs;
    double fgf;
    double ben;
    bool tvaEnc;
    double nhj;
};

/// A contractor company base beside the Vantor V9 one, with the template's data file.
class CopieRenseignementsTest : public ContractorRun
{
protected:
    bool sourceHasBenSST = false;
    bool destinationHasBenSST = false;
    std::vector<Company> companies = {{"Entreprise Dupré", 12.5, 20, true, 7.5},
                                      {"Seconde", 1, 2, false, 8}};
    bool withAccounting = true;
    bool withTemplate = true;

    void build()
    {
        std::vector<dao_test::FieldSpec> source = {{"Rs", dbText, 40, true},
                                                   {"FgF", dbDouble},
                                                   {"Ben", dbDouble},
                                                   {"TVAEnc", dbBoolean},
                                                   {"NHJ", dbDouble}};
        std::vector<dao_test::FieldSpec> destination = {
            {"Rs", dbText, 40, true}, {"FgDiv", dbDouble},  {"BenF", dbDouble},
            {"BenMO", dbDouble},      {"BenMat", dbDouble}, {"BenDiv", dbDouble},
            {"TVAEnc", dbBoolean},    {"RG", dbDouble}};
        if (sourceHasBenSST)
            source.push_back({"BenSST", dbDouble});
        if (destinationHasBenSST)
            destination.push_back({"BenSST", dbDouble});
        createTable(src(), "DefSte", source);
        createTable(dst(), "DefSte", destination);
        for (dao::Database *db : {&src(), &dst()})
            createTable(*db, "DefSteCompta",
                        {{"Rep", dbText, 60, false, nullptr, true},
                         {"Soc", dbText, 10, false, nullptr, true},
                         {"TypeFicTrans", dbText, 1},
                         {"CompteF", dbText, 9}});
        createTable(dst(), "DefStePaye", {{"Rep", dbText, 60}, {"Soc", dbText, 10}});
        std::vector<dao_test::FieldSpec> overtime = {{"HeuresParJour", dbDouble}};
        for (const char *f :
             {"Plafond1", "Plafond2", "Plafond3", "Plafond4", "Taux1", "Taux2", "Taux3", "Taux4"})
            overtime.push_back({f, dbDouble});
        createTable(dst(), "HeureSup", overtime);

        auto ste = src().OpenRecordset("DefSte");
        for (const Company &c : companies) {
            ste->AddNew();
            ste->Fields("Rs").SetValue(c.rs);
            ste->Fields("FgF").SetValue(c.fgf);
            ste->Fields("Ben").SetValue(c.ben);
            ste->Fields("TVAEnc").SetValue(c.tvaEnc);
            ste->Fields("NHJ").SetValue(c.nhj);
            ste->Update();
        }
        ste->Close();
        if (withAccounting)
            src().Execute("INSERT INTO DefSteCompta (Rep, Soc, TypeFicTrans, CompteF) VALUES "
                          "('C:\\COMPTA', 'SOC1', 'C', '706000')");
        // Left over from the template: each part starts from an empty table.
        dst().Execute("INSERT INTO DefSte (Rs) VALUES ('Modèle')");
        dst().Execute("INSERT INTO DefSteCompta (Rep) VALUES ('X')");
        dst().Execute("INSERT INTO DefStePaye (Rep) VALUES ('PAYE')");
        dst().Execute("INSERT INTO HeureSup (HeuresParJour) VALUES (1)");
        if (withTemplate)
            writeBytes(state.RepBaseQor + "tecmo.DAT",
                       "Soci\xE9t\xE9 mod\xE8le\r\nVersion de la base : 9.0.05\r\nFin\r\n");
        openSourceReadOnly();
    }
    bool run() { return CopieRenseignements(Step, src(), dst(), state); }
    Variant value(const QString &table, const QString &field)
    {
        return dst().OpenRecordset(table)->Fields(field).Value();
    }
    QString stagedIni() const { return state.RepTravailQor + "Ste.Ini"; }
};

TEST_F(CopieRenseignementsTest, ConvertsTheCompanyFromItsFirstRecord)
{
    build();
    state.TabEtapes[Step].NbTot = 2;
    EXPECT_TRUE(run());
    EXPECT_TRUE(box.shown.empty());

    EXPECT_EQ(count(dst(), "DefSte"), 1);
    const struct {
        const char *field;
        Variant expected;
    } company[] = {{"Rs", Variant(QStringLiteral("Entreprise Dupré"))},
                   {"FgDiv", Variant(12.5)},
                   {"BenF", Variant(20.0)},
                   {"BenMO", Variant(20.0)},
                   {"BenMat", Variant(20.0)},
                   {"BenDiv", Variant(20.0)},
                   {"TVAEnc", Variant(true)}};
    for (const auto &f : company)
        EXPECT_EQ(value("DefSte", f.field), f.expected) << f.field;

    EXPECT_EQ(count(dst(), "DefSteCompta"), 1);
    EXPECT_EQ(value("DefSteCompta", "Rep"), Variant(QString()));
    EXPECT_EQ(value("DefSteCompta", "Soc"), Variant(QString()));
    EXPECT_EQ(value("DefSteCompta", "TypeFicTrans"), Variant(QStringLiteral("F")));
    EXPECT_EQ(value("DefSteCompta", "CompteF"), Variant(QStringLiteral("706000")));
    EXPECT_EQ(count(dst(), "DefStePaye"), 0);

    EXPECT_EQ(count(dst(), "HeureSup"), 1);
    const struct {
        const char *field;
        double expected;
    } overtime[] = {{"HeuresParJour", 7.5}, {"Plafond1", 40}, {"Plafond2", 45},
                    {"Plafond3", 48},       {"Plafond4", 52}, {"Taux1", 25},
                    {"Taux2", 50},          {"Taux3", 75},    {"Taux4", 100}};
    for (const auto &f : overtime)
        EXPECT_EQ(value("HeureSup", f.field), Variant(f.expected)) << f.field;

    // The template's lines with the company's name first, in the suite's encoding.
    EXPECT_EQ(readBytes(state.RepTravailQor + "Ste.Dat"),
              QByteArray("Entreprise Dupr\xE9\r\nVersion de la base : 9.0.05\r\nFin\r\n"));
    EXPECT_EQ(readBytes(stagedIni()),
              QByteArray("[HeureSupplementaire]\r\nDernierJourSemaine= 5\r\n"));

    EXPECT_EQ(state.TabEtapes[Step].NbConv, 1);
    EXPECT_EQ(menu.bar, (std::vector<std::pair<qint32, qint32>>{{0, 2}, {1, 2}}));
}

struct MarginCase {
    bool source;
    bool destination;
    std::optional<double> expected;
};

void PrintTo(const MarginCase &c, std::ostream *os)
{
    *os << "BenSST " << (c.source ? "in" : "not in") << " the source, "
        << (c.destination ? "in" : "not in") << " the destination";
}

class SubcontractingMargin : public CopieRenseignementsTest,
                             public testing::WithParamInterface<MarginCase>
{
};

TEST_P(SubcontractingMargin, IsCarriedOnlyWhereBothSidesHaveIt)
{
    sourceHasBenSST = GetParam().source;
    destinationHasBenSST = GetParam().destination;
    build();
    EXPECT_TRUE(run());
    EXPECT_TRUE(box.shown.empty());
    if (GetParam().expected) {
        EXPECT_EQ(value("DefSte", "BenSST"), Variant(*GetParam().expected));
    }
}

INSTANTIATE_TEST_SUITE_P(CopieRenseignements, SubcontractingMargin,
                         testing::Values(MarginCase{false, false, {}},
                                         MarginCase{false, true, 20.0},
                                         MarginCase{true, false, {}}),
                         [](const auto &info) {
                             return std::string(info.param.source ? "InSource" : "NotInSource") +
                                    (info.param.destination ? "InDestination" : "NotInDestination");
                         });

TEST_F(CopieRenseignementsTest, LeavesTheAccountingSettingsEmptyWhenTheSourceHasNone)
{
    withAccounting = false;
    build();
    EXPECT_TRUE(run());
    EXPECT_EQ(count(dst(), "DefSteCompta"), 0);
    EXPECT_EQ(count(dst(), "HeureSup"), 1);
}

TEST_F(CopieRenseignementsTest, AFullDiskRaises61AndLeavesTheCompanyFilesAsTheyWere)
{
    build();
    // The overtime table lies elsewhere, so that only the company's files meet the full disk.
    const QString ailleurs = folder.file("Ailleurs");
    ASSERT_TRUE(QDir().mkpath(ailleurs));
    auto autre = dao::DBEngine().Workspaces(0).CreateDatabase(ailleurs + "/Tecmo.mdb");
    createTable(*autre, "HeureSup",
                {{"HeuresParJour", dbDouble},
                 {"Plafond1", dbDouble},
                 {"Plafond2", dbDouble},
                 {"Plafond3", dbDouble},
                 {"Plafond4", dbDouble},
                 {"Taux1", dbDouble},
                 {"Taux2", dbDouble},
                 {"Taux3", dbDouble},
                 {"Taux4", dbDouble}});
    const QString iniSource = folder.file("Source/Ste.Ini.txt");
    writeBytes(iniSource, "[TVA]\r\nCode par d\xE9"
                          "faut=2\r\n");
    const QByteArray steDat = "Ancienne\r\nVersion de la base : 9.0.04\r\n";
    const QByteArray steIni = "[Facture]\r\nDernier code=F000123\r\n";
    writeBytes(state.RepTravailQor + "Ste.Dat", steDat);
    writeBytes(stagedIni(), steIni);

    const struct {
        const char *what;
        std::function<void()> call;
    } cases[] = {
        {"Ste.Dat", [&] { fortem_qor::EcritSteDatVantor(state, QStringLiteral("Dupré")); }},
        {"overtime week", [&] { fortem_qor::EcritHeuresSupVantor(src(), *autre, state); }},
        {"default VAT code", [&] { fortem_qor::CopieCodeTVAParDefaut(iniSource, state); }},
    };
    for (const auto &c : cases) {
        testing_support::FullDisk disk(state.RepTravailQor, 0);
        try {
            c.call();
            ADD_FAILURE() << c.what << ": no error";
        } catch (const runtime::Error &e) {
            EXPECT_EQ(e.number(), 61) << c.what;
        }
    }
    EXPECT_EQ(readBytes(state.RepTravailQor + "Ste.Dat"), steDat);
    EXPECT_EQ(readBytes(stagedIni()), steIni);
    autre->Close();
}

struct FailureCase {
    bool emptySource;
    bool withTemplate;
    qint32 companyRecords; // left in the destination
};

void PrintTo(const FailureCase &c, std::ostream *os)
{
    *os << (c.emptySource ? "company record missing" : "template missing");
}

class CompanySettingsFailure : public CopieRenseignementsTest,
                               public testing::WithParamInterface<FailureCase>
{
};

TEST_P(CompanySettingsFailure, IsShownAndLeavesTheLaterPartsUndone)
{
    if (GetParam().emptySource)
        companies.clear();
    withTemplate = GetParam().withTemplate;
    build();
    EXPECT_FALSE(run());
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].title, QStringLiteral("Copie Renseignements généraux"));
    EXPECT_EQ(count(dst(), "DefSte"), GetParam().companyRecords);
    EXPECT_EQ(count(dst(), "DefStePaye"), 1);
    EXPECT_EQ(count(dst(), "HeureSup"), 1);
    EXPECT_FALSE(QFile::exists(stagedIni()));
    EXPECT_EQ(state.TabEtapes[Step].NbConv, 0);
}

INSTANTIATE_TEST_SUITE_P(CopieRenseignements, CompanySettingsFailure,
                         testing::Values(FailureCase{true, true, 0}, FailureCase{false, false, 1}),
                         [](const auto &info) {
                             return std::string(info.param.emptySource ? "CompanyRecordMissing"
                                                                       : "TemplateMissing");
                         });

} // namespace
