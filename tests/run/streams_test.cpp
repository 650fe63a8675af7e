// Where System.out and System.err go: log files, the console, the capture pipe.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "tests/e2e/e2e_support.h"
#include "tests/probe/window_probe.h"
#include "tests/run/run_support.h"

namespace {

using Lines = std::vector<std::string>;

TEST(Streams, ALogFileGetsItsDirectoriesAndIsWrittenFromTheStart) {
    // A relative name is taken from the working directory: the launch directory.
    std::string directory = e2e::scratchDirectory("log-file");
    std::string log = directory + "\\logs\\app\\out.log";
    run::Launch first = run::launch(e2e::fixturePath("log_file"), "", directory);
    EXPECT_EQ(first.exitCode, 0u);
    EXPECT_EQ(probe::readFile(log), "first line\r\nsecond line\r\n");

    ASSERT_TRUE(e2e::writeFile(log, std::string(200, 'o') + "\r\nold lines\r\n"));
    run::Launch second = run::launch(e2e::fixturePath("log_file"), "", directory);
    EXPECT_EQ(second.exitCode, 0u);
    EXPECT_EQ(probe::readFile(log), "first line\r\nsecond line\r\n");
}

TEST(Streams, ShowConsoleInTheIniFileSendsBothStreamsToTheConsole) {
    // The fixture names a log file for both streams; the INI file's
    // ShowConsole=1 wins over it. Started from a shell, as from a command
    // prompt: the console it makes is then one the stand-in VM can open.
    run::Launch launch =
        run::launchFromShell(e2e::fixturePath("show_console"), "", e2e::fixtureDirectory("show_console"), false);
    EXPECT_EQ(launch.exitCode, 0u);
    EXPECT_EQ(run::linesStartingWith(launch.trace, "file-open "), Lines{"file-open CONOUT$ append=0"}) << launch.trace;
    EXPECT_EQ(run::linesStartingWith(launch.trace, "set-out").size(), 1u) << launch.trace;
    EXPECT_EQ(run::linesStartingWith(launch.trace, "set-err").size(), 1u) << launch.trace;
    EXPECT_EQ(launch.log, "");
}

TEST(Streams, BothStreamsCapturedShareOnePipeConnection) {
    run::Launch launch = run::launch(e2e::fixturePath("captured"), "", e2e::fixtureDirectory("captured"));
    EXPECT_EQ(launch.exitCode, 0u);
    Lines opened = run::linesStartingWith(launch.trace, "file-open ");
    ASSERT_EQ(opened.size(), 1u) << launch.trace;
    EXPECT_EQ(opened[0].rfind("file-open \\\\.\\pipe\\", 0), 0u) << opened[0];
    EXPECT_EQ(run::linesStartingWith(launch.trace, "set-out").size(), 1u) << launch.trace;
    EXPECT_EQ(run::linesStartingWith(launch.trace, "set-err").size(), 1u) << launch.trace;
    EXPECT_EQ(launch.log, "");
}

// The pipe's end is the end of the application's output: no box, whenever
// it comes.
TEST(Streams, AnApplicationThatClosesItsCapturedOutputSeesNoBox) {
    run::Launch launch =
        run::launchClosingBoxes(e2e::fixturePath("closes_output"), "", e2e::fixtureDirectory("closes_output"));
    EXPECT_EQ(launch.boxes, Lines{});
    EXPECT_EQ(launch.exitCode, 0u);
}

} // namespace
