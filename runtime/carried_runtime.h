#pragma once

#include <cstddef>

// The Java runtime carried in the executable's resources, unpacked once per
// user into %LOCALAPPDATA%\Kestrel\runtimes\<digest> and shared by every
// executable that carries the same bytes. Privileged starts use
// %ProgramData%\Kestrel\runtimes\<digest> instead and check every file's
// bytes against the resource before the VM loads any.

enum class CarriedRuntime { none, ready, failed };

struct CarriedRuntimeInfo {
    char version[65];      // the runtime's JAVA_VERSION
    unsigned machine;      // its jvm.dll's PE machine
    bool clientVm;         // bin\client\jvm.dll rather than bin\server\jvm.dll
};

// Whether the executable carries a runtime (none), one whose header reads
// (ready, info filled) or a damaged one (failed); reports nothing.
CarriedRuntime peekCarriedRuntime(CarriedRuntimeInfo* info);

// Finds the carried runtime and makes sure its cache entry is complete,
// unpacking it when it is not; writes the entry's folder into home. ready
// holds the entry open for the life of the process, so that no removal of
// unused runtimes takes it; a privileged start holds every file it checked
// too, so that none changes while it runs. failed is reported (the message with the reason)
// when report is set; nothing is left half-written either way.
CarriedRuntime prepareCarriedRuntime(char* home, size_t capacity, bool report, CarriedRuntimeInfo* info);

// The entry prepareCarriedRuntime gave holds a VM that can't be loaded,
// though its files kept their sizes (bytes damaged in place): moves it aside
// and unpacks it again into the same folder, which it then holds; an entry
// another start has put in place meanwhile is taken as it is. A failure is
// reported (the message with the reason).
bool unpackCarriedRuntimeAgain();

// True when another process is unpacking this executable's runtime now; its
// progress window, if shown, is brought to the front. A second start of a
// single-instance application then ends quietly: the first is coming.
bool carriedRuntimeBeingUnpacked();

// Waits, bringing the progress window forward, until no other process is
// unpacking this executable's runtime: true then, false when the unpacking
// still goes on after a time far beyond any unpacking.
bool awaitCarriedRuntimeUnpacked();

// The command-line switch of the removal below.
constexpr char removeUnusedRuntimesSwitch[] = "--kestrel-remove-unused-runtimes";

// Removes every entry of this start's cache (the per-machine one when
// privileged: an uninstaller's) that no running process holds; returns how many
// it removed, or -1 when the cache can't be read. Partial entries left by
// starts that ended during unpacking go too.
int removeUnusedRuntimes();
