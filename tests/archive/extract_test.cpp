// Extraction in this process: the configuration is set by hand, the archive
// comes from memory or from this executable's own resources, and message
// boxes are caught and pressed.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "archive/extract.h"
#include "archive/file_calls.h"
#include "archive_fixture.h"
#include "archive_test_support.h"
#include "config/config_store.h"
#include "config/config_values.h"
#include "config/launcher_config.h"

namespace {

// Each entry gives a name that starts with a backslash, the last-write time that the tests expect
// on the written file, and the file's content.
const std::vector<TestEntry> twoEntries = {
    {"\\first.jar", 0x01D9000011112222ull, "first content"},
    {"\\second.jar", 0x01D9000033334444ull, "the second one"},
};

// Prefixes of the two reports that the tests expect. A report goes on with a path or name, two
// newlines, "Reason: " and the system's text for the error.
const char writeFailure[] = "Error writing to file/directory: ";
const char accessFailure[] = "Error accessing file/directory: ";

// The running test executable's path. A damaged archive is reported under this path, because the
// archive is read from this process.
std::string ownPath() {
    char path[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, path, sizeof path);
    return path;
}

// compare() with a text shorter than the prefix compares only what is there and comes out unequal.
// So "ab" does not start with "abc".
bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The system's message text for an error code, which the reports carry after "Reason: ".
std::string systemText(DWORD error) {
    char text[512] = "";
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                   MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text, sizeof text, nullptr);
    return text;
}

// Each case runs with a scratch directory as the current directory, and the launcher configuration
// is set here rather than loaded. The tests therefore know every message, switch and class path
// that extraction sees.
class Extraction : public ::testing::Test {
protected:
    void SetUp() override {
        // Kept so that TearDown can make the earlier directory current again.
        GetCurrentDirectoryA(sizeof previousDirectory_, previousDirectory_);
        // Locations 0 and 1 resolve against the current directory, as directory() shows. Every
        // case's files therefore land in the scratch directory or below it.
        ASSERT_TRUE(SetCurrentDirectoryA(work_.path().c_str()));
        LauncherConfig& config = launcherConfig;
        // A message's slot is its id's distance from firstMessageId in steps of 16. An id 32 above
        // firstMessageId goes to slot 2.
        config.messages[(fileAccessMessage - firstMessageId) / 16] = loadConfigString(nullptr, fileAccessMessage);
        config.messages[(fileWriteMessage - firstMessageId) / 16] = loadConfigString(nullptr, fileWriteMessage);
        replaceConfigText(&config.applicationId, "");
        // The two switches that InstallOrUninstallSwitchExtractsNothing passes, and for which
        // extraction must do nothing.
        replaceConfigText(&config.installSwitch, "-install");
        replaceConfigText(&config.uninstallSwitch, "-uninstall");
        // The default for a case is location 1 with a two-jar class path. Cases that need
        // otherwise call configure again.
        configure(1, "KLV.jar;derby.jar");
    }

    // Every sub-directory name that configure handed out is removed from the temporary directory,
    // including names used only for locations 0 or 1, for which nothing was made there.
    void TearDown() override {
        SetCurrentDirectoryA(previousDirectory_);
        for (const std::string& name : subdirectories_) removeTree(temporaryDirectory() + name);
    }

    // A fresh sub-directory name for each configuration, so that the
    // directory for temporary files is never shared between cases.
    void configure(int location, const char* classPath) {
        // The name is also written into scrambledMainClass below. The tests expect the extraction
        // sub-directory to carry exactly this name.
        subdirectory_ = uniqueName("KX");
        subdirectories_.push_back(subdirectory_);
        launcherConfig.extractLocation = location;
        replaceConfigText(&launcherConfig.classPath, classPath);
        replaceConfigText(&launcherConfig.scrambledMainClass, subdirectory_.c_str());
    }

