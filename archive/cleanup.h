#pragma once

#include <windows.h>

// The switch that turns a process into the cleanup process of an ended instance.
constexpr const char cleanupSwitch[] = "-ksremovetemporaryjarfiles";

// Starts a detached copy of the executable with "-ksremovetemporaryjarfiles"
// and this process's id, which removes the extracted files once this process
// has ended. Never reports.
void spawnCleanupProcess();

// spawnCleanupProcess when this run extracted the archive and
// deleteExtractedFiles is set: the last step of every way an application's
// run ends (main returned or failed, System.exit, an abort, the end of a
// service), whichever way that is.
void spawnConfiguredCleanup();

// The process parentId, opened to be waited for, when it can be the parent
// that started this process; null when it can't be opened or was created
// after this process, which means it took the id of a parent that had ended.
HANDLE openParentProcess(DWORD parentId);

// The whole work of that copy: waits for the process parentId to end (at most
// 30 s; not at all when openParentProcess gives none), then deletes the
// archive's files from the extraction directory (a privileged start's: the
// per-machine one) and the directory itself, all through handles that never
// follow a link (archive/folder_removal.h). The executable and, for location
// 0, its directory stay. Reports nothing.
void removeExtractedFiles(DWORD parentId);
