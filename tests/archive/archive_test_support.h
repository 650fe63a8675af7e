#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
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
    explicit ChildProcess(const std::string& commandLine, const char* currentDirectory = nullptr);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    bool started() const { return info_.hProcess != nullptr; }
    DWORD id() const { return info_.dwProcessId; }
    HANDLE handle() const { return info_.hProcess; }
    bool running(DWORD waitMs = 0) const;   // still running after waiting up to waitMs
    DWORD waitForExit(DWORD timeoutMs);    // STILL_ACTIVE when it had to be ended
    void terminate();

private:
    PROCESS_INFORMATION info_{};
};

// The archive helper program holding path open without sharing; returns once
// the file is held.
bool holdFileInHelper(ChildProcess* helper, const std::string& path);
std::string helperPath();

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
