/*
 * Starts the fixture launchers the way a user would and checks what they show and how they end.
 * The checks cover the box for a second instance, the service-only box, which arguments make a
 * cleanup run, the configured priority class, and where the INI file is looked for. A HeldMutex
 * named after a fixture's main class makes the launcher find a running instance. Each box is
 * closed with OK, and the launcher must then exit with 0. The INI test reads which keys were
 * looked up from Wine's profile trace channel.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "tests/e2e/e2e_support.h"
#include "tests/probe/window_probe.h"

namespace {

using e2e::Box;
using e2e::HeldMutex;
using e2e::Process;

constexpr char alreadyRunning[] = "An instance of this program is already running.";
constexpr char serviceOnly[] = "This program can only be run as a service.";
constexpr int messageBoxIcon = 1088;

// Reads the box, checks it and presses OK; the launcher then ends with 0.
void expectBoxThenExit(Process& launcher, const char* title, const char* text) {
    Box box = launcher.waitForBox(title);
    ASSERT_NE(box.handle, nullptr);
    EXPECT_EQ(box.title, title);
    EXPECT_EQ(box.text, text);
    probe::pressButton(box.handle, IDOK);
    EXPECT_EQ(launcher.exitCode(), 0u);
}

// The held mutex carries the name the plain fixture uses, so this start counts as a second
// instance; its arguments do not matter.
TEST(StartUp, SecondInstanceShowsTheErrorBoxAndEndsWithZero) {
    HeldMutex firstInstance(e2e::mutexNameOf("Plain"));
    Process launcher(e2e::fixturePath("plain"), "one two");
    Box box = launcher.waitForBox("Error");
    ASSERT_NE(box.handle, nullptr);
    EXPECT_EQ(box.text, alreadyRunning);
    // The box must match the error icon closely and the information icon clearly not, so it is
    // known to use the error icon and not just any icon.
    EXPECT_GT(e2e::iconLikeness(box.handle, messageBoxIcon, IDI_ERROR), 0.95);
    EXPECT_LT(e2e::iconLikeness(box.handle, messageBoxIcon, IDI_INFORMATION), 0.8);
    probe::pressButton(box.handle, IDOK);
    EXPECT_EQ(launcher.exitCode(), 0u);
}

// The multi fixture allows several instances, so even with its mutex held it shows no box and ends
// with 0.
TEST(StartUp, MultipleInstancesAllowedIgnoreTheMutex) {
    HeldMutex firstInstance(e2e::mutexNameOf("Multi"));
    Process launcher(e2e::fixturePath("multi"), "");
    EXPECT_EQ(launcher.exitCode(), 0u);
}

// The install switch in other letters is no switch: an ordinary launch.
TEST(StartUp, ServiceOnlyExecutableShowsTheInformationBox) {
    Process launcher(e2e::fixturePath("service_only"), "-Install");
    Box box = launcher.waitForBox("Information");
    ASSERT_NE(box.handle, nullptr);
    EXPECT_EQ(box.text, serviceOnly);
    EXPECT_GT(e2e::iconLikeness(box.handle, messageBoxIcon, IDI_INFORMATION), 0.95);
    EXPECT_LT(e2e::iconLikeness(box.handle, messageBoxIcon, IDI_ERROR), 0.8);
    probe::pressButton(box.handle, IDOK);
    EXPECT_EQ(launcher.exitCode(), 0u);
}

TEST(StartUp, ServiceOnlyWithoutServiceNameIsAnOrdinaryLaunch) {
    HeldMutex firstInstance(e2e::mutexNameOf("ServiceOnlyUnnamed"));
    Process launcher(e2e::fixturePath("service_only_unnamed"), "");
    expectBoxThenExit(launcher, "Error", alreadyRunning);
}

// The service-only fixture shows its box on every ordinary launch, whatever
// else runs, so a box tells an ordinary launch from a cleanup run.
struct SwitchCase {
    const char* name;
    const char* arguments;
    bool cleanup;
};

class CleanupSwitch : public testing::TestWithParam<SwitchCase> {};

// A cleanup run needs exactly three slots: the program, the lower-case switch and one more
// argument, which need not be a number. Quoting the switch still counts. Two slots, four slots
// (two spaces between the words also give four), capital letters or a longer word all make an
// ordinary launch.
TEST_P(CleanupSwitch, ChoosesTheRoleByExactSlots) {
    const SwitchCase& test = GetParam();
    Process launcher(e2e::fixturePath("service_only"), test.arguments);
    if (test.cleanup) {
        // A cleanup run reads no configuration: no box, just its end.
        EXPECT_EQ(launcher.exitCode(), 0u) << test.arguments;
        // No top-level window from the launcher shows that no box came up before it ended.
        EXPECT_TRUE(probe::topWindows(GetProcessId(launcher.handle())).empty());
    } else {
        expectBoxThenExit(launcher, "Information", serviceOnly);
    }
}

INSTANTIATE_TEST_SUITE_P(StartUp, CleanupSwitch, testing::Values(
    SwitchCase{"ThreeSlots", "-ksremovetemporaryjarfiles 0", true},
    SwitchCase{"ThreeSlotsNoNumber", "-ksremovetemporaryjarfiles not-a-number", true},
    SwitchCase{"ThreeSlotsQuoted", "\"-ksremovetemporaryjarfiles\" 0", true},
    SwitchCase{"TwoSlots", "-ksremovetemporaryjarfiles", false},
    SwitchCase{"FourSlots", "-ksremovetemporaryjarfiles 0 more", false},
    SwitchCase{"FourSlotsByTwoSpaces", "-ksremovetemporaryjarfiles  0", false},
    SwitchCase{"Capitals", "-KSREMOVETEMPORARYJARFILES 0", false},
    SwitchCase{"LongerWord", "-ksremovetemporaryjarfilesx 0", false}),
    [](const testing::TestParamInfo<SwitchCase>& info) { return std::string(info.param.name); });

struct PriorityCase {
    const char* fixture;
    const char* mainClass;
    DWORD expected;
};

class Priority : public testing::TestWithParam<PriorityCase> {};

// The box of the second instance keeps the launcher alive long enough to look.
TEST_P(Priority, ConfiguredClassIsAppliedAtStartUp) {
    const PriorityCase& test = GetParam();
    HeldMutex firstInstance(e2e::mutexNameOf(test.mainClass));
    Process launcher(e2e::fixturePath(test.fixture), "");
    Box box = launcher.waitForBox("Error");
    ASSERT_NE(box.handle, nullptr);
    EXPECT_EQ(GetPriorityClass(launcher.handle()), test.expected) << test.fixture;
    probe::pressButton(box.handle, IDOK);
    EXPECT_EQ(launcher.exitCode(), 0u);
}

// Values 6 and -1 give the normal class, just as an unset priority would.
INSTANTIATE_TEST_SUITE_P(StartUp, Priority, testing::Values(
    PriorityCase{"priority_high", "PriorityHigh", HIGH_PRIORITY_CLASS},
    PriorityCase{"priority_below", "PriorityBelow", BELOW_NORMAL_PRIORITY_CLASS},
    PriorityCase{"priority_6", "Priority6", NORMAL_PRIORITY_CLASS},
    PriorityCase{"priority_minus_1", "PriorityMinus1", NORMAL_PRIORITY_CLASS}),
    [](const testing::TestParamInfo<PriorityCase>& info) { return std::string(info.param.mainClass); });

// The profile reads of the INI file, from Wine's profile channel.
std::string profileReads(const std::string& trace) {
    std::string reads;
    size_t at = 0;
    const std::string marker = "GetPrivateProfileStringW L\"Application Configuration\",L\"";
    while ((at = trace.find(marker, at)) != std::string::npos) {
        at += marker.size();
        reads += trace.substr(at, trace.find('"', at) - at) + " ";
    }
    return reads;
}

TEST(StartUp, IniFileIsFoundBesideTheExecutableNotInTheLaunchDirectory) {
    std::string launchDirectory = e2e::scratchDirectory("launch");
    std::string besideExe = e2e::fixtureDirectory("ini") + "\\kestrel-e2e.ini";
    const std::string ini = "[Application Configuration]\r\nJvmOptions=-Xmx64m\r\nShowConsole=0\r\n";
    DeleteFileA(besideExe.c_str());
    ASSERT_TRUE(e2e::writeFile(launchDirectory + "\\kestrel-e2e.ini", ini));

    // With the INI file only in the launch directory, no read is traced at all, so the launch
    // directory is never looked in.
    e2e::TracedRun onlyInLaunchDirectory =
        e2e::runTraced(e2e::fixturePath("ini"), "", launchDirectory, "-all,+profile");
    EXPECT_EQ(onlyInLaunchDirectory.exitCode, 0);
    EXPECT_EQ(profileReads(onlyInLaunchDirectory.output), "");

    ASSERT_TRUE(e2e::writeFile(besideExe, ini));
    e2e::TracedRun besideExecutable = e2e::runTraced(e2e::fixturePath("ini"), "", launchDirectory, "-all,+profile");
    EXPECT_EQ(besideExecutable.exitCode, 0);
    std::string trace = besideExecutable.output;
    // The files are removed before the checks below, so they go even when a check fails.
    DeleteFileA(besideExe.c_str());
    DeleteFileA((launchDirectory + "\\kestrel-e2e.ini").c_str());
    RemoveDirectoryA(launchDirectory.c_str());
    EXPECT_EQ(profileReads(trace), "JvmOptions AppOptions StaticOptions StdOutFile StdErrFile ShowConsole ");
    std::string expectedPath = besideExe;
    std::string escaped;
    // Wine's trace shows each backslash doubled, so C:\a must be matched as C:\\a.
    for (char c : expectedPath) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
    EXPECT_NE(trace.find("L\"" + escaped + "\""), std::string::npos) << trace;
}

} // namespace
