#include "tools/wrap/pe_image.h"

#include <algorithm>
#include <cstring>

#include "tools/wrap/byte_order.h"
#include "tools/wrap/wrap_error.h"

namespace {

constexpr uint32_t pageSize = 4096;

const size_t sectionHeaderSize = 40;
const uint32_t initializedDataFlag = 0x40;
const uint64_t maxImageSize = 0x7FFFFFFF;

size_t checksumOffsetOf(const PeImage& image) { return image.optionalHeader + 64; }

size_t dataDirectoryOffset(const PeImage& image, int index) {
    return image.optionalHeader + (image.wide ? 112 : 96) + 8 * static_cast<size_t>(index);
}

uint32_t directoryCount(const PeImage& image) {
    return readU32(&image.file[image.optionalHeader + (image.wide ? 108 : 92)]);
}

bool mapRva(const void* context, uint32_t rva, uint32_t size, size_t* offset) {
    const PeImage& image = *static_cast<const PeImage*>(context);
    for (const PeSection& section : image.sections) {
        uint32_t extent = std::max(section.virtualSize, section.rawSize);
        if (rva < section.virtualAddress || rva - section.virtualAddress > extent) continue;
        uint32_t within = rva - section.virtualAddress;
        if (!fitsIn(section.rawSize, within, size)) return false;
        *offset = static_cast<size_t>(section.rawOffset) + within;
        return fitsIn(image.file.size(), *offset, size);
    }
    return false;
}

uint64_t alignUp(uint64_t value, uint32_t alignment) {
    return (value + alignment - 1) / alignment * alignment;
}

bool isPowerOfTwo(uint32_t value) { return value != 0 && (value & (value - 1)) == 0; }

bool notOurs(const std::string& source, const char* why) {
    return wrapFail(source + ": not a Windows executable that can be wrapped (" + why + ")");
}

bool readSections(PeImage* image, size_t count) {
    const std::vector<unsigned char>& f = image->file;
    if (!fitsIn(f.size(), image->sectionTable, count * sectionHeaderSize)) return notOurs(image->source, "section table cut short");
    for (size_t i = 0; i < count; ++i) {
        const unsigned char* h = &f[image->sectionTable + i * sectionHeaderSize];
        PeSection section;
        section.name.assign(reinterpret_cast<const char*>(h), strnlen(reinterpret_cast<const char*>(h), 8));
        section.virtualSize = readU32(h + 8);
        section.virtualAddress = readU32(h + 12);
        section.rawSize = readU32(h + 16);
        section.rawOffset = readU32(h + 20);
        section.characteristics = readU32(h + 36);
        if (section.rawSize != 0 && !fitsIn(f.size(), section.rawOffset, section.rawSize)) {
            return notOurs(image->source, "a section lies past the end of the file");
        }
        image->sections.push_back(section);
    }
    // The headers are rewritten in place, so they must end before any section.
    for (const PeSection& section : image->sections) {
        if (section.rawSize != 0 && section.rawOffset < image->sectionTable + count * sectionHeaderSize) {
            return notOurs(image->source, "a section overlaps the headers");
        }
    }
    return true;
}

bool findResourceSection(PeImage* image) {
    uint32_t rva = dataDirectoryRva(*image, resourceDirectory);
    for (size_t i = 0; i < image->sections.size(); ++i) {
        if (image->sections[i].virtualAddress == rva && rva != 0) {
            image->resourceSection = i;
            return true;
        }
    }
    return notOurs(image->source, "no resource section");
}

// Sections after the resource section are moved when it grows; only one
// that nothing but the data directory points at can move.
bool checkMovableTail(const PeImage& image) {
    uint32_t relocations = dataDirectoryRva(image, relocationDirectory);
    for (size_t i = image.resourceSection + 1; i < image.sections.size(); ++i) {
        if (image.sections[i].virtualAddress != relocations || i != image.sections.size() - 1) {
            return notOurs(image.source, "the resource section is not at the end of the image");
        }
    }
    for (size_t i = 1; i < image.sections.size(); ++i) {
        if (image.sections[i].virtualAddress < image.sections[i - 1].virtualAddress ||
            (image.sections[i].rawSize != 0 && image.sections[i].rawOffset < image.sections[i - 1].rawOffset)) {
            return notOurs(image.source, "sections out of order");
        }
    }
    // Each section's bytes are copied whole to their new place: two that share
    // bytes of the file cannot both be. Nor may two share addresses, where an
    // address (a resource's data) would then belong to either.
    uint64_t rawEnd = 0;
    uint64_t addressEnd = 0;
    for (const PeSection& section : image.sections) {
        if (section.virtualAddress < addressEnd) return notOurs(image.source, "sections overlap in memory");
        addressEnd = uint64_t{section.virtualAddress} + (section.virtualSize != 0 ? section.virtualSize : section.rawSize);
        if (section.rawSize == 0) continue;
        if (section.rawOffset < rawEnd) return notOurs(image.source, "sections overlap in the file");
        rawEnd = uint64_t{section.rawOffset} + section.rawSize;
    }
    return true;
}

void putDirectory(std::vector<unsigned char>& head, const PeImage& image, int index, uint32_t rva, uint32_t size) {
    putU32(&head[dataDirectoryOffset(image, index)], rva);
    putU32(&head[dataDirectoryOffset(image, index) + 4], size);
}

} // namespace

