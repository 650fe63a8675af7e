#include <windows.h>

#include "handover/hand_over_client_win.h"

#include <cstdlib>
#include <cstring>

#include "handover/hand_over_message.h"
#include "handover/pipe_name.h"
#include "handover/pipe_security_win.h"
#include "handover/pipe_transfer_win.h"
#include "util/handle_win.h"
#include "util/split_arguments.h"

namespace {

// How long a later start tries to reach the running instance and hand its
// message over, and then waits for the receipt, which comes once the
// instance has read the message (never after the method has run).
constexpr DWORD answerWaitMs = 5000;

// The longest path a current directory may have.
wchar_t handOverDirectory[32768];

// The command line without the executable's name and the blanks after it,
// found as the narrow tail is.
const wchar_t* wideCommandLineTail() {
    const wchar_t* line = GetCommandLineW();
    if (*line == L'"') {
        ++line;
        while (*line != L'\0' && *line != L'"') ++line;
        if (*line == L'"') ++line;
    } else {
        while (*line > L' ') ++line;
    }
    while (*line != L'\0' && *line <= L' ') ++line;
    return line;
}

// text as UTF-8, or as UTF-16 from UTF-8: heap memory, null on failure.
char* toUtf8(const wchar_t* text) {
    int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return nullptr;
    auto* out = static_cast<char*>(malloc(static_cast<size_t>(size)));
    if (out != nullptr) WideCharToMultiByte(CP_UTF8, 0, text, -1, out, size, nullptr, nullptr);
    return out;
}

wchar_t* toUtf16(const char* text) {
    int size = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    if (size <= 0) return nullptr;
    auto* out = static_cast<wchar_t*>(malloc(sizeof(wchar_t) * static_cast<size_t>(size)));
    if (out != nullptr) MultiByteToWideChar(CP_UTF8, 0, text, -1, out, size);
    return out;
}

// The message: the working directory, then the arguments, split by the
// rules that give main its arguments. The splitter works on bytes where
// only blanks and quotes count, so it splits UTF-8 as it splits any code page.
unsigned char* composeMessage(size_t* size) {
    HeldMemory<char> tail(toUtf8(wideCommandLineTail()));
    if (!tail.held()) return nullptr;
    int count = 0;
    char** arguments = nullptr;
    splitArguments(tail.get(), &count, &arguments, true);
    wchar_t** wide = static_cast<wchar_t**>(calloc(static_cast<size_t>(count), sizeof(wchar_t*)));
    uint32_t* lengths = static_cast<uint32_t*>(calloc(static_cast<size_t>(count), sizeof(uint32_t)));
    unsigned char* message = nullptr;
    bool converted = wide != nullptr && lengths != nullptr;
    for (int i = 0; converted && i < count; ++i) {
        wide[i] = i == 0 ? handOverDirectory : toUtf16(arguments[i]);
        converted = wide[i] != nullptr;
        if (converted) lengths[i] = static_cast<uint32_t>(wcslen(wide[i]));
    }
    if (converted) {
        const auto* texts = reinterpret_cast<const char16_t* const*>(wide);
        *size = writeHandOverMessage(texts, lengths, static_cast<uint32_t>(count), nullptr);
        message = *size > 0 ? static_cast<unsigned char*>(malloc(*size)) : nullptr;
        if (message != nullptr) writeHandOverMessage(texts, lengths, static_cast<uint32_t>(count), message);
    }
    for (int i = 0; i < count; ++i) {
        if (wide != nullptr && i > 0) free(wide[i]);
        free(arguments[i]);
    }
    free(arguments);
    free(wide);
    free(lengths);
    return message;
}

// What is left of the wait that began at start.
DWORD remainingSince(DWORD start) {
    DWORD elapsed = GetTickCount() - start;
    return elapsed < answerWaitMs ? answerWaitMs - elapsed : 0;
}

// Opens the pipe once the instance has made it and a pipe instance is free,
// until the deadline.
HANDLE connectWithin(const char* name, DWORD start) {
    for (DWORD left = remainingSince(start); left > 0; left = remainingSince(start)) {
        HANDLE pipe = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
        if (pipe != INVALID_HANDLE_VALUE) return pipe;
        DWORD error = GetLastError();
        if (error == ERROR_PIPE_BUSY) {
            WaitNamedPipeA(name, left < 500 ? left : 500);
        } else if (error == ERROR_FILE_NOT_FOUND) {
            // The instance holds the mutex but has not made its pipe yet.
            Sleep(50);
        } else {
            return INVALID_HANDLE_VALUE;
        }
    }
    return INVALID_HANDLE_VALUE;
}

// The volume and file index of path: the file itself, however it is reached
// (a link, a subst or mapped drive, a short name).
bool fileIdentity(const wchar_t* path, BY_HANDLE_FILE_INFORMATION* identity) {
    HeldFile file(CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              0, nullptr));
    return file.held() && GetFileInformationByHandle(file.get(), identity);
}

bool sameFile(const wchar_t* first, const wchar_t* second) {
    if (CompareStringOrdinal(first, -1, second, -1, TRUE) == CSTR_EQUAL) return true;
    BY_HANDLE_FILE_INFORMATION a;
    BY_HANDLE_FILE_INFORMATION b;
    return fileIdentity(first, &a) && fileIdentity(second, &b) && a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
           a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

// The process at the pipe's other end, when it is this user's and runs
// this executable (the same file, by whatever path); 0 otherwise.
DWORD trustedServerOf(HANDLE pipe) {
    ULONG serverId = 0;
    if (!GetNamedPipeServerProcessId(pipe, &serverId) || serverId == 0) return 0;
    HeldHandle server(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, serverId));
    if (!server.held() || !runsAsCurrentUser(server.get())) return 0;
    wchar_t serverPath[MAX_PATH * 4];
    DWORD serverLength = MAX_PATH * 4;
    wchar_t ownPath[MAX_PATH * 4];
    DWORD ownLength = GetModuleFileNameW(nullptr, ownPath, MAX_PATH * 4);
    if (!QueryFullProcessImageNameW(server.get(), 0, serverPath, &serverLength) || ownLength == 0 ||
        ownLength >= MAX_PATH * 4) {
        return 0;
    }
    return sameFile(serverPath, ownPath) ? serverId : 0;
}

} // namespace

void rememberHandOverDirectory() {
    DWORD length = GetCurrentDirectoryW(sizeof handOverDirectory / sizeof handOverDirectory[0], handOverDirectory);
    if (length == 0 || length >= sizeof handOverDirectory / sizeof handOverDirectory[0]) handOverDirectory[0] = L'\0';
}

bool handOverToRunningInstance(const char* instanceName) {
    DWORD start = GetTickCount();
    char userSid[SECURITY_MAX_SID_SIZE * 4];
    char name[256];
    if (!currentUserSidText(userSid, sizeof userSid) || !formatHandOverPipeName(name, sizeof name, instanceName, userSid, currentSessionId())) {
        return false;
    }
    size_t size = 0;
    HeldMemory<unsigned char> message(composeMessage(&size));
    if (!message.held()) return false;
    HeldFile pipe(connectWithin(name, start));
    if (!pipe.held()) return false;
    DWORD server = trustedServerOf(pipe.get());
    if (server == 0) return false;
    // Before the message, so the instance may come forward as it serves it.
    AllowSetForegroundWindow(server);
    if (!writePipeWithin(pipe.get(), message.get(), static_cast<DWORD>(size), remainingSince(start))) return false;
    unsigned char answer = 0;
    return readPipeWithin(pipe.get(), &answer, 1, answerWaitMs) && answer == handOverAccepted;
}
