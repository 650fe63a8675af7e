#include "tools/wrap/module_info.h"

#include <cctype>
#include <cstdint>

#include "tools/wrap/jar_entries.h"
#include "tools/wrap/jar_manifest.h"

namespace {

// Far beyond any real declaration; a larger one is taken as damage.
const size_t largestModuleInfo = 1 << 20;
const size_t largestManifest = 1 << 20;

enum ConstantTag : unsigned char {
    utf8Tag = 1, integerTag = 3, floatTag = 4, longTag = 5, doubleTag = 6, classTag = 7, stringTag = 8,
    fieldTag = 9, methodTag = 10, interfaceMethodTag = 11, nameAndTypeTag = 12, methodHandleTag = 15,
    methodTypeTag = 16, dynamicTag = 17, invokeDynamicTag = 18, moduleTag = 19, packageTag = 20,
};

const uint16_t moduleFlag = 0x8000;

// Reads big-endian fields; every read past the end fails and stays failed.
struct ClassReader {
    const std::string& bytes;
    size_t at = 0;
    bool ok = true;

    bool has(size_t count) {
        ok = ok && at <= bytes.size() && bytes.size() - at >= count;
        return ok;
    }
    uint32_t take(size_t count) {
        uint32_t value = 0;
        if (!has(count)) return 0;
        for (size_t i = 0; i < count; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at++]);
        return value;
    }
    uint16_t u2() { return static_cast<uint16_t>(take(2)); }
    uint32_t u4() { return take(4); }
    void skip(size_t count) {
        if (has(count)) at += count;
    }
};

// Size of a constant's fields after its tag; 0 for an unknown tag.
size_t constantSize(unsigned char tag) {
    switch (tag) {
    case classTag: case stringTag: case methodTypeTag: case moduleTag: case packageTag: return 2;
    case methodHandleTag: return 3;
    case integerTag: case floatTag: case fieldTag: case methodTag: case interfaceMethodTag: case nameAndTypeTag:
    case dynamicTag: case invokeDynamicTag: return 4;
    case longTag: case doubleTag: return 8;
    default: return 0;
    }
}

struct ConstantPool {
    std::vector<size_t> offsets;  // where each entry's fields start; 0: none
    std::vector<unsigned char> tags;
};

bool readConstantPool(ClassReader* reader, ConstantPool* pool) {
    uint16_t count = reader->u2();
    pool->offsets.assign(count, 0);
    pool->tags.assign(count, 0);
    for (uint16_t index = 1; reader->ok && index < count; ++index) {
        unsigned char tag = static_cast<unsigned char>(reader->take(1));
        pool->tags[index] = tag;
        pool->offsets[index] = reader->at;
        if (tag == utf8Tag) {
            reader->skip(reader->u2());
            pool->offsets[index] += 2;
        } else if (size_t size = constantSize(tag)) {
            reader->skip(size);
        } else {
            return false;
        }
        // Eight-byte constants take two places.
        if (tag == longTag || tag == doubleTag) ++index;
    }
    return reader->ok;
}

uint16_t bigU16At(const std::string& bytes, size_t at) {
    return static_cast<uint16_t>(static_cast<unsigned char>(bytes[at]) << 8 | static_cast<unsigned char>(bytes[at + 1]));
}

// The text of a Utf8 constant, or of the Utf8 that a Class or Module
// constant names.
bool constantText(const std::string& bytes, const ConstantPool& pool, uint16_t index, unsigned char tag,
                  std::string* text) {
    if (index == 0 || index >= pool.tags.size() || pool.tags[index] != tag) return false;
    size_t at = pool.offsets[index];
    if (tag != utf8Tag) return constantText(bytes, pool, bigU16At(bytes, at), utf8Tag, text);
    *text = bytes.substr(at, bigU16At(bytes, at - 2));
    return true;
}

void skipMembers(ClassReader* reader) {
    for (uint16_t members = reader->u2(); reader->ok && members > 0; --members) {
        reader->skip(6);
        for (uint16_t attributes = reader->u2(); reader->ok && attributes > 0; --attributes) {
            reader->skip(2);
            reader->skip(reader->u4());
        }
    }
}

bool fail(std::string* error, const char* why) {
    *error = why;
    return false;
}

