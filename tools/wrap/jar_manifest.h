#pragma once

#include <string>
#include <vector>

// The main JAR's manifest: its main section and the VM options java -jar
// takes from it.

struct ManifestAttribute {
    std::string name;
    std::string value;
};

// Reads the main section of a META-INF/MANIFEST.MF text: "Name: value" lines
// ended by CR LF, LF or CR, a line that starts with one space continuing the
// one before, up to the first empty line. False, with *error naming the line,
// for a text java would refuse as well.
bool readManifestMainSection(const std::string& text, std::vector<ManifestAttribute>* attributes, std::string* error);

// The value of an attribute, found as java finds it (names without case);
// null when the section has none.
const std::string* manifestAttribute(const std::vector<ManifestAttribute>& attributes, const char* name);

struct ManifestOptions {
    std::vector<std::string> vmOptions;
    // What the manifest asks that these options can't give, one line each.
    std::vector<std::string> notes;
    // Launcher-Agent-Class: the agent java -jar starts before main; empty
    // when the manifest names none.
    std::string launcherAgentClass;
};

// Add-Opens and Add-Exports as "--add-opens=M/P=ALL-UNNAMED" and
// "--add-exports=M/P=ALL-UNNAMED", Enable-Native-Access as
// "--enable-native-access=ALL-UNNAMED" where nativeAccessTaken says every
// runtime the application may run on takes that option. False, with *error,
// for an Enable-Native-Access other than ALL-UNNAMED, which java refuses.
// Launcher-Agent-Class is taken as it stands.
bool manifestVmOptions(const std::vector<ManifestAttribute>& attributes, bool nativeAccessTaken,
                       ManifestOptions* options, std::string* error);
