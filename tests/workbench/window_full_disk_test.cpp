// A full destination disk met by each kind of run started from the window: the run shows where
// the disk refused it, then ends with the message that the conversion is cancelled, the help line
// cleared, no company folder left and the window given back.

#include "framework/services.h"
#include "support/full_disk.h"
#include "workbench/menu_scene.h"
#include "workbench/step_driver.h"
#include "workbench/step_grid.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <optional>
#include <utility>
#include <vector>

namespace
{

using editions::Edition;
using testing_support::DuringRun;
using testing_support::MenuScene;
using testing_support::ProcessEvents;
using testing_support::ProcessUntil;
using workbench::FrmMenu;

const QString Question = QStringLiteral("?#Confirmez-vous la conversion des données ?");
const QString Caption = QStringLiteral("Convertisseur Velmar Orvedra - (TP)");
/// How every run that a full destination disk ends says so.
const QString Annulee = workbench::TexteCopieImpossible + QStringLiteral("@Disque plein") +
                        workbench::TexteConversionAnnulee;

/// A message as the user saw it, with the help line of the window under it.
struct Seen {
    QString text;
    QString title;
    QString helpLine;
};

/// Answers the conversion question "&Oui" and every other message with its one button, noting
/// what the window's help line said meanwhile.
class SeeingBox final : public framework::MessageBox
{
public:
    explicit SeeingBox(MenuScene &scene) : scene_(scene) { framework::SetMessageBox(this); }
    ~SeeingBox() override { framework::SetMessageBox(&scene_.box); }
    SeeingBox(const SeeingBox &) = delete;
    SeeingBox &operator=(const SeeingBox &) = delete;

    int Message(const QString &text, const QString &title, const QString &, int) override
    {
        seen.push_back({text, title, scene_.menu ? scene_.menu->AideLig().Caption() : QString()});
        return 1;
    }

    QStringList texts() const
    {
        QStringList list;
        for (const Seen &s : seen)
            list << s.text;
        return list;
    }

