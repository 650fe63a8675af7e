/*
 * Checks the paths of invokeMain that return false before any VM is used, with error reports
 * switched off around each test so that no dialog stops it.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>

#include "config/launcher_config.h"
#include "invoke/invoke_main_win.h"
#include "ui/report.h"

namespace {

// Paths that end before the VM is touched; reports are silenced.
class InvokeMainTest : public ::testing::Test {
protected:
    void SetUp() override { setErrorsEnabled(false); }
    void TearDown() override { setErrorsEnabled(true); }
};

TEST_F(InvokeMainTest, AStopCallWithoutAVmDoesNothing) {
    // A stop call with no VM reports nothing and returns false.
    EXPECT_FALSE(invokeMain(nullptr, nullptr, 0, nullptr, true));
}

TEST_F(InvokeMainTest, ALaunchStopsWhenTheWorkingDirectoryCannotBeEntered) {
    char previous[MAX_PATH];
    GetCurrentDirectoryA(sizeof previous, previous);
    launcherConfig.useLaunchDirectory = false;
    launcherConfig.chdirBeforeVm = false;
    launcherConfig.workingDirectory = _strdup("C:\\kestrel\\no such directory");
    // With the launch directory and chdir-before-VM both off, the launch stops at a missing
    // working directory and leaves the current directory unchanged.
    EXPECT_FALSE(invokeMain(nullptr, nullptr, 0, nullptr, false));
    char current[MAX_PATH];
    GetCurrentDirectoryA(sizeof current, current);
    EXPECT_STREQ(current, previous);
}

} // namespace
