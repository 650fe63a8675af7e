#pragma once

#include "util/growable_string.h"

// The class path option and the %NAME% expansion of the JVM option string.

// Looks up an environment variable by name; null when it is not set.
using VariableLookup = const char* (*)(const char* name);

// The environment as the process received it (the C runtime's getenv).
const char* startupEnvironment(const char* name);

// A new heap text (the caller frees it) in which every %NAME% of text is
// replaced: JAVA_HOME by registryJavaHome, any other name through lookup with
// its quotes dropped. A % without a partner is dropped. Null only when memory
// runs out; a null text gives an empty one.
char* expandVariables(const char* text, VariableLookup lookup = startupEnvironment);

// Appends value to list without one leading and one trailing double quote.
// False only when memory runs out.
bool appendUnquoted(GrowableString* list, const char* value);

// Appends " \"-Djava.class.path=...\"" to launcherConfig.jvmOptions, listing
// every classPath entry and the .jar and .zip files below each directory
// entry, then expands the references of the whole option string. Cuts
// launcherConfig.classPath in place. A failed directory scan has been
// reported; jvmOptions is then unchanged.
bool buildClassPathOption();
