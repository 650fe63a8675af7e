#include "archive_test_support.h"

#include <algorithm>
#include <atomic>

#include "archive/archive_format.h"
#include "tests/probe/window_probe.h"

std::vector<unsigned char> buildArchive(const std::vector<TestEntry>& entries, std::optional<int32_t> count) {
    size_t size = 4;
    for (const TestEntry& entry : entries) {
        size += archiveEntrySize(entry.name.c_str(), static_cast<int32_t>(entry.content.size()));
    }
    std::vector<unsigned char> data(size);
    unsigned char* out = writeArchiveCount(data.data(), count.value_or(static_cast<int32_t>(entries.size())));
    for (const TestEntry& entry : entries) {
        out = writeArchiveEntry(out, entry.name.c_str(), entry.time,
                                reinterpret_cast<const unsigned char*>(entry.content.data()),
                                static_cast<int32_t>(entry.content.size()));
    }
    return data;
}

std::string uniqueName(const char* prefix) {
    static std::atomic<int> counter{0};
    return std::string(prefix) + std::to_string(GetCurrentProcessId()) + "x" + std::to_string(++counter);
}

std::string temporaryDirectory() {
    char buffer[MAX_PATH + 1] = "";
    GetTempPathA(sizeof buffer, buffer);
    return buffer;
}

ScratchDirectory::ScratchDirectory() : path_(temporaryDirectory() + uniqueName("kestrel-archive-")) {
    CreateDirectoryA(path_.c_str(), nullptr);
}

ScratchDirectory::~ScratchDirectory() {
    removeTree(path_);
}

void removeTree(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(path.c_str());
        return;
    }
    for (const std::string& name : listDirectory(path)) removeTree(path + "\\" + name);
    RemoveDirectoryA(path.c_str());
}

bool fileExists(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool directoryExists(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string readFile(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return "<unreadable>";
    std::string content;
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) content.append(buffer, got);
    CloseHandle(file);
    return content;
}

void writeFile(const std::string& path, const std::string& content) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    CloseHandle(file);
}

uint64_t lastWriteTime(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    return static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32 | data.ftLastWriteTime.dwLowDateTime;
}

void setLastWriteTime(const std::string& path, uint64_t time) {
    HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    FILETIME fileTime{static_cast<DWORD>(time), static_cast<DWORD>(time >> 32)};
    SetFileTime(file, nullptr, nullptr, &fileTime);
    CloseHandle(file);
}

std::vector<std::string> listDirectory(const std::string& path) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((path + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        std::string name = found.cFileName;
        if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
}

std::string programDirectory() {
    char path[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, path, sizeof path);
    std::string text = path;
    return text.substr(0, text.rfind('\\'));
}

std::string helperPath() {
    return programDirectory() + "\\kestrel_archive_helper.exe";
}

MessageCatcher::MessageCatcher() : thread_([this] { run(); }) {}

MessageCatcher::~MessageCatcher() {
    texts();
}

std::vector<std::string> MessageCatcher::texts() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    std::lock_guard<std::mutex> guard(lock_);
    return texts_;
}

void MessageCatcher::run() {
    while (!stop_) {
        for (const probe::WindowInfo& window : probe::topWindows(GetCurrentProcessId())) {
            if (window.className != "#32770") continue;
            std::string text = probe::messageBoxText(window.handle);
            {
                std::lock_guard<std::mutex> guard(lock_);
                texts_.push_back(text);
            }
            probe::pressButton(window.handle, IDOK);
            eventually([&] { return !IsWindow(window.handle); }, 5000);
        }
        Sleep(10);
    }
}

ChildProcess::ChildProcess(const std::string& commandLine, const char* currentDirectory) {
    if (!probe::startProcess(commandLine, currentDirectory, &info_)) info_ = {};
    if (info_.hThread != nullptr) CloseHandle(info_.hThread);
}

ChildProcess::~ChildProcess() {
    if (info_.hProcess == nullptr) return;
    terminate();
    CloseHandle(info_.hProcess);
}

bool ChildProcess::running(DWORD waitMs) const {
    return info_.hProcess != nullptr && WaitForSingleObject(info_.hProcess, waitMs) == WAIT_TIMEOUT;
}

DWORD ChildProcess::waitForExit(DWORD timeoutMs) {
    return info_.hProcess != nullptr ? probe::waitForExit(info_.hProcess, timeoutMs) : STILL_ACTIVE;
}

void ChildProcess::terminate() {
    if (running()) {
        TerminateProcess(info_.hProcess, 1);
        WaitForSingleObject(info_.hProcess, 5000);
    }
}

bool holdFileInHelper(ChildProcess* helper, const std::string& path) {
    if (!helper->started()) return false;
    return eventually([&] {
        if (!helper->running()) return false;
        HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            return false;
        }
        return GetLastError() == ERROR_SHARING_VIOLATION;
    }, 10000);
}
