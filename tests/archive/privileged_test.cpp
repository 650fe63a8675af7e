// Privileged starts of a launcher that carries JAR files: the rig runs this
// program with the elevated token, so every copy of the privileged fixture it
// starts is a privileged start. The fixture finds its main class only in the
// JAR it extracts; the class ends the VM with exit code 3, a planted one with
// 7, so the exit code tells whose classes ran.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "archive_test_support.h"
#include "util/local_app_data_win.h"

namespace {

const char appClassEntry[] = "org/kestrel/archive/App.class";
const char writeFailure[] = "Error writing to file/directory: ";

std::string appJar(const char* exitCode) {
    return storedJar({{appClassEntry, std::string("standin-class org/kestrel/archive/App\nexit ") + exitCode + "\n"}});
}

const std::vector<TestEntry>& carriedEntries() {
    static const std::vector<TestEntry> entries = {
        {"\\KLV.jar", 0x01D9A1B289ABCDEFull, "KLV content"},
        {"\\app.jar", 0x01DA00000000AAAAull, appJar("3")},
        {"\\lib.jar", 0x01DA00000000BBBBull, patternBytes(256 * 1024, 2)},
    };
    return entries;
}

const TestEntry& carriedApp() {
    return carriedEntries()[1];
}

constexpr DWORD ownClassesRan = 3;
constexpr DWORD plantedClassesRan = 7;

struct Launch {
    DWORD exitCode;
    std::vector<std::string> messages;
    std::string trace;
};

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// A copy of the privileged fixture carrying carriedEntries, and the
// per-machine folder it extracts to, emptied before and after.
class MachineFolder : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(copy_.copied());
        ASSERT_TRUE(copy_.replaceArchive(buildArchive(carriedEntries())));
        char base[MAX_PATH];
        DWORD error = ERROR_SUCCESS;
        ASSERT_TRUE(programDataFolder(base, sizeof base, &error));
        folder_ = std::string(base) + "\\Kestrel\\jars\\" + copy_.configuration(1200) + "-" + copy_.configuration(2032);
        ASSERT_TRUE(removeWithoutFollowing(folder_));
        ASSERT_TRUE(removeWithoutFollowing(folder_ + ".aside"));
    }

    void TearDown() override {
        removeWithoutFollowing(folder_);
        removeWithoutFollowing(folder_ + ".aside");
    }

    // The entry's path as extraction names it: two backslashes before the name.
    std::string pathOf(const TestEntry& entry) const { return folder_ + "\\" + entry.name; }

    Launch launch(const std::string& arguments = "") const {
        Launch result;
        ScratchDirectory traces;
        SetEnvironmentVariableA("KESTREL_STANDIN_TRACE", (traces / "trace.txt").c_str());
        result.exitCode = copy_.run(arguments, &result.messages);
        SetEnvironmentVariableA("KESTREL_STANDIN_TRACE", nullptr);
        result.trace = readFile(traces / "trace.txt");
        return result;
    }

    void expectOwnClassesRan(const Launch& run) const {
        EXPECT_EQ(run.exitCode, ownClassesRan);
        EXPECT_EQ(run.messages, std::vector<std::string>{});
        // The VM names the JAR with one backslash before its name.
        EXPECT_NE(run.trace.find(folder_ + carriedApp().name + "!/" + appClassEntry), std::string::npos) << run.trace;
        for (const TestEntry& entry : carriedEntries()) {
            EXPECT_TRUE(readFile(pathOf(entry)) == entry.content) << entry.name;
        }
    }

    void expectRefusedNaming(const Launch& run, const std::string& path) const {
        EXPECT_EQ(run.exitCode, 0u);
        ASSERT_EQ(run.messages.size(), 1u);
        EXPECT_TRUE(startsWith(run.messages[0], writeFailure + path + "\n\nReason: ")) << run.messages[0];
        EXPECT_EQ(run.trace.find("main-begin"), std::string::npos) << run.trace;
    }

    ProgramCopy copy_{"kestrel_archive_launcher_privileged"};
    std::string folder_;
};

