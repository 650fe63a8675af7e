/*
 * Builds, and reads back, the resource payloads a wrapped executable carries: string-table blocks,
 * icon groups with their images, bitmaps, version resources and the application manifest. Each
 * builder turns its input into bytes and stores them through putResource. putResource replaces
 * every language of the same numbered type and name, so putting a resource again overwrites it.
 * String tables are decoded and rewritten a whole block of sixteen texts at a time. Version
 * resources are built as a tree of VersionNode values and written out recursively, and
 * versionStrings walks the same layout back to recover the name and value strings.
 */
#include "tools/wrap/resource_builders.h"

#include <algorithm>

#include "tools/wrap/bitmap_file.h"
#include "tools/wrap/byte_order.h"
#include "tools/wrap/text_encoding.h"
#include "tools/wrap/wrap_error.h"

namespace {

// Ids are grouped sixteen to a block: id 35 lands in block 35 / 16 + 1 = 3, at slot 35 % 16 = 3.
uint16_t blockOf(uint16_t id) { return static_cast<uint16_t>(id / 16 + 1); }

// Always yields sixteen texts. A length or text that runs past the data stops decoding, so that
// slot and every later one stay empty rather than the call failing.
std::vector<std::u16string> decodeBlock(const std::vector<unsigned char>& data) {
    std::vector<std::u16string> texts(16);
    size_t offset = 0;
    for (auto& text : texts) {
        if (!fitsIn(data.size(), offset, 2)) break;
        size_t length = readU16(&data[offset]);
        offset += 2;
        if (!fitsIn(data.size(), offset, length * 2)) break;
        for (size_t i = 0; i < length; ++i) text += static_cast<char16_t>(readU16(&data[offset + 2 * i]));
        offset += length * 2;
    }
    return texts;
}

// The inverse of decodeBlock: each text is a 16-bit unit count followed by its units, with no
// terminator.
std::vector<unsigned char> encodeBlock(const std::vector<std::u16string>& texts) {
    std::vector<unsigned char> data;
    for (const auto& text : texts) {
        appendU16(data, static_cast<uint16_t>(text.size()));
        for (char16_t c : text) appendU16(data, c);
    }
    return data;
}

// Writes the UTF-16 form of text followed by a zero unit, which is the form that version keys and
// text values take.
void appendUtf16(std::vector<unsigned char>& out, const std::string& text) {
    std::u16string wide;
    utf8ToUtf16(text, &wide);
    for (char16_t c : wide) appendU16(out, c);
    appendU16(out, 0);
}

// One node of a version resource: length, value length, type, key, value,
// children, each part 32-bit aligned.
struct VersionNode {
    std::string key;
    uint16_t type = 1;   // 1 text, 0 binary
    std::vector<unsigned char> value;
    // Counted in 16-bit units for text nodes and in bytes for binary ones, which is how
    // collectStrings reads it back.
    uint16_t valueLength = 0;
    std::vector<VersionNode> children;
};

// The length field is written as a placeholder and patched after the key, value and all children
// are appended, so it covers the whole subtree. The leading pad keeps each sibling 32-bit aligned.
void appendNode(std::vector<unsigned char>& out, const VersionNode& node) {
    padTo(out, 4);
    size_t start = out.size();
    appendU16(out, 0);
    appendU16(out, node.valueLength);
    appendU16(out, node.type);
    appendUtf16(out, node.key);
    padTo(out, 4);
    out.insert(out.end(), node.value.begin(), node.value.end());
    for (const VersionNode& child : node.children) appendNode(out, child);
    putU16(&out[start], static_cast<uint16_t>(out.size() - start));
}

// A text value length counts its terminator: the value "1.0" is four units, eight bytes.
VersionNode textNode(const std::string& key, const std::string& value) {
    VersionNode node;
    node.key = key;
    appendUtf16(node.value, value);
    node.valueLength = static_cast<uint16_t>(node.value.size() / 2);
    return node;
}

// Produces four uppercase hex digits, zero-padded: 1200 becomes 04B0. A language and a code page
// therefore concatenate into an eight-digit key.
std::string hexWord(unsigned value) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (int shift = 12; shift >= 0; shift -= 4) text += digits[(value >> shift) & 15];
    return text;
}

