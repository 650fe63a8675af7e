// A DLL that a runtime's jvm.dll needs from the runtime's bin directory, as
// HotSpot's jvm.dll needs vcruntime140.dll (tests/vm/dependent_vm.cpp). Built
// twice: the runtime's own copy, and with KESTREL_PLANTED the copy planted in
// the launcher's current directory, which leaves a mark when it is loaded:
// it appends its own path to planted-loaded.txt in its directory.
#include <windows.h>

#include <cstring>

extern "C" __declspec(dllexport) int kestrelRuntimeDependency() {
#ifdef KESTREL_PLANTED
    return 2;
#else
    return 1;
#endif
}

#ifdef KESTREL_PLANTED
namespace {

void leaveMark(HINSTANCE instance) {
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(instance, path, sizeof path);
    char* slash = strrchr(path, '\\');
    if (length == 0 || length >= sizeof path || slash == nullptr) return;
    char mark[MAX_PATH + 32];
    memcpy(mark, path, static_cast<size_t>(slash - path) + 1);
    strcpy(mark + (slash - path) + 1, "planted-loaded.txt");
    HANDLE file = CreateFileA(mark, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(file, path, length, &written, nullptr);
    WriteFile(file, "\r\n", 2, &written, nullptr);
    CloseHandle(file);
}

} // namespace

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) leaveMark(instance);
    return TRUE;
}
#endif
