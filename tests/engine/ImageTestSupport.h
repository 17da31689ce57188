/*
 * Builds synthetic test pictures and moves them between memory and binary PPM files, so that
 * command-line JPEG tools can work on the same picture a test holds. Pixels are packed blue,
 * green, red rows without padding, while PPM wants red first, so writing and reading both swap the
 * outer channels. A scratch folder takes the files, the shell helpers report whether a command
 * succeeded, and the difference function turns two pixel buffers into one error figure per
 * channel.
 */
#pragma once
// Pictures, PPM files and the libjpeg-turbo command-line tools for the image tests.
#include "support/FileBytes.h"
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "support/ScratchFolder.h"

namespace imagetest {

// Blue, green, red bytes, rows from the top.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> bgr;
};

enum class Content {
    Gradient, // smooth in every channel
    Pattern,  // gradients with hard-edged bars and a checkerboard corner
    Grey,     // equal channels
};

inline Picture MakePicture(int width, int height, Content content)
{
    Picture p{width, height, std::vector<uint8_t>(size_t(width) * height * 3)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* px = &p.bgr[(size_t(y) * width + x) * 3];
            // The divisor maps the last column to exactly 255, and a side of one pixel divides by
            // 1 instead of 0: at width 100, x = 99 gives 99 * 255 / 99 = 255.
            int r = x * 255 / (width > 1 ? width - 1 : 1);
            int g = y * 255 / (height > 1 ? height - 1 : 1);
            int b = (x + y) * 255 / (width + height > 2 ? width + height - 2 : 1);
            if (content == Content::Pattern) {
                // Blue flips in columns 12 to 23 of every 36, red is squeezed into 100..227 in
                // rows 20 to 29 of every 40, and the top-left corner inverts green in a
                // checkerboard of 2 x 2 pixel cells.
                if ((x / 12) % 3 == 1)
                    b = 255 - b;
                if ((y / 10) % 4 == 2)
                    r = r / 2 + 100;
                if (x < width / 4 && y < height / 4 && ((x / 2 + y / 2) & 1))
                    g = 255 - g;
            }
            if (content == Content::Grey)
                r = g = b = (r + g) / 2;
            px[0] = uint8_t(b);
            px[1] = uint8_t(g);
            px[2] = uint8_t(r);
        }
    return p;
}

inline bool WritePpm(const std::string& path, const Picture& p)
{
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << p.width << " " << p.height << "\n255\n";
    for (size_t i = 0; i < p.bgr.size(); i += 3) {
        const char rgb[3] = {char(p.bgr[i + 2]), char(p.bgr[i + 1]), char(p.bgr[i])};
        out.write(rgb, 3);
    }
    return bool(out);
}

inline bool ReadPpm(const std::string& path, Picture& p)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxval = 0;
    in >> magic >> p.width >> p.height >> maxval;
    // Exactly one whitespace byte ends the header; skipping more could swallow pixel bytes that
    // happen to equal a space or newline.
    in.get();
    if (!in || magic != "P6" || maxval != 255)
        return false;
    p.bgr.assign(size_t(p.width) * p.height * 3, 0);
    for (size_t i = 0; i < p.bgr.size(); i += 3) {
        char rgb[3];
        in.read(rgb, 3);
        p.bgr[i] = uint8_t(rgb[2]);
        p.bgr[i + 1] = uint8_t(rgb[1]);
        p.bgr[i + 2] = uint8_t(rgb[0]);
    }
    // A short read sets the fail state, so missing pixel bytes give false.
    return bool(in);
}

inline std::vector<uint8_t> ReadBytes(const std::string& path)
{
    return ReadWholeFileBytes(path);
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline bool HaveJpegTools()
{
    return std::system("command -v cjpeg >/dev/null 2>&1 && command -v djpeg >/dev/null 2>&1") == 0;
}

inline bool RunTool(const std::string& command) { return std::system(command.c_str()) == 0; }

// Mean absolute difference per channel (blue, green, red) of two same-sized pictures.
inline std::array<double, 3> MeanAbsDiff(const uint8_t* a, const uint8_t* b, size_t pixels)
{
    std::array<double, 3> sum{0, 0, 0};
    for (size_t i = 0; i < pixels; ++i)
        for (int c = 0; c < 3; ++c)
            sum[c] += std::abs(int(a[i * 3 + c]) - int(b[i * 3 + c]));
    for (double& s : sum)
        s /= double(pixels ? pixels : 1);
    return sum;
}

// A scratch folder of its own for each picture test; lower-case throughout, as the game looks
// loose files up by their lower-cased names.
class TempFolder : public ScratchFolder {
public:
    TempFolder() : ScratchFolder("img" + std::to_string(++s_Count)) {}
    bool Ok() const { return std::filesystem::is_directory(Path()); }

private:
    // Being inline, the counter is shared by all translation units, so one process gets img1, img2
    // and so on.
    static inline int s_Count = 0;
};

} // namespace imagetest