    std::vector<Seen> seen;

private:
    MenuScene &scene_;
};

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

/// The bytes of the source company's files but half of its database: the copy of a same-family
/// run fills the disk as the database, copied last, is half-way.
qint64 roomBeforeTheDatabase(const MenuScene &scene, const QString &database)
{
    qint64 room = 0;
    for (const QString &name : QDir(scene.source).entryList(QDir::Files))
        room += QFileInfo(scene.source + QLatin1Char('/') + name).size();
    return room - QFileInfo(scene.source + QLatin1Char('/') + database).size() / 2;
}

/// The window's clock: a yield's worth further at every reading.
qint64 horlogeQuiAvance()
{
    static qint64 maintenant = 0;
    return maintenant += 1000;
}

TEST(WindowFullDisk, EveryRunThatTheDestinationDiskRefusesEndsCancelled)
{
    struct Case {
        const char *name;
        Edition source;
        const char *origin;
        const char *destination;
        Edition installed;
        const char *database; // when set, the disk fills while it is copied; else as `step` starts
        qint16 step;          // 0: the disk is full from the start
        // Shown between the question and the end: each message's start and its title.
        std::vector<std::pair<QString, QString>> refusals;
    };
    const QString refused61 = QStringLiteral("!#Erreur 61\r\nDisque plein");
    const std::vector<Case> cases = {
        // The step-by-step run builds in the program folder; its delivery meets the full disk.
        {"Forteman V7 into Vantor V9 step by step",
         Edition::FortemanV7,
         "n",
         "b",
         Edition::VantorV9,
         nullptr,
         0,
         {}},
        {"Forteman V7 copied into Plenar V9",
         Edition::FortemanV7,
         "n",
         "a",
         Edition::PlenarV9,
         "Fortem.mdb",
         0,
         {{refused61, Caption}}},
        {"Qor V7 copied into Vantor V9",
         Edition::QorV7,
         "o",
         "a",
         Edition::VantorV9,
         "Tecmo.mdb",
         0,
         {{refused61, Caption}}},
        {"Solane V7 into Edition Solane V9, no room for its folder",
         Edition::SolaneV7,
         "m",
         "a",
         Edition::EditionSolaneV9,
         nullptr,
         0,
         {{refused61, Caption}}},
        {"Solane V7 into Edition Solane V9, the disk full as the orders start",
         Edition::SolaneV7,
         "m",
         "a",
         Edition::EditionSolaneV9,
         nullptr,
         19,
         {{QStringLiteral("!#Erreur 3026\r\nEspace disque insuffisant"),
           QStringLiteral("Copie Commande")}}},
    };
    // Every write of a step is committed at once, so that the step meets the full disk.
    struct CommitAtOnce {
        const int interval = dao::DBEngine().CommitInterval();
        CommitAtOnce() { dao::DBEngine().SetCommitInterval(0); }
        ~CommitAtOnce() { dao::DBEngine().SetCommitInterval(interval); }
    } commitAtOnce;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MenuScene scene;
        editions::BuildTemplates(scene.programme);
        scene.MakeSource(c.source);
        scene.MakeDataFolder(c.installed);
        const QStringList donnees = entriesOf(scene.donnees);
        SeeingBox box(scene);
        FrmMenu &menu = scene.Open();
        // The window yields at every chance, so that the test sees each step start.
        menu.SetHorloge(&horlogeQuiAvance);
        scene.Choose(menu.Origine(), QString::fromUtf8(c.origin));
        scene.Choose(menu.Destination(), QString::fromUtf8(c.destination));
        scene.Type(0, scene.source);
        scene.Type(1, scene.donnees);
        scene.Type(2, QStringLiteral("NOUV1"));

        std::optional<testing_support::FullDisk> disk;
        if (c.step == 0)
            disk.emplace(scene.donnees,
                         c.database ? roomBeforeTheDatabase(scene, QString::fromUtf8(c.database))
                                    : 0);
        // The step's row shows its source count as the step starts.
        DuringRun filling(
            [&] {
                return c.step > 0 && menu.RunEnCours() &&
                       !menu.Grid()
                            .TextMatrix(c.step - 1, workbench::ColExistants)
                            .trimmed()
                            .isEmpty();
            },
            [&] { disk.emplace(scene.donnees, 0); });
        // The run follows the question within the press of the button.
        testing_support::TypeKey(Qt::Key_F2);
        ASSERT_TRUE(ProcessUntil([&] { return !box.seen.empty() && !menu.RunEnCours(); }, 120000))
            << box.texts().join("|").toStdString();
        ProcessEvents();
        const bool filled = disk && disk->Filled();
        disk.reset();

        EXPECT_TRUE(filled);
        EXPECT_EQ(filling.Done(), c.step > 0);
        // The question, where the disk refused the run, and the end.
        const size_t shown = 2 + c.refusals.size();
        EXPECT_EQ(box.seen.size(), shown) << box.texts().join("|").toStdString();
        if (box.seen.size() != shown)
            continue;
        EXPECT_EQ(box.seen.front().text, Question);
        for (size_t i = 0; i < c.refusals.size(); ++i) {
            const Seen &s = box.seen[1 + i];
            EXPECT_TRUE(s.text.startsWith(c.refusals[i].first)) << s.text.toStdString();
            EXPECT_EQ(s.title, c.refusals[i].second);
        }
        EXPECT_EQ(box.seen.back().text, Annulee);
        EXPECT_EQ(box.seen.back().title, workbench::TitreConversion);
        EXPECT_EQ(menu.AideLig().Caption(), QString()) << box.seen.back().helpLine.toStdString();
        // No company folder, whole, half or hidden, and the window is given back.
        EXPECT_EQ(entriesOf(scene.donnees), donnees);
        EXPECT_EQ(entriesOf(menu.State().RepTravailQor), QStringList());
        EXPECT_TRUE(menu.Bouton()(1).Enabled());
        EXPECT_TRUE(menu.Saisie()(0).Enabled());
        EXPECT_FALSE(menu.State().BaseSource);
        EXPECT_FALSE(menu.State().BaseCible);
        EXPECT_EQ(forms::Screen().MousePointer(), forms::vbDefault);
    }
}

} // namespace
