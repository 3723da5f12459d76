#include "framework/windows/desktop_opener.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

namespace
{

// Only what needs no process: a file that is not there is not handed to the opener.
TEST(XdgDesktopOpener, AMissingFileIsNotOpened)
{
    testing_support::TempFolder folder;
    framework::XdgDesktopOpener opener(folder.file(QStringLiteral("never-started")));
    EXPECT_FALSE(opener.Open(folder.file(QStringLiteral("RappConv01092010-1200.txt"))));
    EXPECT_FALSE(opener.Open(QString()));
}

} // namespace
