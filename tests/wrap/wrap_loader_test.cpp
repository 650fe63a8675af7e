// The Windows loader reads back what kestrel-wrap wrote into the launcher,
// and the wrapped launcher behaves by its configuration.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "config/config_values.h"
#include "tests/probe/window_probe.h"

namespace {

// Paths come from the build as Unix paths; Wine maps "/" to drive Z:.
std::string windowsPath(const char* unixPath) {
    // Prefixing the drive and turning each slash around makes "/build/out/a.exe" into
    // "Z:\build\out\a.exe".
    std::string path = std::string("Z:") + unixPath;
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
    return path;
}

// These are built during static initialization from macros the build defines, before any test
// runs, and every test reads them.
const std::string wrappedExe = windowsPath(WRAPPED_EXE);
const std::string multipleExe = windowsPath(MULTIPLE_EXE);
const std::string bareExe = windowsPath(BARE_EXE);
const std::string fixtures = windowsPath(FIXTURE_DIR);

// Holds a module loaded only for its resources. DONT_RESOLVE_DLL_REFERENCES keeps the loader from
// resolving its imports or running its entry point, so a launcher executable loads like a data
// file. handle stays null when the load fails, which each test asserts before use; the destructor
// frees only a non-null handle.
struct Module {
    HMODULE handle;
    explicit Module(const std::string& path)
        : handle(LoadLibraryExA(path.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES)) {}
    ~Module() {
        if (handle != nullptr) FreeLibrary(handle);
    }
};

// LoadStringA copies at most one character less than the buffer into it and returns the count, or
// 0 when the id has no string, so a missing string reads back as "".
std::string loadString(HMODULE module, UINT id) {
    std::vector<char> buffer(8192);
    int length = LoadStringA(module, id, buffer.data(), static_cast<int>(buffer.size()));
    return std::string(buffer.data(), static_cast<size_t>(length));
}

// Three hundred pieces of five characters ("arg0 " to "arg9 ", then again from "arg0 ") make 1500
// characters, trailing blank included. Id 1216 must hold all of them.
std::string longArguments() {
    std::string text;
    for (int i = 0; i < 300; ++i) text += "arg" + std::to_string(i % 10) + " ";
    return text;
}

// One string that the wrapped launcher must hold in place of the bare launcher's string under the
// same id.
struct ExpectedString {
    UINT id;
    std::string text;
};

// The values loader.ini and the build's flags set, as the launcher reads them.
const std::vector<ExpectedString> expectedStrings = {
    {1024, "0x00010008"},
    {1056, "-Xmx64m \"-Dwrap.test=a b\""},
    {1072, "lib\\extra.jar;C:\\shared\\common.jar"},
    {1088, "1"},
    {1104, "1"},
    {1120, "4321"},
    {1216, longArguments()},
    {1280, "WrapTestService"},
    {1344, "1"},  // a service without stop arguments stops through System.exit
    {1360, "1"},
    {1408, "1"},
    {1440, "wraptest.log"},
    {1504, "2"},
    {1520, "4"},
    {1600, "Wrap test is already running."},
};

// The bare launcher is the reference. For each id from 1024 to 2032 in steps of 16, the first
// string of each string table block, the wrapped launcher must read back the bare one's text
// unless expectedStrings gives another text for that id.
TEST(WrappedResources, ConfigurationAndMessagesLoadAsWritten) {
    Module wrapped(wrappedExe);
    Module bare(bareExe);
    ASSERT_NE(wrapped.handle, nullptr) << wrappedExe;
    ASSERT_NE(bare.handle, nullptr) << bareExe;
    for (UINT id = 1024; id <= 2032; id += 16) {
        // These three ids are checked on their own below. 1200 is checked through
        // unscrambleHexText, 1648 through the wide API, and 2032 by its form, which is not known
        // beforehand.
        if (id == 1200 || id == 1648 || id == 2032) continue;
        std::string expected = loadString(bare.handle, id);
        for (const ExpectedString& entry : expectedStrings) {
            if (entry.id == id) expected = entry.text;
        }
        EXPECT_EQ(loadString(wrapped.handle, id), expected) << "string " << id;
    }
    EXPECT_STREQ(unscrambleHexText(loadString(wrapped.handle, 1200).c_str()), "org.kestrel.wraptest.Main");
    // Eight hexadecimal digits drawn from the product name tell this
    // application apart from others with its main class.
    std::string applicationId = loadString(wrapped.handle, 2032);
    EXPECT_EQ(applicationId.size(), 8u) << applicationId;
    EXPECT_EQ(applicationId.find_first_not_of("0123456789abcdef"), std::string::npos) << applicationId;
    // The bare launcher has no application id, so the wrapper adds string 2032 and does not take
    // it from the input.
    EXPECT_EQ(loadString(bare.handle, 2032), "");
    // The wide call keeps the dash character exactly, whatever the process's ANSI code page can
    // hold.
    wchar_t wide[256];
    int length = LoadStringW(wrapped.handle, 1648, wide, 256);
    EXPECT_EQ(std::wstring(wide, static_cast<size_t>(length)),
              L"Kein passendes Java gefunden \x2013 bitte installieren.");
}

// Returns the whole file, or an empty vector when it can't be opened, in which case lastWrite is
// left untouched. GetFileSize without its high word limits this to files under 4 GB, which the
// small fixture JARs stay within.
std::vector<unsigned char> readFile(const std::string& path, FILETIME* lastWrite) {
    std::vector<unsigned char> bytes;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return bytes;
    bytes.resize(GetFileSize(file, nullptr));
    DWORD read = 0;
    if (!bytes.empty()) ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
    GetFileTime(file, nullptr, nullptr, lastWrite);
    CloseHandle(file);
    return bytes;
}

// Little-endian: the bytes 02 00 00 00 give 2.
DWORD readU32(const unsigned char* p) {
    return static_cast<DWORD>(p[0]) | static_cast<DWORD>(p[1]) << 8 | static_cast<DWORD>(p[2]) << 16 |
           static_cast<DWORD>(p[3]) << 24;
}

// Joins the two halves of a FILETIME into one count of 100-nanosecond intervals.
uint64_t fileTimeValue(const FILETIME& time) {
    return static_cast<uint64_t>(time.dwHighDateTime) << 32 | time.dwLowDateTime;
}

// Each JAR's name, size and bytes as they are; its time to the second (the
// fraction carries a digest of the content).
TEST(WrappedResources, ArchiveHoldsTheJarsByteForByte) {
    Module wrapped(wrappedExe);
    // The JAR archive is resource 16000 of type 10 (RT_RCDATA).
    HRSRC found = FindResourceA(wrapped.handle, MAKEINTRESOURCEA(16000), MAKEINTRESOURCEA(10));
    ASSERT_NE(found, nullptr);
    DWORD size = SizeofResource(wrapped.handle, found);
    const unsigned char* data = static_cast<const unsigned char*>(LockResource(LoadResource(wrapped.handle, found)));
    ASSERT_NE(data, nullptr);
    std::vector<unsigned char> archive(data, data + size);
    // The first four bytes hold the entry count, and the entries start right after them.
    size_t offset = 4;
    EXPECT_EQ(readU32(archive.data()), 2u);
    for (const char* name : {"first.jar", "second.jar"}) {
        FILETIME time{};
        std::vector<unsigned char> content = readFile(fixtures + "\\" + name, &time);
        ASSERT_FALSE(content.empty()) << name;
        std::string entryName = std::string("\\") + name;
        // An entry is its name with a leading backslash and a NUL, then 8 bytes of time, 4 bytes
        // of size, then the content. For "first.jar" the name "\first.jar" takes 11 bytes, so its
        // content starts 23 bytes after the entry's start.
        ASSERT_LE(offset + entryName.size() + 1 + 12 + content.size(), archive.size()) << name;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&archive[offset])), entryName);
        offset += entryName.size() + 1;
        // The time is stored low word first, then the high word.
        uint64_t stored = static_cast<uint64_t>(readU32(&archive[offset + 4])) << 32 | readU32(&archive[offset]);
        // Dividing by 10,000,000 keeps whole seconds, so the fraction, which the wrapper fills
        // from the content, is left out of the comparison.
        EXPECT_EQ(stored / 10000000, fileTimeValue(time) / 10000000) << name;
        EXPECT_EQ(readU32(&archive[offset + 8]), content.size()) << name;
        offset += 12;
        EXPECT_TRUE(std::equal(content.begin(), content.end(), archive.begin() + static_cast<long>(offset))) << name;
        offset += content.size();
    }
    // Nothing may follow the last entry.
    EXPECT_EQ(offset, archive.size());
}

