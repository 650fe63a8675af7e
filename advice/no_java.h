#pragma once

#include "advice/advice_text.h"

// Reports that no installed Java runtime qualifies: message 1648 with the
// needs line, and the refused candidates as details (one event-log entry
// as a service). With a download address configured and offerDownload set,
// the dialog asks whether to open it, and Yes opens it in the user's
// browser. Silent while the thread's errors are off.
void reportNoSuitableJava(const JavaNeed& need, bool offerDownload);

// Opens address with the shell's handler for it, after checking it again:
// only an http:// or https:// address is ever handed over. False when it
// was refused or could not be opened.
bool openDownloadAddress(const char* address);
