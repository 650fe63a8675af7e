/*
 * Builds the options of a modular launch. mainModuleOption keeps the module name before any '/'.
 * takeModulePath moves the class-path entries named by modulePath into a "--module-path=" option
 * and compacts the rest back into classPath. Entries match by file name alone, without case,
 * either against a ';'-separated list or, for "*", by a ".jar" ending.
 */
#include "jvm/module_options.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "util/growable_string.h"

namespace {

bool sameNameIgnoringCase(const char* a, size_t aLength, const char* b, size_t bLength) {
    if (aLength != bLength) return false;
    for (size_t i = 0; i < aLength; ++i) {
        if (tolower(static_cast<unsigned char>(a[i])) != tolower(static_cast<unsigned char>(b[i]))) return false;
    }
    return true;
}

// The file name of a path: what follows its last separator.
const char* fileNameOf(const char* entry, size_t length, size_t* nameLength) {
    size_t start = length;
    while (start > 0 && entry[start - 1] != '\\' && entry[start - 1] != '/' && entry[start - 1] != ':') --start;
    *nameLength = length - start;
    return entry + start;
}

bool isNamed(const char* entry, size_t length, const char* modulePath) {
    size_t nameLength = 0;
    const char* name = fileNameOf(entry, length, &nameLength);
    // The name must be longer than the four characters of ".jar", so an entry named just ".jar" is
    // not taken.
    if (strcmp(modulePath, "*") == 0) return nameLength > 4 && sameNameIgnoringCase(name + nameLength - 4, 4, ".jar", 4);
    for (const char* listed = modulePath; *listed != '\0';) {
        size_t listedLength = strcspn(listed, ";");
        // Empty items from ";;" in modulePath are skipped instead of matching an empty name.
        if (listedLength > 0 && sameNameIgnoringCase(name, nameLength, listed, listedLength)) return true;
        listed += listedLength;
        if (*listed == ';') ++listed;
    }
    return false;
}

bool isRelative(const char* entry) {
    // "C:lib.jar" counts as absolute here and is not joined to directory.
    return entry[0] != '\\' && entry[0] != '/' && !(entry[0] != '\0' && entry[1] == ':');
}

} // namespace

char* mainModuleOption(const char* mainModule) {
    static const char prefix[] = "-Djdk.module.main=";
    size_t moduleLength = strcspn(mainModule, "/");
    // sizeof prefix includes its NUL, which leaves room for the terminator; "app/org.example.Main"
    // gives "-Djdk.module.main=app".
    char* option = static_cast<char*>(malloc(sizeof prefix + moduleLength));
    if (option == nullptr) return nullptr;
    memcpy(option, prefix, sizeof prefix - 1);
    memcpy(option + sizeof prefix - 1, mainModule, moduleLength);
    option[sizeof prefix - 1 + moduleLength] = '\0';
    return option;
}

char* takeModulePath(char* classPath, const char* modulePath, const char* directory) {
    GrowableString option = {};
    bool any = false;
    bool ok = appendString(&option, "--module-path=");
    size_t kept = 0;
    size_t length = strlen(classPath);
    // Kept entries move to the front of classPath as they are read; nothing
    // is written there until every taken entry has been copied.
    char* remaining = static_cast<char*>(malloc(length + 1));
    ok = ok && remaining != nullptr;
    for (size_t at = 0; ok && at < length;) {
        size_t entryLength = strcspn(classPath + at, ";");
        const char* entry = classPath + at;
        if (entryLength > 0 && isNamed(entry, entryLength, modulePath)) {
            // For example, "lib\a.jar" with directory "C:\app" becomes "C:\app\lib\a.jar", after a
            // ';' when an entry was already taken.
            ok = (!any || appendString(&option, ";")) &&
                 (!isRelative(entry) || (appendString(&option, directory) && appendString(&option, "\\")));
            ok = ok && appendCharacters(&option, entry, static_cast<int>(entryLength));
            any = true;
        } else if (entryLength > 0) {
            // Kept entries are rejoined with single ';', so empty class-path entries disappear
            // once anything is taken.
            if (kept > 0) remaining[kept++] = ';';
            memcpy(remaining + kept, entry, entryLength);
            kept += entryLength;
        }
        at += entryLength + (classPath[at + entryLength] == ';' ? 1 : 0);
    }
    if (!ok || !any) {
        free(option.buffer);
        free(remaining);
        return nullptr;
    }
    // kept never exceeds length, so the compacted list fits in classPath's own storage.
    memcpy(classPath, remaining, kept);
    classPath[kept] = '\0';
    free(remaining);
    return option.buffer;
}
