// Runtime discovery in a privileged start (this program runs with the
// elevated token): nothing that the user's own programs may set up is taken,
// neither a runtime registered under HKEY_CURRENT_USER nor the user's PATH or
// JAVA_HOME, and the diagnostics file is written only as a new file of its
// own.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "config/launcher_config.h"
#include "jvm/diagnostics_file.h"
#include "jvm/runtime_discovery.h"
#include "tests/jvm/discovery_fixtures.h"
#include "tests/jvm/installer_registry.h"
#include "tests/probe/window_probe.h"
#include "trust/start_kind_win.h"

namespace {

using fixtures::ConfigText;
using fixtures::InstallerRegistry;
using fixtures::TempTree;

#define EXPECT_HAS(text, part) EXPECT_NE((text).find(part), std::string::npos) << "missing: " << (part) << "\nin:\n" << (text)

constexpr char machineEnvironmentKey[] = "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";

// Values of the machine's environment, each put back as it was at the end.
class MachineEnvironment {
public:
    MachineEnvironment() = default;
    ~MachineEnvironment() {
        for (auto saved = saved_.rbegin(); saved != saved_.rend(); ++saved) {
            HKEY key = open();
            if (saved->existed)
                RegSetValueExA(key, saved->name.c_str(), 0, saved->type, saved->data.data(),
                               static_cast<DWORD>(saved->data.size()));
            else
                RegDeleteValueA(key, saved->name.c_str());
            RegCloseKey(key);
        }
    }
    MachineEnvironment(const MachineEnvironment&) = delete;
    MachineEnvironment& operator=(const MachineEnvironment&) = delete;

    // The value as stored; empty when missing.
    std::string get(const char* name) const {
        char value[32768];
        DWORD size = sizeof value;
        if (RegGetValueA(HKEY_LOCAL_MACHINE, machineEnvironmentKey, name, RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ |
                         RRF_NOEXPAND, nullptr, value, &size) != ERROR_SUCCESS)
            return "";
        return value;
    }

    void set(const char* name, const std::string& value) {
        HKEY key = open();
        ASSERT_NE(key, nullptr);
        Saved saved{name, false, REG_NONE, std::vector<BYTE>(32768)};
        DWORD size = static_cast<DWORD>(saved.data.size());
        saved.existed = RegQueryValueExA(key, name, nullptr, &saved.type, saved.data.data(), &size) == ERROR_SUCCESS;
        saved.data.resize(saved.existed ? size : 0);
        saved_.push_back(saved);
        EXPECT_EQ(RegSetValueExA(key, name, 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                 static_cast<DWORD>(value.size() + 1)),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }

private:
    struct Saved {
        std::string name;
        bool existed;
        DWORD type;
        std::vector<BYTE> data;
    };
    static HKEY open() {
        HKEY key = nullptr;
        RegOpenKeyExA(HKEY_LOCAL_MACHINE, machineEnvironmentKey, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &key);
        return key;
    }
    std::vector<Saved> saved_;
};

class PrivilegedDiscovery : public testing::Test {
protected:
    PrivilegedDiscovery()
        : order_(&launcherConfig.jreSearchOrder, "7"), jvmPaths_(&launcherConfig.jvmPaths, ""),
          savedMinimum_(launcherConfig.requiredJavaVersionValue), savedMaximum_(launcherConfig.maximumJavaVersionValue),
          savedPath_(currentPath()) {
        launcherConfig.requiredJavaVersionValue = 0x00010008;
        launcherConfig.maximumJavaVersionValue = 0;
        fixtures::setEnvironment("JAVA_HOME", "");
        fixtures::setEnvironment("KESTREL_DIAGNOSE", "");
    }
    ~PrivilegedDiscovery() override {
        launcherConfig.requiredJavaVersionValue = savedMinimum_;
        launcherConfig.maximumJavaVersionValue = savedMaximum_;
        fixtures::setEnvironment("JAVA_HOME", "");
        fixtures::setEnvironment("KESTREL_USER_JDK", "");
        SetEnvironmentVariableA("PATH", savedPath_.c_str());
        // A search without the variable lets go of the last file created.
        fixtures::setEnvironment("KESTREL_DIAGNOSE", "");
        find("");
    }
    void SetUp() override { ASSERT_TRUE(privilegedStart()) << "this program must run with the elevated token"; }

