// The carried runtime's reader and unpacker on any bytes: every file it hands
// out lies inside the data under a safe relative name with the digest stored
// right before its bytes, reading ends, and unpacking never writes more than
// a file's size.
#include <cstring>
#include <vector>

#include "runtime/runtime_format.h"
#include "runtime/runtime_inflate.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

struct Count {
    uint64_t bytes;
    uint32_t limit;
};

bool countPiece(void* context, const unsigned char*, size_t size) {
    Count* count = static_cast<Count*>(context);
    count->bytes += size;
    FUZZ_CHECK(count->bytes <= count->limit);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<unsigned char> bytes(data, data + size);
    const unsigned char* begin = bytes.data();
    const unsigned char* end = begin + size;
    RuntimeHeader header;
    RuntimeReader reader;
    // The magic is hard to find by chance: the fuzzer's bytes follow it.
    std::vector<unsigned char> framed(runtimeHeaderSize, 0);
    memcpy(framed.data(), "KRT2", 4);
    framed.insert(framed.end(), data, data + size);
    if (!openRuntime(begin, size, &header, &reader)) {
        begin = framed.data();
        end = begin + framed.size();
        FUZZ_CHECK(openRuntime(begin, framed.size(), &header, &reader));
    }
    FUZZ_CHECK(strlen(header.version) <= runtimeVersionCapacity);
    RuntimeInflater* inflater = newRuntimeInflater();
    unsigned char out[97];
    RuntimeFile file;
    uint32_t files = 0;
    RuntimeStep step;
    while ((step = nextRuntimeFile(&reader, &file)) == RuntimeStep::file) {
        FUZZ_CHECK(++files <= header.fileCount);
        FUZZ_CHECK(file.stored >= begin + runtimeHeaderSize + sha256Size &&
                   file.storedSize <= static_cast<size_t>(end - file.stored));
        FUZZ_CHECK(memcmp(file.sha256, file.stored - sha256Size, sha256Size) == 0);
        FUZZ_CHECK(file.name[0] != '\\' && strstr(file.name, "..") == nullptr && strchr(file.name, ':') == nullptr);
        FUZZ_CHECK(strchr(file.name, '/') == nullptr && strstr(file.name, "\\\\") == nullptr);
        Count count{0, file.size};
        if (unpackRuntimeFile(inflater, file, out, sizeof out, countPiece, &count)) FUZZ_CHECK(count.bytes == file.size);
    }
    FUZZ_CHECK(step == RuntimeStep::end || step == RuntimeStep::damaged);
    freeRuntimeInflater(inflater);
    return 0;
}
