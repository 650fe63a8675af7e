#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// Shared by the archive tests under Wine: archives built in memory, scratch
// directories, file inspection, message boxes and helper processes.

struct TestEntry {
    std::string name;
    uint64_t time;
    std::string content;
};

// An archive of the entries; count, when given, is stored in place of their
// number.
std::vector<unsigned char> buildArchive(const std::vector<TestEntry>& entries,
                                        std::optional<int32_t> count = std::nullopt);

// A fresh directory of its own under the directory for temporary files,
// removed with everything in it when the holder goes.
class ScratchDirectory {
public:
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "\\" + name; }

private:
    std::string path_;
};

// A name no other test process uses at the same time.
std::string uniqueName(const char* prefix);

void removeTree(const std::string& path);
bool fileExists(const std::string& path);
bool directoryExists(const std::string& path);
std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& content);
uint64_t lastWriteTime(const std::string& path);
uint64_t fileSize(const std::string& path);   // 0 when there is no file
void setLastWriteTime(const std::string& path, uint64_t time);
// The names in a directory, "." and ".." left out, sorted.
std::vector<std::string> listDirectory(const std::string& path);

// The directory of the test executable, where the fixture programs are built.
std::string programDirectory();
std::string temporaryDirectory();   // GetTempPathA, ending in a backslash

// Presses OK on every message box this process shows while it lives, and
// keeps their texts.
class MessageCatcher {
public:
    MessageCatcher();
    ~MessageCatcher();
    MessageCatcher(const MessageCatcher&) = delete;
    MessageCatcher& operator=(const MessageCatcher&) = delete;
    std::vector<std::string> texts();   // stops catching

private:
    void run();
    std::atomic<bool> stop_{false};
    std::mutex lock_;
    std::vector<std::string> texts_;
    std::thread thread_;
};

// A started process, ended (terminated if need be) when the holder goes.
class ChildProcess {
public:
    // A suspended process runs only once resume() is called.
    explicit ChildProcess(const std::string& commandLine, const char* currentDirectory = nullptr,
                          bool suspended = false);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    bool started() const { return info_.hProcess != nullptr; }
    DWORD id() const { return info_.dwProcessId; }
    HANDLE handle() const { return info_.hProcess; }
    bool running(DWORD waitMs = 0) const;   // still running after waiting up to waitMs
    DWORD waitForExit(DWORD timeoutMs);    // STILL_ACTIVE when it had to be ended
    void terminate();
    void resume();

private:
    PROCESS_INFORMATION info_{};
};

// Waits up to timeoutMs for every process to end, pressing OK on each message
// box they show; the texts of those boxes, in the order they were seen.
std::vector<std::string> pressBoxesUntilAllEnd(const std::vector<ChildProcess*>& processes, DWORD timeoutMs);

// Generous: the first program of a fresh prefix can take many seconds to start.
constexpr DWORD runTimeoutMs = 60000;

// A copy of a fixture program, alone in its own directory.
class ProgramCopy {
public:
    explicit ProgramCopy(const char* fixture, const char* name = "kestrel-archive-app.exe");
    bool copied() const { return copied_; }
    const std::string& exe() const { return exe_; }
    const std::string& directory() const { return directory_.path(); }
    // The extraction sub-directory of location 1.
    std::string subdirectory() const { return directory_ / configuration(1200); }
    std::string configuration(int id) const;
    // Puts data in place of the archive the copy carries.
    bool replaceArchive(const std::vector<unsigned char>& data) const { return replaceArchiveOf(exe_, data); }
    std::string commandLine(const std::string& arguments) const;

    // Runs the copy to its end, pressing OK on its message boxes; the exit
    // code, or STILL_ACTIVE when it had to be ended. It starts in its own
    // directory unless currentDirectory names another.
    DWORD run(const std::string& arguments, std::vector<std::string>* messages = nullptr,
              const char* currentDirectory = nullptr) const;

    static bool replaceArchiveOf(const std::string& exe, const std::vector<unsigned char>& data);

private:
    ScratchDirectory directory_;
    std::string exe_;
    bool copied_ = false;
};

// A JAR (a ZIP file of stored entries) of the named contents, in that order.
std::string storedJar(const std::vector<std::pair<std::string, std::string>>& files);

// size bytes that differ from one position to the next, seeded by seed.
std::string patternBytes(size_t size, unsigned seed);

// The archive helper program holding path open without sharing; returns once
// the file is held.
bool holdFileInHelper(ChildProcess* helper, const std::string& path);
std::string helperPath();

// Links and removals made as a user's process would make them: under Wine a
// Unix symbolic link, which Windows code sees as a junction. Both run a Linux
// command, so they take paths on any drive of the prefix.
bool plantLink(const std::string& link, const std::string& target);
// Removes path and all below it without following links (rm -rf).
bool removeWithoutFollowing(const std::string& path);
// Renames path (mv), whatever handles hold it.
bool moveAside(const std::string& path, const std::string& to);

// Waits up to timeoutMs for condition to hold.
template <typename Condition>
bool eventually(Condition condition, DWORD timeoutMs = 10000) {
    DWORD start = GetTickCount();
    for (;;) {
        if (condition()) return true;
        if (GetTickCount() - start > timeoutMs) return false;
        Sleep(10);
    }
}
