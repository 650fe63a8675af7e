// The strategies for the runtimes that users install today, against registry
// keys shaped like each installer's and runtime trees with a release file and
// a jvm.dll of the right or the wrong architecture.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "config/launcher_config.h"
#include "jvm/library_check.h"
#include "jvm/runtime_discovery.h"
#include "tests/jvm/discovery_fixtures.h"
#include "tests/jvm/installer_registry.h"
#include "tests/probe/window_probe.h"

namespace {

using fixtures::ConfigText;
using fixtures::InstallerRegistry;
using fixtures::TempTree;

// The diagnostics file is a text file of Windows lines; compared with line feeds.
std::string readLines(const std::string& path) {
    std::string text = probe::readFile(path);
    // Every carriage return is dropped, so expected lines can end in \\n alone.
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

// Prints the missing part and the whole text, so a failed diagnostics match shows what was
// written.
#define EXPECT_HAS(text, part) EXPECT_NE((text).find(part), std::string::npos) << "missing: " << (part) << "\nin:\n" << (text)

// Two Adoptium MSI key paths, used both to register runtimes and to match the key names in the
// diagnostics.
constexpr char adoptium21[] = "SOFTWARE\\Eclipse Adoptium\\JDK\\21.0.2.13\\hotspot\\MSI";
constexpr char adoptium17[] = "SOFTWARE\\Eclipse Adoptium\\JDK\\17.0.10.7\\hotspot\\MSI";

class InstallerDiscovery : public testing::Test {
protected:
    // Only strategy 7 runs by default; tests that need others pass their own order to find.
    InstallerDiscovery()
        : order_(&launcherConfig.jreSearchOrder, "7"), jvmPaths_(&launcherConfig.jvmPaths, ""),
          savedMinimum_(launcherConfig.requiredJavaVersionValue), savedMaximum_(launcherConfig.maximumJavaVersionValue) {
        // The value the diagnostics print as Java 8.
        launcherConfig.requiredJavaVersionValue = 0x00010008;
        // Printed as "maximum none": no upper limit.
        launcherConfig.maximumJavaVersionValue = 0;
        chosenJavaHome[0] = '\0';
        fixtures::setEnvironment("JAVA_HOME", "");
        // The diagnostics file is written only while KESTREL_DIAGNOSE is set, so each test starts
        // with it unset.
        fixtures::setEnvironment("KESTREL_DIAGNOSE", "");
    }
    ~InstallerDiscovery() override {
        launcherConfig.requiredJavaVersionValue = savedMinimum_;
        launcherConfig.maximumJavaVersionValue = savedMaximum_;
        fixtures::setEnvironment("KESTREL_DIAGNOSE", "");
        chosenJavaHome[0] = '\0';
    }

    std::string find(const std::string& order) {
        order_.set(order);
        char result[260];
        if (!findJvmLibrary(result, sizeof result)) return "(none)";
        return result;
    }

    // An Adoptium-style registration as the MSI writes it: the home in "Path"
    // with a trailing backslash, the feature flags as DWORDs beside it.
    void registerMsi(HKEY root, const std::string& key, const std::string& home, REGSAM view = 0) {
        // The trailing backslash stays in chosenJavaHome, as EachInstallerIsFoundByItsStrategy
        // expects.
        registry_.setString(root, key, "Path", home + "\\", view);
        // Flags with the names of home values in other layouts; DwordJavaHomeFlagIsNoPath checks
        // that they are not read as a home.
        for (const char* flag : {"JavaHome", "Main", "EnvironmentPath"}) registry_.setDword(root, key, flag, 1, view);
    }

    TempTree tree_;
    InstallerRegistry registry_;
    ConfigText order_;
    ConfigText jvmPaths_;
    unsigned savedMinimum_;
    unsigned savedMaximum_;
};

TEST_F(InstallerDiscovery, EachInstallerIsFoundByItsStrategy) {
    struct Case {
        char strategy;
        HKEY root;
        const char* key;
        const char* value; // the value holding the home
        const char* subPath;
    };
    // Strategy 6 covers the JavaSoft JDK and JRE keys in HKLM and HKCU; strategy 7 covers the
    // other vendor layouts, with the home in Path, InstallationPath or JavaHome and an OpenJ9 tree
    // using bin\\j9vm.
    const Case cases[] = {
        {'6', HKEY_LOCAL_MACHINE, "SOFTWARE\\JavaSoft\\JDK\\17.0.9", "JavaHome", "bin\\server\\jvm.dll"},
        {'6', HKEY_CURRENT_USER, "SOFTWARE\\JavaSoft\\JRE\\21", "JavaHome", "bin\\server\\jvm.dll"},
        {'7', HKEY_LOCAL_MACHINE, adoptium21, "Path", "bin\\server\\jvm.dll"},
        {'7', HKEY_CURRENT_USER, "SOFTWARE\\Eclipse Adoptium\\JRE\\17.0.10.7\\hotspot\\MSI", "Path",
         "bin\\server\\jvm.dll"},
        {'7', HKEY_LOCAL_MACHINE, "SOFTWARE\\Eclipse Adoptium\\JDK\\21.0.2.13\\hotspot\\EXE", "Path",
         "bin\\server\\jvm.dll"},
        {'7', HKEY_LOCAL_MACHINE, "SOFTWARE\\AdoptOpenJDK\\JDK\\11.0.11.9\\hotspot\\MSI", "Path", "bin\\server\\jvm.dll"},
        {'7', HKEY_LOCAL_MACHINE, "SOFTWARE\\AdoptOpenJDK\\JRE\\8.0.292.10\\hotspot\\MSI", "Path",
         "bin\\server\\jvm.dll"},
        {'7', HKEY_LOCAL_MACHINE, "SOFTWARE\\Eclipse Foundation\\JDK\\16.0.2.7\\hotspot\\MSI", "Path",
         "bin\\server\\jvm.dll"},
        {'7', HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\JDK\\21.0.2.13\\hotspot\\MSI", "Path", "bin\\server\\jvm.dll"},
        {'7', HKEY_CURRENT_USER, "SOFTWARE\\Semeru\\JDK\\17.0.9.9\\openj9\\MSI", "Path", "bin\\j9vm\\jvm.dll"},
        {'7', HKEY_LOCAL_MACHINE, "SOFTWARE\\Azul Systems\\Zulu\\zulu-17", "InstallationPath", "bin\\server\\jvm.dll"},
        {'7', HKEY_CURRENT_USER, "SOFTWARE\\Azul Systems\\Zulu\\zulu-21-jre", "InstallationPath",
         "bin\\server\\jvm.dll"},
        {'7', HKEY_LOCAL_MACHINE, "SOFTWARE\\BellSoft\\Liberica\\jdk-21", "InstallationPath", "bin\\server\\jvm.dll"},
        {'7', HKEY_LOCAL_MACHINE, "SOFTWARE\\BellSoft\\Liberica\\jre-8", "InstallationPath",
         "bin\\client\\jvm.dll"},
        {'7', HKEY_LOCAL_MACHINE, "SOFTWARE\\SapMachine\\JDK\\21", "JavaHome", "bin\\server\\jvm.dll"},
        {'7', HKEY_CURRENT_USER, "SOFTWARE\\SapMachine\\JRE\\17", "JavaHome", "bin\\server\\jvm.dll"},
    };
    int round = 0;
    for (const Case& c : cases) {
        // Each case starts from an empty registry, so only its own registration can be found.
        registry_.clear();
        std::string home = tree_.path("runtime" + std::to_string(++round));
        // Release version 17.0.2 passes the Java 8 minimum, and ownMachine builds the library for
        // this launcher's architecture.
        std::string library = fixtures::runtimeTree(tree_, "runtime" + std::to_string(round), "17.0.2",
                                                    fixtures::ownMachine(), c.subPath);
        if (strcmp(c.value, "Path") == 0) registerMsi(c.root, c.key, home);
        else registry_.setString(c.root, c.key, c.value, home);
        EXPECT_EQ(find(std::string(1, c.strategy)), library) << c.key;
        // MSI registrations keep the trailing backslash registerMsi wrote; the others give the
        // home exactly as stored.
        EXPECT_STREQ(chosenJavaHome, strcmp(c.value, "Path") == 0 ? (home + "\\").c_str() : home.c_str()) << c.key;
        // The other installer strategy and strategies 1 to 4 must not find the same runtime.
        EXPECT_EQ(find(c.strategy == '6' ? "71234" : "61234"), "(none)") << c.key << " found by another strategy";
    }
}

TEST_F(InstallerDiscovery, HighestQualifyingVersionWithinTheLimits) {
    std::string v17 = fixtures::runtimeTree(tree_, "jdk17", "17.0.10", fixtures::ownMachine());
    std::string v21 = fixtures::runtimeTree(tree_, "jdk21", "21.0.2", fixtures::ownMachine());
    std::string v11 = fixtures::runtimeTree(tree_, "zulu11", "11.0.22", fixtures::ownMachine());
    std::string v25 = fixtures::runtimeTree(tree_, "liberica25", "25-ea", fixtures::ownMachine());
    registerMsi(HKEY_LOCAL_MACHINE, adoptium17, tree_.path("jdk17"));
    registerMsi(HKEY_CURRENT_USER, adoptium21, tree_.path("jdk21"));
    registry_.setString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Azul Systems\\Zulu\\zulu-11", "InstallationPath",
                        tree_.path("zulu11"));
    registry_.setString(HKEY_LOCAL_MACHINE, "SOFTWARE\\BellSoft\\Liberica\\jdk-25", "InstallationPath",
                        tree_.path("liberica25"));
    struct Case {
        unsigned minimum;
        unsigned maximum;
        std::string expected;
    };
    // Limits use the form in which 0x00010008 is Java 8: 0x00010015 is 21, 0x00010011 17,
    // 0x0001000B 11, 0x00010016 22, 0x0001001A 26. So minimum 22 with no maximum still takes
    // 25-ea, minimum 26 finds none, and 8 to 10 excludes all four; 0x00150000 and 0x00140000 act
    // as 21 and 20, giving 25 and 17.
    const Case cases[] = {
        {0x00010008, 0, v25},          {0x00010008, 0x00010015, v21}, {0x00010011, 0x00010011, v17},
        {0x0001000B, 0x0001000B, v11}, {0x00010016, 0, v25},          {0x0001001A, 0, "(none)"},
        {0x00010008, 0x0001000A, "(none)"}, {0x00150000, 0, v25},     {0x00010006, 0x00140000, v17},
    };
    for (const Case& c : cases) {
        launcherConfig.requiredJavaVersionValue = c.minimum;
        launcherConfig.maximumJavaVersionValue = c.maximum;
        EXPECT_EQ(find("7"), c.expected) << std::hex << c.minimum << " " << c.maximum;
    }
}

TEST_F(InstallerDiscovery, OtherArchitectureIsPassedOverAndDiagnosed) {
    std::string diagnostics = tree_.path("diagnose.txt");
    fixtures::setEnvironment("KESTREL_DIAGNOSE", diagnostics);
    std::string v17 = fixtures::runtimeTree(tree_, "jdk17", "17.0.10", fixtures::ownMachine());
    std::string v21 = fixtures::runtimeTree(tree_, "jdk21", "21.0.2", fixtures::otherMachine());
    // A Java 23 tree of this architecture, higher than the others; its only registration is in the
    // other view, so it must never be taken or named.
    fixtures::runtimeTree(tree_, "jdk23", "23", fixtures::ownMachine());
    registerMsi(HKEY_LOCAL_MACHINE, adoptium17, tree_.path("jdk17"));
    registerMsi(HKEY_LOCAL_MACHINE, adoptium21, tree_.path("jdk21"));
    // A runtime registered in the other view is one of the other architecture.
    if (fixtures::hasTwoRegistryViews())
        registerMsi(HKEY_LOCAL_MACHINE, "SOFTWARE\\Eclipse Adoptium\\JDK\\23.0.0.1\\hotspot\\MSI",
                    tree_.path("jdk23"), fixtures::otherRegistryView());
    // Too old, and a version nobody can read.
    registry_.setString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Azul Systems\\Zulu\\zulu-7", "InstallationPath",
                        tree_.path("zulu7"));
    // zulu-7 yields version "7" and zulu-preview no readable version, which the second search
    // reports as too old and unreadable.
    registry_.setString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Azul Systems\\Zulu\\zulu-preview", "InstallationPath",
                        tree_.path("zulu-preview"));
    // Strategy 8 runs first and finds nothing, 6 has no keys, and 7 refuses 21 for its
    // architecture and takes 17.
    EXPECT_EQ(find("867"), v17);

