#pragma once

// What the pipe benchmarks share: a clock and the bare reader they compare
// the launcher's capture against.
#include <windows.h>

namespace bench {

inline double nowSeconds() {
    LARGE_INTEGER counter, frequency;
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// The bare copy, a thread procedure: reads an overlapped pipe into a large
// buffer and drops the bytes, until the pipe ends.
inline DWORD WINAPI drainPipe(LPVOID pipe) {
    static char buffer[65536];
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    for (;;) {
        OVERLAPPED overlapped = {};
        overlapped.hEvent = event;
        DWORD count = 0;
        if (!ReadFile(static_cast<HANDLE>(pipe), buffer, sizeof buffer, nullptr, &overlapped) &&
            GetLastError() != ERROR_IO_PENDING)
            break;
        if (!GetOverlappedResult(static_cast<HANDLE>(pipe), &overlapped, &count, TRUE) || count == 0) break;
    }
    CloseHandle(event);
    return 0;
}

} // namespace bench
