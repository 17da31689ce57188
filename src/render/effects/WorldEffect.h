#pragma once
// The drawing side of a world effect object: the render passes it draws in, its visibility,
// and the soft end (Stop). The presentation keeps these objects in its own list
// (CWorldEffectList), ticked on the frame clock, so that showing effects never touches the
// simulation.
#include "world/WorldParticleList.h"

#include <cstdint>

class CTextArchive;

// Tick results.
enum EWorldEffectTick : int32_t {
    WORLDEFFECT_KEEP = 0,
    WORLDEFFECT_REMOVE = 1,
    WORLDEFFECT_DRAW = 2,
};

// World render passes.
enum EWorldEffectPass : int32_t {
    WORLDEFFECT_PASS_EFFECTS = 1,    // after the water surface
    WORLDEFFECT_PASS_UNDERWATER = 2, // before the water surface
    WORLDEFFECT_PASS_GROUND = 4,     // right after the terrain: marks on the ground
};

// The world effect list steps its objects once per this many ms of frame time.
inline constexpr int32_t WORLD_EFFECT_STEP_MS = 100;

class CWorldEffect : public CWorldParticle {
public:
    virtual bool IsVisible() { return true; }
    virtual int32_t GetRenderPasses() const { return WORLDEFFECT_PASS_EFFECTS; }
    virtual void Stop() {}
    virtual void SetScale(float) {}
    virtual void SetPosition(float, float, float) {}
    virtual void Render() {}
    // EWorldEffectTick bits; once per 100 ms step.
    virtual int32_t TickFlags() = 0;

    bool Serialize(CTextArchive&) override { return true; }
    // The list asks TickFlags; this form answers "still running".
    bool Tick() override { return !(TickFlags() & WORLDEFFECT_REMOVE); }
    void UpdateFrame(int32_t) override {}
};
