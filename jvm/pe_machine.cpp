/*
 * Reads the machine field of a PE image from bytes already in memory. The little-endian offset at
 * 0x3c of the DOS header points at the "PE\0\0" signature, and the two bytes after it name the
 * machine. peMachineName turns that number into text for messages.
 */
#include "jvm/pe_machine.h"

#include "util/bounded_format.h"

namespace {

constexpr size_t dosHeaderSize = 64;
constexpr size_t peOffsetField = 0x3c;

unsigned readU16(const unsigned char* bytes) { return bytes[0] | static_cast<unsigned>(bytes[1]) << 8; }

unsigned long readU32(const unsigned char* bytes) {
    return bytes[0] | static_cast<unsigned long>(bytes[1]) << 8 | static_cast<unsigned long>(bytes[2]) << 16 |
           static_cast<unsigned long>(bytes[3]) << 24;
}

} // namespace

unsigned peMachineOf(const unsigned char* bytes, size_t size) {
    // With fewer than 64 bytes, the offset field at 0x3c cannot be read.
    if (bytes == nullptr || size < dosHeaderSize || bytes[0] != 'M' || bytes[1] != 'Z') return peMachineUnknown;
    unsigned long peOffset = readU32(bytes + peOffsetField);
    // The signature and the machine field: six bytes inside the data.
    if (peOffset > size || size - peOffset < 6) return peMachineUnknown;
    const unsigned char* pe = bytes + peOffset;
    if (pe[0] != 'P' || pe[1] != 'E' || pe[2] != 0 || pe[3] != 0) return peMachineUnknown;
    return readU16(pe + 4);
}

const char* peMachineName(unsigned machine, char* buffer, size_t size) {
    switch (machine) {
    case peMachineI386:
        return "x86 (32-bit)";
    case peMachineAmd64:
        return "x86_64 (64-bit)";
    case peMachineArm64:
        return "ARM64 (64-bit)";
    case peMachineUnknown:
        return "unknown";
    default:
        // For example, 0x1234 gives "machine 0x1234"; the named cases return constant texts and
        // leave buffer untouched.
        formatBounded(buffer, size, "machine 0x%04x", machine);
        return buffer;
    }
}
