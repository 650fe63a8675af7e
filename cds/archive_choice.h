#pragma once

// Which class data sharing mechanism a runtime gets. An option the VM does
// not know stops HotSpot from starting, so only a runtime whose VM and
// version are known gets any.

enum VmFamily { vmFamilyUnknown, vmFamilyHotSpot, vmFamilyOpenJ9 };

enum ArchiveMechanism {
    archiveNone,
    // HotSpot 13 to 18: the archive is written at the VM's exit under a
    // temporary name and used on later starts.
    archiveAtExit,
    // HotSpot 19 and later: the VM creates the archive, and makes it again
    // when it does not fit the runtime or the class path.
    archiveAutoCreated,
    // HotSpot 25 and later: the AOT cache, written at the end of a first
    // (training) run by a child process of the runtime's own java launcher
    // under a temporary name, and used on later starts.
    archiveAotCache,
    // OpenJ9: a shared class cache of the application's own, which the VM
    // keeps up to date with the JARs.
    archiveOpenJ9Cache,
};

// The VM of a runtime: its release file's JVM_VARIANT ("Hotspot", "Openj9";
// empty when it names none) and where its library lies. HotSpot builds that
// name no variant keep the server VM in bin\server; OpenJ9 is only taken on
// its release file's word.
VmFamily vmFamily(const char* variant, const char* libraryPath);

// The mechanism for a runtime of family and feature version (0: unknown),
// whose bin folder holds its java launcher or not; with archiveNone,
// *reason says why none.
ArchiveMechanism chooseArchiveMechanism(VmFamily family, unsigned feature, bool hasJavaLauncher, const char** reason);

// The extension of the mechanism's archives: ".aot" or ".jsa".
const char* archiveExtension(ArchiveMechanism mechanism);

// True when one of the VM options is the user's own choice of class data
// sharing (-Xshare, -XX:SharedArchiveFile, an AOT cache, -Xshareclasses ...):
// the launcher then adds none.
bool optionsShareClasses(int count, char* const* options);
