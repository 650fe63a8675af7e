/*
 * Reads an executable's resource directory into a flat ResourceList and lays a list back out as a
 * new directory. Parsing walks the three-level tree of types, names and languages. One Resource is
 * carried through the recursion, and a copy is pushed at each leaf with its data bytes copied out
 * of the file. Lookup, removal and replacement work on that flat list and match only numbered
 * types and names. layoutResources sorts the list, writes directory tables, data entries and name
 * strings into one head buffer, and reports where each resource's data goes.
 */
#include "tools/wrap/resource_tree.h"

#include <algorithm>

#include "tools/wrap/byte_order.h"
#include "tools/wrap/wrap_error.h"

namespace {

// The high bit marks a string name in a name field and a subdirectory in a target field.
const uint32_t subdirectoryFlag = 0x80000000u;
// Caps the entries counted across all tables, so tables that point back at one another cannot be
// read without end.
const size_t maxEntries = 65536;

// Only ASCII letters are folded, so names that differ in the case of other letters compare
// unequal.
char16_t upper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

// Windows orders named entries before numbered ones, names without case.
bool keyLess(const ResourceKey& a, const ResourceKey& b) {
    // Named keys sort first, then ids numerically. Names compare by case-folded UTF-16 units, so
    // "icon" and "ICON" are the same key.
    if (a.named != b.named) return a.named;
    if (!a.named) return a.id < b.id;
    return std::lexicographical_compare(a.name.begin(), a.name.end(), b.name.begin(), b.name.end(),
                                        [](char16_t x, char16_t y) { return upper(x) < upper(y); });
}

// Offsets inside the directory are relative to base and checked against size, and data RVAs become
// file offsets through mapRva with context. entriesSeen and bytesCopied build up over the whole
// walk to bound its cost.
struct Parser {
    const std::vector<unsigned char>& file;
    size_t base;
    size_t size;
    RvaMapper mapRva;
    const void* context;
    const std::string& source;
    ResourceList* list;
    size_t entriesSeen = 0;
    uint64_t bytesCopied = 0;

    bool damaged() { return wrapFail(source + ": the resource directory is damaged"); }

    // An id is the field itself and must fit 16 bits. A name is found at the field's offset, high
    // bit cleared: a 16-bit length followed by that many UTF-16 units, all inside the directory.
    bool readKey(uint32_t field, ResourceKey* key) {
        if ((field & subdirectoryFlag) == 0) {
            if (field > 0xFFFF) return damaged();
            key->named = false;
            key->id = static_cast<uint16_t>(field);
            return true;
        }
        size_t offset = field & ~subdirectoryFlag;
        if (!fitsIn(size, offset, 2)) return damaged();
        size_t length = readU16(&file[base + offset]);
        if (!fitsIn(size, offset + 2, length * 2)) return damaged();
        key->named = true;
        key->name.clear();
        for (size_t i = 0; i < length; ++i) key->name += static_cast<char16_t>(readU16(&file[base + offset + 2 + 2 * i]));
        return true;
    }

    // A data entry is 16 bytes: RVA, size, code page and a reserved word. The pushed copy takes
    // the type, name and language set by the levels above.
    bool readLeaf(uint32_t offset, Resource* resource) {
        if (!fitsIn(size, offset, 16)) return damaged();
        const unsigned char* entry = &file[base + offset];
        uint32_t rva = readU32(entry);
        uint32_t length = readU32(entry + 4);
        resource->codePage = readU32(entry + 8);
        size_t dataOffset = 0;
        if (!mapRva(context, rva, length, &dataOffset)) return damaged();
        // Resources never share bytes; entries that do could make copies
        // without end.
        bytesCopied += length;
        // Distinct resources together fit in the file, so a running total above its size means
        // bytes are shared.
        if (bytesCopied > file.size()) return damaged();
        resource->data.assign(file.begin() + static_cast<std::ptrdiff_t>(dataOffset),
                              file.begin() + static_cast<std::ptrdiff_t>(dataOffset + length));
        list->push_back(*resource);
        return true;
    }

