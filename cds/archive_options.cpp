/*
 * Turns a chosen archive mechanism and its paths into the VM option texts that ask for it. Each
 * text is joined from up to three parts into its own malloc block. keepAll then makes the result
 * all or nothing: if any text failed, all of them are freed and -1 is returned. HotSpot mechanisms
 * either write a new archive to writePath or read the existing one, with checksum verification;
 * OpenJ9 gets a single -Xshareclasses option.
 */
#include "cds/archive_options.h"

#include <cstdlib>
#include <cstring>

#include "util/text_copy.h"

namespace {

// The size counts all three parts plus the terminator; if joining fails, the block is freed and
// null is returned.
char* optionText(const char* first, const char* middle, const char* last) {
    size_t size = strlen(first) + strlen(middle) + strlen(last) + 1;
    char* text = static_cast<char*>(malloc(size));
    if (text != nullptr && !joinTexts(text, size, first, middle, last)) {
        free(text);
        return nullptr;
    }
    return text;
}

// Keeps the options made when every one of them was, else none.
int keepAll(char** options, int count) {
    for (int i = 0; i < count; ++i) {
        if (options[i] != nullptr) continue;
        for (int j = 0; j < count; ++j) {
            free(options[j]);
            options[j] = nullptr;
        }
        return -1;
    }
    return count;
}

// Damage inside an archive's regions crashes HotSpot 17 and 25 as they map
// it, unless they check the regions' checksums first; then they refuse it
// and start without.
char* verifyOption() { return optionText("-XX:+VerifySharedSpaces", "", ""); }

} // namespace

int archiveOptions(ArchiveMechanism mechanism, const ArchiveLocation& location, char** options) {
    // Slots start as null so that keepAll's free of slots that were never set does nothing.
    for (int i = 0; i < archiveOptionCapacity; ++i) options[i] = nullptr;
    switch (mechanism) {
    case archiveAtExit:
        // With no archive present, this start writes one to the temporary path and does not read
        // any.
        if (!location.archivePresent) {
            options[0] = optionText("-XX:ArchiveClassesAtExit=", location.writePath, "");
            return keepAll(options, 1);
        }
        options[0] = optionText("-XX:SharedArchiveFile=", location.archivePath, "");
        options[1] = verifyOption();
        return keepAll(options, 2);
    case archiveAotCache:
        if (!location.archivePresent) {
            options[0] = optionText("-XX:AOTCacheOutput=", location.writePath, "");
            return keepAll(options, 1);
        }
        options[0] = optionText("-XX:AOTCache=", location.archivePath, "");
        options[1] = verifyOption();
        return keepAll(options, 2);
    case archiveAutoCreated:
        // The VM reads or recreates the same path each time, so there is no temporary name and
        // there are always three options.
        options[0] = optionText("-XX:+AutoCreateSharedArchive", "", "");
        options[1] = optionText("-XX:SharedArchiveFile=", location.archivePath, "");
        options[2] = verifyOption();
        return keepAll(options, 3);
    case archiveOpenJ9Cache: {
        // A comma would split the suboption list, so such a path gets no option at all rather than
        // a wrong one.
        if (strchr(location.folder, ',') != nullptr || strchr(location.cacheName, ',') != nullptr) return -1;
        char* name = optionText("-Xshareclasses:name=", location.cacheName, ",cacheDir=");
        // The name part is built first, then extended with the folder; the intermediate text is
        // freed either way.
        if (name != nullptr) options[0] = optionText(name, location.folder, ",nonfatal");
        free(name);
        return keepAll(options, 1);
    }
    default:
        // archiveNone, and any other value, asks for nothing.
        return 0;
    }
}