    static std::string currentPath() {
        char path[32768];
        DWORD length = GetEnvironmentVariableA("PATH", path, sizeof path);
        return length > 0 && length < sizeof path ? path : "";
    }

    std::string find(const std::string& order) {
        order_.set(order);
        char result[260];
        if (!findJvmLibrary(result, sizeof result)) return "(none)";
        return result;
    }

    // A runtime tree with its java.exe in bin, as a PATH search finds it.
    std::string pathRuntime(const std::string& home, const std::string& version) {
        tree_.file(home + "\\bin\\java.exe");
        return fixtures::runtimeTree(tree_, home, version, fixtures::ownMachine());
    }

    TempTree tree_;
    InstallerRegistry registry_;
    ConfigText order_;
    ConfigText jvmPaths_;
    unsigned savedMinimum_;
    unsigned savedMaximum_;
    std::string savedPath_;
};

// A newer runtime registered by the user beside the machine's: an ordinary
// start takes the newer one (tests/jvm/installer_discovery_test.cpp), a
// privileged one the machine's, and none when the user's is all there is.
TEST_F(PrivilegedDiscovery, RuntimesRegisteredForTheUserAreNeverTaken) {
    struct Case {
        char strategy;
        const char* machineKey;
        const char* userKey;
        const char* value;
    };
    const Case cases[] = {
        {'6', "SOFTWARE\\JavaSoft\\JDK\\17.0.9", "SOFTWARE\\JavaSoft\\JDK\\21", "JavaHome"},
        {'7', "SOFTWARE\\Eclipse Adoptium\\JDK\\17.0.10.7\\hotspot\\MSI",
         "SOFTWARE\\Eclipse Adoptium\\JDK\\21.0.2.13\\hotspot\\MSI", "Path"},
        {'7', "SOFTWARE\\Azul Systems\\Zulu\\zulu-17", "SOFTWARE\\Azul Systems\\Zulu\\zulu-21", "InstallationPath"},
    };
    std::string machine = fixtures::runtimeTree(tree_, "machine17", "17.0.9", fixtures::ownMachine());
    fixtures::runtimeTree(tree_, "user21", "21.0.2", fixtures::ownMachine());
    for (const Case& c : cases) {
        std::string order(1, c.strategy);
        registry_.clear();
        registry_.setString(HKEY_CURRENT_USER, c.userKey, c.value, tree_.path("user21"));
        EXPECT_EQ(find(order), "(none)") << c.userKey;
        registry_.setString(HKEY_LOCAL_MACHINE, c.machineKey, c.value, tree_.path("machine17"));
        EXPECT_EQ(find(order), machine) << c.userKey;
        EXPECT_STREQ(chosenJavaHome, tree_.path("machine17").c_str());
    }
}

// The user's PATH names a runtime (directly and through a variable of the
// user's); the machine's PATH names another through a value of the machine's
// own environment. Only the machine's is found.
TEST_F(PrivilegedDiscovery, OnlyTheMachinesPathIsSearched) {
    pathRuntime("user25", "25");
    pathRuntime("user23", "23");
    std::string machine = pathRuntime("machine17", "17.0.9");
    SetEnvironmentVariableA("PATH", (savedPath_ + ";" + tree_.path("user25") + "\\bin").c_str());
    EXPECT_EQ(find("9"), "(none)");

    MachineEnvironment environment;
    fixtures::setEnvironment("KESTREL_USER_JDK", tree_.path("user23"));
    std::string machinePath = environment.get("Path");
    environment.set("KESTREL_TEST_JDK", tree_.path("machine17"));
    environment.set("Path", machinePath + ";%KESTREL_USER_JDK%\\bin;%KESTREL_TEST_JDK%\\bin");
    EXPECT_EQ(find("9"), machine);
    EXPECT_STREQ(chosenJavaHome, tree_.path("machine17").c_str());
}

// JAVA_HOME alike: the user's is passed over without a word; the machine's is
// taken, shown first as strategy 5 shows its candidate.
TEST_F(PrivilegedDiscovery, OnlyTheMachinesJavaHomeIsTaken) {
    std::string user = fixtures::runtimeTree(tree_, "userjdk", "21", fixtures::ownMachine(), "jre\\bin\\client\\jvm.dll");
    std::string machine =
        fixtures::runtimeTree(tree_, "machinejdk", "17", fixtures::ownMachine(), "jre\\bin\\client\\jvm.dll");
    fixtures::setEnvironment("JAVA_HOME", tree_.path("userjdk"));
    std::string found;
    std::vector<std::string> boxes = fixtures::captureBoxes([&] { found = find("5"); }, 2000);
    EXPECT_EQ(found, "(none)");
    EXPECT_TRUE(boxes.empty()) << boxes[0];

    MachineEnvironment environment;
    environment.set("KESTREL_TEST_JDK", tree_.path("machinejdk"));
    environment.set("JAVA_HOME", "%KESTREL_TEST_JDK%");
    boxes = fixtures::captureBoxes([&] { found = find("5"); });
    EXPECT_EQ(found, machine);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], machine);
}

