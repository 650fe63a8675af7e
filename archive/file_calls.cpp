#include "archive/file_calls.h"

ExtractionFileCalls extractionFileCalls = {
    CreateFileA, WriteFile, SetFileTime, GetFileAttributesA, GetFileAttributesExA, GetFileSizeEx, GetFileTime,
};
