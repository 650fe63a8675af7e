// Launches that meet at the same extraction directory, and launches that find
// the work of one that was killed: copies of the crowd launcher, which finds
// its main class only in a JAR it extracts, so a copy that runs read that JAR
// whole.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "archive_test_support.h"

namespace {

const char appClassEntry[] = "org/kestrel/archive/App.class";

// The crowd launcher's archive: a small file, the application's JAR with
// paddingSize bytes before its class (so its central directory, which the VM
// reads first, is written last), a library and an empty file.
std::vector<TestEntry> crowdEntries(size_t paddingSize) {
    std::string appJar = storedJar({{"padding.bin", patternBytes(paddingSize, 1)},
                                    {appClassEntry, "standin-class org/kestrel/archive/App\n"}});
    return {
        {"\\KLV.jar", 0x01D9A1B289ABCDEFull, "KLV content"},
        {"\\app.jar", 0x01DA00000000AAAAull, appJar},
        {"\\lib.jar", 0x01DA00000000BBBBull, patternBytes(1024 * 1024, 2)},
        {"\\empty.jar", 0x01DA00000000CCCCull, ""},
    };
}

const TestEntry& appJar(const std::vector<TestEntry>& entries) {
    return entries[1];
}

// main ran, with its class read from the extracted JAR.
void expectMainRanFromTheJar(const std::string& trace) {
    EXPECT_NE(trace.find(std::string("app.jar!/") + appClassEntry + "\n"), std::string::npos) << trace;
    EXPECT_NE(trace.find("main-end class=org/kestrel/archive/App thread=main\n"), std::string::npos) << trace;
}

// A crowd launcher copy carrying entries.
struct CrowdCopy {
    explicit CrowdCopy(const std::vector<TestEntry>& entries) : entries(entries) {
        ready = copy.copied() && copy.replaceArchive(buildArchive(entries));
    }

    // Starts the copy in its directory, the stand-in VM tracing to tracePath.
    std::unique_ptr<ChildProcess> start(const std::string& tracePath, bool suspended = false) const {
        SetEnvironmentVariableA("KESTREL_STANDIN_TRACE", tracePath.c_str());
        auto process = std::make_unique<ChildProcess>(copy.commandLine(""), copy.directory().c_str(), suspended);
        SetEnvironmentVariableA("KESTREL_STANDIN_TRACE", nullptr);
        return process;
    }

    void expectWholeFiles() const {
        for (const TestEntry& entry : entries) {
            std::string path = copy.subdirectory() + entry.name;
            EXPECT_EQ(fileSize(path), entry.content.size()) << entry.name;
            EXPECT_TRUE(readFile(path) == entry.content) << entry.name;
            EXPECT_EQ(lastWriteTime(path), entry.time) << entry.name;
        }
    }

    // One more start, alone: it shows no box, ends with 0, runs main from the
    // JAR and leaves every file whole.
    void expectNextStartRunsOnWholeFiles() const {
        ScratchDirectory traces;
        std::unique_ptr<ChildProcess> next = start(traces / "next.txt");
        ASSERT_TRUE(next->started());
        EXPECT_EQ(pressBoxesUntilAllEnd({next.get()}, runTimeoutMs), std::vector<std::string>{});
        EXPECT_EQ(next->waitForExit(0), 0u);
        expectMainRanFromTheJar(readFile(traces / "next.txt"));
        expectWholeFiles();
    }

    ProgramCopy copy{"kestrel_archive_launcher_crowd"};
    std::vector<TestEntry> entries;
    bool ready = false;
};

// The archive helper beside the crowd copy, carrying the same configuration
// and archive, started to extract and stall half-way through the JAR.
struct StallingWriter {
    explicit StallingWriter(const CrowdCopy& crowd)
        : exe(crowd.copy.directory() + "\\helper.exe"), jar(crowd.copy.subdirectory() + appJar(crowd.entries).name) {
        if (!CopyFileA(helperPath().c_str(), exe.c_str(), FALSE)) return;
        if (!ProgramCopy::replaceArchiveOf(exe, buildArchive(crowd.entries))) return;
        process = std::make_unique<ChildProcess>("\"" + exe + "\" extract-stalling", crowd.copy.directory().c_str());
        uint64_t half = appJar(crowd.entries).content.size() / 2;
        stalled = process->started() && eventually([&] { return fileSize(jar) == half; }, runTimeoutMs);
    }

    bool resume() const {
        std::string name = "kestrel-archive-resume-" + std::to_string(process->id());
        HANDLE event = OpenEventA(EVENT_MODIFY_STATE, FALSE, name.c_str());
        bool set = event != nullptr && SetEvent(event);
        if (event != nullptr) CloseHandle(event);
        return set;
    }

