#include "tools/wrap/main_jar.h"

#include <algorithm>
#include <cctype>

#include "tools/wrap/file_io.h"
#include "tools/wrap/jar_entries.h"
#include "tools/wrap/jar_manifest.h"
#include "tools/wrap/wrap_error.h"

namespace {

const char manifestName[] = "META-INF/MANIFEST.MF";
// Far beyond any real manifest; a larger one is taken as damage.
const size_t largestManifest = 1 << 20;

const Setting* settingOf(const Description& description, const char* key) {
    auto found = description.values.find(key);
    return found == description.values.end() ? nullptr : &found->second;
}

bool sameNameIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return tolower(static_cast<unsigned char>(x)) == tolower(static_cast<unsigned char>(y));
           });
}

bool takeManifest(const std::vector<unsigned char>& jar, const std::string& source, bool nativeAccessTaken,
                  MainJarOptions* options) {
    std::string text;
    std::string error;
    JarLookup lookup = readJarEntry(jar, manifestName, largestManifest, &text, &error);
    if (lookup == JarLookup::damaged) return wrapFail(source + ": " + error);
    if (lookup == JarLookup::absent) return true;
    std::vector<ManifestAttribute> attributes;
    ManifestOptions taken;
    if (!readManifestMainSection(text, &attributes, &error) ||
        !manifestVmOptions(attributes, nativeAccessTaken, &taken, &error)) {
        return wrapFail(source + ": " + manifestName + ": " + error);
    }
    options->vmOptions = taken.vmOptions;
    options->launcherAgentClass = taken.launcherAgentClass;
    for (const std::string& note : taken.notes) options->notes.push_back(source + ": " + manifestName + ": " + note);
    return true;
}

} // namespace

bool mainJarOptions(const Description& description, bool nativeAccessTaken, MainJarOptions* options) {
    *options = MainJarOptions();
    // java -m takes nothing from a manifest.
    const Setting* mainModule = settingOf(description, "main-module");
    if (mainModule != nullptr && !mainModule->value.empty()) return true;
    const Setting* named = settingOf(description, "main-jar");
    const Setting* mainClass = settingOf(description, "main-class");
    std::string classEntry = mainClass == nullptr ? "" : mainClass->value;
    std::replace(classEntry.begin(), classEntry.end(), '.', '/');
    classEntry += ".class";
    for (const Setting& jarSetting : description.jars) {
        std::string path = resolvePath(description, jarSetting);
        std::string name = fileNameOf(path);
        if (named != nullptr && !sameNameIgnoringCase(name, fileNameOf(named->value))) continue;
        std::vector<unsigned char> jar;
        std::string source = describeOrigin(jarSetting.origin) + ": '" + name + "'";
        if (!readWholeFile(path, &jar, describeOrigin(jarSetting.origin))) return false;
        // Without main-jar, a carried file that is no JAR, or lacks the main
        // class, is simply not the main JAR.
        if (named == nullptr && findJarEntry(jar, classEntry) != JarLookup::found) continue;
        options->jarName = name;
        return takeManifest(jar, source, nativeAccessTaken, options);
    }
    if (named == nullptr) return true;
    return wrapFail(describeOrigin(named->origin) + ": '" + named->value + "' is none of the carried JAR files");
}
