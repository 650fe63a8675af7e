/*
 * Drives findJvmLibrary through the search-order digits 0 to 5 against a scratch tree of fake
 * jvm.dll files, registry keys written through JavaRegistry, and JAVA_HOME, and checks both the
 * returned path and chosenJavaHome. Each test plants its files and registrations, passes an order
 * string to find, and compares the result with the path it planted or with "(none)". Strategy 5
 * shows its candidate in a message box, so those tests run find inside captureBoxes, which reads
 * and presses each box while the search waits. The fixture resets the process-wide launcher
 * configuration that every search reads, so no test depends on another's leftovers. The last two
 * suites call readRegistryString and fileIsReadable directly.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "config/launcher_config.h"
#include "jvm/runtime_discovery.h"
#include "jvm/runtime_search.h"
#include "state/service_state.h"
#include "tests/jvm/discovery_fixtures.h"
#include "tests/jvm/java_registry.h"
#include "tests/probe/window_probe.h"
#include "ui/report.h"

namespace {

using fixtures::ConfigText;
using fixtures::JavaRegistry;
using fixtures::TempTree;

// Values passed as the key argument of JavaRegistry: the three Runtime names are searched by
// strategy 1, the three Kit names by strategies 2 to 4.
enum KeyIndex { javaSoftRuntime, ibmRuntime, jrockitRuntime, javaSoftKit, ibmKit, jrockitKit };

// Each test starts from a clean search state and empty runtime keys.
class Discovery : public testing::Test {
protected:
    // Every strategy digit is on by default and no explicit path is set; both texts go back to
    // their saved values when the holders are destroyed.
    Discovery()
        : order_(&launcherConfig.jreSearchOrder, "012345"), jvmPaths_(&launcherConfig.jvmPaths, ""),
          savedMinimum_(launcherConfig.requiredJavaVersionValue) {
        // A 1.6 registration passes this minimum; VersionTestUsesTheConfiguredMinimum shows a
        // "2.0" key refused at this value.
        launcherConfig.requiredJavaVersionValue = 0x00010006;
        // A home left by an earlier test would make the chosenJavaHome checks pass or fail by
        // accident.
        chosenJavaHome[0] = '\0';
        // An empty value removes JAVA_HOME, so strategy 5 shows nothing unless a test sets it.
        fixtures::setEnvironment("JAVA_HOME", "");
    }
    // Runs before the members' destructors, which then restore the two configuration texts and
    // destroy registry_ and tree_.
    ~Discovery() override {
        launcherConfig.requiredJavaVersionValue = savedMinimum_;
        chosenJavaHome[0] = '\0';
    }

    // The path that findJvmLibrary chose, or "(none)".
    std::string find(const std::string& order) {
        order_.set(order);
        char result[260];
        // Filled with 'x' so that a result written without its terminator is not hidden by a zero
        // byte already in the stack buffer.
        memset(result, 'x', sizeof result);
        if (!findJvmLibrary(result, sizeof result)) return "(none)";
        // With the 'x' fill, a missing terminator gives a length of at least 260 and fails here.
        EXPECT_LT(strlen(result), sizeof result);
        return result;
    }

    // Declared first, so it is built before and destroyed after the registry whose values name its
    // paths.
    TempTree tree_;
    JavaRegistry registry_;
    ConfigText order_;
    ConfigText jvmPaths_;
    unsigned savedMinimum_;
};

// Only ASCII digits 0 to 5 select a strategy: other characters are passed over, digits above 5 run
// nothing, and a digit may repeat.
TEST_F(Discovery, SearchOrderRunsOnlyStrategyDigits) {
    std::string library = tree_.file("explicit\\jvm.dll");
    struct Case {
        const char* order;
        bool found;
    };
    const Case cases[] = {
        {"", false},       {"6789", false},      {"abc-+ ", false}, {"\xb2\xb3", false}, // superscripts
        {"0", true},       {"x0", true},         {"90", true},      {"\xef\xbc\x90", false}, // fullwidth zero
        {"000", true},
    };
    for (const Case& c : cases) {
        // Set again each round because an unsuccessful explicit walk shortens jvmPaths to its
        // first entry (see UnsuccessfulExplicitWalkLeavesOnlyTheFirstEntry).
        jvmPaths_.set(library);
        EXPECT_EQ(find(c.order), c.found ? library : "(none)") << c.order;
    }
}

// A JAVA_HOME whose candidate is missing: each of the two 5 digits shows the candidate once, so
// the strategy runs twice rather than once.
TEST_F(Discovery, RepeatedDigitRunsItsStrategyAgain) {
    fixtures::setEnvironment("JAVA_HOME", tree_.path("none"));
    auto boxes = fixtures::captureBoxes([&] { EXPECT_EQ(find("55"), "(none)"); });
    std::string candidate = tree_.path("none") + "\\jre\\bin\\client\\jvm.dll";
    EXPECT_EQ(boxes, (std::vector<std::string>{candidate, candidate}));
}

TEST_F(Discovery, ExplicitPathsTakeTheFirstReadableEntry) {
    std::string second = tree_.file("b\\jvm.dll");
    std::string third = tree_.file("c\\jvm.dll");
    tree_.directory("dir.dll");
    // Entries are split at ';': the empty entries, the 1000-character entry, the missing file and
    // the directory named like a library are all passed over, and the first readable file wins
    // over the readable third.
    jvmPaths_.set(";" + std::string(1000, 'a') + ";" + tree_.path("missing\\jvm.dll") + ";" + tree_.path("dir.dll") +
                  ";;" + second + ";" + third);
    EXPECT_EQ(find("0"), second);
    // Entries are used as written: no quotes removed, no references expanded.
    jvmPaths_.set("\"" + third + "\"");
    EXPECT_EQ(find("0"), "(none)");
    // The variable now exists, so a miss can only mean the %...% reference is kept as written.
    fixtures::setEnvironment("KESTREL_TEST_TREE", tree_.root());
    jvmPaths_.set("%KESTREL_TEST_TREE%\\c\\jvm.dll");
    EXPECT_EQ(find("0"), "(none)");
    // An empty value removes the variable again for later tests.
    fixtures::setEnvironment("KESTREL_TEST_TREE", "");
}

TEST_F(Discovery, RelativeExplicitPathResolvesAgainstTheCurrentDirectory) {
    tree_.file("rel\\jvm.dll");
    char saved[MAX_PATH];
    GetCurrentDirectoryA(sizeof saved, saved);
    SetCurrentDirectoryA(tree_.root().c_str());
    jvmPaths_.set("rel\\jvm.dll");
    // The result is the entry as written, not made absolute; the working directory is process-wide
    // and is put back on the next line.
    EXPECT_EQ(find("0"), "rel\\jvm.dll");
    SetCurrentDirectoryA(saved);
}

TEST_F(Discovery, RegisteredRuntimeFoundThroughRuntimeLib) {
    std::string library = tree_.file("jre6\\bin\\client\\jvm.dll");
    registry_.setCurrentVersion(javaSoftRuntime, "1.6");
    registry_.addVersion(javaSoftRuntime, "1.6", tree_.path("jre6").c_str(), library.c_str());
    // Strategy 1 takes the current version's RuntimeLib and copies its JavaHome value into
    // chosenJavaHome.
    EXPECT_EQ(find("1"), library);
    EXPECT_STREQ(chosenJavaHome, tree_.path("jre6").c_str());
}

TEST_F(Discovery, EveryRuntimeKeyIsSearched) {
    for (int key : {ibmRuntime, jrockitRuntime}) {
        // A registry scoped to one iteration, so that the previous key's version is gone when the
        // next key is searched; neither version has a JavaHome.
        JavaRegistry registry;
        std::string library = tree_.file("runtime" + std::to_string(key) + "\\jvm.dll");
        registry.addVersion(key, "1.6.0_13", nullptr, library.c_str());
        EXPECT_EQ(find("1"), library) << key;
    }
}

TEST_F(Discovery, CurrentVersionIsTriedFirst) {
    std::string older = tree_.file("jre6\\jvm.dll");
    std::string current = tree_.file("jre7\\jvm.dll");
    registry_.addVersion(javaSoftRuntime, "1.6", tree_.path("jre6").c_str(), older.c_str());
    registry_.addVersion(javaSoftRuntime, "1.7", tree_.path("jre7").c_str(), current.c_str());
    registry_.setCurrentVersion(javaSoftRuntime, "1.7");
    // Both libraries are readable and the enumeration meets 1.6 before 1.7, so finding 1.7 shows
    // that the current version is tried first.
    EXPECT_EQ(find("1"), current);
}

TEST_F(Discovery, CurrentVersionIsTriedAgainInTheEnumeration) {
    // Nothing is found: the diagnostics show the current version 1.7 first
    // and met again after 1.6; no Java home is left behind.
    std::string diagnostics = tree_.path("diagnose.txt");
    fixtures::setEnvironment("KESTREL_DIAGNOSE", diagnostics);
    // No RuntimeLib and no explicit path, so no candidate exists below either home.
    registry_.addVersion(javaSoftRuntime, "1.6", tree_.path("jre6").c_str(), nullptr);
    registry_.addVersion(javaSoftRuntime, "1.7", tree_.path("jre7").c_str(), nullptr);
    registry_.setCurrentVersion(javaSoftRuntime, "1.7");
    EXPECT_EQ(find("1"), "(none)");
    fixtures::setEnvironment("KESTREL_DIAGNOSE", "");
    // The JavaHome of a version that was tried is not kept when nothing is found.
    EXPECT_STREQ(chosenJavaHome, "");
    std::string text = probe::readFile(diagnostics);
    std::vector<size_t> versions;
    // Each search starts one past the previous hit, so the three texts must occur in this order; a
    // miss gives npos, which fails the ordering or the last check.
    for (const char* version : {"version \"1.7\"", "version \"1.6\"", "version \"1.7\""})
        versions.push_back(text.find(version, versions.empty() ? 0 : versions.back() + 1));
    EXPECT_LT(versions[0], versions[1]) << text;
    EXPECT_LT(versions[1], versions[2]) << text;
    EXPECT_NE(versions[2], std::string::npos) << text;
}

TEST_F(Discovery, FailingCurrentVersionFallsBackToTheEnumeration) {
    std::string old = tree_.file("jre5\\jvm.dll");
    std::string newer = tree_.file("jre6\\jvm.dll");
    std::string tooNew = tree_.file("jre20\\jvm.dll");
    registry_.setCurrentVersion(javaSoftRuntime, "1.5");
    registry_.addVersion(javaSoftRuntime, "1.5", nullptr, old.c_str());
    registry_.addVersion(javaSoftRuntime, "1.6.0_20", nullptr, newer.c_str());
    registry_.addVersion(javaSoftRuntime, "2.0", nullptr, tooNew.c_str());
    registry_.addVersion(javaSoftRuntime, "1", nullptr, tooNew.c_str());
    // 1.5 is current but below the 1.6 minimum, and neither "2.0" nor "1" may be taken, so the
    // result must come from 1.6.0_20 in the enumeration.
    EXPECT_EQ(find("1"), newer);
}

TEST_F(Discovery, VersionTestUsesTheConfiguredMinimum) {
    std::string library = tree_.file("jre20\\jvm.dll");
    registry_.addVersion(javaSoftRuntime, "2.0", nullptr, library.c_str());
    EXPECT_EQ(find("1"), "(none)");
    // With the minimum raised to 0x00020000 the same "2.0" key passes, so the outcome follows the
    // configured value.
    launcherConfig.requiredJavaVersionValue = 0x00020000;
    EXPECT_EQ(find("1"), library);
}

TEST_F(Discovery, JavaHomeWithTheRelativeJvmPath) {
    std::string library = tree_.file("jre6\\bin\\custom\\jvm.dll");
    jvmPaths_.set("bin\\custom\\jvm.dll");
    registry_.addVersion(javaSoftRuntime, "1.6", tree_.path("jre6").c_str(), tree_.path("gone\\jvm.dll").c_str());
    // 1.7 is current but has no RuntimeLib, so the search joins its JavaHome with the relative
    // explicit path.
    registry_.addVersion(javaSoftRuntime, "1.7", tree_.path("jre6").c_str(), nullptr);
    registry_.setCurrentVersion(javaSoftRuntime, "1.7");
    EXPECT_EQ(find("1"), tree_.path("jre6") + "\\bin\\custom\\jvm.dll");
    // 1.4 is not registered; the enumeration reaches 1.6, whose RuntimeLib names a missing file,
    // and falls back to the same home joined with the relative path.
    registry_.setCurrentVersion(javaSoftRuntime, "1.4");
    EXPECT_EQ(find("1"), library);
}

TEST_F(Discovery, UnsuccessfulExplicitWalkLeavesOnlyTheFirstEntry) {
    tree_.file("jre6\\b\\jvm.dll");
    jvmPaths_.set("a\\jvm.dll;b\\jvm.dll");
    registry_.addVersion(javaSoftRuntime, "1.6", tree_.path("jre6").c_str(), nullptr);
    // Strategy 0 finds neither relative entry and leaves jvmPaths holding only a\\jvm.dll, so
    // strategy 1 looks only for jre6\\a\\jvm.dll and the planted jre6\\b\\jvm.dll is never
    // reached.
    EXPECT_EQ(find("01"), "(none)");
    EXPECT_STREQ(launcherConfig.jvmPaths, "a\\jvm.dll");

    // The registry strategies try the first entry below the Java home.
    std::string first = tree_.file("jre6\\a\\jvm.dll");
    // Set again because the search above shortened it.
    jvmPaths_.set("a\\jvm.dll;b\\jvm.dll");
    EXPECT_EQ(find("01"), first);
}

TEST_F(Discovery, DevelopmentKitSubPaths) {
    struct Case {
        const char* order;
        int key;
        const char* subPath;
        bool found;
    };
    // The table expects 2 to try client below JavaSoft kits and jrockit below JRockit kits, 3 to
    // try server below JavaSoft kits only, 4 to try classic below JavaSoft and IBM kits, and 1 to
    // search no kit key.
    const Case cases[] = {
        {"2", javaSoftKit, "jre\\bin\\client\\jvm.dll", true},
        {"2", jrockitKit, "jre\\bin\\jrockit\\jvm.dll", true},
        {"2", javaSoftKit, "jre\\bin\\jrockit\\jvm.dll", false},
        {"2", jrockitKit, "jre\\bin\\client\\jvm.dll", false},
        {"2", ibmKit, "jre\\bin\\client\\jvm.dll", false},
        {"3", javaSoftKit, "jre\\bin\\server\\jvm.dll", true},
        {"3", ibmKit, "jre\\bin\\server\\jvm.dll", false},
        {"3", javaSoftKit, "jre\\bin\\client\\jvm.dll", false},
        {"4", javaSoftKit, "jre\\bin\\classic\\jvm.dll", true},
        {"4", ibmKit, "jre\\bin\\classic\\jvm.dll", true},
        {"4", jrockitKit, "jre\\bin\\classic\\jvm.dll", false},
        {"1", javaSoftKit, "jre\\bin\\client\\jvm.dll", false},
    };
    int round = 0;
    for (const Case& c : cases) {
        JavaRegistry registry;
        // A new home per case, so a library planted for an earlier case is not below this one.
        std::string home = tree_.directory("kit" + std::to_string(++round));
        std::string library = tree_.file("kit" + std::to_string(round) + "\\" + c.subPath);
        registry.addVersion(c.key, "1.6.0_13", home.c_str(), nullptr);
        EXPECT_EQ(find(c.order), c.found ? library : "(none)") << c.order << " " << c.key << " " << c.subPath;
    }
}

TEST_F(Discovery, DevelopmentKitsTryClientBeforeJrockit) {
    std::string client = tree_.file("jdk\\jre\\bin\\client\\jvm.dll");
    std::string jrockit = tree_.file("jrockit\\jre\\bin\\jrockit\\jvm.dll");
    registry_.addVersion(javaSoftKit, "1.6", tree_.path("jdk").c_str(), nullptr);
    registry_.addVersion(jrockitKit, "1.6", tree_.path("jrockit").c_str(), nullptr);
    EXPECT_EQ(find("2"), client);
    // With the JavaSoft kit's client library gone, the same strategy moves on to the JRockit kit.
    DeleteFileA(client.c_str());
    EXPECT_EQ(find("2"), jrockit);
}

// The registered runtimes have no sub-path of their own to try below a Java
// home, and take none from a development-kit strategy that ran before them:
// a strategy finds the same whatever ran first.
TEST_F(Discovery, RegisteredRuntimeFindsTheSameWhicheverStrategiesRanBefore) {
    tree_.file("jre6\\jre\\bin\\jrockit\\jvm.dll");
    tree_.file("jre6\\jre\\bin\\client\\jvm.dll");
    registry_.addVersion(javaSoftRuntime, "1.6", tree_.path("jre6").c_str(), nullptr);
    // Each kit strategy runs before strategy 1 in turn; the libraries below jre6 match their
    // sub-paths, yet strategy 1 still finds nothing.
    for (const char* order : {"1", "21", "41", "31"}) EXPECT_EQ(find(order), "(none)") << order;
}

TEST_F(Discovery, JavaHomeEnvironmentIsShownThenTested) {
    std::string library = tree_.file("jdk\\jre\\bin\\client\\jvm.dll");
    struct Case {
        std::string value;
        bool found;
    };
    const std::string home = tree_.path("jdk");
    // Quotes anywhere in the value are removed: one after the first four characters and two at the
    // end still give the plain home, and the shown candidate has no quotes.
    const Case cases[] = {
        {"\"" + home + "\"", true},
        {home.substr(0, 4) + "\"" + home.substr(4) + "\"\"", true},
        {"\"" + tree_.path("none") + "\"", false},
    };
    for (const Case& c : cases) {
        fixtures::setEnvironment("JAVA_HOME", c.value);
        std::string found;
        auto boxes = fixtures::captureBoxes([&] { found = find("5"); });
        // The box shows the candidate whether or not it exists, before its file is tested.
        std::string candidate = (c.found ? home : tree_.path("none")) + "\\jre\\bin\\client\\jvm.dll";
        EXPECT_EQ(boxes, std::vector<std::string>{candidate}) << c.value;
        EXPECT_EQ(found, c.found ? library : "(none)") << c.value;
    }
}

TEST_F(Discovery, UnsetOrOverlongJavaHomeIsSkippedSilently) {
    std::string found;
    // With JAVA_HOME unset, strategy 5 shows no box.
    EXPECT_TRUE(fixtures::captureBoxes([&] { found = find("5"); }).empty());
    EXPECT_EQ(found, "(none)");
    // The longest value whose candidate fits in 259 characters is shown.
    fixtures::setEnvironment("JAVA_HOME", std::string(236, 'j'));
    auto boxes = fixtures::captureBoxes([&] { found = find("5"); });
    ASSERT_EQ(boxes.size(), 1u);
    // 236 characters plus the 23 of \\jre\\bin\\client\\jvm.dll make 259, which fits the 260-byte
    // result with its terminator.
    EXPECT_EQ(boxes[0].size(), 259u);
    // From 237 characters on, the candidate needs 260 or more, has no room for the terminator, and
    // is skipped without a box.
    for (size_t length : {237u, 300u, 5000u}) {
        fixtures::setEnvironment("JAVA_HOME", std::string(length, 'j'));
        EXPECT_TRUE(fixtures::captureBoxes([&] { found = find("5"); }).empty()) << length;
        EXPECT_EQ(found, "(none)");
    }
}

// %JAVA_HOME% names the runtime the search chose, whichever strategy found
// it; a registry version that passed the version test but lost leaves
// nothing behind, and a search that finds nothing leaves no home at all.
TEST_F(Discovery, ChosenJavaHomeIsTheWinningRuntimes) {
    std::string environmentLibrary = tree_.file("env\\jre\\bin\\client\\jvm.dll");
    std::string explicitLibrary = tree_.file("explicit\\bin\\server\\jvm.dll");
    std::string registryLibrary = tree_.file("jre7\\bin\\client\\jvm.dll");
    registry_.addVersion(javaSoftRuntime, "1.6", tree_.path("jre6").c_str(), nullptr);
    registry_.addVersion(ibmRuntime, "1.7", tree_.path("jre7").c_str(), registryLibrary.c_str());
    fixtures::setEnvironment("JAVA_HOME", "\"" + tree_.path("env") + "\"");
    struct Case {
        const char* order;
        const char* paths;
        std::string library;
        std::string home;
    };
    // For "01" the home is the explicit library's directory with bin\\server taken off; for "1"
    // the JavaSoft 1.6 key passes the version test but has no library, so the IBM 1.7 home wins;
    // "0" with no paths leaves the home empty.
    const Case cases[] = {
        {"51", "", environmentLibrary, tree_.path("env")},
        {"01", explicitLibrary.c_str(), explicitLibrary, tree_.path("explicit")},
        {"1", "", registryLibrary, tree_.path("jre7")},
        {"0", "", "(none)", ""},
    };
    // The information of strategy 5 goes to the (absent) event log instead of a box.
    serviceMode = true;
    for (const Case& c : cases) {
        // A stale value that every case must replace or clear.
        strcpy(chosenJavaHome, "left over");
        jvmPaths_.set(c.paths);
        EXPECT_EQ(find(c.order), c.library) << c.order;
        EXPECT_STREQ(chosenJavaHome, c.home.c_str()) << c.order;
    }
    serviceMode = false;
}

TEST_F(Discovery, EachProcessReadsItsOwnRegistryView) {
    if (!fixtures::hasTwoRegistryViews()) GTEST_SKIP() << "one registry view only";
    std::string library = tree_.file("jre6\\jvm.dll");
    {
        // Registered only in the other registry view; while it exists, this process's search must
        // not see it.
        JavaRegistry other(fixtures::otherRegistryView());
        other.addVersion(javaSoftRuntime, "1.6", tree_.path("jre6").c_str(), library.c_str());
        EXPECT_EQ(find("1"), "(none)");
        EXPECT_STREQ(chosenJavaHome, "");
    }
    registry_.addVersion(javaSoftRuntime, "1.6", tree_.path("jre6").c_str(), library.c_str());
    EXPECT_EQ(find("1"), library);
}

TEST_F(Discovery, OverlongAndMistypedRegistryValuesAreNoMatch) {
    std::string library = tree_.file("jre6\\jvm.dll");
    std::string longHome = tree_.root() + "\\" + std::string(300, 'h');
    std::string longLib = tree_.root() + "\\" + std::string(300, 'l') + "\\jvm.dll";
    // A 300-character current version, home and library, none of which fits a 260-byte read.
    registry_.setCurrentVersion(javaSoftRuntime, std::string(300, '1'));
    registry_.addVersion(javaSoftRuntime, "1.6", longHome.c_str(), longLib.c_str());
    EXPECT_EQ(find("1"), "(none)");
    EXPECT_STREQ(chosenJavaHome, "");

    DWORD number = 7;
    // Right names, wrong types: a DWORD library and a binary home give no match.
    registry_.setValue(javaSoftRuntime, "1.6", "RuntimeLib", REG_DWORD, &number, sizeof number);
    registry_.setValue(javaSoftRuntime, "1.6", "JavaHome", REG_BINARY, tree_.root().c_str(),
                       static_cast<DWORD>(tree_.root().size()));
    EXPECT_EQ(find("1"), "(none)");
    EXPECT_STREQ(chosenJavaHome, "");

    // REG_EXPAND_SZ is read as it stands.
    registry_.setString(javaSoftRuntime, "1.6", "RuntimeLib", library, REG_EXPAND_SZ);
    EXPECT_EQ(find("1"), library);
}

TEST_F(Discovery, CandidatesTooLongForTheResultAreNoMatch) {
    // A Java home that fits, joined with a relative path that does not.
    std::string home = tree_.directory(std::string(200, 'h'));
    registry_.addVersion(javaSoftRuntime, "1.6", home.c_str(), nullptr);
    // The 200-character home fits, but joined with the 1000-character relative path it does not,
    // under any of strategies 0 to 3.
    jvmPaths_.set(std::string(1000, 'p'));
    EXPECT_EQ(find("0123"), "(none)");
    EXPECT_STREQ(chosenJavaHome, "");
}

TEST(ReadRegistryString, Results) {
    JavaRegistry registry;
    const char* key = fixtures::javaRuntimeKeys[0];
    registry.setString(0, "", "Text", "C:\\jdk");
    registry.setString(0, "", "Expand", "%SystemRoot%", REG_EXPAND_SZ);
    registry.setString(0, "", "Long", std::string(300, 'x'));
    DWORD number = 1;
    registry.setValue(0, "", "Number", REG_DWORD, &number, sizeof number);
    // Eight bytes with no terminator; they need a buffer of 9, one more than the data.
    registry.setValue(0, "", "Unterminated", REG_SZ, "12345678", 8);
    registry.setValue(0, "", "Short", REG_SZ, "1234", 4);
    struct Case {
        const char* name;
        DWORD size;
        int result;
        const char* text;
    };
    // Result 0 means read, 1 a value that is missing, not a string or too long for the size with
    // its terminator, and -1 (below) a key that cannot be opened; "C:\\jdk" is 6 characters, so
    // size 7 fits and 6 gives 1 with an empty buffer.
    const Case cases[] = {
        {"Text", 260, 0, "C:\\jdk"},   {"Text", 7, 0, "C:\\jdk"},        {"Text", 6, 1, ""},
        {"Expand", 260, 0, "%SystemRoot%"}, {"Long", 260, 1, ""},      {"Long", 301, 0, nullptr},
        {"Number", 260, 1, ""},        {"Missing", 260, 1, ""},          {"Unterminated", 8, 1, ""},
        {"Unterminated", 9, 0, "12345678"}, {"Short", 260, 0, "1234"},
    };
    for (const Case& c : cases) {
        char buffer[400];
        // The '#' fill shows what the read wrote; the last of the 400 bytes must stay untouched.
        memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(readRegistryString(HKEY_LOCAL_MACHINE, key, c.name, buffer, c.size), c.result) << c.name;
        EXPECT_EQ(buffer[sizeof buffer - 1], '#');
        if (c.text != nullptr) EXPECT_STREQ(buffer, c.text) << c.name << " " << c.size;
        else EXPECT_EQ(strlen(buffer), 300u);
    }
    char buffer[16];
    EXPECT_EQ(readRegistryString(HKEY_LOCAL_MACHINE, "Software\\Kestrel\\No Such Key", "x", buffer, sizeof buffer), -1);
}

TEST(FileIsReadable, OnlyFilesThatOpen) {
    TempTree tree;
    EXPECT_TRUE(fileIsReadable(tree.file("jvm.dll").c_str()));
    EXPECT_FALSE(fileIsReadable(tree.directory("dir").c_str()));
    EXPECT_FALSE(fileIsReadable(tree.path("missing.dll").c_str()));
    // Empty, null and overlong names each give false.
    EXPECT_FALSE(fileIsReadable(""));
    EXPECT_FALSE(fileIsReadable(nullptr));
    EXPECT_FALSE(fileIsReadable(std::string(1000, 'a').c_str()));
}

} // namespace
