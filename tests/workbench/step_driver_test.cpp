#include "workbench/step_driver.h"

#include "editions/company_files.h"
#include "framework/dao_routines.h"
#include "platform/runtime/conversions.h"
#include "platform/runtime/errors.h"
#include "support/fake_services.h"
#include "support/full_disk.h"
#include "support/temp_folder.h"
#include "workbench/driver_scenes.h"
#include "workbench/fake_window.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{

using editions::CompanyFileOptions;
using editions::Edition;
using runtime::Variant;
using workbench::StatutEtape;
using Scene = workbench_test::StepScene;
using workbench_test::bytesOf;
using workbench_test::filesOf;

/// Runs `sql` on a database file and closes it.
void execute(const QString &path, const std::vector<QString> &statements)
{
    auto db = dao::DBEngine().Workspaces(0).OpenDatabase(path);
    for (const QString &sql : statements)
        db->Execute(sql);
    db->Close();
}

/// The values of `field` in every row of `table`.
QStringList column(const QString &path, const QString &table, const QString &field)
{
    auto db = dao::DBEngine().Workspaces(0).OpenDatabase(path, {}, true);
    auto rs = db->OpenRecordset(table);
    QStringList values;
    for (; !rs->EOF(); rs->MoveNext()) {
        const Variant v = rs->Fields(field).Value();
        values << (v.isNull() ? QStringLiteral("(null)") : runtime::CStr(v));
    }
    return values;
}

TEST(StepTable, StatusPictureFollowsTheCounts)
{
    struct Case {
        qint32 conv, tot;
        StatutEtape statut;
        const char *image;
    };
    const Case cases[] = {
        {0, 0, StatutEtape::Complet, "COMPLET"}, {0, 5, StatutEtape::Aucun, "AUCUN"},
        {3, 5, StatutEtape::Partiel, "PARTIEL"}, {7, 5, StatutEtape::Complet, "COMPLET"},
        {5, 5, StatutEtape::Complet, "COMPLET"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.conv << " of " << c.tot);
        EXPECT_EQ(workbench::StatutDeLEtape(c.conv, c.tot), c.statut);
        EXPECT_EQ(workbench::NomImageStatut(c.statut), QString::fromLatin1(c.image));
    }
}

TEST(StepTable, RebuildsTheLabelsAndDefaultTablesWithCountsCleared)
{
    framework::RunState state;
    state.TabEtapes[4].NomTable = QStringLiteral("ModeReglement");
    state.TabEtapes[4].NbTot = 9;
    workbench::InitTabEtapes(state);
    EXPECT_EQ(state.TabEtapes[1].Libelle, QStringLiteral("Renseignements généraux"));
    EXPECT_EQ(state.TabEtapes[4].NomTable, QString());
    EXPECT_EQ(state.TabEtapes[4].NbTot, 0);
    EXPECT_EQ(state.TabEtapes[27].Libelle, QStringLiteral("Echéances"));
    EXPECT_EQ(state.TabEtapes[33].Libelle,
              QStringLiteral("Historique des transferts en comptabilité"));
    EXPECT_EQ(state.TabEtapes[33].NomTable, QStringLiteral("HistoCompte"));
}

