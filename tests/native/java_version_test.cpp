/*
 * Tests how runtime versions are read, ordered and judged, and how a runtime's files reveal its
 * version. parseJavaVersion fills a JavaVersion with numbers, a count and a preRelease flag, and
 * compareJavaVersions orders two of them. judgeVersion and javaVersionQualifies accept or refuse a
 * candidate against limits in hex form. The runtime-layout tests read keys from release-file text,
 * take a version from a key name, find the bin folder above jvm.dll, and order candidates newest
 * first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jvm/diagnostics.h"
#include "jvm/java_version.h"
#include "jvm/runtime_layout.h"

namespace {

TEST(JavaVersion, ReadsEveryFormRuntimesWrite) {
    struct Case {
        const char* text;
        std::vector<unsigned> numbers; // empty: unreadable
        bool preRelease;
    };
    // The leading "1." of old versions is dropped, so "1.6" reads as {6} and "1.10" as {10}, while
    // a lone "1" stays {1}. The separators ".", "_", "+" and "-b" all split numbers, and "-b06"
    // gives 6; a trailing "-LTS" is ignored and "-ea" only sets preRelease. Letters elsewhere,
    // empty parts, trailing separators or spaces, the ten-digit number and the nine-number run are
    // all unreadable.
    const Case cases[] = {
        {"1.6", {6}, false},
        {"1.8.0_402", {8, 0, 402}, false},
        {"1.8.0_402-b06", {8, 0, 402, 6}, false},
        {"9", {9}, false},
        {"11.0.21+9", {11, 0, 21, 9}, false},
        {"11.0.21+9-LTS", {11, 0, 21, 9}, false},
        {"17.0.2", {17, 0, 2}, false},
        {"21", {21}, false},
        {"25-ea", {25}, true},
        {"25-ea+3", {25, 3}, true},
        {"17.0.2.8", {17, 0, 2, 8}, false},
        {"1.10", {10}, false},
        {"1", {1}, false},
        {"", {}, false},
        {"abc", {}, false},
        {"zulu-17", {}, false},
        {"1x6", {}, false},
        {"17.", {}, false},
        {".17", {}, false},
        {"17-", {}, false},
        {"17 ", {}, false},
        {"9999999999", {}, false},
        {"1.2.3.4.5.6.7.8.9", {}, false},
    };
    for (const Case& c : cases) {
        JavaVersion version;
        bool readable = parseJavaVersion(c.text, &version);
        // An empty number list means parsing must fail, so one vector serves both as the expected
        // numbers and as the readable flag.
        EXPECT_EQ(readable, !c.numbers.empty()) << c.text;
        // Only readable cases have numbers and a flag to compare.
        if (!readable) continue;
        EXPECT_EQ(std::vector<unsigned>(version.numbers, version.numbers + version.count), c.numbers) << c.text;
        EXPECT_EQ(version.preRelease, c.preRelease) << c.text;
    }
    JavaVersion version;
    // A null text is refused like an unreadable one.
    EXPECT_FALSE(parseJavaVersion(nullptr, &version));
}

TEST(JavaVersion, OrdersNumerically) {
    // Each is older than the next.
    const char* ascending[] = {"1.6", "1.8.0_20", "1.8.0_402", "1.8.0_402-b06", "9", "10",
                               "11.0.21+9", "17-ea", "17", "17.0.2", "17.0.10", "21", "25-ea"};
    // Each neighbouring pair is checked both ways. The list shows that "17-ea" sorts below "17"
    // and "1.8.0_402-b06" above "1.8.0_402", and that "17.0.10" is above "17.0.2" because the
    // parts compare as numbers, not as text.
    for (size_t i = 0; i + 1 < sizeof ascending / sizeof ascending[0]; ++i) {
        JavaVersion older;
        JavaVersion newer;
        ASSERT_TRUE(parseJavaVersion(ascending[i], &older));
        ASSERT_TRUE(parseJavaVersion(ascending[i + 1], &newer));
        EXPECT_LT(compareJavaVersions(older, newer), 0) << ascending[i] << " < " << ascending[i + 1];
        EXPECT_GT(compareJavaVersions(newer, older), 0) << ascending[i + 1] << " > " << ascending[i];
    }
    JavaVersion a;
    JavaVersion b;
    parseJavaVersion("17.0.2.8", &a);
    parseJavaVersion("17.0.2+8", &b);
    // The dot and plus forms both read as {17, 0, 2, 8}, so they compare equal.
    EXPECT_EQ(compareJavaVersions(a, b), 0);
}

TEST(JavaVersion, LimitsInTheirHexForm) {
    struct Case {
        const char* text;
        unsigned minimum;
        unsigned maximum;
        CandidateVerdict verdict;
    };
    // Both 0x000100NN and 0x00NN0000 mean Java NN here: the rows pair 0x00010011 with "17.0.2",
    // 0x00150000 with "21", and 0x00090000 with "9". A maximum of 0 means no upper limit. Only the
    // feature number meets the maximum, since "17.0.9" passes a maximum of 0x00010011 while "21"
    // does not.
    const Case cases[] = {
        {"1.6", 0x00010006, 0, candidateTaken},
        {"1.5.0", 0x00010006, 0, candidateBelowMinimum},
        {"17", 0x00010008, 0, candidateTaken}, // the single-character test refused it
        {"1.10", 0x00010006, 0, candidateTaken},
        {"11.0.21+9", 0x00010006, 0, candidateTaken},
        {"2.0", 0x00010006, 0, candidateBelowMinimum},
        {"17.0.2", 0x00010011, 0, candidateTaken},
        {"11.0.21", 0x00010011, 0, candidateBelowMinimum},
        {"21", 0x00010011, 0x00010011, candidateAboveMaximum},
        {"17.0.9", 0x00010011, 0x00010011, candidateTaken},
        {"25-ea", 0x00010011, 0, candidateTaken},
        {"1.8.0_402-b06", 0x00010008, 0x00010008, candidateTaken},
        {"9", 0x00090000, 0, candidateTaken}, // the JNI constants of Java 9 on
        {"1.8", 0x00090000, 0, candidateBelowMinimum},
        {"21", 0x00010008, 0x00150000, candidateTaken},
        {"22", 0x00010008, 0x00150000, candidateAboveMaximum},
        {"1.0", 0x00000000, 0, candidateTaken},
        {"abc", 0x00000000, 0, candidateUnreadableVersion},
        {"", 0x00010006, 0, candidateUnreadableVersion},
    };
    for (const Case& c : cases) {
        // The last argument is false here; the Unicode test below covers true.
        // javaVersionQualifies must return true exactly when the verdict is candidateTaken.
        EXPECT_EQ(judgeVersion(c.text, c.minimum, c.maximum, false), c.verdict)
            << c.text << " " << std::hex << c.minimum << " " << c.maximum;
        EXPECT_EQ(javaVersionQualifies(c.text, c.minimum, c.maximum), c.verdict == candidateTaken) << c.text;
    }
}

TEST(JavaVersion, UnicodeRefusesRuntimesThatReadOptionsInTheLegacyCodePage) {
    struct Case {
        const char* text;
        CandidateVerdict verdict;
    };
    // With the flag set, these rows refuse Java 8, 10, 16 and 18, and 11 and 17 below the updates
    // 11.0.17 and 17.0.5. Those updates and 19 onward are taken. A bare "11" is taken because its
    // update is not known. Unreadable and too-old texts keep their own verdicts ahead of this
    // check.
    const Case cases[] = {
        {"1.8.0_402-b06", candidateLegacyOptionTexts}, {"10.0.2", candidateLegacyOptionTexts},
        {"11.0.16.1", candidateLegacyOptionTexts},     {"11.0.17", candidateTaken},
        {"11.0.21+9", candidateTaken},                 {"11", candidateTaken},  // the update is not known
        {"16.0.2", candidateLegacyOptionTexts},        {"17.0.4.1", candidateLegacyOptionTexts},
        {"17.0.5", candidateTaken},                    {"17.0.2.8", candidateLegacyOptionTexts},
        {"18.0.2.1", candidateLegacyOptionTexts},      {"19", candidateTaken},
        {"21.0.2", candidateTaken},                    {"25-ea", candidateTaken},
        {"1.5.0", candidateBelowMinimum},              {"abc", candidateUnreadableVersion},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(judgeVersion(c.text, 0x00010006, 0, true), c.verdict) << c.text;
        // Without the flag the verdict must be the same except that the legacy refusal becomes
        // candidateTaken, so that refusal comes only from the flag.
        CandidateVerdict without = c.verdict == candidateLegacyOptionTexts ? candidateTaken : c.verdict;
        EXPECT_EQ(judgeVersion(c.text, 0x00010006, 0, false), without) << c.text;
    }
}

TEST(JavaVersion, AttachVersionIsOneTheVmKnows) {
    struct Case {
        unsigned minimum;
        unsigned attach;
    };
    // A minimum written as 0x000100NN above 8, such as 0x00010011 or 0x00010015, is lowered to
    // 0x00010008 for attaching. Minimums up to 0x00010008, the 0x00NN0000 forms and 0 pass through
    // unchanged.
    const Case cases[] = {
        {0x00010006, 0x00010006}, {0x00010008, 0x00010008}, {0x00010005, 0x00010005},
        {0x00010011, 0x00010008}, {0x00010015, 0x00010008}, {0x00090000, 0x00090000},
        {0x000a0000, 0x000a0000}, {0, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(attachJniVersion(c.minimum), c.attach) << std::hex << c.minimum;
}

TEST(RuntimeLayout, ReleaseFileVersion) {
    struct Case {
        std::string text;
        const char* version; // null: none
    };
    // Only a line whose key is exactly JAVA_VERSION counts, with or without quotes and with LF or
    // CRLF endings. JAVA_VERSION_DATE and MY_JAVA_VERSION are other keys. An empty value is
    // refused, and so is a 100-digit one given a 64-byte buffer.
    const Case cases[] = {
        {"IMPLEMENTOR=\"Eclipse Adoptium\"\nJAVA_VERSION=\"21.0.2\"\nOS_NAME=\"Windows\"\n", "21.0.2"},
        {"JAVA_VERSION=\"17.0.2\"\r\nOS_ARCH=\"x86_64\"\r\n", "17.0.2"},
        {"JAVA_VERSION=1.8.0_402", "1.8.0_402"},
        {"JAVA_VERSION_DATE=\"2024-01-16\"\n", nullptr},
        {"MY_JAVA_VERSION=\"9\"\n", nullptr},
        {"JAVA_VERSION=\"\"\n", nullptr},
        {"JAVA_VERSION=\"" + std::string(100, '1') + "\"", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        char version[64] = "unchanged";
        bool found = releaseJavaVersion(c.text.data(), c.text.size(), version, sizeof version);
        EXPECT_EQ(found, c.version != nullptr) << c.text;
        if (found) {
            EXPECT_STREQ(version, c.version) << c.text;
        }
    }
    // Other lines the same way; JVM_VARIANT stands last in vendors' files.
    const std::string temurin = "IMPLEMENTOR=\"Eclipse Adoptium\"\nJAVA_VERSION=\"25.0.3\"\nMODULES=\"java.base\"\n"
                                "JVM_VARIANT=\"Hotspot\"\nJVM_VERSION=\"25.0.3+9-LTS\"";
    char variant[32] = "";
    EXPECT_TRUE(releaseValue(temurin.data(), temurin.size(), "JVM_VARIANT", variant, sizeof variant));
    EXPECT_STREQ(variant, "Hotspot");
    // releaseValue matches whole keys, so "JVM" finds neither JVM_VARIANT nor JVM_VERSION. The
    // JVM_VARIANT line is found even though the text has more lines after it.
    EXPECT_FALSE(releaseValue(temurin.data(), temurin.size(), "JVM", variant, sizeof variant));
}

TEST(RuntimeLayout, KeyNameVersionAndBinDirectory) {
    struct Case {
        const char* name;
        const char* version;
    };
    // A name that is itself a version is taken whole; otherwise the version after a hyphen is
    // taken, stopping at the next hyphen, as a "-jre" suffix shows. Digits glued to letters, as in
    // "abc17", give none.
    const Case names[] = {{"17.0.2.8", "17.0.2.8"}, {"zulu-17", "17"},  {"zulu-17-jre", "17"},
                          {"jdk-21", "21"},         {"jre-8", "8"},      {"hotspot", nullptr},
                          {"abc17", nullptr},       {"", nullptr}};
    for (const Case& c : names) {
        char version[16];
        EXPECT_EQ(keyNameVersion(c.name, version, sizeof version), c.version != nullptr) << c.name;
        if (c.version != nullptr) {
            EXPECT_STREQ(version, c.version);
        }
    }
    // The library must sit two folders below the returned folder, as in bin\server\jvm.dll, with
    // either separator. A single folder above jvm.dll is refused.
    const Case libraries[] = {{"C:\\jdk\\bin\\server\\jvm.dll", "C:\\jdk\\bin"},
                              {"rel/bin/client/jvm.dll", "rel/bin"},
                              {"a\\jvm.dll", nullptr},
                              {"\\a\\jvm.dll", nullptr},
                              {"jvm.dll", nullptr}};
    for (const Case& c : libraries) {
        char directory[64];
        EXPECT_EQ(runtimeBinDirectory(c.name, directory, sizeof directory), c.version != nullptr) << c.name;
        if (c.version != nullptr) {
            EXPECT_STREQ(directory, c.version);
        }
    }
    char small[8];
    // The bin folder here needs more than the 8 bytes of small, so the call fails rather than
    // returning a cut path.
    EXPECT_FALSE(runtimeBinDirectory("C:\\a-long-home\\bin\\server\\jvm.dll", small, sizeof small));
}

TEST(RuntimeLayout, CandidatesHighestVersionFirst) {
    // The expected order 7, 5, 2 puts 25-ea, 21.0.10 and 21.0.2 first, then the two "17" entries
    // at 3 and 6 in their given order, then 1.8.0_402 at 0. The unreadable "" at 1 and "junk" at 4
    // come last.
    const char* versions[] = {"1.8.0_402", "", "21.0.2", "17", "junk", "21.0.10", "17", "25-ea"};
    int order[8];
    orderByVersion(versions, 8, order);
    // Equal versions keep their order; unreadable ones come last, in theirs.
    EXPECT_EQ(std::vector<int>(order, order + 8), (std::vector<int>{7, 5, 2, 3, 6, 0, 1, 4}));
    // A count of zero is a valid call.
    orderByVersion(versions, 0, order);
}

} // namespace