    std::string text = readLines(diagnostics);
    char machine[32];
    // The first line records the order, both limits and the launcher's own architecture.
    EXPECT_HAS(text, "search: order \"867\", minimum 0x00010008 (Java 8), maximum none, launcher " +
                         std::string(peMachineName(fixtures::ownMachine(), machine, sizeof machine)) + "\n");
    EXPECT_HAS(text, "candidate 7 HKLM\\" + std::string(adoptium21) + ": version \"21.0.2\", library \"" + v21 +
                         "\", architecture " + peMachineName(fixtures::otherMachine(), machine, sizeof machine) +
                         ": refused: jvm.dll is built for another architecture\n");
    EXPECT_HAS(text, "candidate 7 HKLM\\" + std::string(adoptium17) + ": version \"17.0.10\", library \"" + v17 +
                         "\", architecture " + peMachineName(fixtures::ownMachine(), machine, sizeof machine) +
                         ": taken\n");
    // Candidates after the taken one are listed without a library or architecture being read.
    EXPECT_HAS(text, "candidate 7 HKLM\\SOFTWARE\\Azul Systems\\Zulu\\zulu-7: version \"7\", library \"\", "
                     "architecture -: not tried: a runtime was taken before it\n");
    EXPECT_HAS(text, "candidate 7 HKLM\\SOFTWARE\\Azul Systems\\Zulu\\zulu-preview: version \"\", library \"\", "
                     "architecture -: not tried: a runtime was taken before it\n");
    EXPECT_EQ(text.find("jdk23"), std::string::npos) << text;
    // The bundled runtime ran first and found nothing.
    EXPECT_HAS(text, "candidate 8 ");

