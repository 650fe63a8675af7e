#pragma once

// The class path option of the JVM option string.

// Appends " \"-Djava.class.path=...\"" to launcherConfig.jvmOptions, listing
// every classPath entry and the .jar and .zip files below each directory
// entry, then expands the %NAME% references of the whole option string
// (JAVA_HOME: chosenJavaHome). Cuts launcherConfig.classPath in place. The
// last launcherConfig.classPathExtractedFiles entries are taken as files
// without a look (and the count goes back to 0). A failed directory scan has
// been reported; jvmOptions is then unchanged. With absoluteEntries, entries
// that are relative (and hold no %NAME%) are listed and scanned joined to
// the current directory, for a VM created in another one.
bool buildClassPathOption(bool absoluteEntries = false);
