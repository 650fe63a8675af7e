/*
 * Holds the single global configuration and maps message ids onto its message texts; the two later
 * ids, 2048 and 2384, live in fields of their own.
 */
#include "config/launcher_config.h"

LauncherConfig launcherConfig;

const char* messageText(int id) {
    if (id == runtimeUnpackMessage) return launcherConfig.runtimeUnpackText != nullptr ? launcherConfig.runtimeUnpackText : "";
    if (id == installLocationMessage)
        return launcherConfig.installLocationText != nullptr ? launcherConfig.installLocationText : "";
    // Ids step by 16 from 1600, so 1600 is slot 0 and 1920 is slot 20, the last one.
    int index = (id - firstMessageId) / 16;
    if (index < 0 || index >= messageCount) return "";
    const char* text = launcherConfig.messages[index];
    return text != nullptr ? text : "";
}
