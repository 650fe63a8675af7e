#include "jvm/java_vm.h"

#include <cstdlib>
#include <cstring>

#include "advice/no_java.h"
#include "config/launcher_config.h"
#include "console/console.h"
#include "jvm/class_data_sharing.h"
#include "jvm/class_path.h"
#include "jvm/diagnostics_file.h"
#include "jvm/dll_search.h"
#include "jvm/java_version.h"
#include "jvm/library_check.h"
#include "jvm/library_path.h"
#include "jvm/module_options.h"
#include "jvm/process_output_win.h"
#include "jvm/runtime_discovery.h"
#include "jvm/vm_exit.h"
#include "jvm/vm_options.h"
#include "jvm/vm_output.h"
#include "jvm/vm_runtime_win.h"
#include "jvm/working_directory.h"
#include "runtime/carried_runtime.h"
#include "ui/capture_pipe.h"
#include "ui/captured_output.h"
#include "ui/failure_report.h"
#include "ui/report.h"
#include "util/text_copy.h"

char* jvmLibraryPath = nullptr;
HMODULE jvmModule = nullptr;
JavaVM* javaVm = nullptr;
JNIEnv* jniEnv = nullptr;

namespace {

void keepVmDiagnostic(const char* text, int length);

using CreateJavaVmFunction = jint(JNICALL*)(JavaVM**, void**, void*);
CreateJavaVmFunction createVmEntry = nullptr;
FARPROC defaultInitArgsEntry = nullptr;
ProcessEndStep processEndStep = nullptr;
VmRuntime vmRuntime = {};

constexpr DWORD pathBufferSize = 0x7fff;

// Makes the runtime's own folders reachable by name for the libraries the VM
// loads later by their full paths (their imports are looked up by name), as
// they are under java.exe, which lies in the runtime's bin folder. The full
// path: a relative folder would name another one once the working directory
// changes.
void extendPath() {
    static char path[pathBufferSize];
    char library[MAX_PATH];
    DWORD libraryLength = GetFullPathNameA(jvmLibraryPath, sizeof library, library, nullptr);
    if (libraryLength == 0 || libraryLength >= sizeof library) return;
    DWORD length = GetEnvironmentVariableA("PATH", path, sizeof path);
    // A PATH too long to read is left as it is rather than replaced.
    if (length >= sizeof path) return;
    if (length == 0) path[0] = '\0';
    if (appendRuntimeFolders(path, sizeof path, library)) SetEnvironmentVariableA("PATH", path);
}

// The library and its two entry points; 0, or the message of what is
// missing.
int openJvmLibrary() {
    jvmModule = loadRuntimeLibrary(jvmLibraryPath);
    if (jvmModule == nullptr) return jvmLoadMessage;
    createVmEntry = reinterpret_cast<CreateJavaVmFunction>(
        reinterpret_cast<void*>(GetProcAddress(jvmModule, "JNI_CreateJavaVM")));
    defaultInitArgsEntry = GetProcAddress(jvmModule, "JNI_GetDefaultJavaVMInitArgs");
    if (createVmEntry == nullptr || defaultInitArgsEntry == nullptr) return jniInterfacesMessage;
    return 0;
}

bool loadJvmLibrary() {
    int missing = openJvmLibrary();
    // The carried runtime's files kept their sizes but not their bytes: its
    // entry is unpacked again, once, and the VM loaded from the fresh copy.
    if (missing != 0 && carriedRuntimeTaken) {
        // A loaded library would keep the entry from being moved aside.
        if (jvmModule != nullptr) FreeLibrary(jvmModule);
        if (!unpackCarriedRuntimeAgain()) return false;
        missing = openJvmLibrary();
    }
    if (missing != 0) {
        reportError(messageText(missing), jvmLibraryPath);
        return false;
    }
    vmRuntime = findVmRuntime(jvmModule);
    return true;
}

// The option array with the launcher's own options at its front; left as it
// was without memory.
void prependOptions(char* const* front, int frontCount, int* count, char*** options) {
    if (frontCount == 0) return;
    char** grown = static_cast<char**>(malloc(static_cast<size_t>(*count + frontCount) * sizeof(char*)));
    if (grown == nullptr) return;
    memcpy(grown, front, static_cast<size_t>(frontCount) * sizeof(char*));
    if (*count > 0) memcpy(grown + frontCount, *options, static_cast<size_t>(*count) * sizeof(char*));
    *options = grown;
    *count += frontCount;
}

// The carried JARs of the module path leave the class path for an option of
// their own; relative ones are taken from the executable's directory, the
// current one at this point, as the class path's are.
char* takeModulePathOption() {
    char directory[MAX_PATH];
    DWORD length = GetCurrentDirectoryA(sizeof directory, directory);
    if (length == 0 || length >= sizeof directory) directory[0] = '\0';
    char* option = takeModulePath(launcherConfig.classPath, launcherConfig.modulePath, directory);
    // The entries known to be files are counted from the end: with some
    // taken out, the count no longer holds.
    if (option != nullptr) launcherConfig.classPathExtractedFiles = 0;
    return option;
}

JavaNeed javaNeed() {
    return JavaNeed{limitFeature(launcherConfig.requiredJavaVersionValue),
                    limitFeature(launcherConfig.maximumJavaVersionValue), launcherMachine == peMachineAmd64 ? 64 : 32};
}

} // namespace

