#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/wrap/byte_order.h"
#include "tools/wrap/resource_tree.h"

// A small PE image as mingw lays out the launcher: code, then the resource
// section, then the relocations, which move when the resources grow.
struct PeFixtureOptions {
    bool wide = false;
    bool relocationsLast = true;       // false: a data section follows the resources
    std::vector<unsigned char> overlay;  // bytes after the last section
    bool overlayIsSignature = false;
};

inline void putAt(std::vector<unsigned char>& file, size_t offset, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) file[offset + i] = static_cast<unsigned char>(value >> (8 * i));
}

inline std::vector<unsigned char> makePeFixture(ResourceList resources, const PeFixtureOptions& options = {}) {
    const uint32_t fileAlignment = 0x200;
    const uint32_t sectionAlignment = 0x1000;
    const size_t peOffset = 0x80;
    const size_t optionalSize = options.wide ? 240 : 224;
    const size_t sectionTable = peOffset + 24 + optionalSize;
    const uint32_t rsrcRva = 0x2000;
    ResourceSection rsrc = layoutResources(resources, rsrcRva);
    std::vector<unsigned char> rsrcBytes(rsrc.head);
    for (const auto& [resource, offset] : rsrc.dataOffsets) {
        rsrcBytes.resize(offset, 0);
        rsrcBytes.insert(rsrcBytes.end(), resource->data.begin(), resource->data.end());
    }
    rsrcBytes.resize(rsrc.size, 0);
    uint32_t rsrcRaw = (rsrc.size + fileAlignment - 1) / fileAlignment * fileAlignment;
    uint32_t rsrcPages = (rsrc.size + sectionAlignment - 1) / sectionAlignment * sectionAlignment;

    struct Section { const char* name; uint32_t rva, virtualSize, rawOffset, rawSize, flags; unsigned char fill; };
    std::vector<Section> sections = {
        {".text", 0x1000, 0x123, 0x400, 0x200, 0x60000020, 0xC3},
        {".rsrc", rsrcRva, rsrc.size, 0x600, rsrcRaw, 0x40000040, 0},
        {options.relocationsLast ? ".reloc" : ".data", rsrcRva + rsrcPages, 0x40, 0x600 + rsrcRaw, 0x200, 0x42000040, 0x5A},
    };
    std::vector<unsigned char> file(0x400, 0);
    file[0] = 'M';
    file[1] = 'Z';
    putAt(file, 60, peOffset, 4);
    putAt(file, peOffset, 0x00004550, 4);
    putAt(file, peOffset + 4, options.wide ? 0x8664 : 0x14C, 2);
    putAt(file, peOffset + 6, static_cast<uint32_t>(sections.size()), 2);
    putAt(file, peOffset + 8, 0x5F5E100, 4);  // a fixed link time
    putAt(file, peOffset + 20, static_cast<uint32_t>(optionalSize), 2);
    size_t opt = peOffset + 24;
    putAt(file, opt, options.wide ? 0x20B : 0x10B, 2);
    putAt(file, opt + 8, 0x1234, 4);  // initialized data
    putAt(file, opt + 32, sectionAlignment, 4);
    putAt(file, opt + 36, fileAlignment, 4);
    const Section& last = sections.back();
    putAt(file, opt + 56, last.rva + sectionAlignment, 4);
    putAt(file, opt + 60, 0x400, 4);
    putAt(file, opt + 64, 0xDEADBEEF, 4);  // a stale checksum
    size_t directories = opt + (options.wide ? 112 : 96);
    putAt(file, directories - 4, 16, 4);
    putAt(file, directories + 2 * 8, rsrcRva, 4);
    putAt(file, directories + 2 * 8 + 4, rsrc.size, 4);
    if (options.relocationsLast) {
        putAt(file, directories + 5 * 8, last.rva, 4);
        putAt(file, directories + 5 * 8 + 4, 0x40, 4);
    }
    for (size_t i = 0; i < sections.size(); ++i) {
        size_t h = sectionTable + 40 * i;
        for (size_t k = 0; sections[i].name[k] != '\0'; ++k) file[h + k] = static_cast<unsigned char>(sections[i].name[k]);
        putAt(file, h + 8, sections[i].virtualSize, 4);
        putAt(file, h + 12, sections[i].rva, 4);
        putAt(file, h + 16, sections[i].rawSize, 4);
        putAt(file, h + 20, sections[i].rawOffset, 4);
        putAt(file, h + 36, sections[i].flags, 4);
    }
    for (const Section& section : sections) {
        file.resize(section.rawOffset, 0);
        if (std::string(section.name) == ".rsrc") {
            file.insert(file.end(), rsrcBytes.begin(), rsrcBytes.end());
            file.resize(section.rawOffset + section.rawSize, 0);
        } else {
            for (uint32_t i = 0; i < section.rawSize; ++i) file.push_back(static_cast<unsigned char>(section.fill + i));
        }
    }
    if (options.overlayIsSignature) {
        putAt(file, directories + 4 * 8, static_cast<uint32_t>(file.size()), 4);
        putAt(file, directories + 4 * 8 + 4, static_cast<uint32_t>(options.overlay.size()), 4);
    }
    file.insert(file.end(), options.overlay.begin(), options.overlay.end());
    return file;
}

inline Resource makeResource(uint16_t type, uint16_t name, std::vector<unsigned char> data, uint16_t language = 0x409) {
    Resource resource;
    resource.type = numberKey(type);
    resource.name = numberKey(name);
    resource.language = language;
    resource.data = std::move(data);
    return resource;
}

// The resources that mark an executable as a launcher: the configuration's
// first string block and the details dialog.
inline ResourceList launcherResources() {
    ResourceList list;
    std::vector<unsigned char> block;
    const std::u16string defaults[] = {u"0x00010006"};
    for (int i = 0; i < 16; ++i) {
        std::u16string text = i == 0 ? defaults[0] : std::u16string();
        appendU16(block, static_cast<uint16_t>(text.size()));
        for (char16_t c : text) appendU16(block, c);
    }
    list.push_back(makeResource(stringType, 65, block));
    list.push_back(makeResource(5, 101, std::vector<unsigned char>(40, 0x11)));
    list.push_back(makeResource(messageTableType, 1, {1, 2, 3, 4, 5}));
    return list;
}
