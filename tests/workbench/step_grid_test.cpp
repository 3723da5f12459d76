// The step grid and the progress members of the main window.

#include "workbench/step_grid.h"

#include "workbench/menu_scene.h"
#include "workbench/status_pictures.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <map>
#include <vector>

namespace
{

using testing_support::MenuScene;
using testing_support::ProcessEvents;
using testing_support::TypeKey;
using workbench::ColConvertis;
using workbench::ColExistants;
using workbench::ColImage;
using workbench::ColLibelle;
using workbench::ColParking;
using workbench::FrmMenu;
using workbench::StatutEtape;

/// The window's clock in these tests: it moves only when the test moves it, so that a run's yields
/// and paints fall where the test puts them, however loaded the machine.
qint64 tempsFenetre = 0;
qint64 horlogeDeTest()
{
    return tempsFenetre;
}

/// Serves the events until `fait` holds (10 s at most): the window's own timer, which paints once
/// a run stops yielding, then has fired.
template <class F> bool servieJusqua(F &&fait)
{
    QElapsedTimer borne;
    borne.start();
    while (!fait() && borne.elapsed() < 10000)
        ProcessEvents();
    return fait();
}

TEST(StepGrid, ShowsTheThirtyThreeStepsWithTheFirstRowSelected)
{
    MenuScene scene;
    FrmMenu &menu = scene.Open();
    workbench::GrilleEtapes &grid = menu.Grid();
    ASSERT_EQ(grid.rowCount(), 33);
    EXPECT_EQ(grid.columnCount(), 5);
    EXPECT_EQ(grid.TextMatrix(0, ColLibelle), QStringLiteral("  Renseignements généraux"));
    EXPECT_EQ(grid.TextMatrix(32, ColLibelle),
              QStringLiteral("  Historique des transferts en comptabilité"));
    EXPECT_EQ(grid.TextMatrix(0, ColExistants), QString());
    EXPECT_EQ(menu.State().TabEtapes[14].Libelle, QStringLiteral("Clients"));
    EXPECT_EQ(grid.Row(), 0);
    EXPECT_EQ(grid.Col(), ColParking);
    EXPECT_TRUE(grid.LigneSelectionnee(0));
    EXPECT_FALSE(menu.VerrouGrille());

    // Titles above their columns; the parking column out of sight; 15 rows in view.
    EXPECT_EQ(menu.PanTitre(0).text(), QStringLiteral("  Fichiers"));
    EXPECT_EQ(menu.PanTitre(1).text(), QStringLiteral("Existants  "));
    EXPECT_EQ(menu.PanTitre(2).text(), QStringLiteral("Convertis  "));
    EXPECT_EQ(menu.PanTitre(3).text(), QString());
    for (int col = ColExistants; col <= ColImage; ++col)
        EXPECT_EQ(grid.x() + grid.columnViewportPosition(col), menu.PanTitre(col).x()) << col;
    EXPECT_EQ(grid.columnWidth(ColImage), menu.PanTitre(ColImage).width());
    EXPECT_GE(grid.columnViewportPosition(ColParking), grid.viewport()->width());
    EXPECT_EQ(grid.viewport()->height(), 15 * grid.verticalHeader()->defaultSectionSize());
    EXPECT_EQ(grid.horizontalScrollBar()->value(), 0);
}

TEST(StepGrid, SetProgressShowsARoundedDownPercentage)
{
    struct Case {
        qint32 value, total, percent;
    };
    const Case cases[] = {{5, 0, 0},
                          {1, 3, 33},
                          {2, 3, 66},
                          {7, 5, 100},
                          {0, 9, 0},
                          {9, 9, 100},
                          {30000000, 60000000, 50},
                          {-1, 3, 0},
                          {-1, -3, 33},
                          {-6, -3, 100},
                          {2, -3, 0}};
    MenuScene scene;
    FrmMenu &menu = scene.Open();
    for (const Case &c : cases) {
        menu.ProgressBar().setRange(0, 7); // whatever a caller left, the bar counts in percent
        menu.SetProgress(c.value, c.total);
        EXPECT_EQ(menu.ProgressBar().value(), c.percent) << c.value << "/" << c.total;
        EXPECT_EQ(menu.ProgressBar().maximum(), 100);
    }
    // A bar moved by anyone else in the middle of a table shows the table's percentage again
    // at its next record.
    menu.SetProgress(1, 3);
    menu.ProgressBar().setValue(80);
    menu.SetProgress(1, 3);
    EXPECT_EQ(menu.ProgressBar().value(), 33);
}

TEST(StepGrid, NbConvertisWritesTheCountAndParksTheCursor)
{
    MenuScene scene;
    FrmMenu &menu = scene.Open();
    workbench::GrilleEtapes &grid = menu.Grid();
    menu.State().TabEtapes[1].NbTot = 40;
    menu.NbConvertis(1, 12);
    EXPECT_EQ(grid.TextMatrix(0, ColConvertis), QStringLiteral("12  "));
    EXPECT_EQ(grid.Row(), 0);
    EXPECT_EQ(grid.Col(), ColParking);
    EXPECT_EQ(menu.NbConv(1), 12);
    EXPECT_EQ(menu.NbTot(1), 40);
    EXPECT_FALSE(menu.VerrouGrille());

    menu.NbConvertis(33, -4);
    EXPECT_EQ(grid.TextMatrix(32, ColConvertis), QStringLiteral("-4  "));
    EXPECT_EQ(grid.Row(), 32);
    EXPECT_EQ(menu.State().TabEtapes[33].NbConv, -4);

    // Wherever the cursor went meanwhile (a click, a rebuilt grid), the next count parks it again.
    grid.SetRow(5);
    menu.NbConvertis(33, -3);
    EXPECT_EQ(grid.Row(), 32);
    EXPECT_EQ(grid.Col(), ColParking);
    menu.ReconstruitGrille();
    menu.NbConvertis(33, -2);
    EXPECT_EQ(grid.Row(), 32);
    EXPECT_EQ(grid.Col(), ColParking);
    EXPECT_EQ(grid.TextMatrix(32, ColConvertis), QStringLiteral("-2  "));

    for (const qint16 step : {0, 34, -1}) {
        try {
            menu.NbConvertis(step, 1);
            ADD_FAILURE() << "step " << step << " accepted";
        } catch (const runtime::Error &e) {
            EXPECT_EQ(e.number(), 9);
        }
        EXPECT_THROW(menu.NbTot(step), runtime::Error);
        EXPECT_THROW(menu.NbConv(step), runtime::Error);
    }
}

TEST(StepGrid, NbConvertisLetsTheStopQuestionBeAnswered)
{
    MenuScene scene;
    FrmMenu &menu = scene.Open();
    menu.SetConversionEnCours(true);
    scene.box.answer({1});
    // The close request waits in the queue; the count's yield answers it.
    QMetaObject::invokeMethod(
        &menu, [&menu] { menu.close(); }, Qt::QueuedConnection);
    menu.NbConvertis(5, 1);
    EXPECT_TRUE(menu.State().ConversionInterrompue);
    EXPECT_EQ(scene.box.texts(),
              QStringList{QStringLiteral("?#Confirmez-vous l'arrêt de la conversion ?")});
}

TEST(StepGrid, ARunPaintsItsCountsOnceItStopsYielding)
{
    MenuScene scene;
    FrmMenu &menu = scene.Open();
    menu.SetHorloge(&horlogeDeTest);
    menu.State().TabEtapes[7].NbTot = 5000;
    // A millisecond of the window's clock every ten records: 500 ms, some fifty yields.
    for (qint32 n = 1; n <= 5000; ++n) {
        if (n % 10 == 0)
            ++tempsFenetre;
        menu.NbConvertis(7, n);
        menu.SetProgress(n, 5000);
    }
    // Between paints the values are already there, for whoever reads them.
    EXPECT_EQ(menu.Grid().TextMatrix(6, ColConvertis), QStringLiteral("5000  "));
    EXPECT_EQ(menu.ProgressBar().value(), 100);

    EXPECT_TRUE(servieJusqua([&menu] {
        return menu.Grid().viewport()->updatesEnabled() && menu.ProgressBar().updatesEnabled();
    }));

    // A count not yet shown goes with the rows when the grid is rebuilt.
    menu.NbConvertis(7, 12);
    menu.NbConvertis(7, 13);
    menu.ReconstruitGrille();
    EXPECT_EQ(menu.Grid().TextMatrix(6, ColConvertis), QString());
}

/// Notes the text of each cell of its column as it is painted.
class TextesPeints final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        peints[index.row()] = index.data().toString();
        QStyledItemDelegate::paint(painter, option, index);
    }
    mutable std::map<int, QString> peints; // by row
};

