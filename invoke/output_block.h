#pragma once

// The output pipe's reader works in one fixed block: whole lines are passed on
// as soon as their newline arrives, a line longer than the block in parts of
// the block's size. Nothing is allocated per read.

constexpr int outputBlockSize = 1024;

using OutputSink = bool (*)(const char* text, int length);

struct OutputBlock {
    char bytes[outputBlockSize];
    int fill;
};

// The free part of the block, where the next read puts its bytes.
inline char* outputBlockSpace(OutputBlock* block) { return block->bytes + block->fill; }
inline int outputBlockRoom(const OutputBlock* block) { return outputBlockSize - block->fill; }

// Takes count bytes just read into the free part and passes on what is ready.
void takeOutputBytes(OutputBlock* block, int count, OutputSink sink);
