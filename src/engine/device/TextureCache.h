#pragma once
// The render device's texture cache: every texture the program draws with is asked for by
// file name here and handed out as a shared TextureEntry.
//
// Keys are the file names lower-cased (A-Z and the umlauts); nothing else is normalised.
// The first request for a key decides format, level count, scale and compression; later
// requests get that entry. Unnamed textures are registered as "emptytexture:%08X".
//
// Threads: the main thread and the model loader threads call GetTexture*. A load runs on
// the calling thread under the device's texture lock from the lookup to the insertion: the
// file is read and decoded, the managed texture is created and filled through its CPU copy,
// and only then does the entry become visible. The graphics device uploads a texture's CPU
// copy on the main thread when the texture is first drawn, so a loader thread never touches
// the drawing context. Reference counts and both maps change only under the lock. The
// image-surface cache (mouse cursors) is main-thread only.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/device/TextureEntry.h"
#include "platform/GfxPtr.h"
#include "platform/GraphicsDevice.h"

class CRenderDevice;

// Copied from the setting "CompressedTextures" when the main control and each game engine
// are created; the model, font and effect loaders pass it as GetTexture's compress flag.
extern std::atomic<bool> TextureCompressionSwitch;

struct ImageSurfaceEntry {
    std::string name;
    CGfxPtr<IGfxSurface> surface;
};

class CTextureCache {
public:
    explicit CTextureCache(CRenderDevice& device);
    ~CTextureCache();
    CTextureCache(const CTextureCache&) = delete;
    CTextureCache& operator=(const CTextureCache&) = delete;

    // A counted reference to the entry of `name`, loaded on first use with the device's
    // default texture format; null (with a log line) when the file cannot be loaded. A
    // failed load is not remembered: the next request tries the file again.
    TextureEntry* GetTexture(const std::string& name, bool compress, int32_t levels, int32_t mipShift);
    TextureEntry* GetTextureWithFormat(const std::string& name, GfxFormat format, bool compress, int32_t levels,
                                       int32_t mipShift);
    // A registered texture with undefined contents, holding one reference.
    TextureEntry* CreateEmptyTexture(uint32_t width, uint32_t height, int32_t levels);
    TextureEntry* CreateEmptyTextureWithFormat(uint32_t width, uint32_t height, int32_t levels, GfxFormat format);

    // Gives back one reference; the last one removes the entry and releases its texture.
    // The name is looked up lower-cased first, then as written (the unnamed textures carry
    // upper-case digits). Nothing happens for a name that is not cached.
    void UnloadTexture(const std::string& name);
    // The same through the entry; clears the caller's pointer. An entry that is no longer
    // cached (freed by UnloadAllTextures) is only forgotten.
    void ReleaseTexture(TextureEntry*& entry);
    // Shutdown: frees every entry whatever its count.
    void UnloadAllTextures();

    // Loads one file into a new texture without touching the cache. The picture codec is
    // chosen by ".bmp", ".tga" or ".jpg" in the name (case-sensitive, first found wins).
    bool LoadTextureFile(IGfxTexture*& out, int32_t levels, GfxFormat format, const std::string& name,
                         int32_t mipShift);
    // Replaces the texture by one of the same size and levels in `format`; on failure the
    // old texture stays and the result is false.
    bool CompressTexture(IGfxTexture*& texture, GfxFormat format);

    // Image surfaces, keyed by the name exactly as written. Format GFX_BACKBUFFER_FORMAT
    // takes the back buffer's.
    static constexpr GfxFormat GFX_BACKBUFFER_FORMAT = 0xFFFFFFFFu;
    ImageSurfaceEntry* GetImageSurface(const std::string& name, GfxFormat format);
    bool LoadImageSurfaceFile(IGfxSurface*& out, const std::string& name, GfxFormat format);
    void UnloadAllImageSurfaces();

    // Inspection (tests, debug overlay).
    size_t GetTextureCount();
    // Every cached texture with its top level's size; wide is true for 32-bit pixels.
    void ForEachTexture(const std::function<void(const std::string& name, uint32_t width, uint32_t height, bool wide)>& visit);
    // Holders of a cached key (as stored); 0 when it is not cached.
    int32_t GetReferenceCount(const std::string& key);
    size_t GetImageSurfaceCount() const { return m_ImageSurfaces.size(); }

private:
    TextureEntry* FindLocked(const std::string& name);
    void FreeEntry(TextureEntry& entry);

    CRenderDevice& m_Device;
    std::map<std::string, std::unique_ptr<TextureEntry>> m_Textures;
    std::map<std::string, std::unique_ptr<ImageSurfaceEntry>> m_ImageSurfaces;
    uint32_t m_EmptyTextureCounter = 0;
};
