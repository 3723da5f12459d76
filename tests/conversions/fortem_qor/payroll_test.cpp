#include "conversions/fortem_qor/payroll.h"

#include "conversions/fortem_qor/contractor_steps.h"
#include "fortem_qor_fixture.h"

namespace
{

using namespace fortem_qor_test;
using fortem_qor::CopieRubriquesPaye;
using fortem_qor::CopieSalaries;

constexpr qint16 StepPayroll = 9;
constexpr qint16 StepEmployees = 17;

struct Item {
    qint16 ordre;
    Variant code;
    const char *libelle;
    double valeur;
};

/// The old edition's payroll items and correspondence, and the new edition's single record of
/// twenty numbered items with its numbered correspondence.
class PayrollItems : public ContractorRun
{
protected:
    void SetUp() override
    {
        createTable(src(), "RubriquePaye",
                    {{"Ordre", dao::dbInteger, 0, true},
                     {"Code", dao::dbText, 10},
                     {"Libelle", dao::dbText, 30},
                     {"Valeur", dao::dbDouble}},
                    {{"Ordre", "Ordre", true, true}});
        createTable(src(), "CorresPaye",
                    {{"CodeTec", dao::dbText, 10, true},
                     {"CodePaye", dao::dbText, 10},
                     {"Libelle", dao::dbText, 30}},
                    {{"CodeTec", "CodeTec", true, true}});
        createRubriques(20);
        createTable(dst(), "CorresPaye",
                    {{"Ordre", dao::dbInteger, 0, true},
                     {"CodeTec", dao::dbText, 30},
                     {"CodePaye", dao::dbText, 10}},
                    {{"Ordre", "Ordre", true, true}});
        state.TabEtapes[StepPayroll].NbTot = 3;
    }

    void createRubriques(int columns)
    {
        std::vector<dao_test::FieldSpec> fields;
        names_.clear();
        for (int j = 1; j <= columns; ++j) {
            names_.push_back(QStringLiteral("Rubrique%1").arg(j).toUtf8());
            names_.push_back(QStringLiteral("Valeur%1").arg(j).toUtf8());
        }
        for (int j = 0; j < columns; ++j) {
            fields.push_back({names_[size_t(2 * j)].constData(), dao::dbText, 30});
            fields.push_back({names_[size_t(2 * j + 1)].constData(), dao::dbDouble});
        }
        createTable(dst(), "RubriquePaye", fields);
    }

    void addItems(const std::vector<Item> &items)
    {
        auto rs = src().OpenRecordset("RubriquePaye");
        for (const Item &item : items) {
            rs->AddNew();
            rs->Fields("Ordre").SetValue(item.ordre);
            rs->Fields("Code").SetValue(item.code);
            rs->Fields("Libelle").SetValue(QString::fromUtf8(item.libelle));
            rs->Fields("Valeur").SetValue(item.valeur);
            rs->Update();
        }
    }

    void addOldCorrespondence(const QString &codeTec, const QString &codePaye)
    {
        auto rs = src().OpenRecordset("CorresPaye");
        rs->AddNew();
        rs->Fields("CodeTec").SetValue(codeTec);
        rs->Fields("CodePaye").SetValue(codePaye);
        rs->Update();
    }

    bool run() { return CopieRubriquesPaye(StepPayroll, src(), dst(), state); }

    /// The destination correspondence as "Ordre CodeTec CodePaye" lines, by Ordre.
    QStringList correspondence()
    {
        QStringList rows;
        auto rs = dst().OpenRecordset("SELECT * FROM CorresPaye ORDER BY Ordre");
        for (; !rs->EOF(); rs->MoveNext()) {
            const Variant paye = rs->Fields("CodePaye").Value();
            rows << runtime::CStr(rs->Fields("Ordre").Value()) + QLatin1Char(' ') +
                        runtime::CStr(rs->Fields("CodeTec").Value()) + QLatin1Char(' ') +
                        (paye.isNull() ? QStringLiteral("-") : runtime::CStr(paye));
        }
        return rows;
    }

