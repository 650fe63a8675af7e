#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "service/service_state.h"
#include "ui/report.h"
#include "ui/resource_ids.h"

HWND detailsDialogWindow = nullptr;
HINSTANCE moduleInstance = nullptr;

namespace {

char dialogMessage[8192];
const char* dialogDetails = "";

void paintMessage(HWND dialog) {
    RECT area;
    GetWindowRect(GetDlgItem(dialog, detailsMessageArea), &area);
    POINT corners[2] = {{area.left, area.top}, {area.right, area.bottom}};
    ScreenToClient(dialog, &corners[0]);
    ScreenToClient(dialog, &corners[1]);
    RECT target = {corners[0].x, corners[0].y, corners[1].x, corners[1].y};

    PAINTSTRUCT paint;
    HDC context = BeginPaint(dialog, &paint);
    HGDIOBJ previousFont = SelectObject(context, GetStockObject(DEFAULT_GUI_FONT));
    SetBkColor(context, GetSysColor(COLOR_BTNFACE));
    DrawTextA(context, dialogMessage, -1, &target, DT_SINGLELINE | DT_VCENTER | DT_PATH_ELLIPSIS);
    SelectObject(context, previousFont);
    EndPaint(dialog, &paint);
}

void closeDialog(HWND dialog) {
    EndDialog(dialog, 0);
    detailsDialogWindow = nullptr;
}

INT_PTR CALLBACK detailsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        SendDlgItemMessageA(dialog, detailsIcon, STM_SETICON,
                            reinterpret_cast<WPARAM>(LoadIconA(nullptr, IDI_ERROR)), 0);
        ShowWindow(GetDlgItem(dialog, detailsMessageArea), SW_HIDE);
        SetDlgItemTextA(dialog, detailsEdit, dialogDetails);
        centreWindow(dialog);
        SetForegroundWindow(dialog);
        detailsDialogWindow = dialog;
        return TRUE;
    case WM_PAINT:
        paintMessage(dialog);
        return FALSE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            closeDialog(dialog);
            return TRUE;
        }
        return FALSE;
    case WM_SYSCOMMAND:
        if (wParam == SC_CLOSE) {
            closeDialog(dialog);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

void writeDetailsEvent(const char* details) {
    size_t size = strlen(dialogMessage) + strlen(details) + 256;
    char* text = static_cast<char*>(malloc(size));
    if (text == nullptr) return;
    formatBounded(text, size, "%s\n\nDetails:\n%s", dialogMessage, details);
    emitMessage(MessageKind::error, text);
    free(text);
}

} // namespace

void showDetailsDialog(const char* details, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    formatBoundedList(dialogMessage, sizeof dialogMessage, format, arguments);
    va_end(arguments);
    dialogDetails = details != nullptr ? details : "";
    if (serviceMode) {
        writeDetailsEvent(dialogDetails);
        return;
    }
    DialogBoxParamA(moduleInstance, MAKEINTRESOURCEA(detailsDialogId), nullptr, detailsDialogProc, 0);
}
