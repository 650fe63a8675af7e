#pragma once

// The application's working directory. It is current when the VM is
// created, so that the VM takes it for user.dir: the directory of relative
// names is fixed then (Java 11 and later), and main runs there too. With
// chdirBeforeVm it is current before the runtime search, else only after
// the class path has been assembled in the executable's directory. The
// directory the process was started from is one of the choices.

// The current directory at start-up, before the executable's own directory
// is entered.
extern char launchDirectory[261];

// Reads launchDirectory; reports its own failure.
bool captureLaunchDirectory();

// Makes the application's working directory current; reports its own failure.
// Sets workingDirectoryApplied when it succeeds.
bool applyWorkingDirectory(bool ignoreLaunchDirectory);

// True once the working directory has been applied: it is applied once.
extern bool workingDirectoryApplied;
