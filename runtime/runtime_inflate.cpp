/*
 * Keeps one raw-deflate zlib stream in a heap object that is reset and reused for each file.
 * unpackRuntimeFile passes stored bytes straight to the write callback, or inflates them in
 * buffer-sized pieces and checks the total against the file's recorded size.
 */
#include "runtime/runtime_inflate.h"

#include <cstdlib>

#include <zlib.h>

struct RuntimeInflater {
    z_stream stream;
};

RuntimeInflater* newRuntimeInflater() {
    // calloc leaves zalloc, zfree and opaque null, which tells inflateInit2 to use zlib's default
    // allocator.
    RuntimeInflater* inflater = static_cast<RuntimeInflater*>(calloc(1, sizeof(RuntimeInflater)));
    if (inflater == nullptr) return nullptr;
    // Negative window bits: raw deflate, no zlib header or checksum.
    if (inflateInit2(&inflater->stream, -MAX_WBITS) != Z_OK) {
        // Initialisation failed, so there is nothing for inflateEnd to release; only the memory is
        // freed.
        free(inflater);
        return nullptr;
    }
    return inflater;
}

void freeRuntimeInflater(RuntimeInflater* inflater) {
    if (inflater == nullptr) return;
    inflateEnd(&inflater->stream);
    free(inflater);
}

namespace {

bool copyStored(const RuntimeFile& file, RuntimeWrite write, void* context) {
    // A stored file goes to write in one call rather than in pieces, and an empty one skips write
    // entirely.
    return file.size == 0 || write(context, file.stored, file.size);
}

} // namespace

bool unpackRuntimeFile(RuntimeInflater* inflater, const RuntimeFile& file, unsigned char* out, size_t outCapacity,
                       RuntimeWrite write, void* context) {
    if (file.method == runtimeStored) return copyStored(file, write, context);
    z_stream& stream = inflater->stream;
    // Clears the previous file's state while keeping the allocated window.
    if (inflateReset(&stream) != Z_OK) return false;
    stream.next_in = const_cast<unsigned char*>(file.stored);
    stream.avail_in = file.storedSize;
    uint64_t produced = 0;
    // Capped so the count fits the uInt that avail_out holds.
    uInt piece = static_cast<uInt>(outCapacity > 0x40000000 ? 0x40000000 : outCapacity);
    for (;;) {
        stream.next_out = out;
        stream.avail_out = piece;
        int status = inflate(&stream, Z_NO_FLUSH);
        size_t got = piece - stream.avail_out;
        produced += got;
        // Checked before write, so excess output is never handed on.
        if (produced > file.size) return false;
        if (got > 0 && !write(context, out, got)) return false;
        // Success also needs all input consumed: bytes left after the stream's end count as
        // damage.
        if (status == Z_STREAM_END) return produced == file.size && stream.avail_in == 0;
        // Z_BUF_ERROR with output room left: the stored bytes ended early.
        if (status != Z_OK || (got == 0 && stream.avail_in == 0)) return false;
    }
}
