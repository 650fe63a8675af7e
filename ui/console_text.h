#pragma once

#include "util/growable_string.h"

// How many rows of a console screen buffer width cells wide one read takes:
// a block of cells of 4 bytes each stays within 32767 bytes, and a very wide
// buffer is still read a row at a time.
int consoleRowsPerRead(int width);

// Adds one console row of width characters to the text collected from a
// screen buffer: trailing spaces are cut, a blank row is skipped, and rows
// are joined by CR LF (none before the first or after the last). Running out
// of memory leaves the rows collected so far.
void appendConsoleRow(GrowableString* text, const char* row, int width);
