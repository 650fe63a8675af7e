#include <windows.h>

#include "archive/cleanup.h"
#include "archive/extract.h"
#include "config/launcher_config.h"
#include "launcher/startup.h"
#include "service/service_state.h"

void prepareProcessEnd() {
    if (archiveEntryCount > 0 && launcherConfig.deleteExtractedFiles) spawnCleanupProcess();
    if (singleInstanceMutex != nullptr) CloseHandle(singleInstanceMutex);
    handOverToServiceMain();
}
