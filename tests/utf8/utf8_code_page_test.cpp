#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>

#include "config/config_store.h"
#include "config/launcher_config.h"
#include "jvm/runtime_discovery.h"
#include "jvm/runtime_search.h"
#include "tests/jvm/discovery_fixtures.h"
#include "tests/jvm/java_registry.h"
#include "ui/failure_report.h"
#include "util/bounded_format.h"
#include "util/growable_string.h"
#include "util/multibyte_text.h"
#include "util/multibyte_text_win.h"

// The output pipe belongs to stream redirection, which no test here uses.
void finishOutputPipe() {}

namespace {

const std::string tail = "\xE6\x97\xA5\xE6\x9C\xAC\xF0\x9F\x98\x80";  // 日本 U+1F600

class Utf8CodePage : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(GetACP(), static_cast<UINT>(CP_UTF8)) << "the manifest's activeCodePage was not applied";
        useActiveCodePageRules();
    }
    void TearDown() override { setMultibyteRules(MultibyteKind::singleByte, nullptr); }
};

TEST_F(Utf8CodePage, FormattedTextsAreCutBetweenCharacters) {
    EXPECT_EQ(multibyteKind(), MultibyteKind::utf8);
    const struct {
        size_t size;
        std::string expected;
    } cases[] = {{3, "ab"}, {5, "ab"}, {6, "ab\xE6\x97\xA5"}, {8, "ab\xE6\x97\xA5"}, {9, "ab\xE6\x97\xA5\xE6\x9C\xAC"},
                 {12, "ab\xE6\x97\xA5\xE6\x9C\xAC"}};
    for (const auto& c : cases) {
        char buffer[16];
        EXPECT_EQ(formatBounded(buffer, c.size, "ab%s", tail.c_str()), -1) << c.size;
        EXPECT_EQ(std::string(buffer), c.expected) << c.size;
    }
}

TEST_F(Utf8CodePage, AStringWhoseLastCharacterMissesTheFirstBufferLoadsWhole) {
    // 1020 to 1023 ASCII characters, then 日本 and U+1F600: the first load of
    // 1023 bytes ends at, one byte into, two bytes into and inside 日.
    for (int id : {1600, 1616, 1632, 1648}) {
        size_t ascii = 1000 + static_cast<size_t>(id / 16 - 80);
        std::string expected = std::string(1000, 'x') + std::string(ascii - 1000, 'y') + tail;
        char* text = loadConfigString(nullptr, id);
        EXPECT_EQ(std::string(text), expected) << id;
        free(text);
    }
}

