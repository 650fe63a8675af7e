/*
 * Builds the archive names for the cache folder and recognises them again. Two FNV-1a digests do
 * the work: a 32-bit fold over the executable path and application becomes the per-installation
 * prefix, and a 64-bit digest over the runtime library, its version, size and time, each class
 * path entry and the VM options makes the rest of the name. archiveFileName calls archivePrefix,
 * and isStaleArchive expects exactly the sixteen lowercase hex digits that archiveFileName writes.
 * sealedArchiveName and isWholeSealedArchive write and check a size field placed before the
 * extension, so a file whose name promises a size it does not have is never taken as whole.
 */
#include "cds/archive_name.h"

#include <cstring>

#include "util/bounded_format.h"

namespace {

// FNV-1a: the digest only tells archives apart, it guards nothing.
constexpr uint64_t digestStart = 0xcbf29ce484222325ull;
constexpr uint64_t digestPrime = 0x100000001b3ull;

void addByte(uint64_t* digest, unsigned char byte) {
    *digest ^= byte;
    *digest *= digestPrime;
}

// Paths are compared without case, as Windows names files; each text ends
// with a byte no text holds, so "ab"+"c" and "a"+"bc" differ.
void addText(uint64_t* digest, const char* text, bool path) {
    for (const char* c = text != nullptr ? text : ""; *c != '\0'; ++c) {
        char byte = *c;
        if (path && byte >= 'A' && byte <= 'Z') byte = static_cast<char>(byte - 'A' + 'a');
        // Forward and back slashes give the same digest, so "C:/App/x.exe" and "c:\app\x.exe" name
        // the same installation.
        if (path && byte == '/') byte = '\\';
        addByte(digest, static_cast<unsigned char>(byte));
    }
    addByte(digest, 0);
}

void addNumber(uint64_t* digest, uint64_t number) {
    // The number goes in lowest byte first, eight bytes each time, so a size of 0 still changes
    // the digest.
    for (int shift = 0; shift < 64; shift += 8) addByte(digest, static_cast<unsigned char>(number >> shift));
}

// Only lowercase is accepted, because "%08x" writes lowercase.
bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// Two "%08x" halves of the 64-bit digest, or of a sealed file's size.
constexpr size_t digestDigits = 16;

} // namespace

bool archivePrefix(const ArchiveIdentity& identity, char* prefix, size_t size) {
    // Long enough for an application id (32) or most main classes; longer
    // ones are cut, the digest keeps them apart.
    constexpr size_t applicationLimit = 48;
    // One extra byte for the terminator; a longer application is cut at 48 characters.
    char application[applicationLimit + 1];
    size_t length = 0;
    for (const char* c = identity.application != nullptr ? identity.application : "";
         *c != '\0' && length < applicationLimit; ++c) {
        bool kept = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') ||
                    *c == '.' || *c == '_';
        // The main class comes with slashes for its package's dots.
        application[length++] = *c == '/' ? '.' : kept ? *c : '_';
    }
    application[length] = '\0';
    // The install part is the 64-bit digest folded to 32 bits (high half XOR low half), which
    // gives the eight hex digits after the application.
    uint64_t install = digestStart;
    addText(&install, identity.executablePath, true);
    addText(&install, identity.application, false);
    // With nothing left after filtering, the text "application" stands in for an empty name.
    int written = formatBounded(prefix, size, "%s-%08x", length > 0 ? application : "application",
                                static_cast<unsigned>(install ^ (install >> 32)));
    return written > 0;
}