    // level 0: types, 1: names, 2: languages.
    bool readDirectory(size_t offset, int level, Resource* current) {
        // The header's last two 16-bit words count named and numbered entries. The entries follow
        // as 8-byte pairs of name field and target.
        if (!fitsIn(size, offset, 16)) return damaged();
        const unsigned char* header = &file[base + offset];
        size_t count = static_cast<size_t>(readU16(header + 12)) + readU16(header + 14);
        entriesSeen += count;
        if (entriesSeen > maxEntries || !fitsIn(size, offset + 16, count * 8)) return damaged();
        for (size_t i = 0; i < count; ++i) {
            const unsigned char* entry = header + 16 + 8 * i;
            uint32_t nameField = readU32(entry);
            uint32_t target = readU32(entry + 4);
            bool isDirectory = (target & subdirectoryFlag) != 0;
            // Levels 0 and 1 must point to subdirectories and level 2 to data entries, which also
            // limits the recursion to three levels.
            if (isDirectory != (level < 2)) return damaged();
            // current is shared down the recursion: each level overwrites its own key before
            // descending, so a leaf sees the full path.
            if (level == 0 && !readKey(nameField, &current->type)) return false;
            if (level == 1 && !readKey(nameField, &current->name)) return false;
            if (level == 2) {
                // Languages are plain 16-bit ids, never names.
                if (nameField > 0xFFFF) return damaged();
                current->language = static_cast<uint16_t>(nameField);
                if (!readLeaf(target, current)) return false;
            } else if (!readDirectory(target & ~subdirectoryFlag, level + 1, current)) {
                return false;
            }
        }
        return true;
    }
};

// The named count comes first because tables list named entries before numbered ones.
void appendDirectoryHeader(std::vector<unsigned char>& out, size_t named, size_t numbered) {
    appendU32(out, 0);  // characteristics
    appendU32(out, 0);  // time stamp: none, so that output is reproducible
    appendU32(out, 0);  // version
    appendU16(out, static_cast<uint16_t>(named));
    appendU16(out, static_cast<uint16_t>(numbered));
}

} // namespace

ResourceKey numberKey(uint16_t id) {
    ResourceKey key;
    key.id = id;
    return key;
}

// Two keys are equal when neither orders before the other, so names match regardless of ASCII
// case.
bool sameKey(const ResourceKey& a, const ResourceKey& b) { return !keyLess(a, b) && !keyLess(b, a); }

namespace {
template <typename List, typename Item>
Item* findIn(List& list, uint16_t type, uint16_t name, int language) {
    for (auto& resource : list) {
        if (resource.type.named || resource.type.id != type || resource.name.named || resource.name.id != name) continue;
        if (language < 0 || resource.language == language) return &resource;
    }
    return nullptr;
}
}

Resource* findResource(ResourceList& list, uint16_t type, uint16_t name, int language) {
    return findIn<ResourceList, Resource>(list, type, name, language);
}

const Resource* findResource(const ResourceList& list, uint16_t type, uint16_t name, int language) {
    return findIn<const ResourceList, const Resource>(list, type, name, language);
}

// Removes every language of the numbered type and name.
void removeResources(ResourceList& list, uint16_t type, uint16_t name) {
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const Resource& r) {
                                  return !r.type.named && r.type.id == type && !r.name.named && r.name.id == name;
                              }),
               list.end());
}

// Replaces every language of type and name with a single entry in language, appended at the end of
// the list.
void putResource(ResourceList& list, uint16_t type, uint16_t name, uint16_t language,
                 std::vector<unsigned char> data) {
    removeResources(list, type, name);
    Resource resource;
    resource.type = numberKey(type);
    resource.name = numberKey(name);
    resource.language = language;
    resource.data = std::move(data);
    list.push_back(std::move(resource));
}

bool parseResources(const std::vector<unsigned char>& file, size_t directoryOffset, size_t directorySize,
                    RvaMapper mapRva, const void* context, const std::string& source, ResourceList* list) {
    // The whole directory must lie in the file before any offset inside it is read.
    if (!fitsIn(file.size(), directoryOffset, directorySize)) return wrapFail(source + ": the resource directory is damaged");
    Parser parser{file, directoryOffset, directorySize, mapRva, context, source, list};
    Resource current;
    // The walk begins at the root table, at offset 0 of the directory.
    return parser.readDirectory(0, 0, &current);
}

