// The runtime's own launcher protocol, sun.launcher.LauncherHelper, as far as
// a launcher uses it: checkAndLoadMain, and on Java 21 and later the static
// fields isStaticMain and noArgMain that say which form it chose. The VM
// option -Dstandin.launcher.protocol=17 (or 21) gives the VM that protocol;
// without it the class is missing, as on a runtime older than Java 7.
#include "standin.h"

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
