/*
 * Resolves machine environment names in layers. windowsFolder answers SystemRoot, windir and
 * SystemDrive from the Windows folder itself. systemFolder adds the Program Files and ProgramData
 * folders recorded under HKEY_LOCAL_MACHINE, whose references may name only those three.
 * machineName adds the Session Manager environment values, whose references may name system
 * folders only. Each layer hands the narrower one to expandMachineText as its lookup, so no
 * expansion reads the process environment or loops back into itself.
 */
#include "jvm/machine_environment_win.h"

#include <windows.h>

#include <cstring>

#include "jvm/machine_environment.h"
#include "jvm/runtime_search.h"
#include "util/text_copy.h"

namespace {

constexpr char environmentKey[] = "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";

// The folders Windows sets up itself, with where it records them.
struct SystemFolder {
    const char* name;
    const char* key;
    const char* value;
};
constexpr char versionKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
constexpr char profileListKey[] = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";
constexpr SystemFolder recordedFolders[] = {
    {"ProgramFiles", versionKey, "ProgramFilesDir"},
    {"ProgramFiles(x86)", versionKey, "ProgramFilesDir (x86)"},
    {"ProgramW6432", versionKey, "ProgramW6432Dir"},
    {"CommonProgramFiles", versionKey, "CommonFilesDir"},
    {"CommonProgramFiles(x86)", versionKey, "CommonFilesDir (x86)"},
    {"CommonProgramW6432", versionKey, "CommonW6432Dir"},
    {"ProgramData", profileListKey, "ProgramData"},
    {"ALLUSERSPROFILE", profileListKey, "ProgramData"},
};

// SystemRoot, windir and SystemDrive, from the Windows folder itself.
bool windowsFolder(const char* name, char* value, size_t size) {
    bool drive = _stricmp(name, "SystemDrive") == 0;
    if (!drive && _stricmp(name, "SystemRoot") != 0 && _stricmp(name, "windir") != 0) return false;
    char folder[MAX_PATH];
    UINT length = GetSystemWindowsDirectoryA(folder, sizeof folder);
    // A result of sizeof folder or more is the size needed, not a copied path, and below 2 there
    // is no "X:" to cut. For example, "C:\Windows" gives SystemDrive "C:".
    if (length < 2 || length >= sizeof folder) return false;
    if (drive) folder[2] = '\0';
    return copyText(value, size, folder);
}

// A system folder; the recorded ones may name the Windows folder's.
bool systemFolder(const char* name, char* value, size_t size) {
    if (windowsFolder(name, value, size)) return true;
    for (const SystemFolder& folder : recordedFolders) {
        char recorded[MAX_PATH];
        // When a recorded value cannot be read, the loop goes on to later entries and finally
        // fails. ProgramData and ALLUSERSPROFILE read the same recorded value.
        if (_stricmp(name, folder.name) == 0 &&
            readRegistryString(HKEY_LOCAL_MACHINE, folder.key, folder.value, recorded, sizeof recorded) == 0)
            return expandMachineText(recorded, windowsFolder, value, size);
    }
    return false;
}

// A system folder, else a value of the machine's environment, whose own
// references may name system folders only.
bool machineName(const char* name, char* value, size_t size) {
    if (systemFolder(name, value, size)) return true;
    char stored[MAX_PATH];
    // A stored value that names another environment value, not a system folder, fails here rather
    // than being used half expanded.
    return readMachineValue(name, stored, sizeof stored) && expandMachineText(stored, systemFolder, value, size);
}

} // namespace

bool readMachineValue(const char* name, char* buffer, size_t size) {
    return readRegistryString(HKEY_LOCAL_MACHINE, environmentKey, name, buffer, static_cast<DWORD>(size)) == 0;
}

bool expandMachineValue(const char* text, char* out, size_t size) {
    return expandMachineText(text, machineName, out, size);
}