    // Runs extraction on an in-memory archive and returns the text of every message box it raised.
    // An empty result means nothing was reported.
    std::vector<std::string> extract(const std::vector<unsigned char>& data) {
        MessageCatcher catcher;
        extractArchiveImage(data.data(), data.size());
        return catcher.texts();
    }

    // The extraction directory as the test reaches it.
    std::string directory() const {
        // Location 0 is the scratch directory itself and location 1 is a sub-directory of it. Any
        // other value, such as 2, 3 or -1 in the tests, is a sub-directory of the temporary
        // directory.
        switch (launcherConfig.extractLocation) {
        case 0: return work_.path();
        case 1: return work_ / subdirectory_;
        default: return temporaryDirectory() + subdirectory_;
        }
    }

    // Entry names begin with a backslash, so plain concatenation gives a path with one separator,
    // such as <dir>\first.jar.
    std::string file(const TestEntry& entry) const { return directory() + entry.name; }

    ScratchDirectory work_;
    std::string subdirectory_;
    std::vector<std::string> subdirectories_;
    char previousDirectory_[MAX_PATH] = "";
};

TEST_F(Extraction, WritesIntoTheDirectoryOfEachLocation) {
    // Values 3 and -1 check that any location other than 0 and 1 takes the temporary directory, as
    // 2 does.
    for (int location : {0, 1, 2, 3, -1}) {
        SCOPED_TRACE(location);
        configure(location, "KLV.jar;derby.jar");
        EXPECT_TRUE(extract(buildArchive(twoEntries)).empty());
        // Beside the executable means the current directory in full.
        std::string expectedDirectory = location == 0   ? work_.path()
                                        : location == 1 ? work_ / subdirectory_
                                                        : temporaryDirectory() + subdirectory_;
        // extractDir is filled in by extraction and is read here, after the call.
        ASSERT_NE(extractDir, nullptr);
        EXPECT_EQ(std::string(extractDir), expectedDirectory);
        // archiveEntryCount holds the count read from the archive, two for twoEntries.
        EXPECT_EQ(archiveEntryCount, 2);
        // Two backslashes between the directory and each name, in the class
        // path as on disk.
        EXPECT_EQ(std::string(launcherConfig.classPath), "KLV.jar;derby.jar;" + expectedDirectory + "\\\\first.jar;" +
                                                             expectedDirectory + "\\\\second.jar");
        // Both were just written: class path assembly need not look at them.
        EXPECT_EQ(launcherConfig.classPathExtractedFiles, 2);
        for (const TestEntry& entry : twoEntries) {
            EXPECT_EQ(readFile(file(entry)), entry.content) << entry.name;
            EXPECT_EQ(lastWriteTime(file(entry)), entry.time) << entry.name;
        }
        // The files are cleared after each location. The listing checks for location 1 need a
        // scratch directory that holds only the new sub-directory.
        if (location == 0) {
            EXPECT_EQ(listDirectory(work_.path()), (std::vector<std::string>{"first.jar", "second.jar"}));
            for (const TestEntry& entry : twoEntries) DeleteFileA(file(entry).c_str());
        } else if (location == 1) {
            EXPECT_EQ(listDirectory(work_.path()), std::vector<std::string>{subdirectory_});
            removeTree(directory());
        }
    }
}

TEST_F(Extraction, ComposesTheClassPath) {
    struct Case {
        const char* configured;
        const char* before;
    };
    // A configured trailing ';' is not doubled, and an empty configuration gets no leading ';'. So
    // "KLV.jar;derby.jar;" gives the same start as the form without the final ';'.
    for (const Case& c : {Case{"KLV.jar;derby.jar", "KLV.jar;derby.jar;"}, Case{"KLV.jar;derby.jar;", "KLV.jar;derby.jar;"},
                          Case{"", ""}}) {
        SCOPED_TRACE(c.configured);
        configure(1, c.configured);
        EXPECT_TRUE(extract(buildArchive(twoEntries)).empty());
        std::string directory = work_ / subdirectory_;
        EXPECT_EQ(std::string(launcherConfig.classPath),
                  std::string(c.before) + directory + "\\\\first.jar;" + directory + "\\\\second.jar");
    }
}

