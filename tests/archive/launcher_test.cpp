// The launcher's own start-up and its cleanup role, run as separate processes
// from copies of the fixture launchers in scratch directories.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "archive_fixture.h"
#include "archive_test_support.h"
#include "archive/cleanup.h"

namespace {

std::vector<std::string> fixtureFileNames() {
    return {"KLV.jar", "derby.jar", "swing-layout-1.0.4.jar"};
}

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

TEST(LauncherArchive, ExtractsAtStartAndLeavesUpToDateFilesOnTheNext) {
    for (const char* fixture : {"kestrel_archive_launcher_here", "kestrel_archive_launcher_sub"}) {
        SCOPED_TRACE(fixture);
        ProgramCopy copy(fixture);
        ASSERT_TRUE(copy.copied());
        bool here = copy.configuration(1104) == "0";
        std::string directory = here ? copy.directory() : copy.subdirectory();
        std::vector<std::string> messages;
        EXPECT_EQ(copy.run("", &messages), 0u);
        EXPECT_TRUE(messages.empty());
        for (const TestEntry& entry : fixtureEntries()) {
            EXPECT_EQ(readFile(directory + entry.name), entry.content) << entry.name;
            EXPECT_EQ(lastWriteTime(directory + entry.name), entry.time) << entry.name;
        }
        std::vector<std::string> expected = here ? fixtureFileNames() : std::vector<std::string>{copy.configuration(1200)};
        expected.push_back("kestrel-archive-app.exe");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(listDirectory(copy.directory()), expected);

        // Same size and time, other bytes: the second start must not write.
        const TestEntry& first = fixtureEntries()[0];
        writeFile(directory + first.name, std::string(first.content.size(), 'x'));
        setLastWriteTime(directory + first.name, first.time);
        EXPECT_EQ(copy.run("", &messages), 0u);
        EXPECT_TRUE(messages.empty());
        EXPECT_EQ(readFile(directory + first.name), std::string(first.content.size(), 'x'));
    }
}

TEST(LauncherArchive, InstallOrUninstallSwitchExtractsNothing) {
    // No service name is configured, so the switches reach the application.
    for (const char* arguments : {"-install", "-uninstall", "-install MyService"}) {
        SCOPED_TRACE(arguments);
        ProgramCopy copy("kestrel_archive_launcher_sub");
        ASSERT_EQ(copy.configuration(1280), "");
        std::vector<std::string> messages;
        EXPECT_EQ(copy.run(arguments, &messages), 0u);
        EXPECT_TRUE(messages.empty());
        EXPECT_EQ(listDirectory(copy.directory()), std::vector<std::string>{"kestrel-archive-app.exe"});
    }
}

TEST(LauncherArchive, CraftedArchivesAreReportedAndWriteNothingOutside) {
    struct Case {
        const char* what;
        std::vector<unsigned char> data;
        std::string message;   // before the path
        const char* named;     // the name shown, or null for the executable
    };
    const std::vector<TestEntry> entries = {{"\\a.jar", 5, "a"}, {"\\..\\evil.jar", 5, "evil"}};
    const Case cases[] = {
        {"unsafe name", buildArchive(entries), "Error writing to file/directory: ", "\\..\\evil.jar"},
        {"count beyond the entries", buildArchive({entries[0]}, 5), "Error accessing file/directory: ", nullptr},
        {"too short for a count", {1, 0}, "Error accessing file/directory: ", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramCopy copy("kestrel_archive_launcher_sub");
        ASSERT_TRUE(copy.replaceArchive(c.data));
        std::vector<std::string> messages;
        EXPECT_EQ(copy.run("", &messages), 0u);
        ASSERT_EQ(messages.size(), 1u);
        std::string named = c.named != nullptr ? c.named : copy.exe();
        EXPECT_TRUE(startsWith(messages[0], c.message + named + "\n\nReason: ")) << messages[0];
        std::vector<std::string> names = listDirectory(copy.directory());
        EXPECT_EQ(std::count(names.begin(), names.end(), "evil.jar"), 0);
        EXPECT_FALSE(fileExists(temporaryDirectory() + "evil.jar"));
    }
}

std::string cleanupArguments(DWORD parentId) {
    return "-ksremovetemporaryjarfiles " + std::to_string(parentId);
}

TEST(LauncherCleanup, WaitsForARunningParentThenDeletes) {
    ProgramCopy copy("kestrel_archive_launcher_sub");
    ASSERT_EQ(copy.run(""), 0u);
    ASSERT_TRUE(directoryExists(copy.subdirectory()));
    ChildProcess parent("\"" + helperPath() + "\" sleep");
    ASSERT_TRUE(parent.started());
    // Started elsewhere, as the parent's current directory may be.
    ChildProcess cleanup(copy.commandLine(cleanupArguments(parent.id())), temporaryDirectory().c_str());
    ASSERT_TRUE(cleanup.started());
    EXPECT_TRUE(cleanup.running(500));
    EXPECT_EQ(listDirectory(copy.subdirectory()).size(), 3u);
    parent.terminate();
    EXPECT_EQ(cleanup.waitForExit(10000), 0u);
    EXPECT_EQ(listDirectory(copy.directory()), std::vector<std::string>{"kestrel-archive-app.exe"});
}

// Process ids are handed out again soon after a process ends (under Wine
// within moments): the cleanup of an ended parent must not wait for whichever
// process took its id after the cleanup had started.
TEST(LauncherCleanup, AProcessYoungerThanTheCleanupIsNotItsParent) {
    ChildProcess younger("\"" + helperPath() + "\" sleep");
    ASSERT_TRUE(younger.started());
    HANDLE opened = openParentProcess(younger.id());
    EXPECT_EQ(opened, nullptr);
    if (opened != nullptr) CloseHandle(opened);
    younger.terminate();

    HANDLE self = openParentProcess(GetCurrentProcessId());
    EXPECT_NE(self, nullptr);
    if (self != nullptr) CloseHandle(self);
}

TEST(LauncherCleanup, DeletesAtOnceWithoutARunningParent) {
    DWORD endedId = 0;
    {
        ChildProcess ended("\"" + helperPath() + "\" no-such-mode");
        ASSERT_TRUE(ended.started());
        ended.waitForExit(10000);
        endedId = ended.id();
    }
    for (const std::string& id : {std::string("0"), std::to_string(endedId), std::string("none")}) {
        SCOPED_TRACE(id);
        ProgramCopy copy("kestrel_archive_launcher_sub");
        ASSERT_EQ(copy.run(""), 0u);
        ASSERT_TRUE(directoryExists(copy.subdirectory()));
        // Well within the 30 s that a wait for a live parent may take.
        ChildProcess cleanup(copy.commandLine("-ksremovetemporaryjarfiles " + id), copy.directory().c_str());
        EXPECT_EQ(cleanup.waitForExit(10000), 0u);
        EXPECT_EQ(listDirectory(copy.directory()), std::vector<std::string>{"kestrel-archive-app.exe"});
    }
}

TEST(LauncherCleanup, NextToTheExecutableLeavesItAndItsDirectory) {
    ProgramCopy copy("kestrel_archive_launcher_here");
    writeFile(copy.directory() + "\\notes.txt", "mine");
    ASSERT_EQ(copy.run(""), 0u);
    ASSERT_TRUE(fileExists(copy.directory() + "\\KLV.jar"));
    // The files next to the executable go, not those of the current directory.
    ScratchDirectory elsewhere;
    writeFile(elsewhere / "KLV.jar", "not extracted");
    EXPECT_EQ(copy.run(cleanupArguments(0), nullptr, elsewhere.path().c_str()), 0u);
    EXPECT_EQ(listDirectory(copy.directory()), (std::vector<std::string>{"kestrel-archive-app.exe", "notes.txt"}));
    EXPECT_EQ(readFile(elsewhere / "KLV.jar"), "not extracted");
}

TEST(LauncherCleanup, NeverDeletesTheExecutableEvenWhenTheArchiveNamesIt) {
    ProgramCopy copy("kestrel_archive_launcher_here");
    ASSERT_TRUE(copy.replaceArchive(buildArchive({{"\\a.jar", 5, "a"}, {"\\KESTREL-Archive-App.EXE", 5, "exe"}})));
    writeFile(copy.directory() + "\\a.jar", "a");
    EXPECT_EQ(copy.run(cleanupArguments(0)), 0u);
    EXPECT_EQ(listDirectory(copy.directory()), std::vector<std::string>{"kestrel-archive-app.exe"});
}

TEST(LauncherCleanup, LeavesFilesThatAreStillOpen) {
    ProgramCopy copy("kestrel_archive_launcher_sub");
    ASSERT_EQ(copy.run(""), 0u);
    std::string held = copy.subdirectory() + "\\KLV.jar";
    ChildProcess holder("\"" + helperPath() + "\" hold \"" + held + "\"");
    ASSERT_TRUE(holdFileInHelper(&holder, held));
    EXPECT_EQ(copy.run(cleanupArguments(0)), 0u);
    holder.terminate();
    EXPECT_EQ(listDirectory(copy.subdirectory()), std::vector<std::string>{"KLV.jar"});
}

// Several instances that end together start a cleanup each. Two for the same
// files, both set off by the same parent's end and going through a list long
// enough for their deletions to meet: each deletes what is left, the
// directory goes once empty, and nothing outside the archive's list is
// touched, so a foreign file in the sub-directory keeps it.
TEST(LauncherCleanup, TwoAtOnceRemoveOnlyTheListedFiles) {
    std::vector<TestEntry> entries;
    for (int i = 0; i < 300; ++i) {
        entries.push_back({"\\lib" + std::to_string(i) + ".jar", 0x01DA000000000000ull + i, std::to_string(i)});
    }
    struct Case {
        const char* fixture;
        bool foreignFileInside;   // in the extraction directory, for location 1
    };
    for (const Case& c : {Case{"kestrel_archive_launcher_sub", false}, Case{"kestrel_archive_launcher_sub", true},
                          Case{"kestrel_archive_launcher_here", false}}) {
        SCOPED_TRACE(std::string(c.fixture) + (c.foreignFileInside ? " with a foreign file inside" : ""));
        ProgramCopy copy(c.fixture);
        ASSERT_TRUE(copy.replaceArchive(buildArchive(entries)));
        ASSERT_EQ(copy.run(""), 0u);
        bool here = copy.configuration(1104) == "0";
        std::string directory = here ? copy.directory() : copy.subdirectory();
        ASSERT_TRUE(fileExists(directory + "\\lib299.jar"));
        writeFile(copy.directory() + "\\notes.txt", "beside the executable");
        if (c.foreignFileInside) writeFile(directory + "\\mine.txt", "in the extraction directory");

        ChildProcess parent("\"" + helperPath() + "\" sleep");
        ASSERT_TRUE(parent.started());
        ChildProcess first(copy.commandLine(cleanupArguments(parent.id())), copy.directory().c_str());
        ChildProcess second(copy.commandLine(cleanupArguments(parent.id())), copy.directory().c_str());
        ASSERT_TRUE(first.started());
        ASSERT_TRUE(second.started());
        EXPECT_TRUE(first.running(500));
        EXPECT_TRUE(second.running(0));
        parent.terminate();
        EXPECT_EQ(first.waitForExit(runTimeoutMs), 0u);
        EXPECT_EQ(second.waitForExit(runTimeoutMs), 0u);

        std::vector<std::string> expected = {"kestrel-archive-app.exe", "notes.txt"};
        if (c.foreignFileInside) {
            expected.push_back(copy.configuration(1200));
            EXPECT_EQ(listDirectory(directory), std::vector<std::string>{"mine.txt"});
            EXPECT_EQ(readFile(directory + "\\mine.txt"), "in the extraction directory");
        }
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(listDirectory(copy.directory()), expected);
        EXPECT_EQ(readFile(copy.directory() + "\\notes.txt"), "beside the executable");
    }
}

// Whoever may change the extraction directory could swap it, or a name in
// it, for a link to someone else's files: the cleanup deletes nothing a link
// leads to.
TEST(LauncherCleanup, NeverDeletesThroughALink) {
    ProgramCopy copy("kestrel_archive_launcher_sub");
    ASSERT_EQ(copy.run(""), 0u);
    ScratchDirectory target;
    for (const TestEntry& entry : fixtureEntries()) writeFile(target.path() + entry.name, "mine");
    auto targetWhole = [&] {
        for (const TestEntry& entry : fixtureEntries()) {
            if (readFile(target.path() + entry.name) != "mine") return false;
        }
        return true;
    };

    // The whole directory.
    ASSERT_TRUE(moveAside(copy.subdirectory(), copy.directory() + "\\aside"));
    ASSERT_TRUE(plantLink(copy.subdirectory(), target.path()));
    EXPECT_EQ(copy.run(cleanupArguments(0)), 0u);
    EXPECT_TRUE(targetWhole());
    ASSERT_TRUE(removeWithoutFollowing(copy.subdirectory()));

    // One name in it; the other files go.
    ASSERT_TRUE(moveAside(copy.directory() + "\\aside", copy.subdirectory()));
    std::string linked = copy.subdirectory() + fixtureEntries()[0].name;
    ASSERT_TRUE(removeWithoutFollowing(linked));
    ASSERT_TRUE(plantLink(linked, target.path() + fixtureEntries()[0].name));
    EXPECT_EQ(copy.run(cleanupArguments(0)), 0u);
    EXPECT_TRUE(targetWhole());
    EXPECT_FALSE(fileExists(copy.subdirectory() + fixtureEntries()[1].name));
    removeWithoutFollowing(copy.subdirectory());
}

TEST(LauncherCleanup, StartedByAnEndingProcessDeletesAfterItEnds) {
    ProgramCopy copy("kestrel_archive_helper", "helper.exe");
    ASSERT_EQ(copy.run("extract"), 0u);
    ASSERT_EQ(listDirectory(copy.subdirectory()).size(), 3u);
    EXPECT_EQ(copy.run("spawn"), 0u);
    EXPECT_TRUE(eventually([&] { return !directoryExists(copy.subdirectory()); }));
    EXPECT_EQ(listDirectory(copy.directory()), std::vector<std::string>{"helper.exe"});
}

} // namespace
