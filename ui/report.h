#pragma once

#include <windows.h>

// Every text the launcher shows or logs passes through here. The channel is
// message boxes, or the event log once the process runs as a service. These
// functions never fail visibly and never end the process.

#define KESTREL_PRINTF(formatIndex, firstArgument) \
    __attribute__((format(ms_printf, formatIndex, firstArgument)))

enum class MessageKind { information, error };

extern bool serviceMode;
extern HANDLE eventSource;
extern bool errorsEnabled;
extern HWND detailsDialogWindow;

void emitMessage(MessageKind kind, const char* text);
void reportInfo(const char* format, ...) KESTREL_PRINTF(1, 2);
void reportError(const char* format, ...) KESTREL_PRINTF(1, 2);
void reportLastError();
void reportErrorCode(DWORD code); // reportLastError for a code the caller holds
void reportSystemError(const char* format, ...) KESTREL_PRINTF(1, 2);
void showDetailsDialog(const char* details, const char* format, ...) KESTREL_PRINTF(2, 3);
void showInfoBox(const char* text);
void showErrorBox(const char* text);
void centreWindow(HWND window);
