#include "ui/capture_buffer.h"

#include <cstring>

#include "util/multibyte_text.h"

char capturedOutput[capturedOutputSize];
int capturedLength = 0;

namespace {

constexpr int capacity = capturedOutputSize - 1;

// Drops the oldest lines so that at least length characters come free: up to
// the first line break at or after index length - 1. Without one, everything
// goes.
void makeRoom(int length) {
    for (int j = length - 1; j < capturedLength; ++j) {
        if (capturedOutput[j] == '\n') {
            int kept = capturedLength - (j + 1);
            memmove(capturedOutput, capturedOutput + j + 1, kept);
            capturedLength = kept;
            return;
        }
    }
    capturedLength = 0;
}

} // namespace

void storeCapturedOutput(const char* text, int length, FILE* echo) {
    if (length <= 0) return;
    // A text larger than the whole buffer keeps only its newest part, from
    // the first character that starts in it.
    if (length > capacity) {
        int start = static_cast<int>(characterBoundaryAfter(text, static_cast<size_t>(length),
                                                            static_cast<size_t>(length - capacity)));
        text += start;
        length -= start;
    }
    if (capturedLength + length > capacity) makeRoom(length);
    memcpy(capturedOutput + capturedLength, text, length);
    capturedLength += length;
    capturedOutput[capturedLength] = '\0';
    if (echo != nullptr) {
        fwrite(text, 1, length, echo);
        fflush(echo);
    }
}

void clearCapturedOutput() {
    capturedLength = 0;
    capturedOutput[0] = '\0';
}
