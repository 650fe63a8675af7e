#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/wrap/resource_tree.h"

// The resources a wrapped executable gets, as bytes.

// String tables: block id/16 + 1 holds ids (block-1)*16 to (block-1)*16+15,
// each a 16-bit length and that many UTF-16 units.
bool readStringTableText(const ResourceList& list, uint16_t id, std::u16string* text);
void putStringTableText(ResourceList& list, uint16_t id, const std::u16string& text, uint16_t language);

// An .ico file becomes icon images and the group icon groupId; the images
// the group named before are removed. False (reported) when it is damaged.
bool putIconGroup(ResourceList& list, const std::vector<unsigned char>& icoFile, uint16_t groupId, uint16_t language,
                  const std::string& source);

// A .bmp file becomes a bitmap resource (the file without its file header).
bool putBitmap(ResourceList& list, const std::vector<unsigned char>& bmpFile, uint16_t id, uint16_t language,
               const std::string& source);

struct VersionInfo {
    uint16_t fileVersion[4] = {0, 0, 0, 0};
    uint16_t productVersion[4] = {0, 0, 0, 0};
    // Name and value of each string, in order.
    std::vector<std::pair<std::string, std::string>> strings;
};
bool parseVersionNumber(const std::string& text, uint16_t number[4]);
// A version as Maven projects write them (1.2.0-SNAPSHOT, 2.0-rc1, 1.0.Final,
// 3): up to four numbers, then optionally a qualifier that starts with a
// letter or with '-', '+', '_', '~' or '.' and a letter; number gets the
// numbers, the text as a whole stays for the version strings.
bool parseProjectVersion(const std::string& text, uint16_t number[4]);
std::vector<unsigned char> buildVersionResource(const VersionInfo& info, uint16_t language);
// The strings of a version resource (for reading one back).
std::vector<std::pair<std::string, std::string>> versionStrings(const std::vector<unsigned char>& resource);

std::string applicationManifest(bool utf8CodePage);
