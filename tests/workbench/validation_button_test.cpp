// The validation button end to end through the window: the question, the optional copies, the
// driver of the source family, the grid and the window during and after a run, and a stop or a
// close asked during a run.

#include "workbench/optional_copies.h"

#include "platform/files/paths.h"
#include "support/damaged_page.h"
#include "support/full_disk.h"
#include "support/other_process.h"
#include "support/permission_bits.h"
#include "workbench/entry_validation.h"
#include "workbench/menu_scene.h"
#include "workbench/step_driver.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDropEvent>
#include <QFileInfo>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTimer>

#include <sqlite3.h>

#include <functional>
#include <map>

#include <csignal>
#include <unistd.h>

namespace
{

using editions::Edition;
using testing_support::DuringRun;
using testing_support::MenuScene;
using testing_support::ProcessEvents;
using workbench::ColConvertis;
using workbench::ColExistants;
using workbench::FrmMenu;

const QString Termine = QStringLiteral("i#La conversion est terminée.");
const QString Question = QStringLiteral("?#Confirmez-vous la conversion des données ?");

QStringList filesOf(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files);
    names.sort(Qt::CaseInsensitive);
    return names;
}

int count(const QStringList &texts, const QString &prefix)
{
    int n = 0;
    for (const QString &t : texts)
        n += t.startsWith(prefix) ? 1 : 0;
    return n;
}

/// A contractor company file ready to be converted: chosen, typed and its destination data
/// folder made.
void prepareContractor(MenuScene &scene, const char *destinationLetter, Edition destination)
{
    scene.MakeSource(Edition::FortemanV7);
    scene.MakeDataFolder(destination);
    FrmMenu &menu = scene.Open();
    scene.Choose(menu.Origine(), QStringLiteral("n"));
    scene.Choose(menu.Destination(), QString::fromUtf8(destinationLetter));
    scene.Fill();
}

TEST(ValidationButton, ContractorIntoPlenarIsCopiedWithTheTickedOptionalFiles)
{
    MenuScene scene;
    // The user's optional files, beside the source company folder.
    QDir().mkpath(scene.anciennes);
    testing_support::WriteFile(scene.anciennes + QStringLiteral("/CEDEX.MDB"), "cedex");
    testing_support::WriteFile(scene.anciennes + QStringLiteral("/sscefr.tlx"), "dico");
    testing_support::WriteFile(scene.anciennes + QStringLiteral("/Param.rev"), "revendeur");
    prepareContractor(scene, "a", Edition::PlenarV9);
    FrmMenu &menu = *scene.menu;
    testing_support::WriteFile(scene.donnees + QStringLiteral("/cedex.mdb"), "old");
    menu.CopieCedex().click();
    menu.CopieDico().click();
    menu.CopieInfoRev().click();
    menu.CopieCedex().click();
    menu.CopieCedex().click();
    ASSERT_EQ(scene.box.shown.size(), 1u);
    EXPECT_EQ(scene.box.shown[0].title, QStringLiteral("Attention"));
    EXPECT_TRUE(scene.box.shown[0].text.startsWith(
        QStringLiteral("!#Les derniers codes postaux livrés avec le nouveau@")));
    scene.box.shown.clear();

    // During the run: the window is locked but for quit, help and About, and a second press
    // of the button (an auto-repeated F2) starts nothing.
    bool locked = false;
    DuringRun during([&] { return menu.RunEnCours(); },
                     [&] {
                         locked = !menu.Bouton()(1).Enabled() && !menu.Origine().Enabled() &&
                                  !menu.Destination().Enabled() && !menu.Saisie()(0).Enabled() &&
                                  !menu.Saisie()(2).Enabled() && !menu.CopieCedex().Enabled() &&
                                  !menu.CopieSsDossier().Enabled() && menu.Bouton()(0).Enabled() &&
                                  forms::Screen().MousePointer() == forms::vbHourglass;
                         menu.Bouton()(1).click();
                     });
    scene.box.answer({1});
    menu.Bouton()(1).click();
    ProcessEvents();

    EXPECT_TRUE(during.Done());
    EXPECT_TRUE(locked);
    EXPECT_EQ(count(scene.box.texts(), Question), 1) << scene.box.texts().join("|").toStdString();
    EXPECT_EQ(count(scene.box.texts(), Termine), 1) << scene.box.texts().join("|").toStdString();
    const QString nouveau = scene.donnees + QStringLiteral("/NOUV1");
    EXPECT_TRUE(QFile::exists(nouveau + QStringLiteral("/Fortem.mdb")));
    EXPECT_EQ(filesOf(scene.donnees),
              (QStringList{"cedex.mdb", "Fortem.dat", "Param.rev", "sscefr.tlx"}));
    QFile cedex(scene.donnees + QStringLiteral("/cedex.mdb"));
    ASSERT_TRUE(cedex.open(QIODevice::ReadOnly));
    EXPECT_EQ(cedex.readAll(), QByteArray("cedex"));

    // The window is given back, the grid shows the new file's counts.
    EXPECT_TRUE(menu.Bouton()(1).Enabled());
    EXPECT_TRUE(menu.Saisie()(0).Enabled());
    EXPECT_TRUE(menu.CopieCedex().Enabled());
    EXPECT_EQ(forms::Screen().MousePointer(), forms::vbDefault);
    EXPECT_FALSE(menu.RunEnCours());
    EXPECT_FALSE(menu.State().BaseSource);
    EXPECT_EQ(menu.Grid().TextMatrix(13, ColConvertis),
              workbench::TexteCompte(menu.State().TabEtapes[14].NbConv));
    EXPECT_GT(menu.State().TabEtapes[14].NbConv, 0);
    EXPECT_EQ(menu.Grid().Image(13), QStringLiteral("COMPLET"));
    EXPECT_TRUE(menu.GrilleARefaire());
    // The copy drivers keep Migrel.Ini as it was.
    EXPECT_FALSE(QFile::exists(scene.programme + QStringLiteral("Migrel.Ini")));
}

