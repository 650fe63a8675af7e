#pragma once

#include <cstddef>

// The search strategies for the runtimes that users install today. Each
// collects its candidates, tries them highest version first (a version that
// cannot be read is never taken), takes the first whose jvm.dll exists and is
// built for this launcher's architecture, and leaves its Java home in
// takenJavaHome. Registry keys are read below HKEY_LOCAL_MACHINE, then
// HKEY_CURRENT_USER (per-user installations; never in a privileged start), in
// the registry view of the launcher's own bitness only.

// Up to size bytes of home\release into text (not terminated); 0 without one.
// Vendors add JVM_VARIANT at the end, after the long MODULES line (1.6 KB in
// all for Temurin 25).
constexpr size_t releaseTextCapacity = 8192;
size_t readReleaseText(const char* home, char* text, size_t size);

// 6: SOFTWARE\JavaSoft\JDK and \JRE, sub-keys "17", "17.0.9", ... with
// "JavaHome" and possibly "RuntimeLib" (Java 9 and later).
bool searchJavaSoftModernKeys(char* result, int capacity);

// 7: the keys the vendors' own installers write (Eclipse Adoptium, AdoptOpenJDK,
// Eclipse Foundation, Microsoft, Semeru, Azul Zulu, BellSoft Liberica, SapMachine).
bool searchInstallerKeys(char* result, int capacity);

// 8: a runtime bundled beside the executable, in runtime\ or jre\ (as jlink
// and jpackage make them), whose release file names its version.
bool searchBundledRuntime(char* result, int capacity);

// 9: the runtimes whose bin directory holds a java.exe and is named in PATH;
// in a privileged start the machine's PATH (jvm/machine_environment_win.h).
bool searchPathJava(char* result, int capacity);
