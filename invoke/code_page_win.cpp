/*
 * Converts with the system ANSI code page by passing straight through to MultiByteToWideChar.
 */
#include <windows.h>

#include "invoke/code_page.h"

int codePageToUtf16(const char* text, jchar* units, int capacity) {
    static_assert(sizeof(jchar) == sizeof(WCHAR), "UTF-16 units");
    return MultiByteToWideChar(CP_ACP, 0, text, -1, reinterpret_cast<LPWSTR>(units), capacity);
}
