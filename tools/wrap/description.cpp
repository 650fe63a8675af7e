/*
 * Holds the table of every key a description may set, with its kind and range, and turns
 * description files and command-line flags into a Description. A Description holds single values
 * keyed by name and a list of JAR settings, each carrying an Origin that names its place in
 * errors. parseDescriptionText refuses unknown keys and a repeated non-JAR key, while applyFlag
 * overwrites a value already present, so flags applied after the file win. normalizeValue then
 * checks and rewrites a setting by its key's kind, and resolvePath places a file-relative path in
 * that file's directory. Failures are reported through wrapFail and passed on as the function's
 * result.
 */
#include "tools/wrap/description.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "advice/advice_text.h"
#include "tools/wrap/file_io.h"
#include "tools/wrap/wrap_error.h"

namespace {

using K = KeyKind;

// Each entry gives the name, a number, the kind, a minimum, a maximum and the help text. The
// minimum and maximum bound integer keys, and for messages the maximum is how many %s they may
// hold; other kinds ignore them.
const std::vector<KeyInfo> keys = {
    {"input", 0, K::path, 0, 0, "the bare kestrel.exe to start from (default: the one of --arch)"},
    {"arch", 0, K::text, 0, 0, "without --input, the bare launcher beside kestrel-wrap: x86_64 (default) or i686"},
    {"output", 0, K::path, 0, 0, "the executable to write (required)"},
    {"main-class", 1200, K::mainClass, 0, 0, "the application's main class, e.g. org.example.Main (required)"},
    {"jar", 0, K::jar, 0, 0, "a JAR file to carry in the executable; repeat for more"},
    {"main-jar", 0, K::text, 0, 0, "the carried JAR whose manifest's Add-Opens, Add-Exports and Enable-Native-Access the VM gets, and whose Launcher-Agent-Class runs before main, as java -jar takes them (default: the one that holds main-class)"},
    {"runtime", 0, K::path, 0, 0, "a Windows Java runtime folder (a jlink image, JRE or JDK) to carry; unpacked once per user"},
    {"runtime-fallback", 2064, K::boolean, 0, 0, "when the carried runtime can't be unpacked, search for an installed one"},
    {"class-path", 1072, K::text, 0, 0, "class-path entries separated by ';' (the carried JARs are added)"},
    {"jvm-options", 1056, K::text, 0, 0, "options for the Java VM, e.g. -Xmx512m"},
    {"min-java-version", 1024, K::javaVersion, 0, 0, "lowest Java version, as 17, 1.8 (major.minor, minor 0-15) or 0x00010008"},
    {"max-java-version", 1936, K::javaVersion, 0, 0, "newest Java version the application runs on, as min-java-version; empty: any"},
    {"jvm-paths", 1040, K::text, 0, 0, "explicit jvm.dll locations"},
    {"jre-search-order", 1120, K::searchOrder, 0, 0, "order of the runtime searches, digits 0-9 (012345: the classic order)"},
    {"app-arguments", 1216, K::text, 0, 0, "default arguments for main"},
    {"static-arguments", 1568, K::text, 0, 0, "arguments always passed first to main"},
    {"working-directory", 1184, K::text, 0, 0, "working directory of the application"},
    {"use-launch-directory", 1248, K::boolean, 0, 0, "use the directory the program was started from"},
    {"chdir-before-vm", 1264, K::boolean, 0, 0, "change the working directory before the VM starts"},
    {"extract-location", 1104, K::integer, 0, 2, "where JARs are extracted: 0 beside the executable, 1 in a sub-directory, 2 temp"},
    {"delete-extracted-files", 1088, K::boolean, 0, 0, "remove the extracted JARs after the application ends"},
    {"allow-multiple-instances", 1392, K::boolean, 0, 0, "let several instances run at once"},
    {"unicode", 2016, K::boolean, 0, 0, "run in the UTF-8 code page, so paths, arguments and texts keep every character (Windows 10 1903 and later)"},
    {"application-id", 2032, K::applicationId, 0, 0, "tells this application from others with its main class: names its single-instance mutex and extraction folder (default: drawn from product-name; empty: the main class alone)"},
    {"download-url", 2128, K::downloadAddress, 0, 0, "where Java can be had, offered when no runtime qualifies: an https:// or http:// address"},
    {"second-start-method", 2176, K::text, 0, 0, "with single instance: a later start hands its working directory and arguments to this public static void method(String[]) of the running instance, e.g. org.example.Main.open"},
    {"main-module", 2304, K::text, 0, 0, "a modular application's main module as java -m takes it, app or app/org.example.Main; main runs in that module"},
    {"module-path", 2320, K::text, 0, 0, "with main-module: the carried JARs that go on the module path, file names separated by ';', or * for all (empty: none, as for modules linked into the carried runtime)"},
    {"class-data-sharing", 2240, K::classDataSharing, 0, 0, "auto: keep a class data sharing archive of the application in the user's local application data, so later starts are faster (HotSpot 13 and later, OpenJ9); off: none"},
    {"priority", 1520, K::integer, 0, 5, "process priority: 0 realtime, 1 high, 2 above normal, 3 normal, 4 below normal, 5 idle"},
    {"ini-file", 1232, K::text, 0, 0, "name of the optional INI override file"},
    {"stdout-mode", 1408, K::integer, 0, 2, "System.out: 0 as the VM made it, 1 to stdout-file, 2 captured"},
    {"stderr-mode", 1424, K::integer, 0, 2, "System.err: 0 as the VM made it, 1 to stderr-file, 2 captured"},
    {"stdout-file", 1440, K::text, 0, 0, "file for System.out"},
    {"stderr-file", 1456, K::text, 0, 0, "file for System.err"},
    {"splash", 0, K::path, 0, 0, "splash bitmap (.bmp)"},
    {"splash-window-text", 1472, K::text, 0, 0, "window text of the splash window"},
    {"splash-until-window", 1488, K::boolean, 0, 0, "keep the splash until the application shows a window"},
    {"splash-seconds", 1504, K::integer, 0, 3600, "how long the splash shows, in seconds"},
    {"icon", 0, K::path, 0, 0, "application icon (.ico, several sizes)"},
    {"service-name", 1280, K::text, 0, 0, "service name; empty means no service support"},
    {"service-description", 1296, K::text, 0, 0, "service description"},
    {"service-start-arguments", 1312, K::text, 0, 0, "arguments for main when started as a service"},
    {"service-stop-arguments", 1328, K::text, 0, 0, "arguments for the main call that stops the service"},
    {"service-dependencies", 1536, K::text, 0, 0, "services the service depends on"},
    {"stop-service-by-system-exit", 1344, K::boolean, 0, 0, "stop the service through System.exit (the default for a service without stop arguments)"},
    {"service-manual-start", 1360, K::boolean, 0, 0, "install the service as started on demand"},
    {"service-interactive", 1376, K::boolean, 0, 0, "install the service as interactive"},
    {"service-only", 1552, K::boolean, 0, 0, "the executable may only run as a service"},
    {"service-name-from-command-line", 1584, K::boolean, 0, 0, "the service switches take the name from the command line"},
    {"install-switch", 1136, K::text, 0, 0, "switch that installs the service"},
    {"uninstall-switch", 1152, K::text, 0, 0, "switch that removes the service"},
    {"service-restart-on-failure", 1952, K::boolean, 0, 0, "install the service to be restarted after a crash"},
    {"service-restart-delay", 1968, K::integer, 0, 86400, "seconds before the restart after a crash (default 60)"},
    {"service-failure-reset", 1984, K::integer, 0, 31536000, "seconds without a crash after which the crash count starts again (default 86400)"},
    {"service-delayed-auto-start", 2000, K::boolean, 0, 0, "install an automatically started service as delayed"},
    {"service-switch", 1168, K::text, 0, 0, "switch with which the service manager starts the executable"},
    {"product-name", 0, K::versionText, 0, 0, "version resource: product name (default: the output's name)"},
    {"product-version", 0, K::version, 0, 0, "version resource: product version, up to four numbers and maybe a qualifier, as 1.2.0-SNAPSHOT (the numbers go to the fixed fields; default 1.0.0.0)"},
    {"file-version", 0, K::version, 0, 0, "version resource: file version (default: product-version)"},
    {"company", 0, K::versionText, 0, 0, "version resource: company name"},
    {"file-description", 0, K::versionText, 0, 0, "version resource: description (default: product-name)"},
    {"copyright", 0, K::versionText, 0, 0, "version resource: copyright"},
    {"message-already-running", 1600, K::message, 0, 0, "shown to a second instance"},
    {"message-file-access", 1616, K::message, 0, 1, "a file or directory can't be accessed (%s: its name)"},
    {"message-file-write", 1632, K::message, 0, 1, "a file can't be written (%s: its name)"},
    {"message-no-java", 1648, K::message, 0, 0, "no suitable Java runtime"},
    {"message-jvm-load", 1664, K::message, 0, 1, "jvm.dll can't be loaded (%s: its path)"},
    {"message-jni-interfaces", 1680, K::message, 0, 1, "jvm.dll lacks the JNI entry points (%s)"},
    {"message-jvm-create", 1696, K::message, 0, 1, "the VM can't be created (%s)"},
    {"message-thread-attach", 1712, K::message, 0, 0, "a thread can't be attached to the VM"},
    {"message-class-not-found", 1728, K::message, 0, 1, "a class is missing (%s)"},
    {"message-method-not-found", 1744, K::message, 0, 1, "a method is missing (%s)"},
    {"message-instantiation", 1760, K::message, 0, 1, "an object can't be made (%s)"},
    {"message-string-argument", 1776, K::message, 0, 1, "an argument can't be passed (%s)"},
    {"message-invocation", 1792, K::message, 0, 1, "a method call failed (%s)"},
    {"message-service-installed", 1808, K::message, 0, 1, "service installed (%s: the name)"},
    {"message-service-uninstalled", 1824, K::message, 0, 1, "service removed (%s)"},
    {"message-service-already-installed", 1840, K::message, 0, 1, "service exists already (%s)"},
    {"message-service-started", 1856, K::message, 0, 1, "service started (%s)"},
    {"message-service-stopped", 1872, K::message, 0, 1, "service stopped (%s)"},
    {"message-service-start-failed", 1888, K::message, 0, 1, "service failed to start (%s)"},
    {"message-service-stop-timeout", 1904, K::message, 0, 1, "service did not stop in time (%s)"},
    {"message-service-only", 1920, K::message, 0, 0, "started outside the service manager"},
    {"message-runtime-unpack", 2048, K::message, 0, 1, "the carried runtime can't be unpacked (%s: where)"},
    {"message-java-needed", 2112, K::message, 0, 1, "what the application needs, after message-no-java (%s: e.g. Java 17 or newer, 64-bit)"},
    {"message-download-offer", 2144, K::message, 0, 1, "asks whether to open download-url (%s: the address)"},
    {"message-install-location", 2384, K::message, 0, 1, "the install switch refuses a folder or executable that others than administrators may change (%s: which)"},
};

std::string trim(const std::string& text) {
    // Spaces, tabs and carriage returns are stripped, so lines ending in CR LF read like plain
    // ones; a blank text gives an empty string.
    size_t begin = text.find_first_not_of(" \t\r");
    if (begin == std::string::npos) return std::string();
    size_t end = text.find_last_not_of(" \t\r");
    return text.substr(begin, end - begin + 1);
}

// Prefixes what with the place describeOrigin names and returns wrapFail's result for the caller
// to pass on.
bool fail(const Origin& origin, const std::string& what) { return wrapFail(describeOrigin(origin) + ": " + what); }

bool parseInteger(const std::string& text, long* value) {
    // At most nine characters keep strtol within a long, with 999999999 or -99999999 at the
    // extreme. An optional leading '-' is followed by digits only: '+', spaces and a lone '-' are
    // refused, and leading zeros are accepted.
    if (text.empty() || text.size() > 9) return false;
    size_t i = text[0] == '-' ? 1 : 0;
    if (i == text.size()) return false;
    for (size_t k = i; k < text.size(); ++k) {
        if (text[k] < '0' || text[k] > '9') return false;
    }
    *value = std::strtol(text.c_str(), nullptr, 10);
    return true;
}

bool normalizeBoolean(const Setting& setting, std::string* stored) {
    // Matching is case-sensitive, so "True" is refused. The value is stored as "1" or "0".
    static const char* const truths[] = {"1", "true", "yes", "on"};
    static const char* const falsehoods[] = {"0", "false", "no", "off"};
    for (const char* word : truths) {
        if (setting.value == word) return *stored = "1", true;
    }
    for (const char* word : falsehoods) {
        if (setting.value == word) return *stored = "0", true;
    }
    return fail(setting.origin, "'" + setting.value + "' is not a boolean (use true or false)");
}

// Stores a version as the text 0x followed by major and minor as four hex digits each, whatever
// form it came in, except that an already hexadecimal text is kept.
bool normalizeJavaVersion(const Setting& setting, std::string* stored) {
    const std::string& text = setting.value;
    char buffer[16];
    size_t dot = text.find('.');
    long major = 0;
    long minor = 0;
    // A feature number alone is Java 9 or later (or 2 to 8 by their 1.x names):
    // major 1 with the feature number as minor, as 0x00010011 for 17.
    if (setting.origin.key == "max-java-version" && text.empty()) return *stored = text, true;
    // For example, 17 becomes 0x00010011 and 8 becomes 0x00010008. A "1" alone is skipped here and
    // ends in the error below.
    if (dot == std::string::npos && parseInteger(text, &major) && major >= 2 && major <= 0xFFFF) {
        snprintf(buffer, sizeof buffer, "0x0001%04lX", major);
        *stored = buffer;
        return true;
    }
    // This is major.minor: 1.8 becomes 0x00010008 and 11.0 becomes 0x000B0000. "1.8.0" fails here
    // because "8.0" is no integer, and then it fails the hex check too.
    if (dot != std::string::npos && parseInteger(text.substr(0, dot), &major) &&
        parseInteger(text.substr(dot + 1), &minor) && major >= 0 && major <= 0xFFFF && minor >= 0 && minor <= 15) {
        snprintf(buffer, sizeof buffer, "0x%04lX%04lX", major, minor);
        *stored = buffer;
        return true;
    }
    // Hexadecimal only with its prefix: a bare "17" would read as 0x17.
    bool prefixed = text.compare(0, 2, "0x") == 0 || text.compare(0, 2, "0X") == 0;
    // Without the prefix, digits stays empty and the check below fails.
    std::string digits = prefixed ? text.substr(2) : std::string();
    // One to eight hex digits must follow the prefix; the text is then stored as written, case
    // included.
    bool hex = !digits.empty() && digits.size() <= 8 && digits.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
    if (!hex) return fail(setting.origin, "'" + text + "' is not a Java version (use 17, 1.8 or 0x00010008)");
    *stored = text;
    return true;
}

// The launcher formats each message with at most one text argument: any
// other conversion would read arguments that are not there.
bool normalizeMessage(const KeyInfo& key, const Setting& setting, std::string* stored) {
    // Counts %s conversions while walking the text, stepping over the character after each '%'.
    int texts = 0;
    const std::string& text = setting.value;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') continue;
        // A '%' at the very end sees '\0' and is refused like any other conversion.
        char next = i + 1 < text.size() ? text[i + 1] : '\0';
        // %% is a literal percent sign and counts for nothing, so "100%% of %s" holds one %s.
        if (next == '%') { ++i; continue; }
        if (next != 's') return fail(setting.origin, "only %s and %% may appear in a message");
        ++texts;
        ++i;
    }
    // key.maximum is 0 or 1 for each message key in the table.
    if (texts > key.maximum) {
        return fail(setting.origin, key.maximum == 1 ? "this message takes at most one %s" : "this message takes no %s");
    }
    *stored = text;
    return true;
}

