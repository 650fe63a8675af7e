#pragma once

// Class data sharing for the chosen runtime, as class-data-sharing = auto
// asks: the options that use, or make, the application's archive in the
// user's local application data. Whatever prevents it leaves the options out,
// and the diagnostics file says what was done and why. A privileged start
// takes no archive from there: the runtime's own default archive alone.

// Replaces *options (count strings, the class path option among them) with
// an array that has the class data sharing options added at its end. The
// arrays and strings live until the process ends.
void addClassDataSharingOptions(int* count, char*** options);

// Once the VM has gone: an archive it wrote at its exit takes its own name.
void finishClassDataSharing();
