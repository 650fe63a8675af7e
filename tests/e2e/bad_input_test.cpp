/*
 * Starts launcher fixtures with odd command lines, an overlong main class and overlong ini values
 * while a held mutex stands in for a first instance. Each launch must still reach the
 * already-running box and end with 0.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "config/config_values.h"
#include "tests/e2e/e2e_support.h"
#include "tests/probe/window_probe.h"

namespace {

using e2e::expectAlreadyRunning;
using e2e::HeldMutex;
using e2e::Process;

struct CommandLineCase {
    const char* name;
    std::string arguments;
};

class OddCommandLine : public testing::TestWithParam<CommandLineCase> {};

// Reaching that box shows the launcher got through splitting this command line; a crash or hang
// leaves no box and fails the test.
TEST_P(OddCommandLine, IsSplitWithoutHarm) {
    HeldMutex firstInstance(e2e::mutexNameOf("Plain"));
    Process launcher(e2e::fixturePath("plain"), GetParam().arguments);
    expectAlreadyRunning(launcher);
}

// Concatenates piece the given number of times, e.g. repeated("a ", 3) gives "a a a ".
std::string repeated(const std::string& piece, size_t times) {
    std::string text;
    for (size_t i = 0; i < times; ++i) text += piece;
    return text;
}

// The name generator uses each case's name as the test's suffix, so names must stay unique and use
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(BadInput, OddCommandLine, testing::Values(
    CommandLineCase{"OneWordOf32000", std::string(32000, 'x')},
    CommandLineCase{"SixteenThousandArguments", repeated("a ", 16000)},
    CommandLineCase{"OddNumberOfQuotes", std::string(999, '"')},
    CommandLineCase{"EvenNumberOfQuotes", std::string(1000, '"')},
    CommandLineCase{"UnterminatedQuote", "\"unterminated quote"},
    CommandLineCase{"UnterminatedQuoteEndingInSpaces", "word \"unterminated and spaces   "},
    CommandLineCase{"LoneQuotes", "\" \" \""},
    CommandLineCase{"SpacesThenAQuote", "x" + repeated(" ", 5000) + "\""}),
    [](const testing::TestParamInfo<CommandLineCase>& info) { return std::string(info.param.name); });

TEST(BadInput, TenThousandCharacterSettingsAndAnOverlongMainClass) {
    // Only the first 255 characters of the main class survive: the mutex the
    // launcher looks for is named after them.
    std::string name = unscrambleHexText(std::string(10000, '4').c_str());
    // Dots become '/' as mutexNameOf does for the other fixtures.
    for (char& c : name) {
        if (c == '.') c = '/';
    }
    // Without exactly 255 characters the held mutex would not be the one the launcher looks for.
    ASSERT_EQ(name.size(), 255u);
    HeldMutex firstInstance(name);
    Process launcher(e2e::fixturePath("huge"), "");
    expectAlreadyRunning(launcher);
}

TEST(BadInput, OverlongIniValues) {
    std::string ini = "[Application Configuration]\r\n";
    // Every value is 5000 characters, lines ending in CRLF.
    for (const char* key : {"JvmOptions", "AppOptions", "StaticOptions", "StdOutFile", "StdErrFile", "ShowConsole"}) {
        ini += std::string(key) + "=" + std::string(5000, 'v') + "\r\n";
    }
    // Written into the fixture's own directory, where the launcher finds it, and deleted once the
    // launch has been checked.
    std::string path = e2e::fixtureDirectory("ini_long") + "\\kestrel-e2e.ini";
    ASSERT_TRUE(e2e::writeFile(path, ini));
    HeldMutex firstInstance(e2e::mutexNameOf("IniLong"));
    Process launcher(e2e::fixturePath("ini_long"), "");
    expectAlreadyRunning(launcher);
    DeleteFileA(path.c_str());
}

} // namespace
