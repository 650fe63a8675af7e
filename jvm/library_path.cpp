#include "jvm/library_path.h"

#include <cstring>

#include "jvm/runtime_layout.h"
#include "util/multibyte_text.h"

namespace {

bool isBinName(const char* name, size_t length) {
    if (length != 3) return false;
    const char* bin = "bin";
    for (size_t i = 0; i < length; ++i) {
        char c = name[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != bin[i]) return false;
    }
    return true;
}

// The length of the folder part of libraryPath; 0 for a bare name, a name
// just below the root, or one in a drive's root, which name no folder of the
// runtime's own.
size_t libraryFolderLength(const char* libraryPath) {
    const char* separator = lastSeparator(libraryPath, strlen(libraryPath), "\\/");
    if (separator == nullptr) return 0;
    size_t length = static_cast<size_t>(separator - libraryPath);
    if (length == 2 && libraryPath[1] == ':') return 0;
    return length;
}

// Appends the first length bytes of folder and ';', slashes turned round.
size_t appendFolder(char* path, size_t end, const char* folder, size_t length) {
    for (size_t i = 0; i < length; ++i) path[end++] = folder[i] == '/' ? '\\' : folder[i];
    path[end++] = ';';
    return end;
}

} // namespace

bool runtimeOwnBinFolder(const char* libraryPath, char* folder, size_t size) {
    if (libraryFolderLength(libraryPath) == 0 || !runtimeBinDirectory(libraryPath, folder, size)) return false;
    size_t length = strlen(folder);
    const char* separator = lastSeparator(folder, length, "\\/");
    const char* name = separator != nullptr ? separator + 1 : folder;
    if (isBinName(name, length - static_cast<size_t>(name - folder))) return true;
    folder[0] = '\0';
    return false;
}

bool appendRuntimeFolders(char* path, size_t size, const char* libraryPath) {
    size_t length = strlen(path);
    size_t folderLength = libraryFolderLength(libraryPath);
    if (folderLength == 0) return true;
    char bin[260];
    size_t binLength = runtimeOwnBinFolder(libraryPath, bin, sizeof bin) ? strlen(bin) : 0;
    bool separator = length > 0 && path[length - 1] != ';';
    size_t needed = length + (separator ? 1 : 0) + folderLength + 1 + (binLength > 0 ? binLength + 1 : 0);
    if (needed >= size) return false;

    size_t end = length;
    if (separator) path[end++] = ';';
    end = appendFolder(path, end, libraryPath, folderLength);
    if (binLength > 0) end = appendFolder(path, end, bin, binLength);
    path[end] = '\0';
    return true;
}
