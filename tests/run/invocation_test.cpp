// What main receives: the launcher's system properties, its working
// directory and its arguments.
#include <gtest/gtest.h>
#include <shlobj.h>
#include <windows.h>

#include <string>
#include <vector>

#include "tests/e2e/e2e_support.h"
#include "tests/run/run_support.h"

namespace {

std::string specialFolder(int folder) {
    char path[MAX_PATH] = "";
    EXPECT_TRUE(SHGetSpecialFolderPathA(nullptr, path, folder, FALSE));
    return path;
}

TEST(Properties, DescribeTheLaunchOutsideAServiceWithoutAnArchive) {
    std::string directory = e2e::scratchDirectory("properties");
    run::Launch launch = run::launch(e2e::fixturePath("properties"), "", directory);
    EXPECT_EQ(launch.exitCode, 0u);
    std::vector<std::string> expected = {
        "kestrel.csidl.appdata=" + specialFolder(CSIDL_APPDATA),
        "kestrel.csidl.local.appdata=" + specialFolder(CSIDL_LOCAL_APPDATA),
        "kestrel.csidl.personal=" + specialFolder(CSIDL_PERSONAL),
        "kestrel.exe.path=" + e2e::fixturePath("properties"),
    };
    EXPECT_EQ(run::linesStartingWith(launch.log, "kestrel."), expected) << launch.log;
}

// user.dir is the directory main runs in, and the VM was created there: a
// relative name resolves in it (Java 11 and later fix that directory when
// the VM is created).
struct DirectoryCase {
    const char* fixture;
    const char* expected; // "launch", "configured" or "own"
};

class WorkingDirectory : public testing::TestWithParam<DirectoryCase> {};

TEST_P(WorkingDirectory, IsUserDir) {
    const DirectoryCase& test = GetParam();
    std::string launchDirectory = e2e::scratchDirectory(test.fixture);
    std::string expected = e2e::fixtureDirectory(test.fixture);
    if (std::string(test.expected) == "launch") expected = launchDirectory;
    if (std::string(test.expected) == "configured") expected = e2e::helperPath("work");
    run::Launch launch = run::launch(e2e::fixturePath(test.fixture), "", launchDirectory);
    EXPECT_EQ(launch.exitCode, 0u);
    EXPECT_EQ(run::linesStartingWith(launch.log, "user.dir="), std::vector<std::string>{"user.dir=" + expected})
        << launch.log;
    EXPECT_EQ(run::linesStartingWith(launch.log, "m="), std::vector<std::string>{"m=" + expected + "\\m"})
        << launch.log;
}

INSTANTIATE_TEST_SUITE_P(Properties, WorkingDirectory, testing::Values(
    // useLaunchDirectory: the directory the executable was started from.
    DirectoryCase{"properties", "launch"},
    // chdirBeforeVm: workingDirectory, else the executable's own directory.
    DirectoryCase{"chdir_configured", "configured"},
    DirectoryCase{"chdir_own", "own"}),
    [](const testing::TestParamInfo<DirectoryCase>& info) { return std::string(info.param.fixture); });

struct ArgumentCase {
    const char* name;
    const char* fixture;
    const char* commandLine;
    const char* printed;
};

class Arguments : public testing::TestWithParam<ArgumentCase> {};

TEST_P(Arguments, StaticOnesComeFirstThenTheCommandLineOrTheDefaults) {
    const ArgumentCase& test = GetParam();
    run::Launch launch = run::launch(e2e::fixturePath(test.fixture), test.commandLine,
                                     e2e::fixtureDirectory(test.fixture));
    EXPECT_EQ(launch.exitCode, 0u);
    EXPECT_EQ(launch.log, test.printed);
}

INSTANTIATE_TEST_SUITE_P(Invocation, Arguments, testing::Values(
    // Static "a b", defaults "default".
    ArgumentCase{"StaticAndCommandLine", "static_two", "x y",
                 "args=4\r\narg[0]=a\r\narg[1]=b\r\narg[2]=x\r\narg[3]=y\r\n"},
    // Static "a", defaults: d1 "d 2".
    ArgumentCase{"StaticAndDefaults", "static_one", "", "args=3\r\narg[0]=a\r\narg[1]=d1\r\narg[2]=d 2\r\n"},
    ArgumentCase{"OneArgumentReplacesTheDefaults", "static_one", "\"x z\"", "args=2\r\narg[0]=a\r\narg[1]=x z\r\n"},
    ArgumentCase{"NoneAtAll", "no_arguments", "", "args=0\r\n"},
    // The INI file, in a folder of its own, sets the defaults.
    ArgumentCase{"FromAnIniFileByItsFullPath", "ini_absolute", "", "args=1\r\narg[0]=from-the-ini-file\r\n"},
    ArgumentCase{"FromAnIniFileByItsPathFromTheRoot", "ini_rooted", "", "args=1\r\narg[0]=from-the-ini-file\r\n"}),
    [](const testing::TestParamInfo<ArgumentCase>& info) { return std::string(info.param.name); });

TEST(Invocation, ANonAsciiArgumentArrivesAsTheCodePageMapsIt) {
    if (GetACP() != 1252) GTEST_SKIP() << "code page " << GetACP();
    // 0x80 is the euro sign U+20AC in code page 1252 (U+0080 in Latin-1);
    // main compares its first argument with "\u20ACuro". Bytes above 0x7F at
    // the start of the first argument are what the C runtime's command-line
    // tail would drop.
    run::Launch launch =
        run::launch(e2e::fixturePath("code_page"), "\x80uro \xe9t\xe9", e2e::fixtureDirectory("code_page"));
    EXPECT_EQ(launch.exitCode, 0u);
    EXPECT_EQ(launch.log, "args=2\r\narg[0]=\x80uro\r\narg[1]=\xe9t\xe9\r\nthe euro sign arrived\r\n");
}

// The main JAR's Launcher-Agent-Class: the runtime loads the agent from the
// extracted JAR once the launcher's properties are set, and main runs after.
TEST(Invocation, TheMainJarsAgentRunsBeforeMain) {
    std::string directory = e2e::scratchDirectory("agent");
    std::string executable = directory + "\\agent.exe";
    ASSERT_TRUE(CopyFileA(e2e::fixturePath("agent").c_str(), executable.c_str(), FALSE));
    run::Launch launch = run::launch(executable, "", directory);
    ASSERT_EQ(launch.exitCode, 0u) << launch.trace;
    EXPECT_EQ(launch.log.rfind("agentmain\r\n", 0), 0u) << launch.log;
    EXPECT_EQ(run::linesStartingWith(launch.log, "kestrel.extract.path=").size(), 1u) << launch.log;
    EXPECT_EQ(launch.log.find("\r\nmain\r\n"), launch.log.size() - 8) << launch.log;
    // The JAR's class-path entry as the launcher gave it to the VM.
    const std::string option = " -Djava.class.path=";
    size_t at = launch.trace.find(option);
    ASSERT_NE(at, std::string::npos) << launch.trace;
    at += option.size();
    std::string entry = launch.trace.substr(at, launch.trace.find('\n', at) - at);
    EXPECT_NE(entry.find("agent-app.jar"), std::string::npos) << entry;
    EXPECT_NE(launch.trace.find("\nload-agent " + entry + "\n"), std::string::npos) << launch.trace;
}

} // namespace
