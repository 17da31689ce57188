#pragma once
// Helpers for the texture cache and bitmap font tests: a scratch data folder that the engine
// files read from, the log lines written meanwhile, picture files and a render device on the
// null back end.
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Logger.h"
#include "core/ResourceArchive.h"
#include "engine/device/RenderDevice.h"
#include "platform/NullGraphicsDevice.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"

namespace texturetest {

// A scratch folder that the engine's files read loose files from.
class ScratchData {
public:
    ScratchData() : m_Folder("tex" + std::to_string(++s_Count)) { ResourceArchive().SetFolder(m_Folder.Path() + "/"); }
    ~ScratchData() { ResourceArchive().SetFolder(""); }
    std::string File(const std::string& name) const { return m_Folder.File(name); }
    void Write(const std::string& name, const std::vector<uint8_t>& bytes) const
    {
        ASSERT_TRUE(m_Folder.Write(name, std::string(bytes.begin(), bytes.end()))) << name;
    }
    std::vector<uint8_t> Read(const std::string& name) const
    {
        std::ifstream in(File(name), std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    static inline int s_Count = 0;
    ScratchFolder m_Folder;
};

inline void PutLe(std::vector<uint8_t>& f, size_t at, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i) f[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// Pixel colour of a test picture at (x, y) counted from the top: distinct in every pixel
// up to 256 x 256.
inline uint32_t TestColour(int x, int y) { return 0xFF000000u | (uint32_t(x & 255) << 16) | (uint32_t(y & 255) << 8) | uint32_t((x * 7 + y * 3) & 255); }

// 24-bit BMP, rows padded, bottom row first.
inline std::vector<uint8_t> MakeBmp(int width, int height, uint32_t (*colour)(int, int) = TestColour)
{
    const size_t row = (size_t(width) * 3 + 3) & ~size_t(3);
    std::vector<uint8_t> f(54 + row * size_t(height), 0);
    f[0] = 'B', f[1] = 'M';
    PutLe(f, 2, uint32_t(f.size()), 4);
    PutLe(f, 10, 54, 4);
    PutLe(f, 14, 40, 4);
    PutLe(f, 18, uint32_t(width), 4);
    PutLe(f, 22, uint32_t(height), 4);
    PutLe(f, 26, 1, 2);
    PutLe(f, 28, 24, 2);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t c = colour(x, height - 1 - y);
            uint8_t* p = &f[54 + size_t(y) * row + size_t(x) * 3];
            p[0] = uint8_t(c), p[1] = uint8_t(c >> 8), p[2] = uint8_t(c >> 16);
        }
    return f;
}

// Uncompressed true-colour Targa of 24 or 32 bits, bottom row first.
inline std::vector<uint8_t> MakeTga(int width, int height, int bits, uint32_t (*colour)(int, int) = TestColour)
{
    const int bytes = bits / 8;
    std::vector<uint8_t> f(18 + size_t(width) * size_t(height) * size_t(bytes), 0);
    f[2] = 2;
    PutLe(f, 12, uint32_t(width), 2);
    PutLe(f, 14, uint32_t(height), 2);
    f[16] = uint8_t(bits);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t c = colour(x, height - 1 - y);
            uint8_t* p = &f[18 + (size_t(y) * size_t(width) + size_t(x)) * size_t(bytes)];
            for (int i = 0; i < bytes; ++i) p[i] = uint8_t(c >> (8 * i));
        }
    return f;
}

inline std::unique_ptr<CRenderDevice> MakeNullDevice(bool compressTextures = false, NullGfxConfig config = {})
{
    config.trace = false; // the call log is not meant for several threads
    auto device = std::make_unique<CRenderDevice>(std::make_unique<CNullGfxSystem>(std::move(config)));
    if (!device->Init(nullptr, 0, D3DDEVTYPE_HAL, 320, 240, compressTextures, false, true, 2)) return nullptr;
    return device;
}

// A whole level as 0xAARRGGBB, rows top-down.
inline std::vector<uint32_t> LevelArgb(IGfxTexture* texture, uint32_t level)
{
    GfxSurfaceDesc desc;
    texture->GetLevelDesc(level, &desc);
    std::vector<uint32_t> argb(size_t(desc.Width) * desc.Height);
    GfxLockedRect locked;
    if (GfxFailed(texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY))) return {};
    GfxDecodeLevel(desc.Format, static_cast<const uint8_t*>(locked.pBits), uint32_t(locked.Pitch), desc.Width,
                   desc.Height, argb.data());
    texture->UnlockRect(level);
    return argb;
}

// Level texel as 0xAARRGGBB.
inline uint32_t Texel(IGfxTexture* texture, uint32_t level, uint32_t x, uint32_t y)
{
    GfxSurfaceDesc desc;
    texture->GetLevelDesc(level, &desc);
    GfxLockedRect locked;
    if (GfxFailed(texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY))) return 0xDEADBEEFu;
    std::vector<uint32_t> argb(size_t(desc.Width) * desc.Height);
    GfxDecodeLevel(desc.Format, static_cast<const uint8_t*>(locked.pBits), uint32_t(locked.Pitch), desc.Width,
                   desc.Height, argb.data());
    texture->UnlockRect(level);
    return argb[size_t(y) * desc.Width + x];
}

inline uint32_t RawTexel(IGfxTexture* texture, uint32_t level, uint32_t x, uint32_t y)
{
    GfxSurfaceDesc desc;
    texture->GetLevelDesc(level, &desc);
    const uint32_t bytes = uint32_t(GfxFormatBits(desc.Format) / 8);
    GfxLockedRect locked;
    if (GfxFailed(texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY))) return 0xDEADBEEFu;
    const uint8_t* p = static_cast<const uint8_t*>(locked.pBits) + size_t(y) * size_t(locked.Pitch) + x * bytes;
    uint32_t v = 0;
    for (uint32_t i = 0; i < bytes; ++i) v |= uint32_t(p[i]) << (8 * i);
    texture->UnlockRect(level);
    return v;
}

} // namespace texturetest
