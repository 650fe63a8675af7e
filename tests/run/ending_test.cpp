// How a run ends: the exit code, whether the VM is destroyed, and whether the
// extracted files are removed afterwards.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "tests/e2e/e2e_support.h"
#include "tests/probe/window_probe.h"
#include "tests/run/run_support.h"

namespace {

constexpr DWORD failedLaunch = static_cast<DWORD>(-1);

// A fixture's class in the slash form, as the VM names it.
std::string className(const char* name) {
    return e2e::mutexNameOf(name);
}

size_t positionOf(const std::string& text, const std::string& part) {
    size_t at = text.find(part);
    EXPECT_NE(at, std::string::npos) << "\"" << part << "\" in\n" << text;
    return at;
}

TEST(Ending, MainReturnsTheVmWaitsForItsThreadsAndTheCodeIsZero) {
    DeleteFileA(KESTREL_RUN_LATE_FILE);
    run::Launch launch = run::launch(e2e::fixturePath("returns"), "", e2e::fixtureDirectory("returns"));
    EXPECT_EQ(launch.exitCode, 0u);
    // The thread wrote its file 300 ms after main had returned, before the end.
    EXPECT_EQ(probe::readFile(KESTREL_RUN_LATE_FILE), "written after main returned");
    EXPECT_EQ(launch.log, "main returns\r\n");
    size_t mainEnd = positionOf(launch.trace, "main-end class=" + className("Returns") + " thread=main\n");
    size_t destroyBegin = positionOf(launch.trace, "destroy-begin");
    size_t threadEnd = positionOf(launch.trace, "thread-end name=late-writer\n");
    size_t destroyEnd = positionOf(launch.trace, "destroy-end\n");
    EXPECT_LT(mainEnd, destroyBegin);
    EXPECT_LT(threadEnd, destroyEnd);
}

TEST(Ending, SystemExitGivesItsStatusAndTheVmIsNotDestroyed) {
    run::Launch launch = run::launch(e2e::fixturePath("exits"), "", e2e::fixtureDirectory("exits"));
    EXPECT_EQ(launch.exitCode, 300u);
    EXPECT_EQ(launch.log, "exiting\r\n");
    EXPECT_NE(launch.trace.find("exit status=300\n"), std::string::npos) << launch.trace;
    EXPECT_EQ(launch.trace.find("destroy-begin"), std::string::npos) << launch.trace;
}

TEST(Ending, AMissingMainClassIsReportedWithItsSlashName) {
    run::Launch launch =
        run::launchFromShell(e2e::fixturePath("missing"), "", e2e::fixtureDirectory("missing"), true);
    std::string missing = className("Missing");
    EXPECT_NE(launch.drawn.find("Error locating class: " + missing + "\n"), std::string::npos) << launch.drawn;
    // The exception, printed to the captured error stream, is the details.
    EXPECT_NE(launch.details.find("Exception in thread \"main\" java.lang.NoClassDefFoundError: " + missing + "\r\n"),
              std::string::npos)
        << launch.details;
    EXPECT_EQ(launch.exitCode, failedLaunch);
    EXPECT_NE(launch.trace.find("find-class " + missing + " "), std::string::npos) << launch.trace;
    EXPECT_EQ(launch.trace.find("\ncall " + missing), std::string::npos) << launch.trace;
    EXPECT_EQ(launch.trace.find("destroy-begin"), std::string::npos) << launch.trace;
}

TEST(Ending, AThrowingMainShowsItsOutputAndStackTraceThenTheMessage) {
    run::Launch launch = run::launchFromShell(e2e::fixturePath("throws"), "", e2e::fixtureDirectory("throws"), true);
    EXPECT_NE(launch.drawn.find("Error invoking method: main(java/lang/String[])\n"), std::string::npos)
        << launch.drawn;
    size_t out = positionOf(launch.details, "before the failure\r\n");
    size_t err = positionOf(launch.details, "on the error stream too\r\n");
    size_t exception = positionOf(launch.details, "Exception in thread \"main\" java.lang.IllegalStateException: broken\r\n"
                                                  "\tat " + std::string(KESTREL_E2E_CLASS_PREFIX) + ".Throws.main(");
    EXPECT_LT(out, err);
    EXPECT_LT(err, exception);
    EXPECT_EQ(launch.exitCode, failedLaunch);
    // As under java, the thread leaves the VM with the exception pending: the
    // uncaught-exception handler prints it.
    EXPECT_NE(launch.trace.find("uncaught java/lang/IllegalStateException\ndetach name=main\n"), std::string::npos)
        << launch.trace;
    EXPECT_EQ(launch.trace.find("destroy-begin"), std::string::npos) << launch.trace;
}

// The archive fixture carries its JAR and is set to delete the extracted
// files; its main calls System.exit(0) when its first argument is "exit" and
// throws when it is "throw". Whichever way the application ends, a cleanup
// process removes the JAR once the launcher has gone.
struct CleanupCase {
    const char* name;
    const char* arguments;
    DWORD exitCode;
    size_t boxes;
};

class Cleanup : public testing::TestWithParam<CleanupCase> {};

TEST_P(Cleanup, RemovesTheExtractedFilesWhenTheApplicationEnds) {
    const CleanupCase& test = GetParam();
    // A copy of its own: the JAR is extracted beside the executable.
    std::string directory = e2e::scratchDirectory(test.name);
    std::string fileName = std::string("archive-") + test.name + ".exe";
    std::string executable = directory + "\\" + fileName;
    ASSERT_TRUE(CopyFileA(e2e::fixturePath("archive").c_str(), executable.c_str(), FALSE));
    std::string jar = directory + "\\archived-app.jar";

    run::Launch launch = run::launchClosingBoxes(executable, test.arguments, directory);
    EXPECT_EQ(launch.exitCode, test.exitCode);
    EXPECT_EQ(launch.boxes.size(), test.boxes) << testing::PrintToString(launch.boxes);
    EXPECT_EQ(run::linesStartingWith(launch.log, "kestrel.extract.path=").size(), 1u) << launch.log;
    DWORD start = GetTickCount();
    while (GetFileAttributesA(jar.c_str()) != INVALID_FILE_ATTRIBUTES && GetTickCount() - start < 10000) Sleep(20);
    EXPECT_EQ(GetFileAttributesA(jar.c_str()), INVALID_FILE_ATTRIBUTES) << jar << " is still there";
    EXPECT_NE(GetFileAttributesA(executable.c_str()), INVALID_FILE_ATTRIBUTES);
}

INSTANTIATE_TEST_SUITE_P(Ending, Cleanup, testing::Values(
    CleanupCase{"exit", "exit", 0, 0},
    CleanupCase{"return", "", 0, 0},
    CleanupCase{"throw", "throw", failedLaunch, 1}),
    [](const testing::TestParamInfo<CleanupCase>& info) { return std::string(info.param.name); });

} // namespace