// Walks the nodes of a version resource, collecting the String values.
void collectStrings(const std::vector<unsigned char>& data, size_t offset, size_t end, int depth,
                    std::vector<std::pair<std::string, std::string>>* strings) {
    // depth counts levels below the root: 1 is StringFileInfo or VarFileInfo, 2 a string table, 3
    // a string. The depth cap bounds recursion, and fitsIn keeps every header read inside end.
    while (depth < 4 && fitsIn(end, offset, 6)) {
        size_t length = readU16(&data[offset]);
        size_t valueLength = readU16(&data[offset + 2]);
        uint16_t type = readU16(&data[offset + 4]);
        // A length under 6 would not move offset forward, so the walk stops here instead of
        // looping.
        if (length < 6 || !fitsIn(end, offset, length)) return;
        size_t nodeEnd = offset + length;
        std::u16string key;
        size_t p = offset + 6;
        // The key runs to its zero terminator or to the node end, whichever comes first.
        for (; p + 1 < nodeEnd && readU16(&data[p]) != 0; p += 2) key += static_cast<char16_t>(readU16(&data[p]));
        p = (p + 2 + 3) & ~size_t{3};  // past the terminator, aligned
        size_t valueBytes = type == 1 ? valueLength * 2 : valueLength;
        // Only text nodes at string depth are collected. Each value is cut at its first zero unit,
        // which drops the terminator.
        if (depth == 3 && type == 1 && fitsIn(nodeEnd, p, valueBytes)) {
            std::u16string value;
            for (size_t i = 0; i + 1 < valueBytes; i += 2) {
                char16_t c = static_cast<char16_t>(readU16(&data[p + i]));
                if (c == 0) break;
                value += c;
            }
            strings->emplace_back(utf16ToUtf8(key), utf16ToUtf8(value));
        } else if (depth < 3) {
            size_t children = (p + valueBytes + 3) & ~size_t{3};
            // Under the root, only StringFileInfo is descended into. Pointing children at nodeEnd
            // makes the recursive call see nothing, so VarFileInfo is skipped.
            if (depth == 1 && utf16ToUtf8(key) != "StringFileInfo") children = nodeEnd;
            collectStrings(data, children, nodeEnd, depth + 1, strings);
        }
        // Siblings start on 32-bit boundaries.
        offset = (nodeEnd + 3) & ~size_t{3};
    }
}

} // namespace

// Returns false only when the block holding id is absent. A present block with a short or missing
// slot gives an empty text.
bool readStringTableText(const ResourceList& list, uint16_t id, std::u16string* text) {
    const Resource* block = findResource(list, stringType, blockOf(id));
    if (block == nullptr) return false;
    *text = decodeBlock(block->data)[id % 16];
    return true;
}

void putStringTableText(ResourceList& list, uint16_t id, const std::u16string& text, uint16_t language) {
    Resource* block = findResource(list, stringType, blockOf(id));
    // Starting from the existing block keeps the other fifteen texts in that block.
    std::vector<std::u16string> texts = block != nullptr ? decodeBlock(block->data) : std::vector<std::u16string>(16);
    // An existing block keeps its own language. putResource then replaces every language of that
    // block with this single one.
    if (block != nullptr) language = block->language;
    texts[id % 16] = text;
    putResource(list, stringType, blockOf(id), language, encodeBlock(texts));
}

