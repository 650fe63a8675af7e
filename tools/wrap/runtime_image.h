#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/wrap/description.h"

// A Windows Java runtime image (what jlink writes, a JRE or a JDK folder)
// packed into the resource the launcher unpacks: every file of the folder,
// each compressed with raw deflate unless that saves nothing.

struct RuntimeLimits {
    unsigned machine;   // the launcher's PE machine
    unsigned minimum;   // min-java-version in its hexadecimal form
    unsigned maximum;   // max-java-version; 0: none
    bool unicode;       // unicode = true: the runtime must read option texts as UTF-8
};

// False (reported with the folder's name and where the setting came from)
// when the folder holds no bin\server\jvm.dll or bin\client\jvm.dll, its
// jvm.dll is of another architecture, its release file names no
// JAVA_VERSION inside the limits, or a file name can't be unpacked safely.
bool packRuntime(const std::string& folder, const std::string& source, const RuntimeLimits& limits,
                 std::vector<unsigned char>* resource);

// "# runtime: ..." lines for --print-config; "" when resource is empty.
std::string describeRuntime(const std::vector<unsigned char>& resource);

// The modules a packed runtime's release file lists (MODULES="java.base
// app"), as jlink writes it; false when it lists none.
bool runtimeModules(const std::vector<unsigned char>& resource, std::vector<std::string>* modules);