bool archiveFileName(const ArchiveIdentity& identity, const char* extension, char* name, size_t size) {
    // Holds 48 characters, '-', 8 digits and the terminator, so archivePrefix's output always
    // fits.
    char prefix[80];
    if (!archivePrefix(identity, prefix, sizeof prefix)) return false;
    uint64_t digest = digestStart;
    addText(&digest, identity.runtimeLibrary, true);
    addText(&digest, identity.runtimeVersion, false);
    addNumber(&digest, identity.runtimeLibrarySize);
    addNumber(&digest, identity.runtimeLibraryTime);
    // Each entry's size and time go into the digest, so replacing a JAR under the same path still
    // gives a new name.
    for (int i = 0; i < identity.classPathCount; ++i) {
        addText(&digest, identity.classPath[i].path, true);
        addNumber(&digest, identity.classPath[i].size);
        addNumber(&digest, identity.classPath[i].time);
    }
    static const char classPathOption[] = "-Djava.class.path=";
    for (int i = 0; i < identity.vmOptionCount; ++i) {
        const char* option = identity.vmOptions[i];
        // The class path option is left out here because the classPath entries above already stand
        // for it.
        if (strncmp(option, classPathOption, sizeof classPathOption - 1) != 0) addText(&digest, option, false);
    }
    // Sixteen digits in all, high half first, matching digestDigits in isStaleArchive.
    int written = formatBounded(name, size, "%s-%08x%08x%s", prefix, static_cast<unsigned>(digest >> 32),
                                static_cast<unsigned>(digest), extension);
    return written > 0;
}

bool askedArchiveName(const char* name, char* asked, size_t size) {
    return formatBounded(asked, size, "%s.asked", name) > 0;
}

bool isStaleArchive(const char* fileName, const char* prefix, const char* keep) {
    size_t prefixLength = strlen(prefix);
    // The '-' check keeps prefix "app-1" from matching a file of prefix "app-12".
    if (strncmp(fileName, prefix, prefixLength) != 0 || fileName[prefixLength] != '-') return false;
    const char* digest = fileName + prefixLength + 1;
    for (size_t i = 0; i < digestDigits; ++i) {
        if (!isHexDigit(digest[i])) return false;
    }
    // Only a '.' has to follow the digits, so a plain ".jsa" file, a sealed ".<size>.jsa" file and
    // a ".jsa.<process>.tmp" file all count.
    if (digest[digestDigits] != '.') return false;
    return strcmp(fileName, keep) != 0;
}

namespace {

// The length of name without its extension (from its last '.'); 0 when it
// has none.
size_t baseLength(const char* name) {
    const char* dot = strrchr(name, '.');
    // A leading dot or a dot at the very end counts as no extension: ".jsa" and "x." both give 0.
    return dot == nullptr || dot == name || dot[1] == '\0' ? 0 : static_cast<size_t>(dot - name);
}

} // namespace

bool sealedArchiveName(const char* name, uint64_t fileSize, char* sealed, size_t size) {
    size_t base = baseLength(name);
    // For example, "a-d.jsa" of 4096 bytes becomes "a-d.0000000000001000.jsa".
    return base > 0 && formatBounded(sealed, size, "%.*s.%08x%08x%s", static_cast<int>(base), name,
                                     static_cast<unsigned>(fileSize >> 32), static_cast<unsigned>(fileSize),
                                     name + base) > 0;
}

bool isWholeSealedArchive(const char* fileName, const char* name, uint64_t fileSize) {
    size_t base = baseLength(name);
    if (base == 0 || strncmp(fileName, name, base) != 0 || fileName[base] != '.') return false;
    const char* digits = fileName + base + 1;
    uint64_t named = 0;
    for (size_t i = 0; i < digestDigits; ++i) {
        char c = digits[i];
        if (!isHexDigit(c)) return false;
        // Reads the sixteen digits back as a number, high nibble first, the inverse of the
        // "%08x%08x" in sealedArchiveName.
        named = named << 4 | static_cast<uint64_t>(c <= '9' ? c - '0' : c - 'a' + 10);
    }
    // Both the extension after the digits and the size must match, so a file that is shorter than
    // its name says is refused.
    return strcmp(digits + digestDigits, name + base) == 0 && named == fileSize;
}
