/*
 * Reads what a Java runtime's directory tree tells from text alone: the NAME=value lines of its
 * release file, the version in an installer key name, and the bin folder above a jvm.dll. It also
 * sets the order in which candidates of several versions are tried. Callers pass in text they have
 * already read, and nothing here touches the file system. orderByVersion sorts indexes, not
 * strings, and parses each version with parseJavaVersion as it compares.
 */
#include "jvm/runtime_layout.h"

#include <cstring>
#include <initializer_list>

#include "jvm/java_version.h"
#include "util/multibyte_text.h"

const char* const runtimeLibrarySubPaths[] = {
    "bin\\server\\jvm.dll", "bin\\client\\jvm.dll", "jre\\bin\\server\\jvm.dll",
    "jre\\bin\\client\\jvm.dll", "bin\\j9vm\\jvm.dll",
};
const int runtimeLibrarySubPathCount = sizeof runtimeLibrarySubPaths / sizeof runtimeLibrarySubPaths[0];

namespace {

// Empty parts, and parts without room for a terminator, are refused: length 3 fits size 4, length
// 4 does not.
bool copyPart(const char* start, size_t length, char* out, size_t size) {
    if (length == 0 || length >= size) return false;
    memcpy(out, start, length);
    out[length] = '\0';
    return true;
}

bool endsWith(const char* text, size_t length, const char* suffix) {
    size_t suffixLength = strlen(suffix);
    return length >= suffixLength && memcmp(text + length - suffixLength, suffix, suffixLength) == 0;
}

// Sorting by a key that may be unreadable: readable ones by version, highest first.
bool comesBefore(const JavaVersion& a, bool aReadable, const JavaVersion& b, bool bReadable) {
    // Readable versions come first. Two unreadable ones give false and so keep their order.
    if (aReadable != bReadable) return aReadable;
    // Equal versions give false, which keeps the insertion sort stable.
    return aReadable && compareJavaVersions(a, b) > 0;
}

} // namespace

bool releaseJavaVersion(const char* text, size_t length, char* version, size_t size) {
    return releaseValue(text, length, "JAVA_VERSION", version, size);
}

bool releaseValue(const char* text, size_t length, const char* name, char* value, size_t size) {
    const size_t keyLength = strlen(name);
    for (size_t line = 0; line < length;) {
        size_t end = line;
        while (end < length && text[end] != '\n' && text[end] != '\r') ++end;
        // The name must open the line and be followed at once by '=', so JAVA_VERSION_DATE= does
        // not match JAVA_VERSION. The length test keeps that '=' inside the line, and the empty
        // line between \r and \n simply fails it.
        if (end - line > keyLength && memcmp(text + line, name, keyLength) == 0 && text[line + keyLength] == '=') {
            const char* start = text + line + keyLength + 1;
            size_t valueLength = end - line - keyLength - 1;
            // Quotes are dropped only as a pair: JAVA_VERSION="17.0.2" gives 17.0.2, while ""
            // leaves nothing, which copyPart refuses.
            if (valueLength >= 2 && start[0] == '"' && start[valueLength - 1] == '"') {
                ++start;
                valueLength -= 2;
            }
            // The first matching line decides, even when its value does not fit.
            return copyPart(start, valueLength, value, size);
        }
        line = end + 1;
    }
    return false;
}

bool keyNameVersion(const char* name, char* version, size_t size) {
    const char* start = name;
    while (*start != '\0' && !(*start >= '0' && *start <= '9')) ++start;
    // A name that is not a version itself carries it after a dash.
    if (start != name && start[-1] != '-') return false;
    // For "zulu-17-jre" the digits start after a dash, and "17-jre" loses "-jre" to give "17".
    // "jdk17" is refused because a letter comes right before its digits.
    size_t length = strlen(start);
    for (const char* suffix : {"-jre", "-jdk"}) {
        if (endsWith(start, length, suffix)) length -= strlen(suffix);
    }
    return copyPart(start, length, version, size);
}

bool runtimeBinDirectory(const char* libraryPath, char* directory, size_t size) {
    // Takes the last two separators: C:\jdk\bin\server\jvm.dll gives C:\jdk\bin. A path with fewer
    // than two separators gives false.
    const char* last = lastSeparator(libraryPath, strlen(libraryPath), "\\/");
    const char* bin = last != nullptr ? lastSeparator(libraryPath, static_cast<size_t>(last - libraryPath), "\\/") : nullptr;
    if (bin == nullptr) return false;
    return copyPart(libraryPath, static_cast<size_t>(bin - libraryPath), directory, size);
}

void orderByVersion(const char* const* versions, int count, int* order) {
    for (int i = 0; i < count; ++i) order[i] = i;
    // Insertion sort: stable, and the lists are short.
    for (int i = 1; i < count; ++i) {
        int moving = order[i];
        JavaVersion version;
        // The moving version is parsed once per insertion, but each version it passes is parsed
        // anew for every comparison.
        bool readable = parseJavaVersion(versions[moving], &version);
        int j = i;
        for (; j > 0; --j) {
            JavaVersion other;
            bool otherReadable = parseJavaVersion(versions[order[j - 1]], &other);
            if (!comesBefore(version, readable, other, otherReadable)) break;
            order[j] = order[j - 1];
        }
        order[j] = moving;
    }
}
