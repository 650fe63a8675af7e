// When no runtime qualifies, as a user meets it: dialog 101 with message 1648,
// the line that says what the application needs and the refused candidates,
// read back from the dialog's controls; and the offered download address,
// which Yes hands to the browser Wine starts for https addresses.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "tests/e2e/e2e_support.h"
#include "tests/probe/window_probe.h"
#include "ui/resource_ids.h"

namespace {

constexpr DWORD vmFailed = 0xFFFFFFFF; // exit code -1
constexpr const char* noJava = "Unable to locate suitable Java Runtime Environment on this machine.";
constexpr const char* downloadAddress = "https://java.example/get?os=windows&arch=x64#jdk";

std::string bits() { return sizeof(void*) == 8 ? "64-bit" : "32-bit"; }
std::string ownMachine() { return sizeof(void*) == 8 ? "x86_64 (64-bit)" : "x86 (32-bit)"; }
std::string otherMachine() { return sizeof(void*) == 8 ? "x86 (32-bit)" : "x86_64 (64-bit)"; }

bool writeBytes(const std::string& path, const std::string& bytes) { return e2e::writeFile(path, bytes); }

// A file the loader would take for a DLL of machine: the DOS header and the
// PE signature with the machine field, nothing more.
std::string peHeader(unsigned short machine) {
    std::string bytes(0x46, '\0');
    bytes[0] = 'M';
    bytes[1] = 'Z';
    bytes[0x3c] = 0x40;
    bytes.replace(0x40, 4, std::string("PE\0\0", 4));
    bytes[0x44] = static_cast<char>(machine & 0xff);
    bytes[0x45] = static_cast<char>(machine >> 8);
    return bytes;
}

// A runtime below root\name: its release file, bin\java.exe and a
// bin\server\jvm.dll of machine. Returns its home.
std::string runtimeTree(const std::string& root, const std::string& name, const std::string& version,
                        unsigned short machine) {
    std::string home = root + "\\" + name;
    for (const std::string& directory : {home, home + "\\bin", home + "\\bin\\server"})
        CreateDirectoryA(directory.c_str(), nullptr);
    writeBytes(home + "\\release", "JAVA_VERSION=\"" + version + "\"\n");
    writeBytes(home + "\\bin\\java.exe", peHeader(machine));
    writeBytes(home + "\\bin\\server\\jvm.dll", peHeader(machine));
    return home;
}

unsigned short ownMachineCode() { return sizeof(void*) == 8 ? 0x8664 : 0x14c; }
unsigned short otherMachineCode() { return sizeof(void*) == 8 ? 0x14c : 0x8664; }

// PATH of this process, which the fixtures inherit, with one directory in
// front for the holder's lifetime.
class PathInFront {
public:
    explicit PathInFront(const std::string& directory) {
        char old[32768];
        DWORD length = GetEnvironmentVariableA("PATH", old, sizeof old);
        old_ = length < sizeof old ? std::string(old, length) : std::string();
        SetEnvironmentVariableA("PATH", (directory + ";" + old_).c_str());
    }
    ~PathInFront() { SetEnvironmentVariableA("PATH", old_.c_str()); }
    PathInFront(const PathInFront&) = delete;
    PathInFront& operator=(const PathInFront&) = delete;

private:
    std::string old_;
};

struct Seen {
    std::string message;
    std::string details;
    bool okShown = false;
    bool yesShown = false;
    bool noShown = false;
};

Seen readDialog(HWND dialog) {
    Seen seen;
    seen.message = probe::controlText(dialog, detailsMessageArea);
    seen.details = probe::controlText(dialog, detailsEdit);
    seen.okShown = probe::isControlVisible(dialog, IDOK);
    seen.yesShown = probe::isControlVisible(dialog, IDYES);
    seen.noShown = probe::isControlVisible(dialog, IDNO);
    return seen;
}

TEST(NoJava, DialogSaysWhatIsNeededAndWhyEachRuntimeWasRefused) {
    std::string root = e2e::scratchDirectory("no-java-table");
    std::string need17 = "This application needs Java 17 or newer, " + bits() + ".";
    struct Case {
        const char* name;
        const char* fixture;
        const char* runtime;  // the tree on PATH; none for nothing installed
        const char* version;
        unsigned short machine;
        std::string needs;
        std::string details; // after the tree's place
    } cases[] = {
        {"nothing installed", "no_java", nullptr, "", 0,
         "This application needs Java 6 or newer, " + bits() + ".",
         "No Java runtime was found where this application looks for one."},
        // The runtime and jre folders beside the executable are not there:
        // nothing to list, not two runtimes whose version "cannot be read".
        {"no runtime beside the executable", "nothing_beside", nullptr, "", 0,
         "This application needs Java 6 or newer, " + bits() + ".",
         "No Java runtime was found where this application looks for one."},
        {"Java 11 for an application that needs 17", "needs_17", "jdk-11", "11.0.21", ownMachineCode(), need17,
         "\\bin: Java 11.0.21, older than this application needs"},
        {"only a runtime of the other architecture", "needs_17", "jdk-21-other", "21.0.2", otherMachineCode(), need17,
         "\\bin\\server\\jvm.dll: Java 21.0.2, built for " + otherMachine() + ", this launcher for " + ownMachine()},
        {"a runtime above the maximum", "needs_11_to_17", "jdk-21", "21.0.2", ownMachineCode(),
         "This application needs Java 11 to 17, " + bits() + ".",
         "\\bin: Java 21.0.2, newer than this application runs on"},
        // The launcher checks the address again: a file: address is never offered.
        {"a download address that is no web address", "download_refused", "jdk-11", "11.0.21", ownMachineCode(),
         need17, "\\bin: Java 11.0.21, older than this application needs"},
    };
    for (const Case& c : cases) {
        std::string home;
        if (c.runtime != nullptr) home = runtimeTree(root, c.runtime, c.version, c.machine);
        PathInFront path(c.runtime != nullptr ? home + "\\bin" : root);
        e2e::Process launcher(e2e::fixturePath(c.fixture), "");
        e2e::Box dialog = launcher.waitForBox("Error");
        ASSERT_NE(dialog.handle, nullptr) << c.name;
        Seen seen = readDialog(dialog.handle);
        EXPECT_EQ(seen.message, std::string(noJava) + "\n" + c.needs) << c.name;
        EXPECT_EQ(dialog.text, seen.message) << "what a reader of the screen is given";
        EXPECT_EQ(seen.details, home + c.details) << c.name;
        EXPECT_TRUE(seen.okShown && !seen.yesShown && !seen.noShown) << c.name;
        probe::pressButton(dialog.handle, IDOK);
        EXPECT_EQ(launcher.exitCode(), vmFailed) << c.name;
    }
}

// The browser Wine starts for an https address (winebrowser runs the first
// program of its "Browsers" setting that it can start), replaced for the
// holder's lifetime by a script that writes the address it got to a file.
class RecordingBrowser {
public:
    explicit RecordingBrowser(const std::string& directory) : record_(directory + "\\browser-got.txt") {
        std::string script = directory + "\\browser.sh";
        e2e::writeFile(script, "#!/bin/sh\nprintf '%s' \"$*\" > '" + probe::linuxPath(record_) + ".part'\nmv '" +
                                   probe::linuxPath(record_) + ".part' '" + probe::linuxPath(record_) + "'\n");
        EXPECT_EQ(probe::runLinuxCommand("chmod +x '" + probe::linuxPath(script) + "'", 10000), 0);
        RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Wine\\WineBrowser", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &key_, nullptr);
        char old[4096];
        DWORD size = sizeof old;
        DWORD type = 0;
        had_ = RegQueryValueExA(key_, "Browsers", nullptr, &type, reinterpret_cast<BYTE*>(old), &size) ==
                   ERROR_SUCCESS &&
               type == REG_SZ;
        if (had_) old_.assign(old, strnlen(old, size));
        std::string browser = probe::linuxPath(script);
        RegSetValueExA(key_, "Browsers", 0, REG_SZ, reinterpret_cast<const BYTE*>(browser.c_str()),
                       static_cast<DWORD>(browser.size() + 1));
    }
    ~RecordingBrowser() {
        if (had_) {
            RegSetValueExA(key_, "Browsers", 0, REG_SZ, reinterpret_cast<const BYTE*>(old_.c_str()),
                           static_cast<DWORD>(old_.size() + 1));
        } else {
            RegDeleteValueA(key_, "Browsers");
        }
        RegCloseKey(key_);
    }
    RecordingBrowser(const RecordingBrowser&) = delete;
    RecordingBrowser& operator=(const RecordingBrowser&) = delete;

