#pragma once

#include <string>
#include <vector>

#include "tools/wrap/description.h"

// The VM options java -jar would take from the main JAR's manifest: the
// carried JAR that main-jar names, else the first that holds main-class.
struct MainJarOptions {
    std::string jarName;  // empty: no main JAR found
    std::vector<std::string> vmOptions;
    std::vector<std::string> notes;
    // The main JAR's Launcher-Agent-Class; empty: none.
    std::string launcherAgentClass;
};

// nativeAccessTaken: every runtime the application may run on takes
// --enable-native-access. False (reported) for a main-jar that names no
// carried JAR, a damaged main JAR, or a manifest java would refuse.
bool mainJarOptions(const Description& description, bool nativeAccessTaken, MainJarOptions* options);
