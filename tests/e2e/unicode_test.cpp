#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "tests/e2e/e2e_support.h"
#include "tests/probe/window_probe.h"

// Launchers wrapped with unicode = true, started from folders whose names the
// test program's own code page (1252) can't hold: every name and text is made
// and compared as UTF-16 or UTF-8 here, never through the ANSI calls.
namespace {

using e2e::wide;

const std::string e = "\xC3\xA9";                   // é
const std::string nihon = "\xE6\x97\xA5\xE6\x9C\xAC";  // 日本
const std::string smiley = "\xF0\x9F\x98\x80";       // U+1F600
const std::string mixed = e + nihon + smiley;

std::string utf8(const std::wstring& text) {
    int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, &bytes[0], size, nullptr, nullptr);
    bytes.resize(static_cast<size_t>(size - 1));
    return bytes;
}

std::string readWide(const std::string& path) {
    HANDLE file = CreateFileW(wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return "(cannot open " + path + ")";
    std::string bytes;
    char chunk[4096];
    DWORD read = 0;
    while (ReadFile(file, chunk, sizeof chunk, &read, nullptr) && read > 0) bytes.append(chunk, read);
    CloseHandle(file);
    return bytes;
}

bool writeWide(const std::string& path, const std::string& bytes) {
    HANDLE file = CreateFileW(wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
              written == bytes.size();
    CloseHandle(file);
    return ok;
}

// The environment of this process with TMP and TEMP replaced and the
// stand-in's trace named, as a block of UTF-16 strings.
std::wstring environmentWith(const std::string& temp, const std::string& trace) {
    std::wstring block;
    wchar_t* strings = GetEnvironmentStringsW();
    for (const wchar_t* entry = strings; *entry != L'\0'; entry += wcslen(entry) + 1) {
        std::wstring text(entry);
        if (_wcsnicmp(entry, L"TMP=", 4) == 0 || _wcsnicmp(entry, L"TEMP=", 5) == 0 ||
            _wcsnicmp(entry, L"KESTREL_STANDIN_TRACE=", 22) == 0)
            continue;
        block += text + L'\0';
    }
    FreeEnvironmentStringsW(strings);
    block += L"TMP=" + wide(temp) + L'\0' + L"TEMP=" + wide(temp) + L'\0';
    block += L"KESTREL_STANDIN_TRACE=" + wide(trace) + L'\0';
    return block + L'\0';
}

struct UnicodeRun {
    std::string folder;  // of the executable, UTF-8
    std::string work;    // the working directory it is started in
    std::string temp;    // TMP
    std::string trace;
    PROCESS_INFORMATION process{};
};

// Copies fixture name into a new folder named with é, 日本 and U+1F600, with
// its INI override beside it, and starts it with arguments (UTF-8), such a TMP
// and such a working directory, which holds the class-path folder.
bool startInUnicodeFolder(const std::string& name, const std::string& arguments, UnicodeRun* run) {
    std::string scratch = e2e::scratchDirectory("unicode");
    run->folder = scratch + "\\app " + mixed;
    run->work = scratch + "\\work-" + mixed;
    run->temp = scratch + "\\tmp-" + mixed;
    run->trace = scratch + "\\trace.txt";
    std::string source = e2e::helperPath("unicode\\" + name + ".exe");
    std::string program = run->folder + "\\" + name + "-" + nihon + ".exe";
    if (!CreateDirectoryW(wide(run->folder).c_str(), nullptr) || !CreateDirectoryW(wide(run->temp).c_str(), nullptr) ||
        !CreateDirectoryW(wide(run->work).c_str(), nullptr) ||
        !CreateDirectoryW(wide(run->work + "\\lib-" + mixed).c_str(), nullptr) ||
        !CopyFileW(wide(source).c_str(), wide(program).c_str(), FALSE)) {
        ADD_FAILURE() << "cannot set up " << run->folder << ": error " << GetLastError();
        return false;
    }
    if (!writeWide(run->folder + "\\kestrel-" + e + ".ini",
                   "[Application Configuration]\r\nJvmOptions=-Dunicode.ini=" + mixed + "\r\n")) {
        ADD_FAILURE() << "cannot write the INI file";
        return false;
    }
    std::wstring commandLine = L"\"" + wide(program) + L"\" " + wide(arguments);
    std::wstring environment = environmentWith(run->temp, run->trace);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (!CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT,
                        &environment[0], wide(run->work).c_str(), &startup, &run->process)) {
        ADD_FAILURE() << "cannot start " << program << ": error " << GetLastError();
        return false;
    }
    CloseHandle(run->process.hThread);
    return true;
}

enum class Seen { trace, log };

struct Arrival {
    const char* what;
    Seen where;
    std::string expected;  // "{FOLDER}", "{WORK}" and "{TEMP}" stand for those paths
};

TEST(UnicodeNames, EveryNameAndTextReachesTheApplicationExactly) {
    UnicodeRun run;
    ASSERT_TRUE(startInUnicodeFolder("unicode", nihon + " \"" + e + " " + smiley + "\"", &run));
    DWORD exitCode = probe::waitForExit(run.process.hProcess, e2e::exitTimeoutMs);
    CloseHandle(run.process.hProcess);
    EXPECT_EQ(exitCode, 0u) << "on the screen:\n" << probe::describeScreen();

    std::string trace = readWide(run.trace);
    std::string log = readWide(run.work + "\\log-" + mixed + "\\out-" + smiley + ".log");
    std::string jar = "\\\xC3\x9Cn\xC3\xAF-" + nihon + "-" + smiley + ".jar";  // Ünï-日本-😀.jar
    std::string slashClass = std::string(KESTREL_E2E_CLASS_PREFIX) + ".Unicode";
    for (char& c : slashClass) c = c == '.' ? '/' : c;
    const Arrival arrivals[] = {
        {"the working directory", Seen::log, "user.dir={WORK}\r\n"},
        {"the executable's folder", Seen::trace, "property kestrel.exe.path={FOLDER}\\unicode-" + nihon + ".exe\n"},
        {"the INI override value, as a VM option", Seen::trace, " -Dunicode.ini=" + mixed + "\n"},
        {"the INI override value, as a property", Seen::log, "unicode.ini=" + mixed + "\r\n"},
        {"the class-path folder", Seen::trace, "lib-" + mixed},
        {"the JAR name, extracted into the temporary folder", Seen::trace,
         "load-class " + slashClass + " from {TEMP}\\"},
        {"the JAR name", Seen::trace, jar + "!/"},
        {"the static arguments, as Java strings", Seen::log, "static-argument-exact\r\nstatic-emoji-exact\r\n"},
        {"the command-line arguments, as Java strings", Seen::log, "argument-exact\r\nquoted-argument-exact\r\n"},
        {"the arguments, in order", Seen::log,
         "args=4\r\narg[0]=" + e + " " + nihon + "\r\narg[1]=" + smiley + "\r\narg[2]=" + nihon + "\r\narg[3]=" + e +
             " " + smiley + "\r\n"},
    };
    for (const Arrival& arrival : arrivals) {
        std::string expected = arrival.expected;
        for (const auto& [name, value] : {std::pair<std::string, std::string>{"{FOLDER}", run.folder},
                                          std::pair<std::string, std::string>{"{WORK}", run.work},
                                          std::pair<std::string, std::string>{"{TEMP}", run.temp}}) {
            for (size_t at; (at = expected.find(name)) != std::string::npos;) expected.replace(at, name.size(), value);
        }
        const std::string& seen = arrival.where == Seen::trace ? trace : log;
        EXPECT_NE(seen.find(expected), std::string::npos)
            << arrival.what << ": [" << expected << "] not in the " << (arrival.where == Seen::trace ? "trace" : "log")
            << ":\n" << seen;
    }
    size_t loaded = trace.find("load-class " + slashClass + " from ");
    ASSERT_NE(loaded, std::string::npos) << trace;
    size_t from = trace.find(" from ", loaded) + 6;
    std::string extracted = trace.substr(from, trace.find("!/", from) - from);
    EXPECT_NE(GetFileAttributesW(wide(extracted).c_str()), INVALID_FILE_ATTRIBUTES) << "extracted: " << extracted;
}

TEST(UnicodeNames, BoxesShowTheTextAsWrittenAndWithoutTheKeyTheFolderCantBeUsed) {
    const struct {
        const char* fixture;
        std::string text;  // how the box's text begins
    } cases[] = {
        {"unicode_box", "Klasse fehlt \xE2\x80\x93 " + mixed + ": "},
        // The system's code page (1252) has no form of the folder's name.
        {"unicode_off", "Error accessing file/directory: "},
    };
    for (const auto& c : cases) {
        UnicodeRun run;
        ASSERT_TRUE(startInUnicodeFolder(c.fixture, "", &run));
        HWND box = probe::waitForWindow(run.process.dwProcessId, "Error", e2e::windowTimeoutMs);
        wchar_t text[1024] = L"";
        if (box != nullptr) {
            GetDlgItemTextW(box, 0xFFFF, text, 1024);
            probe::pressButton(box, IDOK);
        }
        EXPECT_NE(probe::waitForExit(run.process.hProcess, e2e::exitTimeoutMs), static_cast<DWORD>(STILL_ACTIVE));
        CloseHandle(run.process.hProcess);
        ASSERT_NE(box, nullptr) << c.fixture << ": no box; on the screen:\n" << probe::describeScreen();
        EXPECT_EQ(utf8(text).find(c.text), 0u) << c.fixture << ": " << utf8(text);
    }
}

} // namespace
