/*
 * Prepares a log file's path: the %NAME% references are expanded against the chosen Java home, and
 * then each missing directory in front of the file is created.
 */
#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "invoke/log_path_win.h"
#include "jvm/runtime_discovery.h"
#include "util/expand_variables.h"
#include "util/multibyte_text.h"
#include "util/text_copy.h"

void createParentDirectories(const char* path) {
    size_t length = strlen(path);
    char* prefix = duplicateText(path);
    if (prefix == nullptr) return;
    // Stepping by characterSize keeps a backslash byte inside a multibyte character from being
    // taken for a separator.
    for (size_t i = 1; i < length; i += characterSize(path + i, length - i)) {
        if (path[i] != '\\') continue;
        // Cutting at each backslash gives "C:\logs\app\out.log" the prefixes "C:", "C:\logs" and
        // "C:\logs\app".
        prefix[i] = '\0';
        if (GetFileAttributesA(prefix) == INVALID_FILE_ATTRIBUTES) CreateDirectoryA(prefix, nullptr);
        prefix[i] = '\\';
    }
    free(prefix);
}

char* prepareLogPath(const char* name) {
    char* expanded = expandVariables(name, chosenJavaHome);
    if (expanded != nullptr) createParentDirectories(expanded);
    return expanded;
}
