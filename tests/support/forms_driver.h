#pragma once

// Driving windows in tests, headless: the application object, a watchdog that fails a test
// whose window never comes or never goes instead of letting it hang, waiting for events, typing
// keys and answering a modal window once it is up.

#include "platform/forms/environment.h"
#include "platform/forms/form.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QtTest/qtestspontaneevent.h> // header only: marks an event as the window system's

#include <functional>
#include <memory>

namespace testing_support
{

/// One QApplication for the whole test program, made before the first test and deleted after
/// the last (each test case may run as a process of its own).
class QtApplicationEnvironment final : public ::testing::Environment
{
public:
    void SetUp() override
    {
        if (!QApplication::instance())
            app_ = std::make_unique<QApplication>(argc_, argv_);
    }
    void TearDown() override { app_.reset(); }

private:
    int argc_ = 1;
    char name_[6] = "tests";
    char *argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

// GoogleTest takes ownership of the environment.
inline ::testing::Environment *const qtApplicationEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

/// Hides every window: modal shows and dialogs return.
inline void HideAllWindows()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        w->hide();
}

/// Fails the test and hides every window when it is still alive after `milliseconds` of event
/// processing: a modal window that nobody answers ends instead of hanging the test.
class Watchdog
{
public:
    explicit Watchdog(int milliseconds = 5000)
    {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            fired_ = true;
            ADD_FAILURE() << "watchdog: the window was not answered in time";
            HideAllWindows();
        });
        timer_.start(milliseconds);
    }
    bool Fired() const { return fired_; }

private:
    QTimer timer_;
    bool fired_ = false;
};

/// Processes events, deferred deletions included, until nothing is left to do.
inline void ProcessEvents()
{
    for (int round = 0; round < 5; ++round) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

/// Processes events until `done` holds or `milliseconds` pass; returns whether it holds.
inline bool ProcessUntil(const std::function<bool()> &done, int milliseconds = 3000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > milliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

/// Asks for a shown window to become the active one. The offscreen platform keeps a hidden
/// window as its focus window, so that the same window shown again is never activated: a window
/// that comes and goes in between clears it, as a real window system does on hiding.
inline void Activate(QWidget &window)
{
    if (window.isActiveWindow() || !window.isVisible())
        return;
    if (QGuiApplication::focusWindow() && QGuiApplication::focusWindow() == window.windowHandle()) {
        QWidget other;
        other.show();
        QCoreApplication::processEvents();
    }
    window.activateWindow();
}

/// Shows a window and waits until it is the active window.
inline bool ShowActive(QWidget &window)
{
    window.show();
    window.activateWindow();
    return ProcessUntil([&window] {
        Activate(window);
        return window.isActiveWindow();
    });
}

/// Sends a key press and release to the widget that has the focus (the active window when no
/// widget has it), as the keyboard does.
inline void TypeKey(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                    const QString &text = QString())
{
    QPointer<QWidget> target = QApplication::focusWidget();
    if (!target)
        target = QApplication::activeWindow();
    ASSERT_NE(target, nullptr) << "no window has the focus";
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(target, &press);
    // The key goes up where the focus is now (the press may have moved it, or closed the window).
    QWidget *now = QApplication::focusWidget() ? QApplication::focusWidget() : target.data();
    if (now) {
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
        QApplication::sendEvent(now, &release);
    }
}

/// Sends `target` a left button event as the window system does (spontaneous: a press first
/// gives the widget the focus, as its policy allows).
inline void SendWindowSystemMouse(QWidget &target, QEvent::Type type)
{
    const QPointF local = QRectF(target.rect()).center();
    const bool press = type == QEvent::MouseButtonPress;
    QMouseEvent mouse(type, local, target.mapToGlobal(local), Qt::LeftButton,
                      press ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QSpontaneKeyEvent::setSpontaneous(&mouse);
    QApplication::instance()->notify(&target, &mouse);
}

/// A left click on `target` at the next turn of the event loop, as a quick user makes it: the
/// release is already waiting while the press is handled, so that whatever the press runs and
/// lets the event loop turn meets it.
inline void UserClick(QWidget &target)
{
    QTimer::singleShot(0, &target, [&target] {
        QTimer::singleShot(
            0, &target, [&target] { SendWindowSystemMouse(target, QEvent::MouseButtonRelease); });
        SendWindowSystemMouse(target, QEvent::MouseButtonPress);
    });
}

/// Acts on the innermost modal form once it is up and active (answers a message box, presses a
/// key in it); with `which`, only once that form is the innermost. Polls the event loop while
/// the test waits in the modal show.
class WhenModal
{
public:
    explicit WhenModal(std::function<void(forms::Form &)> act, const forms::Form *which = nullptr)
        : act_(std::move(act)), which_(which)
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            forms::Form *form = forms::Screen().ModalForm();
            if (!form || !form->isVisible() || (which_ && form != which_))
                return;
            if (!form->isActiveWindow()) {
                Activate(*form);
                return;
            }
            timer_.stop();
            acted_ = true;
            act_(*form);
        });
        timer_.start(10);
    }
    bool Acted() const { return acted_; }

private:
    std::function<void(forms::Form &)> act_;
    const forms::Form *which_;
    QTimer timer_;
    bool acted_ = false;
};