// META-INF/versions/N/module-info.class
bool isReleaseModuleInfo(const std::string& name) {
    static const char prefix[] = "META-INF/versions/";
    if (name.compare(0, sizeof prefix - 1, prefix) != 0) return false;
    size_t at = sizeof prefix - 1;
    size_t digits = at;
    while (digits < name.size() && isdigit(static_cast<unsigned char>(name[digits]))) ++digits;
    return digits > at && name.compare(digits, std::string::npos, "/module-info.class") == 0;
}

// The root's declaration, else a release's (java reads the one of its own
// release; every release of a JAR declares the same module).
std::string moduleInfoEntry(const std::vector<std::string>& names) {
    std::string versioned;
    for (const std::string& name : names) {
        if (name == "module-info.class") return name;
        if (versioned.empty() && isReleaseModuleInfo(name)) versioned = name;
    }
    return versioned;
}

} // namespace

bool moduleInfoName(const std::string& classFile, std::string* name, std::string* error) {
    ClassReader reader{classFile};
    if (reader.u4() != 0xCAFEBABE) return fail(error, "is no class file");
    reader.skip(4);
    ConstantPool pool;
    if (!readConstantPool(&reader, &pool)) return fail(error, "has a damaged constant pool");
    uint16_t flags = reader.u2();
    std::string thisClass;
    if (!reader.ok || (flags & moduleFlag) == 0 || !constantText(classFile, pool, reader.u2(), classTag, &thisClass) ||
        thisClass != "module-info") {
        return fail(error, "declares no module");
    }
    reader.skip(2);
    reader.skip(2 * static_cast<size_t>(reader.u2()));
    skipMembers(&reader);
    skipMembers(&reader);
    for (uint16_t attributes = reader.u2(); reader.ok && attributes > 0; --attributes) {
        std::string attribute;
        bool named = constantText(classFile, pool, reader.u2(), utf8Tag, &attribute);
        uint32_t length = reader.u4();
        if (named && attribute == "Module" && length >= 2 && reader.has(length)) {
            uint16_t moduleIndex = reader.u2();
            if (constantText(classFile, pool, moduleIndex, moduleTag, name) && !name->empty()) return true;
            return fail(error, "has a Module attribute that names no module");
        }
        reader.skip(length);
    }
    return fail(error, reader.ok ? "has no Module attribute" : "is cut short");
}

bool jarModuleName(const std::vector<unsigned char>& jar, const std::string& fileName, std::string* name,
                   bool* declared, std::string* error) {
    std::vector<std::string> names;
    if (!jarEntryNames(jar, &names)) return fail(error, "the JAR's directory is damaged");
    std::string entry = moduleInfoEntry(names);
    *declared = !entry.empty();
    std::string content;
    if (*declared) {
        if (readJarEntry(jar, entry, largestModuleInfo, &content, error) != JarLookup::found) return false;
        if (moduleInfoName(content, name, error)) return true;
        *error = entry + " " + *error;
        return false;
    }
    JarLookup manifest = readJarEntry(jar, "META-INF/MANIFEST.MF", largestManifest, &content, error);
    if (manifest == JarLookup::damaged) return false;
    std::vector<ManifestAttribute> attributes;
    const std::string* automatic = nullptr;
    if (manifest == JarLookup::found && readManifestMainSection(content, &attributes, error)) {
        automatic = manifestAttribute(attributes, "Automatic-Module-Name");
    }
    *name = automatic != nullptr ? *automatic : automaticModuleName(fileName);
    return true;
}

std::string automaticModuleName(const std::string& fileName) {
    std::string stem = fileName;
    std::string suffix = stem.size() > 4 ? stem.substr(stem.size() - 4) : "";
    for (char& c : suffix) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    if (suffix == ".jar") stem.resize(stem.size() - 4);
    // A version starts at the first "-" followed by digits and a dot or the end.
    for (size_t dash = stem.find('-'); dash != std::string::npos; dash = stem.find('-', dash + 1)) {
        size_t digits = dash + 1;
        while (digits < stem.size() && isdigit(static_cast<unsigned char>(stem[digits]))) ++digits;
        if (digits > dash + 1 && (digits == stem.size() || stem[digits] == '.')) {
            stem.resize(dash);
            break;
        }
    }
    std::string name;
    for (char c : stem) {
        if (isalnum(static_cast<unsigned char>(c))) {
            name += c;
        } else if (!name.empty() && name.back() != '.') {
            name += '.';
        }
    }
    if (!name.empty() && name.back() == '.') name.pop_back();
    return name;
}
