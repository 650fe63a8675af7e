/*
 * Passes each complete line in the block to the sink, then moves the unfinished tail to the
 * block's front.
 */
#include "invoke/output_block.h"

#include <cstring>

void takeOutputBytes(OutputBlock* block, int count, OutputSink sink) {
    block->fill += count;
    int start = 0;
    while (start < block->fill) {
        const void* newline = memchr(block->bytes + start, '\n', static_cast<size_t>(block->fill - start));
        if (newline == nullptr) break;
        int end = static_cast<int>(static_cast<const char*>(newline) - block->bytes) + 1;
        sink(block->bytes + start, end - start);
        start = end;
    }
    int rest = block->fill - start;
    if (start > 0 && rest > 0) memmove(block->bytes, block->bytes + start, static_cast<size_t>(rest));
    block->fill = rest;
    // A full block with no newline goes out whole, so the next read always has room.
    if (block->fill == outputBlockSize) {
        sink(block->bytes, outputBlockSize);
        block->fill = 0;
    }
}