    std::string exe;
    std::string jar;
    std::unique_ptr<ChildProcess> process;
    bool stalled = false;
};

TEST(LauncherConcurrency, TenInstancesStartedAtOnceAllRunOnWholeFiles) {
    CrowdCopy crowd(crowdEntries(6 * 1024 * 1024));
    ASSERT_TRUE(crowd.ready);
    ScratchDirectory traces;
    constexpr int instanceCount = 10;
    std::vector<std::unique_ptr<ChildProcess>> instances;
    std::vector<ChildProcess*> running;
    for (int i = 0; i < instanceCount; ++i) {
        instances.push_back(crowd.start(traces / ("instance" + std::to_string(i) + ".txt"), true));
        ASSERT_TRUE(instances.back()->started());
        running.push_back(instances.back().get());
    }
    // Created one after another, they set off together.
    for (ChildProcess* instance : running) instance->resume();
    std::vector<std::string> messages = pressBoxesUntilAllEnd(running, 2 * runTimeoutMs);
    EXPECT_EQ(messages, std::vector<std::string>{});
    for (int i = 0; i < instanceCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(instances[i]->waitForExit(0), 0u);
        expectMainRanFromTheJar(readFile(traces / ("instance" + std::to_string(i) + ".txt")));
    }
    crowd.expectWholeFiles();
}

// What a launch killed while it wrote the JAR leaves behind: the file made
// and empty, part of it written, or all of it written before its time was
// set. The next launch rewrites it and runs.
TEST(InterruptedExtraction, TheNextStartRewritesWhatAKilledWriterLeft) {
    const std::vector<TestEntry> entries = crowdEntries(2 * 1024 * 1024);
    const std::string& content = appJar(entries).content;
    for (const std::string& left : {std::string(), content.substr(0, content.size() / 2), content}) {
        SCOPED_TRACE(left.size());
        CrowdCopy crowd(entries);
        ASSERT_TRUE(crowd.ready);
        ASSERT_TRUE(CreateDirectoryA(crowd.copy.subdirectory().c_str(), nullptr));
        std::string jar = crowd.copy.subdirectory() + appJar(entries).name;
        writeFile(jar, left);
        ASSERT_EQ(fileSize(jar), left.size());
        ASSERT_NE(lastWriteTime(jar), appJar(entries).time);

        crowd.expectNextStartRunsOnWholeFiles();
    }
}

// A real process ended from outside in the middle of its write of a large
// JAR: the archive helper, which carries the crowd launcher's configuration
// and stops half-way through that write until it is ended.
TEST(InterruptedExtraction, AnInstanceKilledDuringALargeWriteIsRepairedByTheNextStart) {
    CrowdCopy crowd(crowdEntries(32 * 1024 * 1024));
    ASSERT_TRUE(crowd.ready);
    const TestEntry& jar = appJar(crowd.entries);
    {
        StallingWriter writer(crowd);
        ASSERT_TRUE(writer.stalled);
        writer.process->terminate();
        EXPECT_FALSE(writer.process->running());
    }
    std::string path = crowd.copy.subdirectory() + jar.name;
    EXPECT_EQ(fileSize(path), jar.content.size() / 2);
    EXPECT_NE(lastWriteTime(path), jar.time);

    crowd.expectNextStartRunsOnWholeFiles();
}

// An instance that finds the JAR held by another that is still writing it
// waits for that write to end instead of running on half a file.
TEST(LauncherConcurrency, AStartDuringAnotherInstancesWriteWaitsForTheWholeFile) {
    CrowdCopy crowd(crowdEntries(16 * 1024 * 1024));
    ASSERT_TRUE(crowd.ready);
    StallingWriter writer(crowd);
    ASSERT_TRUE(writer.stalled);
    ScratchDirectory traces;
    std::unique_ptr<ChildProcess> next = crowd.start(traces / "next.txt");
    ASSERT_TRUE(next->started());
    // Time enough to reach the held JAR and, did it not wait, to fail on it.
    EXPECT_TRUE(next->running(1000));
    ASSERT_TRUE(writer.resume());
    EXPECT_EQ(pressBoxesUntilAllEnd({next.get(), writer.process.get()}, runTimeoutMs), std::vector<std::string>{});
    EXPECT_EQ(writer.process->waitForExit(0), 0u);
    EXPECT_EQ(next->waitForExit(0), 0u);
    expectMainRanFromTheJar(readFile(traces / "next.txt"));
    crowd.expectWholeFiles();
}

} // namespace
