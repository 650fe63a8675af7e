/*
 * Builds a launcher executable from a description and prints the configuration of an existing one.
 * wrapExecutable validates the settings and collects the JAR files, reads the input launcher, and
 * edits a copy of its resource list: configuration strings, service-stop and second-start rules,
 * pictures, runtime, manifest options, version and manifest, and the JAR archive. Then it rebuilds
 * the PE image and writes it atomically. putConfiguration has to run first, because the later
 * steps read their values back from the resources, so values taken from the input count too.
 * describeExecutable reads those resources back as the --print-config text.
 */
#include "tools/wrap/wrap_tool.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "archive/archive_format.h"
#include "config/config_values.h"
#include "config/launcher_config.h"
#include "jvm/pe_machine.h"
#include "runtime/runtime_format.h"
#include "tools/wrap/byte_order.h"
#include "tools/wrap/content_digest.h"
#include "tools/wrap/file_io.h"
#include "tools/wrap/main_jar.h"
#include "tools/wrap/module_path.h"
#include "tools/wrap/pe_image.h"
#include "tools/wrap/resource_builders.h"
#include "tools/wrap/runtime_image.h"
#include "tools/wrap/text_encoding.h"
#include "tools/wrap/wrap_error.h"
#include "ui/resource_ids.h"

