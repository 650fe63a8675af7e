/*
 * Tests the helpers that parse configuration text and applyIniValues, which overlays INI values
 * onto a LauncherConfig. The Ini struct acts as the lookup callback, and applyIniValues passes it
 * back through the context pointer. The fixture sets every text field to "configured" and both
 * stream modes to 2, so each test can see exactly which fields the INI values replaced. Those text
 * fields are heap strings owned by the config, so TearDown frees them. Two conversion tests use C
 * library behaviour (atoi limits and sscanf "%x") as the reference.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "config/config_values.h"
#include "config/launcher_config.h"

namespace {

TEST(ConfigValues, Booleans) {
    // These cases show a value counts as false when its first character is '0': an empty value and
    // " 0" are both true.
    EXPECT_TRUE(configBoolean(""));
    EXPECT_TRUE(configBoolean("1"));
    EXPECT_TRUE(configBoolean("yes"));
    EXPECT_TRUE(configBoolean(" 0"));
    EXPECT_FALSE(configBoolean("0"));
    EXPECT_FALSE(configBoolean("0anything"));
}

TEST(ConfigValues, ClassDataSharingIsOnOnlyForAuto) {
    EXPECT_TRUE(configClassDataSharing("auto"));
    // An exact, case-sensitive match: trailing blanks or other casing turn sharing off, and so
    // does null.
    for (const char* text : {"off", "", "AUTO", "auto ", "1", "on"}) EXPECT_FALSE(configClassDataSharing(text)) << text;
    EXPECT_FALSE(configClassDataSharing(nullptr));
}

TEST(ConfigValues, IntegersFollowAtoi) {
    struct Case { const char* text; int value; };
    // Out-of-range text saturates at the int limits. The minimum is written as -2147483647 - 1
    // because 2147483648 is not an int literal.
    for (Case c : {Case{"", 0}, Case{"3", 3}, Case{"  -1", -1}, Case{"+7x", 7}, Case{"12abc", 12},
                   Case{"abc12", 0}, Case{"-", 0}, Case{"99999999999999999999", 2147483647},
                   Case{"-99999999999999999999", -2147483647 - 1}}) {
        EXPECT_EQ(configInteger(c.text), c.value) << c.text;
    }
}

TEST(ConfigValues, HexNumbers) {
    EXPECT_EQ(configHexNumber("0x00010006"), 0x10006u);
    // Text without a prefix is still read as hex: 0x00010006 is 65536 + 6 = 65542.
    EXPECT_EQ(configHexNumber("00010006"), 65542u);
    EXPECT_EQ(configHexNumber(""), 0u);
    EXPECT_EQ(configHexNumber("zz"), 0u);
    // The reading agrees with the C library's "%x".
    for (const char* text : {" \t0X1aF", "+ff", "-1", "-0x10", "123456789", "0x", "0xg", "7fffffffz", "x1", "  "}) {
        unsigned expected = 0;
        // When sscanf converts nothing, the expected value is 0, matching what configHexNumber
        // returns for unreadable text.
        if (sscanf(text, "%x", &expected) != 1) expected = 0;
        EXPECT_EQ(configHexNumber(text), expected) << text;
    }
}

TEST(ConfigValues, ScrambleRoundTrip) {
    const std::string plain = "com.example.deep.package.name.MainClassWithALongName";
    // Room for 255 characters at two digits each, plus a terminator: 511 bytes.
    char hex[600];
    ASSERT_TRUE(scrambleToHexText(plain.c_str(), hex, sizeof hex));
    // Two uppercase hex digits for each input byte.
    EXPECT_EQ(strlen(hex), 2 * plain.size());
    for (const char* c = hex; *c; ++c) EXPECT_TRUE(isdigit(*c) || (*c >= 'A' && *c <= 'F'));
    EXPECT_EQ(std::string(unscrambleHexText(hex)), plain);
    // Byte 16 of every 17 is left as it is: the key's 17th byte is zero.
    EXPECT_EQ(std::string(hex + 32, 2), "2E");
}

TEST(ConfigValues, UnscrambleBadInput) {
    EXPECT_STREQ(unscrambleHexText(""), "");
    char hex[600];
    ASSERT_TRUE(scrambleToHexText("Main", hex, sizeof hex));
    std::string odd = std::string(hex) + "A";
    // A trailing odd digit is ignored.
    EXPECT_STREQ(unscrambleHexText(odd.c_str()), "Main");
    // More than 510 digits: cut at 255 characters, never past the area.
    std::string plain(255, 'q');
    ASSERT_TRUE(scrambleToHexText(plain.c_str(), hex, sizeof hex));
    // Two copies make 1020 digits. The result must still stop at 255 characters.
    std::string longer = std::string(hex) + std::string(hex);
    EXPECT_EQ(std::string(unscrambleHexText(longer.c_str())), plain);
    // 256 characters are refused, and so is a buffer of 8 bytes, which cannot hold the 8 digits
    // for "Main" plus a terminator.
    EXPECT_FALSE(scrambleToHexText(std::string(256, 'q').c_str(), hex, sizeof hex));
    EXPECT_FALSE(scrambleToHexText("Main", hex, 8));
}

TEST(ConfigValues, DotsBecomeSlashes) {
    char name[] = "com.example.Main";
    replaceDotsWithSlashes(name);
    EXPECT_STREQ(name, "com/example/Main");
}

struct Ini {
    std::map<std::string, std::string> values;
    // Copies at most size - 1 characters plus a terminator and returns the count. A missing key
    // returns 0, the same as an empty value.
    static int lookup(const char* key, char* buffer, int size, void* context) {
        auto& values = static_cast<Ini*>(context)->values;
        auto found = values.find(key);
        if (found == values.end()) return 0;
        std::string value = found->second.substr(0, static_cast<size_t>(size - 1));
        memcpy(buffer, value.c_str(), value.size() + 1);
        return static_cast<int>(value.size());
    }
};

struct ConfigFixture : testing::Test {
    LauncherConfig config{};
    void SetUp() override {
        for (char** field : {&config.jvmOptions, &config.appArguments, &config.staticArguments,
                             &config.stdoutFile, &config.stderrFile}) {
            // Each field gets a heap copy that the config owns and TearDown frees.
            replaceConfigText(field, "configured");
        }
        config.stdoutMode = 2;
        config.stderrMode = 2;
    }
    void TearDown() override {
        for (char* text : {config.jvmOptions, config.appArguments, config.staticArguments, config.stdoutFile,
                           config.stderrFile}) {
            free(text);
        }
    }
};

// StdOutFile and ShowConsole 1 together leave both modes at 0. JvmOptions has no key, so its
// configured value stays.
TEST_F(ConfigFixture, IniFilesAndConsole) {
    Ini ini{{{"StdOutFile", "out.log"}, {"ShowConsole", "1"}, {"AppOptions", "a b"}}};
    applyIniValues(&config, Ini::lookup, &ini);
    EXPECT_STREQ(config.stdoutFile, "out.log");
    EXPECT_STREQ(config.appArguments, "a b");
    EXPECT_STREQ(config.jvmOptions, "configured");
    EXPECT_TRUE(config.showConsole);
    EXPECT_EQ(config.stdoutMode, 0);
    EXPECT_EQ(config.stderrMode, 0);
}

TEST_F(ConfigFixture, ShowConsoleMustBeExactlyOne) {
    // Only the exact text "1" turns the console on. Each of these words clears a showConsole that
    // was true before.
    for (const char* word : {"yes", "10", "1 ", "true"}) {
        config.showConsole = true;
        Ini ini{{{"ShowConsole", word}, {"StdErrFile", "err.log"}}};
        applyIniValues(&config, Ini::lookup, &ini);
        EXPECT_FALSE(config.showConsole) << word;
        EXPECT_EQ(config.stdoutMode, 2) << word;
        // StdErrFile alone sets stderrMode to 1 and leaves stdoutMode at its configured 2.
        EXPECT_EQ(config.stderrMode, 1) << word;
    }
}

TEST_F(ConfigFixture, EmptyValuesLeaveTheConfiguredOnes) {
    // Empty values return 0 from the lookup, just like missing keys, so the configured texts
    // survive.
    Ini ini{{{"JvmOptions", ""}, {"StaticOptions", ""}, {"StdOutFile", ""}}};
    applyIniValues(&config, Ini::lookup, &ini);
    EXPECT_STREQ(config.jvmOptions, "configured");
    EXPECT_STREQ(config.staticArguments, "configured");
    EXPECT_EQ(config.stdoutMode, 2);
}

TEST_F(ConfigFixture, LongValuesAreCut) {
    Ini ini{{{"JvmOptions", std::string(5000, 'x')}}};
    applyIniValues(&config, Ini::lookup, &ini);
    // The lookup copies at most size - 1 characters, so a 1024-byte read keeps 1023.
    EXPECT_EQ(strlen(config.jvmOptions), 1023u);
}

} // namespace
