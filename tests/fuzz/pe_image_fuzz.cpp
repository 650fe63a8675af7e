// kestrel-wrap's PE reader on any bytes, as --print-config and --input meet
// them: describing a file never crashes, and an image it reads it can also
// write back, laid out anew, and read again with the same resources.
#include <vector>

#include "tests/fuzz/fuzz_input.h"
#include "tools/wrap/pe_image.h"
#include "tools/wrap/wrap_error.h"
#include "tools/wrap/wrap_tool.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<unsigned char> bytes(data, data + size);
    std::string described;
    clearWrapError();
    bool read = describeExecutable(bytes, "fuzz.exe", &described);
    FUZZ_CHECK(read || !wrapErrorText().empty());

    clearWrapError();
    PeImage image;
    if (!parsePeImage(bytes, "fuzz.exe", &image)) {
        FUZZ_CHECK(!wrapErrorText().empty());
        return 0;
    }
    ResourceList resources = image.resources;
    PeOutput output;
    if (!buildPeOutput(image, resources, &output)) return 0;
    std::vector<unsigned char> written;
    for (const auto& piece : output.pieces) written.insert(written.end(), piece.first, piece.first + piece.second);
    FUZZ_CHECK(written.size() == output.size);
    PeImage again;
    clearWrapError();
    FUZZ_CHECK(parsePeImage(written, "written.exe", &again));
    FUZZ_CHECK(again.wide == image.wide);
    FUZZ_CHECK(again.resources.size() == image.resources.size());
    return 0;
}
