#pragma once

// Recording stand-ins for the converter's services and the main window's progress members.
// Each service fake installs itself for its lifetime: declare one in a test or fixture.

#include "framework/run_state.h"
#include "framework/services.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <initializer_list>
#include <utility>
#include <vector>

namespace testing_support
{

/// Records every message and answers from a queue of button numbers, then with `fallback`.
class FakeMessageBox final : public framework::MessageBox
{
public:
    struct Shown {
        QString text;
        QString title;
        QString buttons;
        int helpContext = 0;
    };

    explicit FakeMessageBox(int fallback = 1) : fallback_(fallback)
    {
        framework::SetMessageBox(this);
    }
    ~FakeMessageBox() override { framework::SetMessageBox(nullptr); }
    FakeMessageBox(const FakeMessageBox &) = delete;
    FakeMessageBox &operator=(const FakeMessageBox &) = delete;

    /// The next messages are answered with these buttons, in order.
    void answer(std::initializer_list<int> buttons) { answers_.insert(answers_.end(), buttons); }

    int Message(const QString &text, const QString &title, const QString &buttons,
                int helpContext) override
    {
        shown.push_back({text, title, buttons, helpContext});
        if (answers_.empty())
            return fallback_;
        const int button = answers_.front();
        answers_.pop_front();
        return button;
    }

    /// The texts shown, in order.
    QStringList texts() const
    {
        QStringList list;
        for (const Shown &s : shown)
            list << s.text;
        return list;
    }

    std::vector<Shown> shown;

private:
    int fallback_;
    std::deque<int> answers_;
};

/// Records the help topics asked for.
class FakeHelpViewer final : public framework::HelpViewer
{
public:
    FakeHelpViewer() { framework::SetHelpViewer(this); }
    ~FakeHelpViewer() override { framework::SetHelpViewer(nullptr); }
    FakeHelpViewer(const FakeHelpViewer &) = delete;
    FakeHelpViewer &operator=(const FakeHelpViewer &) = delete;

    void AfficheAide(const QString &helpFile, int context) override
    {
        shown.emplace_back(helpFile, context);
    }

    std::vector<std::pair<QString, int>> shown;
};

/// Records the files opened; answers `result`.
class FakeDesktopOpener final : public framework::DesktopOpener
{
public:
    explicit FakeDesktopOpener(bool result = true) : result_(result)
    {
        framework::SetDesktopOpener(this);
    }
    ~FakeDesktopOpener() override { framework::SetDesktopOpener(nullptr); }
    FakeDesktopOpener(const FakeDesktopOpener &) = delete;
    FakeDesktopOpener &operator=(const FakeDesktopOpener &) = delete;

    bool Open(const QString &path) override
    {
        opened << path;
        return result_;
    }

    QStringList opened;

private:
    bool result_;
};

/// The progress members over a step table, as the main window keeps them, recording the
/// progress bar's moves. Hand it to a RunState as FrmMenu.
class FakeProgress final : public framework::Progress
{
public:
    explicit FakeProgress(framework::RunState &state) : state_(state) {}

    void SetProgress(qint32 value, qint32 total) override { progress.emplace_back(value, total); }
    void NbConvertis(qint16 step, qint32 count) override
    {
        state_.TabEtapes.at(size_t(step)).NbConv = count;
    }
    qint32 NbTot(qint16 step) override { return state_.TabEtapes.at(size_t(step)).NbTot; }
    qint32 NbConv(qint16 step) override { return state_.TabEtapes.at(size_t(step)).NbConv; }

    std::vector<std::pair<qint32, qint32>> progress;

private:
    framework::RunState &state_;
};

} // namespace testing_support
