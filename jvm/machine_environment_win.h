#pragma once

#include <cstddef>

// The environment Windows keeps for the whole machine, which only
// administrators may change: the values of the key Session Manager\Environment
// of HKEY_LOCAL_MACHINE's current control set. A privileged start reads PATH
// and JAVA_HOME from there, never from the environment it inherited, which
// the user's own programs may have set.

// The value name as stored (its references not expanded) into buffer; false
// when it is missing, not text, or does not fit.
bool readMachineValue(const char* name, char* buffer, size_t size);

// text with its %NAME% references expanded from the system's own folders
// (SystemRoot, windir, SystemDrive, the Program Files and ProgramData
// folders) and the values of that key; false, with out empty, when one names
// anything else. Never from the process's environment.
bool expandMachineValue(const char* text, char* out, size_t size);
