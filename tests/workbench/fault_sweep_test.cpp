// Every write and sync of one contractor conversion step, and of a same-family copy, failed in
// turn: the run says it failed, delivers nothing half-written and leaves the source as it was.
#include "workbench/copy_drivers.h"
#include "workbench/driver_scenes.h"

#include "platform/dao/dao.h"
#include "support/failing_disk.h"
#include "support/integrity_check.h"

#include <gtest/gtest.h>

#include <QDir>

#include <functional>
#include <iostream>

namespace
{

using testing_support::FailingDisk;
using workbench_test::contentOf;
using workbench_test::CopyScene;
using workbench_test::StepScene;

/// How the disk fails: from the N-th call until the run is over, or that call alone.
struct Fault {
    int error;
    bool persists;
};
constexpr Fault DiskFull{ENOSPC, true};
constexpr Fault IOError{EIO, false};

bool failed(const testing_support::FakeMessageBox &box)
{
    for (const auto &shown : box.shown)
        if (shown.text.startsWith(QStringLiteral("!#")))
            return true;
    return false;
}

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

/// Runs `run` with the `n`-th write or sync under `folder` failing (none: n 0, and the calls
/// counted); `arm` and `disarm`, when given, are told where the counted part of the run starts
/// and ends. Returns the calls counted and the call that failed.
template <typename Scene>
std::pair<int, QString>
runFailing(Scene &scene, int n, Fault fault,
           const std::function<void(Scene &, std::function<void()>, std::function<void()>)> &hooks,
           const std::function<void(Scene &)> &run)
{
    FailingDisk disk(scene.tmp.path());
    int counted = -1;
    const auto arm = [&] { disk.FailFrom(n, fault.error, fault.persists); };
    const auto disarm = [&] {
        if (counted < 0)
            counted = disk.Calls();
        disk.Recover();
    };
    if (hooks)
        hooks(scene, arm, disarm);
    else
        arm();
    run(scene);
    disarm();
    return {counted, disk.Failure()};
}

/// While alive, no write group of the engine ends by time (its commit interval, 500 ms by
/// default): the groups, and with them the writes and syncs of a run, are the same in every run
/// of a sweep however loaded the machine.
class CommitsAtCallsOnly
{
public:
    CommitsAtCallsOnly() { dao::DBEngine().SetCommitInterval(24 * 3600 * 1000); }
    ~CommitsAtCallsOnly() { dao::DBEngine().SetCommitInterval(kept_); }
    CommitsAtCallsOnly(const CommitsAtCallsOnly &) = delete;
    CommitsAtCallsOnly &operator=(const CommitsAtCallsOnly &) = delete;

private:
    int kept_ = dao::DBEngine().CommitInterval();
};

/// Sweeps every N from 1 to the calls the run makes, each on a scene of its own. A run whose
/// N-th call never comes ends the sweep: no later N would fail anything either.
template <typename Scene>
void sweep(Fault fault, const std::function<std::unique_ptr<Scene>()> &make,
           const std::function<void(Scene &, std::function<void()>, std::function<void()>)> &hooks,
           const std::function<void(Scene &)> &run)
{
    const CommitsAtCallsOnly deterministic;
    int calls = 0;
    QStringList delivered;
    {
        auto scene = make();
        calls = runFailing(*scene, 0, fault, hooks, run).first;
        ASSERT_FALSE(failed(scene->box));
        ASSERT_TRUE(scene->finished());
        delivered = workbench_test::filesOf(scene->nouveau);
    }
    ASSERT_GT(calls, 0);
    std::cout << "[ sweep    ] the run makes " << calls << " writes and syncs\n";
    for (int n = 1; n <= calls; ++n) {
        auto scene = make();
        const auto sourceBefore = contentOf(scene->source);
        const QString failure = runFailing(*scene, n, fault, hooks, run).second;
        SCOPED_TRACE(
            QStringLiteral("write or sync %1 failing: %2").arg(n).arg(failure).toStdString());
        if (failure.isEmpty()) {
            std::cout << "[ sweep    ] the run made fewer than " << n
                      << " writes and syncs: the sweep ends\n";
            EXPECT_EQ(contentOf(scene->source), sourceBefore);
            scene->expectWoundDown();
            return;
        }
        QStringList shown;
        for (const auto &s : scene->box.shown)
            shown << s.text;
        // A failure that does not last may be redone by the program (a sync retried by a later
        // checkpoint) or be one it may do without (the lock file's line naming the machine and
        // the user, SQLite's sync of the folder it made a journal in): the run may then end as
        // done, with the company whole.
        if (!fault.persists && scene->finished()) {
            EXPECT_FALSE(failed(scene->box)) << shown.join("|").toStdString();
            EXPECT_EQ(workbench_test::filesOf(scene->nouveau), delivered);
            EXPECT_EQ(testing_support::IntegrityCheck(scene->delivered()).toStdString(), "ok");
        } else {
            EXPECT_TRUE(failed(scene->box)) << shown.join("|").toStdString();
            EXPECT_FALSE(scene->finished())
                << workbench_test::filesOf(scene->nouveau).join(" ").toStdString();
            EXPECT_EQ(entriesOf(scene->donnees), QStringList())
                << "nothing is delivered, whole or half";
        }
        EXPECT_EQ(contentOf(scene->source), sourceBefore);
        scene->expectWoundDown();
        if (::testing::Test::HasFailure())
            return; // the first N that shows a fault is enough to read
    }
}

void copySweep(Fault fault)
{
    const auto make = [] {
        editions::CompanyFileOptions options;
        options.logo = true;
        return std::make_unique<CopyScene>(editions::Edition::PlenarV9, options);
    };
    const auto run = [](CopyScene &scene) {
        workbench::CopieDossierFortem(scene.state, scene.window);
    };
    sweep<CopyScene>(fault, make, {}, run);
}

TEST(CopieDossierFortemFaultSweep, EachWriteOrSyncFailingWhileTheDiskIsFull)
{
    copySweep(DiskFull);
}

TEST(CopieDossierFortemFaultSweep, EachWriteOrSyncFailingOnceWithAnIOError)
{
    copySweep(IOError);
}

/// The step whose writes are swept: the payroll items, rebuilt by the contractor path's own
/// rules.
constexpr qint16 SweptStep = 9;

void stepSweep(Fault fault)
{
    const auto make = [] { return std::make_unique<StepScene>(); };
    const auto hooks = [](StepScene &scene, std::function<void()> arm,
                          std::function<void()> disarm) {
        scene.window.pendantEtape = [arm, disarm](qint16 step) {
            if (step == SweptStep)
                arm();
            else if (step == SweptStep + 1)
                disarm();
        };
    };
    const auto run = [](StepScene &scene) { scene.run(); };
    sweep<StepScene>(fault, make, hooks, run);
}

TEST(ConversionEtapesFaultSweep, EachWriteOrSyncOfAStepFailingWhileTheDiskIsFull)
{
    stepSweep(DiskFull);
}

TEST(ConversionEtapesFaultSweep, EachWriteOrSyncOfAStepFailingOnceWithAnIOError)
{
    stepSweep(IOError);
}

} // namespace