TEST(ConversionEtapes, ConvertsEveryStepAndDeliversTheCompanyFile)
{
    struct Case {
        const char *name;
        Edition edition;
        std::optional<QString> version;
        bool logo;
    };
    const Case cases[] = {
        {"Forteman V1 before the financial module", Edition::FortemanV1, QStringLiteral("1.2.00"),
         false},
        {"Forteman V7 with a logo", Edition::FortemanV7, std::nullopt, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CompanyFileOptions options;
        options.version = c.version;
        options.logo = c.logo;
        Scene scene(c.edition, options);
        // Links that the template might carry: the clean-up cuts them.
        execute(scene.programme + QStringLiteral("BaseQOR/Tecmo.mdb"),
                {QStringLiteral("INSERT INTO DefSteFinancier (Lien, Dossier) VALUES (True, 'X')"),
                 QStringLiteral("INSERT INTO DefStePaye (Rep, Soc) VALUES ('C:\\PAYE', 'S')"),
                 QStringLiteral("INSERT INTO CorresPaye (Ordre, CodeTec, CodePaye) VALUES (1, "
                                "'Brut', 'B01')")});
        const QByteArray sourceBefore = bytesOf(scene.made.database);

        scene.run();

        ASSERT_FALSE(scene.box.shown.empty());
        EXPECT_EQ(scene.box.shown.back().text,
                  workbench::TexteConversionTerminee(scene.source,
                                                     scene.donnees + QStringLiteral("/NOUV1")));
        EXPECT_EQ(scene.box.shown.back().title, QStringLiteral("Conversion"));
        QStringList expected{"Date.Mdb", "PrmEdt.Mdb", "Ste.dat", "Ste.ini", "Tecmo.mdb"};
        if (c.logo)
            expected << "LogoSte.bmp";
        expected.sort(Qt::CaseInsensitive);
        EXPECT_EQ(filesOf(scene.nouveau), expected);
        scene.expectWoundDown();
        EXPECT_EQ(bytesOf(scene.made.database), sourceBefore);
        EXPECT_TRUE(scene.window.grilleARefaire);

        // Every row has run, in order, and shows its picture by the rule.
        ASSERT_EQ(scene.window.selections.size(), framework::NombreEtapes);
        EXPECT_EQ(scene.window.selections.front(), 1);
        EXPECT_EQ(scene.window.selections.back(), 33);
        for (qint16 i = 1; i <= framework::NombreEtapes; ++i) {
            SCOPED_TRACE(i);
            const auto &etape = scene.state.TabEtapes[size_t(i)];
            ASSERT_TRUE(scene.window.statuts.count(i));
            EXPECT_EQ(scene.window.statuts[i],
                      workbench::StatutDeLEtape(etape.NbConv, etape.NbTot));
        }
        // Civilities go through the generic copy; step 24 has nothing in either count.
        EXPECT_GT(scene.state.TabEtapes[2].NbTot, 0);
        EXPECT_EQ(scene.state.TabEtapes[2].NbConv, scene.state.TabEtapes[2].NbTot);
        EXPECT_EQ(scene.window.statuts[24], StatutEtape::Complet);
        EXPECT_TRUE(scene.window.aides.contains(QStringLiteral("Conversion en cours : ") +
                                                scene.state.TabEtapes[2].Libelle +
                                                QStringLiteral(" ...")));

        const QString base = scene.nouveau + QStringLiteral("Tecmo.mdb");
        EXPECT_EQ(column(base, "DefSteFinancier", "Dossier"), QStringList());
        EXPECT_EQ(column(base, "DefStePaye", "Soc"), QStringList());
        // The payroll step rebuilds the correspondence; the clean-up empties its payroll codes.
        const QStringList codesPaye = column(base, "CorresPaye", "CodePaye");
        EXPECT_EQ(codesPaye.size(), 27);
        for (const QString &value : codesPaye)
            EXPECT_EQ(value, QString());
        for (const char *field : {"Rep", "Soc"})
            for (const QString &value : column(base, "DefSteCompta", field))
                EXPECT_EQ(value, QString());
        for (const QString &value : column(base, "DefSteCompta", "TypeFicTrans"))
            EXPECT_EQ(value, QStringLiteral("F"));
    }
}

TEST(ConversionEtapes, StopAnsweredMidRunDeliversNothing)
{
    Scene scene;
    scene.window.stopDuringStep = 3;
    scene.run();

    ASSERT_FALSE(scene.box.shown.empty());
    EXPECT_EQ(scene.box.shown.back().text, QStringLiteral("!#La conversion a été interrompue."));
    EXPECT_EQ(scene.box.shown.back().title, QStringLiteral("Conversion"));
    EXPECT_FALSE(scene.finished());
    EXPECT_FALSE(QDir(scene.nouveau).exists());
    scene.expectWoundDown();
    // The running step gets its picture; the later rows keep none.
    EXPECT_TRUE(scene.window.statuts.count(3));
    EXPECT_FALSE(scene.window.statuts.count(4));
    EXPECT_EQ(scene.window.selections.size(), 3);
}

TEST(ConversionEtapes, StaleStopFlagOfAnEarlierRunIsCleared)
{
    Scene scene;
    scene.state.ConversionInterrompue = true;
    scene.run();
    EXPECT_TRUE(scene.finished());
    EXPECT_EQ(scene.window.selections.size(), framework::NombreEtapes);
}

TEST(ConversionEtapes, ASubFolderThatCannotBeCopiedKeepsTheCompanyFile)
{
    Scene scene;
    scene.window.valeurs.CopieSsDossier = true;
    // A source folder whose name the new base already holds.
    QDir().mkpath(scene.source + QStringLiteral("/tecmo.mdb"));
    scene.run();

    EXPECT_EQ(scene.titles(), QStringList{QStringLiteral("Convertisseur Velmar Orvedra - (T)")});
    EXPECT_FALSE(scene.finished());
    EXPECT_TRUE(QFile::exists(scene.nouveau + QStringLiteral("Tecmo.mdb")));
    scene.expectWoundDown();
}

TEST(ConversionEtapes, TheDeliveryIsMadeHiddenAndPutInPlaceWhole)
{
    Scene scene;
    // What a run that died while delivering left behind.
    const QString leftover = scene.donnees + QStringLiteral("/.NOUV1.new/");
    QDir().mkpath(leftover);
    QFile(leftover + QStringLiteral("Tecmo.mdb")).open(QIODevice::WriteOnly);
    scene.run();

    EXPECT_TRUE(scene.finished());
    EXPECT_EQ(filesOf(scene.nouveau),
              QStringList({"Date.Mdb", "PrmEdt.Mdb", "Ste.dat", "Ste.ini", "Tecmo.mdb"}));
    EXPECT_FALSE(QDir(leftover).exists());
    EXPECT_EQ(QDir(scene.donnees).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"NOUV1"});
}

