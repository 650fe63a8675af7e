#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "archive/cleanup.h"
#include "config/config_store.h"
#include "config/launcher_config.h"
#include "handover/hand_over_client_win.h"
#include "handover/hand_over_server_win.h"
#include "invoke/invoke_main_win.h"
#include "invoke/main_arguments.h"
#include "jvm/diagnostics_file.h"
#include "jvm/java_vm.h"
#include "jvm/working_directory.h"
#include "launcher/startup.h"
#include "runtime/carried_runtime.h"
#include "service/service_switch.h"
#include "trust/start_kind_win.h"
#include "ui/report.h"
#include "ui/splash.h"
#include "util/multibyte_text_win.h"
#include "util/split_arguments.h"

namespace {

constexpr DWORD splashWaitMs = 5000;

// The command line without the executable's name and the blanks after it.
// The C runtime's own tail, WinMain's lpCmdLine, takes every byte above 0x7F
// for a blank and so drops them from the start of the first argument.
const char* commandLineTail() {
    const unsigned char* line = reinterpret_cast<const unsigned char*>(GetCommandLineA());
    if (*line == '"') {
        ++line;
        while (*line != '\0' && *line != '"') ++line;
        if (*line == '"') ++line;
    } else {
        while (*line > ' ') ++line;
    }
    while (*line != '\0' && *line <= ' ') ++line;
    return reinterpret_cast<const char*>(line);
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    moduleInstance = instance;
    useActiveCodePageRules();
    // What this start may trust is read from its token once, before any
    // other thread runs; every layer below asks again and gets the same.
    privilegedStart();
    // Loaded first so that the directory steps can report before the rest of
    // the configuration exists.
    launcherConfig.messages[(fileAccessMessage - firstMessageId) / 16] = loadConfigString(nullptr, fileAccessMessage);
    allowForegroundWindow();
    splitArguments(commandLineTail(), &argumentCount, &argumentVector, true);

    if (isCleanupCommandLine(argumentCount, argumentVector)) {
        removeExtractedFiles(static_cast<DWORD>(atoi(argumentVector[2])));
        return 0;
    }
    // For installers and scripts: silent, exit code 0 when it worked (an
    // installer's check takes anything else for a failure); the count goes
    // to the diagnostics file.
    if (argumentCount == 2 && strcmp(argumentVector[1], removeUnusedRuntimesSwitch) == 0) {
        int removed = removeUnusedRuntimes();
        noteRemovedRuntimes(removed);
        return removed < 0 ? 1 : 0;
    }
    if (argumentCount > 1) firstArgument = argumentVector[1];

    if (!captureLaunchDirectory()) return 0;
    rememberHandOverDirectory();
    if (!enterExecutableDirectory()) return 0;
    if (!loadConfigurationAndExtract(firstArgument)) return 0;

    if (launcherConfig.serviceName[0] != '\0') {
        if (handleServiceSwitch(&argumentCount, &argumentVector, prepareProcessEnd)) return 0;
        if (launcherConfig.serviceOnly) {
            reportInfo(messageText(serviceOnlyMessage));
            return 0;
        }
    }
    if (!takeSingleInstanceMutex()) return 0;
    if (launcherConfig.splashUntilWindow || launcherConfig.splashSeconds != 0) {
        // Bounded: a splash that cannot come up must never hold up the launch.
        if (startSplash()) waitForSplashWindow(splashWaitMs);
    }

    // A failed creation leaves the mutex handle to the system.
    MainArguments mainArguments = composeMainArguments(launcherConfig.staticArguments, argumentCount - 1,
                                                       argumentVector + 1, launcherConfig.appArguments);
    if (!createJavaVm(prepareProcessEnd, javaCommandOption(mainTarget(), mainArguments))) {
        spawnConfiguredCleanup();
        return -1;
    }
    // A VM exists to take hand-overs only from here on; a later start that
    // comes earlier waits for the pipe.
    if (singleInstanceMutex != nullptr && launcherConfig.secondStartMethod[0] != '\0') {
        startHandOverListener(javaVm, singleInstanceName, launcherConfig.secondStartMethod);
    }
    bool mainRan = invokeMain(javaVm, jniEnv, argumentCount - 1, argumentVector + 1, false);
    stopHandOverListener();
    if (mainRan) unloadJvm();
    prepareProcessEnd();
    if (!mainRan) exit(-1);
    return 0;
}
