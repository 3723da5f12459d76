#pragma once

#include "framework/run_state.h"
#include "platform/dao/dao.h"
#include "platform/dao/dao_fixture.h"
#include "platform/runtime/conversions.h"
#include "platform/runtime/errors.h"
#include "support/fake_services.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QStringList>

#include <optional>

namespace fortem_qor_test
{

using dao::Variant;
using dao_test::createTable;

/// The progress members over the run's step table, recording the bar's moves; raises the stop
/// flag from inside NbConvertis once the count reaches `stopAt`, as a stop answered there does.
class StepProgress final : public framework::Progress
{
public:
    explicit StepProgress(framework::RunState &state) : state_(state) {}

    void SetProgress(qint32 value, qint32 total) override { bar.emplace_back(value, total); }
    void NbConvertis(qint16 step, qint32 count) override
    {
        state_.TabEtapes.at(size_t(step)).NbConv = count;
        if (stopAt && count == *stopAt)
            state_.ConversionInterrompue = true;
    }
    qint32 NbTot(qint16 step) override { return state_.TabEtapes.at(size_t(step)).NbTot; }
    qint32 NbConv(qint16 step) override { return state_.TabEtapes.at(size_t(step)).NbConv; }

    std::vector<std::pair<qint32, qint32>> bar;
    std::optional<qint32> stopAt;

private:
    framework::RunState &state_;
};

/// A run of the contractor path in a test's own program folder: a source company base, opened
/// read-only as the driver opens it, and a staged destination base.
class ContractorRun : public ::testing::Test
{
protected:
    testing_support::TempFolder folder;
    framework::RunState state;
    StepProgress menu{state};
    testing_support::FakeMessageBox box;
    QString sourcePath = folder.file(QStringLiteral("Source/Fortem.mdb"));

    ContractorRun()
    {
        state.SetProgramFolder(folder.path());
        state.FrmMenu = &menu;
        QDir().mkpath(folder.file(QStringLiteral("Source")));
        QDir().mkpath(state.RepTravailQor);
        QDir().mkpath(state.RepBaseQor);
        state.BaseSource = dao::DBEngine().Workspaces(0).CreateDatabase(sourcePath);
        state.BaseCible =
            dao::DBEngine().Workspaces(0).CreateDatabase(state.RepTravailQor + "Tecmo.mdb");
    }
    ~ContractorRun() override { runtime::Err().Clear(); }

    dao::Database &src() { return *state.BaseSource; }
    dao::Database &dst() { return *state.BaseCible; }

    /// Once the source is built: reopened read-only, as the run sees it.
    void openSourceReadOnly()
    {
        state.BaseSource->Close();
        state.BaseSource =
            dao::DBEngine().Workspaces(0).OpenDatabase(sourcePath, Variant(), Variant(true));
    }

    /// A table of Code (key) and Libelle, in both bases or one.
    static void codeTable(dao::Database &db, const QString &name)
    {
        createTable(db, name, {{"Code", dao::dbText, 8, true}, {"Libelle", dao::dbText, 30}},
                    {{"Code", "Code", true, true}});
    }
    static void addCodes(dao::Database &db, const QString &table, const QStringList &codes)
    {
        dao_test::addCodes(db, table, codes);
    }
    static QStringList codes(dao::Database &db, const QString &table)
    {
        return dao_test::codes(db, table);
    }
    static qint32 count(dao::Database &db, const QString &table)
    {
        return db.OpenRecordset(table)->RecordCount();
    }
};

} // namespace fortem_qor_test
