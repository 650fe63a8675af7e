/*
 * Checks how a wrap description is read and checked, from an ini-style text, from command-line
 * flags, and from the key table behind both. A Description holds a map of Settings plus a separate
 * jar list, and each Setting carries an Origin (file, line, key) that later error texts and
 * describeOrigin are built from. parseDescriptionText fills a Description, applyFlag overrides it,
 * and normalizeValue turns one Setting into the stored form for its key's kind. Failures return
 * false and leave a message that wrapErrorText reads, so clearWrapError is called before each
 * expected failure.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tools/wrap/description.h"
#include "tools/wrap/wrap_error.h"

namespace {

TEST(DescriptionFile, KeysCommentsAndJarsAreRead) {
    Description description;
    ASSERT_TRUE(parseDescriptionText("\xEF\xBB\xBF# comment\n; another\n\n  main-class =  org.example.Main  \r\n"
                                     "jar = a.jar\njar=lib/b.jar\njvm-options = -Da=\"x y\" -Xmx1g\nclass-path =\n",
                                     "app.ini", &description))
        << wrapErrorText();
    EXPECT_EQ(description.values["main-class"].value, "org.example.Main");
    EXPECT_EQ(description.values["main-class"].origin.line, 4);
    EXPECT_EQ(description.values["jvm-options"].value, "-Da=\"x y\" -Xmx1g");
    EXPECT_EQ(description.values["class-path"].value, "");
    // Each 'jar =' line adds to description.jars instead of being stored in values, so repeating
    // it is not a 'set twice' error.
    ASSERT_EQ(description.jars.size(), 2u);
    EXPECT_EQ(description.jars[1].value, "lib/b.jar");
    EXPECT_EQ(description.jars[1].origin.line, 6);
}

// Each error has the form 'file:line: key: message'. A repeated key names the line where it was
// first set, and a section header or a line without '=' fails without a key part.
TEST(DescriptionFile, BadLinesNameFileLineAndKey) {
    struct Case { const char* text; const char* error; };
    const Case cases[] = {
        {"main-class = A\ncolour = blue\n", "app.ini:2: colour: unknown key (see kestrel-wrap --help)"},
        {"main-class = A\n\nmain-class = B\n", "app.ini:3: main-class: set twice (first at line 1)"},
        {"[application]\n", "app.ini:1: expected 'key = value'"},
        {"just words\n", "app.ini:1: expected 'key = value'"},
    };
    // clearWrapError runs for each case so the text compared belongs to that case alone.
    for (const Case& c : cases) {
        Description description;
        clearWrapError();
        EXPECT_FALSE(parseDescriptionText(c.text, "app.ini", &description)) << c.text;
        EXPECT_EQ(wrapErrorText(), c.error);
    }
}

// A flag replaces the file's value, and its origin then reads as the flag, not as a file line.
// With the third argument true, a jar flag replaces the jar list read from the file; with false it
// is appended. So a.jar is dropped and x.jar comes before y.jar.
TEST(DescriptionFlags, FlagsWinAndJarFlagsReplaceTheFileList) {
    Description description;
    ASSERT_TRUE(parseDescriptionText("priority = 1\njar = a.jar\n", "app.ini", &description));
    ASSERT_TRUE(applyFlag("priority", "5", true, &description));
    ASSERT_TRUE(applyFlag("jar", "x.jar", true, &description));
    ASSERT_TRUE(applyFlag("jar", "y.jar", false, &description));
    EXPECT_EQ(description.values["priority"].value, "5");
    EXPECT_EQ(describeOrigin(description.values["priority"].origin), "--priority");
    ASSERT_EQ(description.jars.size(), 2u);
    EXPECT_EQ(description.jars[0].value, "x.jar");
    clearWrapError();
    // An unknown flag is reported with its '--' name and without a file or line prefix.
    EXPECT_FALSE(applyFlag("colour", "blue", false, &description));
    EXPECT_EQ(wrapErrorText(), "--colour: unknown option (see kestrel-wrap --help)");
}

// One normalizeValue case. A null stored means the value must be refused, and error is then the
// text expected after the 'file:line: key: ' prefix.
struct ValueCase {
    const char* key;
    const char* value;
    const char* stored;  // null: refused with error
    const char* error;
};

// Covers each kind of value. Booleans are stored as 1 or 0, and numbers must lie within their
// key's range. Java versions are stored in hex, with the major number in the high 16 bits and the
// minor in the low 16. A bare 17 is read as 1.17 and gives 0x00010011, while 9.0 gives 0x00090000.
// Class names may be written with '/' and are stored with '.'. Messages allow only %s and %%, each
// with its own %s limit. Download addresses must be http or https with a host.
const ValueCase valueCases[] = {
    {"allow-multiple-instances", "true", "1", nullptr},
    {"allow-multiple-instances", "off", "0", nullptr},
    {"allow-multiple-instances", "maybe", nullptr, "'maybe' is not a boolean (use true or false)"},
    {"extract-location", "0", "0", nullptr},
    {"extract-location", "2", "2", nullptr},
    {"extract-location", "3", nullptr, "3 is out of range (0 to 2)"},
    {"extract-location", "-1", nullptr, "-1 is out of range (0 to 2)"},
    {"priority", "5", "5", nullptr},
    {"priority", "6", nullptr, "6 is out of range (0 to 5)"},
    {"priority", "high", nullptr, "'high' is not a number"},
    {"splash-seconds", "12x", nullptr, "'12x' is not a number"},
    {"splash-seconds", "", nullptr, "'' is not a number"},
    {"splash-seconds", "99999999999", nullptr, "'99999999999' is not a number"},
    {"min-java-version", "1.8", "0x00010008", nullptr},
    {"min-java-version", "0x00010006", "0x00010006", nullptr},
    {"min-java-version", "9.0", "0x00090000", nullptr},
    {"min-java-version", "1.16", nullptr, "'1.16' is not a Java version (use 17, 1.8 or 0x00010008)"},
    {"min-java-version", "17", "0x00010011", nullptr},
    {"min-java-version", "8", "0x00010008", nullptr},
    {"min-java-version", "1", nullptr, "'1' is not a Java version (use 17, 1.8 or 0x00010008)"},
    {"max-java-version", "21", "0x00010015", nullptr},
    {"max-java-version", "", "", nullptr},
    {"max-java-version", "latest", nullptr, "'latest' is not a Java version (use 17, 1.8 or 0x00010008)"},
    {"min-java-version", "0x", nullptr, "'0x' is not a Java version (use 17, 1.8 or 0x00010008)"},
    {"min-java-version", "eleven", nullptr, "'eleven' is not a Java version (use 17, 1.8 or 0x00010008)"},
    {"jre-search-order", "201", "201", nullptr},
    {"jre-search-order", "0867", "0867", nullptr},
    {"jre-search-order", "2a", nullptr, "'2a' is not a search order (digits 0 to 9)"},
    {"main-class", "org.example.Main", "org.example.Main", nullptr},
    {"main-class", "org/example/Main$Inner", "org.example.Main$Inner", nullptr},
    {"main-class", "org.example.", nullptr, "'org.example.' is not a Java class name"},
    {"main-class", "Main Class", nullptr, "'Main Class' is not a Java class name"},
    {"message-file-access", "Datei nicht lesbar: %s (100%%)", "Datei nicht lesbar: %s (100%%)", nullptr},
    {"message-file-access", "%s und %s", nullptr, "this message takes at most one %s"},
    {"message-file-access", "%d", nullptr, "only %s and %% may appear in a message"},
    {"message-no-java", "Kein Java: %s", nullptr, "this message takes no %s"},
    {"jvm-options", "-Dx=%s", "-Dx=%s", nullptr},
    {"service-restart-on-failure", "yes", "1", nullptr},
    {"service-restart-delay", "86400", "86400", nullptr},
    {"service-restart-delay", "86401", nullptr, "86401 is out of range (0 to 86400)"},
    {"service-failure-reset", "-5", nullptr, "-5 is out of range (0 to 31536000)"},
    {"service-delayed-auto-start", "later", nullptr, "'later' is not a boolean (use true or false)"},
    {"unicode", "yes", "1", nullptr},
    {"application-id", "orders-2.x_eu", "orders-2.x_eu", nullptr},
    {"application-id", "", "", nullptr},
    {"application-id", "a b", nullptr,
     "'a b' is not an application id (up to 32 letters, digits, '.', '-' and '_')"},
    {"application-id", "billing\\eu", nullptr,
     "'billing\\eu' is not an application id (up to 32 letters, digits, '.', '-' and '_')"},
    {"application-id", "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", nullptr,
     "'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx' is not an application id (up to 32 letters, digits, '.', '-' and '_')"},
    {"download-url", "https://adoptium.net/temurin/releases/?os=windows&arch=x64",
     "https://adoptium.net/temurin/releases/?os=windows&arch=x64", nullptr},
    {"download-url", "http://intranet.example:8080/java", "http://intranet.example:8080/java", nullptr},
    {"download-url", "", "", nullptr},
    {"download-url", "file:///C:/Windows/System32/calc.exe", nullptr,
     "'file:///C:/Windows/System32/calc.exe' is not an http:// or https:// address with a host"},
    {"download-url", "javascript:alert(1)", nullptr, "'javascript:alert(1)' is not an http:// or https:// address with a host"},
    {"download-url", "https://", nullptr, "'https://' is not an http:// or https:// address with a host"},
    {"download-url", "adoptium.net", nullptr, "'adoptium.net' is not an http:// or https:// address with a host"},
    {"download-url", "https://a.example/\" x", nullptr,
     "'https://a.example/\" x' is not an http:// or https:// address with a host"},
    {"message-java-needed", "Diese Anwendung braucht %s.", "Diese Anwendung braucht %s.", nullptr},
    {"message-download-offer", "%s %s", nullptr, "this message takes at most one %s"},
    {"class-data-sharing", "auto", "auto", nullptr},
    {"class-data-sharing", "off", "off", nullptr},
    {"class-data-sharing", "on", nullptr, "'on' is neither auto nor off"},
    {"class-data-sharing", "", nullptr, "'' is neither auto nor off"},
};

TEST(DescriptionValues, EachKindIsCheckedAndStoredAsTheLauncherReadsIt) {
    for (const ValueCase& c : valueCases) {
        const KeyInfo* key = findKey(c.key);
        ASSERT_NE(key, nullptr) << c.key;
        Setting setting{c.value, Origin{"app.ini", 3, c.key}};
        std::string stored;
        clearWrapError();
        bool ok = normalizeValue(*key, setting, &stored);
        // Success is compared against whether the table gives a stored form, so an unexpected
        // acceptance also fails the test.
        EXPECT_EQ(ok, c.stored != nullptr) << c.key << " = " << c.value;
        if (ok) {
            EXPECT_EQ(stored, c.stored) << c.key;
        } else {
            EXPECT_EQ(wrapErrorText(), std::string("app.ini:3: ") + c.key + ": " + c.error);
        }
    }
}

// Every id in this list, together with each step of 16 from 1024 to 2032, must belong to exactly
// one entry in descriptionKeys(). A missing entry counts 0 and a duplicate counts 2, and the id is
// printed on failure.
TEST(DescriptionKeys, EveryConfigurationAndMessageIdHasOneKey) {
    std::vector<int> ids = {2048, 2064, 2112, 2128, 2144, 2176, 2240, 2304, 2320, 2384};
    for (int id = 1024; id <= 2032; id += 16) ids.push_back(id);
    for (int id : ids) {
        int keys = 0;
        for (const KeyInfo& key : descriptionKeys()) keys += key.id == id ? 1 : 0;
        EXPECT_EQ(keys, 1) << id;
    }
}

// resolvePath joins a relative value to baseDirectory, so lib/a.jar becomes apps/demo/lib/a.jar.
// An absolute path is kept as given. A Setting whose origin has an empty file name, as a flag's
// does, is also left unchanged.
TEST(DescriptionPaths, FilePathsAreRelativeToTheDescription) {
    Description description;
    description.baseDirectory = "apps/demo/";
    EXPECT_EQ(resolvePath(description, Setting{"lib/a.jar", Origin{"apps/demo/app.ini", 1, "jar"}}), "apps/demo/lib/a.jar");
    EXPECT_EQ(resolvePath(description, Setting{"/opt/a.jar", Origin{"apps/demo/app.ini", 1, "jar"}}), "/opt/a.jar");
    EXPECT_EQ(resolvePath(description, Setting{"lib/a.jar", Origin{"", 0, "jar"}}), "lib/a.jar");
}

} // namespace
