#include "tools/wrap/module_path.h"

#include <algorithm>
#include <cctype>

#include "runtime/runtime_format.h"
#include "tools/wrap/file_io.h"
#include "tools/wrap/module_info.h"
#include "tools/wrap/resource_builders.h"
#include "tools/wrap/runtime_image.h"
#include "tools/wrap/text_encoding.h"
#include "tools/wrap/wrap_error.h"

namespace {

std::string configText(const ResourceList& resources, const char* key) {
    std::u16string wide;
    if (!readStringTableText(resources, static_cast<uint16_t>(findKey(key)->id), &wide)) return "";
    return utf16ToUtf8(wide);
}

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return text;
}

// The module path's names as the launcher compares them: without case.
std::vector<std::string> listedNames(const std::string& modulePath) {
    std::vector<std::string> names;
    for (size_t at = 0; at <= modulePath.size();) {
        size_t end = std::min(modulePath.find(';', at), modulePath.size());
        if (end > at) names.push_back(lower(modulePath.substr(at, end - at)));
        at = end + 1;
    }
    return names;
}

bool isBlank(const std::string& text) { return text.find_first_not_of(" \t") == std::string::npos; }

struct ModuleJar {
    std::string fileName;
    std::string module;
};

bool readModuleJars(const Description& description, const std::string& modulePath, std::vector<ModuleJar>* jars,
                    std::vector<std::string>* carriedNames, std::vector<std::string>* notes) {
    std::vector<std::string> listed = listedNames(modulePath);
    bool all = modulePath == "*";
    for (const Setting& setting : description.jars) {
        std::string path = resolvePath(description, setting);
        std::string name = fileNameOf(path);
        std::string folded = lower(name);
        carriedNames->push_back(folded);
        bool taken = all ? folded.size() > 4 && folded.compare(folded.size() - 4, 4, ".jar") == 0
                         : std::find(listed.begin(), listed.end(), folded) != listed.end();
        if (!taken) continue;
        std::string source = describeOrigin(setting.origin);
        std::vector<unsigned char> bytes;
        if (!readWholeFile(path, &bytes, source)) return false;
        ModuleJar jar{name, ""};
        bool declared = false;
        std::string error;
        if (!jarModuleName(bytes, name, &jar.module, &declared, &error)) {
            return wrapFail(source + ": '" + name + "' on the module path: " + error);
        }
        if (!declared) {
            notes->push_back(source + ": '" + name + "' has no module-info.class: on the module path it is the " +
                             "automatic module '" + jar.module + "'");
        }
        jars->push_back(jar);
    }
    return true;
}

} // namespace

bool checkModulePath(const Description& description, const ResourceList& resources, std::vector<std::string>* notes) {
    std::string mainModule = configText(resources, "main-module");
    if (mainModule.empty()) return true;
    std::string module = mainModule.substr(0, mainModule.find('/'));
    std::string modulePath = configText(resources, "module-path");
    std::vector<ModuleJar> jars;
    std::vector<std::string> carried;
    if (!readModuleJars(description, modulePath, &jars, &carried, notes)) return false;
    for (const ModuleJar& jar : jars) {
        if (jar.module == module) return true;
    }
    std::vector<std::string> runtimeList;
    const Resource* runtime = findResource(resources, rcdataType, runtimeResourceId);
    bool runtimeKnown = runtime != nullptr && runtimeModules(runtime->data, &runtimeList);
    if (runtimeKnown && std::find(runtimeList.begin(), runtimeList.end(), module) != runtimeList.end()) return true;

    // The launcher takes the module path from the whole class path: what a
    // class-path setting adds is known only at start.
    bool classPathGiven = !isBlank(configText(resources, "class-path"));
    bool pathKnown = !classPathGiven;
    if (classPathGiven && modulePath != "*") {
        std::vector<std::string> listed = listedNames(modulePath);
        pathKnown = std::all_of(listed.begin(), listed.end(), [&](const std::string& name) {
            return std::find(carried.begin(), carried.end(), name) != carried.end();
        });
    }
    const Setting* setting = nullptr;
    auto found = description.values.find("main-module");
    if (found != description.values.end()) setting = &found->second;
    std::string where = (setting != nullptr ? describeOrigin(setting->origin) : "the input's main-module") +
                        ": module '" + module + "'";
    std::string held;
    for (const ModuleJar& jar : jars) held += (held.empty() ? "" : ", ") + jar.module + " (" + jar.fileName + ")";
    std::string jarsSay = jars.empty() ? "no carried JAR is on the module path"
                                       : "the module path's carried JARs hold " + held;
    if (pathKnown && runtimeKnown) {
        return wrapFail(where + " is nowhere: " + jarsSay + ", and the carried runtime's release file does not list it");
    }
    std::string from = !pathKnown && !runtimeKnown ? "class-path or the Java runtime found at start"
                       : pathKnown                 ? "the Java runtime found at start"
                                                   : "class-path";
    notes->push_back(where + " is in no carried JAR" + (runtimeKnown ? " nor the carried runtime" : "") +
                     ": it must come from " + from);
    return true;
}