TEST_F(Extraction, EmptyOrNegativeCountExtractsNothing) {
    // A zero or negative count is taken as "no entries", even though one entry's bytes follow it.
    for (int32_t count : {0, -1}) {
        configure(1, "KLV.jar;");
        EXPECT_TRUE(extract(buildArchive({twoEntries[0]}, count)).empty());
        EXPECT_EQ(archiveEntryCount, count);
        // With nothing extracted, the configured trailing ';' of "KLV.jar;" is dropped from the
        // class path.
        EXPECT_STREQ(launcherConfig.classPath, "KLV.jar");
        EXPECT_TRUE(listDirectory(directory()).empty());
    }
}

// A null argument is an ordinary start: the archive is read from this executable's resources,
// which hold the three fixture entries.
TEST_F(Extraction, ExtractsTheArchiveOfItsOwnExecutable) {
    MessageCatcher catcher;
    extractArchive(nullptr);
    EXPECT_TRUE(catcher.texts().empty());
    EXPECT_EQ(archiveEntryCount, 3);
    for (const TestEntry& entry : fixtureEntries()) {
        EXPECT_EQ(readFile(file(entry)), entry.content) << entry.name;
        EXPECT_EQ(lastWriteTime(file(entry)), entry.time) << entry.name;
    }
    // The trailing "\\" and the name's leading backslash give the same two-backslash join as in
    // WritesIntoTheDirectoryOfEachLocation.
    std::string directory = work_ / subdirectory_ + "\\";
    EXPECT_EQ(std::string(launcherConfig.classPath), "KLV.jar;derby.jar;" + directory + "\\KLV.jar;" + directory +
                                                         "\\derby.jar;" + directory + "\\swing-layout-1.0.4.jar");
}

TEST_F(Extraction, InstallOrUninstallSwitchExtractsNothing) {
    for (const char* argument : {"-install", "-uninstall"}) {
        MessageCatcher catcher;
        extractArchive(argument);
        EXPECT_TRUE(catcher.texts().empty());
        EXPECT_EQ(archiveEntryCount, 0) << argument;
        EXPECT_EQ(extractDir, nullptr) << argument;
        EXPECT_STREQ(launcherConfig.classPath, "KLV.jar;derby.jar");
        // The scratch directory stays empty, so under a switch not even the extraction
        // sub-directory is made.
        EXPECT_TRUE(listDirectory(work_.path()).empty()) << argument;
    }
    // The comparison is exact: another spelling is an ordinary argument.
    MessageCatcher catcher;
    // The fixture archive from the resources is extracted here, so its first entry must now exist.
    extractArchive("-INSTALL");
    EXPECT_EQ(archiveEntryCount, 3);
    EXPECT_TRUE(fileExists(file(fixtureEntries()[0])));
}

// A file counts as up to date by size and last-write time alone; its bytes are never compared.
TEST_F(Extraction, LeavesUpToDateFilesAlone) {
    EXPECT_TRUE(extract(buildArchive(twoEntries)).empty());
    std::string classPath = launcherConfig.classPath;
    // Same size and time, other bytes: only a rewrite would bring the
    // archive's bytes back.
    for (const TestEntry& entry : twoEntries) {
        std::string other(entry.content.size(), 'x');
        writeFile(file(entry), other);
        setLastWriteTime(file(entry), entry.time);
    }
    // The first extraction appended to the class path. It is reset so the second run must build
    // the same text on its own.
    replaceConfigText(&launcherConfig.classPath, "KLV.jar;derby.jar");
    EXPECT_TRUE(extract(buildArchive(twoEntries)).empty());
    for (const TestEntry& entry : twoEntries) {
        EXPECT_EQ(readFile(file(entry)), std::string(entry.content.size(), 'x')) << entry.name;
        EXPECT_EQ(lastWriteTime(file(entry)), entry.time) << entry.name;
    }
    EXPECT_EQ(std::string(launcherConfig.classPath), classPath);
    // Kept files still count as vouched for, because they were found up to date.
    EXPECT_EQ(launcherConfig.classPathExtractedFiles, 2);
}