std::string readLines(const std::string& path) {
    std::string text = probe::readFile(path);
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

// The variable names a file the elevated process may write and the user may
// not: it is made new and written through the handle that made it, or not
// at all.
TEST_F(PrivilegedDiscovery, DiagnosticsFileIsOnlyEverANewFileOfItsOwn) {
    fixtures::runtimeTree(tree_, "jdk21", "21.0.2", fixtures::ownMachine());
    registry_.setString(HKEY_LOCAL_MACHINE, "SOFTWARE\\JavaSoft\\JDK\\21", "JavaHome", tree_.path("jdk21"));
    std::string fresh = tree_.path("fresh.txt");
    fixtures::setEnvironment("KESTREL_DIAGNOSE", fresh);
    EXPECT_NE(find("6"), "(none)");
    noteChosenLibrary("C:\\chosen\\jvm.dll");
    noteDiagnosticLine("a later line\n");
    // Readable while the file is held, as a user looks at it during a run.
    std::string text = readLines(fresh);
    EXPECT_EQ(text.rfind("search: order \"6\"", 0), 0u) << text;
    EXPECT_HAS(text, "chosen: \"C:\\chosen\\jvm.dll\"\na later line\n");

    std::string prepared = tree_.file("prepared.txt");
    struct Case {
        const char* name;
        std::string variable;
        std::string victim; // what must stay as it is
        std::string content;
    } cases[] = {
        {"a file that exists", prepared, prepared, "MZ"},
        {"a link to a file", KESTREL_PRIVILEGED_LINK, KESTREL_PRIVILEGED_VICTIM, "victim\n"},
        {"the same file again", fresh, fresh, text},
    };
    for (const Case& c : cases) {
        if (c.victim == KESTREL_PRIVILEGED_VICTIM) {
            HANDLE file = CreateFileA(c.victim.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
            DWORD written = 0;
            WriteFile(file, c.content.data(), static_cast<DWORD>(c.content.size()), &written, nullptr);
            CloseHandle(file);
        }
        fixtures::setEnvironment("KESTREL_DIAGNOSE", c.variable);
        EXPECT_NE(find("6"), "(none)") << c.name;
        noteChosenLibrary("C:\\chosen\\jvm.dll");
        noteRemovedRuntimes(1);
        EXPECT_EQ(readLines(c.victim), c.content) << c.name;
    }

    // A new file that a linked folder leads elsewhere is taken away again.
    const std::string real = KESTREL_PRIVILEGED_REAL "/new.txt";
    DeleteFileA(real.c_str());
    fixtures::setEnvironment("KESTREL_DIAGNOSE", KESTREL_PRIVILEGED_LINKED "/new.txt");
    EXPECT_NE(find("6"), "(none)");
    noteDiagnosticLine("a later line\n");
    EXPECT_EQ(GetFileAttributesA(real.c_str()), INVALID_FILE_ATTRIBUTES) << readLines(real);
}

} // namespace
