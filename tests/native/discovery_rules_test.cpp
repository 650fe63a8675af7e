#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jvm/runtime_discovery.h"

namespace {

std::vector<std::string> allTokens(char* text, const char* delimiters) {
    std::vector<std::string> tokens;
    char* cursor = nullptr;
    while (const char* token = nextToken(text, delimiters, &cursor)) tokens.push_back(token);
    EXPECT_EQ(cursor, nullptr);
    return tokens;
}

TEST(NextToken, SkipsEmptyTokens) {
    struct Case {
        const char* text;
        std::vector<std::string> tokens;
    };
    const Case cases[] = {
        {"a\\jvm.dll;b\\jvm.dll", {"a\\jvm.dll", "b\\jvm.dll"}},
        {";;lib\\;;app.jar;", {"lib\\", "app.jar"}},
        {"single", {"single"}},
        {"", {}},
        {";;;", {}},
        {"a b;c", {"a b", "c"}},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        EXPECT_EQ(allTokens(text.data(), ";"), c.tokens) << c.text;
    }
}

TEST(NextToken, SeveralDelimiters) {
    std::string text = " a\tb  c\t";
    EXPECT_EQ(allTokens(text.data(), " \t"), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(NextToken, CutsTheTextInPlace) {
    char text[] = "a\\jvm.dll;b\\jvm.dll;c";
    char* cursor = nullptr;
    EXPECT_STREQ(nextToken(text, ";", &cursor), "a\\jvm.dll");
    EXPECT_STREQ(text, "a\\jvm.dll");
    EXPECT_STREQ(cursor, "b\\jvm.dll;c");
    EXPECT_STREQ(nextToken(text, ";", &cursor), "b\\jvm.dll");
    EXPECT_STREQ(nextToken(text, ";", &cursor), "c");
    // The last token leaves the cursor on the terminator; the next call ends.
    EXPECT_EQ(*cursor, '\0');
    EXPECT_EQ(nextToken(text, ";", &cursor), nullptr);
    EXPECT_EQ(cursor, nullptr);
}

TEST(NextToken, NullTextClearsTheCursor) {
    char other[] = "x";
    char* cursor = other;
    EXPECT_EQ(nextToken(nullptr, ";", &cursor), nullptr);
    EXPECT_EQ(cursor, nullptr);
}

TEST(NextToken, LongTextsWithoutLimit) {
    std::string text = std::string(100000, 'x') + ";" + std::string(1000, 'y');
    auto tokens = allTokens(text.data(), ";");
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_EQ(tokens[0].size(), 100000u);
    EXPECT_EQ(tokens[1].size(), 1000u);
}

TEST(VersionTest, ComparesFirstAndThirdCharacters) {
    struct Case {
        const char* name;
        unsigned minimum;
        bool passes;
    };
    const Case cases[] = {
        {"1.6", 0x00010006, true},
        {"1.6.0_13", 0x00010006, true},
        {"1.7", 0x00010006, true},
        {"1.5.0", 0x00010006, false},
        {"1.5", 0x00010006, false},
        {"2.0", 0x00010006, false}, // 0 < 6: the two digits are compared on their own
        {"2.6", 0x00010006, true},
        {"0.9", 0x00010006, false},
        {"1.", 0x00010006, false},
        {"1", 0x00010006, false},
        {"", 0x00010006, false},
        {nullptr, 0x00010006, false},
        {"1.10", 0x00010006, false}, // the third character is '1'
        {"1x6", 0x00010006, true},   // the second character takes no part
        {"1.4", 0x00010004, true},
        {"1.6", 0x00010076, true},   // bits 4-15 take no part
        {"1.6", 0x00020006, false},
        {"1.0", 0x00000000, true},
        {"/./", 0x00000000, false},  // below the digit 0
        {"abc", 0x00010006, true},   // character codes past '9' count as large
    };
    for (const Case& c : cases) {
        EXPECT_EQ(versionPasses(c.name, c.minimum), c.passes) << (c.name ? c.name : "(null)") << " " << std::hex
                                                               << c.minimum;
    }
}

} // namespace