// The id becomes part of a mutex name and a folder name: nothing that either
// could take otherwise.
bool normalizeApplicationId(const Setting& setting, std::string* stored) {
    const std::string& text = setting.value;
    // An empty id passes, as all_of holds on no characters.
    bool plain = text.size() <= 32 && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_';
    });
    if (!plain) {
        return fail(setting.origin,
                    "'" + text + "' is not an application id (up to 32 letters, digits, '.', '-' and '_')");
    }
    *stored = text;
    return true;
}

// The launcher opens the address in the user's browser: only a plain web
// address, never a file, a script or anything a shell could split.
bool normalizeDownloadAddress(const Setting& setting, std::string* stored) {
    const std::string& text = setting.value;
    // An empty address is allowed; anything else must pass isDownloadAddress.
    if (!text.empty() && !isDownloadAddress(text.c_str())) {
        return fail(setting.origin, "'" + text + "' is not an http:// or https:// address with a host");
    }
    *stored = text;
    return true;
}

// Checks length and characters, then stores the name with '/' separators turned into dots.
bool normalizeMainClass(const Setting& setting, std::string* stored) {
    const std::string& text = setting.value;
    if (text.empty()) return fail(setting.origin, "the main class is empty");
    // The limit counts bytes, so a non-ASCII name reaches it with fewer characters.
    if (text.size() > 255) return fail(setting.origin, "the main class name is longer than 255 characters");
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // Bytes from 0x80 up pass one by one, so a UTF-8 encoded name is accepted without decoding
        // it.
        bool part = std::isalnum(c) || c == '_' || c == '$' || c >= 0x80;
        // A '.' or '/' may not start or end the name or follow another separator, so "org..Main",
        // ".Main" and "Main." are refused.
        bool separator = (c == '.' || c == '/') && i > 0 && i + 1 < text.size() && text[i - 1] != '.' && text[i - 1] != '/';
        if (!part && !separator) return fail(setting.origin, "'" + text + "' is not a Java class name");
    }
    // The launcher reads the name with dots and turns them into slashes.
    *stored = text;
    // For example, "org/example/Main" is stored as "org.example.Main".
    for (char& c : *stored) {
        if (c == '/') c = '.';
    }
    return true;
}

} // namespace

