/*
 * Loads picture files into device textures and image surfaces and shares the results by name. A
 * texture request looks up the lower-cased name under the device's texture lock; on a miss it
 * decodes the file, creates and fills a texture, converts it to the compressed format if wanted,
 * and only then inserts the entry. Textures are counted, so a successful request needs one
 * matching UnloadTexture or ReleaseTexture, while image surfaces carry no count and stay until
 * they are all unloaded together. The maps own the entries; callers get bare pointers to them.
 */
#include "engine/device/TextureCache.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>

#include "core/Logger.h"
#include "core/PathFunctions.h"
#include "engine/images/BmpImage.h"
#include "engine/images/JpegImage.h"
#include "engine/device/RenderDevice.h"
#include "engine/device/TextureConversion.h"
#include "engine/device/TexturePixels.h"
#include "engine/images/TgaImage.h"

// The cache itself does not read this switch: a texture is compressed only if the compress
// argument and the device's own compression setting are both true.
std::atomic<bool> TextureCompressionSwitch{false};

namespace {

// One decoded picture of whichever codec the name asks for.
class CPictureFile {
public:
    // False without reading anything when the name carries none of the known extensions.
    bool Load(const std::string& name, bool& knownExtension)
    {
        // Set before decoding, so that after a false result the caller can tell a file that failed
        // to load from a name without a usable extension and log the right message.
        knownExtension = true;
        switch (ImageFileTypeOf(name)) {
        case ImageFileType::Bmp: return LoadAs<CBmpImage>(name);
        case ImageFileType::Tga: return LoadAs<CTgaImage>(name);
        case ImageFileType::Jpeg: return LoadAs<CJpegImage>(name);
        case ImageFileType::Unknown: break;
        }
        knownExtension = false;
        return false;
    }
    const TexturePicture& Picture() const { return m_Picture; }

private:
    template <class Image>
    bool LoadAs(const std::string& name)
    {
        auto image = std::make_unique<Image>();
        if (!image->Load(name)) return false;
        m_Picture = PictureOf(*image);
        // The decoded image is kept alive beside its picture. Moving the unique_ptr leaves the
        // image at the same address, so a pixel pointer into it stays valid.
        m_Image = std::move(image);
        return m_Picture.pixels != nullptr;
    }

    std::unique_ptr<CImageFile> m_Image;
    TexturePicture m_Picture;
};

} // namespace

CTextureCache::CTextureCache(CRenderDevice& device) : m_Device(device) {}

// The unloading still uses the device and its texture lock. Both outlive the cache because the
// render device declares its cache pointer after them, and members are destroyed in reverse order.
CTextureCache::~CTextureCache()
{
    UnloadAllTextures();
    UnloadAllImageSurfaces();
}

TextureEntry* CTextureCache::GetTexture(const std::string& name, bool compress, int32_t levels, int32_t mipShift)
{
    return GetTextureWithFormat(name, m_Device.m_DefaultTextureFormat, compress, levels, mipShift);
}

TextureEntry* CTextureCache::GetTextureWithFormat(const std::string& name, GfxFormat format, bool compress,
                                                  int32_t levels, int32_t mipShift)
{
    if (name.empty()) return nullptr;
    std::string key = name;
    // The lower-cased key is also the file name passed to the loader, so "Wall.TGA" is opened as
    // "wall.tga" and passes the case-sensitive extension test.
    MakeLowerUmlaut(key);

    // The mutex has to be recursive: LoadTextureFile and CompressTexture lock it again on the same
    // thread.
    std::lock_guard<std::recursive_mutex> lock(m_Device.m_TextureLock);
    auto found = m_Textures.find(key);
    if (found != m_Textures.end()) {
        ++found->second->references;
        return found->second.get();
    }
    auto entry = std::make_unique<TextureEntry>();
    entry->name = key;
    entry->levels = levels;
    entry->format = format;
    if (!LoadTextureFile(entry->texture, levels, format, key, mipShift)) return nullptr;
    if (m_Device.IsTextureCompressionEnabled() && compress) {
        // A failed conversion is no failed request: the uncompressed texture is still in the entry
        // and gets cached.
        if (CompressTexture(entry->texture, m_Device.m_CompressedTextureFormat)) entry->recompressed = true;
        else Logger().Warning("Textur %s konnte nicht komprimiert werden\n", key.c_str());
    }
    entry->references = 1;
    // Taken before the move empties the unique_ptr. The entry keeps its address while the map
    // grows, so this pointer holds until the entry is erased.
    TextureEntry* result = entry.get();
    m_Textures[key] = std::move(entry);
    return result;
}

TextureEntry* CTextureCache::CreateEmptyTexture(uint32_t width, uint32_t height, int32_t levels)
{
    return CreateEmptyTextureWithFormat(width, height, levels, m_Device.m_DefaultTextureFormat);
}

