// The jvm.dll of a runtime whose VM needs a DLL of the runtime's bin
// directory, as HotSpot's jvm.dll imports vcruntime140.dll from there: this
// one imports runtime-dependency.dll (tests/vm/vm_dependency.cpp). The VM
// itself is the stand-in's, copied beside it as standin-vm.dll; the three
// functions of the invocation interface hand their calls to it.
#include <windows.h>

#include <cstring>
#include <jni.h>

extern "C" __declspec(dllimport) int kestrelRuntimeDependency();

namespace {

HMODULE standinVm = nullptr;

FARPROC standinEntry(const char* name) {
    if (standinVm == nullptr) {
        HMODULE self = nullptr;
        GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCSTR>(&standinEntry), &self);
        char path[MAX_PATH];
        DWORD length = GetModuleFileNameA(self, path, sizeof path);
        char* slash = strrchr(path, '\\');
        constexpr char standinName[] = "standin-vm.dll";
        if (length == 0 || slash == nullptr || static_cast<size_t>(slash + 1 - path) + sizeof standinName > sizeof path)
            return nullptr;
        memcpy(slash + 1, standinName, sizeof standinName);
        standinVm = LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        if (standinVm == nullptr) return nullptr;
    }
    return GetProcAddress(standinVm, name);
}

} // namespace

extern "C" JNIEXPORT jint JNICALL JNI_CreateJavaVM(JavaVM** vm, void** env, void* arguments) {
    // The dependency is used, as a VM uses its C runtime.
    if (kestrelRuntimeDependency() == 0) return JNI_ERR;
    auto create = reinterpret_cast<jint(JNICALL*)(JavaVM**, void**, void*)>(
        reinterpret_cast<void*>(standinEntry("JNI_CreateJavaVM")));
    return create != nullptr ? create(vm, env, arguments) : JNI_ERR;
}

extern "C" JNIEXPORT jint JNICALL JNI_GetDefaultJavaVMInitArgs(void* arguments) {
    auto get = reinterpret_cast<jint(JNICALL*)(void*)>(
        reinterpret_cast<void*>(standinEntry("JNI_GetDefaultJavaVMInitArgs")));
    return get != nullptr ? get(arguments) : JNI_ERR;
}

extern "C" JNIEXPORT jint JNICALL JNI_GetCreatedJavaVMs(JavaVM** vms, jsize capacity, jsize* count) {
    auto get = reinterpret_cast<jint(JNICALL*)(JavaVM**, jsize, jsize*)>(
        reinterpret_cast<void*>(standinEntry("JNI_GetCreatedJavaVMs")));
    return get != nullptr ? get(vms, capacity, count) : JNI_ERR;
}
