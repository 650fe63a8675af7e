// The runtime's own launcher protocol, sun.launcher.LauncherHelper, as far as
// a launcher uses it: checkAndLoadMain, and on Java 21 and later the static
// fields isStaticMain and noArgMain that say which form it chose; and the
// call java -jar makes for a manifest's Launcher-Agent-Class,
// sun.instrument.InstrumentationImpl.loadAgent. The VM option
// -Dstandin.launcher.protocol=17 (or 21) gives the VM that protocol; without
// it both classes are missing, as on a runtime older than Java 7.
#include "standin.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace standin {

namespace {

struct StaticField {
    const char* name;
    bool value;
};

StaticField helperFields[] = {{"isStaticMain", true}, {"noArgMain", false}};

int protocolLevel() { return atoi(property("standin.launcher.protocol").c_str()); }

void printLine(const std::string& text) { writeText(standardErr(), fromUtf8(text + "\r\n")); }

// As the runtime refuses: its reason on System.err, then System.exit(1).
[[noreturn]] void refuse(const std::string& reason) {
    trace("launcher-helper refuses");
    printLine(reason);
    systemExit(1);
}

jvalue checkAndLoadMain(Thread& thread, Object*, const jvalue* args) {
    Object* what = reinterpret_cast<Object*>(args[2].l);
    std::string dottedName = what ? toUtf8(what->text) : std::string();
    trace("launcher-helper check-and-load-main mode=%ld %s", static_cast<long>(args[1].i), dottedName.c_str());
    // A main module ("module/class"; mode 3) names its class after the
    // module; the stand-in has no module descriptors to find one in.
    if (args[1].i == 3) {
        size_t slash = dottedName.find('/');
        if (slash == std::string::npos)
            refuse("Error: Module " + dottedName + " does not have a ModuleMainClass attribute, use -m <module>/<main-class>");
        dottedName = dottedName.substr(slash + 1);
    }
    std::string name = dottedName;
    for (char& c : name)
        if (c == '.') c = '/';
    Class* type = name.empty() ? nullptr : loadClass(thread, name);
    if (!type) {
        thread.pending = nullptr;
        refuse("Error: Could not find or load main class " + dottedName + "\r\nCaused by: " +
               "java.lang.ClassNotFoundException: " + dottedName);
    }
    std::string form = type->script ? mainForm(*type->script) : "none";
    bool instanceAllowed = protocolLevel() >= 21;
    if (form == "none" || (form == "instance" && !instanceAllowed))
        refuse("Error: Main method not found in class " + dottedName +
               ", please define the main method as:\r\n   public static void main(String[] args)\r\n"
               "or a JavaFX application class must extend javafx.application.Application");
    helperFields[0].value = form == "static";
    jvalue result{};
    result.l = reinterpret_cast<jobject>(type->mirror);
    return result;
}

}  // namespace

Class* launcherHelperClass(Thread& thread) {
    if (protocolLevel() < 17) {
        throwNew(thread, "java/lang/NoClassDefFoundError", "sun/launcher/LauncherHelper");
        return nullptr;
    }
    Class* helper = defineClass("sun/launcher/LauncherHelper", findLoadedClass("java/lang/Object"));
    addMethod(helper, "checkAndLoadMain", "(ZILjava/lang/String;)Ljava/lang/Class;", true, checkAndLoadMain);
    return helper;
}

namespace {

std::string agentClassOf(const std::string& manifest) {
    static const char attribute[] = "launcher-agent-class:";
    size_t at = 0;
    while (at < manifest.size()) {
        size_t end = manifest.find_first_of("\r\n", at);
        if (end == std::string::npos) end = manifest.size();
        std::string line = manifest.substr(at, end - at);
        at = manifest.find_first_not_of("\r\n", end);
        if (at == std::string::npos) at = manifest.size();
        if (line.size() < sizeof attribute - 1) continue;
        std::string name = line.substr(0, sizeof attribute - 1);
        for (char& c : name) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
        if (name != attribute) continue;
        std::string value = line.substr(sizeof attribute - 1);
        size_t first = value.find_first_not_of(' ');
        return first == std::string::npos ? std::string() : value.substr(first);
    }
    return std::string();
}

// As the runtime: the agent's failure is printed on System.err, then
// loadAgent throws InternalError.
jvalue failAgent(Thread& thread) {
    if (thread.pending) {
        printStackTrace(thread.pending, standardErr());
        thread.pending = nullptr;
    }
    throwNew(thread, "java/lang/InternalError", "loadAgent failed");
    return jvalue{};
}

// Reads the JAR's manifest, loads its Launcher-Agent-Class from the class
// path and runs the class's `method agentmain` block.
jvalue loadAgent(Thread& thread, Object*, const jvalue* args) {
    Object* path = reinterpret_cast<Object*>(args[0].l);
    std::u16string jar = path ? path->text : std::u16string();
    trace("load-agent %s", toUtf8(jar).c_str());
    std::string manifest;
    if (!readArchiveEntry(std::wstring(jar.begin(), jar.end()), "META-INF/MANIFEST.MF", manifest)) return failAgent(thread);
    std::string name = agentClassOf(manifest);
    for (char& c : name)
        if (c == '.') c = '/';
    Class* agent = name.empty() ? nullptr : loadClass(thread, name);
    if (!agent) return failAgent(thread);
    std::vector<std::string> methods = agent->script ? scriptMethods(*agent->script) : std::vector<std::string>();
    if (std::find(methods.begin(), methods.end(), "agentmain") == methods.end()) {
        throwNew(thread, "java/lang/NoSuchMethodException", name + ".agentmain(java.lang.String)");
        return failAgent(thread);
    }
    runScriptMethod(thread, agent, "agentmain", nullptr);
    return thread.pending ? failAgent(thread) : jvalue{};
}

}  // namespace

Class* instrumentationClass(Thread& thread) {
    if (protocolLevel() < 17) {
        throwNew(thread, "java/lang/NoClassDefFoundError", "sun/instrument/InstrumentationImpl");
        return nullptr;
    }
    Class* instrumentation = defineClass("sun/instrument/InstrumentationImpl", findLoadedClass("java/lang/Object"));
    addMethod(instrumentation, "loadAgent", "(Ljava/lang/String;)V", true, loadAgent);
    return instrumentation;
}

jfieldID staticBooleanField(Thread& thread, Class* type, const std::string& name, const std::string& signature) {
    if (type->name == "sun/launcher/LauncherHelper" && signature == "Z" && protocolLevel() >= 21) {
        for (StaticField& field : helperFields)
            if (name == field.name) return reinterpret_cast<jfieldID>(&field);
    }
    throwNew(thread, "java/lang/NoSuchFieldError", name);
    return nullptr;
}

jboolean staticBooleanValue(jfieldID field) {
    return reinterpret_cast<StaticField*>(field)->value ? JNI_TRUE : JNI_FALSE;
}

}  // namespace standin