TEST(ValidationButton, ContractorIntoVantorRunsTheStepsAndSavesTheChoices)
{
    MenuScene scene;
    editions::BuildTemplate(scene.programme + QStringLiteral("BaseQOR"), Edition::VantorV9);
    prepareContractor(scene, "b", Edition::VantorV9);
    FrmMenu &menu = *scene.menu;
    menu.Saisie()(0).SetValue(scene.source + QStringLiteral("/"));

    bool enCours = false;
    DuringRun during([&] { return menu.ConversionEnCours(); }, [&] { enCours = true; });
    scene.box.answer({1});
    menu.Bouton()(1).click();
    ProcessEvents();

    EXPECT_TRUE(enCours);
    EXPECT_FALSE(menu.ConversionEnCours());
    ASSERT_EQ(count(scene.box.texts(), Termine), 1) << scene.box.texts().join("|").toStdString();
    EXPECT_TRUE(QFile::exists(scene.donnees + QStringLiteral("/NOUV1/Tecmo.mdb")));
    const framework::RunState &state = menu.State();
    for (qint16 step = 1; step <= 33; ++step) {
        SCOPED_TRACE(step);
        const framework::InfoEtape &e = state.TabEtapes[size_t(step)];
        const int row = step - 1;
        if (!e.NomTable.isEmpty()) {
            EXPECT_EQ(menu.Grid().TextMatrix(row, ColExistants), workbench::TexteCompte(e.NbTot));
        }
        EXPECT_EQ(menu.Grid().Image(row),
                  workbench::NomImageStatut(workbench::StatutDeLEtape(e.NbConv, e.NbTot)));
    }
    // The civilities are copied whole by the generic table copy.
    EXPECT_GT(state.TabEtapes[2].NbConv, 0);
    EXPECT_EQ(menu.Grid().TextMatrix(1, ColConvertis),
              workbench::TexteCompte(state.TabEtapes[2].NbConv));

    // Migrel.Ini holds the run's editions and its folders without a final "/".
    menu.Unload();
    FrmMenu &again = scene.Open();
    EXPECT_EQ(again.LibelleOrigine(), QStringLiteral("Tecmora FORTEMAN V7.xx"));
    EXPECT_EQ(again.LibelleDestination(), QStringLiteral("Tecmora Vantor V9.xx"));
    EXPECT_EQ(again.Saisie()(0).Value(), scene.source);
    EXPECT_EQ(again.Saisie()(1).Value(), scene.donnees);
}

TEST(ValidationButton, CraftsmanFileRunsTheCraftsmanSequence)
{
    MenuScene scene;
    editions::BuildTemplate(scene.programme + QStringLiteral("BaseFortem"), Edition::PlenarV9);
    scene.MakeSource(Edition::SolaneV1);
    scene.MakeDataFolder(Edition::PlenarV9);
    FrmMenu &menu = scene.Open();
    scene.Choose(menu.Origine(), QStringLiteral("a"));
    scene.Choose(menu.Destination(), QStringLiteral("a"));
    scene.Fill();
    scene.box.answer({1});
    menu.Bouton()(1).click();
    ProcessEvents();

    ASSERT_EQ(count(scene.box.texts(), Termine), 1) << scene.box.texts().join("|").toStdString();
    EXPECT_TRUE(QFile::exists(scene.donnees + QStringLiteral("/NOUV1/Fortem.mdb")));
    // The quotes of a Solane V1 file have no orders beside them: the row shows 0 and 0.
    EXPECT_EQ(menu.Grid().TextMatrix(18, ColExistants), QStringLiteral("0"));
    EXPECT_EQ(menu.Grid().TextMatrix(18, ColConvertis), QStringLiteral("0"));
    EXPECT_EQ(menu.Grid().Image(18), QString());
    // Article families are copied whole and counted in the new file.
    EXPECT_GT(menu.State().TabEtapes[5].NbConv, 0);
    EXPECT_EQ(menu.Grid().Image(4), QStringLiteral("COMPLET"));
    EXPECT_TRUE(menu.Bouton()(1).Enabled());
    EXPECT_FALSE(menu.RunEnCours());
    EXPECT_FALSE(menu.State().BaseSource);
}

TEST(ValidationButton, AStopAnsweredDuringTheStepsDeliversNothing)
{
    MenuScene scene;
    editions::BuildTemplate(scene.programme + QStringLiteral("BaseQOR"), Edition::VantorV9);
    prepareContractor(scene, "b", Edition::VantorV9);
    FrmMenu &menu = *scene.menu;

    DuringRun during([&] { return menu.ConversionEnCours(); }, [&] { menu.close(); });
    scene.box.answer({1, 1}); // convert; stop
    menu.Bouton()(1).click();
    ProcessEvents();

    EXPECT_TRUE(during.Done());
    EXPECT_EQ(
        count(scene.box.texts(), QStringLiteral("?#Confirmez-vous l'arrêt de la conversion ?")), 1);
    EXPECT_EQ(scene.box.texts().last(), QStringLiteral("!#La conversion a été interrompue."));
    EXPECT_TRUE(menu.IsLoaded());
    EXPECT_FALSE(QDir(scene.donnees + QStringLiteral("/NOUV1")).exists());
    EXPECT_TRUE(menu.Bouton()(1).Enabled());
    // After the stop, a close asks the quit question again.
    scene.box.answer({2});
    menu.close();
    ProcessEvents();
    EXPECT_EQ(scene.box.texts().last(),
              QStringLiteral("?#Confirmez-vous la sortie du convertisseur ?"));
}

