#pragma once
// IModelDevice: what models and their instances ask of the graphics device — textures for their
// materials, vertex buffers for their meshes, the device's world transform and the mouse ray.
// The render device answers it; models loaded without one (a headless game, a tool) keep their
// geometry, animations and dummies and have no textures or buffers. Through this interface the
// models link without the device, so the simulation's tools and tests load them too.
//
// Threads: as the model manager's callers (textures and buffers also from the preloader
// thread, under ModelResourceLock).
#include <cstdint>
#include <mutex>
#include <string>

#include "engine/maths/Matrix4.h"
#include "engine/maths/Vector3.h"

class IGfxDevice;
class IGfxVertexBuffer;
struct TextureEntry;

class IModelDevice {
public:
    virtual ~IModelDevice() = default;

    // The device behind, null while it is not created: then no texture or buffer is made.
    virtual IGfxDevice* GetModelGfxDevice() const = 0;
    // The settings' texture compression, read when a model loads its textures.
    virtual bool CompressesModelTextures() const = 0;
    // One reference of the texture cache's entry; UnloadModelTexture gives it back.
    virtual TextureEntry* LoadModelTexture(const std::string& path, bool compressed, int32_t levels,
                                           int32_t mipShift) = 0;
    virtual void UnloadModelTexture(const std::string& path) = 0;
    // True when the buffer was made; the caller holds ModelResourceLock.
    virtual bool CreateModelVertexBuffer(IGfxVertexBuffer*& out, uint32_t length, uint32_t usage, uint32_t pool) = 0;
    virtual std::recursive_mutex& ModelResourceLock() = 0;
    virtual Matrix4 GetModelWorldTransform() = 0;
    // The far end of the ray through a screen point from the camera, length units away.
    virtual Vector3 ModelScreenRay(float x, float y, float length) = 0;
};