uint32_t dataDirectoryRva(const PeImage& image, int index) {
    if (static_cast<uint32_t>(index) >= directoryCount(image)) return 0;
    return readU32(&image.file[dataDirectoryOffset(image, index)]);
}

uint32_t dataDirectorySize(const PeImage& image, int index) {
    if (static_cast<uint32_t>(index) >= directoryCount(image)) return 0;
    return readU32(&image.file[dataDirectoryOffset(image, index) + 4]);
}

bool parsePeImage(std::vector<unsigned char> bytes, const std::string& source, PeImage* image) {
    *image = PeImage();
    image->source = source;
    image->file = std::move(bytes);
    const std::vector<unsigned char>& f = image->file;
    if (f.size() < 64 || f[0] != 'M' || f[1] != 'Z') return notOurs(source, "no MZ header");
    size_t pe = readU32(&f[60]);
    if (!fitsIn(f.size(), pe, 24) || readU32(&f[pe]) != 0x00004550) return notOurs(source, "no PE header");
    size_t sectionCount = readU16(&f[pe + 6]);
    size_t optionalSize = readU16(&f[pe + 20]);
    image->optionalHeader = pe + 24;
    if (!fitsIn(f.size(), image->optionalHeader, optionalSize) || optionalSize < 96) return notOurs(source, "optional header cut short");
    uint16_t magic = readU16(&f[image->optionalHeader]);
    if (magic != 0x10B && magic != 0x20B) return notOurs(source, "unknown optional header");
    image->wide = magic == 0x20B;
    size_t directoriesEnd = dataDirectoryOffset(*image, 0);
    if (optionalSize < directoriesEnd - image->optionalHeader) return notOurs(source, "optional header cut short");
    size_t directories = std::min<size_t>(directoryCount(*image), 16);
    if (optionalSize < directoriesEnd - image->optionalHeader + 8 * directories || directories <= relocationDirectory) {
        return notOurs(source, "data directory cut short");
    }
    image->sectionAlignment = readU32(&f[image->optionalHeader + 32]);
    image->fileAlignment = readU32(&f[image->optionalHeader + 36]);
    // As the format requires: powers of two, the file's from 512 bytes to 64 KiB,
    // the sections' no smaller. A section alignment above 1 GiB leaves no room
    // for two sections below the 2 GB an image may take.
    if (!isPowerOfTwo(image->fileAlignment) || image->fileAlignment < 512 || image->fileAlignment > 0x10000 ||
        !isPowerOfTwo(image->sectionAlignment) || image->sectionAlignment < image->fileAlignment ||
        image->sectionAlignment > 0x40000000) {
        return notOurs(source, "no valid alignment");
    }
    image->sectionTable = image->optionalHeader + optionalSize;
    if (!readSections(image, sectionCount) || !findResourceSection(image) || !checkMovableTail(*image)) return false;
    const PeSection& rsrc = image->sections[image->resourceSection];
    return parseResources(image->file, rsrc.rawOffset, std::min(rsrc.rawSize, std::max(rsrc.virtualSize, 16u)), mapRva,
                          image, source, &image->resources);
}