TEST(ConversionEtapes, ValuesAnEarlierRunLeftAreForgottenAsARunStarts)
{
    Scene scene;
    scene.state.TabCorresPaye.Add(3, QStringLiteral("[HS1]"));
    scene.state.NbSuppElementDef = 7;
    // A run that ends before any step.
    QFile::remove(scene.programme + QStringLiteral("BaseQOR/Date.Mdb"));
    scene.run();
    EXPECT_FALSE(scene.state.TabCorresPaye.Contains(QStringLiteral("[HS1]")));
    EXPECT_EQ(scene.state.NbSuppElementDef, 0);
}

TEST(ConversionEtapes, AFullDiskEndsTheRunAtItsFirstMessage)
{
    // The staging folder's disk fills as a step starts. Every write is committed at once, so
    // that the step meets the full disk rather than a later commit point; the engine keeps the
    // failed commit's error on the new base, so every later write there would meet it again.
    struct Case {
        const char *name;
        qint16 fullFrom;
        int error;
        qint16 lastStep; // the step whose message ends the run
        QString title;
    };
    const Case cases[] = {
        {"a full disk as the customers start", 14, ENOSPC, 14, "Copie Clients"},
        {"a full quota as the customers start", 14, EDQUOT, 14, "Copie Clients"},
        // A table copy fails without a message: the next step that writes says why.
        {"a full disk as a table copy starts", 2, ENOSPC, 3, "Copie TVA"},
    };
    const int interval = dao::DBEngine().CommitInterval();
    dao::DBEngine().SetCommitInterval(0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene;
        std::optional<testing_support::FullDisk> disk;
        scene.window.pendantEtape = [&](qint16 step) {
            if (step == c.fullFrom && !disk)
                disk.emplace(scene.staged(), 0, c.error);
        };
        scene.run();
        disk.reset();

        ASSERT_EQ(scene.box.shown.size(), 1u) << scene.box.texts().join("|").toStdString();
        const QString text = scene.box.shown.front().text;
        EXPECT_TRUE(text.startsWith(QStringLiteral("!#Erreur 3026")) ||
                    (c.error == EDQUOT && text.startsWith(QStringLiteral("!#Erreur 3043"))))
            << text.toStdString();
        EXPECT_EQ(scene.box.shown.front().title, c.title);
        EXPECT_EQ(scene.window.selections.back(), c.lastStep);
        EXPECT_FALSE(scene.finished());
        EXPECT_EQ(
            QDir(scene.donnees).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList());
        scene.expectWoundDown();
    }
    dao::DBEngine().SetCommitInterval(interval);
}

