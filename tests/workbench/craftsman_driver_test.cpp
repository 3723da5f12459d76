#include "workbench/craftsman_driver.h"

#include "editions/company_files.h"
#include "platform/files/text_file.h"
#include "platform/runtime/errors.h"
#include "support/fake_services.h"
#include "support/full_disk.h"
#include "support/temp_folder.h"
#include "workbench/driver_scenes.h"
#include "workbench/fake_window.h"
#include "workbench/step_driver.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cerrno>
#include <functional>
#include <map>
#include <optional>

namespace
{

using editions::Edition;
using workbench::StatutEtape;
using workbench_test::contentOf;
using workbench_test::filesOf;

int rowsOf(const QString &database, const QString &table)
{
    auto db = dao::DBEngine().Workspaces(0).OpenDatabase(database, {}, true);
    const int n = db->OpenRecordset(QStringLiteral("SELECT * FROM ") + table)->RecordCount();
    db->Close();
    return n;
}

/// A craftsman company file whose path holds blanks and an apostrophe, the three templates in
/// the program folder and the run's values as the validation left them.
class Scene
{
public:
    testing_support::TempFolder tmp;
    const QString source = tmp.path() + QStringLiteral("Anciens dossiers/L'atelier");
    const QString donnees = tmp.path() + QStringLiteral("Données d'essai");
    const QString nouveau = donnees + QStringLiteral("/NOUV/");
    framework::RunState state;
    testing_support::FakeMessageBox box;
    testing_support::FakeWindow window{state};

    Scene(Edition edition, qint16 destination, const editions::CompanyFileOptions &options = {})
    {
        QDir().mkpath(tmp.path() + QStringLiteral("Anciens dossiers"));
        QDir().mkpath(donnees);
        const editions::CompanyFile made = editions::BuildCompanyFile(source, edition, options);
        editions::BuildTemplates(tmp.path());
        state.SetProgramFolder(tmp.path());
        state.CodeOrigine = editions::Code(edition);
        state.FamilleOrigine = qint16(editions::Family::Solane);
        state.VersionOrigine = made.version;
        state.CodeDestination = destination;
        // The folders as the validation leaves them.
        state.CheminOrigine = source + QLatin1Char('/');
        state.CheminNouveauDossier = nouveau;
        window.valeurs = {source, donnees, QStringLiteral("NOUV"), QStringLiteral("A"),
                          QStringLiteral("A"), false};
    }
    ~Scene() { runtime::Err().Clear(); }

    QString base(const char *name) const { return nouveau + QString::fromLatin1(name); }
    const framework::InfoEtape &etape(int i) const { return state.TabEtapes[size_t(i)]; }

