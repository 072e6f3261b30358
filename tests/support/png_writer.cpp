/*
 * Writes 32-bit ARGB pixels as a PNG without needing a compression library. The pixels become RGBA
 * scanlines, these are wrapped in uncompressed zlib blocks, and the result is framed as
 * checksummed chunks. The whole file is assembled in memory before anything goes to disk.
 */
#include "png_writer.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace {

// Passing an earlier result as crc continues that checksum, because the inversion on entry undoes
// the one on exit.
uint32_t crc32(const uint8_t* data, size_t size, uint32_t crc = 0) {
    crc = ~crc;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        // The subtraction gives all ones when the low bit is set and zero otherwise, so the
        // polynomial is applied without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(v >> shift));
}

void chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& body) {
    // The length counts the body alone, while the checksum also covers the four type letters.
    put32(out, uint32_t(body.size()));
    std::vector<uint8_t> typed(type, type + 4);
    typed.insert(typed.end(), body.begin(), body.end());
    out.insert(out.end(), typed.begin(), typed.end());
    put32(out, crc32(typed.data(), typed.size()));
}

} // namespace

void writePng(const std::string& path, int width, int height, const std::vector<uint32_t>& pixels) {
    // Raw scanlines (filter 0, RGBA), wrapped in a zlib stream of stored blocks.
    std::vector<uint8_t> raw;
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        for (int x = 0; x < width; ++x) {
            // Pixels are row by row from the top and must number width * height. The value
            // 0x80FF0000 is written as FF 00 00 80, alpha last.
            uint32_t p = pixels[size_t(y) * size_t(width) + size_t(x)];
            raw.push_back(uint8_t(p >> 16));
            raw.push_back(uint8_t(p >> 8));
            raw.push_back(uint8_t(p));
            raw.push_back(uint8_t(p >> 24));
        }
    }
    // The two header bytes read as one number, 0x7801 = 30721, must be a multiple of 31, and 31 *
    // 991 is.
    std::vector<uint8_t> z = {0x78, 0x01};
    size_t pos = 0;
    // A stored block has a 16-bit length, so 70000 bytes become blocks of 65535 and 4465. The loop
    // runs at least once, so even empty data gets the final block a stream needs.
    do {
        size_t n = std::min<size_t>(65535, raw.size() - pos);
        z.push_back(pos + n == raw.size() ? 1 : 0);
        z.push_back(uint8_t(n));
        z.push_back(uint8_t(n >> 8));
        // The length is repeated inverted, which lets a reader detect a damaged block header.
        z.push_back(uint8_t(~n));
        z.push_back(uint8_t(~n >> 8));
        z.insert(z.end(), raw.begin() + long(pos), raw.begin() + long(pos + n));
        pos += n;
    } while (pos < raw.size());
    // This is the Adler-32 checksum of the uncompressed bytes, stored high byte first unlike the
    // block lengths.
    uint32_t a = 1, b = 0;
    for (uint8_t v : raw) {
        a = (a + v) % 65521;
        b = (b + a) % 65521;
    }
    put32(z, (b << 16) | a);

    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    put32(header, uint32_t(width));
    put32(header, uint32_t(height));
    header.insert(header.end(), {8, 6, 0, 0, 0}); // 8-bit RGBA
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", z);
    chunk(png, "IEND", {});

    std::filesystem::path p(path);
    // A bare file name has no parent, and there is then no folder to create.
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fwrite(png.data(), 1, png.size(), f);
    std::fclose(f);
}

void writeSolidPng(const std::string& path, int width, int height, uint32_t argb) {
    writePng(path, width, height, std::vector<uint32_t>(size_t(width) * size_t(height), argb));
}