TEST_F(Utf8CodePage, IniValuesAreReadAsUtf8AndCutBetweenCharacters) {
    wchar_t temp[MAX_PATH];
    ASSERT_NE(GetTempPathW(MAX_PATH, temp), 0u);
    std::wstring directory = std::wstring(temp) + L"kestrel-utf8-\x65e5\x672c";
    CreateDirectoryW(directory.c_str(), nullptr);
    std::wstring iniPath = directory + L"\\kestrel-\x00e9.ini";
    std::string cut = std::string(1021, 'v') + tail;
    std::string content = "[Application Configuration]\r\nJvmOptions=-Dname=\xC3\xA9" + tail + "\r\nAppOptions=" + cut + "\r\n";
    HANDLE file = CreateFileW(iniPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    CloseHandle(file);

    wchar_t previous[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, previous);
    ASSERT_TRUE(SetCurrentDirectoryW(directory.c_str()));
    launcherConfig.iniFileName = const_cast<char*>("kestrel-\xC3\xA9.ini");
    applyIniOverrides();
    SetCurrentDirectoryW(previous);
    launcherConfig.iniFileName = nullptr;
    DeleteFileW(iniPath.c_str());
    RemoveDirectoryW(directory.c_str());

    ASSERT_NE(launcherConfig.jvmOptions, nullptr);
    EXPECT_EQ(std::string(launcherConfig.jvmOptions), "-Dname=\xC3\xA9" + tail);
    ASSERT_NE(launcherConfig.appArguments, nullptr);
    std::string arguments = launcherConfig.appArguments;
    EXPECT_TRUE(isValidUtf8(arguments.data(), arguments.size())) << arguments.substr(1018);
    EXPECT_EQ(arguments, std::string(1021, 'v')) << "the value is cut before the character that does not fit";
}

TEST_F(Utf8CodePage, ConsoleRowsReadBackAsUtf8) {
    FreeConsole();
    ASSERT_TRUE(AllocConsole());
    HANDLE buffer = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                              nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
    ASSERT_NE(buffer, INVALID_HANDLE_VALUE);
    CONSOLE_SCREEN_BUFFER_INFO info;
    ASSERT_TRUE(GetConsoleScreenBufferInfo(buffer, &info));
    const wchar_t first[] = L"caf\x00e9 \x65e5\x672c";
    const wchar_t second[] = L"\x00e9\x00e9";
    DWORD written = 0;
    WriteConsoleOutputCharacterW(buffer, first, static_cast<DWORD>(wcslen(first)), COORD{0, 0}, &written);
    WriteConsoleOutputCharacterW(buffer, second, static_cast<DWORD>(wcslen(second)), COORD{0, 2}, &written);
    GrowableString text = {};
    EXPECT_TRUE(readConsoleText(buffer, info.dwSize, &text));
    EXPECT_EQ(std::string(text.buffer != nullptr ? text.buffer : ""),
              "caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC\r\n\xC3\xA9\xC3\xA9");
    free(text.buffer);
    CloseHandle(buffer);
    FreeConsole();
}

TEST_F(Utf8CodePage, UnicodeTakesOnlyRuntimesThatReadNonAsciiOptionTextsAsUtf8) {
    fixtures::TempTree tree;
    fixtures::JavaRegistry registry;
    const int javaSoftRuntime = 0;
    registry.setCurrentVersion(javaSoftRuntime, "1.8");
    for (const char* version : {"1.8", "17.0.4", "17.0.9"}) {
        registry.addVersion(javaSoftRuntime, version, nullptr, tree.file(std::string(version) + "\\jvm.dll").c_str());
    }
    fixtures::ConfigText order(&launcherConfig.jreSearchOrder, "1");
    fixtures::ConfigText jvmPaths(&launcherConfig.jvmPaths, "");
    fixtures::ConfigText options(&launcherConfig.jvmOptions, "-Xmx64m");
    fixtures::ConfigText classPath(&launcherConfig.classPath, "lib");
    unsigned savedMinimum = launcherConfig.requiredJavaVersionValue;
    launcherConfig.requiredJavaVersionValue = 0x00010006;
    const struct {
        bool unicode;
        const char* classPath;
        const char* options;
        const char* taken;
    } cases[] = {
        {false, "lib-\xE6\x97\xA5\xE6\x9C\xAC", "-Xmx64m", "1.8"},
        {true, "lib", "-Xmx64m", "1.8"},
        {true, "lib-\xE6\x97\xA5\xE6\x9C\xAC", "-Xmx64m", "17.0.9"},
        {true, "lib", "-Dname=\xC3\xA9", "17.0.9"},
    };
    for (const auto& c : cases) {
        launcherConfig.unicode = c.unicode;
        classPath.set(c.classPath);
        options.set(c.options);
        EXPECT_EQ(needsUtf8OptionTexts(), std::string(c.taken) != "1.8") << c.classPath << " " << c.options;
        char result[260] = "";
        EXPECT_TRUE(findJvmLibrary(result, sizeof result));
        EXPECT_EQ(std::string(result), tree.file(std::string(c.taken) + "\\jvm.dll"))
            << "unicode " << c.unicode << ", " << c.classPath << " " << c.options;
    }
    launcherConfig.unicode = false;
    launcherConfig.requiredJavaVersionValue = savedMinimum;
}

} // namespace
