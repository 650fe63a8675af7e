/*
 * Checks that the launcher configuration loads from this test binary's string table and is then
 * overridden by an INI file read through the profile API. It also checks that the configured
 * priority is applied to the running process. The tests share the global launcherConfig and the
 * file kestrel-unit.ini in the current directory, so each test removes that file or writes it
 * first.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "config/config_store.h"
#include "config/launcher_config.h"

namespace {

// The test binary's own string table holds the configuration loaded here.
TEST(ConfigStore, LoadsLongStringsWhole) {
    // A null module reads this executable's own strings; the 500 repeats of ten digits, 5000
    // characters, must come back whole, and the caller frees the heap copy.
    char* text = loadConfigString(nullptr, classPathId);
    std::string expected;
    for (int i = 0; i < 500; ++i) expected += "0123456789";
    EXPECT_EQ(std::string(text), expected);
    free(text);
    // The test expects no string for this id, and the result is an empty heap string rather than
    // null, so STREQ and free both apply.
    char* absent = loadConfigString(nullptr, 1025);
    EXPECT_STREQ(absent, "");
    free(absent);
}

TEST(ConfigStore, LoadsEveryKindAndAppliesThePriority) {
    // Starting from the normal class is what lets the check below prove that loadConfiguration
    // changed it.
    SetPriorityClass(GetCurrentProcess(), NORMAL_PRIORITY_CLASS);
    // Without the INI file only the string table supplies values.
    remove("kestrel-unit.ini");
    loadConfiguration();
    const LauncherConfig& config = launcherConfig;
    EXPECT_STREQ(config.mainClass, "org/kestrel/unit/Main");
    EXPECT_EQ(config.requiredJavaVersionValue, 0x10006u);
    EXPECT_TRUE(config.allowMultipleInstances);
    EXPECT_FALSE(config.chdirBeforeVm);
    EXPECT_EQ(config.stdoutMode, 2);
    EXPECT_EQ(config.splashSeconds, 12);
    EXPECT_EQ(config.extractLocation, 2);
    EXPECT_STREQ(config.installSwitch, "-install");
    EXPECT_STREQ(messageText(alreadyRunningMessage), "An instance of this program is already running.");
    EXPECT_STREQ(messageText(serviceOnlyMessage), "This program can only be run as a service.");
    EXPECT_EQ(GetPriorityClass(GetCurrentProcess()), static_cast<DWORD>(HIGH_PRIORITY_CLASS));
    // Restores the class so later tests run at normal priority.
    SetPriorityClass(GetCurrentProcess(), NORMAL_PRIORITY_CLASS);
}

TEST(ConfigStore, PriorityIndexOutsideTheTableIsIgnored) {
    // Indexes 0 to 5 map to classes; 6 and -1 fall outside the table and give 0, which applies
    // nothing.
    EXPECT_EQ(priorityClassFor(3), static_cast<DWORD>(NORMAL_PRIORITY_CLASS));
    EXPECT_EQ(priorityClassFor(5), static_cast<DWORD>(IDLE_PRIORITY_CLASS));
    EXPECT_EQ(priorityClassFor(6), 0u);
    EXPECT_EQ(priorityClassFor(-1), 0u);
}

TEST(ConfigStore, IniFileOverridesThroughTheProfileApi) {
    FILE* ini = fopen("kestrel-unit.ini", "w");
    ASSERT_NE(ini, nullptr);
    fprintf(ini, "[Application Configuration]\nStdErrFile=logs\\err.log\nShowConsole=1\nJvmOptions=%s\n",
            std::string(1500, 'x').c_str());
    fclose(ini);
    loadConfiguration();
    remove("kestrel-unit.ini");
    EXPECT_STREQ(launcherConfig.stderrFile, "logs\\err.log");
    EXPECT_TRUE(launcherConfig.showConsole);
    // Once the INI is read, both stream modes are 0, although the string table alone gave
    // stdoutMode 2.
    EXPECT_EQ(launcherConfig.stderrMode, 0);
    EXPECT_EQ(launcherConfig.stdoutMode, 0);
    // The 1500 characters written are cut to 1023.
    EXPECT_EQ(strlen(launcherConfig.jvmOptions), 1023u);
}

} // namespace
