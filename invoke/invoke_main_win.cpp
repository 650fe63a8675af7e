/*
 * Runs the configured Java main either on the launching thread or on an attached stopper thread.
 * Both paths set the launcher's system properties, then compose the static, given and configured
 * application arguments and call main of the module or class. Only the launch path first applies
 * the working directory, installs the console handler, sets up standard streams and starts the
 * launcher agent.
 */
#include <windows.h>

#include "invoke/invoke_main_win.h"

#include "archive/extract.h"
#include "config/launcher_config.h"
#include "console/console.h"
#include "invoke/java_calls.h"
#include "invoke/launcher_agent.h"
#include "invoke/launcher_properties_win.h"
#include "invoke/main_call.h"
#include "invoke/standard_streams_win.h"
#include "jvm/working_directory.h"
#include "state/service_state.h"

namespace {

// The launch call starts the main JAR's agent once the properties are set,
// before main, as java -jar does; a stop call finds it running.
bool setPropertiesAndCallMain(JNIEnv* env, int count, char** arguments, bool startAgent) {
    LauncherPropertyTexts texts;
    SystemProperty rows[launcherPropertyLimit];
    // A negative count means the properties could not be collected, and nothing is set.
    int rowCount = collectLauncherProperties(extractDir, &texts, rows, launcherPropertyLimit);
    if (rowCount < 0 || !setSystemProperties(env, rows, rowCount)) return false;
    if (startAgent && !startLauncherAgent(env, launcherConfig.launcherAgentJar)) return false;
    MainArguments mainArguments =
        composeMainArguments(launcherConfig.staticArguments, count, arguments, launcherConfig.appArguments);
    return runMainOf(env, mainTarget(), mainArguments);
}

} // namespace

MainTarget mainTarget() {
    const char* module = launcherConfig.mainModule;
    // A null or empty mainModule falls back to mainClass.
    if (module != nullptr && module[0] != '\0') return MainTarget{module, true};
    return MainTarget{launcherConfig.mainClass, false};
}

bool invokeMain(JavaVM* vm, JNIEnv* launchEnv, int count, char** arguments, bool stopCall) {
    if (stopCall) {
        JNIEnv* env = attachStopperThread(vm);
        if (env == nullptr) return false;
        bool called = setPropertiesAndCallMain(env, count, arguments, false);
        // The stopper thread is detached whether or not main succeeded.
        detachThread(vm);
        return called;
    }
    if (!workingDirectoryApplied && !applyWorkingDirectory(false)) return false;
    if (serviceMode || isWin9x) SetConsoleCtrlHandler(logoffHandler, TRUE);
    if (!setUpStandardStreams(launchEnv)) return false;
    return setPropertiesAndCallMain(launchEnv, count, arguments, true);
}
