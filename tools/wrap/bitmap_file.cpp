/*
 * Checks a .bmp file and turns it into the data of a bitmap resource: the DIB header and colour
 * table are copied without the 14-byte file header, followed by the pixels. readHeader decodes the
 * header into a DibHeader, bitCountFits and the size limits refuse what cannot be shown, and
 * tableSize finds where the table ends. Bottom-up pixels are copied as one block. Top-down ones
 * are copied row by row in reverse order, and the height is made positive.
 */
#include "tools/wrap/bitmap_file.h"

#include <cstdint>
#include <cstdlib>

#include "tools/wrap/byte_order.h"
#include "tools/wrap/wrap_error.h"

namespace {

constexpr size_t fileHeaderSize = 14;
constexpr size_t coreHeaderSize = 12;
constexpr size_t infoHeaderSize = 40;
// Larger than any screen: a bigger image is a mistake, and would cost the
// launcher its memory at every start.
constexpr long largestSide = 8192;

enum Compression : uint32_t { plainRgb = 0, rle8 = 1, rle4 = 2, bitFields = 3 };

struct DibHeader {
    size_t size = 0;
    long width = 0;
    long height = 0;  // negative: the rows run from the top down
    unsigned planes = 0;
    unsigned bitCount = 0;
    uint32_t compression = plainRgb;
    uint32_t imageSize = 0;
    uint32_t coloursUsed = 0;
};

// Reads the size field at offset 14, accepts only the listed header sizes and requires the whole
// header to be in the file; larger headers are read only as far as the 40-byte fields.
bool readHeader(const std::vector<unsigned char>& bmp, DibHeader* header) {
    if (!fitsIn(bmp.size(), fileHeaderSize, 4)) return false;
    header->size = readU32(&bmp[fileHeaderSize]);
    static const size_t known[] = {coreHeaderSize, infoHeaderSize, 52, 56, 108, 124};
    bool isKnown = false;
    for (size_t size : known) isKnown = isKnown || header->size == size;
    if (!isKnown || !fitsIn(bmp.size(), fileHeaderSize, header->size)) return false;
    const unsigned char* p = &bmp[fileHeaderSize];
    // The core header's 16-bit width and height can't be negative, and its compression stays
    // plainRgb.
    if (header->size == coreHeaderSize) {
        header->width = readU16(p + 4);
        header->height = readU16(p + 6);
        header->planes = readU16(p + 8);
        header->bitCount = readU16(p + 10);
        return true;
    }
    header->width = static_cast<int32_t>(readU32(p + 4));
    header->height = static_cast<int32_t>(readU32(p + 8));
    header->planes = readU16(p + 12);
    header->bitCount = readU16(p + 14);
    header->compression = readU32(p + 16);
    header->imageSize = readU32(p + 20);
    header->coloursUsed = readU32(p + 32);
    return true;
}

bool bitCountFits(const DibHeader& header) {
    switch (header.compression) {
    case plainRgb:
        return header.bitCount == 1 || header.bitCount == 4 || header.bitCount == 8 || header.bitCount == 16 ||
               header.bitCount == 24 || header.bitCount == 32;
    case rle8:
        // RLE data is only accepted bottom up (positive height).
        return header.bitCount == 8 && header.height > 0;
    case rle4:
        return header.bitCount == 4 && header.height > 0;
    case bitFields:
        return header.bitCount == 16 || header.bitCount == 32;
    default:
        return false;
    }
}

// The bytes between the header and the pixels that belong to the image: the
// three masks of a plain info header with bit fields, and the colour table.
size_t tableSize(const DibHeader& header) {
    size_t masks = header.compression == bitFields && header.size == infoHeaderSize ? 12 : 0;
    size_t entries = header.coloursUsed;
    // A palette has at most 2^bitCount entries: e.g. 8 bits with coloursUsed 0 or 300 gives 256
    // entries, which is 1024 bytes with four-byte entries or 768 with the core header's three-byte
    // ones.
    if (header.bitCount <= 8 && (entries == 0 || entries > (1u << header.bitCount))) entries = 1u << header.bitCount;
    return masks + entries * (header.size == coreHeaderSize ? 3 : 4);
}

} // namespace

bool bitmapResourceData(const std::vector<unsigned char>& bmp, const std::string& source,
                        std::vector<unsigned char>* data) {
    DibHeader header;
    if (bmp.size() < fileHeaderSize || bmp[0] != 'B' || bmp[1] != 'M' || !readHeader(bmp, &header)) {
        return wrapFail(source + ": not a .bmp file");
    }
    if (header.compression > bitFields) {
        return wrapFail(source + ": holds a compressed (JPEG or PNG) image; save it as an uncompressed .bmp");
    }
    if (header.planes != 1 || !bitCountFits(header)) {
        return wrapFail(source + ": " + std::to_string(header.bitCount) +
                        " bits per pixel in this layout cannot be shown; save it as a 24-bit .bmp");
    }
    long height = std::labs(header.height);
    if (header.width < 1 || height < 1) return wrapFail(source + ": the image is empty");
    if (header.width > largestSide || height > largestSide) {
        return wrapFail(source + ": " + std::to_string(header.width) + " x " + std::to_string(height) +
                        " pixels is too large for a splash (at most " + std::to_string(largestSide) + " per side)");
    }
    size_t tableEnd = fileHeaderSize + header.size + tableSize(header);
    size_t pixelsAt = readU32(&bmp[10]);
    size_t pixelBytes = header.imageSize;
    if (header.compression == plainRgb || header.compression == bitFields) {
        // Rows are padded to four bytes: width 3 at 24 bits is 72 bits, and (72 + 31) / 32 * 4 =
        // 12 bytes. imageSize is used only for RLE data.
        size_t rowBytes = (static_cast<size_t>(header.width) * header.bitCount + 31) / 32 * 4;
        pixelBytes = rowBytes * static_cast<size_t>(height);
    }
    // A pixelsAt below tableEnd would overlap the table; an RLE file with imageSize 0 has no known
    // pixel size.
    if (tableEnd > bmp.size() || pixelsAt < tableEnd || pixelBytes == 0 || !fitsIn(bmp.size(), pixelsAt, pixelBytes)) {
        return wrapFail(source + ": the file is cut short or damaged");
    }
    data->assign(bmp.begin() + fileHeaderSize, bmp.begin() + static_cast<long>(tableEnd));
    if (header.height > 0) {
        data->insert(data->end(), bmp.begin() + static_cast<long>(pixelsAt),
                     bmp.begin() + static_cast<long>(pixelsAt + pixelBytes));
        return true;
    }
    // Rows that run from the top down load as a black image on some systems:
    // store them bottom up, as every loader reads them.
    putU32(&(*data)[8], static_cast<uint32_t>(height));
    // The division is exact: pixelBytes was computed as rowBytes times height, since RLE data is
    // never top down.
    size_t rowBytes = pixelBytes / static_cast<size_t>(height);
    for (long row = height - 1; row >= 0; --row) {
        auto rowStart = bmp.begin() + static_cast<long>(pixelsAt + static_cast<size_t>(row) * rowBytes);
        data->insert(data->end(), rowStart, rowStart + static_cast<long>(rowBytes));
    }
    return true;
}