bool buildPeOutput(const PeImage& image, ResourceList& resources, PeOutput* output) {
    *output = PeOutput();
    const PeSection& rsrc = image.sections[image.resourceSection];
    ResourceSection section = layoutResources(resources, rsrc.virtualAddress);
    output->resourceDirectory = std::move(section.head);

    // The headers: everything before the first section's data.
    size_t headerEnd = image.file.size();
    for (const PeSection& s : image.sections) {
        if (s.rawSize != 0) headerEnd = std::min<size_t>(headerEnd, s.rawOffset);
    }
    output->headers.assign(image.file.begin(), image.file.begin() + static_cast<std::ptrdiff_t>(headerEnd));
    std::vector<unsigned char>& head = output->headers;

    std::vector<PeSection> sections = image.sections;
    if (alignUp(section.size, image.fileAlignment) > maxImageSize) {
        return wrapFail(image.source + ": the wrapped image would exceed 2 GB");
    }
    uint32_t newRawSize = static_cast<uint32_t>(alignUp(section.size, image.fileAlignment));
    int64_t initializedDelta = static_cast<int64_t>(newRawSize) - rsrc.rawSize;
    sections[image.resourceSection].virtualSize = section.size;
    sections[image.resourceSection].rawSize = newRawSize;
    // On a page boundary of the file, the resource section (the JAR files)
    // can be mapped as it stands and read only where touched; elsewhere some
    // loaders copy it whole into memory at every start.
    sections[image.resourceSection].rawOffset = static_cast<uint32_t>(alignUp(rsrc.rawOffset, pageSize));
    for (size_t i = image.resourceSection + 1; i < sections.size(); ++i) {
        const PeSection& before = sections[i - 1];
        uint64_t address = alignUp(uint64_t{before.virtualAddress} + before.virtualSize, image.sectionAlignment);
        uint64_t offset = uint64_t{before.rawOffset} + before.rawSize;
        if (address > maxImageSize || offset > maxImageSize) {
            return wrapFail(image.source + ": the wrapped image would exceed 2 GB");
        }
        sections[i].virtualAddress = static_cast<uint32_t>(address);
        sections[i].rawOffset = static_cast<uint32_t>(offset);
        putDirectory(head, image, relocationDirectory, sections[i].virtualAddress,
                     dataDirectorySize(image, relocationDirectory));
    }
    const PeSection& last = sections.back();
    uint64_t imageSize = alignUp(uint64_t{last.virtualAddress} + last.virtualSize, image.sectionAlignment);
    uint64_t fileEnd = uint64_t{last.rawOffset} + last.rawSize;
    if (imageSize > maxImageSize || fileEnd > maxImageSize) {
        return wrapFail(image.source + ": the wrapped image would exceed 2 GB");
    }
    for (size_t i = image.resourceSection; i < sections.size(); ++i) {
        unsigned char* h = &head[image.sectionTable + i * sectionHeaderSize];
        putU32(h + 8, sections[i].virtualSize);
        putU32(h + 12, sections[i].virtualAddress);
        putU32(h + 16, sections[i].rawSize);
        putU32(h + 20, sections[i].rawOffset);
    }
    putU32(&head[image.optionalHeader + 56], static_cast<uint32_t>(imageSize));
    if (rsrc.characteristics & initializedDataFlag) {
        uint32_t initialized = readU32(&head[image.optionalHeader + 8]);
        putU32(&head[image.optionalHeader + 8], static_cast<uint32_t>(initialized + initializedDelta));
    }
    putDirectory(head, image, resourceDirectory, rsrc.virtualAddress, section.size);
    putDirectory(head, image, securityDirectory, 0, 0);
    putU32(&head[checksumOffsetOf(image)], 0);

    // Sections in file order, the new resource section in its place.
    std::vector<unsigned char>& zeros = output->zeros;
    zeros.assign(std::max<size_t>(image.fileAlignment, 8), 0);
    auto addPadding = [&](uint64_t upTo) {
        while (output->size < upTo) {
            size_t n = static_cast<size_t>(std::min<uint64_t>(zeros.size(), upTo - output->size));
            output->pieces.emplace_back(zeros.data(), n);
            output->size += n;
        }
    };
    output->pieces.emplace_back(head.data(), head.size());
    output->size = head.size();
    for (size_t i = 0; i < sections.size(); ++i) {
        if (sections[i].rawSize == 0) continue;
        addPadding(sections[i].rawOffset);
        if (i != image.resourceSection) {
            const PeSection& original = image.sections[i];
            output->pieces.emplace_back(&image.file[original.rawOffset], original.rawSize);
            output->size += original.rawSize;
            continue;
        }
        output->pieces.emplace_back(output->resourceDirectory.data(), output->resourceDirectory.size());
        output->size += output->resourceDirectory.size();
        for (const auto& [resource, offset] : section.dataOffsets) {
            addPadding(sections[i].rawOffset + uint64_t{offset});
            output->pieces.emplace_back(resource->data.data(), resource->data.size());
            output->size += resource->data.size();
        }
        addPadding(uint64_t{sections[i].rawOffset} + sections[i].rawSize);
    }
    // Bytes after the last section other than a signature (which no longer
    // matches) stay at the end.
    uint64_t originalEnd = 0;
    for (const PeSection& s : image.sections) originalEnd = std::max<uint64_t>(originalEnd, uint64_t{s.rawOffset} + s.rawSize);
    // The signature's entry is a file offset, outside input like the rest: one
    // past the end of the file names no signature in it.
    uint32_t signature = dataDirectoryRva(image, securityDirectory);
    uint64_t overlayEnd = signature != 0 && signature >= originalEnd && signature <= image.file.size() ? signature
                                                                                                         : image.file.size();
    if (overlayEnd > originalEnd) {
        output->pieces.emplace_back(&image.file[originalEnd], static_cast<size_t>(overlayEnd - originalEnd));
        output->size += overlayEnd - originalEnd;
    }
    putU32(&head[checksumOffsetOf(image)], peChecksum(output->pieces, checksumOffsetOf(image)));
    return true;
}

