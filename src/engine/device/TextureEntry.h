#pragma once
// One cached texture, handed out by the texture cache.
//
// Entries are counted: every GetTexture* and CreateEmptyTexture* hands out one reference,
// and every holder gives its reference back with UnloadTexture (by name) or ReleaseTexture
// (by entry). The entry and its texture live until the last reference is gone, so the GUI
// and a model that share a picture can let go of it in any order. UnloadAllTextures at
// shutdown frees every entry whatever its count.
#include <cstdint>
#include <string>

#include "platform/GraphicsDevice.h"

struct TextureEntry {
    std::string name;             // the cache key
    int32_t levels = 1;           // requested level count (0 = full chain)
    GfxFormat format = D3DFMT_A8R8G8B8;
    bool recompressed = false;    // converted to the compressed format
    IGfxTexture* texture = nullptr;
    int32_t references = 0;       // holders; guarded by the device's texture lock
};