TEST(ValidationButton, ACloseConfirmedDuringACopyEndsTheRunThenTheWindow)
{
    MenuScene scene;
    prepareContractor(scene, "a", Edition::PlenarV9);
    FrmMenu &menu = *scene.menu;

    DuringRun during([&] { return menu.RunEnCours(); }, [&] { menu.close(); });
    scene.box.answer({1, 1}); // convert; quit
    menu.Bouton()(1).click();
    ProcessEvents();

    EXPECT_TRUE(during.Done());
    EXPECT_EQ(
        count(scene.box.texts(), QStringLiteral("?#Confirmez-vous la sortie du convertisseur ?")),
        1);
    EXPECT_EQ(count(scene.box.texts(), Termine), 0);
    EXPECT_FALSE(menu.IsLoaded());
    EXPECT_FALSE(QDir(scene.donnees + QStringLiteral("/NOUV1")).exists());
    EXPECT_FALSE(menu.State().BaseSource);
}

TEST(ValidationButton, NonStartsNothing)
{
    MenuScene scene;
    prepareContractor(scene, "a", Edition::PlenarV9);
    FrmMenu &menu = *scene.menu;
    menu.CopieInfoRev().click();
    QDir().mkpath(scene.anciennes);
    testing_support::WriteFile(scene.anciennes + QStringLiteral("/Param.rev"), "revendeur");
    scene.box.answer({2});
    menu.Bouton()(1).click();
    ProcessEvents();
    EXPECT_EQ(scene.box.texts(), QStringList{Question});
    EXPECT_FALSE(QFile::exists(scene.donnees + QStringLiteral("/Param.rev")));
    EXPECT_FALSE(QDir(scene.donnees + QStringLiteral("/NOUV1")).exists());
    EXPECT_FALSE(menu.State().BaseSource);
}

/// Every entry of a folder, hidden ones too.
QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

/// The files of a folder with their bytes.
std::map<QString, QByteArray> contentsOf(const QString &folder)
{
    std::map<QString, QByteArray> contents;
    for (const QString &name : filesOf(folder)) {
        QFile file(folder + QLatin1Char('/') + name);
        contents[name] = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("?");
    }
    return contents;
}

/// Fills `table` of the database `file` of the scene's company file up to 200 records, record
/// `i` added by the statement `insert(i)`, and damages one of its pages.
void damage(MenuScene &scene, const QString &file, const QString &table,
            const std::function<QString(int)> &insert)
{
    const QString database = files::ResolveNoCase(scene.source + QLatin1Char('/') + file);
    auto db = dao::DBEngine().Workspaces(0).OpenDatabase(database);
    const int held = db->OpenRecordset(table)->RecordCount();
    for (int i = held + 1; i <= 200; ++i)
        db->Execute(insert(i));
    db->Close();
    ASSERT_GT(testing_support::DamageTablePage(database, table), 0);
}

QString echeance(int i)
{
    return QStringLiteral("INSERT INTO FinancEcheancier (TypeDoc, NumeroDoc, CodeTiers, NLigne, "
                          "LibelleEcheance, CodeDevise, MontantEcheance) VALUES ('FC', 'E%1', "
                          "'C001', 1, 'Echéance de la facture E%1', 'EUR', 100)")
        .arg(i, 4, 10, QLatin1Char('0'));
}

QString parametre(int i)
{
    return QStringLiteral("INSERT INTO ParamEdition (Code, Libelle, Police, Taille) VALUES "
                          "('P%1', 'Modèle d''impression %1', 'Verdana', 10)")
        .arg(i, 4, 10, QLatin1Char('0'));
}

QString jour(int i)
{
    return QStringLiteral("INSERT INTO Calendrier (Jour, Ferie, Libelle) VALUES (#%1#, False, "
                          "'Jour ouvré numéro %2')")
        .arg(QDate(2030, 1, 1).addDays(i).toString(QStringLiteral("MM/dd/yyyy")))
        .arg(i);
}

/// Opens the window on the scene's company file, chooses the editions by their letters, fills
/// the fields and presses the validation button, answering Oui.
FrmMenu &validate(MenuScene &scene, const char *origin, const char *destination)
{
    FrmMenu &menu = scene.Open();
    scene.Choose(menu.Origine(), QString::fromUtf8(origin));
    scene.Choose(menu.Destination(), QString::fromUtf8(destination));
    scene.Fill();
    menu.Bouton()(0).SetFocus();
    ProcessEvents();
    scene.box.answer({1});
    menu.Bouton()(1).click();
    ProcessEvents();
    return menu;
}