namespace {

const uint16_t archiveResourceId = 16000;
const uint16_t manifestId = 1;
const uint16_t versionId = 1;
const uint16_t dialogType = 5;
// String tables hold 16 strings per block, and the block id is id / 16 + 1, so 1024 lives in block
// 65; isOurExecutable looks for that block.
const uint16_t firstConfigId = 1024;

// entryName is the name inside the archive and source names the setting, for messages.
struct JarFile {
    std::string path;
    std::string entryName;
    uint64_t size = 0;
    uint64_t lastWriteTime = 0;
    std::string source;
};

// Returns nullptr only when the key is absent, so callers can tell an absent setting from an empty
// one.
const Setting* settingOf(const Description& description, const char* key) {
    auto found = description.values.find(key);
    return found == description.values.end() ? nullptr : &found->second;
}

// An empty value counts as missing. The message names the description file, or the command line
// when there is none.
bool requireSetting(const Description& description, const char* key) {
    const Setting* setting = settingOf(description, key);
    if (setting != nullptr && !setting->value.empty()) return true;
    std::string where = description.fileName.empty() ? "command line" : description.fileName;
    return wrapFail(where + ": " + key + ": missing (set it in the description or with --" + key + ")");
}

// An input counts as a launcher only when it carries both the first configuration string block and
// the details dialog.
bool isOurExecutable(const PeImage& image) {
    return findResource(image.resources, stringType, firstConfigId / 16 + 1) != nullptr &&
           findResource(image.resources, dialogType, detailsDialogId) != nullptr;
}

bool readInput(const Setting& input, const Description& description, PeImage* image) {
    std::string path = resolvePath(description, input);
    std::string source = describeOrigin(input.origin);
    std::vector<unsigned char> bytes;
    if (!readWholeFile(path, &bytes, source)) return false;
    if (!parsePeImage(std::move(bytes), source + ": '" + path + "'", image)) return false;
    if (!isOurExecutable(*image)) {
        return wrapFail(source + ": '" + path + "' is not a Kestrel launcher executable (no launcher configuration)");
    }
    return true;
}

// Folds only A-Z, so names that differ only in the case of non-ASCII letters count as different.
char16_t lowerAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

// Windows file names compare without case, so two JARs that differ only in
// case would overwrite each other when extracted.
bool sameFileName(const std::string& a, const std::string& b) {
    // Example: \App.jar and \app.JAR are the same file name.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lowerAscii(x) == lowerAscii(y); });
}

// The launcher reads entry names in its ANSI code page. Without the UTF-8
// code page that is the target system's, which the build machine can't know:
// plain ASCII reads the same in all.
bool checkJarNameEncoding(const JarFile& jar, bool unicode) {
    // With unicode any valid UTF-8 name passes; without it, any byte with the high bit set is
    // refused.
    if (unicode) {
        std::u16string wide;
        if (utf8ToUtf16(jar.entryName, &wide)) return true;
        return wrapFail(jar.source + ": '" + fileNameOf(jar.path) + "': the JAR file name is not valid UTF-8");
    }
    if (std::none_of(jar.entryName.begin(), jar.entryName.end(), [](char c) { return (c & 0x80) != 0; })) return true;
    return wrapFail(jar.source + ": '" + fileNameOf(jar.path) +
                    "': JAR file names must be plain ASCII (or set unicode = true)");
}

// archiveSize starts at 4 for the archive's leading count and then grows by each entry's size, so
// buildArchive can allocate once.
bool collectJars(const Description& description, bool unicode, std::vector<JarFile>* jars, uint64_t* archiveSize) {
    *archiveSize = 4;
    for (const Setting& setting : description.jars) {
        JarFile jar;
        jar.source = describeOrigin(setting.origin);
        jar.path = resolvePath(description, setting);
        // Only the base name is kept, so JARs with the same name in different folders collide and
        // are refused below.
        jar.entryName = "\\" + fileNameOf(jar.path);
        if (setting.value.empty()) return wrapFail(jar.source + ": empty JAR path");
        if (!checkJarNameEncoding(jar, unicode)) return false;
        if (!isSafeEntryName(jar.entryName.c_str())) {
            return wrapFail(jar.source + ": '" + fileNameOf(jar.path) + "' can't be used as a file name on Windows");
        }
        for (const JarFile& other : *jars) {
            if (sameFileName(other.entryName, jar.entryName)) {
                return wrapFail(jar.source + ": '" + fileNameOf(jar.path) + "' has the same file name as the JAR of " + other.source);
            }
        }
        if (!statFile(jar.path, &jar.size, &jar.lastWriteTime, jar.source)) return false;
        // With a fixed source date every JAR gets that time, so the output does not depend on file
        // times.
        if (description.fixedTime) jar.lastWriteTime = description.fixedFiletime;
        if (jar.size > INT32_MAX) return wrapFail(jar.source + ": '" + jar.path + "' is larger than 2 GB");
        *archiveSize += archiveEntrySize(jar.entryName.c_str(), static_cast<int32_t>(jar.size));
        // The archive's sizes are 32-bit signed, so both one JAR and the running total must stay
        // below 2 GB.
        if (*archiveSize > INT32_MAX) return wrapFail(jar.source + ": the JAR files together exceed 2 GB");
        jars->push_back(jar);
    }
    return true;
}

// One buffer as large as the largest JAR is reused for every file; archive is sized in advance
// from collectJars, so every entry fits.
bool buildArchive(const std::vector<JarFile>& jars, uint64_t archiveSize, std::vector<unsigned char>* archive) {
    archive->resize(static_cast<size_t>(archiveSize));
    uint64_t largest = 0;
    for (const JarFile& jar : jars) largest = std::max(largest, jar.size);
    std::vector<unsigned char> content(static_cast<size_t>(largest));
    unsigned char* out = writeArchiveCount(archive->data(), static_cast<int32_t>(jars.size()));
    for (const JarFile& jar : jars) {
        if (!readFileInto(jar.path, content.data(), jar.size, jar.source)) return false;
        // The time stored for each entry is computed by contentStampedTime from the recorded time
        // and the file's bytes.
        uint64_t stored = contentStampedTime(jar.lastWriteTime, content.data(), static_cast<size_t>(jar.size));
        out = writeArchiveEntry(out, jar.entryName.c_str(), stored, content.data(), static_cast<int32_t>(jar.size));
    }
    return true;
}

// Puts text as UTF-16 into the string tables under id; text that is not valid UTF-8 is refused
// with its origin.
bool putText(ResourceList& list, uint16_t id, const std::string& text, const Origin& origin, uint16_t language) {
    std::u16string wide;
    if (!utf8ToUtf16(text, &wide)) return wrapFail(describeOrigin(origin) + ": the text is not valid UTF-8");
    putStringTableText(list, id, wide, language);
    return true;
}

// A setting that is present but empty gives "", not fallback.
std::string valueOr(const Description& description, const char* key, const std::string& fallback) {
    const Setting* setting = settingOf(description, key);
    return setting != nullptr ? setting->value : fallback;
}

// Cuts at the last dot, e.g. my.tool.exe gives my.tool; a name without a dot stays whole. The
// output setting must exist, which wrapExecutable ensures.
std::string outputStem(const Description& description) {
    std::string outputName = fileNameOf(settingOf(description, "output")->value);
    return outputName.substr(0, outputName.rfind('.'));
}

std::string productNameOf(const Description& description) {
    return valueOr(description, "product-name", outputStem(description));
}

// Keys with id 0 are not stored as strings. The main class is stored as hex text, at most two
// characters per byte for 255 bytes plus the terminator.
bool putConfiguration(const Description& description, ResourceList& list, uint16_t language) {
    for (const KeyInfo& key : descriptionKeys()) {
        const Setting* setting = settingOf(description, key.name);
        if (key.id == 0 || setting == nullptr) continue;
        std::string stored;
        if (!normalizeValue(key, *setting, &stored)) return false;
        if (key.kind == KeyKind::mainClass) {
            char hex[2 * 255 + 1];
            if (!scrambleToHexText(stored.c_str(), hex, sizeof hex)) {
                return wrapFail(describeOrigin(setting->origin) + ": the main class name is too long");
            }
            stored = hex;
        }
        if (!putText(list, static_cast<uint16_t>(key.id), stored, setting->origin, language)) return false;
    }
    // Applications that share a main class (every Spring Boot application
    // starts its loader's) must not share the single-instance mutex and the
    // extraction folder: by default the product name tells them apart.
    if (settingOf(description, "application-id") == nullptr) {
        const KeyInfo& key = *findKey("application-id");
        // The origin names product-name, so a UTF-8 error in the derived value points at that key.
        Origin origin{"", 0, "product-name"};
        if (!putText(list, static_cast<uint16_t>(key.id), digestText(productNameOf(description)), origin, language)) {
            return false;
        }
    }
    return true;
}

// A service stopped neither through System.exit nor by stop arguments would
// be stopped by a second call of main with the default arguments: a second
// copy of the application, started where the first should end. Unless the
// description says how, such a service stops through System.exit (which runs
// the application's shutdown hooks); saying "not through System.exit" there
// is refused. Read from the resources, so that the input's values count.
uint16_t idOf(const char* key) { return static_cast<uint16_t>(findKey(key)->id); }

// Only a service (a non-empty name) with blank stop arguments is concerned. Example: service-name
// set, stop arguments "  " and no description value, so "1" is written.
bool settleServiceStop(const Description& description, ResourceList& resources, uint16_t language) {
    std::u16string name;
    std::u16string stopArguments;
    readStringTableText(resources, idOf("service-name"), &name);
    readStringTableText(resources, idOf("service-stop-arguments"), &stopArguments);
    bool blank = stopArguments.find_first_not_of(u" \t") == std::u16string::npos;
    if (name.empty() || !blank) return true;
    const char* byExitKey = "stop-service-by-system-exit";
    const Setting* byExit = settingOf(description, byExitKey);
    if (byExit == nullptr) {
        putStringTableText(resources, idOf(byExitKey), u"1", language);
        return true;
    }
    std::string stored;
    // The result is not checked here because checkValues has already normalized every present
    // setting.
    normalizeValue(*findKey(byExitKey), *byExit, &stored);
    if (stored == "1") return true;
    return wrapFail(describeOrigin(byExit->origin) +
                    ": false needs service-stop-arguments; without them a stop would call main again, starting a "
                    "second copy of the application");
}

// A later start hands its arguments over only where one instance runs and a
// user starts it: a service never takes the single-instance mutex, and
// without the guard every start runs on its own. Read from the resources,
// so that the input's values count.
bool checkSecondStart(const Description& description, const ResourceList& resources) {
    std::u16string method;
    readStringTableText(resources, idOf("second-start-method"), &method);
    if (method.empty()) return true;
    const Setting* methodSetting = settingOf(description, "second-start-method");
    size_t dot = method.rfind(u'.');
    if (methodSetting != nullptr && (dot == std::u16string::npos || dot == 0 || dot + 1 == method.size())) {
        return wrapFail(describeOrigin(methodSetting->origin) + ": '" + methodSetting->value +
                        "' names no class and method (e.g. org.example.Main.open)");
    }
    for (const char* key : {"service-only", "allow-multiple-instances"}) {
        // As the launcher reads a boolean: true unless it starts with 0.
        std::u16string value;
        // A missing string or a value that starts with 0 means the option is off, so there is no
        // conflict.
        if (!readStringTableText(resources, idOf(key), &value) || (!value.empty() && value[0] == u'0')) continue;
        // Blames the description's method if it has one, otherwise the description's conflicting
        // key; a conflict that comes wholly from the input is passed over.
        const Setting* blamed = methodSetting != nullptr ? methodSetting : settingOf(description, key);
        if (blamed == nullptr) continue;
        std::string other = methodSetting != nullptr ? key : "the input's second-start-method";
        return wrapFail(describeOrigin(blamed->origin) + ": can't be used with " + other +
                        ": a later start finds no running instance to hand its arguments to");
    }
    return true;
}

// Validates every present setting up front (normalized value, version form and UTF-8), so later
// steps can rely on them.
bool checkValues(const Description& description) {
    for (const KeyInfo& key : descriptionKeys()) {
        const Setting* setting = settingOf(description, key.name);
        std::string stored;
        if (setting != nullptr && !normalizeValue(key, *setting, &stored)) return false;
        uint16_t number[4];
        if (setting != nullptr && key.kind == KeyKind::version && !parseProjectVersion(setting->value, number)) {
            return wrapFail(describeOrigin(setting->origin) + ": '" + setting->value +
                            "' is not a version (up to four numbers 0-65535 and maybe a qualifier, e.g. 1.2.0 or "
                            "1.2.0-SNAPSHOT)");
        }
        std::u16string wide;
        if (setting != nullptr && !utf8ToUtf16(setting->value, &wide)) {
            return wrapFail(describeOrigin(setting->origin) + ": the text is not valid UTF-8");
        }
    }
    return true;
}

VersionInfo versionInfoOf(const Description& description) {
    VersionInfo info;
    std::string outputName = fileNameOf(settingOf(description, "output")->value);
    std::string stem = outputStem(description);
    std::string productVersion = valueOr(description, "product-version", "1.0.0.0");
    std::string fileVersion = valueOr(description, "file-version", productVersion);
    parseProjectVersion(productVersion, info.productVersion);
    parseProjectVersion(fileVersion, info.fileVersion);
    std::string productName = productNameOf(description);
    info.strings = {
        {"CompanyName", valueOr(description, "company", "")},
        {"FileDescription", valueOr(description, "file-description", productName)},
        {"FileVersion", fileVersion},
        {"InternalName", stem},
        {"LegalCopyright", valueOr(description, "copyright", "")},
        {"OriginalFilename", outputName},
        {"ProductName", productName},
        {"ProductVersion", productVersion},
    };
    return info;
}

// Each picture is read and turned into resources only when its setting is present; a failure names
// its source and path.
bool putPictures(const Description& description, ResourceList& list, uint16_t language) {
    if (const Setting* icon = settingOf(description, "icon")) {
        std::vector<unsigned char> bytes;
        std::string path = resolvePath(description, *icon);
        std::string source = describeOrigin(icon->origin);
        if (!readWholeFile(path, &bytes, source) ||
            !putIconGroup(list, bytes, applicationIconId, language, source + ": '" + path + "'")) {
            return false;
        }
    }
    if (const Setting* splash = settingOf(description, "splash")) {
        std::vector<unsigned char> bytes;
        std::string path = resolvePath(description, *splash);
        std::string source = describeOrigin(splash->origin);
        if (!readWholeFile(path, &bytes, source) ||
            !putBitmap(list, bytes, splashBitmapId, language, source + ": '" + path + "'")) {
            return false;
        }
    }
    return true;
}

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void civilFromDays(int64_t days, int64_t* year, unsigned* month, unsigned* day) {
    days += 719468;
    int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    unsigned dayOfEra = static_cast<unsigned>(days - era * 146097);
    unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    unsigned shiftedMonth = (5 * dayOfYear + 2) / 153;
    *day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
    *month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
    *year = static_cast<int64_t>(yearOfEra) + era * 400 + (*month <= 2 ? 1 : 0);
}

// Prints each stored configuration string as "key = value", unscrambling the main class; keys with
// no string are left out.
void appendConfiguration(const PeImage& image, std::string* text) {
    for (const KeyInfo& key : descriptionKeys()) {
        std::u16string wide;
        if (key.id == 0 || !readStringTableText(image.resources, static_cast<uint16_t>(key.id), &wide)) continue;
        std::string value = utf16ToUtf8(wide);
        if (key.kind == KeyKind::mainClass) value = unscrambleHexText(value.c_str());
        *text += std::string(key.name) + " = " + value + "\n";
    }
}

// Only the six strings that map to description keys are printed, in the order the resource holds
// them.
void appendVersionInfo(const PeImage& image, std::string* text) {
    const Resource* version = findResource(image.resources, versionType, versionId);
    if (version == nullptr) {
        *text += "# no version resource\n";
        return;
    }
    static const char* const names[][2] = {{"ProductName", "product-name"}, {"ProductVersion", "product-version"},
                                           {"FileVersion", "file-version"}, {"CompanyName", "company"},
                                           {"FileDescription", "file-description"}, {"LegalCopyright", "copyright"}};
    for (const auto& [name, value] : versionStrings(version->data)) {
        for (const auto& pair : names) {
            if (name == pair[0]) *text += std::string(pair[1]) + " = " + value + "\n";
        }
    }
}

void appendArchive(const PeImage& image, std::string* text) {
    const Resource* archive = findResource(image.resources, rcdataType, archiveResourceId);
    // A resource of one byte or less counts as carrying no JARs.
    if (archive == nullptr || archive->data.size() <= 1) {
        *text += "# no JAR files carried\n";
        return;
    }
    ArchiveReader reader;
    if (!openArchive(archive->data.data(), archive->data.size(), &reader)) {
        *text += "# the JAR archive is damaged\n";
        return;
    }
    *text += "# JAR files carried (" + std::to_string(reader.count) + "):\n";
    ArchiveEntry entry;
    ArchiveStep step;
    while ((step = nextArchiveEntry(&reader, &entry)) == ArchiveStep::entry) {
        *text += "#   " + std::string(entry.name) + "  " + std::to_string(entry.size) + " bytes  " +
                 formatFiletime(entry.lastWriteTime) + "\n";
    }
    // Entries listed before the damage are still printed.
    if (step == ArchiveStep::damaged) *text += "#   (the archive is damaged after this point)\n";
}

void appendRuntime(const PeImage& image, std::string* text) {
    const Resource* runtime = findResource(image.resources, rcdataType, runtimeResourceId);
    *text += runtime == nullptr ? "# no Java runtime carried\n" : describeRuntime(runtime->data);
}

// The carried runtime is checked against the limits the executable will
// hold, the input's where the description sets none.
bool putRuntime(const Description& description, const PeImage& image, ResourceList& resources, uint16_t language,
                bool unicode) {
    const Setting* runtime = settingOf(description, "runtime");
    if (runtime == nullptr) return true;
    removeResources(resources, rcdataType, runtimeResourceId);
    if (runtime->value.empty()) return true;
    std::u16string minimum;
    std::u16string maximum;
    readStringTableText(resources, idOf("min-java-version"), &minimum);
    readStringTableText(resources, idOf("max-java-version"), &maximum);
    RuntimeLimits limits{image.wide ? peMachineAmd64 : peMachineI386, configHexNumber(utf16ToUtf8(minimum).c_str()),
                         configHexNumber(utf16ToUtf8(maximum).c_str()), unicode};
    std::vector<unsigned char> packed;
    if (!packRuntime(resolvePath(description, *runtime), describeOrigin(runtime->origin), limits, &packed)) return false;
    putResource(resources, rcdataType, runtimeResourceId, language, std::move(packed));
    return true;
}

// Every runtime the launcher may choose takes --enable-native-access when
// the lowest version it accepts is 17 (the input's where the description
// sets none); older ones refuse to start with it.
bool nativeAccessTaken(const ResourceList& resources) {
    std::u16string minimum;
    readStringTableText(resources, idOf("min-java-version"), &minimum);
    return configHexNumber(utf16ToUtf8(minimum).c_str()) >= 0x00010011;
}

// Taken again at every wrap: the carried JARs are replaced as well.
bool putManifestOptions(const Description& description, ResourceList& resources, uint16_t language,
                        WrapSummary* summary) {
    MainJarOptions options;
    if (!mainJarOptions(description, nativeAccessTaken(resources), &options)) return false;
    std::string joined;
    for (const std::string& option : options.vmOptions) joined += (joined.empty() ? "" : " ") + option;
    std::u16string wide;
    utf8ToUtf16(joined, &wide);
    putStringTableText(resources, manifestOptionsId, wide, language);
    std::u16string agentJar;
    if (!options.launcherAgentClass.empty()) utf8ToUtf16(options.jarName, &agentJar);
    putStringTableText(resources, launcherAgentJarId, agentJar, language);
    summary->notes = options.notes;
    return true;
}

// Splits the stored options at spaces, undoing the joining in putManifestOptions.
void appendManifestOptions(const PeImage& image, std::string* text) {
    std::u16string wide;
    if (readStringTableText(image.resources, launcherAgentJarId, &wide) && !wide.empty()) {
        *text += "# Launcher-Agent-Class of the main JAR's manifest, started before main from: " + utf16ToUtf8(wide) +
                 "\n";
    }
    if (!readStringTableText(image.resources, manifestOptionsId, &wide) || wide.empty()) return;
    *text += "# VM options from the main JAR's manifest (before jvm-options):\n";
    std::string options = utf16ToUtf8(wide);
    for (size_t at = 0; at < options.size();) {
        size_t end = std::min(options.find(' ', at), options.size());
        *text += "#   " + options.substr(at, end - at) + "\n";
        at = end + 1;
    }
}

void appendPictures(const PeImage& image, std::string* text) {
    const Resource* group = findResource(image.resources, groupIconType, applicationIconId);
    // Offset 4 of an icon group header is the image count.
    if (group != nullptr && group->data.size() >= 6) {
        *text += "# icon: " + std::to_string(readU16(&group->data[4])) + " images\n";
    }
    const Resource* bitmap = findResource(image.resources, bitmapType, splashBitmapId);
    // A header size of at least 40 means width and height sit at offsets 4 and 8; a negative
    // height marks a top-down bitmap.
    if (bitmap != nullptr && bitmap->data.size() >= 16 && readU32(bitmap->data.data()) >= 40) {
        int32_t width = static_cast<int32_t>(readU32(&bitmap->data[4]));
        int32_t height = static_cast<int32_t>(readU32(&bitmap->data[8]));
        *text += "# splash: " + std::to_string(width) + " x " + std::to_string(height < 0 ? -height : height) + " bitmap\n";
    }
    const Resource* manifest = findResource(image.resources, manifestType, manifestId);
    if (manifest == nullptr) {
        *text += "# manifest: none\n";
        return;
    }
    std::string manifestText(manifest->data.begin(), manifest->data.end());
    // The manifest counts as asking for the UTF-8 code page when it contains an activeCodePage
    // element.
    bool utf8 = manifestText.find("<activeCodePage") != std::string::npos;
    *text += utf8 ? "# manifest: present, UTF-8 code page\n" : "# manifest: present\n";
}

} // namespace

