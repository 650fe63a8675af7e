#include "archive/extraction_paths.h"

#include <cstdlib>
#include <cstring>

#include "util/file_name_rules.h"
#include "util/text_copy.h"

namespace {

// Room for a text of at most maxExtractDirLength characters, and never more
// than outputSize.
size_t extractDirRoom(size_t outputSize) {
    return outputSize < maxExtractDirLength + 1 ? outputSize : maxExtractDirLength + 1;
}

char foldCase(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

// The path past what marks its kind: the prefix of a final path, or the two
// backslashes of a UNC path, which unc then tells.
const char* pathBody(const char* path, bool* unc) {
    if (strncmp(path, "\\\\?\\", 4) == 0) {
        *unc = strncmp(path + 4, "UNC\\", 4) == 0;
        return path + (*unc ? 8 : 4);
    }
    *unc = strncmp(path, "\\\\", 2) == 0;
    return path + (*unc ? 2 : 0);
}

} // namespace

bool usesTempDirectory(int location) {
    return location != 0 && location != 1;
}

bool extractionFolderName(const char* scrambledMainClass, const char* applicationId, char* output,
                          size_t outputSize) {
    return joinTexts(output, extractDirRoom(outputSize), scrambledMainClass, applicationId[0] != '\0' ? "-" : "",
                     applicationId);
}

bool machineExtractionFolder(const char* folderName, char* output, size_t outputSize) {
    if (!isSafeFileName(folderName, strlen(folderName))) {
        if (outputSize > 0) output[0] = '\0';
        return false;
    }
    return joinPath(output, outputSize, "jars", folderName, PathSeparator::always);
}

bool sameFinalPath(const char* finalPath, const char* path) {
    bool finalUnc = false;
    bool pathUnc = false;
    const char* a = pathBody(finalPath, &finalUnc);
    const char* b = pathBody(path, &pathUnc);
    if (finalUnc != pathUnc) return false;
    for (;;) {
        if (*a == '\\' && *b == '\\') {
            while (*a == '\\') ++a;
            while (*b == '\\') ++b;
            continue;
        }
        if (foldCase(*a) != foldCase(*b)) return false;
        if (*a == '\0') return true;
        ++a;
        ++b;
    }
}

bool extractionDirectory(int location, const char* ownDirectory, const char* tempDirectory,
                         const char* subdirectoryName, char* output, size_t outputSize) {
    size_t room = extractDirRoom(outputSize);
    if (location == 0) return copyText(output, room, ownDirectory);
    if (location == 1) return joinPath(output, room, ownDirectory, subdirectoryName, PathSeparator::always);
    return joinTexts(output, room, tempDirectory, subdirectoryName, "");
}

bool entryPath(const char* directory, const char* name, char* output, size_t outputSize) {
    return joinPath(output, outputSize, directory, name, PathSeparator::always);
}

char* composeClassPath(const char* configured, const char* extractedList) {
    size_t configuredLength = strlen(configured);
    size_t listLength = strlen(extractedList);
    bool separator = configuredLength > 0 && configured[configuredLength - 1] != ';';
    char* composed = static_cast<char*>(malloc(configuredLength + 1 + listLength + 1));
    if (composed == nullptr) return nullptr;
    size_t length = configuredLength;
    memcpy(composed, configured, configuredLength);
    if (separator) composed[length++] = ';';
    memcpy(composed + length, extractedList, listLength);
    length += listLength;
    if (length > 0 && composed[length - 1] == ';') --length;
    composed[length] = '\0';
    return composed;
}
