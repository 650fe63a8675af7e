#include "console/console.h"
#include "ui/internal_error.h"

bool isWin9x = false;

bool detectPlatform() {
    // The extended record first; systems that predate it take only the plain one.
    OSVERSIONINFOEXA version = {};
    version.dwOSVersionInfoSize = sizeof(OSVERSIONINFOEXA);
    if (!GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&version))) {
        version.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
        if (!GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&version))) {
            reportInternalError(InternalError::platformVersion, GetLastError());
            return false;
        }
    }
    isWin9x = version.dwPlatformId != VER_PLATFORM_WIN32_NT;
    return true;
}