TextureEntry* CTextureCache::CreateEmptyTextureWithFormat(uint32_t width, uint32_t height, int32_t levels,
                                                          GfxFormat format)
{
    // The lock is held throughout so that two threads cannot take the same counter value.
    std::lock_guard<std::recursive_mutex> lock(m_Device.m_TextureLock);
    // 22 characters are needed: 13 for the prefix, 8 hex digits and the terminator. Counter 10
    // gives "emptytexture:0000000A".
    char name[32];
    std::snprintf(name, sizeof name, "emptytexture:%08X", m_EmptyTextureCounter);
    auto entry = std::make_unique<TextureEntry>();
    entry->name = name;
    entry->levels = levels;
    entry->format = format;
    // Tested first because a negative count would turn into a huge unsigned one in the call.
    if (levels < 0 ||
        GfxFailed(m_Device.CreateTexture(entry->texture, width, height, uint32_t(levels), format))) {
        Logger().Warning("Leere Textur %ux%u (Format %u) konnte nicht erzeugt werden\n", width, height, format);
        return nullptr;
    }
    entry->references = 1;
    // Counted up only on success, so a failed creation leaves its number for the next attempt.
    ++m_EmptyTextureCounter;
    TextureEntry* result = entry.get();
    m_Textures[result->name] = std::move(entry);
    return result;
}

// The caller must hold the texture lock for as long as it uses the result, since another thread
// could otherwise erase the entry.
TextureEntry* CTextureCache::FindLocked(const std::string& name)
{
    std::string key = name;
    MakeLowerUmlaut(key);
    auto found = m_Textures.find(key);
    // Needed for names such as "emptytexture:0000000A", whose lower-cased form ends in "a" and
    // misses the stored key.
    if (found == m_Textures.end()) found = m_Textures.find(name);
    return found == m_Textures.end() ? nullptr : found->second.get();
}

// Gives up only the texture. The caller holds the lock and removes the entry from the map
// afterwards.
void CTextureCache::FreeEntry(TextureEntry& entry) { m_Device.DestroyTexture(entry.texture); }

void CTextureCache::UnloadTexture(const std::string& name)
{
    std::lock_guard<std::recursive_mutex> lock(m_Device.m_TextureLock);
    TextureEntry* entry = FindLocked(name);
    if (!entry || --entry->references > 0) return;
    FreeEntry(*entry);
    // Erases by the entry's stored name, which equals its key; the caller's spelling may differ in
    // case.
    m_Textures.erase(entry->name);
}

void CTextureCache::ReleaseTexture(TextureEntry*& entry)
{
    if (!entry) return;
    {
        std::lock_guard<std::recursive_mutex> lock(m_Device.m_TextureLock);
        // Found by address, not through the entry: after UnloadAllTextures a late holder's
        // pointer is stale and must not be read.
        auto found = std::find_if(m_Textures.begin(), m_Textures.end(),
                                  [entry](const auto& item) { return item.second.get() == entry; });
        if (found != m_Textures.end() && --entry->references <= 0) {
            FreeEntry(*entry);
            m_Textures.erase(found);
        }
    }
    entry = nullptr;
}

void CTextureCache::UnloadAllTextures()
{
    std::lock_guard<std::recursive_mutex> lock(m_Device.m_TextureLock);
    for (auto& [key, entry] : m_Textures) FreeEntry(*entry);
    m_Textures.clear();
}

bool CTextureCache::LoadTextureFile(IGfxTexture*& out, int32_t levels, GfxFormat format, const std::string& name,
                                    int32_t mipShift)
{
    out = nullptr;
    // Serialised with the loader threads: texture creation and the texture-memory sum.
    std::lock_guard<std::recursive_mutex> lock(m_Device.m_TextureLock);
    // The upper bound keeps the shifts below within the width of a 32-bit value, where a larger
    // shift would be undefined.
    if (levels < 0 || mipShift < 0 || mipShift > 30) {
        Logger().Warning("Textur %s: ung\xfcltige Anforderung (%d Stufen, Verkleinerung %d)\n", name.c_str(), levels,
                         mipShift);
        return false;
    }
    CPictureFile file;
    bool knownExtension = false;
    if (!file.Load(name, knownExtension)) {
        if (knownExtension) Logger().Warning("Textur %s konnte nicht geladen werden\n", name.c_str());
        else Logger().Warning("Textur %s: unbekanntes Bildformat\n", name.c_str());
        return false;
    }
    const TexturePicture& picture = file.Picture();
    // Each step of mipShift halves both sides: a 256x128 picture with mipShift 2 gives a 64x32
    // texture. The picture itself stays at full size and is passed whole to the copy.
    const uint32_t width = uint32_t(picture.width) >> mipShift;
    const uint32_t height = uint32_t(picture.height) >> mipShift;
    IGfxTexture* texture = nullptr;
    if (GfxFailed(m_Device.CreateTexture(texture, width, height, uint32_t(levels), format))) {
        Logger().Warning("Textur %s: Erzeugen (%ux%u, Format %u) fehlgeschlagen\n", name.c_str(), width, height, format);
        return false;
    }
    // The texture stays in a local variable until it is filled, so on failure it is destroyed here
    // and the caller sees null.
    if (!CopyPictureToTexture(picture, texture)) {
        Logger().Warning("Textur %s: Bildpunkte konnten nicht kopiert werden\n", name.c_str());
        m_Device.DestroyTexture(texture);
        return false;
    }
    out = texture;
    return true;
}