ResourceSection layoutResources(ResourceList& list, uint32_t sectionRva) {
    // The sort puts named keys before numbered ones within each table, matching the header counts.
    // Being stable, it keeps equal keys in list order.
    std::stable_sort(list.begin(), list.end(), [](const Resource& a, const Resource& b) {
        if (!sameKey(a.type, b.type)) return keyLess(a.type, b.type);
        if (!sameKey(a.name, b.name)) return keyLess(a.name, b.name);
        return a.language < b.language;
    });

    // Groups: [typeBegin, typeEnd) and within it the name runs.
    struct NameRun { size_t begin, end; };
    struct TypeRun { size_t begin, end; std::vector<NameRun> names; };
    std::vector<TypeRun> types;
    // Because the list is sorted, each type, and each name within it, forms one contiguous run of
    // indices.
    for (size_t i = 0; i < list.size(); ++i) {
        if (types.empty() || !sameKey(list[types.back().begin].type, list[i].type)) types.push_back({i, i, {}});
        TypeRun& type = types.back();
        type.end = i + 1;
        if (type.names.empty() || !sameKey(list[type.names.back().begin].name, list[i].name)) type.names.push_back({i, i});
        type.names.back().end = i + 1;
    }

    // Directory tables first, then the data entries, the names, the data.
    size_t tableSize = 16 + 8 * types.size();
    for (const TypeRun& type : types) {
        tableSize += 16 + 8 * type.names.size();
        for (const NameRun& name : type.names) tableSize += 16 + 8 * (name.end - name.begin);
    }
    size_t leafStart = tableSize;
    // Data entries are written in list order, so resource i's entry is at leafStart + 16 * i. In
    // the example above, names start at 80 + 32 = 112.
    size_t nameStart = leafStart + 16 * list.size();

    std::vector<unsigned char> names;
    // Names are appended as entries are written, so each returned offset is where that string will
    // sit. A name used by several entries is stored once per use.
    auto nameOffset = [&](const ResourceKey& key) -> uint32_t {
        uint32_t offset = static_cast<uint32_t>(nameStart + names.size());
        appendU16(names, static_cast<uint16_t>(key.name.size()));
        for (char16_t c : key.name) appendU16(names, c);
        return offset | subdirectoryFlag;
    };
    auto entryName = [&](const ResourceKey& key) -> uint32_t { return key.named ? nameOffset(key) : key.id; };

    ResourceSection section;
    std::vector<unsigned char>& out = section.head;
    auto countNamed = [](const ResourceList& l, const auto& runs, bool byType) {
        size_t n = 0;
        for (const auto& run : runs) n += (byType ? l[run.begin].type : l[run.begin].name).named ? 1 : 0;
        return n;
    };
    appendDirectoryHeader(out, countNamed(list, types, true), types.size() - countNamed(list, types, true));
    // Name tables start right after the root table.
    size_t next = 16 + 8 * types.size();
    for (const TypeRun& type : types) {
        appendU32(out, entryName(list[type.begin].type));
        appendU32(out, static_cast<uint32_t>(next) | subdirectoryFlag);
        next += 16 + 8 * type.names.size();
    }
    // Language tables follow all the name tables.
    size_t languageTables = next;
    for (const TypeRun& type : types) {
        size_t named = countNamed(list, type.names, false);
        appendDirectoryHeader(out, named, type.names.size() - named);
        for (const NameRun& name : type.names) {
            appendU32(out, entryName(list[name.begin].name));
            appendU32(out, static_cast<uint32_t>(languageTables) | subdirectoryFlag);
            languageTables += 16 + 8 * (name.end - name.begin);
        }
    }
    for (const TypeRun& type : types) {
        for (const NameRun& name : type.names) {
            appendDirectoryHeader(out, 0, name.end - name.begin);
            for (size_t i = name.begin; i < name.end; ++i) {
                appendU32(out, list[i].language);
                appendU32(out, static_cast<uint32_t>(leafStart + 16 * i));
            }
        }
    }
    // Data starts 8-byte aligned after the names, and each item is padded to 8. In the example,
    // 112 with no names stays 112, and a 10-byte resource puts the next one at 128.
    size_t dataOffset = nameStart + names.size();
    dataOffset = (dataOffset + 7) & ~size_t{7};
    for (const Resource& resource : list) {
        appendU32(out, static_cast<uint32_t>(sectionRva + dataOffset));
        appendU32(out, static_cast<uint32_t>(resource.data.size()));
        appendU32(out, resource.codePage);
        appendU32(out, 0);
        // These entries point into list, so they hold only while the list is unchanged. The data
        // itself is not in head; it goes at these offsets.
        section.dataOffsets.emplace_back(&resource, static_cast<uint32_t>(dataOffset));
        dataOffset = (dataOffset + resource.data.size() + 7) & ~size_t{7};
    }
    out.insert(out.end(), names.begin(), names.end());
    // The section ends at the padded end of the last data item, while head stops at the end of the
    // names.
    section.size = static_cast<uint32_t>(dataOffset);
    return section;
}
