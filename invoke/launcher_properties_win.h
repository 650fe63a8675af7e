#pragma once

#include <windows.h>

#include "invoke/system_properties.h"

// The texts behind the properties that describe the launcher's environment.
struct LauncherPropertyTexts {
    char currentDirectory[261];
    char executablePath[261];
    char appData[MAX_PATH + 1];
    char localAppData[MAX_PATH + 1];
    char personal[MAX_PATH + 1];
};

// The most rows there are: two, three folders, the extraction directory and
// three of a service.
constexpr int launcherPropertyLimit = 9;

// Fills rows (room of them) in the order the application gets them and gives
// their number, or -1 after a reported failure. Never writes more than room
// rows: when they do not all fit, that is the failure (an internal error).
// extractDir is null when no archive was processed in this run. Values are
// read anew on every call.
int collectLauncherProperties(const char* extractDir, LauncherPropertyTexts* texts, SystemProperty* rows, int room);