    // Nothing taken: every candidate with its own reason, in a new file.
    launcherConfig.requiredJavaVersionValue = 0x00010012;
    EXPECT_EQ(find("7"), "(none)");
    text = readLines(diagnostics);
    // Order "7" runs no strategy 8, so none of its lines remain.
    EXPECT_EQ(text.find("candidate 8 "), std::string::npos) << text;
    EXPECT_HAS(text, "\", architecture " + std::string(peMachineName(fixtures::otherMachine(), machine, sizeof machine)) +
                         ": refused: jvm.dll is built for another architecture\n");
    EXPECT_HAS(text, "zulu-7: version \"7\", library \"\", architecture -: refused: older than the minimum version\n");
    EXPECT_HAS(text, adoptium17 + std::string(": version \"17.0.10\", library \"\", architecture -: refused: older "
                                              "than the minimum version\n"));
    EXPECT_HAS(text, "zulu-preview: version \"\", library \"\", architecture -: refused: the version cannot be read\n");
}

TEST_F(InstallerDiscovery, DwordJavaHomeFlagIsNoPath) {
    fixtures::runtimeTree(tree_, "jdk21", "21.0.2", fixtures::ownMachine());
    registry_.setDword(HKEY_LOCAL_MACHINE, adoptium21, "JavaHome", 1);
    registry_.setDword(HKEY_LOCAL_MACHINE, adoptium21, "Main", 1);
    // JavaHome and Main are DWORD flags only; without a Path string there is no home.
    EXPECT_EQ(find("7"), "(none)");
    registry_.setString(HKEY_LOCAL_MACHINE, adoptium21, "Path", tree_.path("jdk21"));
    // A Path without a trailing backslash is joined with a single backslash.
    EXPECT_EQ(find("7"), tree_.path("jdk21") + "\\bin\\server\\jvm.dll");
}

