#pragma once

#include <windows.h>

// A new heap copy of string id of module (null: the executable), however long;
// empty when the id is empty or absent. Never null.
char* loadConfigString(HMODULE module, int id);

// Fills launcherConfig from the string table, applies the process priority,
// loads the message texts and the INI overrides. Reports nothing.
void loadConfiguration();

// Reads the six overrides of the INI file named by iniFileName (relative to
// the current directory, or a full path), when it exists.
void applyIniOverrides();

// The priority class of index 0 to 5 of the priority table, or 0 for any other.
DWORD priorityClassFor(int index);
