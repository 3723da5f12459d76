// A delivered company survives a power loss: once a conversion run or a same-family copy has
// said it is over, the power goes, and the company folder is there whole as the run left it.
#include "workbench/copy_drivers.h"
#include "workbench/driver_scenes.h"

#include "support/integrity_check.h"
#include "support/power_loss_disk.h"

#include <gtest/gtest.h>

namespace
{

using testing_support::PowerLossDisk;
using workbench_test::contentOf;
using workbench_test::CopyScene;
using workbench_test::StepScene;

/// Runs the scene with the disk watching its folder, then the power goes; the company folder as
/// delivered is found again whole at the next start.
template <typename Scene> void expectDeliveryKept(Scene &scene, const std::function<void()> &run)
{
    PowerLossDisk disk(scene.tmp.path());
    run();
    ASSERT_TRUE(scene.finished());
    const auto delivered = contentOf(scene.nouveau);
    ASSERT_FALSE(delivered.empty());
    disk.Restore();
    EXPECT_EQ(contentOf(scene.nouveau), delivered);
    EXPECT_EQ(testing_support::IntegrityCheck(scene.delivered()).toStdString(), "ok");
}

TEST(DeliveryPowerLoss, ACompanyCopiedByTheSameFamilyIsKeptWhenThePowerGoesAfterTheRun)
{
    editions::CompanyFileOptions options;
    options.logo = true;
    CopyScene scene(editions::Edition::PlenarV9, options);
    expectDeliveryKept(scene, [&] { workbench::CopieDossierFortem(scene.state, scene.window); });
}

TEST(DeliveryPowerLoss, ACompanyConvertedStepByStepIsKeptWhenThePowerGoesAfterTheRun)
{
    StepScene scene;
    expectDeliveryKept(scene, [&] { scene.run(); });
}

} // namespace
