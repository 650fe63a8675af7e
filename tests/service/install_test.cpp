// Installing and removing as a user does (app.exe -install / -uninstall),
// read back from the service manager and the registry.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "tests/e2e/e2e_support.h"
#include "tests/probe/window_probe.h"
#include "tests/service/service_support.h"

namespace {

using service::readValue;
using service::systemText;
using service::withoutLineBreak;

// Every ImagePath the tests expect ends with this switch after one space; the command-line cases
// append the quoted name, quoted description and start digit after it.
constexpr char serviceSwitch[] = "-startlauncherinservicemode";

// The expected ImagePath holds the fixture's path inside double quotes, so a path with spaces
// stays one item before the switch.
std::string quotedPath(const char* fixture) {
    return "\"" + e2e::fixturePath(fixture) + "\"";
}

TEST(Install, WritesTheEntryItsEventSourceAndDescriptionThenRemovesTheEntry) {
    std::string name = service::nameOf("Installs");
    // Declared before the first install so that it outlives every step below, including the
    // failing ones.
    service::Cleanup cleanup(name);
    // The words after -install are ignored here: the name reported is still the one from
    // nameOf("Installs"), and the install succeeds.
    EXPECT_EQ(service::switchBox("installs", "-install extra ignored", "Information"), "Service installed: " + name);

    std::string key = service::serviceKey(name);
    std::string imagePath = quotedPath("installs") + " " + serviceSwitch;
    EXPECT_EQ(readValue(key, "ImagePath").data, imagePath);
    EXPECT_EQ(readValue(key, "DisplayName").data, name);
    EXPECT_EQ(readValue(key, "Start").number, static_cast<DWORD>(SERVICE_AUTO_START));
    // This fixture expects the interactive flag combined with own-process; plain_entry below
    // expects own-process alone, so the fixture decides the flag.
    EXPECT_EQ(readValue(key, "Type").number, static_cast<DWORD>(SERVICE_WIN32_OWN_PROCESS | SERVICE_INTERACTIVE_PROCESS));
    EXPECT_EQ(readValue(key, "ObjectName").data, "LocalSystem");
    // Wine 8 keeps only the first item intact: the rest of its stored list is
    // stray memory and QueryServiceConfigA gives none (the list itself is
    // proved natively).
    service::Value dependencies = readValue(key, "DependOnService");
    EXPECT_EQ(dependencies.type, static_cast<DWORD>(REG_MULTI_SZ));
    // Twelve bytes are "KestrelDepA" (11 characters) plus its terminating NUL; the length-taking
    // string constructor keeps that embedded NUL, which a plain literal would end before.
    EXPECT_EQ(dependencies.data.substr(0, 12), std::string("KestrelDepA\0", 12));
    service::Value description = readValue(key, "Description");
    EXPECT_EQ(description.type, static_cast<DWORD>(REG_EXPAND_SZ));
    // Stored as REG_EXPAND_SZ and read back raw, so the percent sign in "100%" comes back just as
    // written.
    EXPECT_EQ(description.data, "A test service, 100% quiet");

    std::string source = service::eventSourceKey(name);
    service::Value messageFile = readValue(source, "EventMessageFile");
    EXPECT_EQ(messageFile.type, static_cast<DWORD>(REG_EXPAND_SZ));
    EXPECT_EQ(messageFile.data, e2e::fixturePath("installs"));
    service::Value types = readValue(source, "TypesSupported");
    EXPECT_EQ(types.type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(types.number, 7u);

    // A second installation changes nothing.
    EXPECT_EQ(service::switchBox("installs", "-install", "Error"), "Service is already installed: " + name);
    // The refused second install left ImagePath as the first one wrote it.
    EXPECT_EQ(readValue(key, "ImagePath").data, imagePath);

    EXPECT_EQ(service::switchBox("installs", "-uninstall", "Information"), "Service uninstalled: " + name);
    EXPECT_EQ(service::query(name).state, 0u);
    // The event source stays.
    EXPECT_TRUE(readValue(source, "EventMessageFile").found);
    // The second uninstall shows the system's own message for ERROR_SERVICE_DOES_NOT_EXIST; its
    // trailing line break is stripped before comparing.
    EXPECT_EQ(withoutLineBreak(service::switchBox("installs", "-uninstall", "Error")),
              systemText(ERROR_SERVICE_DOES_NOT_EXIST));
}

// An empty description and an empty dependency list leave those values absent rather than written
// empty; the event source still gets TypesSupported.
TEST(Install, AnEmptyDescriptionAndNoDependenciesWriteNeither) {
    std::string name = service::nameOf("PlainEntry");
    service::Cleanup cleanup(name);
    EXPECT_EQ(service::switchBox("plain_entry", "-install", "Information"), "Service installed: " + name);
    std::string key = service::serviceKey(name);
    EXPECT_EQ(readValue(key, "Start").number, static_cast<DWORD>(SERVICE_DEMAND_START));
    EXPECT_EQ(readValue(key, "Type").number, static_cast<DWORD>(SERVICE_WIN32_OWN_PROCESS));
    EXPECT_FALSE(readValue(key, "Description").found);
    EXPECT_FALSE(readValue(key, "DependOnService").found);
    EXPECT_EQ(readValue(service::eventSourceKey(name), "TypesSupported").number, 7u);
}

// With a name, "Cmd D" and 0, the start is demand and ImagePath repeats all three after the
// switch; with only a name, the description and the 1 come from the fixture's configuration,
// giving auto start.
TEST(Install, TheCommandLineNamesTheServiceAndTheServiceCommandLineCarriesAllFour) {
    struct Case {
        std::string arguments;
        std::string name;
        std::string imageTail;
        DWORD start;
        const char* description; // null: none written
    } cases[] = {
        {"-install " + service::nameOf("CmdDemand") + " \"Cmd D\" 0", service::nameOf("CmdDemand"),
         " \"" + service::nameOf("CmdDemand") + "\" \"Cmd D\" 0", SERVICE_DEMAND_START, "Cmd D"},
        {"-install " + service::nameOf("CmdDefaults"), service::nameOf("CmdDefaults"),
         " \"" + service::nameOf("CmdDefaults") + "\" \"Configured description\" 1", SERVICE_AUTO_START,
         "Configured description"},
    };
    // Each case's Cleanup lives only for its own loop pass, so the next case starts with no
    // service of that name.
    for (const Case& test : cases) {
        service::Cleanup cleanup(test.name);
        EXPECT_EQ(service::switchBox("from_command_line", test.arguments, "Information"),
                  "Service installed: " + test.name);
        std::string key = service::serviceKey(test.name);
        EXPECT_EQ(readValue(key, "ImagePath").data,
                  quotedPath("from_command_line") + " " + serviceSwitch + test.imageTail);
        EXPECT_EQ(readValue(key, "Start").number, test.start) << test.arguments;
        EXPECT_EQ(readValue(key, "Description").data, test.description) << test.arguments;
        EXPECT_EQ(service::switchBox("from_command_line", "-uninstall " + test.name, "Information"),
                  "Service uninstalled: " + test.name);
        EXPECT_EQ(service::query(test.name).state, 0u);
    }
    // The fixture's configured name was never installed: the name on the command line took its
    // place.
    EXPECT_EQ(service::query(service::nameOf("FromCommandLine")).state, 0u);
}

TEST(Install, QuotesAndNamesTheServiceManagerCannotHoldAreRefusedBeforeAnythingIsCreated) {
    std::string name = service::nameOf("Quoted");
    struct Case {
        std::string arguments;
        std::string created; // what must not exist afterwards
        std::string box;
    } cases[] = {
        {"-install " + name + "\"x", name + "\"x",
         "A service name or description may not contain a double quote: " + name + "\"x"},
        {"-install " + name + " evil\"-x", name,
         "A service name or description may not contain a double quote: evil\"-x"},
        {"-install " + name + " \"\"\" -evil \"", name,
         "A service name or description may not contain a double quote: \"\" -evil "},
        {"-install Kestrel\\Slashed", "Kestrel\\Slashed",
         "The service manager cannot hold this service name (1 to 256 characters, no / or \\): Kestrel\\Slashed"},
        {"-install \"\"", "",
         "The service manager cannot hold this service name (1 to 256 characters, no / or \\): "},
    };
    // The refused text is the argument after the command line was split: the third case's input
    // reaches the check as "" -evil with a trailing space, and the empty name shows as nothing
    // after the colon.
    for (const Case& test : cases) {
        service::Cleanup cleanup(name);
        EXPECT_EQ(service::switchBox("from_command_line", test.arguments, "Error"), test.box) << test.arguments;
        EXPECT_EQ(service::query(test.created).state, 0u) << test.arguments;
        EXPECT_EQ(service::query(name).state, 0u) << test.arguments;
        // No event source either: the refusal comes before anything is written to the registry.
        EXPECT_FALSE(readValue(service::eventSourceKey(name), "TypesSupported").found) << test.arguments;
    }
}

// The service manager would run the program as LocalSystem: from a folder,
// or as a file, that users who are not administrators may change, the
// install switch refuses, naming it, and creates nothing. Wine gives every
// file the user as owner (an administrator, who installs) and an access list
// from the Unix mode: others' write bit is Everyone's write access.
TEST(Install, AFolderOrExecutableOthersMayChangeIsRefusedAndNothingIsCreated) {
    // The plain_entry fixture is copied into a scratch folder and both are set to 755 through the
    // Linux shell, so neither starts out writable by others.
    std::string name = service::nameOf("PlainEntry");
    service::Cleanup cleanup(name);
    std::string folder = e2e::scratchDirectory("install-location");
    std::string program = folder + "\\plain_entry.exe";
    std::string linuxFolder = probe::linuxPath(folder);
    std::string linuxProgram = probe::linuxPath(program);
    ASSERT_EQ(probe::runLinuxCommand("cp '" + probe::linuxPath(e2e::fixturePath("plain_entry")) + "' '" + linuxProgram +
                                         "' && chmod 755 '" + linuxFolder + "' '" + linuxProgram + "'",
                                     e2e::exitTimeoutMs),
              0);
    // The first case opens the folder to others and expects the folder named; the second closes
    // the folder again, opens the program, and expects the program named.
    struct Case {
        std::string chmod;
        std::string named;
    } cases[] = {
        {"chmod o+w '" + linuxFolder + "'", folder},
        {"chmod o-w '" + linuxFolder + "' && chmod o+w '" + linuxProgram + "'", program},
    };
    for (const Case& test : cases) {
        // The chmods accumulate over the cases, which is why the second case must take back the
        // first case's o+w on the folder.
        ASSERT_EQ(probe::runLinuxCommand(test.chmod, e2e::exitTimeoutMs), 0) << test.chmod;
        EXPECT_EQ(service::switchBoxAt(program, "-install", "Error"),
                  "The service was not installed: users who are not administrators can change " + test.named +
                      ". Move the program to a folder that only administrators can change, such as Program Files, "
                      "and install it from there.");
        EXPECT_EQ(service::query(name).state, 0u) << test.chmod;
        EXPECT_FALSE(readValue(service::eventSourceKey(name), "TypesSupported").found) << test.chmod;
    }
    // Only administrators may change either: installed from there.
    ASSERT_EQ(probe::runLinuxCommand("chmod o-w '" + linuxProgram + "'", e2e::exitTimeoutMs), 0);
    EXPECT_EQ(service::switchBoxAt(program, "-install", "Information"), "Service installed: " + name);
    // ImagePath names the copied program, not the fixture it was copied from.
    EXPECT_EQ(readValue(service::serviceKey(name), "ImagePath").data, "\"" + program + "\" " + serviceSwitch);
}

// Neither a switch in other letters nor any switch without a configured
// service name is a service command: the application starts with it.
TEST(Install, OtherLettersOrNoServiceNameReachTheApplication) {
    // Only the exact lower-case switch is a service command: "-Install" runs the application,
    // which exits 0, and installs nothing.
    e2e::Process otherCase(e2e::fixturePath("installs"), "-Install");
    EXPECT_EQ(otherCase.exitCode(), 0u);
    EXPECT_EQ(service::query(service::nameOf("Installs")).state, 0u);

    // The log is deleted first so that readLog shows only this run.
    DeleteFileA(service::logPath("unnamed").c_str());
    e2e::Process unnamed(e2e::fixturePath("unnamed"), "-install");
    EXPECT_EQ(unnamed.exitCode(), 0u);
    // With no configured service name, -install reaches the application as its one argument.
    EXPECT_EQ(service::readLog("unnamed"), "args=1\r\narg[0]=-install\r\n");
}

} // namespace
