#pragma once

#include <windows.h>

// The service entry, its event-log source and its description.

// 1 when a service of that name exists, 0 when the service manager says none
// does, -1 when it cannot tell. Reports nothing.
int isServiceInstalled(const char* name);

// Creates the service entry (command line, start mode, dependencies and
// interactive flag from the configuration), then the event-log source, the
// description and the optional restart after a crash and delayed automatic
// start. 0, or -1 after a reported failure; an entry already created is
// kept.
int installService(const char* name, const char* description);

// Deletes the service entry (a running service goes once it stops); the
// event-log source stays. 0, or -1 after a reported failure.
int removeService(const char* name);

// Registry helpers under root, each opening and closing its own key: the
// system's status, ERROR_SUCCESS when done.
LONG createRegistryKey(HKEY root, const char* path);
LONG writeRegistryExpandString(HKEY root, const char* path, const char* valueName, const char* text);
LONG writeRegistryDword(HKEY root, const char* path, const char* valueName, DWORD number);
