// A stand-in for a second process in the archive tests:
//   hold PATH      holds PATH open without sharing for up to 30 s
//   sleep          runs for up to 30 s
//   extract        loads its configuration from its own directory, which
//                  extracts its archive, as a launch does
//   extract-stalling  the same, but its first write of a large file stops
//                  half-way until the event "kestrel-archive-resume-PID"
//                  (PID: its own id) is set, at most 30 s, then writes the
//                  rest: a slow writer, or one killed while it stalls
//   spawn          starts the cleanup copy of itself and ends
//   -ksremovetemporaryjarfiles ID   the cleanup copy
#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "archive/cleanup.h"
#include "archive/file_calls.h"
#include "config/config_store.h"
#include "config/launcher_config.h"
#include "launcher/startup.h"

namespace {

HANDLE resumeEvent = nullptr;

BOOL WINAPI writeHalfThenStall(HANDLE file, LPCVOID data, DWORD size, LPDWORD written, LPOVERLAPPED overlapped) {
    constexpr DWORD largeWrite = 1024 * 1024;
    if (size < largeWrite) return WriteFile(file, data, size, written, overlapped);
    DWORD half = size / 2;
    DWORD firstPart = 0;
    if (!WriteFile(file, data, half, &firstPart, overlapped)) return FALSE;
    WaitForSingleObject(resumeEvent, 30000);
    DWORD secondPart = 0;
    BOOL ok = WriteFile(file, static_cast<const char*>(data) + half, size - half, &secondPart, overlapped);
    *written = firstPart + secondPart;
    return ok;
}

int extract() {
    launcherConfig.messages[(fileAccessMessage - firstMessageId) / 16] = loadConfigString(nullptr, fileAccessMessage);
    if (!enterExecutableDirectory()) return 2;
    loadConfigurationAndExtract(nullptr);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && strcmp(argv[1], "hold") == 0) {
        // The test polls the file until it is held, so an open may meet its
        // probe: retry for a while.
        HANDLE file = INVALID_HANDLE_VALUE;
        for (int attempt = 0; attempt < 500 && file == INVALID_HANDLE_VALUE; ++attempt) {
            file = CreateFileA(argv[2], GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
            if (file == INVALID_HANDLE_VALUE) Sleep(10);
        }
        if (file == INVALID_HANDLE_VALUE) return 2;
        Sleep(30000);
        CloseHandle(file);
        return 0;
    }
    if (argc == 2 && strcmp(argv[1], "sleep") == 0) {
        Sleep(30000);
        return 0;
    }
    if (argc == 2 && strcmp(argv[1], "extract") == 0) return extract();
    if (argc == 2 && strcmp(argv[1], "extract-stalling") == 0) {
        char name[64];
        wsprintfA(name, "kestrel-archive-resume-%lu", GetCurrentProcessId());
        resumeEvent = CreateEventA(nullptr, TRUE, FALSE, name);
        extractionFileCalls.writeFile = writeHalfThenStall;
        return extract();
    }
    if (argc == 2 && strcmp(argv[1], "spawn") == 0) {
        spawnCleanupProcess();
        return 0;
    }
    if (argc == 3 && strcmp(argv[1], cleanupSwitch) == 0) {
        removeExtractedFiles(static_cast<DWORD>(atoi(argv[2])));
        return 0;
    }
    return 3;
}