TEST(WrappedResources, SplashIconVersionAndManifest) {
    Module wrapped(wrappedExe);
    // The splash screen is bitmap resource 8000.
    HBITMAP splash = LoadBitmapA(wrapped.handle, MAKEINTRESOURCEA(8000));
    ASSERT_NE(splash, nullptr);
    BITMAP info{};
    GetObjectA(splash, sizeof info, &info);
    EXPECT_EQ(info.bmWidth, 64);
    EXPECT_EQ(info.bmHeight, 32);
    DeleteObject(splash);

    // Type 14 is RT_GROUP_ICON. Its header's image count sits at offset 4, after two 16-bit
    // fields.
    HRSRC group = FindResourceA(wrapped.handle, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(14));
    ASSERT_NE(group, nullptr);
    const unsigned char* groupData = static_cast<const unsigned char*>(LockResource(LoadResource(wrapped.handle, group)));
    EXPECT_EQ(groupData[4], 3);  // 16, 32 and 48 pixels
    for (int size : {16, 32, 48}) {
        // LoadImageA picks the image of the asked size out of the group, so each of the three
        // sizes must be present.
        HICON icon = static_cast<HICON>(LoadImageA(wrapped.handle, MAKEINTRESOURCEA(1), IMAGE_ICON, size, size, 0));
        EXPECT_NE(icon, nullptr) << size;
        if (icon != nullptr) DestroyIcon(icon);
    }

    // Type 24 is RT_MANIFEST. The text is taken by its resource size, because it need not end with
    // a NUL.
    HRSRC manifest = FindResourceA(wrapped.handle, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));
    ASSERT_NE(manifest, nullptr);
    std::string manifestText(static_cast<const char*>(LockResource(LoadResource(wrapped.handle, manifest))),
                             SizeofResource(wrapped.handle, manifest));
    EXPECT_NE(manifestText.find("level=\"asInvoker\""), std::string::npos);
    EXPECT_NE(manifestText.find("{35138b9a-5d96-4fbd-8e2d-a2440225f93a}"), std::string::npos);
    EXPECT_NE(manifestText.find("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"), std::string::npos);
    EXPECT_NE(manifestText.find("PerMonitorV2"), std::string::npos);

    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeA(wrappedExe.c_str(), &ignored);
    ASSERT_GT(size, 0u);
    std::vector<char> version(size);
    ASSERT_TRUE(GetFileVersionInfoA(wrappedExe.c_str(), 0, size, version.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT fixedSize = 0;
    ASSERT_TRUE(VerQueryValueA(version.data(), "\\", reinterpret_cast<void**>(&fixed), &fixedSize));
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00020005u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0x00010007u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00020005u);
    EXPECT_EQ(fixed->dwProductVersionLS, 0x00010000u);
    const char* expectedTexts[][2] = {{"ProductName", "Wrap Test"}, {"ProductVersion", "2.5.1"},
                                      {"FileVersion", "2.5.1.7"}, {"CompanyName", "Kestrel Test Company"},
                                      {"LegalCopyright", "(c) Kestrel"}, {"OriginalFilename", "wrapped.exe"}};
    for (const auto& [name, text] : expectedTexts) {
        char* value = nullptr;
        UINT length = 0;
        // The strings are read from the 040904B0 block, which is US English text in code page
        // 1200.
        std::string query = std::string("\\StringFileInfo\\040904B0\\") + name;
        ASSERT_TRUE(VerQueryValueA(version.data(), query.c_str(), reinterpret_cast<void**>(&value), &length)) << name;
        EXPECT_STREQ(value, text) << name;
    }
}

