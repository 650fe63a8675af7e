#include "jvm/class_data_sharing.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "cds/archive_cache_win.h"
#include "cds/archive_choice.h"
#include "cds/archive_name.h"
#include "cds/archive_options.h"
#include "config/launcher_config.h"
#include "jvm/diagnostics_file.h"
#include "jvm/java_version.h"
#include "jvm/java_vm.h"
#include "jvm/runtime_discovery.h"
#include "jvm/runtime_layout.h"
#include "jvm/vendor_runtimes.h"
#include "trust/start_kind_win.h"
#include "util/bounded_format.h"
#include "util/module_path_win.h"
#include "util/text_copy.h"

namespace {

// Set when the VM writes a new archive: the temporary file it writes at its
// exit (empty when it writes the archive under its own name) and the name
// the archive takes once it is whole.
char pendingWritePath[MAX_PATH];
char pendingFolder[MAX_PATH];
char pendingName[160];

constexpr char classPathOption[] = "-Djava.class.path=";

struct RuntimeFacts {
    JavaVersion version;
    char versionText[64];
    VmFamily family;
    bool hasJavaLauncher;
};

bool readRuntimeFacts(RuntimeFacts* facts) {
    if (chosenJavaHome[0] == '\0') return false;
    char text[releaseTextCapacity];
    size_t length = readReleaseText(chosenJavaHome, text, sizeof text);
    char variant[32] = "";
    if (!releaseValue(text, length, "JAVA_VERSION", facts->versionText, sizeof facts->versionText) ||
        !parseJavaVersion(facts->versionText, &facts->version))
        return false;
    releaseValue(text, length, "JVM_VARIANT", variant, sizeof variant);
    facts->family = vmFamily(variant, jvmLibraryPath);
    char launcher[MAX_PATH];
    uint64_t size = 0;
    uint64_t time = 0;
    facts->hasJavaLauncher = joinPath(launcher, sizeof launcher, chosenJavaHome, "bin\\java.exe",
                                      PathSeparator::whereMissing) &&
                             fileSizeAndTime(launcher, &size, &time);
    return true;
}

bool beyondAscii(const char* text) {
    for (; *text != '\0'; ++text) {
        if (static_cast<unsigned char>(*text) >= 0x80) return true;
    }
    return false;
}

// What the options need.
struct SharingPlan {
    ArchiveMechanism mechanism;
    char folder[MAX_PATH];
    char prefix[80];
    char name[160];
    char archivePath[MAX_PATH];
    char writePath[MAX_PATH];
    bool archivePresent;
};

// The entries of the last class path option (the VM takes the last), each
// with its size and time; entries that are not there count with neither.
// *text holds the entries' paths. Null when there is no memory.
ArchivedFile* readClassPath(int count, char** options, char** text, int* entryCount) {
    const char* classPath = "";
    for (int i = 0; i < count; ++i) {
        if (strncmp(options[i], classPathOption, sizeof classPathOption - 1) == 0)
            classPath = options[i] + sizeof classPathOption - 1;
    }
    int capacity = 1;
    for (const char* c = classPath; *c != '\0'; ++c) capacity += *c == ';';
    *text = duplicateText(classPath);
    ArchivedFile* files = static_cast<ArchivedFile*>(calloc(static_cast<size_t>(capacity), sizeof(ArchivedFile)));
    if (*text == nullptr || files == nullptr) {
        free(*text);
        free(files);
        return nullptr;
    }
    *entryCount = 0;
    char* cursor = nullptr;
    while (char* entry = nextToken(*text, ";", &cursor)) {
        ArchivedFile& file = files[(*entryCount)++];
        file.path = entry;
        readArchivedFile(&file);
    }
    return files;
}

// Archives that the VM writes at its end under a temporary name, sealed
// with their size once it has gone.
bool isSealed(ArchiveMechanism mechanism) { return mechanism == archiveAtExit || mechanism == archiveAotCache; }

// Why a new archive is not asked for, or null when it is: a VM that can't
// write the archive it was told to ends the process with exit code 1.
const char* refusalToCreate(const SharingPlan& plan) {
    if (archiveWasAsked(plan.folder, plan.name)) return "the VM could not write this archive at an earlier start";
    if (!roomForArchive(plan.folder, plan.prefix)) return "too little free space for a new archive";
    return nullptr;
}

// The archive's names; false when a path does not fit.
bool nameArchive(const ArchiveIdentity& identity, SharingPlan* plan) {
    return archivePrefix(identity, plan->prefix, sizeof plan->prefix) &&
           archiveFileName(identity, archiveExtension(plan->mechanism), plan->name, sizeof plan->name) &&
           joinPath(plan->archivePath, sizeof plan->archivePath, plan->folder, plan->name, PathSeparator::always) &&
           formatBounded(plan->writePath, sizeof plan->writePath, "%s.%lu.tmp", plan->archivePath,
                         GetCurrentProcessId()) > 0;
}

// Why no options are added, or null when they are; fills plan.
const char* planSharing(int count, char** options, SharingPlan* plan) {
    if (optionsShareClasses(count, options)) return "the VM options choose class data sharing themselves";
    RuntimeFacts runtime;
    if (!readRuntimeFacts(&runtime)) return "the runtime's release file names no version";
    const char* reason = "";
    plan->mechanism =
        chooseArchiveMechanism(runtime.family, runtime.version.numbers[0], runtime.hasJavaLauncher, &reason);
    if (plan->mechanism == archiveNone) return reason;
    if (!openArchiveFolder(plan->folder, sizeof plan->folder))
        return "no folder for it in %LOCALAPPDATA%\\Kestrel\\cds can be made or written";
    // In the UTF-8 code page only some runtimes read option texts as UTF-8.
    if (GetACP() == CP_UTF8 && beyondAscii(plan->folder) && !readsUtf8Options(runtime.version))
        return "the runtime would misread the folder's name";

    char executable[MAX_PATH];
    if (!readExecutablePath(executable, sizeof executable)) return "the executable's path cannot be read";
    char* classPathText = nullptr;
    int entryCount = 0;
    ArchivedFile* classPath = readClassPath(count, options, &classPathText, &entryCount);
    if (classPath == nullptr) return "out of memory";
    ArchiveIdentity identity = {};
    bool withId = launcherConfig.applicationId != nullptr && launcherConfig.applicationId[0] != '\0';
    identity.application = withId ? launcherConfig.applicationId : launcherConfig.mainClass;
    identity.executablePath = executable;
    identity.runtimeLibrary = jvmLibraryPath;
    identity.runtimeVersion = runtime.versionText;
    fileSizeAndTime(jvmLibraryPath, &identity.runtimeLibrarySize, &identity.runtimeLibraryTime);
    identity.classPath = classPath;
    identity.classPathCount = entryCount;
    identity.vmOptions = options;
    identity.vmOptionCount = count;
    bool named = nameArchive(identity, plan);
    free(classPathText);
    free(classPath);
    if (!named) return "the archive's path is too long";
    if (isSealed(plan->mechanism)) {
        // Only an archive that the launcher found whole once the VM had
        // written it is used; what else is there of this application goes.
        char sealed[sizeof plan->name];
        plan->archivePresent = findSealedArchive(plan->folder, plan->name, sealed, sizeof sealed) &&
                               joinPath(plan->archivePath, sizeof plan->archivePath, plan->folder, sealed,
                                        PathSeparator::always);
        const char* refused = plan->archivePresent ? nullptr : refusalToCreate(*plan);
        if (refused != nullptr) return refused;
        removeStaleArchives(plan->folder, plan->prefix, plan->archivePresent ? sealed : "");
    } else if (plan->mechanism == archiveAutoCreated) {
        plan->archivePresent = archiveFileExists(plan->archivePath);
        const char* refused = plan->archivePresent ? nullptr : refusalToCreate(*plan);
        if (refused != nullptr) return refused;
        removeStaleArchives(plan->folder, plan->prefix, plan->name);
    }
    return nullptr;
}

void noteOutcome(const SharingPlan& plan) {
    char line[MAX_PATH + 160];
    switch (plan.mechanism) {
    case archiveAtExit:
        formatBounded(line, sizeof line,
                      plan.archivePresent ? "using the archive %s" : "creating the archive %s when the VM ends",
                      plan.archivePath);
        break;
    case archiveAotCache:
        formatBounded(line, sizeof line,
                      plan.archivePresent
                          ? "using the AOT cache %s"
                          : "creating the AOT cache %s when the VM ends (the runtime's java.exe writes it)",
                      plan.archivePath);
        break;
    case archiveAutoCreated:
        formatBounded(line, sizeof line, "%s the archive %s (the VM makes it again when it does not fit)",
                      plan.archivePresent ? "using" : "creating", plan.archivePath);
        break;
    default:
        formatBounded(line, sizeof line, "OpenJ9's shared class cache %s in %s", plan.prefix, plan.folder);
        break;
    }
    noteClassDataSharing(line);
}

} // namespace

