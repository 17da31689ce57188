/*
 * Lends square render targets from one pool per size, creating a target only when the pool has
 * none to reuse. Frame targets are taken through a cursor that ResetFrame rewinds, so a pointer
 * from GetFrameRenderTexture is exclusive only until then. Static targets are known by slot, an
 * index valid only together with its size. AllocStaticTexture and FreeStaticTexture move slots
 * between the handed-out flags and the free queue.
 */
#include "render/shadows/RenderTexturePool.h"

#include "core/Logger.h"
#include "engine/device/RenderDevice.h"

CRenderTexturePool::~CRenderTexturePool()
{
    if (!m_pDevice)
        return;
    // Both kinds go back through the device, including static slots still handed out.
    for (SPool& pool : m_Pools) {
        for (RenderTarget*& target : pool.frame)
            m_pDevice->DeleteRenderTarget(target);
        for (RenderTarget*& target : pool.statics)
            m_pDevice->DeleteRenderTarget(target);
    }
}

int CRenderTexturePool::SizeIndex(int32_t size)
{
    switch (size) {
    case 16: return 0;
    case 32: return 1;
    case 64: return 2;
    case 128: return 3;
    case 256: return 4;
    default: return -1;
    }
}

RenderTarget* CRenderTexturePool::Create(int32_t size)
{
    RenderTarget* target = nullptr;
    if (!m_pDevice || !m_pDevice->CreateRenderTarget(target, uint32_t(size), uint32_t(size), D3DFMT_A8R8G8B8))
        return nullptr;
    return target;
}

bool CRenderTexturePool::GetFrameRenderTexture(RenderTarget*& out, int32_t size)
{
    out = nullptr;
    const int index = SizeIndex(size);
    if (index < 0)
        return false;
    SPool& pool = m_Pools[size_t(index)];
    // The cursor equals the list size when every target is in use, so one is appended and taken at
    // once. After a frame with three targets the next three requests create nothing.
    if (pool.used == pool.frame.size()) {
        RenderTarget* target = Create(size);
        if (!target) {
            Logger().Error("Konnte keinen Speicher f\xfcr RenderTexture allocieren\n");
            return false;
        }
        pool.frame.push_back(target);
    }
    out = pool.frame[pool.used++];
    return true;
}

void CRenderTexturePool::ResetFrame()
{
    // Only the cursors move; the targets and their contents stay.
    for (SPool& pool : m_Pools)
        pool.used = 0;
}

int32_t CRenderTexturePool::AllocStaticTexture(RenderTarget*& out, int32_t size)
{
    out = nullptr;
    const int index = SizeIndex(size);
    if (index < 0)
        return -1;
    SPool& pool = m_Pools[size_t(index)];
    int32_t slot = -1;
    // The slot freed longest ago is reused first, with whatever was last drawn into its texture.
    if (!pool.free.empty()) {
        slot = pool.free.front();
        pool.free.pop_front();
    } else {
        RenderTarget* target = Create(size);
        if (!target) {
            Logger().Error("Konnte keinen Speicher f\xfcr StaticTexture allocieren\n");
            return -1;
        }
        slot = int32_t(pool.statics.size());
        pool.statics.push_back(target);
        // Grows in step with statics, so one slot indexes both. Neither list shrinks, which keeps
        // the slots already handed out valid.
        pool.handedOut.push_back(false);
    }
    pool.handedOut[size_t(slot)] = true;
    out = pool.statics[size_t(slot)];
    return slot;
}

void CRenderTexturePool::FreeStaticTexture(int32_t slot, int32_t size)
{
    const int index = SizeIndex(size);
    if (index < 0)
        return;
    SPool& pool = m_Pools[size_t(index)];
    // A slot given back twice would be handed to two holders.
    if (slot < 0 || size_t(slot) >= pool.statics.size() || !pool.handedOut[size_t(slot)])
        return;
    pool.handedOut[size_t(slot)] = false;
    pool.free.push_back(slot);
}

RenderTarget* CRenderTexturePool::GetStaticTexture(int32_t slot, int32_t size) const
{
    const int index = SizeIndex(size);
    if (index < 0)
        return nullptr;
    const SPool& pool = m_Pools[size_t(index)];
    if (slot < 0 || size_t(slot) >= pool.statics.size() || !pool.handedOut[size_t(slot)])
        return nullptr;
    return pool.statics[size_t(slot)];
}

void CRenderTexturePool::GetCounts(int32_t& statics, int32_t& frames) const
{
    statics = frames = 0;
    for (const SPool& pool : m_Pools) {
        // Counts the targets created, whether or not they are in use.
        statics += int32_t(pool.statics.size());
        frames += int32_t(pool.frame.size());
    }
}
