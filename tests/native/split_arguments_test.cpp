/*
 * Tests splitArguments, which turns one command-line text into a malloc'd array of malloc'd
 * strings plus a count, optionally with a reserved null first slot. A parameterised table pins the
 * quoting and spacing results. Separate tests cover the reserved slot, null or empty text, and
 * very long lines. The caller frees each string and then the array.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "util/split_arguments.h"

namespace {

struct SplitCase {
    const char* text;
    std::vector<std::string> expected;
};

// count and vector start as -1 and a non-null dummy pointer, so a call that leaves them unset
// shows up. When there are no words, the vector must come back null.
std::vector<std::string> split(const char* text) {
    int count = -1;
    char** vector = reinterpret_cast<char**>(1);
    splitArguments(text, &count, &vector, false);
    std::vector<std::string> result;
    for (int i = 0; i < count; ++i) {
        result.emplace_back(vector[i]);
        free(vector[i]);
    }
    if (count == 0) {
        EXPECT_EQ(vector, nullptr);
    }
    free(vector);
    return result;
}

// Lets gtest print a case as its text in brackets, so leading and trailing spaces stay visible.
void PrintTo(const SplitCase& c, std::ostream* out) {
    *out << "[" << c.text << "]";
}

class SplitArgumentsTest : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitArgumentsTest, FollowsTheQuotingRules) {
    EXPECT_EQ(split(GetParam().text), GetParam().expected) << "text: [" << GetParam().text << "]";
}

// Each row gives a text and the exact strings expected, including empty strings produced by runs
// of spaces and by quotes.
INSTANTIATE_TEST_SUITE_P(
    Table, SplitArgumentsTest,
    testing::Values(
        SplitCase{"", {}},
        SplitCase{"one", {"one"}},
        SplitCase{"a b", {"a", "b"}},
        SplitCase{"   a b", {"a", "b"}},
        SplitCase{"a   b", {"a", "", "", "b"}},
        SplitCase{"a b ", {"a", "b"}},
        SplitCase{"a b   ", {"a", "b", "", ""}},
        SplitCase{" ", {""}},
        SplitCase{"    ", {""}},
        SplitCase{"\"a b\" c", {"a b", "c"}},
        SplitCase{"\"ab\"x", {"ab\""}},
        SplitCase{"x\"a b\"y z", {"x\"a b\"y", "z"}},
        SplitCase{"\"", {""}},
        SplitCase{"a \"", {"a", ""}},
        SplitCase{"\"\"", {""}},
        SplitCase{"\"unterminated rest", {"unterminated res"}},
        SplitCase{"a \"unterminated rest ", {"a"}},
        SplitCase{"tab\there", {"tab\there"}},
        SplitCase{"back\\slash \\\"", {"back\\slash", "\\\""}},
        SplitCase{"\"\"\"\"", {"\"\""}}));

TEST(SplitArguments, ReservedFirstSlotStaysNull) {
    int count = 0;
    char** vector = nullptr;
    splitArguments("x y", &count, &vector, true);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(vector[0], nullptr);
    EXPECT_STREQ(vector[1], "x");
    EXPECT_STREQ(vector[2], "y");
    for (int i = 0; i < count; ++i) free(vector[i]);
    free(vector);
}

TEST(SplitArguments, NullOrEmptyText) {
    for (const char* text : {static_cast<const char*>(nullptr), ""}) {
        int count = -1;
        char** vector = nullptr;
        splitArguments(text, &count, &vector, true);
        ASSERT_EQ(count, 1);
        EXPECT_EQ(vector[0], nullptr);
        free(vector);
        // Without the reserved slot, both null and empty text give a count of 0 and a null vector.
        splitArguments(text, &count, &vector, false);
        EXPECT_EQ(count, 0);
        EXPECT_EQ(vector, nullptr);
    }
}

// Hostile lines must neither overflow nor lose track of the two passes.
TEST(SplitArguments, LongAndOddLines) {
    std::string spaces(32000, ' ');
    std::string words;
    for (int i = 0; i < 8000; ++i) words += "ab ";
    std::string quotes(32001, '"');
    // The texts are 32000 spaces, 8000 words, 32001 quotes and 32000 letters. Each must give the
    // reserved slot plus at least one string, with no null past slot 0.
    for (const std::string& text : {spaces, words, quotes, std::string(32000, 'x')}) {
        int count = 0;
        char** vector = nullptr;
        splitArguments(text.c_str(), &count, &vector, true);
        ASSERT_GE(count, 2);
        for (int i = 1; i < count; ++i) ASSERT_NE(vector[i], nullptr);
        for (int i = 0; i < count; ++i) free(vector[i]);
        free(vector);
    }
    EXPECT_EQ(split(words.c_str()).size(), 8000u);
    // A text of 32001 quotes comes back as a single string of 31999 quotes.
    EXPECT_EQ(split(quotes.c_str()), std::vector<std::string>{std::string(31999, '"')});
}

} // namespace