void addClassDataSharingOptions(int* count, char*** options) {
    if (!launcherConfig.classDataSharing) {
        noteClassDataSharing("off");
        return;
    }
    // The user's own programs can write every archive in the user's folder,
    // and the VM's check of an archive is a checksum, which proves nothing
    // against a changed one. The runtime's own archive stays in use.
    if (privilegedStart()) {
        noteClassDataSharingLeftOut("a privileged start uses no archive of the user's folder");
        return;
    }
    static SharingPlan plan;
    const char* skipped = planSharing(*count, *options, &plan);
    if (skipped != nullptr) {
        noteClassDataSharingLeftOut(skipped);
        return;
    }
    char* added[archiveOptionCapacity];
    ArchiveLocation location = {plan.archivePath, plan.archivePresent, plan.writePath, plan.folder, plan.prefix};
    int addedCount = archiveOptions(plan.mechanism, location, added);
    size_t size = static_cast<size_t>(*count + archiveOptionCapacity) * sizeof(char*);
    char** joined = addedCount > 0 ? static_cast<char**>(malloc(size)) : nullptr;
    if (joined == nullptr) {
        noteClassDataSharingLeftOut("the options cannot be made");
        return;
    }
    if (*count > 0) memcpy(joined, *options, static_cast<size_t>(*count) * sizeof(char*));
    memcpy(joined + *count, added, static_cast<size_t>(addedCount) * sizeof(char*));
    *options = joined;
    *count += addedCount;
    bool creating = (isSealed(plan.mechanism) || plan.mechanism == archiveAutoCreated) && !plan.archivePresent;
    if (creating) {
        copyText(pendingWritePath, sizeof pendingWritePath, isSealed(plan.mechanism) ? plan.writePath : "");
        copyText(pendingFolder, sizeof pendingFolder, plan.folder);
        copyText(pendingName, sizeof pendingName, plan.name);
        noteArchiveAsked(plan.folder, plan.name);
    }
    noteOutcome(plan);
}

void finishClassDataSharing() {
    if (pendingName[0] == '\0') return;
    char whole[MAX_PATH];
    bool written;
    if (pendingWritePath[0] != '\0') {
        sealArchive(pendingWritePath, pendingFolder, pendingName);
        written = findSealedArchive(pendingFolder, pendingName, whole, sizeof whole);
    } else {
        written = joinPath(whole, sizeof whole, pendingFolder, pendingName, PathSeparator::always) &&
                  archiveFileExists(whole);
    }
    if (written) forgetArchiveAsked(pendingFolder, pendingName);
    pendingName[0] = '\0';
    pendingWritePath[0] = '\0';
}
