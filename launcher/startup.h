#pragma once

#include <windows.h>

// Start-up results that only start-up reads. The ones lower layers need are
// kept where they are read (moduleInstance in ui/, launchDirectory in jvm/)
// or handed down as arguments.
extern int argumentCount;        // slots of the split command line, reserved slot 0 included
extern char** argumentVector;    // slot 0 null, then the arguments in order
extern const char* firstArgument; // slot 1, or null
extern HANDLE singleInstanceMutex;
extern const char* singleInstanceName; // the mutex's name, once it is held

// Start-up steps, in the order WinMain runs them; each reports its failures.
void allowForegroundWindow();
bool isCleanupCommandLine(int count, char** vector);
bool enterExecutableDirectory();
// Every configuration value, then the embedded archive's extraction (skipped
// when firstArgument is the install or uninstall switch). False when the
// start must not go on (extractArchive).
bool loadConfigurationAndExtract(const char* firstArgument);
bool takeSingleInstanceMutex();

// The cleanup process, the mutex and the service hand-over: what every way
// out of a running VM must do before the process ends. VM creation hands it
// to the VM's exit and abort hooks.
void prepareProcessEnd();