// Wherever extract-location points (here: beside the executable, in a folder
// its user may change), the files go to the per-machine folder, and the next
// start runs on them again.
TEST_F(MachineFolder, APrivilegedStartExtractsThereAndRunsItsOwnClasses) {
    expectOwnClassesRan(launch());
    EXPECT_EQ(listDirectory(copy_.directory()), std::vector<std::string>{"kestrel-archive-app.exe"});
    expectOwnClassesRan(launch());
}

// What a user could leave where a privileged start extracts before it comes:
// the application runs its own classes, or the start is refused and names
// the path; never the planted content.
TEST_F(MachineFolder, PlantedContentNeverRuns) {
    for (const std::string& level : {folder_.substr(0, folder_.rfind("\\jars\\")), folder_.substr(0, folder_.rfind('\\')), folder_}) {
        ASSERT_TRUE(CreateDirectoryA(level.c_str(), nullptr) || directoryExists(level)) << level;
    }
    std::string app = pathOf(carriedApp());

    // Same size and last-write time, other bytes.
    std::string planted = appJar("7");
    ASSERT_EQ(planted.size(), carriedApp().content.size());
    writeFile(app, planted);
    setLastWriteTime(app, carriedApp().time);
    expectOwnClassesRan(launch());

    // A folder of the JAR's name, with the planted class inside: a VM reads
    // classes from a folder whatever its name.
    ASSERT_TRUE(removeWithoutFollowing(app));
    ASSERT_TRUE(CreateDirectoryA(app.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA((app + "\\org").c_str(), nullptr));
    expectRefusedNaming(launch(), app);
    EXPECT_TRUE(directoryExists(app));

    // The planted JAR held open without sharing, so it can't be replaced.
    ASSERT_TRUE(removeWithoutFollowing(app));
    writeFile(app, planted);
    {
        ChildProcess holder("\"" + helperPath() + "\" hold \"" + app + "\"");
        ASSERT_TRUE(holdFileInHelper(&holder, app));
        expectRefusedNaming(launch(), app);
        holder.terminate();
    }
    EXPECT_EQ(readFile(app), planted);
    expectOwnClassesRan(launch());

    // A link of the JAR's name to the planted JAR elsewhere.
    ScratchDirectory elsewhere;
    writeFile(elsewhere / "app.jar", planted);
    ASSERT_TRUE(removeWithoutFollowing(app));
    ASSERT_TRUE(plantLink(app, elsewhere / "app.jar"));
    Launch linked = launch();
    EXPECT_NE(linked.exitCode, plantedClassesRan);
    if (linked.exitCode == ownClassesRan) {
        expectOwnClassesRan(linked);
    } else {
        expectRefusedNaming(linked, app);
    }
    EXPECT_EQ(readFile(elsewhere / "app.jar"), planted);
}

// The clean-up of a privileged start finds the same folder and removes it.
TEST_F(MachineFolder, TheCleanupRemovesTheFolder) {
    expectOwnClassesRan(launch());
    EXPECT_EQ(copy_.run("-ksremovetemporaryjarfiles 0"), 0u);
    EXPECT_FALSE(directoryExists(folder_));
}

// The folder swapped for a link after the files were extracted: the
// clean-up deletes nothing the link leads to.
TEST_F(MachineFolder, TheCleanupNeverFollowsAFolderSwappedForALink) {
    expectOwnClassesRan(launch());
    ScratchDirectory target;
    for (const TestEntry& entry : carriedEntries()) writeFile(target.path() + entry.name, "mine");
    ASSERT_TRUE(moveAside(folder_, folder_ + ".aside"));
    ASSERT_TRUE(plantLink(folder_, target.path()));
    EXPECT_EQ(copy_.run("-ksremovetemporaryjarfiles 0"), 0u);
    for (const TestEntry& entry : carriedEntries()) EXPECT_EQ(readFile(target.path() + entry.name), "mine") << entry.name;
}

} // namespace