bool CTextureCache::CompressTexture(IGfxTexture*& texture, GfxFormat format)
{
    if (!texture) return false;
    std::lock_guard<std::recursive_mutex> lock(m_Device.m_TextureLock);
    GfxSurfaceDesc desc;
    if (GfxFailed(texture->GetLevelDesc(0, &desc))) return false;
    const uint32_t levels = texture->GetLevelCount();
    IGfxTexture* converted = nullptr;
    // Size and level count match the source, so the loop can convert level by level with the same
    // index.
    if (GfxFailed(m_Device.CreateTexture(converted, desc.Width, desc.Height, levels, format))) return false;
    for (uint32_t level = 0; level < levels; ++level) {
        if (!ConvertTextureLevel(texture, converted, level)) {
            m_Device.DestroyTexture(converted);
            return false;
        }
    }
    // The old texture goes only after every level has been converted; until then a failure can
    // return with the caller's texture untouched. Both textures exist side by side for that time.
    m_Device.DestroyTexture(texture);
    texture = converted;
    return true;
}

// The format is not part of the key: a second request for the same name gets the first surface,
// whatever format it asks for. A failed load caches nothing.
ImageSurfaceEntry* CTextureCache::GetImageSurface(const std::string& name, GfxFormat format)
{
    auto found = m_ImageSurfaces.find(name);
    if (found != m_ImageSurfaces.end()) return found->second.get();
    auto record = std::make_unique<ImageSurfaceEntry>();
    record->name = name;
    IGfxSurface* surface = nullptr;
    if (!LoadImageSurfaceFile(surface, name, format)) return nullptr;
    record->surface.reset(surface);
    ImageSurfaceEntry* result = record.get();
    m_ImageSurfaces[name] = std::move(record);
    return result;
}

bool CTextureCache::LoadImageSurfaceFile(IGfxSurface*& out, const std::string& name, GfxFormat format)
{
    out = nullptr;
    CPictureFile file;
    bool knownExtension = false;
    if (!file.Load(name, knownExtension)) {
        if (knownExtension) Logger().Warning("Bild %s konnte nicht geladen werden\n", name.c_str());
        else Logger().Warning("Bild %s: unbekanntes Bildformat\n", name.c_str());
        return false;
    }
    if (format == GFX_BACKBUFFER_FORMAT) format = m_Device.GetBackBufferFormat();
    const TexturePicture& picture = file.Picture();
    IGfxSurface* created = nullptr;
    if (GfxFailed(m_Device.CreateImageSurface(created, uint32_t(picture.width), uint32_t(picture.height), format))) {
        Logger().Warning("Bild %s: Bildfl\xe4""che konnte nicht erzeugt werden\n", name.c_str());
        return false;
    }
    // Owns the new surface from here on, so the early return releases it; release() below hands
    // the ownership to the caller.
    CGfxPtr<IGfxSurface> surface(created);
    if (!CopyPictureToSurface(picture, surface)) {
        Logger().Warning("Bild %s: Bildpunkte konnten nicht kopiert werden\n", name.c_str());
        return false;
    }
    out = surface.release();
    return true;
}

void CTextureCache::UnloadAllImageSurfaces()
{
    // Pointers returned earlier by GetImageSurface dangle after this.
    m_ImageSurfaces.clear();
}

size_t CTextureCache::GetTextureCount()
{
    std::lock_guard<std::recursive_mutex> lock(m_Device.m_TextureLock);
    return m_Textures.size();
}

void CTextureCache::ForEachTexture(
    const std::function<void(const std::string& name, uint32_t width, uint32_t height, bool wide)>& visit)
{
    // The callback runs with the lock held, so a slow one holds up the loader threads. It must not
    // unload textures: the recursive lock would let it through, and erasing the current entry
    // breaks the loop.
    std::lock_guard<std::recursive_mutex> lock(m_Device.m_TextureLock);
    for (const auto& [key, entry] : m_Textures) {
        // An entry without a texture is reported as 0x0.
        uint32_t width = 0, height = 0;
        if (entry->texture)
            m_Device.GetTextureSize(0, entry->texture, width, height);
        visit(entry->name, width, height, entry->format == D3DFMT_A8R8G8B8);
    }
}

int32_t CTextureCache::GetReferenceCount(const std::string& key)
{
    std::lock_guard<std::recursive_mutex> lock(m_Device.m_TextureLock);
    // Compared exactly, without lower-casing: for a texture cached as "wall.tga", asking for
    // "Wall.tga" returns 0.
    auto found = m_Textures.find(key);
    return found == m_Textures.end() ? 0 : found->second->references;
}

CTextureCache& CRenderDevice::GetTextureCache()
{
    // Keeps two threads that ask for the cache at the same moment from each creating one.
    std::lock_guard<std::recursive_mutex> lock(m_TextureLock);
    if (!m_pTextureCache)
        m_pTextureCache = std::make_unique<CTextureCache>(*this);
    return *m_pTextureCache;
}
