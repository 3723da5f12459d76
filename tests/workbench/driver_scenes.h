#pragma once

// The scenes the tests of the copy and conversion drivers run in, and what they read of the
// folders a run leaves.

#include "editions/company_files.h"
#include "framework/dao_routines.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/variant.h"
#include "support/fake_services.h"
#include "support/temp_folder.h"
#include "workbench/fake_window.h"
#include "workbench/step_driver.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <map>

namespace workbench_test
{

using editions::CompanyFileOptions;
using editions::Edition;
using runtime::Variant;

inline QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline QStringList filesOf(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    names.sort(Qt::CaseInsensitive);
    return names;
}

/// Every file of a folder with its bytes.
inline std::map<QString, QByteArray> contentOf(const QString &folder)
{
    std::map<QString, QByteArray> content;
    for (const QString &name : filesOf(folder))
        content[name] = bytesOf(folder + QLatin1Char('/') + name);
    return content;
}

/// A source company file and a destination data folder whose paths hold blanks and an
/// apostrophe, a program folder for the report, and the run's values as the validation left
/// them.
class CopyScene
{
public:
    testing_support::TempFolder tmp;
    const QString source = tmp.path() + QStringLiteral("Anciens dossiers/L'atelier");
    const QString donnees = tmp.path() + QStringLiteral("Données d'essai");
    const QString nouveau = donnees + QStringLiteral("/NOUV/");
    framework::RunState state;
    testing_support::FakeMessageBox box;
    testing_support::FakeDesktopOpener opener;
    testing_support::FakeWindow window{state};
    editions::CompanyFile made;

    CopyScene(Edition edition, const CompanyFileOptions &options = {})
    {
        QDir().mkpath(tmp.path() + QStringLiteral("Anciens dossiers"));
        QDir().mkpath(donnees);
        made = editions::BuildCompanyFile(source, edition, options);
        state.SetProgramFolder(tmp.path());
        state.CodeOrigine = editions::Code(edition);
        state.FamilleOrigine = qint16(editions::Info(edition).family);
        state.VersionOrigine = made.version;
        const bool qor = editions::Info(edition).family == editions::Family::Qor;
        state.CodeDestination = qor ? 23 : 22;
        window.valeurs = {
            source, donnees, QStringLiteral("NOUV"), QStringLiteral("O"), QStringLiteral("A"),
            false};
    }
    ~CopyScene() { runtime::Err().Clear(); }

    /// The company database the copy delivers.
    QString delivered() const { return nouveau + QFileInfo(made.database).fileName(); }

    bool finished() const
    {
        for (const auto &s : box.shown)
            if (s.text.startsWith(QStringLiteral("i#La conversion est terminée.")))
                return true;
        return false;
    }

    void expectWoundDown()
    {
        EXPECT_EQ(window.debuts, 1);
        EXPECT_EQ(window.fins, 1);
        EXPECT_FALSE(window.verrou);
        EXPECT_TRUE(window.grilleARefaire);
        EXPECT_FALSE(state.BaseSource);
    }
};

/// A program folder with the Vantor V9 template, a contractor company file and a destination
/// data folder, every path holding blanks and an apostrophe; the run's values as the validation
/// leaves them (the source base open for writing).
class StepScene
{
public:
    testing_support::TempFolder tmp;
    const QString programme = tmp.path() + QStringLiteral("Programme d'essai/");
    const QString source = tmp.path() + QStringLiteral("Anciens dossiers/L'entreprise SOC1");
    const QString donnees = tmp.path() + QStringLiteral("Données de l'an 2010");
    const QString nouveau = donnees + QStringLiteral("/NOUV1/");
    framework::RunState state;
    testing_support::FakeMessageBox box;
    testing_support::FakeWindow window{state};
    editions::CompanyFile made;

    explicit StepScene(Edition edition = Edition::FortemanV7,
                       const CompanyFileOptions &options = {})
    {
        QDir().mkpath(programme);
        QDir().mkpath(donnees);
        QDir().mkpath(tmp.path() + QStringLiteral("Anciens dossiers"));
        editions::BuildTemplate(programme + QStringLiteral("BaseQOR"), Edition::VantorV9);
        made = editions::BuildCompanyFile(source, edition, options);
        state.SetProgramFolder(programme);
        state.CodeOrigine = editions::Code(edition);
        state.FamilleOrigine = 2;
        state.CodeDestination = 23;
        state.VersionOrigine = made.version;
        window.valeurs = {
            source, donnees, QStringLiteral("NOUV1"), QStringLiteral("N"), QStringLiteral("B"),
            false};
    }
    ~StepScene() { runtime::Err().Clear(); }

    void run()
    {
        state.BaseSource = framework::OuvreBase({Variant(made.database)});
        workbench::ConversionEtapes(state, window);
    }

    QString staged() const { return programme + QStringLiteral("Qor/"); }
    /// The company database the run delivers.
    QString delivered() const { return nouveau + QStringLiteral("Tecmo.mdb"); }
    bool finished() const
    {
        for (const auto &s : box.shown)
            if (s.text.startsWith(QStringLiteral("i#La conversion est terminée.")))
                return true;
        return false;
    }
    QStringList titles() const
    {
        QStringList list;
        for (const auto &s : box.shown)
            list << s.title;
        return list;
    }

    /// What every end of a run gives back, whatever happened.
    void expectWoundDown()
    {
        EXPECT_FALSE(state.BaseSource);
        EXPECT_FALSE(state.BaseCible);
        EXPECT_TRUE(filesOf(staged()).isEmpty());
        EXPECT_EQ(window.debuts, 1);
        EXPECT_EQ(window.fins, 1);
        EXPECT_FALSE(window.conversionEnCours);
        EXPECT_EQ(window.sauvegardes, 1);
    }
};

} // namespace workbench_test
