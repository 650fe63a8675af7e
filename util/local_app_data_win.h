#pragma once

#include <windows.h>

#include <cstddef>

// How the user's local application data folder is named where it can't be
// had, for messages.
constexpr char localAppDataName[] = "%LOCALAPPDATA%";

// The user's local application data folder, without a trailing backslash:
// %LOCALAPPDATA%, or where that variable is missing (a process started with
// a bare environment) the known folder the shell names. False with the error
// set and folder empty when neither can be had or it does not fit size.
bool localAppDataFolder(char* folder, size_t size, DWORD* error);

// The machine's program data folder as the shell knows it, never from the
// environment, which the user's own programs set; without a trailing
// backslash. False with the error set and folder empty when it can't be had.
bool programDataFolder(char* folder, size_t size, DWORD* error);
