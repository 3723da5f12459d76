#include "platform/forms/forms.h"
#include "platform/runtime/errors.h"
#include "support/forms_driver.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>

#include <functional>

namespace
{

using testing_support::ProcessEvents;
using testing_support::ShowActive;
using testing_support::TypeKey;

int errorNumber(const std::function<void()> &f)
{
    try {
        f();
    } catch (const runtime::Error &e) {
        return e.number();
    }
    return 0;
}

class ControlsTest : public ::testing::Test
{
protected:
    ControlsTest() { form.resize(400, 300); }
    ~ControlsTest() override
    {
        form.Unload();
        forms::GestFleches(false);
    }
    void showForm()
    {
        form.Load();
        ASSERT_TRUE(ShowActive(form));
    }

    testing_support::FixedScreen screen{QSize(1024, 768), 96};
    forms::Form form{QStringLiteral("frmEssai")};
};

TEST_F(ControlsTest, AButtonShowsItsLabelAndKeyAndKeepsItsCaption)
{
    struct Case {
        QString caption;
        QString shown;
        QString label;
        QString keyText;
    };
    const Case cases[] = {
        {QStringLiteral("&Valider;F2"), QStringLiteral("&Valider (F2)"), QStringLiteral("&Valider"),
         QStringLiteral("F2")},
        {QStringLiteral("&Quitter; Ech "), QStringLiteral("&Quitter (Ech)"),
         QStringLiteral("&Quitter"), QStringLiteral("ECH")},
        {QStringLiteral(";PgDn"), QStringLiteral("PgDn"), QString(), QStringLiteral("PGDN")},
        {QStringLiteral("Bouton1"), QStringLiteral("Bouton1"), QStringLiteral("Bouton1"),
         QString()},
        {QStringLiteral("&Ok;"), QStringLiteral("&Ok"), QStringLiteral("&Ok"), QString()},
        {QStringLiteral("Suite;F3;x"), QStringLiteral("Suite (F3;x)"), QStringLiteral("Suite"),
         QStringLiteral("F3;X")},
    };
    forms::StdBout button(&form, QStringLiteral("Bouton"));
    for (const Case &c : cases) {
        button.SetCaption(c.caption);
        EXPECT_EQ(button.Caption(), c.caption);
        EXPECT_EQ(button.text(), c.shown) << c.caption.toStdString();
        EXPECT_EQ(button.Label(), c.label) << c.caption.toStdString();
        EXPECT_EQ(button.KeyText(), c.keyText) << c.caption.toStdString();
    }
}

TEST_F(ControlsTest, AListFieldsValueIsTheLetterOfTheChosenItem)
{
    auto *list = new forms::StdSais(&form, QStringLiteral("Destination"));
    std::vector<int> choices;
    QObject::connect(list, &forms::StdSais::Choix,
                     [&choices](int index) { choices.push_back(index); });
    // Written in steps as the main window writes it: each item appended to the list read back.
    list->SetList(QStringLiteral("&A - Tecmora Plenar V9.xx;"));
    list->SetList(list->List() + QStringLiteral("&B - Tecmora Vantor V9.xx;"));
    list->SetList(list->List() + QStringLiteral("#F"));
    ASSERT_EQ(list->Items().size(), 2u);
    EXPECT_EQ(list->Items()[1].letter, QStringLiteral("B"));
    EXPECT_EQ(list->Items()[1].label, QStringLiteral("Tecmora Vantor V9.xx"));
    EXPECT_EQ(list->List(),
              QStringLiteral("&A - Tecmora Plenar V9.xx;&B - Tecmora Vantor V9.xx;#F"));

    // Set by code: chosen without an event, whatever the case of the letter.
    list->SetValue(QStringLiteral("b"));
    EXPECT_EQ(list->Value(), QStringLiteral("b"));
    auto *view = static_cast<QListWidget *>(list->Editor());
    EXPECT_EQ(view->currentRow(), 1);
    EXPECT_TRUE(choices.empty());

    // Chosen by the user, with its letter: the event comes and the value is the item's letter.
    showForm();
    list->SetFocus();
    TypeKey(Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    EXPECT_EQ(list->Value(), QStringLiteral("A"));
    EXPECT_EQ(choices, std::vector<int>{0});
    TypeKey(Qt::Key_Down);
    EXPECT_EQ(list->Value(), QStringLiteral("B"));
    EXPECT_EQ(choices.size(), 2u);

    // A rebuilt list keeps the value and shows it again.
    list->SetList(QStringLiteral("&A - Tecmora Vantor V9.xx;&B - Tecmora Plenar V9.xx;"));
    EXPECT_EQ(view->currentRow(), 1);
    list->SetValue(QStringLiteral("Z"));
    EXPECT_EQ(view->currentRow(), -1);
}

TEST_F(ControlsTest, LeavingAChangedFieldRaisesValide)
{
    forms::ControlArray<forms::StdSais> saisie(&form, QStringLiteral("Saisie"));
    saisie.Add(0);
    saisie.Add(1).move(0, 40);
    std::vector<int> valide;
    saisie.OnEach([&valide](forms::StdSais &field) {
        QObject::connect(&field, &forms::StdSais::Valide,
                         [&valide](int index) { valide.push_back(index); });
    });
    saisie(1).SetValue(QStringLiteral("C:/ORVELLO"));
    showForm();

    saisie(1).SetFocus();
    saisie(0).SetFocus(); // left unchanged
    EXPECT_TRUE(valide.empty());

    saisie(1).SetFocus();
    TypeKey(Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    saisie(0).SetFocus(); // left changed
    EXPECT_EQ(valide, std::vector<int>{1});

    // Entered again, the changed value is the new reference.
    saisie(1).SetFocus();
    saisie(0).SetFocus();
    EXPECT_EQ(valide.size(), 1u);

    // Given the focus back after a refusal, the field keeps its reference: leaving it
    // unchanged validates it again.
    saisie(1).SetFocus();
    TypeKey(Qt::Key_Y, Qt::NoModifier, QStringLiteral("y"));
    saisie(0).SetFocus();
    saisie(1).GardeFocus();
    saisie(1).SetFocus();
    saisie(0).SetFocus();
    EXPECT_EQ(valide, (std::vector<int>{1, 1, 1}));
}

TEST_F(ControlsTest, AClickThatLeavesAFieldActsOnlyWhenTheFieldsCheckPasses)
{
    auto *field = new forms::StdSais(&form, QStringLiteral("Saisie"));
    auto *box = new forms::StdCoche(&form, QStringLiteral("CopieSsDossier"));
    box->setText(QStringLiteral("Copier les sous-dossiers"));
    box->setGeometry(0, 60, 200, 30);
    int checks = 0;
    // The check yields to the event loop as the converter's does (it repaints its grid), and
    // refuses "refus" by giving the focus back.
    QObject::connect(field, &forms::StdSais::Valide, [&](int) {
        ++checks;
        forms::DoEvents();
        if (field->Value() == QLatin1String("refus")) {
            field->GardeFocus();
            field->SetFocus();
        }
    });
    showForm();
    for (const char *typed : {"refus", "NOUV1"}) {
        const bool passes = QLatin1String(typed) != QLatin1String("refus");
        SCOPED_TRACE(typed);
        checks = 0;
        box->SetValue(0);
        field->SetFocus();
        ProcessEvents();
        field->SetValue(QString::fromLatin1(typed));

        testing_support::UserClick(*box);
        ProcessEvents();

        EXPECT_EQ(checks, 1);
        EXPECT_EQ(box->Value(), passes ? 1 : 0);
        EXPECT_EQ(QApplication::focusWidget(),
                  passes ? static_cast<QWidget *>(box) : field->Editor());
        EXPECT_FALSE(box->isDown());
    }
    // Once the field is left, a click is a click like any other.
    testing_support::UserClick(*box);
    ProcessEvents();
    EXPECT_EQ(box->Value(), 0);
}

TEST_F(ControlsTest, AnotherWindowTakingTheFocusIsNoExitFromTheField)
{
    auto *field = new forms::StdSais(&form, QStringLiteral("Saisie"));
    int valide = 0;
    QObject::connect(field, &forms::StdSais::Valide, [&valide](int) { ++valide; });
    showForm();
    field->SetFocus();
    TypeKey(Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    forms::Form other(QStringLiteral("frmAutre"));
    ASSERT_TRUE(ShowActive(other));
    EXPECT_EQ(valide, 0);
    other.hide();
    ASSERT_TRUE(ShowActive(form));
    EXPECT_EQ(valide, 0);
}

TEST_F(ControlsTest, F4SearchesOnlyInAFieldWhoseFormatAsksForIt)
{
    forms::ControlArray<forms::StdSais> saisie(&form, QStringLiteral("Saisie"));
    saisie.Add(0).SetFormat(QStringLiteral("A30000 Car=m RCH Sel=-1 "));
    saisie.Add(2).SetFormat(QStringLiteral("A8@CODE Car=m Sel=-1 "));
    std::vector<int> searched;
    saisie.OnEach([&searched](forms::StdSais &field) {
        QObject::connect(&field, &forms::StdSais::Recherche,
                         [&searched](int index, int) { searched.push_back(index); });
    });
    showForm();
    for (int index : {0, 2}) {
        saisie(index).SetFocus();
        TypeKey(Qt::Key_F4);
        TypeKey(Qt::Key_F4, Qt::ShiftModifier);
    }
    EXPECT_EQ(searched, std::vector<int>{0});
    // "A8" keeps the code field to eight characters.
    saisie(2).SetValue(QStringLiteral("ABCDEFGHIJ"));
    EXPECT_EQ(saisie(2).Value(), QStringLiteral("ABCDEFGH"));
}

TEST_F(ControlsTest, ACheckBoxValueIsOneOrZero)
{
    auto *box = new forms::StdCoche(&form, QStringLiteral("CopieDico"));
    box->SetCaption(QStringLiteral("Copier le dictionnaire personnalisé"));
    int clicks = 0;
    QObject::connect(box, &forms::StdCoche::Click, [&clicks] { ++clicks; });
    EXPECT_EQ(box->Value(), 0);
    box->SetValue(1);
    EXPECT_EQ(box->Value(), 1);
    EXPECT_EQ(clicks, 0);
    box->click();
    EXPECT_EQ(box->Value(), 0);
    EXPECT_EQ(clicks, 1);
}

TEST_F(ControlsTest, AnAutoSizedLabelTakesTheSizeOfItsText)
{
    testing_support::FixedTextMeasure measure(10, 20);
    forms::StdLabel label(&form, QStringLiteral("lbl"));
    label.SetAutoSize(true);
    label.SetCaption(QStringLiteral("un\rtrois mots ici"));
    EXPECT_EQ(label.width(), 140);
    EXPECT_EQ(label.height(), 40);
    EXPECT_EQ(label.text(), QStringLiteral("un\ntrois mots ici"));
    // Capped, with word wrap: the width stays and the lines wrap at blanks.
    label.SetWidth(1500); // 100 pixels
    label.SetWordWrap(true);
    EXPECT_EQ(label.Width(), 1500);
    EXPECT_EQ(label.text(), QStringLiteral("un\ntrois mots\nici"));
    EXPECT_EQ(label.height(), 60);
    // "&&" shows one "&"; a single "&" marks the letter after it.
    label.SetWordWrap(false);
    label.SetCaption(QStringLiteral("R&&D &Suite"));
    EXPECT_EQ(label.text(), QStringLiteral("R&D Suite"));
}

TEST_F(ControlsTest, AWrappedLabelBreaksAWordWiderThanItselfAndShowsEveryCharacter)
{
    testing_support::FixedTextMeasure measure(10, 20);
    forms::StdLabel label(&form, QStringLiteral("lbl"));
    label.SetAutoSize(true);
    label.SetWidth(1500); // 100 pixels: 10 characters a line
    label.SetWordWrap(true);
    struct Case {
        QString caption;
        QString shown;
    };
    const Case cases[] = {
        // After the last separator that fits, "/" or "\".
        {"Le dossier /home/jean/Donnees/NOUV/ est pris",
         "Le dossier\n/home/\njean/\nDonnees/\nNOUV/ est\npris"},
        {"C:\\Tecmora\\Donnees\\", "C:\\\nTecmora\\\nDonnees\\"},
        // Without a separator, after the last character that fits.
        {"abcdefghijklmnopqrstuvwxyz", "abcdefghij\nklmnopqrst\nuvwxyz"},
        {"/abcdefghijklmnop", "/abcdefghi\njklmnop"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.caption.toStdString());
        label.SetCaption(c.caption);
        EXPECT_EQ(label.text(), c.shown);
        for (const QString &line : label.text().split(QLatin1Char('\n')))
            EXPECT_LE(line.size(), 10) << line.toStdString();
        EXPECT_EQ(label.height(), 20 * (label.text().count(QLatin1Char('\n')) + 1));
    }
}

TEST_F(ControlsTest, ControlArrayElementsLoadedWhileRunningCopyTheDesign)
{
    forms::ControlArray<forms::StdBout> cmd(&form, QStringLiteral("cmd"));
    forms::StdBout &first = cmd.Add(0);
    first.SetCaption(QStringLiteral("Bouton1;F2"));
    first.Move(75, 735, 1245, 510);
    first.SetTag(QStringLiteral(" focus"));
    form.Load();
    forms::StdBout &second = cmd.Load(1);
    EXPECT_EQ(second.Caption(), QStringLiteral("Bouton1;F2"));
    EXPECT_EQ(second.Left(), 75);
    EXPECT_EQ(second.Width(), 1245);
    EXPECT_EQ(second.Height(), 510);
    EXPECT_EQ(second.Tag(), QStringLiteral(" focus"));
    EXPECT_EQ(second.Index(), 1);
    EXPECT_EQ(second.Name(), QStringLiteral("cmd"));
    EXPECT_FALSE(second.Visible());
    EXPECT_TRUE(first.Visible());
    EXPECT_TRUE(second.LoadedAtRunTime());
    EXPECT_EQ(second.TabIndex(), first.TabIndex() + 1);

    struct Case {
        std::function<void()> call;
        int error;
    };
    const Case errors[] = {
        {[&] { cmd.Load(1); }, 360},
        {[&] { cmd(5); }, 340},
        {[&] { cmd.Unload(0); }, 362},
        {[&] { cmd.Unload(7); }, 340},
    };
    for (const Case &c : errors)
        EXPECT_EQ(errorNumber(c.call), c.error);
    EXPECT_EQ(cmd.LBound(), 0);
    EXPECT_EQ(cmd.UBound(), 1);
}

TEST_F(ControlsTest, WiringReachesElementsCreatedLater)
{
    forms::ControlArray<forms::StdBout> cmd(&form, QStringLiteral("cmd"));
    cmd.Add(0);
    std::vector<int> clicked;
    cmd.OnEach([&clicked](forms::StdBout &button) {
        QObject::connect(&button, &forms::StdBout::Click,
                         [&clicked, &button] { clicked.push_back(*button.Index()); });
    });
    form.Load();
    cmd.Load(1).click();
    cmd(0).click();
    EXPECT_EQ(clicked, (std::vector<int>{1, 0}));
}

TEST_F(ControlsTest, AWalkOverTheControlsMeets340ForAnElementGoneMeanwhile)
{
    forms::ControlArray<forms::StdBout> cmd(&form, QStringLiteral("cmd"));
    cmd.Add(0);
    auto *label = new forms::StdLabel(&form, QStringLiteral("lbl"));
    form.Load();
    cmd.Load(1);
    cmd.Load(2);
    const forms::ControlsCollection controls = form.Controls();
    ASSERT_EQ(controls.Count(), 4);
    EXPECT_EQ(&controls(1), label);
    EXPECT_EQ(controls(2).DisplayName(), QStringLiteral("cmd(1)"));
    cmd.Unload(1);
    EXPECT_EQ(errorNumber([&] { controls(2); }), 340);
    ProcessEvents(); // deleted for good
    EXPECT_EQ(errorNumber([&] { controls(2); }), 340);
    EXPECT_EQ(errorNumber([&] { controls(4); }), 9);
    EXPECT_EQ(&controls(3), &cmd(2));
    EXPECT_EQ(form.Controls().Count(), 3);
}

TEST_F(ControlsTest, TabIndexOrdersTheFocusChain)
{
    forms::ControlArray<forms::StdBout> bouton(&form, QStringLiteral("Bouton"));
    for (int i = 0; i < 3; ++i)
        bouton.Add(i).move(0, 40 * i);
    EXPECT_EQ(bouton(2).TabIndex(), 2);
    bouton(2).SetTabIndex(0);
    EXPECT_EQ(bouton(2).TabIndex(), 0);
    EXPECT_EQ(bouton(0).TabIndex(), 1);
    EXPECT_EQ(bouton(1).TabIndex(), 2);
    EXPECT_EQ(errorNumber([&] { bouton(1).SetTabIndex(-1); }), 380);
    showForm();
    bouton(2).SetFocus();
    TypeKey(Qt::Key_Tab);
    EXPECT_EQ(form.ActiveControl(), &bouton(0));
    TypeKey(Qt::Key_Tab);
    EXPECT_EQ(form.ActiveControl(), &bouton(1));
}

TEST_F(ControlsTest, ArrowKeysMoveTheFocusWhileTheLibraryHandlesThem)
{
    auto *field = new forms::StdSais(&form, QStringLiteral("Saisie"));
    auto *box = new forms::StdCoche(&form, QStringLiteral("CopieCedex"));
    auto *button = new forms::StdBout(&form, QStringLiteral("Bouton"));
    box->move(0, 40);
    button->move(0, 80);
    showForm();
    EXPECT_FALSE(forms::GestFleches(true));
    EXPECT_TRUE(forms::GestFleches(true));
    field->SetFocus();
    TypeKey(Qt::Key_Down);
    EXPECT_EQ(form.ActiveControl(), box);
    TypeKey(Qt::Key_Down);
    EXPECT_EQ(form.ActiveControl(), button);
    TypeKey(Qt::Key_Up);
    EXPECT_EQ(form.ActiveControl(), box);
    TypeKey(Qt::Key_Up);
    EXPECT_EQ(form.ActiveControl(), field);
    TypeKey(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(form.ActiveControl(), field);
    EXPECT_TRUE(forms::GestFleches(false));
    TypeKey(Qt::Key_Down);
    EXPECT_EQ(form.ActiveControl(), field);
}

TEST_F(ControlsTest, FocusGoesOnlyToAVisibleEnabledControl)
{
    auto *button = new forms::StdBout(&form, QStringLiteral("Bouton"));
    EXPECT_EQ(errorNumber([&] { button->SetFocus(); }), 5); // the form is not shown
    showForm();
    button->SetEnabled(false);
    EXPECT_EQ(errorNumber([&] { button->SetFocus(); }), 5);
    button->SetEnabled(true);
    button->SetVisible(false);
    EXPECT_EQ(errorNumber([&] { button->SetFocus(); }), 5);
    button->SetVisible(true);
    button->SetFocus();
    EXPECT_EQ(form.ActiveControl(), button);
}

} // namespace