TEST(ValidationButton, ADamagedSourceDatabaseIsRefusedBeforeAnythingIsMade)
{
    struct Case {
        const char *name;
        Edition edition;
        const char *origin;
        const char *destination;
        Edition installed;
        const char *file;
        const char *table;
        QString (*insert)(int);
        bool refused;
    };
    const Case cases[] = {
        {"Forteman V7 copied into Plenar V9", Edition::FortemanV7, "n", "a", Edition::PlenarV9,
         "Fortem.mdb", "FinancEcheancier", echeance, true},
        {"Forteman V7 into Vantor V9 step by step", Edition::FortemanV7, "n", "b",
         Edition::VantorV9, "Fortem.mdb", "FinancEcheancier", echeance, true},
        {"the print settings of a file that is copied", Edition::FortemanV7, "n", "a",
         Edition::PlenarV9, "PrmEdt.Mdb", "ParamEdition", parametre, true},
        {"the calendar of a Qor V7 file", Edition::QorV7, "o", "a", Edition::VantorV9, "Date.Mdb",
         "Calendrier", jour, true},
        {"the calendar of a Solane V7 file", Edition::SolaneV7, "m", "c", Edition::VantorV9,
         "Date.Mdb", "Calendrier", jour, true},
        // The steps read the company database alone; the new file gets the template's.
        {"the print settings of a file converted step by step", Edition::FortemanV7, "n", "b",
         Edition::VantorV9, "PrmEdt.Mdb", "ParamEdition", parametre, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MenuScene scene;
        editions::BuildTemplate(scene.programme + QStringLiteral("BaseQOR"), Edition::VantorV9);
        editions::BuildTemplate(scene.programme + QStringLiteral("BaseFortem"), Edition::PlenarV9);
        scene.MakeSource(c.edition);
        scene.MakeDataFolder(c.installed);
        damage(scene, QString::fromUtf8(c.file), QString::fromUtf8(c.table), c.insert);
        const auto source = contentsOf(scene.source);
        const QStringList donnees = entriesOf(scene.donnees);
        FrmMenu &menu = validate(scene, c.origin, c.destination);

        if (!c.refused) {
            EXPECT_EQ(count(scene.box.texts(), Termine), 1)
                << scene.box.texts().join("|").toStdString();
            continue;
        }
        ASSERT_EQ(scene.box.shown.size(), 1u) << scene.box.texts().join("|").toStdString();
        EXPECT_EQ(scene.box.shown[0].text,
                  workbench::TexteBaseEndommagee(QString::fromUtf8(c.file)));
        EXPECT_EQ(scene.box.shown[0].title, QStringLiteral("Dossier ") + menu.LibelleOrigine());
        EXPECT_EQ(MenuScene::Focused(), &menu.Saisie()(0));
        EXPECT_FALSE(menu.State().BaseSource);
        // Nothing made: no company folder, nothing staged; the source as it was.
        EXPECT_EQ(entriesOf(scene.donnees), donnees);
        const framework::RunState &state = menu.State();
        for (const QString &staging :
             {state.RepTravailQor, state.RepTravailFortem, state.RepTravailEdxWin})
            EXPECT_TRUE(staging.isEmpty() || QDir(staging).isEmpty()) << staging.toStdString();
        EXPECT_TRUE(contentsOf(scene.source) == source);
    }
}

/// Adds the records `insert(i)`, i from `from` to `to`, to the database `file` of the scene's
/// company file.
void addRecords(MenuScene &scene, const char *file, int from, int to,
                const std::function<QString(int)> &insert)
{
    QStringList statements;
    for (int i = from; i <= to; ++i)
        statements << insert(i);
    testing_support::Execute(
        files::ResolveNoCase(scene.source + QLatin1Char('/') + QString::fromUtf8(file)),
        statements);
}

QString ligneDevis(int i)
{
    return QStringLiteral("INSERT INTO DevisLigne (Code, NumLig, Type, Libelle, Qte, PV) VALUES "
                          "('D0001', %1, 'F', 'Ligne %1', 1, 10)")
        .arg(i);
}

QString ligneCommande(int i)
{
    return QStringLiteral("INSERT INTO CommandeLigne (Code, NumLig, Type, Libelle, Qte, PV) "
                          "VALUES ('K0001', %1, 'F', '%2', 1, 10)")
        .arg(i)
        .arg(QString(300, QLatin1Char('c')));
}

TEST(ValidationButton, DamageThatLeavesEveryPageSoundIsRefusedToo)
{
    struct Case {
        const char *name;
        const char *destination;
        Edition installed;
        std::function<bool(MenuScene &, const QString &)> damage;
    };
    const auto hideIndexEntries = [](MenuScene &scene, const QString &database) {
        // 50 quote lines, 10 of them missing from the indexes.
        addRecords(scene, "Fortem.mdb", 5, 51, ligneDevis);
        return testing_support::HideIndexEntries(database, QStringLiteral("DevisLigne"), 10);
    };
    const Case cases[] = {
        {"an index missing records, into Vantor V9", "b", Edition::VantorV9, hideIndexEntries},
        {"an index missing records, copied into Plenar V9", "a", Edition::PlenarV9,
         hideIndexEntries},
        {"a page that two tables share", "b", Edition::VantorV9,
         [](MenuScene &scene, const QString &database) {
             addRecords(scene, "Fortem.mdb", 5, 400, ligneDevis);
             addRecords(scene, "Fortem.mdb", 2, 400, ligneCommande);
             return testing_support::CrossLinkFirstChild(database, QStringLiteral("DevisLigne"),
                                                         QStringLiteral("CommandeLigne")) > 0;
         }},
        {"a file cut short by one byte", "a", Edition::PlenarV9,
         [](MenuScene &, const QString &database) {
             QFile file(database);
             return file.resize(file.size() - 1);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MenuScene scene;
        editions::BuildTemplate(scene.programme + QStringLiteral("BaseQOR"), Edition::VantorV9);
        scene.MakeSource(Edition::FortemanV7);
        scene.MakeDataFolder(c.installed);
        ASSERT_TRUE(c.damage(scene, files::ResolveNoCase(scene.source + "/Fortem.mdb")));
        const auto source = contentsOf(scene.source);
        const QStringList donnees = entriesOf(scene.donnees);
        FrmMenu &menu = validate(scene, "n", c.destination);

        EXPECT_EQ(scene.box.texts(),
                  QStringList{workbench::TexteBaseEndommagee(QStringLiteral("Fortem.mdb"))});
        EXPECT_EQ(MenuScene::Focused(), &menu.Saisie()(0));
        EXPECT_EQ(entriesOf(scene.donnees), donnees);
        EXPECT_TRUE(contentsOf(scene.source) == source);
    }
}

/// Five quotes that a writer that was then killed committed into the log of the scene's
/// Fortem.mdb, left beside it with its index and lock file.
void leaveADeadWritersLog(MenuScene &scene)
{
    const QString database = files::ResolveNoCase(scene.source + QStringLiteral("/Fortem.mdb"));
    const pid_t child = fork();
    if (child == 0) {
        try {
            auto db = dao::DBEngine().Workspaces(0).OpenDatabase(database);
            for (int i = 1; i <= 5; ++i)
                db->Execute(QStringLiteral("INSERT INTO Devis (Code, CodeClient, Nom, Sujet) "
                                           "VALUES ('D01%1', 'C001', 'Dupont', 'Devis %1')")
                                .arg(i, 2, 10, QLatin1Char('0')));
            dao::DBEngine().Idle(dao::dbFreeLocks);
            kill(getpid(), SIGKILL);
        } catch (...) {
        }
        _exit(1);
    }
    ASSERT_EQ(testing_support::WaitBounded(child, 30000), 100 + SIGKILL);
    ASSERT_GT(QFileInfo(database + QStringLiteral("-wal")).size(), 0);
}

/// The quotes of a database that a log may hold, read on a copy of the file and its log.
int quotesOf(const QString &database, const QString &scratch)
{
    QDir().mkpath(scratch);
    const QString copy = scratch + QStringLiteral("/Compte.mdb");
    for (const QString &suffix : {QString(), QStringLiteral("-wal")}) {
        QFile::remove(copy + suffix);
        if (QFile::exists(database + suffix))
            QFile::copy(database + suffix, copy + suffix);
        QFile::setPermissions(copy + suffix, QFile::ReadOwner | QFile::WriteOwner);
    }
    auto db = dao::DBEngine().Workspaces(0).OpenDatabase(copy);
    const int n = db->OpenRecordset(QStringLiteral("Devis"))->RecordCount();
    db->Close();
    return n;
}

TEST(ValidationButton, ASourceWithADeadWritersLogIsConvertedWithItsRecordsAndLeftAsItWas)
{
    struct Case {
        const char *name;
        const char *destination;
        Edition installed;
        const char *delivered;
        bool readOnlyFolder;
        int answer;
    };
    const Case cases[] = {
        {"answered Non", "a", Edition::PlenarV9, "Fortem.mdb", false, 2},
        {"copied into Plenar V9", "a", Edition::PlenarV9, "Fortem.mdb", false, 1},
        {"into Vantor V9 step by step", "b", Edition::VantorV9, "Tecmo.mdb", false, 1},
        {"in a read-only folder", "a", Edition::PlenarV9, "Fortem.mdb", true, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MenuScene scene;
        editions::BuildTemplate(scene.programme + QStringLiteral("BaseQOR"), Edition::VantorV9);
        scene.MakeSource(Edition::FortemanV7);
        scene.MakeDataFolder(c.installed);
        ASSERT_NO_FATAL_FAILURE(leaveADeadWritersLog(scene));
        const QString database = files::ResolveNoCase(scene.source + "/Fortem.mdb");
        const int quotes = quotesOf(database, scene.tmp.path() + QStringLiteral("compte"));
        ASSERT_EQ(quotes, 7);
        const QStringList entries = entriesOf(scene.source);
        const auto source = contentsOf(scene.source);
        ASSERT_TRUE(entries.contains(QStringLiteral("Fortem.mdb-shm")));
        const QFile::Permissions folder = QFile::permissions(scene.source);
        testing_support::ObeyPermissionBits obey;
        if (c.readOnlyFolder) {
            ASSERT_TRUE(obey.Active());
            QFile::setPermissions(scene.source, QFile::ReadOwner | QFile::ExeOwner);
        }
        FrmMenu &menu = scene.Open();
        scene.Choose(menu.Origine(), QStringLiteral("n"));
        scene.Choose(menu.Destination(), QString::fromUtf8(c.destination));
        // The source field validated on its own first, as when the user leaves it.
        scene.Fill();
        menu.Saisie()(0).SetValue(QString());
        scene.Type(0, scene.source);

        scene.box.answer({c.answer});
        menu.Bouton()(1).click();
        ProcessEvents();
        QFile::setPermissions(scene.source, folder);

        EXPECT_EQ(entriesOf(scene.source), entries);
        EXPECT_TRUE(contentsOf(scene.source) == source);
        EXPECT_FALSE(QDir(scene.programme + QStringLiteral("Lecture")).exists());
        if (c.answer != 1) {
            EXPECT_EQ(scene.box.texts(), QStringList{Question});
            continue;
        }
        ASSERT_EQ(count(scene.box.texts(), Termine), 1)
            << scene.box.texts().join("|").toStdString();
        const QString delivered = scene.donnees + QStringLiteral("/NOUV1/") + c.delivered;
        EXPECT_FALSE(QFile::exists(delivered + QStringLiteral("-wal")));
        auto db = dao::DBEngine().Workspaces(0).OpenDatabase(delivered);
        EXPECT_EQ(db->OpenRecordset(QStringLiteral("Devis"))->RecordCount(), quotes);
        db->Close();
    }
}

/// What a writer left beside a source database.
enum class Reste {
    LogMort,      // a log whose writer was killed, with its index and lock file
    LogVide,      // WAL mode, an empty log and a stale lock file of a process that is gone
    JournalChaud, // the rollback journal of a writer killed inside its transaction
};

/// The rows of `table` of `database`, read on a copy made with its log and journal.
int rowsOn(const QString &database, const QString &table, const QString &scratch)
{
    QDir().mkpath(scratch);
    const QString copy = scratch + QStringLiteral("/Lu.mdb");
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-journal")}) {
        QFile::remove(copy + suffix);
        if (QFile::exists(database + suffix))
            QFile::copy(database + suffix, copy + suffix);
        QFile::setPermissions(copy + suffix, QFile::ReadOwner | QFile::WriteOwner);
    }
    auto db = dao::DBEngine().Workspaces(0).OpenDatabase(copy);
    const int n = db->OpenRecordset(table)->RecordCount();
    db->Close();
    QFile::remove(copy);
    return n;
}

/// Leaves `reste` beside `database`; `insert(i)` adds record i of the writer's transaction.
void leave(Reste reste, const QString &database, const std::function<QString(int)> &insert,
           const QString &scratch)
{
    switch (reste) {
    case Reste::LogMort: {
        const pid_t child = fork();
        if (child == 0) {
            try {
                auto db = dao::DBEngine().Workspaces(0).OpenDatabase(database);
                for (int i = 1; i <= 5; ++i)
                    db->Execute(insert(i));
                dao::DBEngine().Idle(dao::dbFreeLocks);
                kill(getpid(), SIGKILL);
            } catch (...) {
            }
            _exit(1);
        }
        ASSERT_EQ(testing_support::WaitBounded(child, 30000), 100 + SIGKILL);
        ASSERT_GT(QFileInfo(database + QStringLiteral("-wal")).size(), 0);
        break;
    }
    case Reste::LogVide: {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(database).constData(), &db), SQLITE_OK);
        sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        testing_support::WriteFile(database + QStringLiteral("-wal"), QByteArray());
        testing_support::WriteFile(dao::LockFilePath(database), QByteArray("POSTE-MORT"));
        break;
    }
    case Reste::JournalChaud: {
        // The writer's transaction wrote into the file, its journal beside it.
        QDir().mkpath(scratch);
        const QString copy = scratch + QStringLiteral("/Ecrit.mdb");
        QFile::remove(copy);
        ASSERT_TRUE(QFile::copy(database, copy));
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(copy).constData(), &db), SQLITE_OK);
        sqlite3_exec(db, "PRAGMA cache_size=2; BEGIN", nullptr, nullptr, nullptr);
        for (int i = 1; i <= 400; ++i)
            ASSERT_EQ(sqlite3_exec(db, insert(i).toUtf8().constData(), nullptr, nullptr, nullptr),
                      SQLITE_OK);
        QFile committed(database);
        ASSERT_TRUE(committed.open(QIODevice::ReadOnly));
        QFile written(copy);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        ASSERT_NE(written.readAll(), committed.readAll());
        committed.close();
        written.close();
        ASSERT_TRUE(QFile::remove(database));
        ASSERT_TRUE(QFile::copy(copy, database));
        ASSERT_TRUE(
            QFile::copy(copy + QStringLiteral("-journal"), database + QStringLiteral("-journal")));
        sqlite3_close(db);
        break;
    }
    }
}

