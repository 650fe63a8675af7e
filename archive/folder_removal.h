#pragma once

#include <windows.h>

#include "util/handle_win.h"

// Deletion of the extracted files that never follows a link: whoever may
// change the extraction folder could otherwise turn it, or a name in it, into
// a link to files of someone else's, and the clean-up would delete those.
// Nothing here reports.

// Opens directory as a real folder, not a link, and holds it without delete
// sharing, so that it can be neither renamed nor replaced while its entries
// go. With deletable the handle may delete the folder itself when that
// access is granted. False when it can't be opened or is a link.
bool openRemovalFolder(const char* directory, bool deletable, HeldFile* folder);

// Deletes name (one plain file name) inside the held folder: opened relative
// to the folder's handle, so it is that folder's entry whatever happens to
// paths, and as itself, so a link is deleted as a link. A directory stays, and
// so does a name that shows a link by path but not through its handle (Wine
// opens what a link points to). path is the same entry by its full path.
void removeFolderEntry(HANDLE folder, const char* name, const char* path);

// Deletes the held folder through its handle; an error when it is not empty.
bool removeHeldFolder(HANDLE folder);
