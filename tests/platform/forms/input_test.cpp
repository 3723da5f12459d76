#include "platform/forms/forms.h"
#include "platform/runtime/errors.h"
#include "support/forms_driver.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>

namespace
{

using testing_support::ProcessEvents;
using testing_support::ShowActive;

class InputTest : public ::testing::Test
{
protected:
    InputTest()
    {
        forms::SetKeyboardState(forms::KeyboardState{});
        window.resize(300, 200);
        first = new QLineEdit(&window);
        second = new QLineEdit(&window);
        second->move(0, 40);
        button = new QPushButton(QStringLiteral("Ok"), &window);
        button->move(0, 80);
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
    }
    void type(int vk, bool up = false)
    {
        forms::keybd_event(vk, 0, up ? forms::KEYEVENTF_KEYUP : 0, 0);
    }
    void press(int vk)
    {
        type(vk);
        type(vk, true);
    }

    QWidget window;
    QLineEdit *first;
    QLineEdit *second;
    QPushButton *button;
    int clicks = 0;
};

TEST_F(InputTest, KeystrokesReachTheFocusedWidgetWhenTheEventLoopRuns)
{
    ASSERT_TRUE(ShowActive(window));
    first->setFocus();
    type(forms::vk::Shift);
    press('A');
    type(forms::vk::Shift, true);
    press('B');
    press(forms::vk::Space);
    press('1');
    EXPECT_EQ(first->text(), QString()); // posted, not sent
    ProcessEvents();
    EXPECT_EQ(first->text(), QStringLiteral("Ab 1"));

    // Each key goes to whoever has the focus when it arrives: the Tab moves it.
    press(forms::vk::Tab);
    press('C');
    ProcessEvents();
    EXPECT_EQ(second->text(), QStringLiteral("c"));
}

TEST_F(InputTest, TheKeyStateTableFollowsTheKeysAtOnce)
{
    forms::KeyboardState state{};
    type(forms::vk::Control);
    forms::GetKeyboardState(state);
    EXPECT_EQ(state[forms::vk::Control] & 0x80, 0x80);
    type(forms::vk::Control, true);
    forms::GetKeyboardState(state);
    EXPECT_EQ(state[forms::vk::Control] & 0x80, 0);

    // A lock key toggles on its way down.
    press(forms::vk::Capital);
    forms::GetKeyboardState(state);
    EXPECT_EQ(state[forms::vk::Capital], 0x01);
    press(forms::vk::Capital);
    forms::GetKeyboardState(state);
    EXPECT_EQ(state[forms::vk::Capital], 0x00);

    state[forms::vk::NumLock] = 0x01;
    forms::SetKeyboardState(state);
    forms::KeyboardState read{};
    forms::GetKeyboardState(read);
    EXPECT_EQ(read[forms::vk::NumLock], 0x01);

    for (int code : {-1, 256})
        EXPECT_THROW(forms::keybd_event(code), runtime::Error);
}

TEST_F(InputTest, CapsLockTypesCapitals)
{
    ASSERT_TRUE(ShowActive(window));
    first->setFocus();
    press(forms::vk::Capital);
    press('A');
    type(forms::vk::Shift);
    press('B');
    type(forms::vk::Shift, true);
    ProcessEvents();
    EXPECT_EQ(first->text(), QStringLiteral("Ab"));
}

TEST_F(InputTest, APostedClickArrivesLaterThroughTheButton)
{
    ASSERT_TRUE(ShowActive(window));
    first->setFocus();
    forms::PostClick(button);
    EXPECT_EQ(clicks, 0);
    ProcessEvents();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(QApplication::focusWidget(), button); // it took the focus as a click does
}

TEST_F(InputTest, APostedClickIsDroppedForAButtonGoneDisabledOrHidden)
{
    ASSERT_TRUE(ShowActive(window));
    forms::PostClick(button);
    button->setEnabled(false);
    ProcessEvents();
    button->setEnabled(true);
    forms::PostClick(button);
    button->hide();
    ProcessEvents();
    button->show();
    forms::PostClick(button);
    button->deleteLater();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ProcessEvents();
    EXPECT_EQ(clicks, 0);
}

} // namespace
