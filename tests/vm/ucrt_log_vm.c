/* A jvm.dll built on the universal C runtime (ucrtbase.dll), as the VMs of
 * Java 9 and later are, while the launcher uses msvcrt.dll: the FILE of one is
 * not the FILE of the other. It does what HotSpot's unified logging does
 * during creation: opens the file of -Xlog:gc:file=NAME with its own C
 * library and writes its lines through the vfprintf hook with that stream
 * and formats that use %zu; then one line to its standard output, a
 * diagnostic. Then creation fails, so the launcher shows its diagnostics. */
#include <windows.h>

#include <stdarg.h>
#include <string.h>
#include <jni.h>

__declspec(dllimport) FILE* __cdecl __acrt_iob_func(unsigned index);

typedef jint(JNICALL* VfprintfHook)(FILE* stream, const char* format, va_list arguments);

static void print(VfprintfHook hook, FILE* stream, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    hook(stream, format, arguments);
    va_end(arguments);
}

JNIEXPORT jint JNICALL JNI_CreateJavaVM(JavaVM** vm, void** env, void* initArguments) {
    static const char logOption[] = "-Xlog:gc:file=";
    const JavaVMInitArgs* arguments = (const JavaVMInitArgs*)initArguments;
    VfprintfHook hook = NULL;
    const char* logName = NULL;
    (void)vm;
    (void)env;
    for (jint i = 0; i < arguments->nOptions; ++i) {
        const JavaVMOption* option = &arguments->options[i];
        if (strcmp(option->optionString, "vfprintf") == 0) hook = (VfprintfHook)option->extraInfo;
        else if (strncmp(option->optionString, logOption, sizeof logOption - 1) == 0)
            logName = option->optionString + sizeof logOption - 1;
    }
    if (hook == NULL) return JNI_ERR;
    if (logName != NULL) {
        FILE* log = fopen(logName, "w");
        if (log == NULL) return JNI_ERR;
        print(hook, log, "[%zu.%03zus]", (size_t)1, (size_t)5);
        print(hook, log, "[%s]", "info");
        print(hook, log, " %s\n", "Using Serial");
        print(hook, log, "Pause Full %zuK->%zuK %s\n", (size_t)4096, (size_t)512, "(System.gc())");
        fclose(log);
    }
    print(hook, __acrt_iob_func(1), "standard output %zu|%s\n", (size_t)7, "seven");
    return JNI_ERR;
}

JNIEXPORT jint JNICALL JNI_GetDefaultJavaVMInitArgs(void* arguments) {
    (void)arguments;
    return JNI_ERR;
}

/* No C runtime start-up: the library only needs its imports bound. */
BOOL WINAPI DllMainCRTStartup(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    (void)instance;
    (void)reason;
    (void)reserved;
    return TRUE;
}
