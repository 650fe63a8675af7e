#pragma once

// Creates every missing directory in front of a backslash of path, outermost
// first, so that a log file can be opened there. Only backslashes separate,
// and one in the first position is not looked at. Failures are ignored:
// opening the file then fails and is reported there.
void createParentDirectories(const char* path);
