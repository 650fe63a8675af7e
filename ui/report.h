#pragma once

#include <windows.h>

#include "util/bounded_format.h"

// Every text the launcher shows or logs passes through here. The channel is
// message boxes, or the event log once the process runs as a service. These
// functions never fail visibly and never end the process.

enum class MessageKind { information, error };

extern HANDLE eventSource;
extern HWND detailsDialogWindow;
// The module whose resources hold dialog 101; start-up stores its instance here.
extern HINSTANCE moduleInstance;

// Error reports are on for every thread until it turns its own off, as
// stream redirection does while it tries a capture that may fail without a
// message; what other threads report meanwhile still goes out. Information
// is never held back.
void setErrorsEnabled(bool enabled);
bool errorsEnabled();

void emitMessage(MessageKind kind, const char* text);
void reportInfo(const char* format, ...) KESTREL_PRINTF(1, 2);
void reportError(const char* format, ...) KESTREL_PRINTF(1, 2);
void reportLastError();
void reportErrorCode(DWORD code); // reportLastError for a code the caller holds
// The message, then "Reason: " and the system's text for error.
void reportSystemError(DWORD error, const char* format, ...) KESTREL_PRINTF(2, 3);
void showDetailsDialog(const char* details, const char* format, ...) KESTREL_PRINTF(2, 3);
// The same with Yes and No in place of OK, the message ending in the
// question: true when Yes was pressed. Enter is Yes; Escape, the close box
// and Alt+F4 are No. As a service nothing is asked: the event gets the text,
// and the answer is No.
bool askDetailsDialog(const char* details, const char* format, ...) KESTREL_PRINTF(2, 3);
void showInfoBox(const char* text);
void showErrorBox(const char* text);
void centreWindow(HWND window);
