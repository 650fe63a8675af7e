#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/wrap/resource_tree.h"

// A Windows executable read whole, with what rebuilding its resource
// section needs. Everything but that section (and the sections after it
// that only the data directory refers to) is written back unchanged.
struct PeSection {
    std::string name;
    uint32_t virtualSize = 0;
    uint32_t virtualAddress = 0;
    uint32_t rawSize = 0;
    uint32_t rawOffset = 0;
    uint32_t characteristics = 0;
};

struct PeImage {
    std::string source;  // how errors name the file
    std::vector<unsigned char> file;
    bool wide = false;   // PE32+ (x86_64)
    size_t optionalHeader = 0;
    size_t sectionTable = 0;
    uint32_t fileAlignment = 0;
    uint32_t sectionAlignment = 0;
    std::vector<PeSection> sections;
    size_t resourceSection = 0;
    ResourceList resources;
};

enum DataDirectory { exportDirectory, importDirectory, resourceDirectory, exceptionDirectory,
                     securityDirectory, relocationDirectory };

// Parses bytes as an image; false (reported, naming source) when they are not
// a Windows executable with a resource section.
bool parsePeImage(std::vector<unsigned char> bytes, const std::string& source, PeImage* image);

// The output file in pieces, written in order (no copy of large data).
struct PeOutput {
    std::vector<unsigned char> headers;
    std::vector<unsigned char> resourceDirectory;
    std::vector<unsigned char> zeros;
    std::vector<std::pair<const unsigned char*, size_t>> pieces;
    uint64_t size = 0;
};

// Lays out image with resources as its new resource section: section sizes,
// SizeOfImage, SizeOfInitializedData, the data directory and the checksum
// follow. A signature is dropped, since it no longer matches.
bool buildPeOutput(const PeImage& image, ResourceList& resources, PeOutput* output);

// The image checksum of a file given in pieces, with the checksum field at
// checksumOffset counted as zero.
uint32_t peChecksum(const std::vector<std::pair<const unsigned char*, size_t>>& pieces, size_t checksumOffset);

uint32_t dataDirectoryRva(const PeImage& image, int index);
uint32_t dataDirectorySize(const PeImage& image, int index);