    std::vector<QByteArray> names_;
};

/// The 27 rows every run writes, with no old correspondence.
QStringList plainCorrespondence()
{
    QStringList rows = {"1 Heures Normales -", "2 Heures Absences -", "3 Heures Intempéries -",
                        "4 Heures Sup. 1 -",   "5 Heures Sup. 2 -",   "6 Heures Sup. 3 -",
                        "7 Heures Sup. 4 -"};
    for (int j = 1; j <= 20; ++j)
        rows << QStringLiteral("%1 Rubrique %2 -").arg(7 + j).arg(j);
    return rows;
}

const QStringList HourCodes = {"[HN]",  "[HA]",  "[HI]",  "[HS1]", "[H25]", "[HS2]",
                               "[H50]", "[HS3]", "[H75]", "[HS4]", "[H100]"};

TEST_F(PayrollItems, WithoutItemsTheHourCategoriesAreStillNumbered)
{
    dst().Execute("INSERT INTO CorresPaye (Ordre, CodeTec, CodePaye) VALUES (1, 'MO', 'P1')");
    dst().Execute("INSERT INTO RubriquePaye (Rubrique1) VALUES ('Ancienne')");
    state.TabCorresPaye.Add(40, QStringLiteral("RESTE"));
    openSourceReadOnly();

    EXPECT_TRUE(run());
    EXPECT_EQ(correspondence(), plainCorrespondence());
    auto rs = dst().OpenRecordset("RubriquePaye");
    ASSERT_EQ(rs->RecordCount(), 1);
    for (int j = 1; j <= 20; ++j) {
        EXPECT_TRUE(rs->Fields(QStringLiteral("Rubrique%1").arg(j)).Value().isNull()) << j;
        EXPECT_TRUE(rs->Fields(QStringLiteral("Valeur%1").arg(j)).Value().isNull()) << j;
    }
    EXPECT_EQ(state.TabCorresPaye.Count(), 11);
    EXPECT_FALSE(state.TabCorresPaye.Contains("RESTE"));
    EXPECT_EQ(state.TabEtapes[StepPayroll].NbConv, 31);
    EXPECT_EQ(menu.bar.front(), std::make_pair(0, 3));
    EXPECT_EQ(menu.bar.back(), std::make_pair(31, 3));
    EXPECT_TRUE(box.shown.empty());
}

TEST_F(PayrollItems, ItemsTakeTheirColumnAndOrdinalByOrder)
{
    addItems({{1, Variant("PRIME"), "Prime de panier", 8.5},
              {3, Variant("transp"), "Indemnité de transport", 4.2},
              {7, Variant::null(), "Sans code", 2},
              {20, Variant("DERN"), "Dernière", 1},
              {25, Variant("HORS"), "Hors liste", 1}});
    addOldCorrespondence("[HN]", "100");
    addOldCorrespondence("[h25]", "110");
    addOldCorrespondence("PRIME", "300");
    addOldCorrespondence("HORS", "900");
    openSourceReadOnly();
    state.TabEtapes[StepPayroll].NbConv = 4; // what an earlier conversion of the step left

    EXPECT_TRUE(run());

    QStringList expected = plainCorrespondence();
    expected[0] = "1 Heures Normales 100";
    expected[7] = "8 Rubrique 1 300";
    // The band's row is written by its first code, which the old correspondence lacks.
    EXPECT_EQ(correspondence(), expected);

    auto rs = dst().OpenRecordset("RubriquePaye");
    EXPECT_EQ(rs->Fields("Rubrique1").Value(), Variant(QStringLiteral("Prime de panier")));
    EXPECT_EQ(rs->Fields("Valeur1").Value(), Variant(8.5));
    EXPECT_EQ(rs->Fields("Rubrique3").Value(), Variant(QStringLiteral("Indemnité de transport")));
    EXPECT_EQ(rs->Fields("Rubrique7").Value(), Variant(QStringLiteral("Sans code")));
    EXPECT_EQ(rs->Fields("Rubrique20").Value(), Variant(QStringLiteral("Dernière")));
    EXPECT_TRUE(rs->Fields("Rubrique2").Value().isNull());

    const struct {
        const char *code;
        qint16 ordinal;
    } keys[] = {{"[HN]", 0},   {"[ha]", 1},  {"[HI]", 2},   {"[HS1]", 3}, {"[h25]", 3},
                {"[HS2]", 4},  {"[H50]", 4}, {"[HS3]", 5},  {"[H75]", 5}, {"[HS4]", 6},
                {"[H100]", 6}, {"PRIME", 7}, {"TRANSP", 9}, {"DERN", 26}};
    for (const auto &k : keys)
        EXPECT_EQ(state.TabCorresPaye.Item(k.code), k.ordinal) << k.code;
    // An item without a code and one beyond the twentieth get no key.
    EXPECT_EQ(state.TabCorresPaye.Count(), 14);
    EXPECT_FALSE(state.TabCorresPaye.Contains("HORS"));
    EXPECT_EQ(state.TabEtapes[StepPayroll].NbConv, 35);
    EXPECT_TRUE(box.shown.empty());

    // A second run starts its collection afresh.
    EXPECT_TRUE(run());
    EXPECT_EQ(state.TabCorresPaye.Count(), 14);
    EXPECT_EQ(count(dst(), "CorresPaye"), 27);
    EXPECT_EQ(count(dst(), "RubriquePaye"), 1);
}

TEST_F(PayrollItems, AnErrorIsShownAndKeepsWhatWasMade)
{
    const struct {
        const char *name;
        std::vector<Item> items;
        int rubriqueColumns;
        bool dropSourceCorrespondence;
        qint32 keys;
        qint32 rows;
    } cases[] = {
        {"two items with one code",
         {{1, Variant("PRIME"), "Prime", 1}, {2, Variant("prime"), "Prime bis", 2}},
         20,
         false,
         12,
         8},
        {"an item coded like an hour category",
         {{1, Variant("[HN]"), "Normales", 1}},
         20,
         false,
         11,
         7},
        {"a destination without the twentieth item",
         {{20, Variant("DERN"), "Dernière", 1}},
         19,
         false,
         11,
         26},
        {"a source without its correspondence", {}, 20, true, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        src().Execute("DELETE * FROM RubriquePaye");
        addItems(c.items);
        if (c.dropSourceCorrespondence)
            src().TableDefs().Delete("CorresPaye");
        dst().TableDefs().Delete("RubriquePaye");
        createRubriques(c.rubriqueColumns);
        state.TabCorresPaye.Clear();
        state.TabEtapes[StepPayroll].NbConv = 0;
        box.shown.clear();

        EXPECT_FALSE(run());
        ASSERT_EQ(box.shown.size(), 1u);
        EXPECT_EQ(box.shown[0].title, QStringLiteral("Copie rubriques de paye"));
        EXPECT_TRUE(box.shown[0].text.startsWith(QStringLiteral("!#Erreur ")));
        EXPECT_EQ(state.TabCorresPaye.Count(), c.keys);
        // The rows made before the error stay; the items' record is never saved.
        if (!c.dropSourceCorrespondence) {
            EXPECT_EQ(count(dst(), "CorresPaye"), c.rows);
        }
        EXPECT_EQ(count(dst(), "RubriquePaye"), 0);
        EXPECT_EQ(runtime::Err().Number, 0);
    }
}

class Employees : public ContractorRun
{
protected:
    void SetUp() override
    {
        createTable(src(), "Salarie",
                    {{"Code", dao::dbText, 8, true},
                     {"Nom", dao::dbText, 40},
                     {"CoutTrav", dao::dbDouble},
                     {"TauxHoraire", dao::dbDouble}},
                    {{"Code", "Code", true, true}});
        createTable(dst(), "Salarie",
                    {{"Code", dao::dbText, 8, true},
                     {"Nom", dao::dbText, 40},
                     {"CoutAchat", dao::dbDouble},
                     {"TauxHoraire", dao::dbDouble}},
                    {{"Code", "Code", true, true}});
        src().Execute("INSERT INTO Salarie (Code, Nom, CoutTrav, TauxHoraire) VALUES ('S1', "
                      "'Bernard', 28.5, 12.5)");
        src().Execute("INSERT INTO Salarie (Code, Nom, CoutTrav, TauxHoraire) VALUES ('S2', "
                      "'Petit', 24, 10.8)");
        state.TabEtapes[StepEmployees].NbTot = 2;
    }
};

TEST_F(Employees, TheWorkingCostBecomesThePurchaseCost)
{
    openSourceReadOnly();
    EXPECT_TRUE(CopieSalaries(StepEmployees, src(), dst(), state));
    auto rs = dst().OpenRecordset("SELECT * FROM Salarie ORDER BY Code");
    EXPECT_EQ(rs->Fields("Nom").Value(), Variant(QStringLiteral("Bernard")));
    EXPECT_EQ(rs->Fields("CoutAchat").Value(), Variant(28.5));
    EXPECT_EQ(rs->Fields("TauxHoraire").Value(), Variant(12.5));
    rs->MoveNext();
    EXPECT_EQ(rs->Fields("CoutAchat").Value(), Variant(24.0));
    EXPECT_EQ(state.TabEtapes[StepEmployees].NbConv, 2);
    EXPECT_TRUE(box.shown.empty());
}

TEST_F(Employees, UserFieldsAreCreatedAndDuplicatesSkipped)
{
    dao::TableDef &salarie = src().TableDefs()("Salarie");
    salarie.Fields().Append(salarie.CreateField("Qualif", dao::dbText, 20));
    dao::Field &added = salarie.Fields("Qualif");
    for (const char *name : {"NomClair", "ORVFormat", "FormatSaisie"})
        added.Properties().Append(added.CreateProperty(name, dao::dbText, Variant(" ")));
    added.Properties().Append(added.CreateProperty("Supplement", dao::dbBoolean, Variant(true)));
    src().Execute("UPDATE Salarie SET Qualif = 'N3P2'");
    dst().Execute("INSERT INTO Salarie (Code, Nom) VALUES ('S1', 'Déjà là')");
    openSourceReadOnly();

    EXPECT_TRUE(CopieSalaries(StepEmployees, src(), dst(), state));
    auto rs = dst().OpenRecordset("SELECT * FROM Salarie ORDER BY Code");
    EXPECT_EQ(rs->Fields("Nom").Value(), Variant(QStringLiteral("Déjà là")));
    rs->MoveNext();
    EXPECT_EQ(rs->Fields("Qualif").Value(), Variant(QStringLiteral("N3P2")));
    EXPECT_EQ(state.TabEtapes[StepEmployees].NbConv, 1);
    EXPECT_EQ(menu.bar.back(), std::make_pair(2, 2));
    EXPECT_TRUE(box.shown.empty());
}

TEST_F(Employees, ASourceWithoutTheWorkingCostIsShown)
{
    src().TableDefs().Delete("Salarie");
    createTable(src(), "Salarie", {{"Code", dao::dbText, 8, true}, {"Nom", dao::dbText, 40}});
    src().Execute("INSERT INTO Salarie (Code, Nom) VALUES ('S1', 'Bernard')");
    openSourceReadOnly();
    EXPECT_FALSE(CopieSalaries(StepEmployees, src(), dst(), state));
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].title, QStringLiteral("Copie Salariés"));
    EXPECT_EQ(count(dst(), "Salarie"), 0);
}

TEST_F(PayrollItems, StepsNineAndSeventeenRunTheirConversions)
{
    createTable(src(), "Salarie", {{"Code", dao::dbText, 8, true}, {"CoutTrav", dao::dbDouble}});
    createTable(dst(), "Salarie", {{"Code", dao::dbText, 8, true}, {"CoutAchat", dao::dbDouble}});
    src().Execute("INSERT INTO Salarie (Code, CoutTrav) VALUES ('S1', 20)");
    addItems({{1, Variant("PRIME"), "Prime", 1}});
    openSourceReadOnly();
    state.TabEtapes[StepEmployees].NbTot = 1;

    fortem_qor::ExecuteEtape(StepPayroll, state);
    fortem_qor::ExecuteEtape(StepEmployees, state);
    EXPECT_EQ(state.TabEtapes[StepPayroll].NbConv, 31);
    EXPECT_EQ(state.TabCorresPaye.Item("PRIME"), 7);
    EXPECT_EQ(state.TabEtapes[StepEmployees].NbConv, 1);
    EXPECT_TRUE(box.shown.empty());
}

} // namespace
