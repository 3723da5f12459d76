#include "framework/windows/message_box.h"

#include "focus_window.h"
#include "framework/services.h"
#include "framework/windows/key_dispatch.h"
#include "platform/forms/forms.h"
#include "platform/runtime/errors.h"
#include "support/fake_services.h"
#include "support/forms_driver.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace
{

using framework::frmMessage;
using testing_support::ProcessEvents;
using testing_support::TypeKey;
using testing_support::WhenModal;

using Answer = std::function<void(frmMessage &)>;

Answer click(int button)
{
    return [button](frmMessage &f) { framework::CliqueControle(f.cmd()(button - 1)); };
}

Answer key(int qtKey, const QString &text = QString())
{
    return [qtKey, text](frmMessage &) { TypeKey(qtKey, Qt::NoModifier, text); };
}

Answer closeBox()
{
    return [](frmMessage &f) { f.close(); };
}

Answer unloadByCode()
{
    return [](frmMessage &f) { forms::Unload(f); };
}

// Does `first`, checks that the box is still up, then does `then`.
Answer staysUpThen(Answer first, Answer then)
{
    return [first, then](frmMessage &f) {
        first(f);
        ProcessEvents();
        EXPECT_TRUE(f.isVisible()) << "the box went away";
        then(f);
    };
}

class MessageBoxTest : public ::testing::Test
{
protected:
    // Shows a message and answers it once it is up; `wait` is how long the user waits before
    // answering, by the box's clock.
    int ask(const QString &text, const QString &buttons, int helpContext, const Answer &answer,
            qint64 wait = 500)
    {
        WhenModal when([&](forms::Form &) {
            now += wait;
            answer(form);
        });
        const int result = box.Message(text, QStringLiteral("Titre"), buttons, helpContext);
        EXPECT_TRUE(when.Acted()) << "the box never opened";
        EXPECT_FALSE(form.IsLoaded()) << "the box was left loaded";
        testing_support::ForgetTheFocusWindow();
        return result;
    }

    testing_support::Watchdog watchdog;
    testing_support::FixedScreen screen{QSize(1024, 768), 96}; // 15 twips a pixel
    testing_support::FixedTextMeasure measure{10, 20};         // 150 twips a character
    testing_support::CountingBeeper beeper;
    testing_support::FakeHelpViewer help;
    qint64 now = 100000;
    framework::WindowMessageBox box{[this] { return now; }};
    frmMessage &form = box.Fenetre();
};

TEST(ListeBoutons, TakesCaptionsMarksAndKeyNamesApart)
{
    struct Case {
        QString list;
        QStringList captions;
        std::optional<int> defaut;
        std::optional<int> annulation;
    };
    const std::vector<Case> cases = {
        {"", {"&Ok"}, 0, 0},
        {"-+&Ok", {"&Ok"}, 0, 0},
        {"&Oui;+-&Non", {"&Oui", "&Non"}, 1, 1},
        {"&Oui;-&Non", {"&Oui", "&Non"}, std::nullopt, 1},
        {"&Oui;+-&Non;&Visualiser", {"&Oui", "&Non", "&Visualiser"}, 1, 1},
        {"+&Oui;-&Non", {"&Oui", "&Non"}, 0, 1},
        {"&Valider,F2;-&Quitter,Ech", {"&Valider;F2", "&Quitter;Ech"}, std::nullopt, 1},
        // A second mark is stripped and counts for nothing; the first of each kind wins.
        {"++&Oui;--&Non", {"&Oui", "&Non"}, 0, 1},
        {"+&Un;+-&Deux;-&Trois", {"&Un", "&Deux", "&Trois"}, 0, 1},
        {"&Oui;+-+-&Non", {"&Oui", "&Non"}, 1, 1},
        // Only leading marks are marks.
        {"A-B;C+D", {"A-B", "C+D"}, std::nullopt, std::nullopt},
        // Captions empty or made of marks give no button.
        {"&Oui;;&Non;", {"&Oui", "&Non"}, std::nullopt, std::nullopt},
        {"+-;&Non", {"&Non"}, std::nullopt, std::nullopt},
        {";+-", {"&Ok"}, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.list.toStdString());
        const framework::BoutonsMessage b = framework::ListeBoutons(c.list);
        EXPECT_EQ(b.Legendes, c.captions);
        EXPECT_EQ(b.Defaut, c.defaut);
        EXPECT_EQ(b.Annulation, c.annulation);
    }
}

TEST_F(MessageBoxTest, AnswersTheNumberOfTheButtonThatClosedIt)
{
    const QString quit = QStringLiteral("?#Confirmez-vous la sortie du convertisseur ?");
    struct Case {
        const char *how;
        QString buttons;
        Answer answer;
        int expected;
    };
    const std::vector<Case> cases = {
        {"Enter presses the default Non", "&Oui;+-&Non", key(Qt::Key_Return), 2},
        {"Escape presses the cancel Non", "&Oui;+-&Non", key(Qt::Key_Escape), 2},
        {"the close box acts as Escape", "&Oui;+-&Non", closeBox(), 2},
        {"the letter o presses Oui", "&Oui;+-&Non", key(Qt::Key_O, "o"), 1},
        {"a click on Oui", "&Oui;+-&Non", click(1), 1},
        {"a click on the third button", "&Oui;+-&Non;&Visualiser", click(3), 3},
        {"the letter v", "&Oui;+-&Non;&Visualiser", key(Qt::Key_V, "v"), 3},
        {"Enter on the single Ok", "", key(Qt::Key_Return), 1},
        {"Escape on the single Ok", "", key(Qt::Key_Escape), 1},
        {"the close box on the single Ok", "", closeBox(), 1},
        {"the letter o on the single Ok", "", key(Qt::Key_O, "o"), 1},
        {"the first of two default marks wins", "++&Oui;--&Non", key(Qt::Key_Return), 1},
        {"the first of two cancel marks wins", "++&Oui;--&Non", key(Qt::Key_Escape), 2},
        {"unloaded by code: the cancel button", "-+&Ok", unloadByCode(), 1},
        {"unloaded by code without cancel button: nothing", "&Oui;+&Non", unloadByCode(), 0},
        {"Escape without cancel button does nothing", "&Oui;+&Non",
         staysUpThen(key(Qt::Key_Escape), click(1)), 1},
        {"the close box without cancel button does nothing", "&Oui;+&Non",
         staysUpThen(closeBox(), click(2)), 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.how);
        EXPECT_EQ(ask(quit, c.buttons, 0, c.answer), c.expected);
    }
}

TEST_F(MessageBoxTest, ShowsTheTextWithItsPictureAndBeeps)
{
    struct Case {
        QString text;
        QString shown;
        qint16 picture;
        int beeps;
    };
    const std::vector<Case> cases = {
        {"?#Confirmez-vous la conversion ?", "Confirmez-vous la conversion ?", 3, 1},
        {"!##Deux bips", "Deux bips", 1, 2},
        {"i#Première ligne@seconde ligne", "Première ligne\nseconde ligne", 2, 1},
        {"!#Erreur 3022\r\nDoublon", "Erreur 3022\nDoublon", 1, 1},
        {"Dupont & Fils", "Dupont & Fils", 0, 0},
        {"i&&", "&&", 2, 0},
        {"I#majuscule", "I#majuscule", 0, 0},
        {"#i#la marque vient d'abord", "i#la marque vient d'abord", 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        beeper.beeps = 0;
        QString shown;
        qint16 picture = -1;
        ask(c.text, QString(), 0, [&](frmMessage &f) {
            shown = f.lbl().text();
            picture = f.IndexImageSel();
            TypeKey(Qt::Key_Return);
        });
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(picture, c.picture);
        EXPECT_EQ(beeper.beeps, c.beeps);
    }
}

TEST_F(MessageBoxTest, LaysOutTheLabelAndTheButtonsInTwips)
{
    struct Case {
        const char *what;
        QString text;
        QString buttons;
        int labelWidth;
        int windowWidth;
        int buttonWidth;
        std::vector<int> buttonLefts; // from the first button's
        int buttonTop;
        int windowHeight;
    };
    const std::vector<Case> cases = {
        // 59 characters (8850 twips) cap at 6000 and wrap into two lines (600 twips high).
        {"a long text wraps",
         "abcd abcd abcd abcd abcd abcd abcd abcd abcd abcd abcd abcd",
         QString(),
         6000,
         825 + 6000 + 400,
         3 * 150 + 495,
         {0},
         150 + 600 + 300,
         1050 + 510 + 600},
        // Three captions of 600 twips: buttons 1095 wide, 1245 apart, a row of 3585 twips that
        // widens the window to 3585 + 2 x 825; the picture (660) is lower than one line (450).
        {"three buttons",
         "Court",
         "&Oui;+-&Non;&Vue",
         750,
         5235,
         1095,
         {0, 1245, 2490},
         660 + 300,
         960 + 510 + 600},
    };
    // The platform reports the window's frame once the window has been shown: from then on the
    // window's outer size is the one laid out.
    ask(QStringLiteral("Amorce"), QString(), 0, key(Qt::Key_Return));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ask(c.text, c.buttons, 0, [&](frmMessage &f) {
            EXPECT_EQ(f.lbl().Left(), 825);
            EXPECT_EQ(f.lbl().Width(), c.labelWidth);
            EXPECT_EQ(f.Width(), c.windowWidth);
            EXPECT_EQ(f.Height(), c.windowHeight);
            ASSERT_EQ(f.cmd().Count(), int(c.buttonLefts.size()));
            // The row is centred in the window's inner width.
            const int row = c.buttonLefts.back() + c.buttonWidth;
            const int firstLeft = (f.ScaleWidth() - row) / 2;
            for (int i = 0; i < f.cmd().Count(); ++i) {
                EXPECT_EQ(f.cmd()(i).Left(), firstLeft + c.buttonLefts[size_t(i)])
                    << "button " << i;
                EXPECT_EQ(f.cmd()(i).Top(), c.buttonTop);
                EXPECT_EQ(f.cmd()(i).Width(), c.buttonWidth);
                EXPECT_TRUE(f.cmd()(i).Visible());
            }
            TypeKey(Qt::Key_Escape);
        });
    }
}

/// Fixed character widths, and a fractional line height a little under the lines Qt draws, as
/// a real display gives.
class FractionalLineMeasure final : public forms::TextMeasure
{
public:
    FractionalLineMeasure() { forms::SetTextMeasure(this); }
    ~FractionalLineMeasure() override { forms::SetTextMeasure(nullptr); }
    FractionalLineMeasure(const FractionalLineMeasure &) = delete;
    FractionalLineMeasure &operator=(const FractionalLineMeasure &) = delete;

    double TextWidth(const QFont &, const QString &text) const override
    {
        return 10 * double(text.size());
    }
    double LineHeight(const QFont &font) const override
    {
        return QFontMetrics(font).lineSpacing() - 0.4;
    }
};

TEST_F(MessageBoxTest, TheLastLineOfALongMessageLiesInsideTheLabel)
{
    FractionalLineMeasure fractional;
    QStringList lines;
    for (int i = 1; i <= 20; ++i)
        lines << QStringLiteral("Ligne %1 du message").arg(i);
    ask(QStringLiteral("?#") + lines.join(QLatin1Char('@')), QStringLiteral("&Oui;+-&Non"), 0,
        [&](frmMessage &f) {
            forms::StdLabel &label = f.lbl();
            const QRect inside = label.contentsRect();
            const QRect drawn =
                label.fontMetrics().boundingRect(inside, int(label.alignment()), label.text());
            EXPECT_EQ(label.text().count(QLatin1Char('\n')), 19);
            EXPECT_LE(drawn.bottom(), inside.bottom());
            // The buttons come below the whole text.
            EXPECT_GE(f.cmd()(0).Top(), label.Top() + label.Height());
            TypeKey(Qt::Key_Escape);
        });
}

TEST_F(MessageBoxTest, APathWiderThanTheBoxIsShownWholeOverSeveralLines)
{
    // A data folder of 146 characters, without a blank: 40 characters fit on a line of the
    // capped label (6000 twips, 150 a character).
    const QString path = QStringLiteral("/home/utilisateur/Documents/Entreprise_Martin_et_Fils/"
                                        "Sauvegardes/Archives_comptables_2019_2024/"
                                        "Conversion_vers_la_nouvelle_version/Donnees_Vantor");
    ASSERT_EQ(path.size(), 146);
    const QString source = QStringLiteral("C:\\Tecmora\\") + QString(60, QLatin1Char('x'));
    ask(QStringLiteral("i#La conversion est terminée.@@Le dossier ") + source +
            QStringLiteral(" a été@converti en ") + path + QStringLiteral("/NOUV/"),
        QString(), 0, [&](frmMessage &f) {
            forms::StdLabel &label = f.lbl();
            EXPECT_EQ(label.Width(), 6000);
            const QStringList lines = label.text().split(QLatin1Char('\n'));
            for (const QString &line : lines)
                EXPECT_LE(line.size(), 40) << line.toStdString();
            // Every character is shown: a line broken inside a word drops nothing.
            const QString joined = lines.join(QString());
            EXPECT_TRUE(joined.contains(path + QStringLiteral("/NOUV/"))) << joined.toStdString();
            EXPECT_TRUE(joined.contains(source)) << joined.toStdString();
            EXPECT_EQ(label.Height(), 300 * int(lines.size()));
            EXPECT_GE(f.cmd()(0).Top(), label.Top() + label.Height());
            TypeKey(Qt::Key_Return);
        });
}

TEST_F(MessageBoxTest, ShowsCaptionsWithTheirKeyNamesAndPutsTheFocusOnTheDefault)
{
    ask(QStringLiteral("?#Valider ?"), QStringLiteral("&Valider,F2;+-&Quitter,Ech"), 0,
        [](frmMessage &f) {
            EXPECT_EQ(f.cmd()(0).Caption(), QStringLiteral("&Valider;F2"));
            EXPECT_EQ(f.cmd()(1).Caption(), QStringLiteral("&Quitter;Ech"));
            EXPECT_TRUE(f.cmd()(1).hasFocus());
            EXPECT_EQ(f.Caption(), QStringLiteral("Titre"));
            // A key named in a caption is shown but does nothing here.
            TypeKey(Qt::Key_F2);
            ProcessEvents();
            EXPECT_TRUE(f.isVisible());
            TypeKey(Qt::Key_Return);
        });
}

TEST_F(MessageBoxTest, KeysAreIgnoredForFourTenthsOfASecondButNotAccelerators)
{
    struct Case {
        const char *what;
        Answer answer;
        int expected;
    };
    const std::vector<Case> cases = {
        {"Enter at once", staysUpThen(key(Qt::Key_Return), key(Qt::Key_O, "o")), 1},
        {"Escape at once", staysUpThen(key(Qt::Key_Escape), key(Qt::Key_O, "o")), 1},
        {"the close box at once", staysUpThen(closeBox(), key(Qt::Key_N, "n")), 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ask(QStringLiteral("?#Sûr ?"), QStringLiteral("&Oui;+-&Non"), 0, c.answer, 399),
                  c.expected);
    }
    // The guard counts from the box's own clock, not from the time of day: a box opened just
    // before midnight answers Enter once the time is up.
    testing_support::FixedClock justBeforeMidnight(86399.9f);
    EXPECT_EQ(
        ask(QStringLiteral("?#Sûr ?"), QStringLiteral("&Oui;+-&Non"), 0, key(Qt::Key_Return), 400),
        2);
}

TEST_F(MessageBoxTest, AHelpContextAddsAnAideButtonThatKeepsTheBoxOpen)
{
    const int result = ask(
        QStringLiteral("?#Avec aide ?"), QStringLiteral("&Oui;+-&Non"), 1000, [](frmMessage &f) {
            ASSERT_EQ(f.cmd().Count(), 3);
            EXPECT_EQ(f.cmd()(2).Caption(), QStringLiteral("Aide"));
            staysUpThen(click(3), staysUpThen(key(Qt::Key_F1), key(Qt::Key_Escape)))(f);
        });
    EXPECT_EQ(result, 2);
    ASSERT_EQ(help.shown.size(), 2u);
    for (const auto &[file, context] : help.shown) {
        EXPECT_TRUE(file.endsWith(QStringLiteral("/Convertisseur.chm"))) << file.toStdString();
        EXPECT_EQ(context, 1000);
    }
}

TEST_F(MessageBoxTest, NothingOfOneMessageCarriesOverToTheNext)
{
    ask(QStringLiteral("!#Trois boutons"), QStringLiteral("&Oui;+-&Non;&Vue"), 1000,
        key(Qt::Key_Return));
    ask(QStringLiteral("Sans marque"), QString(), 0, [](frmMessage &f) {
        EXPECT_EQ(f.IndexImageSel(), 0);
        EXPECT_EQ(f.cmd().Count(), 1);
        EXPECT_EQ(f.cmd()(0).Caption(), QStringLiteral("&Ok"));
        EXPECT_EQ(f.HelpContextID(), 0);
        TypeKey(Qt::Key_Return);
    });
}

TEST_F(MessageBoxTest, AMessageAskedWhileOneIsUpShowsNothing)
{
    int nested = -1;
    const int result = ask(QStringLiteral("i#Premier"), QString(), 0, [&](frmMessage &f) {
        nested = box.Message(QStringLiteral("!#Second"), QString(), QStringLiteral("&A;&B"), 0);
        EXPECT_EQ(f.lbl().text(), QStringLiteral("Premier"));
        EXPECT_EQ(f.cmd().Count(), 1);
        TypeKey(Qt::Key_Return);
    });
    EXPECT_EQ(nested, 0);
    EXPECT_EQ(result, 1);
}

// An event that runs while the box is being laid out (here: during its beep, before it is on
// screen) must not start a second message into the same window.
TEST_F(MessageBoxTest, AMessageAskedWhileOneIsLaidOutShowsNothing)
{
    struct ReentrantBeeper final : forms::Beeper {
        std::function<void()> onBeep;
        void Beep() override { onBeep(); }
    } reentrant;
    int nested = -1;
    reentrant.onBeep = [&] {
        nested = box.Message(QStringLiteral("Second"), QString(), QString(), 0);
    };
    forms::SetBeeper(&reentrant);
    QString shown;
    ask(QStringLiteral("i#Premier"), QStringLiteral("&Oui;+-&Non"), 0, [&](frmMessage &f) {
        shown = f.lbl().text();
        TypeKey(Qt::Key_Return);
    });
    forms::SetBeeper(&beeper);
    EXPECT_EQ(nested, 0);
    EXPECT_EQ(shown, QStringLiteral("Premier"));
}

// A message that fails is told in the platform's own box; its window goes all the same, so that
// the next message shows.
TEST_F(MessageBoxTest, AFailedMessageLeavesNothingBehindForTheNext)
{
    struct FailingBeeper final : forms::Beeper {
        void Beep() override
        {
            if (std::exchange(fail, false))
                runtime::Raise(380);
        }
        bool fail = true;
    } failing;
    forms::SetBeeper(&failing);
    QString told;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto *platformBox = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            told = platformBox->text();
            platformBox->accept();
        }
    });
    answer.start(10);
    EXPECT_EQ(box.Message(QStringLiteral("!#Échoue"), QString(), QString(), 0), 0);
    answer.stop();
    forms::SetBeeper(&beeper);
    EXPECT_EQ(told, QStringLiteral("Message : Erreur 380"));
    EXPECT_FALSE(form.IsLoaded());
    EXPECT_FALSE(form.isVisible());
    testing_support::ForgetTheFocusWindow();
    EXPECT_EQ(ask(QStringLiteral("i#Suivant"), QString(), 0, key(Qt::Key_Return)), 1);
}

