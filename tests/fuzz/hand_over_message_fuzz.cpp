// The running instance's reading of a hand-over message from any bytes: the
// header, then exactly the body it announces. A body it accepts is written
// again with the same texts into the same bytes.
#include <cstring>
#include <vector>

#include "handover/hand_over_message.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size_t bodyLength = 0;
    if (readHandOverHeader(data, size, &bodyLength) != HandOverFault::none) return 0;
    FUZZ_CHECK(bodyLength <= handOverMaximumBytes - handOverHeaderBytes);
    if (size - handOverHeaderBytes < bodyLength) return 0;
    // The body in a buffer of its own size, so that a read past it is caught.
    std::vector<unsigned char> body(data + handOverHeaderBytes, data + handOverHeaderBytes + bodyLength);
    uint32_t count = 0;
    if (checkHandOverBody(body.data(), body.size(), &count) != HandOverFault::none) return 0;
    FUZZ_CHECK(count >= 1);
    std::vector<std::u16string> texts;
    size_t at = handOverFirstText;
    for (uint32_t i = 0; i < count; ++i) {
        HandOverText text = nextHandOverText(body.data(), &at);
        std::u16string units(text.length, u'\0');
        if (text.length > 0) copyHandOverUnits(text, &units[0]);
        texts.push_back(units);
    }
    FUZZ_CHECK(at == body.size());
    std::vector<const char16_t*> pointers;
    std::vector<uint32_t> lengths;
    for (const std::u16string& text : texts) {
        pointers.push_back(text.data());
        lengths.push_back(static_cast<uint32_t>(text.size()));
    }
    size_t written = writeHandOverMessage(pointers.data(), lengths.data(), count, nullptr);
    FUZZ_CHECK(written == handOverHeaderBytes + bodyLength);
    std::vector<unsigned char> again(written);
    writeHandOverMessage(pointers.data(), lengths.data(), count, again.data());
    FUZZ_CHECK(memcmp(again.data(), data, written) == 0);
    return 0;
}
