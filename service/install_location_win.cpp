#include <windows.h>

#include "service/install_location_win.h"

#include <cstring>

#include "config/launcher_config.h"
#include "handover/pipe_security_win.h"
#include "trust/protected_folder_win.h"
#include "ui/report.h"
#include "util/handle_win.h"
#include "util/multibyte_text.h"

namespace {

// This process's user as SID text when its token is a member of
// Administrators (an elevated administrator's); false otherwise.
bool administratorUserSid(char* sid, size_t size) {
    unsigned char administrators[SECURITY_MAX_SID_SIZE];
    DWORD sidSize = sizeof administrators;
    BOOL member = FALSE;
    return CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &sidSize) &&
           CheckTokenMembership(nullptr, administrators, &member) && member && currentUserSidText(sid, size);
}

// The folder of path, with the backslash a drive's root keeps ("C:\").
bool folderOf(const char* path, char* folder, size_t size) {
    const char* last = lastSeparator(path, strlen(path), "\\");
    if (last == nullptr) return false;
    size_t length = static_cast<size_t>(last - path);
    if (length == 0 || path[length - 1] == ':') ++length;
    if (length >= size) return false;
    memcpy(folder, path, length);
    folder[length] = '\0';
    return true;
}

// The object at path (a folder too) lets only administrators and
// extraWriter change it; a refusal or a failure to look is reported.
bool onlyAdministratorsMayChangePath(const char* path, const char* extraWriter) {
    HeldFile object(CreateFileA(path, READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!object.held()) {
        reportSystemError(GetLastError(), messageText(fileAccessMessage), path);
        return false;
    }
    if (onlyAdministratorsMayChange(object.get(), extraWriter)) return true;
    reportError(messageText(installLocationMessage), path);
    return false;
}

} // namespace

bool installLocationProtected(const char* executablePath) {
    char folder[MAX_PATH];
    if (!folderOf(executablePath, folder, sizeof folder)) {
        reportSystemError(ERROR_BAD_PATHNAME, messageText(fileAccessMessage), executablePath);
        return false;
    }
    char installerSid[192]; // room for the longest SID text
    const char* installer = administratorUserSid(installerSid, sizeof installerSid) ? installerSid : nullptr;
    return onlyAdministratorsMayChangePath(folder, installer) && onlyAdministratorsMayChangePath(executablePath, installer);
}
