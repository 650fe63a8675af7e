#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "config/launcher_config.h"
#include "tests/probe/window_probe.h"

namespace fixtures {

// Runs action on a second thread and returns the texts of the message boxes
// it shows in this process, each read and pressed in turn. Waits at most
// timeoutMs for a box while the action runs; a box that comes later is
// pressed uncounted so that nothing hangs.
inline std::vector<std::string> captureBoxes(const std::function<void()>& action, DWORD timeoutMs = 10000) {
    std::vector<std::string> texts;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        action();
        done = true;
    });
    std::vector<HWND> pressed;
    for (DWORD start = GetTickCount(); GetTickCount() - start < timeoutMs;) {
        std::vector<std::string> shown = probe::closeNewDialogs(GetCurrentProcessId(), pressed);
        texts.insert(texts.end(), shown.begin(), shown.end());
        if (!shown.empty()) start = GetTickCount();
        else if (done) break;
        else Sleep(20);
    }
    while (!done) {
        probe::closeNewDialogs(GetCurrentProcessId(), pressed);
        Sleep(20);
    }
    worker.join();
    return texts;
}

// A fresh directory below the temporary directory, removed with everything in it.
class TempTree {
public:
    TempTree() {
        static int counter = 0;
        char temp[MAX_PATH];
        GetTempPathA(sizeof temp, temp);
        root_ = std::string(temp) + "kestrel-discovery-" + std::to_string(GetCurrentProcessId()) + "-" +
                std::to_string(++counter);
        removeTree(root_);
        CreateDirectoryA(root_.c_str(), nullptr);
    }
    ~TempTree() { removeTree(root_); }
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    const std::string& root() const { return root_; }
    std::string path(const std::string& relative) const { return root_ + "\\" + relative; }

    // Creates a directory and its parents; returns its full path.
    std::string directory(const std::string& relative) const {
        std::string full = path(relative);
        for (size_t slash = root_.size() + 1; slash != std::string::npos; slash = full.find('\\', slash + 1)) {
            CreateDirectoryA(full.substr(0, slash).c_str(), nullptr);
        }
        CreateDirectoryA(full.c_str(), nullptr);
        return full;
    }

    // Creates a small file and its parent directories; returns its full path.
    std::string file(const std::string& relative) const {
        size_t slash = relative.rfind('\\');
        if (slash != std::string::npos) directory(relative.substr(0, slash));
        std::string full = path(relative);
        HANDLE handle = CreateFileA(full.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                    nullptr);
        EXPECT_NE(handle, INVALID_HANDLE_VALUE) << full;
        DWORD written = 0;
        WriteFile(handle, "MZ", 2, &written, nullptr);
        CloseHandle(handle);
        return full;
    }

private:
    static void removeTree(const std::string& directory) {
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA((directory + "\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                std::string name = found.cFileName;
                if (name == "." || name == "..") continue;
                std::string full = directory + "\\" + name;
                bool link = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
                if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && !link) removeTree(full);
                else if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) DeleteFileA(full.c_str());
                else RemoveDirectoryA(full.c_str());
            } while (FindNextFileA(search, &found));
            FindClose(search);
        }
        RemoveDirectoryA(directory.c_str());
    }

    std::string root_;
};

// Replaces one configuration text with a heap copy for the life of the holder.
class ConfigText {
public:
    ConfigText(char** field, const std::string& value) : field_(field), saved_(*field) { *field = strdup(value.c_str()); }
    ~ConfigText() {
        free(*field_);
        *field_ = saved_;
    }
    ConfigText(const ConfigText&) = delete;
    ConfigText& operator=(const ConfigText&) = delete;
    void set(const std::string& value) {
        free(*field_);
        *field_ = strdup(value.c_str());
    }

private:
    char** field_;
    char* saved_;
};

// Sets an environment variable for the C runtime and the process; an empty
// value removes it.
inline void setEnvironment(const char* name, const std::string& value) {
    _putenv((std::string(name) + "=" + value).c_str());
    SetEnvironmentVariableA(name, value.empty() ? nullptr : value.c_str());
}

} // namespace fixtures