TEST_F(MessageBoxTest, AfficheErreurShowsTheCurrentErrorUnderItsTitleAndClearsIt)
{
    framework::SetMessageBox(&box);
    runtime::Err().Set(3022, QStringLiteral("Doublon dans l'index."));
    WhenModal when([&](forms::Form &) {
        now += 500;
        EXPECT_EQ(form.Caption(), QStringLiteral("Copie Clients"));
        EXPECT_EQ(form.IndexImageSel(), 1);
        EXPECT_EQ(form.lbl().text(), QStringLiteral("Erreur 3022\nDoublon dans l'index."));
        EXPECT_EQ(form.cmd().Count(), 1);
        TypeKey(Qt::Key_Return);
    });
    framework::AfficheErreur(QStringLiteral("Copie Clients"));
    testing_support::ForgetTheFocusWindow();
    framework::SetMessageBox(nullptr);
    EXPECT_TRUE(when.Acted());
    EXPECT_EQ(runtime::Err().Number, 0);
    EXPECT_TRUE(runtime::Err().Description.isEmpty());
}

TEST(ImageDeMessage, DrawsThreePicturesOfThirtyTwoPixels)
{
    for (int index : {1, 2, 3}) {
        const QImage image = framework::ImageDeMessage(index).toImage();
        EXPECT_EQ(image.size(), QSize(32, 32)) << index;
        EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0) << "the corner is transparent";
        EXPECT_GT(image.pixelColor(16, 16).alpha(), 0) << "the middle is drawn";
    }
    EXPECT_NE(framework::ImageDeMessage(1).toImage(), framework::ImageDeMessage(2).toImage());
    EXPECT_NE(framework::ImageDeMessage(2).toImage(), framework::ImageDeMessage(3).toImage());
    EXPECT_TRUE(framework::ImageDeMessage(0).isNull());
}

} // namespace