    void expectWoundDown() const
    {
        EXPECT_EQ(window.debuts, 1);
        EXPECT_EQ(window.fins, 1);
        EXPECT_FALSE(window.conversionEnCours);
        EXPECT_TRUE(window.grilleARefaire);
        EXPECT_FALSE(state.BaseSource);
        EXPECT_FALSE(state.BaseCible);
        EXPECT_EQ(filesOf(state.RepTravailQor), QStringList());
    }
};

TEST(ConvertitDossierSol, BuildsTheNewCompanyFileOfEachDestination)
{
    struct Case {
        const char *name;
        Edition edition;
        qint16 destination;
        QStringList files;
        QList<qint16> sansTable;     // steps this source has no table for
        QList<qint16> enBloc;        // steps copied whole, counted in the new base
        const char *baseName;
    };
    const Case cases[] = {
        {"Solane V1 into Plenar V9",
         Edition::SolaneV1,
         22,
         {"Date.Mdb", "Fortem.mdb", "PrmEdt.Mdb", "Ste.dat", "ste.ini"},
         {2, 7, 8, 9, 10, 13, 15, 16, 17, 19, 20, 22, 23, 24, 25, 26, 28, 29, 30, 31, 33},
         {5, 6, 11, 12},
         "Fortem.mdb"},
        {"Solane V7 into Vantor V9",
         Edition::SolaneV7,
         23,
         {"Date.Mdb", "PrmEdt.Mdb", "Ste.dat", "Ste.ini", "Tecmo.mdb"},
         {2, 6, 7, 8, 9, 10, 12, 15, 16, 17, 23, 24, 25, 26, 28, 29, 30, 31, 33},
         {5},
         "Tecmo.mdb"},
        {"Solane V1 into Vantor V9",
         Edition::SolaneV1,
         23,
         {"Date.Mdb", "PrmEdt.Mdb", "Ste.dat", "Ste.ini", "Tecmo.mdb"},
         {2, 7, 8, 9, 10, 13, 15, 16, 17, 19, 20, 22, 23, 24, 25, 26, 28, 29, 30, 31, 33},
         {5, 6},
         "Tecmo.mdb"},
        {"Edition Solane V8 into Edition Solane V9",
         Edition::EditionSolaneV8,
         21,
         {"Date.Mdb", "PrmEdt.Mdb", "Ste.dat", "ste.ini.txt", "TecmoSol.mdb"},
         {2, 6, 7, 8, 9, 10, 12, 15, 16, 17, 23, 24, 25, 26, 28, 29, 30, 31, 33},
         {5, 11},
         "TecmoSol.mdb"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene(c.edition, c.destination);
        const auto sourceBefore = contentOf(scene.source);

        workbench::ConvertitDossierSol(scene.state, scene.window);

        ASSERT_EQ(scene.box.shown.size(), 1u) << scene.box.shown.front().text.toStdString();
        EXPECT_EQ(scene.box.shown.back().text,
                  workbench::TexteConversionTerminee(scene.source + QLatin1Char('/'),
                                                     scene.nouveau));
        EXPECT_EQ(scene.box.shown.back().title, QStringLiteral("Conversion"));
        QStringList expected = c.files;
        expected.sort(Qt::CaseInsensitive);
        EXPECT_EQ(filesOf(scene.nouveau), expected);
        EXPECT_EQ(contentOf(scene.source), sourceBefore);

        EXPECT_EQ(scene.window.sansTable, c.sansTable);
        for (qint16 i : c.enBloc) {
            SCOPED_TRACE(i);
            EXPECT_GT(scene.etape(i).NbTot, 0);
            EXPECT_GE(scene.etape(i).NbConv, scene.etape(i).NbTot);
            EXPECT_EQ(scene.window.statuts[i], StatutEtape::Complet);
        }
        // Payment modes, due dates and wholesalers are copied record by record whatever the
        // destination, the mode lines with the modes.
        const QString base = scene.base(c.baseName);
        for (qint16 i : {4, 27, 32}) {
            EXPECT_GT(scene.etape(i).NbTot, 0) << i;
            EXPECT_EQ(scene.etape(i).NbConv, scene.etape(i).NbTot) << i;
        }
        EXPECT_GT(rowsOf(base, QStringLiteral("FinancModeRegLig")), 0);
        // Standard texts, customers, orders, delivery notes and down payments are copied record
        // by record: every sample record is converted.
        for (qint16 i : {13, 14, 19, 20, 22}) {
            if (c.sansTable.contains(i))
                continue;
            SCOPED_TRACE(i);
            EXPECT_GT(scene.etape(i).NbTot, 0);
            EXPECT_EQ(scene.etape(i).NbConv, scene.etape(i).NbTot);
            EXPECT_EQ(scene.window.statuts[i], StatutEtape::Complet);
        }
        // The VAT rates show one more than the rates written; a file built in place takes the
        // company settings, its Ste.dat naming the company, its quotes and invoices.
        EXPECT_EQ(scene.etape(3).NbConv, scene.etape(3).NbTot + 1);
        if (c.destination != 23) {
            EXPECT_EQ(files::ReadLines(scene.nouveau + QStringLiteral("Ste.dat")).value(0),
                      QStringLiteral("Plomberie Blanc"));
            for (qint16 i : {1, 18, 21}) {
                SCOPED_TRACE(i);
                EXPECT_GT(scene.etape(i).NbTot, 0);
                EXPECT_EQ(scene.etape(i).NbConv, scene.etape(i).NbTot);
                EXPECT_EQ(scene.window.statuts[i], StatutEtape::Complet);
            }
        } else {
            // The company settings, articles, works, quotes and invoices are rebuilt in the
            // small-business layout, every one of them; the delivered Ste.dat names the company.
            EXPECT_EQ(files::ReadLines(scene.nouveau + QStringLiteral("Ste.dat")).value(0),
                      QStringLiteral("Plomberie Blanc"));
            for (qint16 i : {1, 11, 12, 18, 21}) {
                if (c.sansTable.contains(i))
                    continue;
                SCOPED_TRACE(i);
                EXPECT_GT(scene.etape(i).NbTot, 0);
                EXPECT_EQ(scene.etape(i).NbConv, scene.etape(i).NbTot);
                EXPECT_EQ(scene.window.statuts[i], StatutEtape::Complet);
            }
        }
        scene.expectWoundDown();
    }
}

TEST(ConvertitDossierSol, FailuresLeaveNoCompanyFile)
{
    struct Case {
        const char *name;
        qint16 destination;
        std::function<void(Scene &)> spoil;
        const char *title;
        QStringList omitTables;
    };
    const Case cases[] = {
        {"a source without payment modes", 22, [](Scene &) {}, "Estimation", {"FinancModeReg"}},
        {"a template without its base",
         21,
         [](Scene &s) { QFile::remove(s.state.RepBaseSol + QStringLiteral("TecmoSol.mdb")); },
         "Convertisseur Velmar Orvedra - (TP)"},
        {"a source without its base", 23,
         [](Scene &s) { QFile::remove(s.source + QStringLiteral("/TecmoSol.mdb")); },
         "Convertisseur Velmar Orvedra - (TP)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        editions::CompanyFileOptions options;
        options.omitTables = c.omitTables;
        Scene scene(Edition::SolaneV7, c.destination, options);
        c.spoil(scene);

        workbench::ConvertitDossierSol(scene.state, scene.window);

        ASSERT_EQ(scene.box.shown.size(), 1u);
        EXPECT_EQ(scene.box.shown.front().title, QString::fromUtf8(c.title));
        EXPECT_TRUE(scene.box.shown.front().text.contains(QStringLiteral("Erreur ")));
        EXPECT_FALSE(QDir(scene.nouveau).exists());
        scene.expectWoundDown();
    }
}

TEST(ConvertitDossierSol, AFullDiskEndsTheRunAtItsFirstMessage)
{
    // The disk of the folder the new base is built in fills as the customers start; every write
    // is committed at once, so that the step meets the full disk.
    const int interval = dao::DBEngine().CommitInterval();
    dao::DBEngine().SetCommitInterval(0);
    for (const qint16 destination : {qint16(21), qint16(23)}) {
        SCOPED_TRACE(destination);
        Scene scene(Edition::SolaneV7, destination);
        const QString folder = destination == 23 ? scene.state.RepTravailQor : scene.donnees;
        std::optional<testing_support::FullDisk> disk;
        scene.window.pendantEtape = [&](qint16 step) {
            if (step == 14 && !disk)
                disk.emplace(folder, 0);
        };

        workbench::ConvertitDossierSol(scene.state, scene.window);
        disk.reset();

        // A file built in the data folder ends saying that the conversion did not happen; a
        // staged one, whose delivery never came, at the step's message.
        ASSERT_EQ(scene.box.shown.size(), destination == 23 ? 1u : 2u)
            << scene.box.texts().join("|").toStdString();
        EXPECT_TRUE(scene.box.shown.front().text.startsWith(QStringLiteral("!#Erreur 3026")))
            << scene.box.shown.front().text.toStdString();
        EXPECT_EQ(scene.box.shown.front().title, QStringLiteral("Copie Clients"));
        if (destination != 23) {
            EXPECT_EQ(scene.box.shown.back().title, workbench::TitreConversion);
            EXPECT_EQ(scene.box.shown.back().text, workbench::TexteCopieImpossible +
                                                       QStringLiteral("@Disque plein") +
                                                       workbench::TexteConversionAnnulee);
        }
        EXPECT_EQ(scene.window.aides.last(), QString());
        EXPECT_EQ(scene.window.selections.back(), 14);
        EXPECT_EQ(
            QDir(scene.donnees).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList());
        scene.expectWoundDown();
    }
    dao::DBEngine().SetCommitInterval(interval);
}

bool finished(const Scene &scene)
{
    for (const auto &shown : scene.box.shown)
        if (shown.text.startsWith(QStringLiteral("i#La conversion est terminée.")))
            return true;
    return false;
}

TEST(ConvertitDossierSol, AFileBuiltInPlaceIsMadeHiddenAndAppearsWhole)
{
    Scene scene(Edition::SolaneV7, 21);
    // What a run that died left behind.
    const QString leftover = scene.donnees + QStringLiteral("/.NOUV.new/");
    QDir().mkpath(leftover);
    QFile(leftover + QStringLiteral("TecmoSol.mdb")).open(QIODevice::WriteOnly);
    std::optional<bool> visibleDuringTheRun;
    scene.window.pendantEtape = [&](qint16 step) {
        if (step == 3)
            visibleDuringTheRun = QDir(scene.nouveau).exists();
    };

    workbench::ConvertitDossierSol(scene.state, scene.window);

    EXPECT_EQ(visibleDuringTheRun, false);
    EXPECT_TRUE(finished(scene));
    EXPECT_TRUE(QFile::exists(scene.base("TecmoSol.mdb")));
    EXPECT_TRUE(QFile::exists(scene.base("Ste.dat")));
    EXPECT_FALSE(QDir(leftover).exists());
    EXPECT_EQ(scene.state.CheminNouveauDossier, scene.nouveau);
    scene.expectWoundDown();
}

TEST(ConvertitDossierSol, ASubFolderThatCannotBeCopiedKeepsTheCompanyFile)
{
    for (const auto &[destination, base] :
         {std::pair<qint16, const char *>{21, "TecmoSol.mdb"}, {23, "Tecmo.mdb"}}) {
        SCOPED_TRACE(destination);
        Scene scene(Edition::SolaneV7, destination);
        scene.window.valeurs.CopieSsDossier = true;
        // A source folder whose name the new base already holds.
        QDir().mkpath(scene.source + QStringLiteral("/") + QString::fromLatin1(base).toUpper());

        workbench::ConvertitDossierSol(scene.state, scene.window);

        ASSERT_EQ(scene.box.shown.size(), 1u);
        EXPECT_TRUE(scene.box.shown[0].text.contains(QStringLiteral("Erreur ")));
        EXPECT_FALSE(finished(scene));
        EXPECT_TRUE(QFile::exists(scene.base(base)));
        scene.expectWoundDown();
    }
}

TEST(ConvertitDossierSol, AVantorFileWithoutItsDateBaseTakesTheTemplates)
{
    Scene scene(Edition::SolaneV7, 23);
    ASSERT_TRUE(QFile::remove(scene.source + QStringLiteral("/Date.Mdb")));

    workbench::ConvertitDossierSol(scene.state, scene.window);

    EXPECT_TRUE(finished(scene));
    EXPECT_TRUE(QFile::exists(scene.base("Date.Mdb")));
    scene.expectWoundDown();
}

TEST(ConvertitDossierSol, AStopEndsTheRunBeforeItsNextStep)
{
    for (const qint16 destination : {qint16(22), qint16(23)}) {
        SCOPED_TRACE(destination);
        Scene scene(Edition::SolaneV7, destination);
        scene.window.stopDuringStep = 18;

        workbench::ConvertitDossierSol(scene.state, scene.window);

        ASSERT_EQ(scene.box.shown.size(), 1u);
        EXPECT_EQ(scene.box.shown.front().text, workbench::TexteConversionInterrompue);
        EXPECT_EQ(scene.window.selections.back(), 18);
        EXPECT_FALSE(scene.window.statuts.count(19));
        // A staged Vantor V9 file is not delivered; a file built in place keeps what was done.
        EXPECT_EQ(QDir(scene.nouveau).exists(), destination == 22);
        scene.expectWoundDown();
    }
}

} // namespace