TEST(ConversionEtapes, FailureShowsTheCauseAndLeavesNoCompanyFile)
{
    const QString caption = QStringLiteral("Convertisseur Velmar Orvedra - (T)");
    struct Case {
        const char *name;
        Edition edition;
        CompanyFileOptions options;
        std::function<void(Scene &)> prepare;
        QStringList titles;
        bool deliveryMessage;
    };
    CompanyFileOptions old;
    old.version = QStringLiteral("1.2.00");
    old.omitTables = QStringList{QStringLiteral("Journaux")};
    const std::vector<Case> cases = {
        {"a template file missing",
         Edition::FortemanV7,
         {},
         [](Scene &s) { QFile::remove(s.programme + QStringLiteral("BaseQOR/Date.Mdb")); },
         {caption},
         false},
        {"a source table the counting cannot open",
         Edition::FortemanV1,
         old,
         [](Scene &) {},
         {QStringLiteral("Estimation")},
         false},
        {"a data folder that does not exist",
         Edition::FortemanV7,
         {},
         [](Scene &s) { s.window.valeurs.DossierDonnees += QStringLiteral(" (absent)"); },
         {QStringLiteral("Conversion")},
         true},
        {"company settings that leave no Ste.dat",
         Edition::FortemanV7,
         {},
         [](Scene &s) { execute(s.made.database, {QStringLiteral("DELETE * FROM DefSte")}); },
         {QStringLiteral("Copie Renseignements généraux"), QStringLiteral("Conversion")},
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene(c.edition, c.options);
        c.prepare(scene);
        scene.run();

        EXPECT_EQ(scene.titles(), c.titles);
        EXPECT_FALSE(scene.finished());
        EXPECT_FALSE(QDir(scene.nouveau).exists());
        scene.expectWoundDown();
        if (c.deliveryMessage) {
            const QString text = scene.box.shown.back().text;
            EXPECT_TRUE(text.startsWith(workbench::TexteCopieImpossible)) << text.toStdString();
            EXPECT_TRUE(text.endsWith(QStringLiteral("@@Conversion annulée.")));
        }
    }
}

} // namespace

namespace
{

TEST(ConversionEtapes, ADiskThatFillsUpShowsTheErrorAndNeverEndsAsDone)
{
    // Each case runs in a child process: the disk "fills up" through a file-size limit of that
    // process alone, set when the moment comes: at the log's present size during the steps (no
    // further commit fits), below the base's size at the close (its log cannot be carried into
    // it, and the base alone would lack records).
    struct Case {
        const char *name;
        qint16 step; // 0: at the closing of the bases
    };
    const Case cases[] = {
        {"during the steps", 2},
        {"when the new base is closed", 0},
    };
    struct Report {
        bool finished = true;
        bool diskErrorShown = false;
        bool companyFileLeft = true;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        int channel[2];
        ASSERT_EQ(pipe(channel), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            Report r;
            {
                Scene scene;
                const auto fill = [&] {
                    signal(SIGXFSZ, SIG_IGN);
                    const QString log = scene.staged() + QStringLiteral("Tecmo.mdb-wal");
                    const rlim_t limit =
                        c.step ? rlim_t(std::max<qint64>(QFileInfo(log).size(), 1)) : 40000;
                    const rlimit rl{limit, limit};
                    setrlimit(RLIMIT_FSIZE, &rl);
                };
                scene.window.pendantEtape = [&](qint16 step) {
                    if (step == c.step)
                        fill();
                };
                scene.window.onAide = [&](const QString &texte) {
                    if (c.step == 0 && texte.startsWith(QStringLiteral("Fermeture des dossiers")))
                        fill();
                };
                scene.run();
                r.finished = scene.finished();
                for (const auto &shown : scene.box.shown)
                    r.diskErrorShown =
                        r.diskErrorShown || shown.text.contains(QStringLiteral("disque"));
                r.companyFileLeft = QFile::exists(scene.nouveau + QStringLiteral("Tecmo.mdb"));
            }
            _exit(write(channel[1], &r, sizeof r) == sizeof r ? 0 : 2);
        }
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), 0);
        Report r;
        ASSERT_EQ(read(channel[0], &r, sizeof r), ssize_t(sizeof r));
        close(channel[0]);
        close(channel[1]);
        EXPECT_FALSE(r.finished);
        EXPECT_TRUE(r.diskErrorShown);
        EXPECT_FALSE(r.companyFileLeft);
    }
}

} // namespace
