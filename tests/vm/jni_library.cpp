// A JNI library of an application that imports a DLL of the application's,
// which lies beside it (built from this file too, with KESTREL_JNI_DEPENDENCY):
// it loads only where Windows finds that import.
#include <windows.h>

#ifdef KESTREL_JNI_DEPENDENCY
extern "C" __declspec(dllexport) int kestrelJniDependency() {
    return 1;
}
#else
extern "C" __declspec(dllimport) int kestrelJniDependency();

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    return reason != DLL_PROCESS_ATTACH || kestrelJniDependency() == 1;
}
#endif
