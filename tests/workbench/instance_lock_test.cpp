#include "workbench/instance_lock.h"

#include "support/temp_folder.h"
#include "workbench/menu_scene.h"

#include <gtest/gtest.h>

namespace
{

TEST(VerrouInstance, OneHolderAtATimeInTheUsersRuntimeFolder)
{
    testing_support::TempFolder tmp;
    const testing_support::ScopedEnv xdg("XDG_RUNTIME_DIR", tmp.path());
    EXPECT_EQ(workbench::FichierVerrouInstance(), tmp.path() + QStringLiteral("migrel.lock"));

    workbench::VerrouInstance first, second;
    ASSERT_TRUE(first.Prend());
    EXPECT_TRUE(first.Prend()); // held already
    EXPECT_FALSE(second.Prend());
    EXPECT_FALSE(second.Tenu());
    first.Libere();
    EXPECT_TRUE(second.Prend());
    {
        // A holder that goes (as a process that dies) leaves a file that locks nothing.
        workbench::VerrouInstance gone;
        second.Libere();
        ASSERT_TRUE(gone.Prend());
    }
    EXPECT_TRUE(QFile::exists(tmp.path() + QStringLiteral("migrel.lock")));
    EXPECT_TRUE(first.Prend());
}

} // namespace
