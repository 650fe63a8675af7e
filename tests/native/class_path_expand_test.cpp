/*
 * Tests expandVariables, which replaces %NAME% references in launcher text with values from a
 * lookup, and appendUnquoted, which drops one double quote from each end of a value. Most cases
 * read variables from a fixed table, and one test reads them from the process environment through
 * the default lookup. Every JAVA_HOME reference is filled from the shared global chosenJavaHome
 * rather than from the lookup. The fixture sets that global before each test and clears it
 * afterwards, so the tests do not depend on their order.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "jvm/runtime_discovery.h"
#include "util/expand_variables.h"

namespace {

// A fixed environment for the table below.
const char* tableLookup(const char* name) {
    // Built once on first call. std::map compares names case-sensitively, so JAVA_HOME and
    // java_home are separate entries. Keeping JAVA_HOME in the table shows that expansion ignores
    // it in favour of chosenJavaHome.
    static const std::map<std::string, std::string> environment = {
        {"APPDIR", "C:\\apps\\demo"},
        {"QUOTED", "\"C:\\Program Files\\x\""},
        {"LEADING", "\"C:\\half"},
        {"TRAILING", "C:\\half\""},
        {"QUOTE", "\""},
        {"TWOQUOTES", "\"\""},
        {"INNER", "a\"b"},
        {"EMPTY", ""},
        {"JAVA_HOME", "C:\\from-environment"},
        {"java_home", "C:\\lower-case"},
        {"PERCENT", "%APPDIR%"},
    };
    auto found = environment.find(name);
    // Unknown names give nullptr, which expandVariables treats as unset: "x%UNSET%y" becomes "xy".
    return found != environment.end() ? found->second.c_str() : nullptr;
}

// expandVariables returns a malloc'd string that the caller frees. A null result fails the test
// but is turned into "" so the comparison still runs.
std::string expand(const char* text, VariableLookup lookup = tableLookup) {
    char* expanded = expandVariables(text, chosenJavaHome, lookup);
    EXPECT_NE(expanded, nullptr);
    std::string result = expanded != nullptr ? expanded : "";
    free(expanded);
    return result;
}

struct ExpandVariables : testing::Test {
    // Bounded copy into the global buffer that %JAVA_HOME% expands to.
    void SetUp() override { snprintf(chosenJavaHome, sizeof chosenJavaHome, "%s", "C:\\Java\\jre6"); }
    void TearDown() override { chosenJavaHome[0] = '\0'; }
};

TEST_F(ExpandVariables, Table) {
    struct Case {
        const char* text;
        const char* expanded;
    };
    // Traces: "100%%" holds an empty name that expands to nothing, giving "100". "%APPDIR" has no
    // closing percent, so the sign is dropped and "APPDIR" stays literal. "A%B%C%D" reads B as an
    // unset name, C as literal and drops the last unmatched percent, giving "ACD". Quoted values
    // lose one quote at each end, and inner quotes stay.
    const Case cases[] = {
        {"", ""},
        {"plain -Xmx256m", "plain -Xmx256m"},
        {"%APPDIR%\\lib", "C:\\apps\\demo\\lib"},
        {"a%APPDIR%b%APPDIR%c", "aC:\\apps\\demob" "C:\\apps\\democ"},
        {"%%", ""},
        {"100%%", "100"},
        {"50%", "50"},
        {"a%b", "ab"},
        {"%", ""},
        {"%%%", ""},
        {"%APPDIR", "APPDIR"},
        {"%APPDIR%%APPDIR%", "C:\\apps\\demoC:\\apps\\demo"},
        {"x%UNSET%y", "xy"},
        {"%EMPTY%", ""},
        {"%QUOTED%\\lib", "C:\\Program Files\\x\\lib"},
        {"%LEADING%", "C:\\half"},
        {"%TRAILING%", "C:\\half"},
        {"%QUOTE%", ""},
        {"%TWOQUOTES%", ""},
        {"%INNER%", "a\"b"},
        // Values are not expanded again.
        {"%PERCENT%", "%APPDIR%"},
        // JAVA_HOME comes from the registry, exactly that spelling only.
        {"%JAVA_HOME%\\lib\\tools.jar", "C:\\Java\\jre6\\lib\\tools.jar"},
        {"%java_home%", "C:\\lower-case"},
        {"%JAVA_HOME %", ""},
        {"A%B%C%D", "ACD"},
    };
    // Streaming the input labels whichever case fails.
    for (const Case& c : cases) EXPECT_EQ(expand(c.text), c.expanded) << c.text;
}

TEST_F(ExpandVariables, JavaHomeWithoutRegistryVersionIsEmpty) {
    chosenJavaHome[0] = '\0';
    // With no chosen runtime, %JAVA_HOME% expands to nothing even though the table holds a
    // JAVA_HOME entry.
    EXPECT_EQ(expand("%JAVA_HOME%\\lib\\tools.jar"), "\\lib\\tools.jar");
}

TEST_F(ExpandVariables, NullTextGivesEmptyText) {
    EXPECT_EQ(expand(nullptr), "");
}

TEST_F(ExpandVariables, StartupEnvironmentIsTheDefault) {
    // The third argument 1 overwrites any existing value. The quotes show that values from the
    // environment are unquoted too.
    setenv("KESTREL_EXPAND_TEST", "\"quoted value\"", 1);
    setenv("JAVA_HOME", "/not/the/registry", 1);
    char* expanded = expandVariables("%KESTREL_EXPAND_TEST%|%JAVA_HOME%", chosenJavaHome);
    ASSERT_NE(expanded, nullptr);
    EXPECT_STREQ(expanded, "quoted value|C:\\Java\\jre6");
    free(expanded);
    // Removed so later tests see the environment as it was.
    unsetenv("KESTREL_EXPAND_TEST");
    unsetenv("JAVA_HOME");
}

TEST_F(ExpandVariables, HostileTexts) {
    // Percent signs only: every pair is an empty name.
    EXPECT_EQ(expand(std::string(100000, '%').c_str()), "");
    // An odd count leaves one unmatched percent, which is dropped, so the result is still empty.
    EXPECT_EQ(expand(std::string(100001, '%').c_str()), "");
    std::string mixed;
    // The percents pair off as %a%, so the odd-numbered a's are names and the even-numbered ones
    // are literals: 20000 a's yield 10000.
    for (int i = 0; i < 20000; ++i) mixed += "%a";
    // Every other "a" is a name (unset); the others and the last one are literal.
    EXPECT_EQ(expand(mixed.c_str()), std::string(10000, 'a'));
    // A long name and a long literal.
    std::string longName = "%" + std::string(50000, 'N') + "%" + std::string(100000, 'x');
    // The 50000-character name is unset, so only the 100000 x's remain.
    EXPECT_EQ(expand(longName.c_str()), std::string(100000, 'x'));
    // A name far longer than any environment variable goes to the lookup whole.
    static size_t seenLength;
    // Static because only a captureless lambda converts to the VariableLookup function pointer. It
    // is reset before each use.
    seenLength = 0;
    expand(longName.c_str(), [](const char* name) -> const char* {
        seenLength = strlen(name);
        return nullptr;
    });
    EXPECT_EQ(seenLength, 50000u);
}

TEST(AppendUnquoted, DropsOneQuoteAtEachEnd) {
    struct Case {
        const char* value;
        const char* appended;
    };
    const Case cases[] = {
        {"\"C:\\jdk\"", "C:\\jdk"}, {"\"\"x\"\"", "\"x\""}, {"\"", ""}, {"", ""}, {"plain", "plain"},
    };
    for (const Case& c : cases) {
        GrowableString list{};
        // Starting with "[" gives the buffer content, so even an empty append can be compared.
        appendString(&list, "[");
        EXPECT_TRUE(appendUnquoted(&list, c.value));
        EXPECT_EQ(std::string(list.buffer), std::string("[") + c.appended) << c.value;
        free(list.buffer);
    }
    GrowableString list{};
    EXPECT_TRUE(appendUnquoted(&list, nullptr));
    // A null value appends nothing and allocates nothing, yet still reports success.
    EXPECT_EQ(list.buffer, nullptr);
}

} // namespace
