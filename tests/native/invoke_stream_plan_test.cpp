/*
 * Checks the four stream-plan functions against one table. Each PlanCase gives the stdout and
 * stderr modes, whether a console is shown and whether the system is Win9x, followed by the
 * expected result of each function. shown turns a StreamRedirection into "name>method" per stream,
 * or "-" when the method is null, so a whole plan compares as one string. In the rows, mode 1
 * sends a stream to its log file and mode 2 to the pipe name passed to captureRedirection.
 */
#include <gtest/gtest.h>

#include <string>

#include "invoke/stream_plan.h"

namespace {

// "name>method" per stream, "-" for a stream left alone.
std::string shown(const StreamTarget& target) {
    // A null method marks a stream the plan leaves alone; the name is read only when a method is
    // set.
    return target.method == nullptr ? "-" : std::string(target.name) + ">" + target.method;
}
std::string shown(const StreamRedirection& redirection) {
    return shown(redirection.out) + " " + shown(redirection.err);
}

struct PlanCase {
    int outMode;
    int errMode;
    bool showConsole;
    bool isWin9x;
    const char* console;
    const char* logFiles;
    bool pipe;
    const char* capture;
};

class StreamPlanTest : public ::testing::TestWithParam<PlanCase> {};

TEST_P(StreamPlanTest, SendsEachStreamWhereItsModeSays) {
    const PlanCase& c = GetParam();
    // All four functions run on every row, so each row also states what the other three must leave
    // untouched.
    EXPECT_EQ(shown(consoleRedirection(c.outMode, c.errMode, c.showConsole)), c.console);
    EXPECT_EQ(shown(logFileRedirection(c.outMode, "out.log", c.errMode, "err.log")), c.logFiles);
    // On Win9x no pipe is asked for even when a mode is 2. The Win9x row shows captureRedirection
    // sending both streams to CONOUT$ instead.
    EXPECT_EQ(needsOutputPipe(c.outMode, c.errMode, c.isWin9x), c.pipe);
    EXPECT_EQ(shown(captureRedirection(c.outMode, c.errMode, c.isWin9x, "\\\\.\\pipe\\42")), c.capture);
}

// consoleRedirection sets both streams to CONOUT$ only in rows where showConsole is set and
// neither mode is 1 or 2, as with 0/0 and 7/-1. In the mixed 1/2 row, stdout keeps its log file in
// logFileRedirection while captureRedirection touches only stderr.
INSTANTIATE_TEST_SUITE_P(
    Table, StreamPlanTest,
    ::testing::Values(
        PlanCase{0, 0, false, false, "- -", "- -", false, "- -"},
        PlanCase{0, 0, true, false, "CONOUT$>setOut CONOUT$>setErr", "- -", false, "- -"},
        PlanCase{7, -1, true, false, "CONOUT$>setOut CONOUT$>setErr", "- -", false, "- -"},
        PlanCase{1, 0, true, false, "- -", "out.log>setOut -", false, "- -"},
        PlanCase{1, 1, false, false, "- -", "out.log>setOut err.log>setErr", false, "- -"},
        PlanCase{2, 2, false, false, "- -", "- -", true, "\\\\.\\pipe\\42>setOut \\\\.\\pipe\\42>setErr"},
        PlanCase{2, 2, false, true, "- -", "- -", false, "CONOUT$>setOut CONOUT$>setErr"},
        PlanCase{1, 2, false, false, "- -", "out.log>setOut -", true, "- \\\\.\\pipe\\42>setErr"},
        PlanCase{3, 2, false, false, "- -", "- -", true, "- \\\\.\\pipe\\42>setErr"}));

} // namespace
