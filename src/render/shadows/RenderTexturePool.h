#pragma once
// Render-target textures of the shadow textures, by size (16, 32, 64, 128, 256 texels): a frame
// pool handed out in order and taken back as a whole every frame, and long-lived ones kept until
// given back. The targets belong to the device's render-target list, so a device reset restores
// them and raises their generation.
//
// Threads: main thread only.
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

class CRenderDevice;
struct RenderTarget;

class CRenderTexturePool {
public:
    explicit CRenderTexturePool(CRenderDevice* device) : m_pDevice(device) {}
    // The device must outlive the pool.
    ~CRenderTexturePool();
    CRenderTexturePool(const CRenderTexturePool&) = delete;
    CRenderTexturePool& operator=(const CRenderTexturePool&) = delete;

    // The next texture of the frame; false for another size or when none can be made.
    bool GetFrameRenderTexture(RenderTarget*& out, int32_t size);
    // Every frame texture is free again.
    void ResetFrame();
    // A texture kept until FreeStaticTexture: its slot, or -1.
    int32_t AllocStaticTexture(RenderTarget*& out, int32_t size);
    void FreeStaticTexture(int32_t slot, int32_t size);
    // Null for a slot not handed out.
    RenderTarget* GetStaticTexture(int32_t slot, int32_t size) const;
    void GetCounts(int32_t& statics, int32_t& frames) const;

private:
    struct SPool {
        std::vector<RenderTarget*> frame;
        size_t used = 0;
        std::vector<RenderTarget*> statics;
        std::vector<bool> handedOut;
        std::deque<int32_t> free;
    };
    static int SizeIndex(int32_t size);
    RenderTarget* Create(int32_t size);

    CRenderDevice* m_pDevice;
    std::array<SPool, 5> m_Pools;
};
