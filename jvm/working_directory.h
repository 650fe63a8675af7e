#pragma once

// The application's working directory. It is current when the VM is created
// (with chdirBeforeVm, so that the VM takes it for user.dir) or when main is
// called; the directory the process was started from is one of the choices.

// The current directory at start-up, before the executable's own directory
// is entered.
extern char launchDirectory[261];

// Reads launchDirectory; reports its own failure.
bool captureLaunchDirectory();

// Makes the application's working directory current; reports its own failure.
bool applyWorkingDirectory(bool ignoreLaunchDirectory);
