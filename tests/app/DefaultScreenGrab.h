#pragma once
// The real program as a new player first starts it: no settings file (the default full-screen
// 800 x 600) on a bare virtual display of 1280 x 1024 without a window manager, and what the X
// server shows grabbed from outside (xwd) while the game holds its picture.
#include "support/FileBytes.h"
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "support/RealGame.h"
#include "support/Screenshot.h"

namespace default_screen {

namespace fs = std::filesystem;

constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 1024;
// The default settings' picture.
constexpr int kPictureWidth = 800;
constexpr int kPictureHeight = 600;
// Where a picture of the default size shows on the screen: 1.6 times as large, as wide as the
// screen, centred between black bars above and below.
constexpr int kShownHeight = kPictureHeight * kScreenWidth / kPictureWidth; // 960
constexpr int kShownTop = (kScreenHeight - kShownHeight) / 2;              // 32

// The logo sequence takes 7.5 s; a pass lasts at least 1/60 s.
constexpr int kStartPage = 470;

// Root mean square difference (colours 0..1) between the grab and the shot as the screen
// should show it, over the screen box {x0, y0, x1, y1}; outside the shown picture, black.
inline double ShownRmse(const Picture& grab, const Picture& shot, int x0, int y0, int x1, int y1)
{
    double sum = 0.0;
    size_t n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x, ++n) {
            const uint8_t black[3] = {0, 0, 0};
            const uint8_t* want = black;
            if (y >= kShownTop && y < kShownTop + kShownHeight)
                want = shot.At(x * shot.width / kScreenWidth, (y - kShownTop) * shot.height / kShownHeight);
            const uint8_t* got = grab.At(x, y);
            for (int c = 0; c < 3; ++c) {
                const double e = (double(got[c]) - double(want[c])) / 255.0;
                sum += e * e;
            }
        }
    return n ? std::sqrt(sum / double(n * 3)) : 1.0;
}

// Share of the box's pixels within a few steps of colour.
inline double ColourShare(const Picture& p, int x0, int y0, int x1, int y1, const uint8_t (&colour)[3])
{
    size_t near = 0, all = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x, ++all) {
            const uint8_t* c = p.At(x, y);
            near += std::abs(c[0] - colour[0]) <= 8 && std::abs(c[1] - colour[1]) <= 8 && std::abs(c[2] - colour[2]) <= 8;
        }
    return all ? double(near) / double(all) : 0.0;
}

// Share of the box's pixels that are not black: something is drawn there.
inline double DrawnShare(const Picture& p, int x0, int y0, int x1, int y1)
{
    size_t drawn = 0, all = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x, ++all) {
            const uint8_t* c = p.At(x, y);
            drawn += c[0] + c[1] + c[2] > 30 ? 1 : 0;
        }
    return all ? double(drawn) / double(all) : 0.0;
}

// A grab of the X server's root window (xwd's format: a big-endian header, a colour map, then
// rows of 24 or 32-bit pixels in the server's byte order), as RGB top row first.
inline Picture ReadXwd(const fs::path& path)
{
    Picture p;
    const std::vector<uint8_t> d = ReadWholeFileBytes(path);
    auto word = [&d](size_t i) {
        return uint32_t(d[i * 4]) << 24 | uint32_t(d[i * 4 + 1]) << 16 | uint32_t(d[i * 4 + 2]) << 8 | d[i * 4 + 3];
    };
    if (d.size() < 100)
        return p;
    const uint32_t headerSize = word(0), width = word(4), height = word(5), byteOrder = word(7);
    const uint32_t bitsPerPixel = word(11), bytesPerLine = word(12), colours = word(19);
    const uint32_t masks[3] = {word(14), word(15), word(16)};
    const size_t bytes = bitsPerPixel / 8;
    const size_t start = size_t(headerSize) + size_t(colours) * 12;
    if ((bytes != 3 && bytes != 4) || width == 0 || width > 16384 || height == 0 || height > 16384 ||
        bytesPerLine < width * bytes || d.size() < start + size_t(bytesPerLine) * height)
        return p;
    p.width = int(width);
    p.height = int(height);
    p.rgb.resize(size_t(width) * height * 3);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t* at = &d[start + size_t(y) * bytesPerLine + x * bytes];
            uint32_t v = 0;
            for (size_t b = 0; b < bytes; ++b)
                v |= uint32_t(at[byteOrder == 0 ? b : bytes - 1 - b]) << (8 * b);
            for (int c = 0; c < 3; ++c) {
                uint32_t m = masks[c], shifted = v & m;
                while (m && !(m & 1)) {
                    m >>= 1;
                    shifted >>= 1;
                }
                p.rgb[(size_t(y) * width + x) * 3 + size_t(c)] = uint8_t(m ? shifted * 255 / m : 0);
            }
        }
    return p;
}

