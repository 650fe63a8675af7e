#pragma once

#include <cstddef>
#include <cstdint>

// The ready marker's content: one line per file of the entry, its unpacked
// size, a space and its name ("1234 bin\server\jvm.dll\n"), so that a warm
// start can find a file cut short after the entry was put in place. An empty
// marker, as older launchers wrote it, records nothing.

struct MarkerLine {
    uint32_t size;
    const char* name; // not terminated: nameLength bytes
    size_t nameLength;
};

enum class MarkerStep { line, end, damaged };

// The next line from *at (moved past it), up to end.
MarkerStep nextMarkerLine(const char** at, const char* end, MarkerLine* line);

// Whether a warm start checks the file: those every start loads (the DLLs in
// bin, the VM among them) and the modules image. Checking all of a JDK's
// several hundred files would cost a warm start milliseconds.
bool isCheckedAtStart(const char* name, size_t nameLength);