// Before 1970 the days are rounded down, e.g. filetime 116444735990000000 gives -1 second, day -1
// and 23:59:59 on 1969-12-31. The last field is the leftover 100-nanosecond ticks.
std::string formatFiletime(uint64_t filetime) {
    const uint64_t ticksPerSecond = 10000000;
    const int64_t secondsFrom1601To1970 = 11644473600;
    int64_t seconds = static_cast<int64_t>(filetime / ticksPerSecond) - secondsFrom1601To1970;
    int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
    int64_t inDay = seconds - days * 86400;
    int64_t year;
    unsigned month;
    unsigned day;
    civilFromDays(days, &year, &month, &day);
    char buffer[64];
    snprintf(buffer, sizeof buffer, "%04" PRId64 "-%02u-%02u %02d:%02d:%02d.%07u UTC", year, month, day,
             static_cast<int>(inDay / 3600), static_cast<int>(inDay / 60 % 60), static_cast<int>(inDay % 60),
             static_cast<unsigned>(filetime % ticksPerSecond));
    return buffer;
}

// JARs are collected before the input is read, so a bad JAR path fails before any PE parsing.
bool wrapExecutable(const Description& description, WrapSummary* summary) {
    if (!requireSetting(description, "input") || !requireSetting(description, "output") ||
        !requireSetting(description, "main-class") || !checkValues(description)) {
        return false;
    }
    std::string unicodeValue;
    const Setting* unicodeSetting = settingOf(description, "unicode");
    // unicode is on only when the setting normalizes to "1".
    bool unicode = unicodeSetting != nullptr && normalizeValue(*findKey("unicode"), *unicodeSetting, &unicodeValue) &&
                   unicodeValue == "1";
    std::vector<JarFile> jars;
    uint64_t archiveSize = 0;
    if (!collectJars(description, unicode, &jars, &archiveSize)) return false;

    PeImage image;
    if (!readInput(*settingOf(description, "input"), description, &image)) return false;
    // The resources are edited on a copy; image stays as read, since buildPeOutput takes both.
    ResourceList resources = image.resources;
    // isOurExecutable guaranteed this block, so the dereference cannot be null; every new resource
    // gets its language.
    uint16_t language = findResource(resources, stringType, firstConfigId / 16 + 1)->language;

    // The order matters: each later step reads what putConfiguration wrote, and putManifestOptions
    // reads the minimum version written there.
    if (!putConfiguration(description, resources, language) || !settleServiceStop(description, resources, language) ||
        !checkSecondStart(description, resources) || !putPictures(description, resources, language) ||
        !putRuntime(description, image, resources, language, unicode) ||
        !putManifestOptions(description, resources, language, summary) ||
        !checkModulePath(description, resources, &summary->notes)) {
        return false;
    }
    putResource(resources, versionType, versionId, language, buildVersionResource(versionInfoOf(description), language));
    std::string manifest = applicationManifest(unicode);
    putResource(resources, manifestType, manifestId, language, std::vector<unsigned char>(manifest.begin(), manifest.end()));
    // The input's archive is always removed and replaced only when there are JARs.
    removeResources(resources, rcdataType, archiveResourceId);
    if (!jars.empty()) {
        std::vector<unsigned char> archive;
        if (!buildArchive(jars, archiveSize, &archive)) return false;
        putResource(resources, rcdataType, archiveResourceId, language, std::move(archive));
    }

    PeOutput output;
    if (!buildPeOutput(image, resources, &output)) return false;
    const Setting& target = *settingOf(description, "output");
    if (!writeFileAtomically(resolvePath(description, target), output.pieces, describeOrigin(target.origin))) return false;
    summary->archiveEntries = jars.size();
    // With no JARs archiveSize would still be 4, so 0 is reported instead.
    summary->archiveBytes = jars.empty() ? 0 : archiveSize;
    summary->outputBytes = output.size;
    return true;
}

bool printConfiguration(const std::string& path, std::string* text) {
    std::vector<unsigned char> bytes;
    return readWholeFile(path, &bytes, "--print-config") && describeExecutable(std::move(bytes), path, text);
}

// Writes the architecture lines first, then the configuration, manifest options, version strings,
// archive, runtime and pictures.
bool describeExecutable(std::vector<unsigned char> bytes, const std::string& path, std::string* text) {
    PeImage image;
    if (!parsePeImage(std::move(bytes), "--print-config: '" + path + "'", &image)) return false;
    if (!isOurExecutable(image)) return wrapFail("--print-config: '" + path + "' is not a Kestrel launcher executable");
    // A launcher loads only a jvm.dll of its own architecture.
    *text = "# " + path + (image.wide ? " (x86_64)" : " (i686)") + "\n# architecture: " +
            (image.wide ? "x86_64, runs 64-bit Java runtimes" : "i686, runs 32-bit Java runtimes") + "\n";
    appendConfiguration(image, text);
    appendManifestOptions(image, text);
    appendVersionInfo(image, text);
    appendArchive(image, text);
    appendRuntime(image, text);
    appendPictures(image, text);
    return true;
}
