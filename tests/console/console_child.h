#pragma once

// The child side of the console scenarios: prepares the console as the
// launcher does and writes what it finds to a report file, one key=value a
// line. Arguments: the report file, then any of "unredirected" (both stream
// modes 0), "service" (service mode) and "locked" (window drawing already
// locked).
int runConsoleChild(int argc, char** argv);

constexpr const char consoleChildSwitch[] = "--console-child";
