#pragma once

#include <windows.h>

// Start-up results that the other subsystems read.
extern HINSTANCE moduleInstance;
extern int argumentCount;        // slots of the split command line, reserved slot 0 included
extern char** argumentVector;    // slot 0 null, then the arguments in order
extern const char* firstArgument; // slot 1, or null
extern char launchDirectory[261];
extern HANDLE singleInstanceMutex;

// The switch that turns a process into the cleanup process of an ended instance.
constexpr const char cleanupSwitch[] = "-ksremovetemporaryjarfiles";

// Makes the application's working directory current; reports its own failure.
bool applyWorkingDirectory(bool ignoreLaunchDirectory);

// Start-up steps, in the order WinMain runs them; each reports its failures.
void allowForegroundWindow();
bool isCleanupCommandLine(int count, char** vector);
bool captureLaunchDirectory();
bool enterExecutableDirectory();
bool takeSingleInstanceMutex();
