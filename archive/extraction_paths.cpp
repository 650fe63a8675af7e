#include "archive/extraction_paths.h"

#include <cstdlib>
#include <cstring>

namespace {

// Joins the parts into output; false when the result is longer than limit
// characters or does not fit.
bool joinInto(char* output, size_t outputSize, size_t limit, const char* first, const char* second,
              const char* third) {
    size_t length = strlen(first) + strlen(second) + strlen(third);
    if (length > limit || length >= outputSize) return false;
    // Plain copies: a printf here would pull a whole formatting engine into
    // the launcher.
    size_t firstLength = strlen(first);
    size_t secondLength = strlen(second);
    memcpy(output, first, firstLength);
    memcpy(output + firstLength, second, secondLength);
    memcpy(output + firstLength + secondLength, third, strlen(third) + 1);
    return true;
}

} // namespace

bool usesTempDirectory(int location) {
    return location != 0 && location != 1;
}

bool extractionFolderName(const char* scrambledMainClass, const char* applicationId, char* output,
                          size_t outputSize) {
    return joinInto(output, outputSize, maxExtractDirLength, scrambledMainClass, applicationId[0] != '\0' ? "-" : "",
                    applicationId);
}

bool extractionDirectory(int location, const char* ownDirectory, const char* tempDirectory,
                         const char* subdirectoryName, char* output, size_t outputSize) {
    if (location == 0) return joinInto(output, outputSize, maxExtractDirLength, ownDirectory, "", "");
    if (location == 1) return joinInto(output, outputSize, maxExtractDirLength, ownDirectory, "\\", subdirectoryName);
    return joinInto(output, outputSize, maxExtractDirLength, tempDirectory, subdirectoryName, "");
}

bool entryPath(const char* directory, const char* name, char* output, size_t outputSize) {
    return joinInto(output, outputSize, outputSize - 1, directory, "\\", name);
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
