#pragma once

#include <windows.h>

// The launcher's internal failures, each reported as "Internal error RC"
// and its number, then the system's text for the error code.
enum class InternalError {
    directorySearch,   // a class path directory can't be searched
    directoryScan,     // a class path directory scan ends early, or memory runs out
    fileSize,          // an extracted file's size can't be read
    pipeReaderStart,   // the output pipe's reader thread can't start
    desktopLock,       // the desktop can't be locked while a console opens hidden
    consoleRead,       // the console's text can't be read
    consoleTitle,      // the hidden console can't be titled
    consoleWindow,     // the hidden console's window can't be found
    consoleClear,      // the console's text can't be cleared
    consoleColours,    // the console's colours can't be reset
    platformVersion,   // the platform's version can't be read
    consoleInfo,       // the console's screen buffer can't be described
    pipeRead,          // the output pipe can't be read
    dispatcherStart,   // the service control dispatcher can't be started
    stopEvent,         // the service's stop event can't be created
    workerStart,       // the service's worker thread can't be started
    propertyRows,      // the launcher's system properties do not fit their table
};

// Reports which with the system's text for error; never fails visibly.
void reportInternalError(InternalError which, DWORD error);
