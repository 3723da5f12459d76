#include "workbench/copy_drivers.h"

#include "editions/company_files.h"
#include "platform/runtime/conversions.h"
#include "platform/runtime/errors.h"
#include "support/fake_services.h"
#include "support/full_disk.h"
#include "support/permission_bits.h"
#include "support/temp_folder.h"
#include "workbench/driver_scenes.h"
#include "workbench/fake_window.h"
#include "workbench/step_driver.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace
{

using editions::CompanyFileOptions;
using editions::Edition;
using runtime::Variant;

using Scene = workbench_test::CopyScene;
using workbench_test::bytesOf;
using workbench_test::contentOf;
using workbench_test::filesOf;

using Driver = void (*)(framework::RunState &, workbench::DriverHost &);

void execute(const QString &path, const QString &sql)
{
    auto db = dao::DBEngine().Workspaces(0).OpenDatabase(path);
    db->Execute(sql);
    db->Close();
}

/// The number of rows of `table`, and the rows that still hold a link to another program.
struct Links {
    int financier = 0, paye = 0, sauvegarde = 0, compta = 0;
};
Links linksOf(const QString &path)
{
    auto db = dao::DBEngine().Workspaces(0).OpenDatabase(path, {}, true);
    auto count = [&](const QString &sql) {
        auto rs = db->OpenRecordset(sql);
        return rs->RecordCount();
    };
    Links l;
    l.financier = count(QStringLiteral("SELECT * FROM DefSteFinancier"));
    l.paye = count(QStringLiteral("SELECT * FROM DefStePaye"));
    l.sauvegarde = count(QStringLiteral("SELECT * FROM Sauvegarde"));
    l.compta = count(QStringLiteral(
        "SELECT * FROM DefSteCompta WHERE Rep <> '' OR Soc <> '' OR TypeFicTrans <> 'F'"));
    return l;
}

TEST(CopieDossier, CopiesTheCompanyFileAndCutsItsLinks)
{
    struct Case {
        const char *name;
        Driver driver;
        Edition edition;
        bool logo;
        const char *ini; // the source's INI, delivered as Ste.ini.txt
        const char *base;
    };
    const Case cases[] = {
        {"Qor V7 into Vantor V9", workbench::ConvertitDossierQor, Edition::QorV7, true,
         "Ste.ini.txt", "Tecmo.mdb"},
        {"Qor V2 into Vantor V9", workbench::ConvertitDossierQor, Edition::QorV2, false, "Ste.ini",
         "Tecmo.mdb"},
        {"Forteman V7 into Plenar V9", workbench::CopieDossierFortem, Edition::FortemanV7, true,
         "Ste.ini.txt", "Fortem.mdb"},
        {"Forteman V2 into Plenar V9", workbench::CopieDossierFortem, Edition::FortemanV2, false,
         "Ste.ini", "Fortem.mdb"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CompanyFileOptions options;
        options.logo = c.logo;
        Scene scene(c.edition, options);
        // A stop left by an earlier run does not cut this run's counts short.
        scene.state.ConversionInterrompue = true;
        const auto sourceBefore = contentOf(scene.source);

        c.driver(scene.state, scene.window);

        ASSERT_FALSE(scene.box.shown.empty());
        EXPECT_EQ(scene.box.shown.back().text, workbench::TexteConversionTerminee(
                                                   scene.source + QLatin1Char('/'), scene.nouveau));
        EXPECT_EQ(scene.box.shown.back().title, QStringLiteral("Conversion"));
        QStringList expected{"Date.Mdb", "PrmEdt.Mdb", "Ste.dat", "Ste.ini.txt",
                             QString::fromLatin1(c.base)};
        if (c.logo)
            expected << "Logoste.bmp";
        expected.sort(Qt::CaseInsensitive);
        EXPECT_EQ(filesOf(scene.nouveau), expected);
        EXPECT_EQ(bytesOf(scene.nouveau + QStringLiteral("Ste.ini.txt")),
                  bytesOf(scene.source + QLatin1Char('/') + QString::fromLatin1(c.ini)));
        EXPECT_EQ(contentOf(scene.source), sourceBefore);

        const Links links = linksOf(scene.nouveau + QString::fromLatin1(c.base));
        EXPECT_EQ(links.financier, 0);
        EXPECT_EQ(links.paye, 0);
        EXPECT_EQ(links.sauvegarde, 0);
        EXPECT_EQ(links.compta, 0);

        // Both passes of the grid: the source's counts, then the new file's, every row complete.
        EXPECT_EQ(scene.window.existants.size(), size_t(framework::NombreEtapes));
        EXPECT_EQ(scene.window.convertis.size(), size_t(framework::NombreEtapes));
        for (qint16 i = 1; i <= framework::NombreEtapes; ++i)
            EXPECT_EQ(scene.window.convertis[i], scene.window.existants[i]) << i;
        EXPECT_GT(scene.window.existants[14], 0);
        EXPECT_EQ(scene.window.percent, 100);
        scene.expectWoundDown();
    }
}

TEST(CopieDossier, TheCopyIsMadeHiddenAndAppearsWhole)
{
    for (const Driver driver : {workbench::CopieDossierFortem, workbench::ConvertitDossierQor}) {
        const bool qor = driver == workbench::ConvertitDossierQor;
        SCOPED_TRACE(qor ? "Qor" : "Forteman");
        Scene scene(qor ? Edition::QorV7 : Edition::FortemanV7);
        // What a run that died left behind.
        const QString leftover = scene.donnees + QStringLiteral("/.NOUV.new/");
        QDir().mkpath(leftover);
        QFile(leftover + QStringLiteral("Ste.dat")).open(QIODevice::WriteOnly);
        QStringList visible;
        scene.window.pendantEtape = [&](qint16) {
            visible << (QDir(scene.nouveau).exists() ? "visible" : "hidden");
        };

        driver(scene.state, scene.window);

        EXPECT_TRUE(scene.finished());
        EXPECT_FALSE(visible.contains("visible"));
        EXPECT_FALSE(QDir(leftover).exists());
        EXPECT_EQ(
            QDir(scene.donnees).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{"NOUV"});
        EXPECT_TRUE(QFile::exists(scene.nouveau + QStringLiteral("Ste.dat")));
    }
}

TEST(ConvertitDossierQor, RefusedCopyIsDiscarded)
{
    struct Case {
        const char *name;
        std::vector<int> answers;
        bool opened;
    };
    const Case cases[] = {
        {"stopped at the first failing document", {2}, false},
        {"not kept", {1, 2}, false},
        {"report looked at", {1, 3}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene(Edition::QorV7);
        execute(scene.made.database, QStringLiteral("UPDATE Facture SET CalculEuro = False"));
        for (int answer : c.answers)
            scene.box.answer({answer});

        workbench::ConvertitDossierQor(scene.state, scene.window);

        EXPECT_EQ(scene.box.shown.size(), c.answers.size());
        EXPECT_FALSE(scene.finished());
        EXPECT_FALSE(QDir(scene.nouveau).exists());
        EXPECT_TRUE(scene.window.grilleReconstruite);
        EXPECT_TRUE(scene.window.convertis.empty());
        EXPECT_EQ(scene.window.valeurs.CodeDossier, QString());
        EXPECT_EQ(scene.opener.opened.size(), c.opened ? 1 : 0);
        scene.expectWoundDown();
    }
}

TEST(CopieDossier, FailureShowsTheErrorAndRemovesTheNewFolder)
{
    const QString caption = QStringLiteral("Convertisseur Velmar Orvedra - (TP)");
    struct Case {
        const char *name;
        Driver driver;
        Edition edition;
        CompanyFileOptions options;
        std::function<void(Scene &)> prepare;
    };
    CompanyFileOptions sansSauvegarde;
    sansSauvegarde.omitTables = QStringList{QStringLiteral("Sauvegarde")};
    const std::vector<Case> cases = {
        {"the company INI missing",
         workbench::ConvertitDossierQor,
         Edition::QorV7,
         {},
         [](Scene &s) { QFile::remove(s.made.ini); }},
        {"a clean-up statement refused", workbench::CopieDossierFortem, Edition::FortemanV7,
         sansSauvegarde, [](Scene &) {}},
        {"documents the analysis cannot read",
         workbench::ConvertitDossierQor,
         Edition::QorV7,
         {},
         [](Scene &s) {
             auto db = dao::DBEngine().Workspaces(0).OpenDatabase(s.made.database);
             db->TableDefs().Delete(QStringLiteral("FactureLigne"));
             db->Close();
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene(c.edition, c.options);
        c.prepare(scene);

        c.driver(scene.state, scene.window);

        ASSERT_EQ(scene.box.shown.size(), 1u);
        EXPECT_EQ(scene.box.shown[0].title, caption);
        EXPECT_TRUE(scene.box.shown[0].text.startsWith(QStringLiteral("!#Erreur ")));
        EXPECT_FALSE(QDir(scene.nouveau).exists());
        scene.expectWoundDown();
    }
}

TEST(CopieDossierFortem, AFullDiskSaysSoAndLeavesNoHalfCompany)
{
    const QString caption = QStringLiteral("Convertisseur Velmar Orvedra - (TP)");
    struct Case {
        const char *name;
        int error;
        bool midCopy; // else the disk is full before the company folder is made
    };
    const Case cases[] = {
        {"the disk fills up while the company file is copied", ENOSPC, true},
        {"the quota is reached while the company file is copied", EDQUOT, true},
        {"no room for the company folder", ENOSPC, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CompanyFileOptions options;
        options.logo = true;
        Scene scene(Edition::PlenarV9, options);
        const auto sourceBefore = contentOf(scene.source);
        // Room for the small files and half of the company database, copied last.
        qint64 room = 0;
        if (c.midCopy) {
            for (const QString &name : filesOf(scene.source))
                room += QFileInfo(scene.source + QLatin1Char('/') + name).size();
            room -= QFileInfo(scene.made.database).size() / 2;
        }

        testing_support::FullDisk disk(scene.donnees, room, c.error);
        workbench::CopieDossierFortem(scene.state, scene.window);

        EXPECT_TRUE(disk.Filled());
        // Where the disk refused the copy, then that the conversion did not happen.
        ASSERT_EQ(scene.box.shown.size(), 2u) << scene.box.texts().join("|").toStdString();
        EXPECT_EQ(scene.box.shown[0].title, caption);
        EXPECT_EQ(scene.box.shown[0].text.toStdString(), "!#Erreur 61\r\nDisque plein");
        EXPECT_EQ(scene.box.shown[1].title, workbench::TitreConversion);
        EXPECT_EQ(scene.box.shown[1].text, workbench::TexteCopieImpossible +
                                               QStringLiteral("@Disque plein") +
                                               workbench::TexteConversionAnnulee);
        EXPECT_EQ(scene.window.aides.last(), QString());
        EXPECT_TRUE(QDir(scene.donnees)
                        .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                        .isEmpty())
            << "no company, whole or half, is left in the data folder";
        EXPECT_EQ(contentOf(scene.source), sourceBefore);
        scene.expectWoundDown();
    }
}

TEST(CopieDossier, ASubFolderCopyThatFailsKeepsTheDeliveredCompany)
{
    const QString caption = QStringLiteral("Convertisseur Velmar Orvedra - (TP)");
    struct Case {
        const char *name;
        Driver driver;
        Edition edition;
        const char *base;
        bool unreadable; // else a folder of the source that the new company holds as a file
    };
    const Case cases[] = {
        {"Forteman V7 into Plenar V9", workbench::CopieDossierFortem, Edition::FortemanV7,
         "Fortem.mdb", true},
        {"Plenar V9 into Plenar V9", workbench::CopieDossierFortem, Edition::PlenarV9, "Fortem.mdb",
         true},
        {"Qor V7 into Vantor V9", workbench::ConvertitDossierQor, Edition::QorV7, "Tecmo.mdb",
         true},
        {"Plenar V9, a sub-folder that cannot be made", workbench::CopieDossierFortem,
         Edition::PlenarV9, "Fortem.mdb", false},
        {"Qor V7, a sub-folder that cannot be made", workbench::ConvertitDossierQor, Edition::QorV7,
         "Tecmo.mdb", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene(c.edition);
        scene.window.valeurs.CopieSsDossier = true;
        const QString blocked =
            scene.source + QStringLiteral("/") +
            (c.unreadable ? QStringLiteral("Photos") : QString::fromLatin1(c.base).toUpper());
        QDir().mkpath(blocked);
        QFile(blocked + QStringLiteral("/a.jpg")).open(QIODevice::WriteOnly);
        const testing_support::ObeyPermissionBits obey;
        if (c.unreadable && !obey.Active())
            continue; // this system lets every folder be read
        std::optional<testing_support::Unreadable> locked;
        if (c.unreadable)
            locked.emplace(blocked);

        c.driver(scene.state, scene.window);

        ASSERT_EQ(scene.box.shown.size(), 1u) << scene.box.texts().join("|").toStdString();
        EXPECT_EQ(scene.box.shown[0].title, caption);
        const QString named = c.unreadable ? QStringLiteral("Permission refusée : ") + blocked
                                           : scene.nouveau + QString::fromLatin1(c.base).toUpper();
        EXPECT_TRUE(scene.box.shown[0].text.startsWith(QStringLiteral("!#Erreur ")));
        EXPECT_TRUE(scene.box.shown[0].text.endsWith(named))
            << scene.box.shown[0].text.toStdString();
        EXPECT_FALSE(scene.finished());
        // The company file was whole before its sub-folders: it stays, counted, links cut.
        EXPECT_TRUE(QFile::exists(scene.nouveau + QString::fromLatin1(c.base)));
        EXPECT_TRUE(QFile::exists(scene.nouveau + QStringLiteral("Ste.dat")));
        EXPECT_EQ(linksOf(scene.nouveau + QString::fromLatin1(c.base)).financier, 0);
        EXPECT_EQ(scene.window.convertis.size(), size_t(framework::NombreEtapes));
        EXPECT_EQ(scene.window.valeurs.CodeDossier, QStringLiteral("NOUV"));
        EXPECT_FALSE(scene.window.grilleReconstruite);
        scene.expectWoundDown();
    }
}

TEST(CopieDossier, CloseConfirmedDuringTheCountsRemovesThePartialCopy)
{
    for (Driver driver : {workbench::ConvertitDossierQor, workbench::CopieDossierFortem}) {
        Scene scene(driver == workbench::ConvertitDossierQor ? Edition::QorV7
                                                             : Edition::FortemanV7);
        scene.window.stopAt = 5;
        driver(scene.state, scene.window);
        EXPECT_TRUE(scene.box.shown.empty());
        EXPECT_FALSE(QDir(scene.nouveau).exists());
        EXPECT_TRUE(scene.state.ConversionInterrompue);
        scene.expectWoundDown();
    }
}

} // namespace
