#include "archive/archive_resource.h"

#include <windows.h>

bool findEmbeddedArchive(const unsigned char** data, size_t* size) {
    HRSRC resource = FindResourceA(nullptr, MAKEINTRESOURCEA(embeddedArchiveId), MAKEINTRESOURCEA(10));
    if (resource == nullptr) return false;
    DWORD length = SizeofResource(nullptr, resource);
    if (length <= 1) return false;
    HGLOBAL loaded = LoadResource(nullptr, resource);
    const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (bytes == nullptr) return false;
    *data = static_cast<const unsigned char*>(bytes);
    *size = length;
    return true;
}
