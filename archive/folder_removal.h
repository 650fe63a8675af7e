#pragma once

#include <windows.h>

#include "util/handle_win.h"

// Deletion of the extracted files that never follows a link: whoever may
// change the extraction folder could otherwise turn it, or a name in it, into
// a link to files of someone else's, and the clean-up would delete those.
// Nothing here reports.

// True when the system names path as where the open file is (its final
// path, every link on the way resolved). A file opened as itself inside a
// real folder is at the path it was opened by; Wine, asked to open a link
// itself, opens what the link points to, which is elsewhere.
bool handleIsAt(HANDLE file, const char* path);

// The extraction folder held for removal, and its final path.
struct RemovalFolder {
    HeldFile handle;
    char finalPath[MAX_PATH];
};

// Opens directory as a real folder, not a link, and holds it without delete
// sharing, so that it can be neither renamed nor replaced while its entries
// go. With deletable the handle may delete the folder itself when that
// access is granted. False when it can't be opened or is a link.
bool openRemovalFolder(const char* directory, bool deletable, RemovalFolder* folder);

// Deletes name (one plain file name) inside the held folder: opened relative
// to the folder's handle, so it is that folder's entry whatever happens to
// paths, and as itself, so a link is deleted as a link, never what it points
// to. A directory stays, and so does a file that turns out to be elsewhere.
void removeFolderEntry(const RemovalFolder& folder, const char* name);

// Deletes the held folder through its handle; an error when it is not empty.
bool removeHeldFolder(const RemovalFolder& folder);
