/*
 * Tests nextToken, a strtok-like tokenizer that cuts its text in place, skips empty tokens and
 * sets the cursor to null once the text is used up. It also tests javaVersionQualifies, which
 * compares a version name with a packed minimum and maximum. In those packed values, major 1 makes
 * the minor field the feature number, and major 2 or more is the feature number itself.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jvm/java_version.h"
#include "jvm/runtime_discovery.h"

namespace {

// Takes tokens until nextToken returns null, then checks that it also nulled the cursor.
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
        // A writable copy, because nextToken writes terminators into the text.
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
    // The delimiter after the first token was overwritten with '\0'.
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
    // A null text returns nothing and clears whatever the cursor held.
    EXPECT_EQ(nextToken(nullptr, ";", &cursor), nullptr);
    EXPECT_EQ(cursor, nullptr);
}

TEST(NextToken, LongTextsWithoutLimit) {
    // A 100000-character token shows there is no fixed length cap.
    std::string text = std::string(100000, 'x') + ";" + std::string(1000, 'y');
    auto tokens = allTokens(text.data(), ";");
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_EQ(tokens[0].size(), 100000u);
    EXPECT_EQ(tokens[1].size(), 1000u);
}

// Versions are numbers, not characters: the design compared the first and
// third characters, so "17" and "1.10" failed against 1.6 and "2.6" passed.
TEST(VersionTest, ComparesFeatureNumbers) {
    struct Case {
        const char* name;
        unsigned minimum;
        bool passes;
    };
    // Traces: "1.6" against 0x00020006 compares feature 6 with feature 2 and passes. Against
    // 0x00070000 it needs feature 7 and fails. "11.0.21+9" reads feature 11, which meets
    // 0x00010008.
    const Case cases[] = {
        {"1.6", 0x00010006, true},
        {"1.6.0_13", 0x00010006, true},
        {"1.7", 0x00010006, true},
        {"1.5.0", 0x00010006, false},
        {"1.5", 0x00010006, false},
        {"2.0", 0x00010006, false}, // Java 2 is older than 6
        {"2.6", 0x00010006, false},
        {"0.9", 0x00010006, false},
        {"1.", 0x00010006, false},
        {"1", 0x00010006, false},
        {"", 0x00010006, false},
        {nullptr, 0x00010006, false},
        {"1.10", 0x00010006, true},
        {"17", 0x00010006, true},
        {"11.0.21+9", 0x00010008, true},
        {"1x6", 0x00010006, false},  // not a version
        {"1.4", 0x00010004, true},
        {"1.6", 0x00010076, false},  // every bit of the minor counts: 0x76 is Java 118
        {"17", 0x00010011, true},
        {"1.6", 0x00020006, true},   // major 2 and up is the feature number: Java 2
        {"1.6", 0x00070000, false},
        {"1.0", 0x00000000, true},
        {"/./", 0x00000000, false},
        {"abc", 0x00010006, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(javaVersionQualifies(c.name, c.minimum, 0), c.passes)
            << (c.name ? c.name : "(null)") << " " << std::hex << c.minimum;
    }
    // The third argument is an upper bound in the same packing: 21 exceeds feature 17, while
    // 17.0.9 passes. A zero bound sets no limit, as "17" passes elsewhere.
    EXPECT_FALSE(javaVersionQualifies("21", 0x00010011, 0x00010011));
    EXPECT_TRUE(javaVersionQualifies("17.0.9", 0x00010011, 0x00010011));
}

} // namespace