/// A screen of a fixed size and dots per inch, installed for the object's lifetime.
class FixedScreen final : public forms::ScreenMetrics
{
public:
    explicit FixedScreen(QSize pixels = QSize(1024, 768), double dpi = 96)
        : pixels_(pixels), dpi_(dpi)
    {
        forms::SetScreenMetrics(this);
    }
    ~FixedScreen() override { forms::SetScreenMetrics(nullptr); }
    FixedScreen(const FixedScreen &) = delete;
    FixedScreen &operator=(const FixedScreen &) = delete;

    QSize SizeInPixels() const override { return pixels_; }
    double LogicalDpiX() const override { return dpi_; }
    double LogicalDpiY() const override { return dpi_; }

private:
    QSize pixels_;
    double dpi_;
};

/// Text measured as `charWidth` pixels a character and `lineHeight` pixels a line, whatever the
/// font, installed for the object's lifetime.
class FixedTextMeasure final : public forms::TextMeasure
{
public:
    explicit FixedTextMeasure(double charWidth = 10, double lineHeight = 20)
        : charWidth_(charWidth), lineHeight_(lineHeight)
    {
        forms::SetTextMeasure(this);
    }
    ~FixedTextMeasure() override { forms::SetTextMeasure(nullptr); }
    FixedTextMeasure(const FixedTextMeasure &) = delete;
    FixedTextMeasure &operator=(const FixedTextMeasure &) = delete;

    double TextWidth(const QFont &, const QString &text) const override
    {
        return charWidth_ * double(text.size());
    }
    double LineHeight(const QFont &) const override { return lineHeight_; }

private:
    double charWidth_;
    double lineHeight_;
};

/// A clock that shows the time it is set to, installed for the object's lifetime.
class FixedClock final : public forms::Clock
{
public:
    explicit FixedClock(float seconds = 36000) : seconds(seconds) { forms::SetClock(this); }
    ~FixedClock() override { forms::SetClock(nullptr); }
    FixedClock(const FixedClock &) = delete;
    FixedClock &operator=(const FixedClock &) = delete;

    float Timer() const override { return seconds; }
    float seconds;
};

/// Counts beeps instead of sounding them, installed for the object's lifetime.
class CountingBeeper final : public forms::Beeper
{
public:
    CountingBeeper() { forms::SetBeeper(this); }
    ~CountingBeeper() override { forms::SetBeeper(nullptr); }
    CountingBeeper(const CountingBeeper &) = delete;
    CountingBeeper &operator=(const CountingBeeper &) = delete;

    void Beep() override { ++beeps; }
    int beeps = 0;
};

} // namespace testing_support