TEST_F(InstallerDiscovery, BundledRuntimeWinsWhenOrderedFirst) {
    char executable[MAX_PATH];
    GetModuleFileNameA(nullptr, executable, sizeof executable);
    // The directory of this test program, without its final backslash.
    std::string directory(executable, strrchr(executable, '\\'));
    std::string registered = fixtures::runtimeTree(tree_, "jdk21", "21.0.2", fixtures::ownMachine());
    registerMsi(HKEY_LOCAL_MACHINE, adoptium21, tree_.path("jdk21"));
    // Each bundled directory name is tried in its own round, next to the executable.
    for (const char* name : {"runtime", "jre"}) {
        std::string home = directory + "\\" + name;
        // The bundled tree lives beside this test program for the test's length.
        struct Remove {
            std::string home;
            // Files first, then the directories innermost first, because RemoveDirectoryA removes
            // only empty ones.
            ~Remove() {
                DeleteFileA((home + "\\bin\\server\\jvm.dll").c_str());
                DeleteFileA((home + "\\release").c_str());
                for (const char* sub : {"\\bin\\server", "\\bin", ""}) RemoveDirectoryA((home + sub).c_str());
            }
        } remove{home};
        CreateDirectoryA(home.c_str(), nullptr);
        CreateDirectoryA((home + "\\bin").c_str(), nullptr);
        CreateDirectoryA((home + "\\bin\\server").c_str(), nullptr);
        // The copies give the bundled runtime the registered tree's library and release file, and
        // so the same version and architecture.
        CopyFileA((tree_.path("jdk21") + "\\bin\\server\\jvm.dll").c_str(), (home + "\\bin\\server\\jvm.dll").c_str(),
                  FALSE);
        CopyFileA((tree_.path("jdk21") + "\\release").c_str(), (home + "\\release").c_str(), FALSE);
        // Bundled strategy first: the bundled library wins, and its home has no trailing
        // backslash.
        EXPECT_EQ(find("87"), home + "\\bin\\server\\jvm.dll") << name;
        EXPECT_STREQ(chosenJavaHome, home.c_str());
        // With 7 first the registered runtime wins, so the order alone decides between the two.
        EXPECT_EQ(find("78"), registered) << name;
    }
}

