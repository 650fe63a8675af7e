#include "jvm/vm_runtime_win.h"

#include <cstring>

namespace {

// Functions only a C library exports: the first of them that the VM's
// library imports by name leads to its C library.
constexpr const char* stdioNames[] = {"__acrt_iob_func", "__stdio_common_vfprintf", "__iob_func", "_iob",
                                      "vfprintf",        "fprintf",                 "fopen",      "fwrite",
                                      "fputs",           "fflush",                  "fclose"};

bool isStdioName(const char* name) {
    for (const char* known : stdioNames) {
        if (strcmp(name, known) == 0) return true;
    }
    return false;
}

// The address the loader bound for the first stdio function that module
// imports by name; null without one. The module is loaded, so its headers
// have passed the loader; the walk still stays inside its image.
const void* boundStdioImport(HMODULE module) {
    auto* base = reinterpret_cast<const unsigned char*>(module);
    auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    if (dos->e_magic != IMAGE_DOS_SIGNATURE) return nullptr;
    auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    if (nt->Signature != IMAGE_NT_SIGNATURE) return nullptr;
    DWORD imageSize = nt->OptionalHeader.SizeOfImage;
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress == 0 || imports.VirtualAddress >= imageSize) return nullptr;
    auto inside = [imageSize](ULONGLONG rva, size_t size) { return rva < imageSize && size <= imageSize - rva; };

    for (DWORD at = imports.VirtualAddress; inside(at, sizeof(IMAGE_IMPORT_DESCRIPTOR));
         at += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
        auto* descriptor = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + at);
        if (descriptor->Name == 0) break;
        // Without the lookup table the names are gone once bound.
        DWORD names = descriptor->OriginalFirstThunk;
        DWORD bound = descriptor->FirstThunk;
        if (names == 0 || bound == 0) continue;
        for (DWORD slot = 0;; ++slot) {
            DWORD nameSlot = names + slot * sizeof(IMAGE_THUNK_DATA);
            DWORD boundSlot = bound + slot * sizeof(IMAGE_THUNK_DATA);
            if (!inside(nameSlot, sizeof(IMAGE_THUNK_DATA)) || !inside(boundSlot, sizeof(IMAGE_THUNK_DATA))) break;
            auto* lookup = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + nameSlot);
            if (lookup->u1.AddressOfData == 0) break;
            if (IMAGE_SNAP_BY_ORDINAL(lookup->u1.Ordinal)) continue;
            ULONGLONG byName = lookup->u1.AddressOfData;
            if (!inside(byName, sizeof(IMAGE_IMPORT_BY_NAME))) continue;
            auto* name = reinterpret_cast<const char*>(base + byName + offsetof(IMAGE_IMPORT_BY_NAME, Name));
            if (strnlen(name, imageSize - (byName + 2)) == imageSize - (byName + 2) || !isStdioName(name)) continue;
            return reinterpret_cast<const void*>(reinterpret_cast<const IMAGE_THUNK_DATA*>(base + boundSlot)->u1.Function);
        }
    }
    return nullptr;
}

template <typename Function>
Function exported(HMODULE module, const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// The universal C runtime has no vfprintf or _vsnprintf of its own: its
// headers make them of these, with options (0: what a program gets by
// default; 2: C99 snprintf's result and termination) and a locale (null:
// the current one).
using CommonPrint = int(__cdecl*)(unsigned long long options, FILE* stream, const char* format, void* locale,
                                   va_list arguments);
using CommonFormat = int(__cdecl*)(unsigned long long options, char* buffer, size_t size, const char* format,
                                    void* locale, va_list arguments);
constexpr unsigned long long standardSnprintfBehaviour = 2;
CommonPrint ucrtPrint = nullptr;
CommonFormat ucrtFormat = nullptr;

int printThroughUcrt(FILE* stream, const char* format, va_list arguments) {
    return ucrtPrint(0, stream, format, nullptr, arguments);
}

int formatThroughUcrt(char* buffer, size_t size, const char* format, va_list arguments) {
    return ucrtFormat(standardSnprintfBehaviour, buffer, size, format, nullptr, arguments);
}

bool findUcrt(HMODULE library, VmRuntime* runtime) {
    auto streams = exported<FILE*(__cdecl*)(unsigned)>(library, "__acrt_iob_func");
    ucrtPrint = exported<CommonPrint>(library, "__stdio_common_vfprintf");
    ucrtFormat = exported<CommonFormat>(library, "__stdio_common_vsprintf");
    if (streams == nullptr || ucrtPrint == nullptr || ucrtFormat == nullptr) return false;
    *runtime = {printThroughUcrt, formatThroughUcrt, streams(1), streams(2)};
    return true;
}

// msvcrt.dll, msvcr71.dll, msvcr100.dll and their kind: the streams are the
// array _iob, whose element has the layout of this build's FILE.
bool findMsvcrt(HMODULE library, VmRuntime* runtime) {
    using Print = int(__cdecl*)(FILE*, const char*, va_list);
    using Format = int(__cdecl*)(char*, size_t, const char*, va_list);
    auto print = exported<Print>(library, "vfprintf");
    auto format = exported<Format>(library, "_vsnprintf");
    FILE* streams = nullptr;
    if (auto table = exported<FILE*(__cdecl*)()>(library, "__iob_func")) streams = table();
    else streams = exported<FILE*>(library, "_iob");
    if (print == nullptr || format == nullptr || streams == nullptr) return false;
    *runtime = {print, format, streams + 1, streams + 2};
    return true;
}

} // namespace

VmRuntime findVmRuntime(HMODULE vmLibrary) {
    VmRuntime runtime = {};
    const void* stdioFunction = boundStdioImport(vmLibrary);
    HMODULE library = nullptr;
    if (stdioFunction == nullptr ||
        !GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<const char*>(stdioFunction), &library))
        return runtime;
    if (!findUcrt(library, &runtime) && !findMsvcrt(library, &runtime)) runtime = {};
    return runtime;
}