bool putIconGroup(ResourceList& list, const std::vector<unsigned char>& ico, uint16_t groupId, uint16_t language,
                  const std::string& source) {
    const std::string damaged = source + ": not a valid .ico file";
    // The header must hold a zero reserved word, type 1 and a nonzero count whose 16-byte
    // directory entries fit in the file.
    if (ico.size() < 6 || readU16(&ico[0]) != 0 || readU16(&ico[2]) != 1) return wrapFail(damaged);
    size_t count = readU16(&ico[4]);
    if (count == 0 || !fitsIn(ico.size(), 6, count * 16)) return wrapFail(damaged);

    // The images of the group being replaced go with it.
    if (const Resource* found = findResource(list, groupIconType, groupId)) {
        const std::vector<unsigned char> old = found->data;  // the list changes below
        // Each old group entry is 14 bytes with the image id in its last two. The loop stops at
        // the declared count or at the end of the data, whichever comes first.
        for (size_t i = 0; fitsIn(old.size(), 6 + i * 14, 14) && i < readU16(&old[4]); ++i) {
            removeResources(list, iconType, readU16(&old[6 + i * 14 + 12]));
        }
    }
    // The group header copies the .ico header's reserved, type and count words unchanged.
    std::vector<unsigned char> group(ico.begin(), ico.begin() + 6);
    uint16_t nextId = 1;
    for (size_t i = 0; i < count; ++i) {
        const unsigned char* entry = &ico[6 + i * 16];
        // In the .ico entry, bytes 8 and 12 hold the image size and its file offset. Its first 12
        // bytes have the same layout as a group entry.
        uint32_t size = readU32(entry + 8);
        uint32_t offset = readU32(entry + 12);
        if (size == 0 || !fitsIn(ico.size(), offset, size)) return wrapFail(damaged);
        while (findResource(list, iconType, nextId) != nullptr) ++nextId;
        putResource(list, iconType, nextId, language,
                    std::vector<unsigned char>(ico.begin() + offset, ico.begin() + offset + size));
        // A group entry is the first 12 bytes of the .ico entry followed by the 16-bit image id,
        // which takes the place of the file offset.
        group.insert(group.end(), entry, entry + 12);
        appendU16(group, nextId);
        ++nextId;
    }
    putResource(list, groupIconType, groupId, language, std::move(group));
    return true;
}

bool putBitmap(ResourceList& list, const std::vector<unsigned char>& bmp, uint16_t id, uint16_t language,
               const std::string& source) {
    std::vector<unsigned char> data;
    if (!bitmapResourceData(bmp, source, &data)) return false;
    putResource(list, bitmapType, id, language, std::move(data));
    return true;
}

// Accepts one to four dot-separated decimal parts, each at most 65535, and nothing else: "1.2"
// gives {1, 2, 0, 0}, while "", "1..2", "1." and "1.2.3.4.5" fail.
bool parseVersionNumber(const std::string& text, uint16_t number[4]) {
    for (int i = 0; i < 4; ++i) number[i] = 0;
    size_t part = 0;
    size_t position = 0;
    while (true) {
        size_t end = position;
        unsigned long value = 0;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9' && end - position < 6) {
            value = value * 10 + static_cast<unsigned long>(text[end] - '0');
            ++end;
        }
        if (end == position || value > 65535 || part >= 4) return false;
        number[part++] = static_cast<uint16_t>(value);
        if (end == text.size()) return true;
        if (text[end] != '.') return false;
        position = end + 1;
    }
}

bool parseProjectVersion(const std::string& text, uint16_t number[4]) {
    // end is where the numeric prefix stops. For "1.0.Final" that is the 'F' at 4; backing up
    // below moves it to the dot at 3, so the qualifier is ".Final" and the numbers are "1.0".
    size_t end = std::min(text.find_first_not_of("0123456789."), text.size());
    if (end < text.size() && end > 0 && text[end - 1] == '.') --end;
    std::string qualifier = text.substr(end);
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    // A qualifier that starts with a separator needs at least one more character: "2.0-rc1" passes
    // with "-rc1", and "2.0-" ends in a dash, not a letter, so it is rejected.
    bool plain = qualifier.empty() || letter(qualifier[0]) ||
                 (qualifier.size() > 1 && std::string("-+_~").find(qualifier[0]) != std::string::npos) ||
                 (qualifier.size() > 1 && qualifier[0] == '.' && letter(qualifier[1]));
    // A bare qualifier such as "-1" leaves an empty numeric part, which parseVersionNumber
    // rejects.
    return plain && parseVersionNumber(text.substr(0, end), number);
}

