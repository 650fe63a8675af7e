/*
 * Parses the main section of a JAR manifest within the limits java applies and turns a few of its
 * attributes into java command-line options. readManifestMainSection splits the text into lines,
 * joins continuation lines onto the header before them and hands each complete header to
 * addAttribute, which checks its name. manifestAttribute looks names up without case, and
 * manifestVmOptions builds --add-opens, --add-exports and --enable-native-access options from it,
 * collecting notes for what it leaves out or can't carry over.
 */
#include "tools/wrap/jar_manifest.h"

#include <cctype>

namespace {

// java reads a manifest line into a buffer of this size.
const size_t longestLine = 512;

// Header names may hold only ASCII letters, digits, '-' and '_'.
bool isHeaderNameCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// Compares with ASCII case folding and requires both to end together: "ADD-OPENS" matches
// "Add-Opens", "Add" does not.
bool sameNameIgnoringCase(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i) {
        if (tolower(static_cast<unsigned char>(a[i])) != tolower(static_cast<unsigned char>(b[i]))) return false;
    }
    return i == a.size() && b[i] == '\0';
}

// The next line from *at, without its end; false at the end of the text.
bool nextLine(const std::string& text, size_t* at, std::string* line) {
    if (*at >= text.size()) return false;
    size_t end = text.find_first_of("\r\n", *at);
    if (end == std::string::npos) end = text.size();
    *line = text.substr(*at, end - *at);
    *at = end;
    // A CR, an LF or a CR LF ends one line: "a\r\nb" gives "a" and "b", while "a\r\rb" gives "a",
    // an empty line and "b".
    if (*at < text.size() && text[*at] == '\r') ++*at;
    if (*at < text.size() && text[*at] == '\n') ++*at;
    return true;
}

bool fail(std::string* error, size_t lineNumber, const std::string& what) {
    *error = "line " + std::to_string(lineNumber) + ": " + what;
    return false;
}

bool addAttribute(const std::string& line, size_t lineNumber, std::vector<ManifestAttribute>* attributes,
                  std::string* error) {
    // The name ends at the first ": "; an empty name or one longer than 70 characters is refused.
    size_t colon = line.find(": ");
    if (colon == std::string::npos || colon == 0 || colon > 70) {
        return fail(error, lineNumber, "not a 'Name: value' header");
    }
    for (size_t i = 0; i < colon; ++i) {
        if (!isHeaderNameCharacter(line[i])) return fail(error, lineNumber, "the header name has a character a name can't have");
    }
    // The value is taken after ": " as it stands, trailing blanks included.
    attributes->push_back({line.substr(0, colon), line.substr(colon + 2)});
    return true;
}

bool isModuleOrPackageName(const std::string& name) {
    if (name.empty() || name.front() == '.' || name.back() == '.') return false;
    for (char c : name) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                     c == '$' || c == '.';
        // Bytes with the high bit set pass, so UTF-8 names are taken; any other ASCII character
        // outside the set is refused.
        if (!plain && (static_cast<unsigned char>(c) & 0x80) == 0) return false;
    }
    return true;
}

// java takes each space-separated "module/package" entry and passes over
// the ones it can't use; an entry that is no pair of names is left out here
// too, so that no text of the manifest becomes another option.
void addPackageOptions(const std::vector<ManifestAttribute>& attributes, const char* name, const char* option,
                       ManifestOptions* options) {
    const std::string* value = manifestAttribute(attributes, name);
    if (value == nullptr) return;
    size_t at = 0;
    // Entries are split on single spaces; a run of spaces gives empty entries, which are skipped.
    while (at < value->size()) {
        size_t end = value->find(' ', at);
        if (end == std::string::npos) end = value->size();
        std::string entry = value->substr(at, end - at);
        at = end + 1;
        if (entry.empty()) continue;
        size_t slash = entry.find('/');
        if (slash == std::string::npos || !isModuleOrPackageName(entry.substr(0, slash)) ||
            !isModuleOrPackageName(entry.substr(slash + 1))) {
            options->notes.push_back(std::string(name) + ": '" + entry + "' is not module/package; left out");
            continue;
        }
        // "java.base/java.lang" under Add-Opens becomes
        // "--add-opens=java.base/java.lang=ALL-UNNAMED".
        options->vmOptions.push_back(std::string(option) + entry + "=ALL-UNNAMED");
    }
}

std::string trimmed(const std::string& text) {
    size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    // Only spaces and tabs are trimmed; an all-blank text gives an empty one.
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

} // namespace

bool readManifestMainSection(const std::string& text, std::vector<ManifestAttribute>* attributes, std::string* error) {
    attributes->clear();
    size_t at = 0;
    size_t lineNumber = 0;
    std::string line;
    std::string header;
    while (nextLine(text, &at, &line)) {
        ++lineNumber;
        // The length limit holds for each line as read, before continuation lines are joined.
        if (line.size() > longestLine) return fail(error, lineNumber, "the line is too long");
        if (line.find('\0') != std::string::npos) return fail(error, lineNumber, "the line holds a NUL byte");
        // The first empty line ends the main section; later sections are not read.
        if (line.empty()) break;
        if (line[0] == ' ') {
            if (header.empty()) return fail(error, lineNumber, "a continuation line with no header before it");
            // Only the one leading space is dropped: "Main-Class: com.ex" followed by " ample.App"
            // gives "Main-Class: com.example.App".
            header += line.substr(1);
            continue;
        }
        // A new header completes the one before, which is reported at the line before this one.
        if (!header.empty() && !addAttribute(header, lineNumber - 1, attributes, error)) return false;
        header = line;
    }
    // A header still open when the text ends, with no empty line after it, is added here.
    return header.empty() || addAttribute(header, lineNumber, attributes, error);
}

const std::string* manifestAttribute(const std::vector<ManifestAttribute>& attributes, const char* name) {
    for (const ManifestAttribute& attribute : attributes) {
        // With a repeated name the first attribute wins.
        if (sameNameIgnoringCase(attribute.name, name)) return &attribute.value;
    }
    return nullptr;
}

bool manifestVmOptions(const std::vector<ManifestAttribute>& attributes, bool nativeAccessTaken,
                       ManifestOptions* options, std::string* error) {
    addPackageOptions(attributes, "Add-Opens", "--add-opens=", options);
    addPackageOptions(attributes, "Add-Exports", "--add-exports=", options);
    if (const std::string* access = manifestAttribute(attributes, "Enable-Native-Access")) {
        // Blanks around the value are allowed, but the error quotes the value as written.
        if (trimmed(*access) != "ALL-UNNAMED") {
            *error = "Enable-Native-Access: '" + *access + "': java takes only ALL-UNNAMED";
            return false;
        }
        // nativeAccessTaken alone decides between the option and a note.
        if (nativeAccessTaken) {
            options->vmOptions.push_back("--enable-native-access=ALL-UNNAMED");
        } else {
            options->notes.push_back("Enable-Native-Access: left out: runtimes before Java 17 refuse "
                                     "--enable-native-access (set min-java-version to 17 or newer to have it)");
        }
    }
    if (const std::string* agent = manifestAttribute(attributes, "Launcher-Agent-Class")) {
        // Only recorded, trimmed; no VM option is made from it here.
        options->launcherAgentClass = trimmed(*agent);
    }
    if (manifestAttribute(attributes, "SplashScreen-Image") != nullptr) {
        options->notes.push_back("SplashScreen-Image: java's splash screen can't be shown this way; give the "
                                 "picture as a .bmp with the splash key");
    }
    return true;
}
