#include "archive_test_support.h"

#include <algorithm>
#include <atomic>

#include "archive/archive_format.h"
#include "tests/probe/window_probe.h"

namespace {

// The Linux path of a path on any drive of the prefix: the drive's root by
// Wine's own mapping, then the rest, which need not exist.
std::string unixPath(const std::string& windowsPath) {
    using UnixFileName = char*(CDECL*)(const wchar_t*);
    static auto unixFileName = reinterpret_cast<UnixFileName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    if (unixFileName == nullptr || windowsPath.size() < 3 || windowsPath[1] != ':' || windowsPath[2] != '\\') return "";
    wchar_t root[] = {static_cast<wchar_t>(windowsPath[0]), L':', L'\\', L'\0'};
    char* name = unixFileName(root);
    if (name == nullptr) return "";
    std::string path = name;
    HeapFree(GetProcessHeap(), 0, name);
    if (!path.empty() && path.back() != '/') path += '/';
    for (char c : windowsPath.substr(3)) path += c == '\\' ? '/' : c;
    return path;
}

bool runShell(const std::string& command) {
    return probe::runLinuxCommand(command, 30000) == 0;
}

} // namespace

bool plantLink(const std::string& link, const std::string& target) {
    std::string from = unixPath(link);
    std::string to = unixPath(target);
    return !from.empty() && !to.empty() && runShell("ln -s '" + to + "' '" + from + "'");
}

bool removeWithoutFollowing(const std::string& path) {
    std::string where = unixPath(path);
    return !where.empty() && runShell("rm -rf '" + where + "'");
}

bool moveAside(const std::string& path, const std::string& to) {
    std::string from = unixPath(path);
    std::string aside = unixPath(to);
    return !from.empty() && !aside.empty() && runShell("mv '" + from + "' '" + aside + "'");
}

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

uint64_t fileSize(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    return static_cast<uint64_t>(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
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
    std::vector<HWND> pressed;
    while (!stop_) {
        for (std::string& text : probe::closeNewDialogs(GetCurrentProcessId(), pressed)) {
            std::lock_guard<std::mutex> guard(lock_);
            texts_.push_back(text);
        }
        Sleep(10);
    }
}

ChildProcess::ChildProcess(const std::string& commandLine, const char* currentDirectory, bool suspended) {
    bool started = false;
    if (suspended) {
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        std::string line = commandLine;
        started = CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                                 currentDirectory, &startup, &info_) != FALSE;
    } else {
        started = probe::startProcess(commandLine, currentDirectory, &info_);
    }
    if (!started) info_ = {};
    if (!suspended) resume();
}

ChildProcess::~ChildProcess() {
    if (info_.hProcess == nullptr) return;
    terminate();
    resume();
    CloseHandle(info_.hProcess);
}

