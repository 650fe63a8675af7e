#include "archive/folder_removal.h"

#include <winternl.h>

#include <cwchar>

#include "archive/extraction_paths.h"
#include "util/system_library_win.h"
#include "util/text_copy.h"

namespace {

using NtCreateFileFunction = NTSTATUS(NTAPI*)(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES, PIO_STATUS_BLOCK,
                                              PLARGE_INTEGER, ULONG, ULONG, ULONG, ULONG, PVOID, ULONG);

bool showsLink(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

DWORD handleAttributes(HANDLE file) {
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (!GetFileInformationByHandleEx(file, FileAttributeTagInfo, &tag, sizeof tag)) return INVALID_FILE_ATTRIBUTES;
    return tag.FileAttributes;
}

bool deleteThrough(HANDLE file) {
    FILE_DISPOSITION_INFO disposition{TRUE};
    return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition) != FALSE;
}

HANDLE openFolder(const char* directory, DWORD extraAccess) {
    return CreateFileA(directory, FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE | extraAccess,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

// The entry name inside the folder, opened as itself for deletion.
HANDLE openEntryIn(HANDLE folder, const char* name) {
    static auto ntCreateFile = reinterpret_cast<NtCreateFileFunction>(
        reinterpret_cast<void*>(systemFunction("ntdll.dll", "NtCreateFile")));
    wchar_t wideName[MAX_PATH];
    int length = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, name, -1, wideName, MAX_PATH);
    if (ntCreateFile == nullptr || length <= 1) return INVALID_HANDLE_VALUE;
    UNICODE_STRING relative;
    relative.Buffer = wideName;
    relative.Length = static_cast<USHORT>((length - 1) * sizeof(wchar_t));
    relative.MaximumLength = static_cast<USHORT>(length * sizeof(wchar_t));
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &relative, OBJ_CASE_INSENSITIVE, folder, nullptr);
    IO_STATUS_BLOCK status{};
    HANDLE entry = INVALID_HANDLE_VALUE;
    // Shared as DeleteFileA shares: a file still open elsewhere goes once it
    // is closed, or stays when its holder refuses deletion.
    NTSTATUS opened = ntCreateFile(&entry, DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE, &attributes, &status, nullptr,
                                   0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_OPEN,
                                   FILE_OPEN_REPARSE_POINT | FILE_NON_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT,
                                   nullptr, 0);
    return opened >= 0 ? entry : INVALID_HANDLE_VALUE;
}

} // namespace

bool handleIsAt(HANDLE file, const char* path) {
    char finalPath[MAX_PATH + 8];
    DWORD length = GetFinalPathNameByHandleA(file, finalPath, sizeof finalPath, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    return length > 0 && length < sizeof finalPath && sameFinalPath(finalPath, path);
}

bool openRemovalFolder(const char* directory, bool deletable, RemovalFolder* folder) {
    HeldFile& handle = folder->handle;
    handle.reset(openFolder(directory, deletable ? DELETE : 0));
    // Another process's current directory refuses deletion; its files may go all the same.
    if (!handle.held() && deletable) handle.reset(openFolder(directory, 0));
    if (!handle.held()) return false;
    // The name is asked too: Wine opens what a link to a folder points to,
    // and shows the link only on the name.
    DWORD attributes = handleAttributes(handle.get());
    DWORD length = GetFinalPathNameByHandleA(handle.get(), folder->finalPath, sizeof folder->finalPath,
                                             FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    bool plain = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                 !showsLink(attributes) && !showsLink(GetFileAttributesA(directory)) && length > 0 &&
                 length < sizeof folder->finalPath;
    if (!plain) handle.reset();
    return plain;
}

void removeFolderEntry(const RemovalFolder& folder, const char* name) {
    HeldFile entry(openEntryIn(folder.handle.get(), name));
    if (!entry.held()) return;
    DWORD attributes = handleAttributes(entry.get());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return;
    // A link opened as itself is deleted as a link; anything else must be
    // this folder's own entry.
    char path[MAX_PATH + 8];
    if (!showsLink(attributes) &&
        !(joinPath(path, sizeof path, folder.finalPath, name, PathSeparator::always) && handleIsAt(entry.get(), path))) {
        return;
    }
    deleteThrough(entry.get());
}

bool removeHeldFolder(const RemovalFolder& folder) {
    return deleteThrough(folder.handle.get());
}