std::string describeOrigin(const Origin& origin) {
    // There are three forms: a flag reads "--arch", a file place without a line reads "app.kw:
    // arch", and one with a line reads "app.kw:12: arch".
    if (origin.file.empty()) return "--" + origin.key;
    if (origin.line == 0) return origin.file + ": " + origin.key;
    return origin.file + ":" + std::to_string(origin.line) + ": " + origin.key;
}

const std::vector<KeyInfo>& descriptionKeys() { return keys; }

// Searches linearly by exact name and returns nullptr when the name is unknown; a returned pointer
// points into the static table and stays valid.
const KeyInfo* findKey(const std::string& name) {
    for (const KeyInfo& key : keys) {
        if (name == key.name) return &key;
    }
    return nullptr;
}

// Reads one 'key = value' per line, numbering lines from 1 and skipping blank lines and those
// starting with '#' or ';'. Only the first '=' splits, so a value may contain more, and key and
// value are both trimmed. JAR keys are appended in order, and any other key may appear once.
bool parseDescriptionText(const std::string& text, const std::string& fileName, Description* description) {
    size_t position = 0;
    int lineNumber = 0;
    while (position < text.size()) {
        size_t end = text.find('\n', position);
        if (end == std::string::npos) end = text.size();
        std::string line = trim(text.substr(position, end - position));
        // Stepping past the newline ends the loop at the end of the text. A last line without a
        // newline is still read, and a final newline adds no empty line.
        position = end + 1;
        ++lineNumber;
        // When the first line starts with these three bytes, they are dropped and the rest of the
        // line is trimmed again.
        if (lineNumber == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line = trim(line.substr(3));
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        Origin origin{fileName, lineNumber, ""};
        size_t equals = line.find('=');
        if (equals == std::string::npos) {
            // A line without '=' is reported by file and line alone, as no key can be named.
            return wrapFail(fileName + ":" + std::to_string(lineNumber) + ": expected 'key = value'");
        }
        origin.key = trim(line.substr(0, equals));
        Setting setting{trim(line.substr(equals + 1)), origin};
        const KeyInfo* key = findKey(origin.key);
        // An empty key, as in "= 5", is unknown too.
        if (key == nullptr) return fail(origin, "unknown key (see kestrel-wrap --help)");
        if (key->kind == KeyKind::jar) {
            // JAR settings keep their own origins, so each can be resolved and reported on its
            // own.
            description->jars.push_back(setting);
            continue;
        }
        auto known = description->values.find(origin.key);
        if (known != description->values.end()) {
            return fail(origin, "set twice (first at line " + std::to_string(known->second.origin.line) + ")");
        }
        description->values[origin.key] = setting;
    }
    return true;
}

// Records the file's name and directory before parsing, so origins and relative paths refer to it.
// Returns false without parsing when readWholeFile fails.
bool readDescriptionFile(const std::string& path, Description* description) {
    std::vector<unsigned char> bytes;
    if (!readWholeFile(path, &bytes, path)) return false;
    description->fileName = path;
    size_t slash = path.find_last_of("/\\");
    // The directory keeps its trailing separator so resolvePath can append to it: "conf/app.kw"
    // gives "conf/", and "app.kw" gives an empty directory.
    description->baseDirectory = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    return parseDescriptionText(std::string(bytes.begin(), bytes.end()), path, description);
}

bool applyFlag(const std::string& name, const std::string& value, bool firstJarFlag, Description* description) {
    // An empty file name marks the setting as a flag, which describeOrigin shows as --name and
    // resolvePath leaves unchanged.
    Origin origin{"", 0, name};
    const KeyInfo* key = findKey(name);
    if (key == nullptr) return wrapFail("--" + name + ": unknown option (see kestrel-wrap --help)");
    if (key->kind == KeyKind::jar) {
        // The first --jar replaces the JARs the file listed; later ones add to them.
        if (firstJarFlag) description->jars.clear();
        description->jars.push_back(Setting{value, origin});
        return true;
    }
    // Unlike the file parser, a repeat overwrites, so the last value given wins, also over the
    // file's. The value is not checked here.
    description->values[name] = Setting{value, origin};
    return true;
}

// Writes the canonical text of setting into stored according to its key's kind, or reports the
// place and returns the failure. Kinds without a case of their own pass through unchanged.
bool normalizeValue(const KeyInfo& key, const Setting& setting, std::string* stored) {
    switch (key.kind) {
    case KeyKind::boolean:
        return normalizeBoolean(setting, stored);
    case KeyKind::integer: {
        long value = 0;
        if (!parseInteger(setting.value, &value)) return fail(setting.origin, "'" + setting.value + "' is not a number");
        // For example, extract-location 3 fails with "3 is out of range (0 to 2)", while "007"
        // passes and is stored as "7".
        if (value < key.minimum || value > key.maximum) {
            return fail(setting.origin, setting.value + " is out of range (" + std::to_string(key.minimum) + " to " +
                                            std::to_string(key.maximum) + ")");
        }
        *stored = std::to_string(value);
        return true;
    }
    case KeyKind::javaVersion:
        return normalizeJavaVersion(setting, stored);
    case KeyKind::searchOrder:
        // Any number of digits is accepted, repeats included, and an empty order passes.
        if (setting.value.find_first_not_of("0123456789") != std::string::npos) {
            return fail(setting.origin, "'" + setting.value + "' is not a search order (digits 0 to 9)");
        }
        *stored = setting.value;
        return true;
    case KeyKind::mainClass:
        return normalizeMainClass(setting, stored);
    case KeyKind::message:
        return normalizeMessage(key, setting, stored);
    case KeyKind::applicationId:
        return normalizeApplicationId(setting, stored);
    case KeyKind::downloadAddress:
        return normalizeDownloadAddress(setting, stored);
    case KeyKind::classDataSharing:
        // Only the two exact lower-case words are accepted.
        if (setting.value != "auto" && setting.value != "off")
            return fail(setting.origin, "'" + setting.value + "' is neither auto nor off");
        *stored = setting.value;
        return true;
    default:
        *stored = setting.value;
        return true;
    }
}

std::string resolvePath(const Description& description, const Setting& setting) {
    const std::string& path = setting.value;
    // A leading slash or backslash, or ':' as the second character as in C:\app, counts as
    // absolute.
    bool absolute = !path.empty() && (path[0] == '/' || path[0] == '\\' || (path.size() > 1 && path[1] == ':'));
    // Flag values are returned unchanged. A relative path from a file is joined to its directory,
    // e.g. "lib/a.jar" in "conf/app.kw" becomes "conf/lib/a.jar".
    if (setting.origin.file.empty() || absolute) return path;
    return description.baseDirectory + path;
}
