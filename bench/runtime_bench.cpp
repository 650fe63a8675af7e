// The first start's unpacking of a carried runtime, against the decompressor
// alone (every file inflated into memory) and against a bare copy of the same
// unpacked tree (CopyFileA of each file, folders made as the copy goes). The
// runtime is read from the resource of a wrapped executable. Each is run RUNS
// times; the medians are printed in MB/s of unpacked bytes. Prints figures
// only.
//   kestrel_runtime_bench EXECUTABLE WORK_FOLDER [RUNS]
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/runtime_files_win.h"
#include "runtime/runtime_format.h"
#include "runtime/runtime_inflate.h"
#include "runtime/runtime_unpack_win.h"
#include "bench/bench_median.h"

namespace {

// Seconds from the performance counter; only the difference between two calls is used, so the
// counter's origin does not matter.
double now() {
    LARGE_INTEGER counter;
    LARGE_INTEGER frequency;
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// The sink handed to unpackRuntimeFile: it ignores the bytes and always returns true, so the
// decompressor's work is timed without any writing.
bool discard(void*, const unsigned char*, size_t) { return true; }

// The reader is taken by value, so the walk advances only this copy, and main's reader still
// starts at the first file on the next run.
bool inflateAll(RuntimeReader reader) {
    RuntimeInflater* inflater = newRuntimeInflater();
    // Static, so the megabyte lives outside the stack; every call reuses it.
    static unsigned char buffer[1 << 20];
    RuntimeFile file;
    bool whole = true;
    // The loop ends at the first file that does not unpack, or at any step other than file; whole
    // stays true in the second case.
    while (whole && nextRuntimeFile(&reader, &file) == RuntimeStep::file) {
        whole = unpackRuntimeFile(inflater, file, buffer, sizeof buffer, discard, nullptr);
    }
    freeRuntimeInflater(inflater);
    return whole;
}

// CreateDirectoryA fails when the target already exists, and CopyFileA is told to fail on an
// existing file, so each run needs the copy removed first.
bool copyTree(const std::string& from, const std::string& to) {
    if (!CreateDirectoryA(to.c_str(), nullptr)) return false;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((from + "\\*").c_str(), &found);
    // When the search cannot start, the new folder stays empty and the copy counts as failed.
    bool whole = search != INVALID_HANDLE_VALUE;
    while (whole) {
        std::string name = found.cFileName;
        if (name != "." && name != "..") {
            whole = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                        ? copyTree(from + "\\" + name, to + "\\" + name)
                        : CopyFileA((from + "\\" + name).c_str(), (to + "\\" + name).c_str(), TRUE) != 0;
        }
        // Running out of entries ends the loop and leaves whole as it stood.
        if (!FindNextFileA(search, &found)) break;
    }
    if (search != INVALID_HANDLE_VALUE) FindClose(search);
    return whole;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: kestrel_runtime_bench EXECUTABLE WORK_FOLDER [RUNS]\n");
        return 2;
    }
    // Five runs when the count is not given.
    int runs = argc > 3 ? atoi(argv[3]) : 5;
    HMODULE image = LoadLibraryExA(argv[1], nullptr, LOAD_LIBRARY_AS_DATAFILE);
    // Resource type 10 is RT_RCDATA.
    HRSRC found = image == nullptr ? nullptr : FindResourceA(image, MAKEINTRESOURCEA(runtimeResourceId),
                                                              MAKEINTRESOURCEA(10));
    if (found == nullptr) {
        fprintf(stderr, "%s carries no runtime\n", argv[1]);
        return 1;
    }
    const unsigned char* data = static_cast<const unsigned char*>(LockResource(LoadResource(image, found)));
    RuntimeHeader header;
    RuntimeReader reader;
    if (!openRuntime(data, SizeofResource(image, found), &header, &reader)) return 1;
    char digestName[17];
    runtimeDigestName(header.digest, digestName);
    std::string root = argv[2];
    // The unpacked tree's folder is named by the digest; it is removed before the first run so
    // unpacking starts from nothing.
    std::string entry = root + "\\" + digestName;
    CreateDirectoryA(root.c_str(), nullptr);
    removeTree(entry.c_str());
    // Decimal megabytes: 150,000,000 unpacked bytes give 150.0.
    double megabytes = static_cast<double>(header.unpackedBytes) / 1e6;

    std::vector<double> inflating;
    std::vector<double> unpacking;
    std::vector<double> copying;
    // Each run times all three in turn, then removes the copy and the unpacked tree so the next
    // unpack and copy find no folder there.
    for (int run = 0; run < runs; ++run) {
        double start = now();
        if (!inflateAll(reader)) return 1;
        inflating.push_back(now() - start);

        DWORD error = 0;
        char failed[MAX_PATH];
        start = now();
        if (!unpackRuntime(root.c_str(), digestName, header, reader, &error, failed, sizeof failed)) {
            fprintf(stderr, "unpacking failed at %s: error %lu\n", failed, error);
            return 1;
        }
        unpacking.push_back(now() - start);

        std::string copy = root + "\\copy";
        start = now();
        if (!copyTree(entry, copy)) return 1;
        copying.push_back(now() - start);
        removeTree(copy.c_str());
        removeTree(entry.c_str());
    }
    // Rates divide the unpacked size by the median time: 150 MB in a median of 0.5 s gives 300
    // MB/s.
    double inflate = megabytes / bench::median(inflating);
    double unpack = megabytes / bench::median(unpacking);
    double copy = megabytes / bench::median(copying);
    printf("runtime: %u files, %.1f MB unpacked, %.1f MB stored\n", header.fileCount, megabytes,
           static_cast<double>(SizeofResource(image, found)) / 1e6);
    printf("decompressor alone: %.0f MB/s\n", inflate);
    printf("unpacking into the cache: %.0f MB/s\n", unpack);
    printf("CopyFileA of the unpacked tree: %.0f MB/s\n", copy);
    // Above 1 when unpacking into the cache runs faster than inflating into memory alone.
    printf("unpacking / decompressor: %.2f (goal >= 0.8)\n", unpack / inflate);
    printf("unpacking / CopyFileA: %.2f\n", unpack / copy);
    return 0;
}
