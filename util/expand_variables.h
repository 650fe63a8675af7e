#pragma once

#include "util/growable_string.h"

// The %NAME% expansion of option strings and log file names.

// Looks up an environment variable by name; null when it is not set.
using VariableLookup = const char* (*)(const char* name);

// The environment as the process received it (the C runtime's getenv).
const char* startupEnvironment(const char* name);

// A new heap text (the caller frees it) in which every %NAME% of text is
// replaced: JAVA_HOME by javaHome as it is, any other name through lookup
// with its quotes dropped. A % without a partner is dropped. Null only when
// memory runs out; a null text gives an empty one.
char* expandVariables(const char* text, const char* javaHome, VariableLookup lookup = startupEnvironment);

// Appends value to list without one leading and one trailing double quote.
// False only when memory runs out.
bool appendUnquoted(GrowableString* list, const char* value);
