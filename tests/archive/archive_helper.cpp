// A stand-in for a second process in the archive tests:
//   hold PATH      holds PATH open without sharing for up to 30 s
//   sleep          runs for up to 30 s
//   extract        loads its configuration from its own directory, which
//                  extracts its archive, as a launch does
//   spawn          starts the cleanup copy of itself and ends
//   -ksremovetemporaryjarfiles ID   the cleanup copy
#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "archive/cleanup.h"
#include "config/config_store.h"
#include "config/launcher_config.h"
#include "launcher/startup.h"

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
    if (argc == 2 && strcmp(argv[1], "extract") == 0) {
        launcherConfig.messages[(fileAccessMessage - firstMessageId) / 16] = loadConfigString(nullptr, fileAccessMessage);
        if (!enterExecutableDirectory()) return 2;
        loadConfigurationAndExtract(nullptr);
        return 0;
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
