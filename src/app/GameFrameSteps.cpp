/*
 * Runs the shadow passes a quality setting asks for and picks the frame's clear colour from the
 * game's camera. Neither function keeps state between frames.
 */
#include "app/GameFrameSteps.h"

#include "engine/device/RenderDevice.h"
#include "game/GameEngine.h"
#include "input/KVTCamera.h"

namespace {
// From this "ShadowQuality" on, objects render shadow textures.
constexpr int32_t kTextureShadowQuality = 2;
constexpr uint32_t kNoFogClearColour = 0;
}  // namespace

void RunGameShadowPasses(CGameEngine& game, CRenderDevice& device, int32_t shadowQuality, bool drawScene)
{
    if (shadowQuality < kTextureShadowQuality) {
        game.RenderSimpleShadows();
        return;
    }
    IGfxDevice* d = device.GetD3DDevice();
    IGfxSurface* target = nullptr;
    IGfxSurface* depth = nullptr;
    if (d) {
        // Both getters hand out counted references, which is why each surface is released once the
        // device has it back.
        d->GetRenderTarget(&target);
        d->GetDepthStencilSurface(&depth);
    }
    if (drawScene)
        game.RenderShadowTexture();
    if (d)
        d->SetRenderTarget(target, depth);
    if (target)
        target->Release();
    if (depth)
        depth->Release();
}

uint32_t GameFrameClearColour(const CGameEngine* game, bool enableFog)
{
    if (!enableFog || !game)
        return kNoFogClearColour;
    // The cast gives null for a missing camera and for another camera type alike, so both clear to
    // black.
    const auto* camera = dynamic_cast<const CKVTCamera*>(game->GetCamera());
    return camera ? camera->m_FogColor : kNoFogClearColour;
}
