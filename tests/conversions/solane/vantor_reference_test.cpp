#include "conversions/solane/vantor_reference.h"

#include "craftsman_vantor_fixture.h"
#include "platform/files/cp1252.h"
#include "support/edition_printer.h"

namespace
{

using namespace solane_test;
using editions::Edition;
using solane::CopieClientsSolVantor;
using solane::CopieRenseignementsSolVantor;

QByteArray readBytes(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

class CopieRenseignementsSolVantorTest : public CraftsmanVantorRun
{
protected:
    static constexpr qint16 Step = 1;

    /// What the template holds before the step: each part starts from an empty table.
    void leftOvers()
    {
        addRow(dst(), "DefSte", {{"Rs", "Modèle"}});
        for (const char *rep : {"C:\\COMPTA", "D:\\COMPTA"})
            addRow(dst(), "DefSteCompta", {{"Rep", rep}, {"Soc", "S1"}, {"CompteF", "706000"}});
        addRow(dst(), "DefStePaye", {{"Rep", "PAYE"}});
        addRow(dst(), "HeureSup", {{"HeuresParJour", 1.0}});
    }
    bool run() { return CopieRenseignementsSolVantor(Step, src(), dst(), state); }
    Variant value(const QString &table, const QString &field)
    {
        return dst().OpenRecordset(table)->Fields(field).Value();
    }
    QString stagedIni() const { return state.RepTravailQor + "Ste.Ini"; }
};

class CompanyOfEachEdition : public CopieRenseignementsSolVantorTest,
                             public testing::WithParamInterface<Edition>
{
};

TEST_P(CompanyOfEachEdition, ConvertsFromTheFirstRecordIntoAEuroCompany)
{
    // A second company record, and flags the new file does not keep.
    buildSource(GetParam(), {}, [](dao::Database &db) {
        db.Execute("UPDATE DefSte SET TVAEnc = False");
        addRow(db, "DefSte", {{"Rs", "Seconde"}, {"Ben", 5.0}, {"NHJ", 9.0}});
    });
    leftOvers();
    state.TabEtapes[Step].NbTot = 2;

    EXPECT_TRUE(run());
    EXPECT_TRUE(box.shown.empty());

    EXPECT_EQ(count("DefSte"), 1);
    const struct {
        const char *field;
        Variant expected;
    } company[] = {{"Rs", Variant(QStringLiteral("Plomberie Blanc"))},
                   {"Ville", Variant(QStringLiteral("Saint-Étienne"))},
                   {"valeurEuro", Variant(6.55957)},
                   {"FgDiv", Variant(0.0)},
                   {"BenF", Variant(22.0)},
                   {"BenMO", Variant(22.0)},
                   {"BenMat", Variant(22.0)},
                   {"BenDiv", Variant(22.0)},
                   {"BenSST", Variant(22.0)},
                   {"TVAEnc", Variant(true)},
                   {"DossierEuro", Variant(true)}};
    for (const auto &f : company)
        EXPECT_EQ(value("DefSte", f.field), f.expected) << f.field;

    // The accounting settings are the unlinked defaults, whatever the template held.
    EXPECT_EQ(count("DefSteCompta"), 1);
    EXPECT_EQ(value("DefSteCompta", "Rep"), Variant(QString()));
    EXPECT_EQ(value("DefSteCompta", "Soc"), Variant(QString()));
    EXPECT_EQ(value("DefSteCompta", "TypeFicTrans"), Variant(QStringLiteral("F")));
    EXPECT_NE(value("DefSteCompta", "CompteF"), Variant(QStringLiteral("706000")));
    EXPECT_EQ(count("DefStePaye"), 0);

    EXPECT_EQ(count("HeureSup"), 1);
    const struct {
        const char *field;
        double expected;
    } overtime[] = {{"HeuresParJour", 7}, {"Plafond1", 40}, {"Plafond2", 45},
                    {"Plafond3", 48},     {"Plafond4", 52}, {"Taux1", 25},
                    {"Taux2", 50},        {"Taux3", 75},    {"Taux4", 100}};
    for (const auto &f : overtime)
        EXPECT_EQ(value("HeureSup", f.field), Variant(f.expected)) << f.field;

    // The staged Ste.dat is rewritten in place: the template's lines with the company's name
    // first, in the suite's encoding.
    QStringList lines = editions::InstalledVersionLines(Edition::VantorV9);
    lines[0] = QStringLiteral("Plomberie Blanc");
    EXPECT_EQ(QDir(state.RepTravailQor).entryList({"ste.dat"}), QStringList({"Ste.dat"}));
    EXPECT_EQ(readBytes(state.RepTravailQor + "Ste.dat"),
              files::ToWindows1252(lines.join("\r\n") + "\r\n"));
    EXPECT_EQ(readBytes(stagedIni()),
              QByteArray("[HeureSupplementaire]\r\nDernierJourSemaine= 5\r\n"));

    EXPECT_EQ(state.TabEtapes[Step].NbConv, 1);
    EXPECT_EQ(menu.bar, (std::vector<std::pair<qint32, qint32>>{{0, 2}, {1, 2}}));
}

INSTANTIATE_TEST_SUITE_P(CopieRenseignementsSolVantor, CompanyOfEachEdition,
                         testing::Values(Edition::SolaneV1, Edition::SolaneV7,
                                         Edition::EditionSolaneV9),
                         [](const auto &info) {
                             return editions::Info(info.param).schemaName.toStdString();
                         });

TEST_F(CopieRenseignementsSolVantorTest, LeavesTheCompanyUserFieldsBehind)
{
    editions::CompanyFileOptions options;
    options.userFields = {{"DefSte", "Agrement", dao::dbText, 20, Variant("QUALIBAT")}};
    buildSource(Edition::SolaneV7, options);

    EXPECT_TRUE(run());
    EXPECT_TRUE(box.shown.empty());
    EXPECT_FALSE(hasField("DefSte", "Agrement"));
    EXPECT_EQ(count("DefSte"), 1);
}

struct SettingsFailure {
    const char *name;
    bool companyRecord;
    bool withTemplate;
    qint32 companyRecords; // left in the destination
};

void PrintTo(const SettingsFailure &c, std::ostream *os)
{
    *os << c.name;
}

class CompanySettingsFailure : public CopieRenseignementsSolVantorTest,
                               public testing::WithParamInterface<SettingsFailure>
{
};

TEST_P(CompanySettingsFailure, IsShownAndLeavesTheLaterPartsUndone)
{
    buildSource(Edition::SolaneV7, {}, [&](dao::Database &db) {
        if (!GetParam().companyRecord)
            db.Execute("DELETE * FROM DefSte");
    });
    if (!GetParam().withTemplate)
        QFile::remove(state.RepBaseQor + "Tecmo.dat");
    leftOvers();

    EXPECT_FALSE(run());
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].title, QStringLiteral("Copie Renseignements généraux"));
    EXPECT_EQ(count("DefSte"), GetParam().companyRecords);
    EXPECT_EQ(count("DefSteCompta"), 2);
    EXPECT_EQ(count("DefStePaye"), 1);
    EXPECT_EQ(count("HeureSup"), 1);
    EXPECT_FALSE(QFile::exists(stagedIni()));
    EXPECT_EQ(state.TabEtapes[Step].NbConv, 0);
}