/// One path of a source family into a destination.
struct Chemin {
    const char *name;
    Edition source;
    const char *origin;
    const char *destination;
    Edition installed;
    const char *templateFolder; // the template the run lays or stages
    Edition templateEdition;
    const char *base;
    const char *delivered;
    const char *table;
    std::function<QString(int)> insert;
};

QString devis(int i)
{
    return QStringLiteral("INSERT INTO Devis (Code, CodeClient, Nom, Sujet) VALUES "
                          "('D9%1', 'C001', 'Dupont', 'Devis %1')")
        .arg(i, 4, 10, QLatin1Char('0'));
}

QString grossiste(int i)
{
    return QStringLiteral("INSERT INTO Grossiste (Code, Nom, Remise) VALUES ('G9%1', "
                          "'Grossiste %1', 5)")
        .arg(i, 4, 10, QLatin1Char('0'));
}

/// Each kind of leftover beside the source's database, answered Non then Oui through the window:
/// the source folder stays byte for byte as it was, and the destination holds the committed
/// records.
void leavesTheSourceAsItWas(const Chemin &c)
{
    const std::pair<Reste, const char *> restes[] = {
        {Reste::LogMort, "a dead writer's log"},
        {Reste::LogVide, "an empty log and a stale lock file"},
        {Reste::JournalChaud, "a dead writer's rollback journal"},
    };
    for (const auto &[reste, what] : restes) {
        SCOPED_TRACE(std::string(c.name) + ", " + what);
        MenuScene scene;
        editions::BuildTemplate(scene.programme + QString::fromUtf8(c.templateFolder),
                                c.templateEdition);
        scene.MakeSource(c.source);
        scene.MakeDataFolder(c.installed);
        const QString scratch = scene.tmp.path() + QStringLiteral("brouillon");
        const QString database =
            files::ResolveNoCase(scene.source + QLatin1Char('/') + QString::fromUtf8(c.base));
        const QString table = QString::fromUtf8(c.table);
        const int before = rowsOn(database, table, scratch);
        ASSERT_NO_FATAL_FAILURE(leave(reste, database, c.insert, scratch));
        const int committed = rowsOn(database, table, scratch);
        ASSERT_EQ(committed, before + (reste == Reste::LogMort ? 5 : 0));
        const QStringList entries = entriesOf(scene.source);
        const auto source = contentsOf(scene.source);

        FrmMenu &menu = scene.Open();
        scene.Choose(menu.Origine(), QString::fromUtf8(c.origin));
        scene.Choose(menu.Destination(), QString::fromUtf8(c.destination));
        // The source field validated on its own first, as when the user leaves it.
        scene.Fill();
        menu.Saisie()(0).SetValue(QString());
        scene.Type(0, scene.source);
        for (const int answer : {2, 1}) {
            SCOPED_TRACE(answer == 1 ? "Oui" : "Non");
            scene.box.shown.clear();
            scene.box.answer({answer});
            menu.Bouton()(1).click();
            ProcessEvents();
            EXPECT_EQ(entriesOf(scene.source), entries);
            EXPECT_TRUE(contentsOf(scene.source) == source);
            EXPECT_FALSE(QDir(scene.programme + QStringLiteral("Lecture")).exists());
            if (answer != 1) {
                EXPECT_EQ(scene.box.texts(), QStringList{Question});
                continue;
            }
            ASSERT_EQ(count(scene.box.texts(), Termine), 1)
                << scene.box.texts().join("|").toStdString();
            const QString delivered =
                scene.donnees + QStringLiteral("/NOUV1/") + QString::fromUtf8(c.delivered);
            auto db = dao::DBEngine().Workspaces(0).OpenDatabase(delivered, {}, true);
            EXPECT_GE(db->OpenRecordset(table)->RecordCount(), committed);
            db->Close();
        }
    }
}

