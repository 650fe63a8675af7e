/*
 * Ends the process's work in order: spawns the cleanup, closes a held mutex, then hands over to
 * the service.
 */
#include <windows.h>

#include "archive/cleanup.h"
#include "launcher/startup.h"
#include "state/service_state.h"

void prepareProcessEnd() {
    spawnConfiguredCleanup();
    if (singleInstanceMutex != nullptr) CloseHandle(singleInstanceMutex);
    handOverToServiceMain();
}
