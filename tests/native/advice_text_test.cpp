#include <gtest/gtest.h>

#include <string>

#include "advice/advice_text.h"
#include "jvm/diagnostics.h"
#include "jvm/pe_machine.h"

namespace {

TEST(AdviceText, NeedNamesTheVersionsAndTheWidth) {
    struct Case {
        JavaNeed need;
        const char* text;
    } cases[] = {
        {{17, 0, 64}, "Java 17 or newer, 64-bit"},
        {{11, 17, 32}, "Java 11 to 17, 32-bit"},
        {{21, 21, 64}, "Java 21, 64-bit"},
        {{0, 8, 32}, "Java 8 or older, 32-bit"},
        {{0, 0, 64}, "Java, 64-bit"},
    };
    for (const Case& c : cases) {
        char buffer[64];
        EXPECT_STREQ(formatJavaNeed(buffer, sizeof buffer, c.need), c.text);
    }
    char tiny[8];
    EXPECT_STREQ(formatJavaNeed(tiny, sizeof tiny, JavaNeed{17, 0, 64}), "Java 17");
}

TEST(AdviceText, CandidateLinesAreJoinedCutAndCounted) {
    char buffer[8192];
    forgetCandidateLines();
    EXPECT_STREQ(formatCandidateLines(buffer, sizeof buffer),
                 "No Java runtime was found where this application looks for one.");

    keepCandidateLine("first");
    keepCandidateLine("second");
    EXPECT_STREQ(formatCandidateLines(buffer, sizeof buffer), "first\r\nsecond");

    forgetCandidateLines();
    std::string expected;
    for (int i = 0; i < candidateLineLimit + 3; ++i) {
        std::string line = "C:\\runtime" + std::to_string(i) + std::string(300, 'x');
        keepCandidateLine(line.c_str());
        if (i < candidateLineLimit) expected += (i == 0 ? "" : "\r\n") + line.substr(0, candidateLineLength - 1);
    }
    expected += "\r\n... and 3 more (KESTREL_DIAGNOSE=file lists them all in that file)";
    EXPECT_EQ(formatCandidateLines(buffer, sizeof buffer), expected);

    // A buffer too small for them all holds a terminated beginning.
    char small[300];
    std::string start = formatCandidateLines(small, sizeof small);
    EXPECT_LT(start.size(), sizeof small);
    EXPECT_EQ(start, expected.substr(0, start.size()));
    forgetCandidateLines();
}

TEST(AdviceText, OnlyPlainWebAddressesAreDownloadAddresses) {
    struct Case {
        const char* address;
        bool accepted;
    } cases[] = {
        {"https://adoptium.net/", true},
        {"https://adoptium.net", true},
        {"HTTPS://Example.COM/Get%20Java?os=windows&arch=x64#top", true},
        {"http://127.0.0.1:8080/java", true},
        {"https://example.com?x=1", true},
        {"", false},
        {"file:///C:/Windows/System32/calc.exe", false},
        {"javascript:alert(1)", false},
        {"ftp://example.com/", false},
        {"https://", false},
        {"https:///path", false},
        {"https//example.com", false},
        {"example.com", false},
        {"https://user:secret@example.com/", false},
        {"https://example.com@evil.example/", false},
        {"https://-example.com/", false},
        {"https://example.com:/", false},
        {"https://example.com:123456/", false},
        {"https://exa mple.com/", false},
        {"https://example.com/a b", false},
        {"https://example.com/\" --new-window \"file:///C:/", false},
        {"https://example.com/\\..\\", false},
        {"https://example.com/\r\nx", false},
        {"https://example.com/%s", true},
        {"https://ex\xC3\xA4mple.com/", false},
        {"https://example.com/|calc", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isDownloadAddress(c.address), c.accepted) << c.address;
    EXPECT_FALSE(isDownloadAddress(nullptr));
    std::string longAddress = "https://example.com/" + std::string(3000, 'a');
    EXPECT_FALSE(isDownloadAddress(longAddress.c_str()));
}

TEST(AdviceText, CandidateSummaryNamesThePlaceTheVersionAndTheReason) {
    struct Case {
        CandidateNote note;
        const char* text;
    } cases[] = {
        {{'6', "HKLM\\SOFTWARE\\JavaSoft\\JDK\\11", "11.0.21", "", peMachineUnknown, peMachineAmd64,
          candidateBelowMinimum},
         "HKLM\\SOFTWARE\\JavaSoft\\JDK\\11: Java 11.0.21, older than this application needs"},
        {{'7', "HKLM\\SOFTWARE\\Eclipse Adoptium\\JDK\\21.0.2.13\\hotspot\\MSI", "21.0.2",
          "C:\\Temurin\\bin\\server\\jvm.dll", peMachineI386, peMachineAmd64, candidateOtherArchitecture},
         "C:\\Temurin\\bin\\server\\jvm.dll: Java 21.0.2, built for x86 (32-bit), this launcher for x86_64 (64-bit)"},
        {{'0', "C:\\jre\\bin\\client\\jvm.dll", "", "C:\\jre\\bin\\client\\jvm.dll", peMachineUnknown,
          peMachineAmd64, candidateNoLibrary},
         "C:\\jre\\bin\\client\\jvm.dll: jvm.dll is missing"},
        {{'6', "HKLM\\SOFTWARE\\JavaSoft\\JDK\\25", "25", "", peMachineUnknown, peMachineAmd64,
          candidateAboveMaximum},
         "HKLM\\SOFTWARE\\JavaSoft\\JDK\\25: Java 25, newer than this application runs on"},
        {{'6', "HKLM\\SOFTWARE\\JavaSoft\\JDK\\latest", "latest", "", peMachineUnknown, peMachineAmd64,
          candidateUnreadableVersion},
         "HKLM\\SOFTWARE\\JavaSoft\\JDK\\latest: Java latest, version cannot be read"},
    };
    for (const Case& c : cases) {
        char buffer[512];
        EXPECT_STREQ(formatCandidateSummary(buffer, sizeof buffer, c.note), c.text);
    }
}

} // namespace