TEST(ValidationButton, NoRunWritesAContractorSourceWhateverAWriterLeftBesideIt)
{
    leavesTheSourceAsItWas({"Forteman V7 into Vantor V9 step by step", Edition::FortemanV7, "n",
                            "b", Edition::VantorV9, "BaseQOR", Edition::VantorV9, "Fortem.mdb",
                            "Tecmo.mdb", "Devis", devis});
    leavesTheSourceAsItWas({"Forteman V7 into Plenar V9", Edition::FortemanV7, "n", "a",
                            Edition::PlenarV9, "BaseQOR", Edition::VantorV9, "Fortem.mdb",
                            "Fortem.mdb", "Devis", devis});
}

TEST(ValidationButton, NoRunWritesASmallBusinessSourceWhateverAWriterLeftBesideIt)
{
    leavesTheSourceAsItWas({"Qor V7 into Vantor V9", Edition::QorV7, "o", "a", Edition::VantorV9,
                            "BaseQOR", Edition::VantorV9, "Tecmo.mdb", "Tecmo.mdb", "Grossiste",
                            grossiste});
}

TEST(ValidationButton, NoRunWritesACraftsmanSourceWhateverAWriterLeftBesideIt)
{
    leavesTheSourceAsItWas({"Solane V7 into Edition Solane V9", Edition::SolaneV7, "m", "a",
                            Edition::EditionSolaneV9, "BaseSol", Edition::EditionSolaneV9,
                            "TecmoSol.mdb", "TecmoSol.mdb", "Grossiste", grossiste});
    leavesTheSourceAsItWas({"Solane V7 into Plenar V9", Edition::SolaneV7, "m", "b",
                            Edition::PlenarV9, "BaseFortem", Edition::PlenarV9, "TecmoSol.mdb",
                            "Fortem.mdb", "Grossiste", grossiste});
    leavesTheSourceAsItWas({"Solane V7 into Vantor V9", Edition::SolaneV7, "m", "c",
                            Edition::VantorV9, "BaseQOR", Edition::VantorV9, "TecmoSol.mdb",
                            "Tecmo.mdb", "Grossiste", grossiste});
}

