#include "conversions/solane/company_settings_sol.h"

#include "craftsman_in_place_fixture.h"

#include "platform/ini/private_profile.h"
#include "platform/runtime/conversions.h"

namespace
{

using namespace solane_test;

using Bar = std::vector<std::pair<qint32, qint32>>;

class CompanySettingsRun : public CraftsmanInPlaceRun
{
protected:
    static constexpr qint16 StepSettings = 1;
    static constexpr qint16 StepVat = 3;

    /// Replaces the Plenar V9 template's data file.
    void writeTemplate(const QByteArray &bytes)
    {
        QFile f(state.RepBaseFortem + "Fortem.dat");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    QByteArray steDatBytes() const
    {
        QFile f(state.CheminNouveauDossier + "Ste.dat");
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    bool settings()
    {
        counted(StepSettings, "DefSte");
        return solane::CopieRenseignementsSol(StepSettings, src(), dst(), state);
    }
    bool vat()
    {
        counted(StepVat, "TVA");
        return solane::CopieTVASol(StepVat, src(), dst(), state);
    }
    qint32 converted(qint16 step) const { return state.TabEtapes[size_t(step)].NbConv; }

    /// The staged company INI's default VAT code; none when the key (or the file) is missing.
    std::optional<QString> stagedDefaultCode() const
    {
        QString out;
        ini::GetPrivateProfileString("TVA", "Code par défaut", "<none>", out, 500,
                                     state.RepTravailQor + "Ste.Ini");
        if (out == "<none>")
            return std::nullopt;
        return out;
    }
    /// "code:libelle" of every rate of the new base, by code.
    QStringList rates()
    {
        QStringList list;
        auto rs = dst().OpenRecordset("SELECT * FROM TVA ORDER BY Code");
        for (; !rs->EOF(); rs->MoveNext())
            list << runtime::CStr(rs->Fields("Code").Value()) + ":" +
                        runtime::CStr(rs->Fields("Libelle").Value());
        return list;
    }
};

TEST_F(CompanySettingsRun, TheSettingsRecordTurnsToEurosAndSteDatNamesTheCompany)
{
    const QString plenarLabel = editions::Info(Edition::PlenarV9).label;
    struct Case {
        const char *name;
        Edition edition;
        qint16 destination;
        QByteArray templateBytes; // empty: the Plenar V9 template as built
        QStringList steDat;       // after the company name
    };
    const Case cases[] = {
        {"Solane V6 declares data version 6.0.00",
         Edition::SolaneV6,
         22,
         {},
         {"Version des données:6.0.00", plenarLabel}},
        {"Solane V7 keeps the template's version line",
         Edition::SolaneV7,
         22,
         {},
         {"Version des données:9.0.00", plenarLabel}},
        // Edition Solane V9 too takes its lines from the Plenar V9 template.
        {"Edition Solane V8 into Edition Solane V9",
         Edition::EditionSolaneV8,
         21,
         {},
         {"Version des données:9.0.00", plenarLabel}},
        {"a longer template gives three lines",
         Edition::SolaneV1,
         22,
         "Modèle\r\nVersion:9.1.02\r\nPlenar\r\nquatre\r\ncinq\r\n",
         {"Version:9.1.02", "Plenar"}},
        {"a version line without a colon",
         Edition::SolaneV6,
         22,
         "Modèle\r\n9.0.00\r\nPlenar\r\n",
         {"6.0.00", "Plenar"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        build(c.edition, c.destination);
        if (!c.templateBytes.isEmpty())
            writeTemplate(c.templateBytes);
        // Whatever the template held is replaced.
        dst().Execute("INSERT INTO DefSte (Rs, valeurEuro) VALUES ('Modèle', 1)");

        EXPECT_TRUE(settings());
        EXPECT_TRUE(box.shown.empty());
        EXPECT_EQ(count("DefSte"), 1);
        EXPECT_EQ(value("DefSte", "Rs IS NOT NULL", "Rs"), Variant("Plomberie Blanc"));
        EXPECT_EQ(value("DefSte", "Rs IS NOT NULL", "Ville"), Variant("Saint-Étienne"));
        EXPECT_EQ(value("DefSte", "Rs IS NOT NULL", "DossierEuro"), Variant(true));
        EXPECT_EQ(value("DefSte", "Rs IS NOT NULL", "valeurEuro"), Variant(6.55957));
        EXPECT_EQ(steDat(), QStringList{"Plomberie Blanc"} + c.steDat);
        EXPECT_TRUE(steDatBytes().endsWith("\r\n"));
        EXPECT_EQ(converted(StepSettings), 1);
        EXPECT_EQ(menu.bar, Bar({{0, 1}, {1, 1}}));
    }
    // The driver's Ste.dat is rewritten, not doubled by a file of another case.
    EXPECT_EQ(QDir(state.CheminNouveauDossier).entryList({"ste.dat"}, QDir::Files),
              QStringList{"Ste.dat"});
}

TEST_F(CompanySettingsRun, AFailureIsShownAndLeavesTheDriversSteDatWhole)
{
    struct Case {
        const char *name;
        std::function<void(dao::Database &)> spoilSource;
        std::optional<QByteArray> templateBytes; // none: no template at all
        qint32 settingsRecords;
    };
    const Case cases[] = {
        {"a source without its company record",
         [](dao::Database &db) { db.Execute("DELETE FROM DefSte"); }, QByteArray(), 0},
        {"a template of two lines", {}, QByteArray("Modèle\r\nVersion:9.0.00\r\n"), 1},
        {"no template", {}, std::nullopt, 1},
    };
    QFile modele(state.RepBaseFortem + "Fortem.dat");
    ASSERT_TRUE(modele.open(QIODevice::ReadOnly));
    const QByteArray original = modele.readAll();
    modele.close();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeTemplate(original);
        build(Edition::SolaneV7, 22, {}, c.spoilSource);
        if (!c.templateBytes)
            QFile::remove(state.RepBaseFortem + "Fortem.dat");
        else if (!c.templateBytes->isEmpty())
            writeTemplate(*c.templateBytes);
        const QByteArray before = steDatBytes();

        EXPECT_FALSE(settings());
        ASSERT_EQ(box.shown.size(), 1u);
        EXPECT_EQ(box.shown.front().title, QStringLiteral("Copie Renseignements généraux"));
        EXPECT_EQ(count("DefSte"), c.settingsRecords);
        EXPECT_EQ(steDatBytes(), before);
        EXPECT_EQ(converted(StepSettings), 0);
    }
}

TEST_F(CompanySettingsRun, RatesMergeByCodeAndTheStepShowsOneMore)
{
    build(Edition::SolaneV7, 22);
    dst().Execute("INSERT INTO TVA (Code, Taux, Libelle) VALUES (2, 20, 'Ancien')");
    dst().Execute("INSERT INTO TVA (Code, Taux, Libelle) VALUES (7, 8, 'Propre au modèle')");

    EXPECT_TRUE(vat());
    EXPECT_TRUE(box.shown.empty());
    // Code 2 is overwritten in place, the template's own rate 7 stays, 0 comes too.
    EXPECT_EQ(rates(),
              QStringList({"0:Exonéré", "1:Taux réduit", "2:Taux normal", "7:Propre au modèle"}));
    EXPECT_EQ(value("TVA", "Code = 2", "Taux"), Variant(19.6));
    EXPECT_EQ(converted(StepVat), 4);
    EXPECT_EQ(menu.bar, Bar({{0, 3}, {1, 3}, {2, 3}, {3, 3}}));
}

TEST_F(CompanySettingsRun, ARefusedRateIsNotCountedButMovesTheBar)
{
    build(Edition::SolaneV1, 22);
    auto &td = dst().TableDefs()("TVA");
    auto index = td.CreateIndex("Libelle");
    index->SetFields("Libelle");
    index->SetUnique(true);
    td.Indexes().Append(std::move(index));
    dst().Execute("INSERT INTO TVA (Code, Libelle) VALUES (9, 'Taux réduit')");

    EXPECT_TRUE(vat());
    EXPECT_TRUE(box.shown.empty());
    EXPECT_EQ(rates(), QStringList({"0:Exonéré", "2:Taux normal", "9:Taux réduit"}));
    EXPECT_EQ(converted(StepVat), 3);
    EXPECT_EQ(menu.bar.back(), std::make_pair(3, 3));
}

TEST_F(CompanySettingsRun, AVantorRunCarriesTheDefaultVatCodeOfTheEditionsOwnIni)
{
    struct Case {
        const char *name;
        Edition edition;
        editions::CompanyFileOptions options;
        std::optional<QString> staged;
    };
    editions::CompanyFileOptions both;
    both.iniNames = {"Ste.ini.txt", "Ste.Ini"};
    editions::CompanyFileOptions oldName;
    oldName.iniNames = {"Ste.Ini"};
    editions::CompanyFileOptions newName;
    newName.iniNames = {"Ste.ini.txt"};
    editions::CompanyFileOptions noKey;
    noKey.defaultVatCode.reset();
    editions::CompanyFileOptions longCode;
    longCode.defaultVatCode = QString(60, QLatin1Char('7'));
    const Case cases[] = {
        {"Solane V1 and its Ste.ini", Edition::SolaneV1, {}, "2"},
        {"a Solane V7 file with its Ste.ini.txt alone", Edition::SolaneV7, {}, "2"},
        {"a Solane V7 file with a Ste.Ini beside", Edition::SolaneV7, both, "2"},
        {"a Solane V7 file with only the old name", Edition::SolaneV7, oldName, "2"},
        {"a Solane V1 file with only the new name", Edition::SolaneV1, newName, "2"},
        {"no key", Edition::SolaneV1, noKey, "0"},
        {"a code of 60 characters", Edition::SolaneV1, longCode, QString(49, QLatin1Char('7'))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        build(c.edition, 22, c.options);
        state.CodeDestination = solane::DestinationVantor;
        QDir(state.RepTravailQor).removeRecursively();
        QDir().mkpath(state.RepTravailQor);

        EXPECT_TRUE(vat());
        EXPECT_TRUE(box.shown.empty());
        EXPECT_EQ(stagedDefaultCode(), c.staged);
    }
}

TEST_F(CompanySettingsRun, TheDefaultVatCodeFollowsAStopButNotAnError)
{
    build(Edition::SolaneV1, 22);
    state.CodeDestination = solane::DestinationVantor;
    QDir().mkpath(state.RepTravailQor);
    menu.stopAt = 2; // the count starts at one
    EXPECT_TRUE(vat());
    EXPECT_EQ(rates(), QStringList({"0:Exonéré"}));
    EXPECT_EQ(stagedDefaultCode(), "2");

    build(Edition::SolaneV1, 22);
    state.CodeDestination = solane::DestinationVantor;
    QFile::remove(state.RepTravailQor + "Ste.Ini");
    dst().TableDefs().Delete("TVA");
    EXPECT_FALSE(vat());
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown.front().title, QStringLiteral("Copie TVA"));
    EXPECT_EQ(stagedDefaultCode(), std::nullopt);
}

TEST_F(CompanySettingsRun, AFileBuiltInPlaceKeepsItsOwnIniUntouched)
{
    for (qint16 destination : {solane::DestinationEditionSolane, solane::DestinationPlenar}) {
        SCOPED_TRACE(destination);
        build(Edition::SolaneV7, destination);
        const QString ini = state.CheminNouveauDossier + "ste.ini.txt";
        QFile::copy(made.ini, ini);
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray before = f.readAll();
        f.close();

        EXPECT_TRUE(vat());
        EXPECT_TRUE(box.shown.empty());
        EXPECT_FALSE(QFile::exists(state.RepTravailQor + "Ste.Ini"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), before);
    }
}

} // namespace
