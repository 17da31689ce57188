/*
 * Moves pictures between packed pixels in memory and binary PPM or uncompressed Targa files. The
 * writers drop alpha and the readers set it to 0xFF, so only colour survives a round trip. A
 * reader that returns false may already have changed its outputs, so use them only after true.
 */
#pragma once
// Reading and writing the reference pictures of the drawing tests (PPM and 24-bit Targa),
// and the per-channel comparison they use. Pixels are 0xAARRGGBB, rows top-down.
#include "support/FileBytes.h"
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace refpic {

struct Picture {
    uint32_t width = 0, height = 0;
    std::vector<uint32_t> argb;
    // Masks alpha off, so results compare directly with 0xRRGGBB constants; x and y must lie
    // inside the picture.
    uint32_t At(int x, int y) const { return argb[size_t(y) * width + size_t(x)] & 0xFFFFFFu; }
};

inline bool WritePpm(const std::string& path, const Picture& p)
{
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << p.width << " " << p.height << "\n255\n";
    for (uint32_t c : p.argb) {
        const char rgb[3] = {char(c >> 16), char(c >> 8), char(c)};
        out.write(rgb, 3);
    }
    return bool(out);
}

inline bool ReadPpm(const std::string& path, Picture& p)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    if (!(in >> magic >> p.width >> p.height >> maxValue) || magic != "P6" || maxValue != 255) return false;
    // Checked before the allocation: the cap limits the pixel array to 64 MiB whatever the header
    // claims.
    if (p.width == 0 || p.height == 0 || p.width > 4096 || p.height > 4096) return false;
    // Skips the single whitespace byte after the header; left in, it would shift every colour byte
    // by one.
    in.get();
    p.argb.assign(size_t(p.width) * p.height, 0);
    for (uint32_t& c : p.argb) {
        unsigned char rgb[3];
        if (!in.read(reinterpret_cast<char*>(rgb), 3)) return false;
        c = 0xFF000000u | (uint32_t(rgb[0]) << 16) | (uint32_t(rgb[1]) << 8) | rgb[2];
    }
    return true;
}

// 24-bit Targa, bottom row first.
inline void WriteTga(const std::string& path, const std::vector<uint32_t>& argb, int width, int height)
{
    std::vector<uint8_t> file(18, 0);
    file[2] = 2;
    // Sizes are stored low byte first: a width of 300 becomes 44, 1.
    file[12] = uint8_t(width), file[13] = uint8_t(width >> 8);
    file[14] = uint8_t(height), file[15] = uint8_t(height >> 8);
    file[16] = 24;
    for (int y = height - 1; y >= 0; --y)
        for (int x = 0; x < width; ++x) {
            const uint32_t c = argb[size_t(y) * size_t(width) + size_t(x)];
            file.push_back(uint8_t(c)), file.push_back(uint8_t(c >> 8)), file.push_back(uint8_t(c >> 16));
        }
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
}

inline bool ReadTga(const std::string& path, std::vector<uint32_t>& argb, int& width, int& height)
{
    std::vector<uint8_t> f = ReadWholeFileBytes(path);
    // The size test comes first so that the header bytes are read only if they exist.
    if (f.size() < 18 || f[2] != 2 || f[16] != 24) return false;
    width = f[12] | (f[13] << 8);
    height = f[14] | (f[15] << 8);
    // Demands the exact size, so a file with an image ID or trailing data is refused.
    if (f.size() != 18 + size_t(width) * size_t(height) * 3) return false;
    argb.assign(size_t(width) * size_t(height), 0);
    const uint8_t* p = f.data() + 18;
    for (int y = height - 1; y >= 0; --y)
        for (int x = 0; x < width; ++x, p += 3)
            argb[size_t(y) * size_t(width) + size_t(x)] =
                0xFF000000u | uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
    return true;
}

// Each colour channel is judged alone and alpha is ignored: with tolerance 2, 0xFDFF02 matches
// 0xFFFF00, but 0xFCFF00 does not.
inline bool Near(uint32_t a, uint32_t b, int tolerance)
{
    for (int shift = 0; shift <= 16; shift += 8)
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) return false;
    return true;
}

inline bool UpdateReferences()
{
    const char* v = std::getenv("KORVANTH_UPDATE_REFERENCES");
    // An unset variable counts as no, and only the first character is looked at.
    return v && *v == '1';
}

} // namespace refpic
