#include "archive/archive_file.h"

#include <cstring>

#include "util/module_path_win.h"

namespace {

const IMAGE_NT_HEADERS* imageHeaders(const unsigned char* base) {
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    return reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
}

// The file offset of the bytes at rva..rva+size, when one section's raw data
// holds them all.
bool rawDataOffset(const IMAGE_NT_HEADERS* headers, size_t rva, size_t size, DWORD* offset) {
    const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(headers);
    for (WORD index = 0; index < headers->FileHeader.NumberOfSections; ++index, ++section) {
        if (rva < section->VirtualAddress) continue;
        size_t within = rva - section->VirtualAddress;
        if (within > section->SizeOfRawData || size > section->SizeOfRawData - within) continue;
        *offset = static_cast<DWORD>(section->PointerToRawData + within);
        return true;
    }
    return false;
}

// The file at the executable's path may have been replaced since it was
// loaded: its headers must be those of the image.
bool isLoadedImage(HANDLE file, const unsigned char* base, const IMAGE_NT_HEADERS* headers) {
    IMAGE_NT_HEADERS onDisk;
    DWORD at = static_cast<DWORD>(reinterpret_cast<const unsigned char*>(headers) - base);
    if (!readArchiveFile(file, at, reinterpret_cast<unsigned char*>(&onDisk), sizeof onDisk)) return false;
    return memcmp(&onDisk.FileHeader, &headers->FileHeader, sizeof onDisk.FileHeader) == 0 &&
           onDisk.OptionalHeader.CheckSum == headers->OptionalHeader.CheckSum &&
           onDisk.OptionalHeader.SizeOfImage == headers->OptionalHeader.SizeOfImage;
}

} // namespace

bool openArchiveFile(const unsigned char* data, size_t size, HeldFile* file, DWORD* fileOffset) {
    const auto* base = reinterpret_cast<const unsigned char*>(GetModuleHandleA(nullptr));
    const IMAGE_NT_HEADERS* headers = imageHeaders(base);
    if (data < base || static_cast<size_t>(data - base) > headers->OptionalHeader.SizeOfImage) return false;
    DWORD offset;
    if (!rawDataOffset(headers, static_cast<size_t>(data - base), size, &offset)) return false;
    char path[MAX_PATH];
    if (!readExecutablePath(path, sizeof path)) return false;
    file->reset(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file->held()) return false;
    if (!isLoadedImage(file->get(), base, headers)) {
        file->reset();
        return false;
    }
    *fileOffset = offset;
    return true;
}

bool readArchiveFile(HANDLE file, DWORD offset, unsigned char* buffer, DWORD size) {
    if (SetFilePointer(file, static_cast<LONG>(offset), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return false;
    DWORD read = 0;
    return ReadFile(file, buffer, size, &read, nullptr) && read == size;
}