// The grab as a BMP beside the game's screenshots, for a person's look.
inline void SaveForALook(const Picture& p, const fs::path& path)
{
    std::vector<uint8_t> bgra(size_t(p.width) * size_t(p.height) * 4, 0xFF);
    for (size_t i = 0; i < size_t(p.width) * size_t(p.height); ++i)
        for (size_t c = 0; c < 3; ++c)
            bgra[i * 4 + c] = p.rgb[i * 3 + 2 - c];
    CBmpImage image;
    if (image.CopyFromPixels(bgra.data(), p.width, p.height, size_t(p.width) * 4))
        image.Save(path.string());
}

// Runs the game in folder on a display of its own (whatever display the test has) with the
// input script; each screenshot named in shots is grabbed from the X server as soon as the game
// has written it, while the script holds the picture. The game's exit code, -1 when hung.
// With onlyScreenshotsDrawn the run draws only the screenshots' frames, on paced time (see
// OnlyScreenshotsDrawn): the screen keeps showing each until the next is drawn.
inline int RunAndGrab(const fs::path& folder, const std::string& script, const std::vector<std::string>& shots,
                      bool onlyScreenshotsDrawn = false)
{
    std::ofstream(folder / "input.txt") << script;
    std::string grabber = "\"$KORVANTH_GAME\" & game=$!\nwhile kill -0 $game 2>/dev/null; do\n";
    for (const std::string& shot : shots)
        grabber += "  if [ -f " + shot + ".bmp ] && [ ! -f " + shot + ".xwd ]; then sleep 0.5; xwd -root -silent > " +
                   shot + ".part && mv " + shot + ".part " + shot + ".xwd; fi\n";
    grabber += "  sleep 0.1\ndone\nwait $game\n";
    std::ofstream(folder / "grab.sh") << grabber;
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(folder.c_str()) != 0)
            _exit(120);
        setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
        setenv("KORVANTH_FRAME_LIMIT", std::to_string(kRunUntilQuit).c_str(), 1);
        setenv("KORVANTH_INPUT_SCRIPT", (folder / "input.txt").c_str(), 1);
        setenv("KORVANTH_AUDIO", "null", 1);
        setenv("KORVANTH_GAME", RealGameProgram().c_str(), 1);
        if (onlyScreenshotsDrawn) {
            setenv("KORVANTH_DRAWN", "shots", 1);
            setenv("KORVANTH_PASS_MS", std::to_string(kDrawnPassMs).c_str(), 1);
        }
        const std::string asan = getenv("ASAN_OPTIONS") ? getenv("ASAN_OPTIONS") : "";
        setenv("ASAN_OPTIONS", (asan.empty() ? "detect_leaks=0" : asan + ":detect_leaks=0").c_str(), 1);
        execlp("xvfb-run", "xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", "sh", "grab.sh", (char*)nullptr);
        _exit(121);
    }
    return WaitForRealGame(pid, std::chrono::seconds(540));
}

} // namespace default_screen