std::vector<unsigned char> buildVersionResource(const VersionInfo& info, uint16_t language) {
    VersionNode root;
    root.key = "VS_VERSION_INFO";
    root.type = 0;
    // The root's value is the fixed block of thirteen 32-bit fields, 52 bytes. Because root is
    // binary, its value length counts bytes.
    std::vector<unsigned char>& fixed = root.value;
    appendU32(fixed, 0xFEEF04BD);  // signature
    appendU32(fixed, 0x00010000);  // structure version
    appendU32(fixed, static_cast<uint32_t>(info.fileVersion[0]) << 16 | info.fileVersion[1]);
    appendU32(fixed, static_cast<uint32_t>(info.fileVersion[2]) << 16 | info.fileVersion[3]);
    appendU32(fixed, static_cast<uint32_t>(info.productVersion[0]) << 16 | info.productVersion[1]);
    appendU32(fixed, static_cast<uint32_t>(info.productVersion[2]) << 16 | info.productVersion[3]);
    appendU32(fixed, 0x3F);       // flags mask
    appendU32(fixed, 0);          // flags
    appendU32(fixed, 0x00040004); // VOS_NT_WINDOWS32
    appendU32(fixed, 1);          // VFT_APP
    appendU32(fixed, 0);          // subtype
    appendU32(fixed, 0);          // date, high
    appendU32(fixed, 0);          // date, low
    root.valueLength = static_cast<uint16_t>(fixed.size());

    const uint16_t unicodeCodePage = 1200;
    VersionNode table;
    // The table key is the language and code page in hex: language 0x0409 gives "040904B0".
    table.key = hexWord(language) + hexWord(unicodeCodePage);
    // Strings keep the order they have in info.strings.
    for (const auto& [name, value] : info.strings) table.children.push_back(textNode(name, value));
    VersionNode stringInfo;
    stringInfo.key = "StringFileInfo";
    stringInfo.children.push_back(table);

    VersionNode translation;
    translation.key = "Translation";
    translation.type = 0;
    appendU16(translation.value, language);
    appendU16(translation.value, unicodeCodePage);
    // The value is binary, so its length counts bytes: two 16-bit words.
    translation.valueLength = 4;
    VersionNode varInfo;
    varInfo.key = "VarFileInfo";
    varInfo.children.push_back(translation);

    root.children.push_back(stringInfo);
    root.children.push_back(varInfo);
    std::vector<unsigned char> out;
    // Writing the root writes the whole tree, with every length already patched.
    appendNode(out, root);
    return out;
}

std::vector<std::pair<std::string, std::string>> versionStrings(const std::vector<unsigned char>& resource) {
    std::vector<std::pair<std::string, std::string>> strings;
    // Anything shorter than a node header yields no strings.
    if (resource.size() < 6) return strings;
    size_t rootLength = std::min<size_t>(readU16(&resource[0]), resource.size());
    // The root key is assumed to be VS_VERSION_INFO, fifteen units plus a terminator, rather than
    // read. Its value starts at 38, rounded up to 40. The root value length, taken as bytes, skips
    // the 52-byte fixed block, so the children begin at 92.
    size_t p = 6 + 2 * 16;  // "VS_VERSION_INFO" and its terminator
    p = (p + 3) & ~size_t{3};
    p += readU16(&resource[2]);
    p = (p + 3) & ~size_t{3};
    collectStrings(resource, p, rootLength, 1, &strings);
    return strings;
}

std::string applicationManifest(bool utf8CodePage) {
    // Windows 10 1903 and later run the process in the UTF-8 code page, so
    // every ANSI call carries any character; older systems ignore the setting.
    std::string codePage = utf8CodePage ? "      <activeCodePage xmlns=\"http://schemas.microsoft.com/SMI/2019/WindowsSettings\">UTF-8</activeCodePage>\n" : "";
    // When requested, the UTF-8 code page element sits inside windowsSettings; otherwise the
    // manifest is the same.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">\n"
           "  <trustInfo xmlns=\"urn:schemas-microsoft-com:asm.v3\">\n"
           "    <security>\n"
           "      <requestedPrivileges>\n"
           "        <requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>\n"
           "      </requestedPrivileges>\n"
           "    </security>\n"
           "  </trustInfo>\n"
           "  <compatibility xmlns=\"urn:schemas-microsoft-com:compatibility.v1\">\n"
           "    <application>\n"
           "      <supportedOS Id=\"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}\"/>\n"   // Windows 7
           "      <supportedOS Id=\"{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}\"/>\n"   // Windows 8
           "      <supportedOS Id=\"{1f676c76-80e1-4239-95bb-83d0f6d0da78}\"/>\n"   // Windows 8.1
           "      <supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>\n"   // Windows 10 and 11
           "    </application>\n"
           "  </compatibility>\n"
           "  <application xmlns=\"urn:schemas-microsoft-com:asm.v3\">\n"
           "    <windowsSettings>\n"
           "      <dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">true/pm</dpiAware>\n"
           "      <dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">PerMonitorV2, PerMonitor</dpiAwareness>\n" +
           codePage +
           "    </windowsSettings>\n"
           "  </application>\n"
           "</assembly>\n";
}
