/*
 * Tests the service rules. Slot one's switch selects install, uninstall or service mode, and the
 * slots after it override the configured name, description and start type. Further tests cover
 * which names and values are accepted, how the service command line is built and read back through
 * splitArguments, how dependency lists are encoded, and how recovery settings are bounded. Command
 * lines are given as start-up holds them, with slot 0 left null, so CommandLine builds that layout
 * before each call.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "service/service_rules.h"
#include "util/split_arguments.h"

namespace {

// The switch texts passed to every call; a slot has to match one of them exactly.
constexpr char installSwitch[] = "-install";
constexpr char uninstallSwitch[] = "-uninstall";
constexpr char serviceSwitch[] = "-startlauncherinservicemode";

// A command line as start-up holds it: slot 0 reserved, then the arguments.
struct CommandLine {
    // Each slot points into its string's own buffer, so texts must not change after construction.
    // count includes the null slot, so {"-install"} gives 2.
    explicit CommandLine(std::vector<std::string> arguments) : texts(std::move(arguments)) {
        slots.push_back(nullptr);
        for (std::string& text : texts) slots.push_back(&text[0]);
    }
    int count() const { return static_cast<int>(slots.size()); }
    std::vector<std::string> texts;
    std::vector<char*> slots;
};

ServiceSwitch switchOf(std::vector<std::string> arguments) {
    CommandLine line(std::move(arguments));
    return serviceSwitchOf(line.count(), line.slots.data(), installSwitch, uninstallSwitch, serviceSwitch);
}

TEST(ServiceSwitches, OnlySlotOneExactlyEqualToASwitchCounts) {
    struct Case {
        std::vector<std::string> arguments;
        ServiceSwitch expected;
    } cases[] = {
        {{}, ServiceSwitch::none},
        {{"-install"}, ServiceSwitch::install},
        {{"-install", "N", "D", "0"}, ServiceSwitch::install},
        {{"-uninstall"}, ServiceSwitch::uninstall},
        {{"-startlauncherinservicemode"}, ServiceSwitch::service},
        {{"-Install"}, ServiceSwitch::none},
        {{"-install "}, ServiceSwitch::none},
        {{"-installx"}, ServiceSwitch::none},
        {{"-instal"}, ServiceSwitch::none},
        {{""}, ServiceSwitch::none},
        {{"app", "-install"}, ServiceSwitch::none},
    };
    // Slot one has to equal a switch in case and length, and a switch in any later slot is
    // ignored.
    for (const Case& test : cases) {
        EXPECT_EQ(switchOf(test.arguments), test.expected) << testing::PrintToString(test.arguments);
    }
}

TEST(ServiceSwitches, ValuesComeFromTheSlotsThatExist) {
    char configuredName[] = "Configured";
    char configuredDescription[] = "Configured description";
    struct Case {
        std::vector<std::string> arguments;
        bool allValues;
        const char* name;
        const char* description;
        bool manualStart;
    } cases[] = {
        {{"-install"}, true, "Configured", "Configured description", false},
        {{"-install", "N"}, true, "N", "Configured description", false},
        {{"-install", "N", "D"}, true, "N", "D", false},
        {{"-install", "N", "D", "0"}, true, "N", "D", true},
        {{"-install", "N", "D", "1"}, true, "N", "D", false},
        {{"-install", "N", "D", "07"}, true, "N", "D", false},
        {{"-install", "N", "D", "demand"}, true, "N", "D", true},
        {{"-install", "N", ""}, true, "N", "", false},
        {{"-uninstall", "N", "D", "0"}, false, "N", "Configured description", false},
    };
    // Values start as the configured ones. Slot two replaces the name, slot three the description
    // and slot four the start type. A start value of exactly "0" or "demand" means manual start,
    // while "1" or "07" leave it automatic. With allValues false only the name is taken, so the
    // uninstall case keeps the configured description.
    for (const Case& test : cases) {
        CommandLine line(test.arguments);
        ServiceValues values{configuredName, configuredDescription, false};
        takeServiceValues(line.count(), line.slots.data(), test.allValues, &values);
        std::string where = testing::PrintToString(test.arguments);
        EXPECT_STREQ(values.name, test.name) << where;
        EXPECT_STREQ(values.description, test.description) << where;
        EXPECT_EQ(values.manualStart, test.manualStart) << where;
    }
}

TEST(ServiceValuesCheck, NamesTheServiceManagerCannotHoldAndQuotesAreRefused) {
    std::string longest(256, 'n');
    std::string tooLong(257, 'n');
    struct Case {
        std::string name;
        bool usable;
    } names[] = {
        {"Kestrel", true}, {"My Service 2", true}, {longest, true}, {"", false},
        {tooLong, false},  {"a/b", false},         {"a\\b", false}, {"\\", false},
    };
    // 256 characters is the longest accepted name and 257 is refused, as are an empty name and any
    // slash or backslash.
    for (const Case& test : names) EXPECT_EQ(isServiceNameUsable(test.name.c_str()), test.usable) << test.name;

    // A value is quotable unless it contains a double quote, which would close its quoted item
    // early and let the rest read as new arguments.
    EXPECT_TRUE(isQuotableValue(""));
    EXPECT_TRUE(isQuotableValue("a description, 100% \\ plain"));
    EXPECT_FALSE(isQuotableValue("\""));
    EXPECT_FALSE(isQuotableValue("N\" -evil \"x"));
}

// The buffer starts full of 'x', so returning buffer.data() as a string proves a terminator was
// written; success is expected.
std::string commandLine(const char* path, const ServiceValues* values, size_t size = 4096) {
    std::vector<char> buffer(size, 'x');
    EXPECT_TRUE(buildServiceCommandLine(buffer.data(), size, path, serviceSwitch, values));
    return buffer.data();
}

TEST(ServiceCommandLine, CarriesThePathTheSwitchAndWithValuesAllFourItems) {
    constexpr char path[] = "C:\\Program Files\\App\\app.exe";
    // Without values only the quoted path and the switch appear. With values the quoted name and
    // description follow, then 0 for manual start or 1 for automatic.
    EXPECT_EQ(commandLine(path, nullptr), "\"C:\\Program Files\\App\\app.exe\" -startlauncherinservicemode");
    char name[] = "N";
    char description[] = "The D service";
    ServiceValues demand{name, description, true};
    EXPECT_EQ(commandLine(path, &demand),
              "\"C:\\Program Files\\App\\app.exe\" -startlauncherinservicemode \"N\" \"The D service\" 0");
    ServiceValues automatic{name, description, false};
    EXPECT_EQ(commandLine(path, &automatic),
              "\"C:\\Program Files\\App\\app.exe\" -startlauncherinservicemode \"N\" \"The D service\" 1");
}

// The service process splits its command line with start-up's rules and reads
// the values back as the install switch did.
TEST(ServiceCommandLine, TheServiceProcessReadsBackWhatWasInstalled) {
    struct Case {
        const char* name;
        const char* description;
        bool manualStart;
    } cases[] = {
        {"N", "D", true},
        {"My Service", "two  spaces and a tab\there", false},
        {"N", "", true},
        {"trailing\\", "back\\slash\\", false},
        {"100%", "%s %d", true},
    };
    for (const Case& test : cases) {
        std::string name = test.name;
        std::string description = test.description;
        ServiceValues installed{&name[0], &description[0], test.manualStart};
        std::string line = commandLine("C:\\app\\app.exe", &installed);
        // Starts just past the path's closing quote and its space, so the tail begins at the
        // switch.
        std::string tail = line.substr(line.find("\" ") + 2);

        int count = 0;
        char** vector = nullptr;
        // true reserves a null slot 0, putting the switch in slot one as serviceSwitchOf and
        // takeServiceValues expect; the five slots are null, switch, name, description and start
        // value.
        splitArguments(tail.c_str(), &count, &vector, true);
        char unset[] = "unset";
        // read starts with values unlike each case's, so a value not taken back shows up as a
        // mismatch.
        ServiceValues read{unset, unset, !test.manualStart};
        ASSERT_EQ(serviceSwitchOf(count, vector, installSwitch, uninstallSwitch, serviceSwitch), ServiceSwitch::service)
            << line;
        takeServiceValues(count, vector, true, &read);
        EXPECT_STREQ(read.name, test.name) << line;
        EXPECT_STREQ(read.description, test.description) << line;
        EXPECT_EQ(read.manualStart, test.manualStart) << line;
        EXPECT_EQ(count, 5) << line;
        // Frees every slot, the null one included, then the array itself.
        for (int i = 0; i < count; ++i) free(vector[i]);
        free(vector);
    }
}

TEST(ServiceCommandLine, ATextThatDoesNotFitIsRefusedNotCut) {
    constexpr char path[] = "C:\\app.exe";
    // exact is the whole line: a buffer of its length plus one holds it, and one byte less is
    // refused.
    std::string exact = "\"C:\\app.exe\" -startlauncherinservicemode";
    std::vector<char> buffer(exact.size() + 1);
    EXPECT_TRUE(buildServiceCommandLine(buffer.data(), buffer.size(), path, serviceSwitch, nullptr));
    EXPECT_EQ(std::string(buffer.data()), exact);
    EXPECT_FALSE(buildServiceCommandLine(buffer.data(), buffer.size() - 1, path, serviceSwitch, nullptr));

    // A 5000-character description cannot fit in 4096 bytes, so the build must fail rather than
    // truncate.
    std::string description(5000, 'd');
    char name[] = "N";
    ServiceValues values{name, &description[0], false};
    std::vector<char> small(4096);
    EXPECT_FALSE(buildServiceCommandLine(small.data(), small.size(), path, serviceSwitch, &values));
}

// Sizes the buffer with dependencyListSize, checks that the list ends with two NULs, and reads
// NUL-separated names until the empty item.
std::vector<std::string> dependencies(const char* text) {
    std::vector<char> list(dependencyListSize(text), 'x');
    buildDependencyList(text, list.data());
    EXPECT_EQ(list[list.size() - 1], '\0') << text;
    EXPECT_EQ(list[list.size() - 2], '\0') << text;
    std::vector<std::string> names;
    for (const char* item = list.data(); *item != '\0'; item += strlen(item) + 1) names.emplace_back(item);
    return names;
}

TEST(ServiceDependencies, SemicolonsSeparateAndAnEmptyItemEndsTheList) {
    struct Case {
        const char* text;
        std::vector<std::string> expected;
    } cases[] = {
        {"a;b", {"a", "b"}},
        {"Tcpip", {"Tcpip"}},
        {"a;;b", {"a"}},
        {"a;b;", {"a", "b"}},
        {";a", {}},
        {"+Group;Svc", {"+Group", "Svc"}},
        {"", {}},
    };
    // An empty item ends the list, so "a;;b" yields only a and ";a" yields nothing; a trailing
    // semicolon adds no item.
    for (const Case& test : cases) EXPECT_EQ(dependencies(test.text), test.expected) << test.text;
}

TEST(ServiceRecoverySettings, OffByDefaultBoundedAndDelayedOnlyForAutomaticStart) {
    struct Case {
        const char* what;
        bool restart;
        int delaySeconds;
        int resetSeconds;
        bool delayed;
        bool manualStart;
        ServiceRecovery expected;
    } cases[] = {
        {"shipped values", false, 60, 86400, false, false, {false, 0, 0, false}},
        {"restart", true, 60, 86400, false, true, {true, 60000, 86400, false}},
        {"restart at once", true, 0, 0, false, true, {true, 0, 0, false}},
        {"negative settings", true, -1, -86400, false, true, {true, 0, 0, false}},
        {"delay beyond a day", true, 2000000000, 86400, false, true, {true, 86400000, 86400, false}},
        {"period beyond a year", true, 1, 2000000000, false, true, {true, 1000, 31536000, false}},
        {"delayed automatic start", false, 60, 86400, true, false, {false, 0, 0, true}},
        {"delayed demand start", false, 60, 86400, true, true, {false, 0, 0, false}},
    };
    // With restart off, delay and period are 0 whatever the inputs. Negative values become 0. The
    // delay turns seconds into milliseconds, so 60 gives 60000, and is capped at a day (86400000
    // ms). The reset period is capped at a year (31536000 s). A delayed start is kept only for
    // automatic start.
    for (const Case& c : cases) {
        ServiceRecovery recovery = serviceRecovery(c.restart, c.delaySeconds, c.resetSeconds, c.delayed, c.manualStart);
        EXPECT_EQ(recovery.restart, c.expected.restart) << c.what;
        EXPECT_EQ(recovery.restartDelayMs, c.expected.restartDelayMs) << c.what;
        EXPECT_EQ(recovery.resetPeriodSeconds, c.expected.resetPeriodSeconds) << c.what;
        EXPECT_EQ(recovery.delayedAutoStart, c.expected.delayedAutoStart) << c.what;
    }
}

} // namespace