void ChildProcess::resume() {
    if (info_.hThread == nullptr) return;
    ResumeThread(info_.hThread);
    CloseHandle(info_.hThread);
    info_.hThread = nullptr;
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

std::vector<std::string> pressBoxesUntilAllEnd(const std::vector<ChildProcess*>& processes, DWORD timeoutMs) {
    std::vector<std::string> texts;
    std::vector<HWND> pressed;
    DWORD start = GetTickCount();
    for (;;) {
        bool anyRunning = false;
        for (ChildProcess* process : processes) {
            if (!process->running()) continue;
            anyRunning = true;
            for (std::string& text : probe::closeNewDialogs(process->id(), pressed)) texts.push_back(text);
        }
        if (!anyRunning || GetTickCount() - start > timeoutMs) return texts;
        Sleep(20);
    }
}

ProgramCopy::ProgramCopy(const char* fixture, const char* name) : exe_(directory_ / name) {
    std::string source = programDirectory() + "\\" + fixture + ".exe";
    copied_ = CopyFileA(source.c_str(), exe_.c_str(), FALSE) != FALSE;
}

std::string ProgramCopy::configuration(int id) const {
    HMODULE module = LoadLibraryExA(exe_.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    char text[1024] = "";
    if (module != nullptr) {
        LoadStringA(module, static_cast<UINT>(id), text, sizeof text);
        FreeLibrary(module);
    }
    return text;
}

bool ProgramCopy::replaceArchiveOf(const std::string& exe, const std::vector<unsigned char>& data) {
    HANDLE update = BeginUpdateResourceA(exe.c_str(), FALSE);
    if (update == nullptr) return false;
    BOOL updated = UpdateResourceA(update, MAKEINTRESOURCEA(10), MAKEINTRESOURCEA(16000),
                                   MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), const_cast<unsigned char*>(data.data()),
                                   static_cast<DWORD>(data.size()));
    return EndUpdateResourceA(update, !updated) && updated;
}

std::string ProgramCopy::commandLine(const std::string& arguments) const {
    return "\"" + exe_ + "\"" + (arguments.empty() ? "" : " " + arguments);
}

DWORD ProgramCopy::run(const std::string& arguments, std::vector<std::string>* messages,
                       const char* currentDirectory) const {
    ChildProcess process(commandLine(arguments), currentDirectory != nullptr ? currentDirectory : directory().c_str());
    if (!process.started()) return STILL_ACTIVE;
    std::vector<std::string> texts = pressBoxesUntilAllEnd({&process}, runTimeoutMs);
    if (messages != nullptr) messages->insert(messages->end(), texts.begin(), texts.end());
    return process.waitForExit(0);
}

namespace {

uint32_t crc32(const std::string& bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void putLittleEndian(std::string* out, uint32_t value, int width) {
    for (int i = 0; i < width; ++i) out->push_back(static_cast<char>(value >> (8 * i)));
}

} // namespace

std::string storedJar(const std::vector<std::pair<std::string, std::string>>& files) {
    std::string jar;
    std::string directory;
    for (const auto& [name, content] : files) {
        uint32_t offset = static_cast<uint32_t>(jar.size());
        uint32_t crc = crc32(content);
        uint32_t size = static_cast<uint32_t>(content.size());
        uint32_t nameLength = static_cast<uint32_t>(name.size());
        // Local header: signature, version 1.0, no flags, stored, a DOS time
        // of 1 January 2020, crc, sizes, name.
        putLittleEndian(&jar, 0x04034b50u, 4);
        putLittleEndian(&jar, 10, 2);
        putLittleEndian(&jar, 0, 2);
        putLittleEndian(&jar, 0, 2);
        putLittleEndian(&jar, 0, 2);
        putLittleEndian(&jar, 0x5021, 2);
        putLittleEndian(&jar, crc, 4);
        putLittleEndian(&jar, size, 4);
        putLittleEndian(&jar, size, 4);
        putLittleEndian(&jar, nameLength, 2);
        putLittleEndian(&jar, 0, 2);
        jar += name;
        jar += content;
        putLittleEndian(&directory, 0x02014b50u, 4);
        putLittleEndian(&directory, 20, 2);
        putLittleEndian(&directory, 10, 2);
        putLittleEndian(&directory, 0, 2);
        putLittleEndian(&directory, 0, 2);
        putLittleEndian(&directory, 0, 2);
        putLittleEndian(&directory, 0x5021, 2);
        putLittleEndian(&directory, crc, 4);
        putLittleEndian(&directory, size, 4);
        putLittleEndian(&directory, size, 4);
        putLittleEndian(&directory, nameLength, 2);
        putLittleEndian(&directory, 0, 2);   // extra field
        putLittleEndian(&directory, 0, 2);   // comment
        putLittleEndian(&directory, 0, 2);   // disk
        putLittleEndian(&directory, 0, 2);   // internal attributes
        putLittleEndian(&directory, 0, 4);   // external attributes
        putLittleEndian(&directory, offset, 4);
        directory += name;
    }
    uint32_t directoryOffset = static_cast<uint32_t>(jar.size());
    jar += directory;
    putLittleEndian(&jar, 0x06054b50u, 4);
    putLittleEndian(&jar, 0, 2);
    putLittleEndian(&jar, 0, 2);
    putLittleEndian(&jar, static_cast<uint32_t>(files.size()), 2);
    putLittleEndian(&jar, static_cast<uint32_t>(files.size()), 2);
    putLittleEndian(&jar, static_cast<uint32_t>(directory.size()), 4);
    putLittleEndian(&jar, directoryOffset, 4);
    putLittleEndian(&jar, 0, 2);
    return jar;
}

std::string patternBytes(size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    uint32_t state = seed * 2654435761u + 1;
    for (char& byte : bytes) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<char>(state >> 24);
    }
    return bytes;
}
