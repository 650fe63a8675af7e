#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The resources of an image as a flat list; the directory levels (type,
// name, language) are rebuilt when the section is written.

// A type or name: a number, or a text when named is set.
struct ResourceKey {
    bool named = false;
    uint16_t id = 0;
    std::u16string name;
};

struct Resource {
    ResourceKey type;
    ResourceKey name;
    uint16_t language = 0;
    uint32_t codePage = 0;
    std::vector<unsigned char> data;
};

using ResourceList = std::vector<Resource>;

enum ResourceType : uint16_t {
    cursorType = 1, bitmapType = 2, iconType = 3, stringType = 6, rcdataType = 10,
    messageTableType = 11, groupIconType = 14, versionType = 16, manifestType = 24
};

ResourceKey numberKey(uint16_t id);
bool sameKey(const ResourceKey& a, const ResourceKey& b);

// The resource with that type and name (any language when language is -1).
Resource* findResource(ResourceList& list, uint16_t type, uint16_t name, int language = -1);
const Resource* findResource(const ResourceList& list, uint16_t type, uint16_t name, int language = -1);
void removeResources(ResourceList& list, uint16_t type, uint16_t name);
// Replaces every language of type/name by one resource.
void putResource(ResourceList& list, uint16_t type, uint16_t name, uint16_t language,
                 std::vector<unsigned char> data);

// Reads the resource directory that starts at sectionOffset of an image
// whose bytes are mapped by rvaToOffset. False (reported, naming source)
// when the directory is damaged.
using RvaMapper = bool (*)(const void* context, uint32_t rva, uint32_t size, size_t* offset);
bool parseResources(const std::vector<unsigned char>& file, size_t directoryOffset, size_t directorySize,
                    RvaMapper mapRva, const void* context, const std::string& source, ResourceList* list);

// The section bytes for list at sectionRva: directory bytes in head, then
// each resource's data at its offset (8-byte aligned). The data stays in
// list; the writer copies it out in order.
struct ResourceSection {
    std::vector<unsigned char> head;
    std::vector<std::pair<const Resource*, uint32_t>> dataOffsets;
    uint32_t size = 0;
};
ResourceSection layoutResources(ResourceList& list, uint32_t sectionRva);
