/*
 * Tests appendConsoleRow, which appends fixed-width console rows to a GrowableString. Trailing
 * blanks are trimmed, blank rows are dropped and kept rows are joined with CRLF. It also tests
 * consoleRowsPerRead, which limits how many rows one read may take.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ui/console_text.h"

namespace {

std::string collect(const std::vector<std::string>& rows, int width) {
    GrowableString text = {};
    for (std::string row : rows) {
        // Pads each row to the full width, because appendConsoleRow reads exactly width characters
        // with no terminator.
        row.resize(width, ' ');
        appendConsoleRow(&text, row.data(), width);
    }
    // The buffer stays null when no row added anything.
    std::string result = text.buffer ? std::string(text.buffer, text.length) : std::string();
    free(text.buffer);
    return result;
}

TEST(ConsoleText, RowsAreTrimmedAndJoined) {
    struct Case {
        std::vector<std::string> rows;
        std::string expected;
    } cases[] = {
        {{"A", "", "", "B   "}, "A\r\nB"},
        {{"", "", ""}, ""},
        {{"", "  indented  ", ""}, "  indented"},
        {{"a b  c", "   ", "d"}, "a b  c\r\nd"},
        {{std::string(80, 'w'), "x"}, std::string(80, 'w') + "\r\nx"},
    };
    for (const Case& c : cases) EXPECT_EQ(collect(c.rows, 80), c.expected);
}

TEST(ConsoleText, RowsWiderThanALineOfOldKeepEveryCharacter) {
    // The marker characters at both ends show that nothing of a 390-character row is lost in a
    // 400-wide console.
    std::string wide(390, 'q');
    wide[0] = '<';
    wide[389] = '>';
    EXPECT_EQ(collect({"first", wide}, 400), "first\r\n" + wide);
}

TEST(ConsoleText, RowsPerReadStayWithinOneBlock) {
    // 80 × 102 × 4 = 32640 stays within 32767, while 103 rows would need 32960. For width 120, 68
    // rows need 32640.
    EXPECT_EQ(consoleRowsPerRead(80), 102);
    EXPECT_EQ(consoleRowsPerRead(120), 68);
    EXPECT_EQ(consoleRowsPerRead(8191), 1);
    // At least one row is returned, even when 8192 × 4 already passes 32767.
    EXPECT_EQ(consoleRowsPerRead(8192), 1);
    EXPECT_EQ(consoleRowsPerRead(32767), 1);
    for (int width : {1, 80, 81, 500, 4000}) EXPECT_LE(width * consoleRowsPerRead(width) * 4, 32767);
}

} // namespace
