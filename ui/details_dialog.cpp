#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "state/service_state.h"
#include "ui/report.h"
#include "ui/resource_ids.h"

HWND detailsDialogWindow = nullptr;
HINSTANCE moduleInstance = nullptr;

namespace {

char dialogMessage[8192];
const char* dialogDetails = "";
bool dialogAsks = false;

// The message is the text of its own control, so screen readers, UI
// automation and the clipboard get it. One line keeps the shortened look
// of a long path (its middle gives way to an ellipsis); a message of several
// lines wraps instead.
void showMessage(HWND dialog) {
    HWND area = GetDlgItem(dialog, detailsMessageArea);
    if (strchr(dialogMessage, '\n') != nullptr) {
        LONG style = GetWindowLongA(area, GWL_STYLE);
        SetWindowLongA(area, GWL_STYLE, style & ~(SS_PATHELLIPSIS | SS_CENTERIMAGE));
    }
    SendMessageA(area, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    SetWindowTextA(area, dialogMessage);
}

// A message of several lines gets the height its text takes (a long
// download address wraps over many): the area grows, the controls below it
// move down and the dialog grows with them, up to the screen's height.
void fitMessage(HWND dialog) {
    HWND area = GetDlgItem(dialog, detailsMessageArea);
    if (strchr(dialogMessage, '\n') == nullptr) return;
    RECT areaRect;
    GetWindowRect(area, &areaRect);
    RECT needed = {0, 0, areaRect.right - areaRect.left, 0};
    HDC dc = GetDC(area);
    HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(area, WM_GETFONT, 0, 0)));
    DrawTextA(dc, dialogMessage, -1, &needed,
              DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL | DT_EXPANDTABS | DT_NOPREFIX | DT_LEFT);
    SelectObject(dc, oldFont);
    ReleaseDC(area, dc);
    int grow = (needed.bottom - needed.top) - (areaRect.bottom - areaRect.top);
    if (grow <= 0) return;
    RECT dialogRect;
    GetWindowRect(dialog, &dialogRect);
    RECT work;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    int room = (work.bottom - work.top) - (dialogRect.bottom - dialogRect.top);
    if (grow > room) grow = room > 0 ? room : 0;
    if (grow == 0) return;
    RECT areaInDialog = areaRect;
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&areaInDialog), 2);
    for (HWND control = GetWindow(dialog, GW_CHILD); control != nullptr; control = GetWindow(control, GW_HWNDNEXT)) {
        RECT rect;
        GetWindowRect(control, &rect);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
        if (control == area) {
            SetWindowPos(control, nullptr, 0, 0, rect.right - rect.left, rect.bottom - rect.top + grow,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        } else if (rect.top >= areaInDialog.bottom) {
            SetWindowPos(control, nullptr, rect.left, rect.top + grow, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    SetWindowPos(dialog, nullptr, 0, 0, dialogRect.right - dialogRect.left, dialogRect.bottom - dialogRect.top + grow,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Yes and No take the place of OK; Yes is the default button and has the focus.
void showQuestionButtons(HWND dialog) {
    ShowWindow(GetDlgItem(dialog, IDOK), SW_HIDE);
    ShowWindow(GetDlgItem(dialog, IDYES), SW_SHOW);
    ShowWindow(GetDlgItem(dialog, IDNO), SW_SHOW);
    SendMessageA(dialog, DM_SETDEFID, IDYES, 0);
    SetFocus(GetDlgItem(dialog, IDYES));
}

void closeDialog(HWND dialog, INT_PTR result) {
    EndDialog(dialog, result);
    detailsDialogWindow = nullptr;
}

INT_PTR CALLBACK detailsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        SendDlgItemMessageA(dialog, detailsIcon, STM_SETICON,
                            reinterpret_cast<WPARAM>(LoadIconA(nullptr, IDI_ERROR)), 0);
        showMessage(dialog);
        fitMessage(dialog);
        SetDlgItemTextA(dialog, detailsEdit, dialogDetails);
        centreWindow(dialog);
        SetForegroundWindow(dialog);
        if (dialogAsks) showQuestionButtons(dialog);
        detailsDialogWindow = dialog;
        // TRUE lets the system give OK the focus; Yes has it already.
        return dialogAsks ? FALSE : TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDYES:
            closeDialog(dialog, IDYES);
            return TRUE;
        case IDOK:
        case IDCANCEL:
        case IDNO:
            closeDialog(dialog, IDNO);
            return TRUE;
        default:
            return FALSE;
        }
    case WM_SYSCOMMAND:
        if (wParam == SC_CLOSE) {
            closeDialog(dialog, IDNO);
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

// Shows dialog 101 with the message already in dialogMessage; true for Yes.
bool runDetailsDialog(const char* details, bool asks) {
    dialogDetails = details != nullptr ? details : "";
    if (serviceMode) {
        writeDetailsEvent(dialogDetails);
        return false;
    }
    dialogAsks = asks;
    INT_PTR result = DialogBoxParamA(moduleInstance, MAKEINTRESOURCEA(detailsDialogId), nullptr, detailsDialogProc, 0);
    return result == IDYES;
}

} // namespace

void showDetailsDialog(const char* details, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    formatBoundedList(dialogMessage, sizeof dialogMessage, format, arguments);
    va_end(arguments);
    runDetailsDialog(details, false);
}

bool askDetailsDialog(const char* details, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    formatBoundedList(dialogMessage, sizeof dialogMessage, format, arguments);
    va_end(arguments);
    return runDetailsDialog(details, true);
}