INSTANTIATE_TEST_SUITE_P(CopieRenseignementsSolVantor, CompanySettingsFailure,
                         testing::Values(SettingsFailure{"CompanyRecordMissing", false, true, 0},
                                         SettingsFailure{"TemplateMissing", true, false, 1}),
                         [](const auto &info) { return std::string(info.param.name); });

class CopieClientsSolVantorTest : public CraftsmanVantorRun
{
protected:
    static constexpr qint16 Step = 14;

    bool run() { return CopieClientsSolVantor(Step, src(), dst(), state); }
    Variant client(const QString &code, const char *field)
    {
        return element("ClientDef", code, QString::fromLatin1(field));
    }
};

TEST_F(CopieClientsSolVantorTest, CarriesEveryCustomerInEuros)
{
    editions::CompanyFileOptions options;
    options.userFields = {{"Client", "Parrain", dao::dbText, 20, Variant("Durand")}};
    buildSource(Edition::SolaneV7, options);
    state.TabEtapes[Step].NbTot = 3;

    EXPECT_TRUE(run());
    EXPECT_TRUE(box.shown.empty());
    EXPECT_EQ(dao_test::codes(dst(), "ClientDef"), QStringList({"12", "C001", "C002"}));
    EXPECT_EQ(client("C001", "Nom"), Variant("Chabert"));
    EXPECT_EQ(client("C001", "Com"), Variant("Accès par la cour"));
    EXPECT_EQ(client("C001", "MontantEnCours"), Variant(179.4));
    EXPECT_EQ(client("C002", "Compte"), Variant("411000002"));
    for (const char *code : {"12", "C001", "C002"}) {
        EXPECT_EQ(client(code, "CalculEuro"), Variant(true)) << code;
        // The user-added field is created in the new table and keeps the customers' values.
        EXPECT_EQ(client(code, "Parrain"), Variant("Durand")) << code;
    }
    EXPECT_EQ(state.TabEtapes[Step].NbConv, 3);
    EXPECT_EQ(menu.bar.back(), std::make_pair(3, 3));
}

TEST_F(CopieClientsSolVantorTest, SkipsACustomerTheNewFileHasAlready)
{
    buildSource(Edition::SolaneV1);
    addRow(dst(), "ClientDef", {{"Code", "C002"}, {"Nom", "Déjà là"}});
    state.TabEtapes[Step].NbTot = 3;

    EXPECT_TRUE(run());
    EXPECT_TRUE(box.shown.empty());
    EXPECT_EQ(client("C002", "Nom"), Variant("Déjà là"));
    EXPECT_EQ(count("ClientDef"), 3);
    EXPECT_EQ(state.TabEtapes[Step].NbConv, 2);
    EXPECT_EQ(menu.bar.back(), std::make_pair(3, 3));
}

TEST_F(CopieClientsSolVantorTest, AnEmptyCustomerTableConvertsNothing)
{
    editions::CompanyFileOptions options;
    options.rows = false;
    buildSource(Edition::SolaneV7, options);

    EXPECT_TRUE(run());
    EXPECT_EQ(count("ClientDef"), 0);
    EXPECT_EQ(menu.bar.back(), std::make_pair(1, 1));
    EXPECT_EQ(state.TabEtapes[Step].NbConv, 0);
}

TEST_F(CopieClientsSolVantorTest, AMissingCustomerTableIsShown)
{
    editions::CompanyFileOptions options;
    options.omitTables = {"Client"};
    buildSource(Edition::SolaneV7, options);

    EXPECT_FALSE(run());
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].title, QStringLiteral("Copie Clients"));
    EXPECT_EQ(count("ClientDef"), 0);
}

} // namespace
