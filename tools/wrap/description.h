#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// What to wrap, from a description file and the command line. Each value
// remembers where it came from, so that an error can name it.
struct Origin {
    std::string file;  // empty for a command-line flag
    int line = 0;
    std::string key;
};
std::string describeOrigin(const Origin& origin);  // "app.ini:7: jar" or "--jar"

struct Setting {
    std::string value;
    Origin origin;
};

enum class KeyKind {
    text, boolean, integer, javaVersion, searchOrder, mainClass, message, path, jar, version, versionText, applicationId,
    downloadAddress, classDataSharing
};

struct KeyInfo {
    const char* name;
    int id;           // string-table id, 0 for keys that are not configuration values
    KeyKind kind;
    int minimum;      // for integers
    int maximum;      // for messages: how many %s they may hold
    const char* help;
};

// Every key, in the order --help and --print-config list them.
const std::vector<KeyInfo>& descriptionKeys();
const KeyInfo* findKey(const std::string& name);

struct Description {
    std::map<std::string, Setting> values;  // by key
    std::vector<Setting> jars;
    std::string fileName;                   // of the description file, empty without one
    std::string baseDirectory;              // of the description file; paths in it are relative to it
    // From --source-date-epoch or SOURCE_DATE_EPOCH: every JAR is stored with
    // this time (a FILETIME) instead of its own, for reproducible output.
    bool fixedTime = false;
    uint64_t fixedFiletime = 0;
};

// Reads a description file: "key = value" lines, "#" or ";" comments.
// False (reported with file, line and key) on unknown keys, repeated keys
// and lines that are not settings.
bool parseDescriptionText(const std::string& text, const std::string& fileName, Description* description);
bool readDescriptionFile(const std::string& path, Description* description);

// Flags "--key=value" or "--key value" over the description: a flag wins
// over the file; jars given as flags replace the file's list.
bool applyFlag(const std::string& key, const std::string& value, bool firstJarFlag, Description* description);

// Checks every value by its kind and turns it into the text the executable
// stores; false (reported) on the first bad one.
bool normalizeValue(const KeyInfo& key, const Setting& setting, std::string* stored);

// A relative path from a setting, resolved against where it came from.
std::string resolvePath(const Description& description, const Setting& setting);