TEST_F(InstallerDiscovery, ExplicitLibraryOfTheOtherArchitectureIsNamedWithBothArchitectures) {
    std::string library = fixtures::libraryFile(tree_, "x\\jvm.dll", fixtures::otherMachine());
    jvmPaths_.set(library);
    // The library is refused for its architecture; afterwards reportOtherArchitecture shows one
    // box naming it.
    EXPECT_EQ(find("0"), "(none)");
    bool reported = false;
    auto boxes = fixtures::captureBoxes([&] { reported = reportOtherArchitecture(); });
    EXPECT_TRUE(reported);
    ASSERT_EQ(boxes.size(), 1u);
    char buffer[32];
    std::string own = peMachineName(fixtures::ownMachine(), buffer, sizeof buffer);
    std::string other = peMachineName(fixtures::otherMachine(), buffer, sizeof buffer);
    EXPECT_EQ(boxes[0], "Unable to load JVM: " + library + " is built for " + other +
                            ", and this launcher is built for " + own + ".\nUse a Java runtime for " + own +
                            ", or the launcher built for " + other + ".");
}

TEST_F(InstallerDiscovery, NothingIsWrittenWithoutTheDiagnosticsVariable) {
    fixtures::runtimeTree(tree_, "jdk21", "21.0.2", fixtures::ownMachine());
    registerMsi(HKEY_LOCAL_MACHINE, adoptium21, tree_.path("jdk21"));
    std::string diagnostics = tree_.path("diagnose.txt");
    EXPECT_NE(find("7"), "(none)");
    // Without KESTREL_DIAGNOSE no diagnostics file is created.
    EXPECT_EQ(GetFileAttributesA(diagnostics.c_str()), INVALID_FILE_ATTRIBUTES);
    fixtures::setEnvironment("KESTREL_DIAGNOSE", diagnostics);
    EXPECT_NE(find("7"), "(none)");
    EXPECT_NE(GetFileAttributesA(diagnostics.c_str()), INVALID_FILE_ATTRIBUTES);
}

// A typical machine of today: Temurin 21 for this architecture installed with
// the installer's defaults, no JavaSoft keys, no JAVA_HOME. A launcher with
// the default search order runs its application on it.
TEST_F(InstallerDiscovery, DefaultSearchRunsOnTemurinInstalledWithDefaults) {
    // The home directory is made first for registerMsi; runtimeTree then fills the same path.
    std::string home = tree_.directory("Eclipse Adoptium\\jdk-21.0.2.13-hotspot");
    std::string library = fixtures::runtimeTree(tree_, "Eclipse Adoptium\\jdk-21.0.2.13-hotspot", "21.0.2",
                                                fixtures::ownMachine());
    ASSERT_TRUE(CopyFileA(KESTREL_STANDIN_JVM, library.c_str(), FALSE));
    registerMsi(HKEY_LOCAL_MACHINE, adoptium21, home);
    std::string trace = tree_.path("trace.txt");
    std::string diagnostics = tree_.path("diagnose.txt");
    // Reaches the child through the inherited environment, which setEnvironment also writes for
    // the process.
    fixtures::setEnvironment("KESTREL_STANDIN_TRACE", trace);
    fixtures::setEnvironment("KESTREL_DIAGNOSE", diagnostics);

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // Quoted so a path with spaces stays one argument; CreateProcessA may write into the command
    // buffer, so it is a non-const string.
    std::string commandLine = std::string("\"") + KESTREL_DEFAULT_SEARCH + "\"";
    ASSERT_TRUE(CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                               &process));
    // Starts nonzero, so a child whose exit code is never read counts as a failure.
    DWORD code = 1;
    EXPECT_EQ(WaitForSingleObject(process.hProcess, 60000), WAIT_OBJECT_0);
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    // Cleared at once; KESTREL_DIAGNOSE is cleared by the fixture destructor.
    fixtures::setEnvironment("KESTREL_STANDIN_TRACE", "");
    EXPECT_EQ(code, 0u);
    EXPECT_HAS(probe::readFile(trace), "main-end class=");
    std::string text = readLines(diagnostics);
    EXPECT_HAS(text, "chosen: \"" + library + "\"\n");
    // The launcher passed vfprintf as option 0.
    EXPECT_HAS(text, "option 0: vfprintf\n");
    EXPECT_HAS(text, "class path: ");
}

} // namespace