uint32_t peChecksum(const std::vector<std::pair<const unsigned char*, size_t>>& pieces, size_t checksumOffset) {
    uint64_t sum = 0;
    uint64_t position = 0;
    int pendingLow = -1;  // a byte waiting for its partner across pieces
    auto addByte = [&](unsigned char byte) {
        if (position >= checksumOffset && position < checksumOffset + 4) byte = 0;
        ++position;
        if (pendingLow < 0) {
            pendingLow = byte;
            return;
        }
        sum += static_cast<uint32_t>(pendingLow | byte << 8);
        sum = (sum & 0xFFFF) + (sum >> 16);
        pendingLow = -1;
    };
    for (const auto& [data, size] : pieces) {
        size_t i = 0;
        // Whole words fast while aligned and clear of the checksum field.
        while (i < size && (pendingLow >= 0 || (position >= checksumOffset && position < checksumOffset + 4))) addByte(data[i++]);
        for (; i + 1 < size; i += 2) {
            if (position + 1 >= checksumOffset && position < checksumOffset + 4) {
                addByte(data[i]);
                addByte(data[i + 1]);
                continue;
            }
            sum += static_cast<uint32_t>(data[i] | data[i + 1] << 8);
            position += 2;
            if (sum > 0xFFFFFFFFull) sum = (sum & 0xFFFF) + (sum >> 16);
        }
        if (i < size) addByte(data[i]);
    }
    if (pendingLow >= 0) sum += static_cast<uint32_t>(pendingLow);
    while (sum > 0xFFFF) sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<uint32_t>(sum + position);
}
