#pragma once

// The service manager runs the installed executable as LocalSystem: whoever
// may replace it, or put files beside it that it loads (its extracted JARs,
// a DLL), gets LocalSystem. So it is installed only from where nobody but
// administrators can change it.

// True when the owners and access lists of the executable at path and of its
// folder let only administrators change them; the installing account counts
// as one when its token is a member of Administrators. Otherwise the refusal
// is reported, naming what others may change, and false returned.
bool installLocationProtected(const char* executablePath);
