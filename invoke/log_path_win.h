#pragma once

// Creates every missing directory in front of a backslash of path, outermost
// first, so that a log file can be opened there. Only backslashes separate,
// and one in the first position is not looked at. Failures are ignored:
// opening the file then fails and is reported there.
void createParentDirectories(const char* path);

// The log file name with its %NAME% references expanded (a new heap text;
// null only when memory runs out), after the missing directories in front of
// it have been created. A relative name is taken from the current directory.
char* prepareLogPath(const char* name);