/// Notes the value of a progress bar at each of its paints.
class ValeursPeintes final : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            valeurs.push_back(static_cast<QProgressBar *>(watched)->value());
        return false;
    }
    std::vector<int> valeurs;
};

TEST(StepGrid, ARunShowsItsCountsAsItGoesAndTheLastOnesOnceItStopsYielding)
{
    MenuScene scene;
    FrmMenu &menu = scene.Open();
    menu.SetHorloge(&horlogeDeTest);
    workbench::GrilleEtapes &grid = menu.Grid();
    auto *textes = new TextesPeints(&grid);
    grid.setItemDelegateForColumn(ColConvertis, textes);
    ValeursPeintes barre;
    menu.ProgressBar().installEventFilter(&barre);
    ProcessEvents();
    textes->peints.clear();
    barre.valeurs.clear();

    // A step's records as a copy reports them, a millisecond of the window's clock every ten.
    const auto etape = [&menu](qint16 step, qint32 fin) {
        for (qint32 n = 1; n <= fin; ++n) {
            if (n % 10 == 0)
                ++tempsFenetre;
            menu.NbConvertis(step, n);
            menu.SetProgress(n, fin);
        }
    };
    etape(7, 3000);
    // The window repaints while the run goes on.
    EXPECT_EQ(textes->peints.count(6), 1u);
    EXPECT_FALSE(barre.valeurs.empty());

    // Each step's last count comes just before the next step, or the run's end, without a yield
    // (step 8 takes 4 ms of the window's clock, less than the time between two yields).
    menu.NbConvertis(7, 3001);
    menu.SetProgress(3001, 6000);
    etape(8, 41);
    menu.NbConvertis(8, 42);
    menu.SetProgress(42, 168);

    // Once the run stops yielding, the window paints them by itself.
    const bool peints = servieJusqua([&] {
        return textes->peints[6] == QStringLiteral("3001  ") &&
               textes->peints[7] == QStringLiteral("42  ") && !barre.valeurs.empty() &&
               barre.valeurs.back() == 25;
    });
    EXPECT_TRUE(peints) << textes->peints[6].toStdString() << "|" << textes->peints[7].toStdString()
                        << "|" << (barre.valeurs.empty() ? -1 : barre.valeurs.back());
    EXPECT_EQ(grid.TextMatrix(6, ColConvertis), QStringLiteral("3001  "));
    EXPECT_EQ(grid.TextMatrix(7, ColConvertis), QStringLiteral("42  "));
}

