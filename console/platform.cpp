#include "console/console.h"
#include "ui/report.h"

bool isWin9x = false;

bool detectPlatform() {
    // The extended record first; systems that predate it take only the plain one.
    OSVERSIONINFOEXA version = {};
    version.dwOSVersionInfoSize = sizeof(OSVERSIONINFOEXA);
    if (!GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&version))) {
        version.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
        if (!GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&version))) {
            reportSystemError("Internal error RC0000040");
            return false;
        }
    }
    isWin9x = version.dwPlatformId != VER_PLATFORM_WIN32_NT;
    return true;
}