TEST(ValidationButton, AFullDiskForTheSourcesCopyIsSaidAsSuchNeverAsADamagedSource)
{
    MenuScene scene;
    scene.MakeSource(Edition::FortemanV7);
    scene.MakeDataFolder(Edition::PlenarV9);
    const QString database = files::ResolveNoCase(scene.source + QStringLiteral("/Fortem.mdb"));
    ASSERT_NO_FATAL_FAILURE(leave(Reste::LogMort, database, devis, QString()));
    const auto source = contentsOf(scene.source);
    FrmMenu &menu = scene.Open();
    scene.Choose(menu.Origine(), QStringLiteral("n"));
    scene.Choose(menu.Destination(), QStringLiteral("a"));
    scene.Fill();
    menu.Bouton()(0).SetFocus();
    ProcessEvents();
    {
        // The disk of the program folder, where the run's copies go, and of the temporary
        // folder has room for a few pages only.
        const QString temporaire = scene.tmp.path() + QStringLiteral("tmp");
        QDir().mkpath(temporaire);
        const testing_support::ScopedEnv tmpdir("TMPDIR", temporaire);
        const testing_support::FullDisk full(scene.tmp.path(), 8192);
        scene.box.answer({1});
        menu.Bouton()(1).click();
        ProcessEvents();
        EXPECT_TRUE(full.Filled());
    }
    ASSERT_EQ(scene.box.shown.size(), 1u) << scene.box.texts().join("|").toStdString();
    EXPECT_TRUE(scene.box.texts()[0].startsWith(QStringLiteral("!#Erreur 61\r\nDisque plein : ")))
        << scene.box.texts()[0].toStdString();
    EXPECT_TRUE(scene.box.texts()[0].contains(QStringLiteral("Lecture")));
    EXPECT_EQ(scene.box.shown[0].title, QStringLiteral("Dossier Tecmora FORTEMAN V7.xx"));
    EXPECT_TRUE(contentsOf(scene.source) == source);
    EXPECT_FALSE(QDir(scene.programme + QStringLiteral("Lecture")).exists());
    EXPECT_FALSE(QDir(scene.donnees + QStringLiteral("/NOUV1")).exists());
}

