#pragma once
// Screenshots the real program wrote (24-bit BMP), read as a player sees them: top row first,
// RGB.
#include "support/FileBytes.h"
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/images/BmpImage.h"

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    bool Ok() const { return width > 0 && height > 0; }
    const uint8_t* At(int x, int y) const { return &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3]; }
};

// An empty picture when the file is missing or not a 24-bit BMP.
inline Picture ReadBmp(const std::filesystem::path& path)
{
    Picture p;
    std::vector<uint8_t> bytes = ReadWholeFileBytes(path);
    CBmpImage image;
    if (bytes.empty() || !image.LoadFromMemory(bytes.data(), bytes.size(), path.string()) || image.GetBitCount() != 24)
        return p;
    p.width = image.GetWidth();
    p.height = image.GetHeight();
    p.rgb.resize(size_t(p.width) * size_t(p.height) * 3);
    for (int y = 0; y < p.height; ++y) {
        const uint8_t* row = image.GetPixels() + size_t(p.height - 1 - y) * size_t(p.width) * 3;
        for (int x = 0; x < p.width; ++x)
            for (int c = 0; c < 3; ++c)
                p.rgb[(size_t(y) * size_t(p.width) + size_t(x)) * 3 + size_t(c)] = row[x * 3 + 2 - c];
    }
    return p;
}

// Share of the pixels of the box {x0, y0, x1, y1} whose colour (red, green, blue) passes the test.
template <typename ColourTest>
double BoxShare(const Picture& p, const int (&box)[4], ColourTest test)
{
    size_t passing = 0, all = 0;
    for (int y = box[1]; y < box[3]; ++y)
        for (int x = box[0]; x < box[2]; ++x, ++all) {
            const uint8_t* c = p.At(x, y);
            passing += test(int(c[0]), int(c[1]), int(c[2])) ? 1 : 0;
        }
    return all ? double(passing) / double(all) : 0.0;
}

// Share of the pixels of the box [x0, x1) x [y0, y1) that differ by more than the tolerance in
// any channel; pictures of other sizes, or none, differ wholly.
inline double ChangedShare(const Picture& a, const Picture& b, int x0, int y0, int x1, int y1, int tolerance = 24)
{
    if (a.width != b.width || a.height != b.height || !a.Ok())
        return 1.0;
    size_t differing = 0, all = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x, ++all) {
            const uint8_t* p = a.At(x, y);
            const uint8_t* q = b.At(x, y);
            for (int c = 0; c < 3; ++c)
                if (std::abs(int(p[c]) - int(q[c])) > tolerance) {
                    ++differing;
                    break;
                }
        }
    return all ? double(differing) / double(all) : 1.0;
}

// The same over a box {x0, y0, x1, y1}.
inline double ChangedShare(const Picture& a, const Picture& b, const int (&box)[4], int tolerance = 24)
{
    return ChangedShare(a, b, box[0], box[1], box[2], box[3], tolerance);
}

// The same over the whole picture.
inline double ChangedShare(const Picture& a, const Picture& b, int tolerance = 24)
{
    return ChangedShare(a, b, 0, 0, a.width, a.height, tolerance);
}

// Share of pixels in the lower half whose green clearly leads: ground under the camera.
inline double GroundShare(const Picture& p)
{
    size_t ground = 0, all = 0;
    for (int y = p.height / 2; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x, ++all) {
            const uint8_t* c = p.At(x, y);
            ground += c[1] > c[0] + 10 && c[1] > c[2] + 10 ? 1 : 0;
        }
    return all ? double(ground) / double(all) : 0.0;
}
