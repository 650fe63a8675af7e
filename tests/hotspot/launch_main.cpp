// Starts a Java application the way the launcher does, with its own JNI code,
// on a real HotSpot, so that the parity test can hold it against java:
//   kestrel_hotspot_launch LIBJVM [VM-OPTION...] -- MAIN-CLASS [ARGUMENT...]
//   kestrel_hotspot_launch LIBJVM [VM-OPTION...] -- -m MAIN-MODULE [ARGUMENT...]
// MAIN-CLASS in the launcher's form (slashes between package names),
// MAIN-MODULE as the main-module setting (the module path is a VM option). What
// Java prints goes to this process's standard output and error; the
// launcher's reports go to standard error. The exit code is the launcher's:
// the application's System.exit status, 0 after main returned, -1 when main
// could not be invoked or ended with an exception. KESTREL_LAUNCH_STATIC_LOOKUP
// set: main(String[]) of a class through the static lookup alone, for the
// benchmark's comparison. A first VM-OPTION --main-jar=JAR: the VM options
// kestrel-wrap takes from that JAR's manifest (for runtimes of Java 17 and
// later), given before the others as the launcher gives them, and its
// Launcher-Agent-Class started before main.
#include <dlfcn.h>
#include <unistd.h>

#include <jni.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "config/launcher_config.h"
#include "invoke/launcher_agent.h"
#include "invoke/main_arguments.h"
#include "invoke/main_call.h"
#include "jvm/module_options.h"
#include "jvm/vm_exit.h"
#include "jvm/vm_options.h"
#include "jvm/vm_output.h"
#include "tools/wrap/main_jar.h"
#include "tools/wrap/wrap_error.h"

namespace {

const VmRuntime hostRuntime = {vfprintf, vsnprintf, stdout, stderr};

void printDiagnostic(const char* text, int) {
    fputs(text, stderr);
}

jint JNICALL vfprintfHook(FILE* stream, const char* format, va_list arguments) {
    return routeVmOutput(hostRuntime, stream, format, arguments, printDiagnostic);
}

void JNICALL exitHook(jint status) {
    status = refusedMainExitStatus(status);
    fflush(stdout);
    fflush(stderr);
    _exit(status);
}

void JNICALL abortHook() {
    fputs("vm failure: JVM has aborted due to an internal error.\n", stderr);
    _exit(134);
}

void loadMessages() {
    const std::pair<int, const char*> texts[] = {
        {classLookupMessage, "Error locating class: %s"},
        {methodLookupMessage, "Error locating method: %s"},
        {objectCreateMessage, "Error instantiating object: %s"},
        {stringArgumentMessage, "Error assigning string argument: %s"},
        {methodInvokeMessage, "Error invoking method: %s"},
    };
    for (const auto& text : texts) launcherConfig.messages[(text.first - firstMessageId) / 16] = strdup(text.second);
}

// The options as kestrel-wrap stores them: one text, separated by spaces;
// and the JAR's name where its manifest names an agent.
bool manifestOptionsOf(const char* jar, std::string* stored, std::string* agentJar) {
    Description description;
    description.jars.push_back(Setting{jar, Origin{"", 0, "jar"}});
    description.values["main-jar"] = Setting{jar, Origin{"", 0, "main-jar"}};
    MainJarOptions options;
    if (!mainJarOptions(description, true, &options)) {
        fprintf(stderr, "%s\n", wrapErrorText().c_str());
        return false;
    }
    for (const std::string& option : options.vmOptions) *stored += (stored->empty() ? "" : " ") + option;
    if (!options.launcherAgentClass.empty()) *agentJar = options.jarName;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    int separator = 2;
    while (separator < argc && strcmp(argv[separator], "--") != 0) ++separator;
    if (argc < 2 || separator + 1 >= argc) {
        fprintf(stderr, "usage: %s LIBJVM [VM-OPTION...] -- MAIN-CLASS|-m MAIN-MODULE [ARGUMENT...]\n", argv[0]);
        return 2;
    }
    loadMessages();
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_GLOBAL);
    using CreateEntry = jint(JNICALL*)(JavaVM**, void**, void*);
    auto create = library == nullptr ? nullptr : reinterpret_cast<CreateEntry>(dlsym(library, "JNI_CreateJavaVM"));
    if (create == nullptr) {
        fprintf(stderr, "no JNI_CreateJavaVM in %s\n", argv[1]);
        return 2;
    }
    bool modular = strcmp(argv[separator + 1], "-m") == 0;
    int first = separator + (modular ? 2 : 1);
    if (first >= argc) return 2;
    MainTarget target{argv[first], modular};
    MainArguments arguments{argc - first - 1, argv + first + 1};
    static const char mainJarFlag[] = "--main-jar=";
    int firstOption = 2;
    std::string manifestOptions;
    std::string agentJar;
    if (firstOption < separator && strncmp(argv[firstOption], mainJarFlag, sizeof mainJarFlag - 1) == 0) {
        if (!manifestOptionsOf(argv[firstOption] + sizeof mainJarFlag - 1, &manifestOptions, &agentJar)) return 2;
        ++firstOption;
    }
    int split = 0;
    char** manifest = nullptr;
    splitManifestAndConfiguredOptions(manifestOptions.c_str(), nullptr, &split, &manifest);
    // As the launcher: the main module and the java command first, then the
    // manifest's options and the given ones (a module path among them).
    std::vector<char*> texts;
    if (modular) texts.push_back(mainModuleOption(target.name));
    texts.push_back(javaCommandOption(target, arguments));
    texts.insert(texts.end(), manifest, manifest + split);
    texts.insert(texts.end(), argv + firstOption, argv + separator);
    int records = 0;
    JavaVMOption* options = buildVmOptions(static_cast<int>(texts.size()), texts.data(), reinterpret_cast<void*>(vfprintfHook),
                                           reinterpret_cast<void*>(abortHook), reinterpret_cast<void*>(exitHook),
                                           &records);
    if (options == nullptr) return 2;
    JavaVMInitArgs initArgs{JNI_VERSION_1_2, records, options, JNI_FALSE};
    JavaVM* vm = nullptr;
    JNIEnv* env = nullptr;
    if (create(&vm, reinterpret_cast<void**>(&env), &initArgs) != JNI_OK) {
        fprintf(stderr, "vm failure: Error creating the Java VM\n");
        return 255;
    }
    // The benchmark's "before": the static lookup the launcher made before it
    // asked the runtime.
    if (getenv("KESTREL_LAUNCH_STATIC_LOOKUP") != nullptr && !modular) {
        jclass mainClass = env->FindClass(target.name);
        jmethodID method = mainClass == nullptr ? nullptr
                                                : env->GetStaticMethodID(mainClass, "main", "([Ljava/lang/String;)V");
        if (method == nullptr) return 255;
        env->CallStaticVoidMethod(mainClass, method, newStringArray(env, arguments));
        if (env->ExceptionCheck()) return 255;
    } else if (!startLauncherAgent(env, agentJar.c_str()) || !runMainOf(env, target, arguments)) {
        return 255;
    }
    vm->DetachCurrentThread();
    vm->DestroyJavaVM();
    return 0;
}