TEST(StepGrid, PrepareBlanksOrZeroesTheCountsAndRebuildsWhenAsked)
{
    MenuScene scene;
    FrmMenu &menu = scene.Open();
    workbench::GrilleEtapes &grid = menu.Grid();
    const auto dirty = [&] {
        for (qint16 step = 1; step <= 33; ++step) {
            menu.AfficheExistants(step, 7);
            menu.NbConvertis(step, 3);
            menu.AfficheStatut(step, StatutEtape::Partiel);
            menu.State().TabEtapes[size_t(step)].NbTot = 7;
        }
        menu.SetProgress(1, 2);
    };

    dirty();
    ASSERT_TRUE(menu.PrepareGrilleEtapes(false));
    for (int row = 0; row < 33; ++row) {
        EXPECT_EQ(grid.TextMatrix(row, ColExistants), QStringLiteral(" ")) << row;
        EXPECT_EQ(grid.TextMatrix(row, ColConvertis), QString()) << row;
        EXPECT_EQ(grid.Image(row), QString()) << row;
    }
    EXPECT_EQ(menu.NbTot(9), 0);
    EXPECT_EQ(menu.NbConv(9), 0);
    EXPECT_EQ(menu.ProgressBar().value(), 0);
    EXPECT_EQ(grid.Row(), 0);
    EXPECT_EQ(grid.Col(), ColParking);
    EXPECT_EQ(grid.TopRow(), 0);

    // Counting without a source: every count starts at 0, and the preparation says it failed.
    dirty();
    EXPECT_FALSE(menu.PrepareGrilleEtapes(true));
    EXPECT_EQ(grid.TextMatrix(12, ColExistants), QStringLiteral("0  "));
    EXPECT_EQ(menu.ProgressBar().value(), 100);

    // After a run that named other tables, the grid and the table start from their defaults.
    dirty();
    menu.State().TabEtapes[4].NomTable = QStringLiteral("ModeReglement");
    menu.SetGrilleARefaire();
    ASSERT_TRUE(menu.PrepareGrilleEtapes(false));
    EXPECT_FALSE(menu.GrilleARefaire());
    ASSERT_EQ(grid.rowCount(), 33);
    for (int row = 0; row < 33; ++row) {
        EXPECT_EQ(grid.TextMatrix(row, ColLibelle),
                  QStringLiteral("  ") + menu.State().TabEtapes[size_t(row + 1)].Libelle);
        EXPECT_EQ(grid.TextMatrix(row, ColExistants), QString()) << row;
        EXPECT_EQ(grid.Image(row), QString()) << row;
    }
    EXPECT_EQ(menu.State().TabEtapes[4].NomTable, QString());
    EXPECT_EQ(menu.NbTot(4), 0);
}

