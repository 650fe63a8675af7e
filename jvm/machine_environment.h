#pragma once

#include <cstddef>

// The %NAME% references of a machine-level environment value, expanded from
// machine-level values alone (the Windows side decides which those are).

// Looks a name up; false when it is not known. The value must be a plain text.
using MachineLookup = bool (*)(const char* name, char* value, size_t size);

// text with every %NAME% replaced through lookup into out. False, with out
// empty, when a name is unknown or empty, a '%' has no partner, or the result
// does not fit: a value that cannot be expanded in full is not used at all.
bool expandMachineText(const char* text, MachineLookup lookup, char* out, size_t size);
