#pragma once

// The converter's main window headless, in a world of its own: a program folder, a runtime
// folder for the instance lock and a home folder (where the default "C:\ORVELLO\..." folders
// lie) under the test's temporary folder, messages answered by a recording message box, beeps
// counted. Company files and a destination data folder are made on request.

#include "editions/company_files.h"
#include "editions/edition_table.h"
#include "platform/dao/dao.h"
#include "platform/forms/forms.h"
#include "platform/runtime/errors.h"
#include "support/fake_services.h"
#include "support/forms_driver.h"
#include "support/temp_folder.h"
#include "workbench/main_window.h"
#include "workbench/step_grid.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

/// Texts print as text in the tests' failures.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace testing_support
{

/// Sets an environment variable for its lifetime and puts the old value back.
class ScopedEnv
{
public:
    ScopedEnv(const char *name, const QString &value) : name_(name)
    {
        if (qEnvironmentVariableIsSet(name))
            old_ = qEnvironmentVariable(name);
        qputenv(name, value.toUtf8());
    }
    ~ScopedEnv()
    {
        if (old_)
            qputenv(name_, old_->toUtf8());
        else
            qunsetenv(name_);
    }
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    const char *name_;
    std::optional<QString> old_;
};

/// Writes `bytes` into `path`, replacing the file.
inline void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
}

/// Runs statements on a database file and closes it.
inline void Execute(const QString &path, const QStringList &statements)
{
    auto db = dao::DBEngine().Workspaces(0).OpenDatabase(path);
    for (const QString &sql : statements)
        db->Execute(sql);
    db->Close();
}

class MenuScene
{
public:
    TempFolder tmp;
    const QString programme = tmp.path() + QStringLiteral("Programme/");
    const QString home = tmp.path() + QStringLiteral("home");
    const QString runtimeDir = tmp.path() + QStringLiteral("run");
    /// Where a company file is made by MakeSource: a data folder with blanks and an
    /// apostrophe, holding the company folder SOC1.
    const QString anciennes = tmp.path() + QStringLiteral("Données d'avant");
    const QString source = anciennes + QStringLiteral("/SOC1");
    /// The destination data folder made by MakeDataFolder.
    const QString donnees = tmp.path() + QStringLiteral("Données 2010");

    const ScopedEnv migrelHome{"MIGREL_HOME", programme};
    const ScopedEnv runtimeVar{"XDG_RUNTIME_DIR", runtimeDir};
    const ScopedEnv homeVar{"HOME", home};

    FakeMessageBox box{2}; // unless told otherwise, every question is answered "&Non"
    CountingBeeper beeper;
    std::unique_ptr<workbench::FrmMenu> menu;
    std::optional<editions::CompanyFile> made;

    MenuScene()
    {
        QDir().mkpath(programme);
        QDir().mkpath(home);
        QDir().mkpath(runtimeDir);
        QFile::setPermissions(runtimeDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    ~MenuScene()
    {
        if (menu && menu->IsLoaded())
            menu->Unload();
        menu.reset();
        ProcessEvents();
        runtime::Err().Clear();
    }
    MenuScene(const MenuScene &) = delete;
    MenuScene &operator=(const MenuScene &) = delete;

    /// Migrel.Ini of the program folder, as written by hand.
    void WriteIni(const QString &text)
    {
        WriteFile(programme + QStringLiteral("Migrel.Ini"), text.toUtf8());
    }

    /// Loads and shows the main window and waits until it is active.
    workbench::FrmMenu &Open(const QString &commandLine = QString())
    {
        menu = std::make_unique<workbench::FrmMenu>(commandLine);
        menu->Show();
        EXPECT_TRUE(ShowActive(*menu));
        return *menu;
    }

    /// A company file of `edition` in `source`.
    editions::CompanyFile &MakeSource(editions::Edition edition,
                                      const editions::CompanyFileOptions &options = {})
    {
        QDir().mkpath(anciennes);
        made = editions::BuildCompanyFile(source, edition, options);
        return *made;
    }

    /// The destination data folder with the installed-version file of `destination`.
    void MakeDataFolder(editions::Edition destination = editions::Edition::VantorV9)
    {
        QDir().mkpath(donnees);
        editions::WriteInstalledVersionFile(donnees, destination);
    }

    /// Chooses an item of a list as the user does: the list takes the focus and the item's
    /// letter is typed.
    void Choose(forms::StdSais &list, const QString &letter)
    {
        list.SetFocus();
        ProcessEvents();
        TypeKey(Qt::Key_A + (letter.toUpper().at(0).unicode() - 'A'), Qt::NoModifier,
                letter.toLower());
        ProcessEvents();
    }

    /// Types a value into entry field `index` and leaves it for the next field, as the user
    /// does: the field is checked when its value changed.
    void Type(int index, const QString &value)
    {
        forms::StdSais &field = menu->Saisie()(index);
        field.SetFocus();
        ProcessEvents();
        field.SetValue(value);
        menu->Saisie()(index == 2 ? 0 : index + 1).SetFocus();
        ProcessEvents();
    }

    /// The three fields as a conversion of `source` into `donnees` under `code` needs them.
    void Fill(const QString &code = QStringLiteral("NOUV1"))
    {
        menu->Saisie()(0).SetValue(source);
        menu->Saisie()(1).SetValue(donnees);
        menu->Saisie()(2).SetValue(code);
    }

    /// The control that has the focus.
    static forms::Control *Focused() { return forms::ControlOf(QApplication::focusWidget()); }
};

/// Runs `act` once, at the first turn of the event loop where `when` holds: what a user does
/// while a run yields.
class DuringRun
{
public:
    DuringRun(std::function<bool()> when, std::function<void()> act)
        : when_(std::move(when)), act_(std::move(act))
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (done_ || !when_())
                return;
            done_ = true;
            act_();
        });
        timer_.start(0);
    }
    bool Done() const { return done_; }

private:
    std::function<bool()> when_;
    std::function<void()> act_;
    QTimer timer_;
    bool done_ = false;
};

} // namespace testing_support