    // The address the browser got, waiting up to timeoutMs; empty when it
    // was not started.
    std::string address(DWORD timeoutMs) const {
        for (DWORD start = GetTickCount(); GetTickCount() - start < timeoutMs; Sleep(50)) {
            if (GetFileAttributesA(record_.c_str()) != INVALID_FILE_ATTRIBUTES) return probe::readFile(record_);
        }
        return "";
    }

private:
    std::string record_;
    HKEY key_ = nullptr;
    bool had_ = false;
    std::string old_;
};

// A long address wraps over several lines: the message area takes the
// height its text needs, so the question ends visibly, above the buttons.
TEST(NoJava, ALongDownloadAddressShowsWhole) {
    std::string root = e2e::scratchDirectory("no-java-long");
    std::string home = runtimeTree(root, "jdk-11", "11.0.21", ownMachineCode());
    PathInFront path(home + "\\bin");
    e2e::Process launcher(e2e::fixturePath("download_long"), "");
    e2e::Box dialog = launcher.waitForBox("Error");
    ASSERT_NE(dialog.handle, nullptr);
    HWND area = GetDlgItem(dialog.handle, detailsMessageArea);
    std::string text = probe::controlText(dialog.handle, detailsMessageArea);
    ASSERT_NE(text.find("to download Java?"), std::string::npos) << text;
    RECT client;
    GetClientRect(area, &client);
    RECT needed = {0, 0, client.right, 0};
    HDC dc = GetDC(area);
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    DrawTextA(dc, text.c_str(), -1, &needed, DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX);
    SelectObject(dc, old);
    ReleaseDC(area, dc);
    EXPECT_GE(client.bottom, needed.bottom) << "the message is cut off";
    RECT areaRect;
    RECT yesRect;
    GetWindowRect(area, &areaRect);
    GetWindowRect(GetDlgItem(dialog.handle, IDYES), &yesRect);
    EXPECT_LE(areaRect.bottom, yesRect.top) << "the buttons stay below the message";
    probe::pressButton(dialog.handle, IDNO);
    EXPECT_EQ(launcher.exitCode(), vmFailed);
}

TEST(NoJava, DownloadAddressIsOpenedOnYesAndOnlyThen) {
    std::string root = e2e::scratchDirectory("no-java-download");
    std::string home = runtimeTree(root, "jdk-11", "11.0.21", ownMachineCode());
    PathInFront path(home + "\\bin");
    struct Case {
        const char* name;
        int button;
        bool opens;
    } cases[] = {{"No", IDNO, false}, {"Escape", IDCANCEL, false}, {"Yes", IDYES, true}};
    for (const Case& c : cases) {
        std::string directory = e2e::scratchDirectory(std::string("no-java-browser-") + c.name);
        RecordingBrowser browser(directory);
        e2e::Process launcher(e2e::fixturePath("download_offer"), "");
        e2e::Box dialog = launcher.waitForBox("Error");
        ASSERT_NE(dialog.handle, nullptr) << c.name;
        Seen seen = readDialog(dialog.handle);
        EXPECT_EQ(seen.message, std::string(noJava) + "\nThis application needs Java 17 or newer, " + bits() +
                                    ".\nDo you want to open " + downloadAddress + " to download Java?")
            << c.name;
        EXPECT_EQ(seen.details, home + "\\bin: Java 11.0.21, older than this application needs") << c.name;
        EXPECT_TRUE(!seen.okShown && seen.yesShown && seen.noShown) << c.name;
        probe::pressButton(dialog.handle, c.button);
        EXPECT_EQ(launcher.exitCode(), vmFailed) << c.name;
        EXPECT_EQ(browser.address(c.opens ? 10000 : 2000), c.opens ? downloadAddress : "") << c.name;
    }
}

} // namespace