bool createJavaVm(ProcessEndStep prepareProcessEnd, char* javaCommand) {
    processEndStep = prepareProcessEnd;
    if (!detectPlatform()) return false;
    prepareCapture(isWin9x);
    if (!prepareConsole()) return false;
    if (launcherConfig.chdirBeforeVm && !applyWorkingDirectory(true)) return false;

    char libraryPath[260];
    if (!findJvmLibrary(libraryPath)) {
        // The search ends at a carried runtime it refused: no download can
        // help, the details say why it was refused.
        if (!searchFailureReported && !reportOtherArchitecture()) reportNoSuitableJava(javaNeed(), !carriedRuntimeRefused);
        return false;
    }
    noteChosenLibrary(libraryPath);
    jvmLibraryPath = duplicateText(libraryPath);
    if (jvmLibraryPath == nullptr) return false;
    extendPath();
    // Before the library: its C library takes the standard handles as it
    // starts. A console the launcher shows keeps them.
    if (!isWin9x && !launcherConfig.showConsole) catchProcessOutput(keepVmDiagnostic);
    if (!loadJvmLibrary()) return false;
    // Relative class path entries name files below the executable's
    // directory, where they were found; the VM is created in the working
    // directory, so it gets them in full.
    bool createdElsewhere = !launcherConfig.chdirBeforeVm;
    bool modular = launcherConfig.mainModule[0] != '\0';
    char* modulePath = modular ? takeModulePathOption() : nullptr;
    if (!buildClassPathOption(createdElsewhere)) return false;

    int optionCount = 0;
    char** options = nullptr;
    splitManifestAndConfiguredOptions(launcherConfig.manifestOptions, launcherConfig.jvmOptions, &optionCount, &options);
    char* front[3];
    int frontCount = 0;
    if (modulePath != nullptr) front[frontCount++] = modulePath;
    char* mainModule = modular ? mainModuleOption(launcherConfig.mainModule) : nullptr;
    if (mainModule != nullptr) front[frontCount++] = mainModule;
    if (javaCommand != nullptr) front[frontCount++] = javaCommand;
    prependOptions(front, frontCount, &optionCount, &options);
    addClassDataSharingOptions(&optionCount, &options);
    int recordCount = 0;
    JavaVMOption* vmOptions = buildVmOptions(optionCount, options, reinterpret_cast<void*>(vmVfprintfHook),
                                             reinterpret_cast<void*>(vmAbortHook),
                                             reinterpret_cast<void*>(vmExitHook), &recordCount);
    if (vmOptions == nullptr) return false;
    noteVmOptions(vmOptions, recordCount);
    if (createdElsewhere && !applyWorkingDirectory(false)) return false;

    JavaVMInitArgs arguments;
    arguments.version = JNI_VERSION_1_2;
    arguments.nOptions = recordCount;
    arguments.options = vmOptions;
    arguments.ignoreUnrecognized = JNI_FALSE;
    if (createVmEntry(&javaVm, reinterpret_cast<void**>(&jniEnv), &arguments) != JNI_OK) {
        reportVmFailure(messageText(jvmCreateMessage), jvmLibraryPath);
        return false;
    }
    return true;
}

void unloadJvm() {
    javaVm->functions->DetachCurrentThread(javaVm);
    javaVm->functions->DestroyJavaVM(javaVm);
    finishClassDataSharing();
    FreeLibrary(jvmModule);
}

namespace {

// A diagnostic of the VM: to the console off Windows NT, else into the
// capture buffer with CR LF line ends for the details box.
void keepVmDiagnostic(const char* text, int) {
    if (isWin9x) {
        fputs(text, stderr);
        return;
    }
    // The application's output written before this diagnostic may still wait
    // in the output pipe: its reader gets a moment to take it first, so that
    // the capture keeps the order of the two.
    letPipeReaderCatchUp(100);
    char copy[8192];
    int length = 0;
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c == '\n') copy[length++] = '\r';
        copy[length++] = *c;
    }
    appendCapturedOutput(copy, length);
}

} // namespace

jint JNICALL vmVfprintfHook(FILE* stream, const char* format, va_list arguments) {
    return routeVmOutput(vmRuntime, stream, format, arguments, keepVmDiagnostic);
}

void JNICALL vmAbortHook() {
    // What the VM wrote on the process's own output before it aborted (a boot
    // layer's error) is the reason.
    letProcessOutputCatchUp(1000);
    reportVmFailure("%s", "JVM has aborted due to an internal error.");
    processEndStep();
    abort();
}

void JNICALL vmExitHook(jint status) {
    status = refusedMainExitStatus(status);
    if (quitHook != nullptr) UnhookWindowsHookEx(quitHook);
    // The VM has written an archive asked for at its exit before it calls this.
    finishClassDataSharing();
    processEndStep();
    exit(status);
}