TEST(StepGrid, CountingAndStatusShowOnTheirRows)
{
    MenuScene scene;
    FrmMenu &menu = scene.Open();
    workbench::GrilleEtapes &grid = menu.Grid();
    menu.AfficheExistants(14, 250);
    EXPECT_EQ(grid.TextMatrix(13, ColExistants), QStringLiteral("250  "));
    menu.AfficheConvertis(14, 250);
    EXPECT_EQ(grid.TextMatrix(13, ColConvertis), QStringLiteral("250  "));
    EXPECT_EQ(grid.Image(13), QStringLiteral("COMPLET"));
    menu.AfficheStatut(14, StatutEtape::Aucun);
    EXPECT_EQ(grid.Image(13), QStringLiteral("AUCUN"));

    // The driver's current step is kept among the 15 visible rows, whole row selected.
    menu.SelectionneEtape(30);
    EXPECT_EQ(grid.Row(), 29);
    EXPECT_TRUE(grid.LigneSelectionnee(29));
    EXPECT_LE(grid.TopRow(), 29);
    EXPECT_GT(grid.TopRow() + 15, 29);
    menu.SelectionneEtape(2);
    EXPECT_EQ(grid.TopRow(), 1);
    menu.ParqueCurseur();
    EXPECT_EQ(grid.Row(), 0);
    EXPECT_EQ(grid.TopRow(), 0);
}