/// Holds the source's Date.Mdb, the last file checked, as another process's exclusive
/// transaction would, so that its check waits until release(); the engine's read wait is long
/// enough for the test's turn.
class LastFileHeld
{
public:
    explicit LastFileHeld(const QString &source) : readLockWait_(dao::DBEngine().ReadLockWait())
    {
        dao::DBEngine().SetReadLockWait(30000);
        const QByteArray path = QFile::encodeName(files::ResolveNoCase(source + "/Date.Mdb"));
        holding_ = sqlite3_open(path.constData(), &holder_) == SQLITE_OK &&
                   sqlite3_exec(holder_, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~LastFileHeld()
    {
        sqlite3_close(holder_);
        dao::DBEngine().SetReadLockWait(readLockWait_);
    }
    LastFileHeld(const LastFileHeld &) = delete;
    LastFileHeld &operator=(const LastFileHeld &) = delete;

    bool holding() const { return holding_; }
    void release() { sqlite3_exec(holder_, "COMMIT", nullptr, nullptr, nullptr); }

private:
    int readLockWait_;
    sqlite3 *holder_ = nullptr;
    bool holding_ = false;
};

TEST(ValidationButton, TheWindowPaintsAndDropsTheKeysWhileTheSourceFilesAreChecked)
{
    MenuScene scene;
    prepareContractor(scene, "a", Edition::PlenarV9);
    FrmMenu &menu = *scene.menu;
    menu.Bouton()(0).SetFocus();
    ProcessEvents();
    // Another process's lock on the last file checked holds its check until the test lets go.
    LastFileHeld held(scene.source);
    ASSERT_TRUE(held.holding());

    struct Painted : QObject {
        int paints = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            paints += event->type() == QEvent::Paint ? 1 : 0;
            return false;
        }
    } painted;
    const QString checkingLast = QStringLiteral("Vérification du fichier Date.Mdb en cours ...");
    bool keysSent = false;
    bool released = false;
    // The help line has moved past the files already checked; F2 and Esc are pressed.
    DuringRun pressing([&] { return menu.AideLig().Caption() == checkingLast; },
                       [&] {
                           menu.AideLig().installEventFilter(&painted);
                           menu.AideLig().update();
                           testing_support::TypeKey(Qt::Key_F2);
                           testing_support::TypeKey(Qt::Key_Escape, Qt::NoModifier,
                                                    QStringLiteral("\x1b"));
                           keysSent = true;
                       });
    // Once the window has painted, the lock goes and the check ends.
    DuringRun releasing([&] { return keysSent && painted.paints > 0; },
                        [&] {
                            held.release();
                            released = true;
                        });
    scene.box.answer({2});
    menu.Bouton()(1).click();
    ProcessEvents();

    EXPECT_TRUE(keysSent);
    EXPECT_TRUE(released);
    EXPECT_GT(painted.paints, 0);
    // Neither key started anything: one question, the conversion's, once the check was over.
    EXPECT_EQ(scene.box.texts(), QStringList{Question});
    EXPECT_TRUE(menu.IsLoaded());
    EXPECT_NE(menu.AideLig().Caption(), checkingLast);
    EXPECT_FALSE(QDir(scene.donnees + QStringLiteral("/NOUV1")).exists());
}

TEST(ValidationButton, TextTypedThroughAnInputMethodOrDroppedDuringTheCheckIsDropped)
{
    MenuScene scene;
    prepareContractor(scene, "a", Edition::PlenarV9);
    FrmMenu &menu = *scene.menu;
    menu.Bouton()(0).SetFocus();
    ProcessEvents();
    // Another process's lock on the last file checked holds its check until the test lets go.
    LastFileHeld held(scene.source);
    ASSERT_TRUE(held.holding());

    QLineEdit *code = menu.Saisie()(2).findChild<QLineEdit *>();
    ASSERT_NE(code, nullptr);
    const QString checkingLast = QStringLiteral("Vérification du fichier Date.Mdb en cours ...");
    bool dragAccepted = false;
    bool sent = false;
    // While the last file is checked, a word comes from an input method, then text is dragged
    // over the code field and dropped there; then the lock goes and the check ends.
    DuringRun sending([&] { return menu.AideLig().Caption() == checkingLast; },
                      [&] {
                          QInputMethodEvent composed;
                          composed.setCommitString(QStringLiteral("I"));
                          QApplication::sendEvent(code, &composed);
                          QMimeData dragged;
                          dragged.setText(QStringLiteral("D"));
                          const QPointF at = QRectF(code->rect()).center();
                          QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &dragged,
                                                Qt::LeftButton, Qt::NoModifier);
                          QApplication::sendEvent(code, &enter);
                          QDragMoveEvent move(at.toPoint(), Qt::CopyAction, &dragged,
                                              Qt::LeftButton, Qt::NoModifier);
                          QApplication::sendEvent(code, &move);
                          dragAccepted = enter.isAccepted() || move.isAccepted();
                          QDropEvent drop(at, Qt::CopyAction, &dragged, Qt::LeftButton,
                                          Qt::NoModifier);
                          QApplication::sendEvent(code, &drop);
                          sent = true;
                          held.release();
                      });
    scene.box.answer({2});
    menu.Bouton()(1).click();
    ProcessEvents();

    EXPECT_TRUE(sent);
    EXPECT_FALSE(dragAccepted);
    EXPECT_EQ(menu.Saisie()(2).Value(), QStringLiteral("NOUV1"));
    EXPECT_EQ(code->text(), QStringLiteral("NOUV1"));
    EXPECT_EQ(scene.box.texts(), QStringList{Question});
}

TEST(ValidationButton, AReadOnlySourceIsCheckedAndConvertedUnchanged)
{
    MenuScene scene;
    prepareContractor(scene, "a", Edition::PlenarV9);
    FrmMenu &menu = *scene.menu;
    for (const QString &f : filesOf(scene.source))
        QFile::setPermissions(scene.source + QLatin1Char('/') + f,
                              QFile::ReadOwner | QFile::ReadUser);
    const auto source = contentsOf(scene.source);

    scene.box.answer({1});
    menu.Bouton()(1).click();
    ProcessEvents();

    EXPECT_EQ(count(scene.box.texts(), Termine), 1) << scene.box.texts().join("|").toStdString();
    EXPECT_TRUE(QFile::exists(scene.donnees + QStringLiteral("/NOUV1/Fortem.mdb")));
    EXPECT_TRUE(contentsOf(scene.source) == source);
}

TEST(OptionalCopies, LookInTheFolderThatHoldsTheSourceCompanyFile)
{
    struct Case {
        const char *typed;
        const char *source;
    };
    const Case cases[] = {
        {"/Donnees/Ancien/SOC1", "/Donnees/Ancien/"},
        {"/Donnees/Ancien/SOC1/", "/Donnees/Ancien/SOC1/"},
        {"/SOC1", "/"},
        {"SOC1", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(workbench::DossierSourceCopies(QString::fromUtf8(c.typed)),
                  QString::fromUtf8(c.source))
            << c.typed;
}

TEST(OptionalCopies, CopyWhatIsThereAndReplaceWhatWasCopiedBefore)
{
    testing_support::TempFolder tmp;
    const QString source = tmp.path() + QStringLiteral("source/");
    const QString destination = tmp.path() + QStringLiteral("destination/");
    QDir().mkpath(source);
    QDir().mkpath(destination);
    testing_support::WriteFile(source + QStringLiteral("SSCEFR.TLX"), "new");
    testing_support::WriteFile(destination + QStringLiteral("sscefr.tlx"), "old");
    QDir().mkpath(source + QStringLiteral("personal.tlx")); // a folder is no file

    workbench::CopieFichiersOptionnels(source, destination, workbench::FichiersDictionnaire);
    EXPECT_EQ(filesOf(destination), QStringList{QStringLiteral("sscefr.tlx")});
    QFile f(destination + QStringLiteral("sscefr.tlx"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("new"));

    // A destination that cannot be written raises; nothing is hidden.
    EXPECT_THROW(workbench::CopieFichiersOptionnels(source, tmp.path() + QStringLiteral("rien/"),
                                                    workbench::FichiersDictionnaire),
                 runtime::Error);
}

} // namespace