// A first instance holds the mutex named by the main class with slashes;
// the wrapped launcher then shows the configured message and ends.
// The mutex of a wrapped application is named after its main class and its
// application id.
std::string mutexNameOf(const std::string& executable) {
    // The module is freed on return, after loadString has copied the id into a std::string.
    Module module(executable);
    return "org/kestrel/wraptest/Main#" + loadString(module.handle, 2032);
}

TEST(WrappedLauncher, SecondInstanceShowsTheConfiguredMessage) {
    // The test owns the mutex from creation until the last line, so the launcher finds it held for
    // its whole run.
    HANDLE mutex = CreateMutexA(nullptr, TRUE, mutexNameOf(wrappedExe).c_str());
    ASSERT_NE(mutex, nullptr);
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(probe::startProcess("\"" + wrappedExe + "\"", nullptr, &process));
    // This waits up to 15 seconds for a top-level window of the launcher's process, and prints the
    // screen's description if none appears.
    HWND box = probe::waitForWindow(process.dwProcessId, nullptr, 15000);
    ASSERT_NE(box, nullptr) << probe::describeScreen();
    EXPECT_EQ(probe::messageBoxText(box), "Wrap test is already running.");
    probe::pressButton(box, IDOK);
    // Only after OK is pressed does the launcher end, and it must end with code 0.
    EXPECT_EQ(probe::waitForExit(process.hProcess, 15000), 0u);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    CloseHandle(mutex);
}

// Allowed several instances, the launcher ignores the mutex and ends by
// itself; a message box would keep it running past the wait.
TEST(WrappedLauncher, MultipleInstancesIgnoreTheMutex) {
    // The mutex is named with multipleExe's own application id, so it is the mutex that a
    // single-instance build of this executable would find.
    HANDLE mutex = CreateMutexA(nullptr, TRUE, mutexNameOf(multipleExe).c_str());
    ASSERT_NE(mutex, nullptr);
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(probe::startProcess("\"" + multipleExe + "\"", nullptr, &process));
    // Within 15 seconds, and with no button pressed, the launcher must have ended with code 0.
    EXPECT_EQ(probe::waitForExit(process.hProcess, 15000), 0u) << probe::describeScreen();
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    CloseHandle(mutex);
}

} // namespace