TEST(StepGrid, KeysInTheGrid)
{
    MenuScene scene;
    FrmMenu &menu = scene.Open();
    workbench::GrilleEtapes &grid = menu.Grid();
    // Solane V1 is chosen at first start: the three options after the sub-folders are off.
    grid.SetFocus();
    ProcessEvents();
    EXPECT_TRUE(grid.Surbrillance());
    EXPECT_EQ(menu.AideLig().Caption(), QString());

    TypeKey(Qt::Key_Down);
    ProcessEvents();
    EXPECT_EQ(grid.Row(), 1);
    EXPECT_TRUE(grid.LigneSelectionnee(1));
    EXPECT_EQ(grid.Col(), ColParking);

    TypeKey(Qt::Key_Return);
    ProcessEvents();
    EXPECT_EQ(grid.Row(), 1);
    EXPECT_EQ(MenuScene::Focused(), &grid);

    TypeKey(Qt::Key_Up);
    TypeKey(Qt::Key_Up);
    ProcessEvents();
    EXPECT_EQ(MenuScene::Focused(), &menu.CopieSsDossier())
        << (MenuScene::Focused() ? MenuScene::Focused()->DisplayName().toStdString() : "none");
    EXPECT_FALSE(grid.Surbrillance());

    grid.SetFocus();
    ProcessEvents();
    menu.SelectionneEtape(33);
    TypeKey(Qt::Key_Down);
    ProcessEvents();
    EXPECT_EQ(MenuScene::Focused(), &menu.Bouton()(1));
}

TEST(StepGrid, DraggingKeepsThePressedRow)
{
    MenuScene scene;
    FrmMenu &menu = scene.Open();
    workbench::GrilleEtapes &grid = menu.Grid();
    const auto at = [&](int row) {
        return QPointF(grid.visualRect(grid.model()->index(row, 0)).center());
    };
    QMouseEvent press(QEvent::MouseButtonPress, at(3), grid.viewport()->mapToGlobal(at(3)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid.viewport(), &press);
    EXPECT_EQ(grid.Row(), 3);
    EXPECT_TRUE(grid.LigneSelectionnee(3));
    QMouseEvent move(QEvent::MouseMove, at(7), grid.viewport()->mapToGlobal(at(7)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid.viewport(), &move);
    EXPECT_EQ(grid.Row(), 3);
    EXPECT_TRUE(grid.LigneSelectionnee(3));
    EXPECT_EQ(grid.Col(), ColParking);
}

TEST(StatusPictures, AreDrawnOnWhiteInTheirColours)
{
    struct Case {
        StatutEtape statut;
        const char *name;
        bool red, blue; // the strongest colour drawn
    };
    const Case cases[] = {{StatutEtape::Complet, "COMPLET", false, true},
                          {StatutEtape::Partiel, "PARTIEL", false, false},
                          {StatutEtape::Aucun, "AUCUN", true, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = workbench::ImageStatut(c.statut).toImage();
        ASSERT_EQ(image.size(), QSize(15, 15));
        EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::white));
        int darkest = 255 * 3;
        QColor ink;
        for (int y = 0; y < 15; ++y) {
            for (int x = 0; x < 15; ++x) {
                const QColor p = image.pixelColor(x, y);
                if (p.red() + p.green() + p.blue() < darkest) {
                    darkest = p.red() + p.green() + p.blue();
                    ink = p;
                }
            }
        }
        EXPECT_LT(darkest, 255 * 3 - 100) << "nothing drawn";
        EXPECT_EQ(ink.red() > 200 && ink.green() < 60, c.red);
        EXPECT_EQ(ink.blue() > 100 && ink.red() < 60, c.blue);
        if (!c.red && !c.blue) {
            EXPECT_NEAR(ink.red(), ink.blue(), 10); // silver: grey
        }
        EXPECT_EQ(workbench::ImageRessource(QString::fromUtf8(c.name).toLower()).toImage(), image);
    }
    EXPECT_TRUE(workbench::ImageRessource(QStringLiteral("AUTRE")).isNull());
}

TEST(StepGrid, CountsAndLabelsAreWrittenWithTwoBlanks)
{
    EXPECT_EQ(workbench::TexteCompte(0), QStringLiteral("0  "));
    EXPECT_EQ(workbench::TexteCompte(1234567), QStringLiteral("1234567  "));
    EXPECT_EQ(workbench::TexteCompte(-12), QStringLiteral("-12  "));
    EXPECT_EQ(workbench::TexteLibelle(QStringLiteral("Clients")), QStringLiteral("  Clients"));
}

} // namespace