TEST_F(Extraction, RewritesFilesThatDifferByOneTickOrInSize) {
    const TestEntry& entry = twoEntries[0];
    struct Case {
        const char* what;
        int64_t timeShift;
        std::string content;
    };
    const Case cases[] = {
        {"one tick later", 1, std::string(entry.content.size(), 'x')},
        {"one tick earlier", -1, std::string(entry.content.size(), 'x')},
        {"one byte longer", 0, entry.content + "x"},
    };
    // configure is not called per case, so every case reuses one directory. Each case starts with
    // an extraction that leaves the correct file in place.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(extract(buildArchive({entry})).empty());
        writeFile(file(entry), c.content);
        // The shift is cast to unsigned, so adding it wraps. A shift of -1 becomes
        // 0xFFFFFFFFFFFFFFFF, and time + that value is time - 1.
        setLastWriteTime(file(entry), entry.time + static_cast<uint64_t>(c.timeShift));
        // The file system keeps the time to the tick, or this test proves nothing.
        ASSERT_EQ(lastWriteTime(file(entry)), entry.time + static_cast<uint64_t>(c.timeShift));
        EXPECT_TRUE(extract(buildArchive({entry})).empty());
        EXPECT_EQ(readFile(file(entry)), entry.content);
        EXPECT_EQ(lastWriteTime(file(entry)), entry.time);
    }
}

TEST_F(Extraction, KeepsAFileHeldOpenByAnotherProcess) {
    EXPECT_TRUE(extract(buildArchive(twoEntries)).empty());
    const TestEntry& held = twoEntries[0];
    // Out of date and held for longer than a writer is given: kept as it is.
    writeFile(file(held), "stale");
    DeleteFileA(file(twoEntries[1]).c_str());
    // The helper's path and the held file's path are quoted, so a space in either does not split
    // the command line.
    ChildProcess helper("\"" + helperPath() + "\" hold \"" + file(held) + "\"");
    // The case means nothing unless the helper really holds the file, so it stops here otherwise.
    ASSERT_TRUE(holdFileInHelper(&helper, file(held)));
    replaceConfigText(&launcherConfig.classPath, "KLV.jar");
    EXPECT_TRUE(extract(buildArchive(twoEntries)).empty());
    // The hold outlasts the whole extraction, so extract() returned with the file still held.
    helper.terminate();
    EXPECT_EQ(readFile(file(held)), "stale");
    EXPECT_EQ(readFile(file(twoEntries[1])), twoEntries[1].content);
    std::string directory = work_ / subdirectory_;
    EXPECT_EQ(std::string(launcherConfig.classPath),
              "KLV.jar;" + directory + "\\\\first.jar;" + directory + "\\\\second.jar");
    // A kept name is not vouched for: the count starts again after it.
    EXPECT_EQ(launcherConfig.classPathExtractedFiles, 1);
}

// A held file may be another instance's write in progress: one let go while
// extraction waits for it is tested again, and rewritten when out of date.
TEST_F(Extraction, RewritesAHeldFileThatIsLetGoWhileItWaits) {
    EXPECT_TRUE(extract(buildArchive(twoEntries)).empty());
    const TestEntry& held = twoEntries[0];
    writeFile(file(held), "stale");
    ChildProcess helper("\"" + helperPath() + "\" hold \"" + file(held) + "\"");
    ASSERT_TRUE(holdFileInHelper(&helper, file(held)));
    // The file is let go 300 ms into the extraction. The case relies on extraction still waiting
    // for it by then.
    std::thread letGo([&] {
        Sleep(300);
        helper.terminate();
    });
    std::vector<std::string> messages = extract(buildArchive(twoEntries));
    // Joined before any check and before the helper goes out of scope. Destroying a std::thread
    // that is still joinable calls std::terminate.
    letGo.join();
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(readFile(file(held)), held.content);
    EXPECT_EQ(lastWriteTime(file(held)), held.time);
    EXPECT_EQ(launcherConfig.classPathExtractedFiles, 2);
}

