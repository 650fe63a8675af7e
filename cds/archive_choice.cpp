#include "cds/archive_choice.h"

#include <cstring>

namespace {

bool sameLetters(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        char x = *a >= 'A' && *a <= 'Z' ? static_cast<char>(*a - 'A' + 'a') : *a;
        char y = *b >= 'A' && *b <= 'Z' ? static_cast<char>(*b - 'A' + 'a') : *b;
        if (x != y) return false;
    }
    return *a == *b;
}

// The name of the folder that holds the library: "server" for ...\bin\server\jvm.dll.
bool libraryFolderIs(const char* libraryPath, const char* folder) {
    const char* end = libraryPath + strlen(libraryPath);
    const char* nameStart = end;
    while (nameStart > libraryPath && nameStart[-1] != '\\' && nameStart[-1] != '/') --nameStart;
    if (nameStart == libraryPath) return false;
    const char* folderEnd = nameStart - 1;
    const char* folderStart = folderEnd;
    while (folderStart > libraryPath && folderStart[-1] != '\\' && folderStart[-1] != '/') --folderStart;
    size_t length = static_cast<size_t>(folderEnd - folderStart);
    char name[16];
    if (length >= sizeof name) return false;
    memcpy(name, folderStart, length);
    name[length] = '\0';
    return sameLetters(name, folder);
}

} // namespace

VmFamily vmFamily(const char* variant, const char* libraryPath) {
    if (variant == nullptr || libraryPath == nullptr) return vmFamilyUnknown;
    if (sameLetters(variant, "openj9")) return vmFamilyOpenJ9;
    // The client and minimal VMs may be built without class data sharing.
    if (!libraryFolderIs(libraryPath, "server")) return vmFamilyUnknown;
    if (variant[0] == '\0' || sameLetters(variant, "hotspot")) return vmFamilyHotSpot;
    return vmFamilyUnknown;
}

ArchiveMechanism chooseArchiveMechanism(VmFamily family, unsigned feature, bool hasJavaLauncher, const char** reason) {
    switch (family) {
    case vmFamilyOpenJ9:
        // -Xshareclasses with cacheDir and nonfatal is as old as OpenJ9.
        if (feature >= 8) return archiveOpenJ9Cache;
        *reason = "the runtime's version is not known";
        return archiveNone;
    case vmFamilyHotSpot:
        // Java 24 uses an AOT cache but makes one only in a run of its own.
        if (feature >= 25 && hasJavaLauncher) return archiveAotCache;
        if (feature >= 19) return archiveAutoCreated;
        if (feature >= 13) return archiveAtExit;
        *reason = feature == 0 ? "the runtime's version is not known" : "the runtime is older than Java 13";
        return archiveNone;
    default:
        *reason = "the runtime's VM is neither HotSpot's server VM nor OpenJ9";
        return archiveNone;
    }
}

const char* archiveExtension(ArchiveMechanism mechanism) { return mechanism == archiveAotCache ? ".aot" : ".jsa"; }

bool optionsShareClasses(int count, char* const* options) {
    static const char* const prefixes[] = {
        "-Xshare",   "-XX:SharedArchiveFile", "-XX:ArchiveClassesAtExit", "-XX:+AutoCreateSharedArchive",
        "-XX:AOT",   "-XX:SharedClassListFile", "-XX:-UseSharedSpaces", "-XX:+UseSharedSpaces",
        "-XX:+VerifySharedSpaces", "-XX:-VerifySharedSpaces",
    };
    for (int i = 0; i < count; ++i) {
        for (const char* prefix : prefixes) {
            if (strncmp(options[i], prefix, strlen(prefix)) == 0) return true;
        }
    }
    return false;
}
