/* Runs a Windows program as an ordinary start: with the limited half of an
 * administrator's token, as UAC starts an administrator's programs. Every
 * process under Wine gets the elevated half, which the launcher takes for a
 * privileged start; started through this, a test and every launcher it
 * starts run as an ordinary user's programs do, and a test that needs a
 * privileged start runs without it.
 *   ordinary-start.exe PROGRAM [ARGUMENTS...]
 * PROGRAM may be a Unix path. The arguments reach the program as they were
 * given, its standard handles are this program's, and this program ends with
 * its exit code. */
#include <windows.h>
#include <string.h>

typedef WCHAR*(CDECL* DosNameFunction)(const char*);

/* Skips one argument as the C runtime splits them, and the blanks after it. */
static const WCHAR* skipArgument(const WCHAR* p) {
    int quoted = 0;
    while (*p == L' ' || *p == L'\t') ++p;
    while (*p != 0 && (quoted || (*p != L' ' && *p != L'\t'))) {
        if (*p == L'\\') {
            const WCHAR* run = p;
            while (*run == L'\\') ++run;
            if (*run == L'"' && (run - p) % 2 == 1) run++; /* an escaped quote */
            p = run;
            continue;
        }
        if (*p == L'"') quoted = !quoted;
        ++p;
    }
    while (*p == L' ' || *p == L'\t') ++p;
    return p;
}

/* The program's own name ends at the next quote when it starts with one. */
static const WCHAR* skipProgramName(const WCHAR* p) {
    if (*p == L'"') {
        ++p;
        while (*p != 0 && *p != L'"') ++p;
        if (*p == L'"') ++p;
    } else {
        while (*p != 0 && *p != L' ' && *p != L'\t') ++p;
    }
    while (*p == L' ' || *p == L'\t') ++p;
    return p;
}

/* The limited token when this process holds the elevated one; null when it
 * is limited already. */
static HANDLE limitedToken(void) {
    HANDLE own = NULL, limited = NULL;
    TOKEN_ELEVATION_TYPE type = TokenElevationTypeDefault;
    TOKEN_LINKED_TOKEN linked = {0};
    DWORD size = 0;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &own)) return NULL;
    if (GetTokenInformation(own, TokenElevationType, &type, sizeof type, &size) && type == TokenElevationTypeFull &&
        GetTokenInformation(own, TokenLinkedToken, &linked, sizeof linked, &size)) {
        DuplicateTokenEx(linked.LinkedToken, TOKEN_ALL_ACCESS, NULL, SecurityImpersonation, TokenPrimary, &limited);
        CloseHandle(linked.LinkedToken);
    }
    CloseHandle(own);
    return limited;
}

/* True for a program of the Windows GUI subsystem, read from its PE header. */
static int isGuiProgram(const WCHAR* program) {
    HANDLE file = CreateFileW(program, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    if (file == INVALID_HANDLE_VALUE) return 0;
    unsigned char header[1024];
    DWORD read = 0;
    BOOL ok = ReadFile(file, header, sizeof header, &read, NULL);
    CloseHandle(file);
    if (!ok || read < 0x40) return 0;
    DWORD pe = *(DWORD*)(header + 0x3c);
    /* The subsystem field sits 68 bytes into the optional header in both PE32 and PE32+. */
    DWORD field = pe + 4 + 20 + 68;
    if (field + 2 > read || memcmp(header + pe, "PE\0\0", 4) != 0) return 0;
    return *(WORD*)(header + field) == IMAGE_SUBSYSTEM_WINDOWS_GUI;
}

static void inheritable(DWORD which) {
    HANDLE handle = GetStdHandle(which);
    if (handle != NULL && handle != INVALID_HANDLE_VALUE) SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
}

int main(void) {
    int count = 0;
    WCHAR** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (arguments == NULL || count < 2) return 125;
    WCHAR program[MAX_PATH * 2];
    lstrcpynW(program, arguments[1], MAX_PATH * 2);
    if (program[0] == L'/') {
        DosNameFunction dosName =
            (DosNameFunction)(void*)GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name");
        char unixName[MAX_PATH * 4];
        if (dosName == NULL || !WideCharToMultiByte(CP_UTF8, 0, arguments[1], -1, unixName, sizeof unixName, NULL, NULL))
            return 125;
        WCHAR* converted = dosName(unixName);
        if (converted == NULL) return 125;
        lstrcpynW(program, converted, MAX_PATH * 2);
        HeapFree(GetProcessHeap(), 0, converted);
    }
    const WCHAR* tail = skipArgument(skipProgramName(GetCommandLineW()));
    static WCHAR line[32768];
    int length = lstrlenW(program) + lstrlenW(tail) + 4;
    if (length >= 32768) return 125;
    lstrcpyW(line, L"\"");
    lstrcatW(line, program);
    lstrcatW(line, L"\" ");
    lstrcatW(line, tail);

    inheritable(STD_INPUT_HANDLE);
    inheritable(STD_OUTPUT_HANDLE);
    inheritable(STD_ERROR_HANDLE);
    STARTUPINFOW startup = {sizeof startup};
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process;
    HANDLE token = limitedToken();
    /* As Wine starts a program from a shell: a console program shares this
     * one's console (Wine's headless one), a GUI program gets none. */
    DWORD flags = isGuiProgram(program) ? DETACHED_PROCESS : 0;
    BOOL started = token != NULL ? CreateProcessAsUserW(token, program, line, NULL, NULL, TRUE, flags, NULL, NULL, &startup, &process)
                                 : CreateProcessW(program, line, NULL, NULL, TRUE, flags, NULL, NULL, &startup, &process);
    if (!started) return 126;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    ExitProcess(code);
}