// A directory where an entry's file should be is kept like a held file, and
// class path assembly looks at it as before; so it does at a name that holds
// ';', which the class path splits.
TEST_F(Extraction, VouchesOnlyForFilesThatAreClassPathEntriesOfTheirOwn) {
    // The extraction directory is made first, so that a directory can stand where the second
    // entry's file goes.
    ASSERT_TRUE(CreateDirectoryA(directory().c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA(file(twoEntries[1]).c_str(), nullptr));
    EXPECT_TRUE(extract(buildArchive(twoEntries)).empty());
    EXPECT_TRUE(directoryExists(file(twoEntries[1])));
    // The obstructed entry is the last one and so ends the vouched run. The first entry comes
    // before it and does not count, leaving 0.
    EXPECT_EQ(launcherConfig.classPathExtractedFiles, 0);

    // A fresh directory, so nothing from the first half affects the entry with a ';' in its name.
    configure(1, "KLV.jar");
    const std::vector<TestEntry> entries = {twoEntries[0], {"\\semi;colon.jar", 7, "split"}, twoEntries[1]};
    EXPECT_TRUE(extract(buildArchive(entries)).empty());
    EXPECT_EQ(readFile(file(entries[1])), "split");
    // The ';' name is written all the same. Only second.jar, which follows it, is counted.
    EXPECT_EQ(launcherConfig.classPathExtractedFiles, 1);
}

TEST_F(Extraction, StopsWithMessage1632WhenAFileCantBeCreated) {
    // A file where the sub-directory should be: nothing of the entry's name
    // can exist and the directory can't be made.
    writeFile(work_ / subdirectory_, "in the way");
    std::vector<std::string> messages = extract(buildArchive(twoEntries));
    ASSERT_EQ(messages.size(), 1u);
    // The report names the first entry, joined with two backslashes as in the class path, even
    // though the failure is the directory that could not be made.
    EXPECT_TRUE(startsWith(messages[0], writeFailure + ((work_ / subdirectory_) + "\\\\first.jar") + "\n\nReason: "))
        << messages[0];
    EXPECT_STREQ(launcherConfig.classPath, "KLV.jar;derby.jar");
    EXPECT_EQ(launcherConfig.classPathExtractedFiles, 0);
    EXPECT_EQ(archiveEntryCount, 2);
    // extractDir is set before the failure, so it names the directory that could not be made.
    ASSERT_NE(extractDir, nullptr);
    EXPECT_EQ(std::string(extractDir), work_ / subdirectory_);
}

TEST_F(Extraction, ReportsAnUnusableDirectoryForTemporaryFiles) {
    configure(2, "KLV.jar");
    // 303 characters, longer than MAX_PATH, so the temporary path cannot be fetched.
    std::string longPath = "C:\\" + std::string(300, 't');
    char savedTmp[MAX_PATH * 2] = "";
    char savedTemp[MAX_PATH * 2] = "";
    DWORD hadTmp = GetEnvironmentVariableA("TMP", savedTmp, sizeof savedTmp);
    DWORD hadTemp = GetEnvironmentVariableA("TEMP", savedTemp, sizeof savedTemp);
    // Both variables are set, because the temporary path may be taken from either one.
    SetEnvironmentVariableA("TMP", longPath.c_str());
    SetEnvironmentVariableA("TEMP", longPath.c_str());
    std::vector<std::string> messages = extract(buildArchive(twoEntries));
    // Restored before any assertion, so a failed ASSERT cannot leave the process environment
    // changed for later tests. A zero length means the variable was unset, and passing nullptr
    // removes it again.
    SetEnvironmentVariableA("TMP", hadTmp != 0 ? savedTmp : nullptr);
    SetEnvironmentVariableA("TEMP", hadTemp != 0 ? savedTemp : nullptr);
    ASSERT_EQ(messages.size(), 1u);
    // GetTempPathA sets no error for a buffer too short: the reason is the length.
    EXPECT_EQ(messages[0],
              std::string(accessFailure) + "TEMP_PATH\n\nReason: " + systemText(ERROR_FILENAME_EXCED_RANGE));
    EXPECT_EQ(extractDir, nullptr);
    // The count is read before the directory is chosen, so it is set even though nothing was
    // extracted.
    EXPECT_EQ(archiveEntryCount, 2);
    EXPECT_STREQ(launcherConfig.classPath, "KLV.jar");
}

// Overwrites the four bytes just before the last entry's content, lowest byte first. The cases use
// this as the second entry's size, so 1000 (0x3E8) becomes E8 03 00 00.
std::vector<unsigned char> withSecondSize(uint32_t size) {
    std::vector<unsigned char> data = buildArchive(twoEntries);
    size_t at = data.size() - twoEntries[1].content.size() - 4;
    for (int i = 0; i < 4; ++i) data[at + static_cast<size_t>(i)] = static_cast<unsigned char>(size >> (8 * i));
    return data;
}

// An archive whose count claims more entries than it holds, with raw bytes appended where the next
// entry would start.
std::vector<unsigned char> firstThen(const std::string& bytes, int32_t count) {
    std::vector<unsigned char> data = buildArchive({twoEntries[0]}, count);
    data.insert(data.end(), bytes.begin(), bytes.end());
    return data;
}

TEST_F(Extraction, ReportsADamagedArchiveAndWritesNothingMore) {
    struct Case {
        const char* what;
        std::vector<unsigned char> data;
        bool firstWritten;
    };
    // The first case has three bytes, too few for a four-byte count. The other cases break the
    // second entry after the first has been written.
    const Case cases[] = {
        {"too short for a count", {2, 0, 0}, false},
        {"count beyond the entries", buildArchive({twoEntries[0]}, 2), true},
        {"name without terminator", firstThen("\\second.jar", 2), true},
        {"fields cut short", firstThen(std::string("\\second.jar\0\1\2\3\4\5", 17), 2), true},
        {"negative size", withSecondSize(0xFFFFFFFFu), true},
        {"size past the end", withSecondSize(1000), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        configure(1, "KLV.jar");
        std::vector<std::string> messages = extract(c.data);
        ASSERT_EQ(messages.size(), 1u);
        // Every kind of damage is reported alike, as an access failure on the executable that
        // holds the archive.
        EXPECT_TRUE(startsWith(messages[0], accessFailure + ownPath() + "\n\nReason: ")) << messages[0];
        EXPECT_STREQ(launcherConfig.classPath, "KLV.jar");
        std::vector<std::string> written = listDirectory(directory());
        EXPECT_EQ(written, c.firstWritten ? std::vector<std::string>{"first.jar"} : std::vector<std::string>{});
        // Nothing beside the extraction directories.
        for (const std::string& name : listDirectory(work_.path())) EXPECT_EQ(name.rfind("KX", 0), 0u) << name;
    }
}

TEST_F(Extraction, RefusesUnsafeNamesAndStops) {
    const char* const names[] = {
        "\\..\\evil.jar", "\\..\\..\\evil.jar", "\\sub\\evil.jar", "\\sub/evil.jar", "/evil.jar", "evil.jar",
        "\\C:evil.jar", "\\evil.jar:stream", "\\CON", "\\nul.jar", "\\com1.txt", "\\evil\x01.jar", "\\",
        "\\..", "\\evil.jar.", "\\evil.jar ",
    };
    // Each refused name sits between two good entries. Extraction must write the first entry,
    // report the raw name, and stop before the third.
    for (const char* name : names) {
        SCOPED_TRACE(name);
        configure(1, "KLV.jar");
        std::vector<TestEntry> entries = {twoEntries[0], {name, 5, "evil"}, twoEntries[1]};
        std::vector<std::string> messages = extract(buildArchive(entries));
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_TRUE(startsWith(messages[0], writeFailure + std::string(name) + "\n\nReason: ")) << messages[0];
        EXPECT_STREQ(launcherConfig.classPath, "KLV.jar");
        EXPECT_EQ(listDirectory(directory()), std::vector<std::string>{"first.jar"});
        // A refused name may escape neither into the scratch directory nor into the temporary
        // directory.
        for (const std::string& entry : listDirectory(work_.path())) EXPECT_EQ(entry.rfind("KX", 0), 0u) << entry;
        EXPECT_FALSE(fileExists(temporaryDirectory() + "evil.jar"));
    }
}

// Faults injected through extraction's file calls: every call of a kind
// goes to the system until callsBeforeFault of them have passed; the next
// one fails part-way, as a full disk or a failing device would.
int callsBeforeFault = 0;

// Every call counts down the shared counter and strikes only when it stood at zero. With 1, the
// first call passes and leaves 0, the second strikes and leaves -1, and later calls pass again.
bool faultStrikes() {
    return callsBeforeFault-- == 0;
}

// Half the bytes really reach the disk before the failure is reported, as a disk that fills
// part-way would leave them.
BOOL WINAPI writeHalfThenDiskFull(HANDLE file, LPCVOID data, DWORD size, LPDWORD written, LPOVERLAPPED overlapped) {
    if (!faultStrikes()) return WriteFile(file, data, size, written, overlapped);
    WriteFile(file, data, size / 2, written, overlapped);
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
}

// Reports success while writing only half the bytes. The short count in *written is the only sign
// of the failure.
BOOL WINAPI writeHalf(HANDLE file, LPCVOID data, DWORD size, LPDWORD written, LPOVERLAPPED overlapped) {
    return WriteFile(file, data, faultStrikes() ? size / 2 : size, written, overlapped);
}

// The content is fully written, but the file keeps the time of the write. It therefore does not
// match the archive's time on the next start.
BOOL WINAPI deniedFileTime(HANDLE file, const FILETIME* created, const FILETIME* accessed, const FILETIME* written) {
    if (!faultStrikes()) return SetFileTime(file, created, accessed, written);
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
}

// Only opens with write access count down the counter, because of the short-circuit &&. Opens for
// reading or inspection pass through without using up the fault.
HANDLE WINAPI deniedCreateForWriting(LPCSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                                     DWORD disposition, DWORD flags, HANDLE templateFile) {
    if ((access & GENERIC_WRITE) && faultStrikes()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    return CreateFileA(path, access, share, security, disposition, flags, templateFile);
}

// Always fails, so the directory entry gives no size.
BOOL WINAPI noAttributes(LPCSTR, GET_FILEEX_INFO_LEVELS, LPVOID) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
}

// Always fails, so the size cannot be read from an open file either.
BOOL WINAPI deniedFileSize(HANDLE, PLARGE_INTEGER) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}

// Extraction with faults injected: the system's calls come back when a case
// is over, whatever it asserted.
class FaultyExtraction : public Extraction {
protected:
    // The system's calls come back before the base TearDown, even when an ASSERT ended the case
    // early.
    void TearDown() override {
        extractionFileCalls = systemCalls_;
        Extraction::TearDown();
    }

    // Copied when the fixture is constructed, before any case replaces a call.
    const ExtractionFileCalls systemCalls_ = extractionFileCalls;
};

// Three entries, the middle one large enough to be cut in half.
const std::vector<TestEntry> threeEntries = {
    twoEntries[0],
    {"\\large.jar", 0x01D9000055556666ull, std::string(256 * 1024, 'L') + "end"},
    twoEntries[1],
};

TEST_F(FaultyExtraction, AFailedWriteStopsWithMessage1632AndTheNextStartRepairsIt) {
    const TestEntry& failing = threeEntries[1];
    // The large content is 262147 bytes, so half of it is the first 131073.
    const std::string half = failing.content.substr(0, failing.content.size() / 2);
    struct Case {
        const char* what;
        void (*inject)();
        DWORD reason;                     // whose text the report carries
        std::optional<std::string> left;  // the failing entry's file afterwards, if any
    };
    const Case cases[] = {
        {"the disk fills during the write", [] { extractionFileCalls.writeFile = writeHalfThenDiskFull; },
         ERROR_DISK_FULL, half},
        {"the write succeeds with fewer bytes", [] { extractionFileCalls.writeFile = writeHalf; }, ERROR_WRITE_FAULT,
         half},
        {"the last-write time can't be set", [] { extractionFileCalls.setFileTime = deniedFileTime; },
         ERROR_ACCESS_DENIED, failing.content},
        {"the file can't be created and nothing is there",
         [] { extractionFileCalls.createFile = deniedCreateForWriting; }, ERROR_ACCESS_DENIED, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        configure(1, "KLV.jar;derby.jar");
        // The fault strikes at the second entry's call; the first is written.
        callsBeforeFault = 1;
        c.inject();
        std::vector<std::string> messages = extract(buildArchive(threeEntries));
        // Restored at once, so the checks and the repair run below go through the system's calls.
        extractionFileCalls = systemCalls_;
        std::string path = work_ / subdirectory_ + "\\" + failing.name;
        // Exactly one report, naming the failing entry's path with the reason that the injected
        // call set.
        EXPECT_EQ(messages, std::vector<std::string>{writeFailure + path + "\n\nReason: " + systemText(c.reason)});
        // Nothing half-written on this run's class path, nothing written after.
        EXPECT_STREQ(launcherConfig.classPath, "KLV.jar;derby.jar");
        EXPECT_EQ(launcherConfig.classPathExtractedFiles, 0);
        EXPECT_EQ(readFile(file(threeEntries[0])), threeEntries[0].content);
        EXPECT_FALSE(fileExists(file(threeEntries[2])));
        if (c.left) {
            EXPECT_EQ(readFile(file(failing)), *c.left);
            // The file left behind must not carry the archive's time. That is what makes the next
            // start treat it as out of date.
            EXPECT_NE(lastWriteTime(file(failing)), failing.time);
        } else {
            EXPECT_FALSE(fileExists(file(failing)));
        }

        // The next start finds the partial file out of date and writes it anew.
        EXPECT_TRUE(extract(buildArchive(threeEntries)).empty());
        for (const TestEntry& entry : threeEntries) {
            EXPECT_EQ(readFile(file(entry)), entry.content) << entry.name;
            EXPECT_EQ(lastWriteTime(file(entry)), entry.time) << entry.name;
        }
        // All three are now written by this run, so all are vouched for.
        EXPECT_EQ(launcherConfig.classPathExtractedFiles, 3);
    }
}

// The size is read only from an open file when the directory entry tells
// nothing; it is then reported, and the file is written anew all the same.
TEST_F(FaultyExtraction, AnUnreadableSizeIsReportedAndTheFileRewritten) {
    const TestEntry& entry = twoEntries[0];
    EXPECT_TRUE(extract(buildArchive({entry})).empty());
    writeFile(file(entry), std::string(entry.content.size(), 'x'));
    // Same size and time as the archive's entry, so only a size that could not be read tells
    // extraction to rewrite the file.
    setLastWriteTime(file(entry), entry.time);
    extractionFileCalls.getFileAttributesEx = noAttributes;
    extractionFileCalls.getFileSize = deniedFileSize;
    std::vector<std::string> messages = extract(buildArchive({entry}));
    // The unreadable size is reported once, with the reason from the failing size call.
    EXPECT_EQ(messages,
              std::vector<std::string>{"Internal error RC000006\n\nReason: " + systemText(ERROR_INVALID_HANDLE)});
    EXPECT_EQ(readFile(file(entry)), entry.content);
    EXPECT_EQ(lastWriteTime(file(entry)), entry.time);
}

} // namespace
