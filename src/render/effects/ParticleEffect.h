#pragma once
// The particle emitter part of an effect: a pool of 100 particles that are born at the
// emitter, fly, swirl or head for the move target, and change colour, alpha and size along
// their key sets. The pool is written into one vertex array per frame and drawn in one call.
#include "render/effects/Effect.h"
#include "engine/device/RenderDevice.h"

#include <array>

struct TextureEntry;

class CParticleEffectTemplate : public CSubEffectTemplate {
public:
    explicit CParticleEffectTemplate(CEffectTemplate* owner);
    ~CParticleEffectTemplate() override;
    void SetLife(float life);
    void SetTexture(const std::string& name);
    void ComputeAllSteps();
    // SIZE scaled by f (width and height only where they are in use), capped at 255.
    void ScaleBy(float f);

    int32_t BlendAlpha = 0;
    std::string TextureName;
    TextureEntry* Texture = nullptr;
    int32_t Loop = 1;
    float Start = 0.0f, Duration = 1.0f;
    int32_t Burst = 0;
    float BurstDelay = 1.0f;
    Vector3 Pos;
    int32_t Emit = 10;
    float Spread = 0.0f;
    Vector3 Gravity;
    float Yaw = 0.0f, YawVar = 0.0f, Pitch = 1.5707964f, PitchVar = 0.0f, Speed = 100.0f, Accel = 1.0f, Attract = 0.0f;
    int32_t AttractAxis[3] = {0, 0, 0};
    ColourKeys Colour;
    ScalarKeys Alpha, Size, Width, Height;
    float Spin = 0.0f, SpinRate = 0.0f, Life = 2.0f, RotY = 0.0f, SwirlRate = 0.0f;
    int32_t EmitterType = 1;
    float EmitterRadius = 0.0f;
    int32_t MoveWithObject = 0, LockDirection = 0;
};

struct Particle {
    Particle* Prev = nullptr;
    Particle* Next = nullptr;
    bool Alive = false;
    Vector3 Position, Velocity;
    float Age = 0.0f, Life = 0.0f;
    ColourKeys ColourSet;
    ScalarKeys AlphaSet, SizeSet, WidthSet, HeightSet;
    EffectKeyCursor<3> Colour;
    EffectKeyCursor<1> Alpha, Size, Width, Height;
    float Rotation = 0.0f, RotationSpeed = 0.0f;
    Vector3 Acceleration, StartVelocity, StartPosition;
    float SwirlAngle = 0.0f, SwirlSpeed = 0.0f;
    Vector3 SwirlOffset, SwirlCentre, Gravity;
    // Width and height apart from the size: any of them differs from the "unused" 5.0.
    bool UsesWidthHeight() const;
};

class CParticleEffect : public CSubEffect {
public:
    static constexpr int32_t POOL_SIZE = 100;

    CParticleEffect(CEffect* effect, CParticleEffectTemplate* tmpl);
    void CopyFromTemplate();
    void Start(int32_t startMs) override;
    int32_t Stop() override;
    int32_t GetActiveCount() const override { return m_LiveCount; }
    void ApplyScale(float f) override;
    void ApplyTemplateScale(float f) override;
    void Update(float t) override;
    void Render() override;
    bool Parse(const PefLineSource& nextLine) override;
    bool Write(std::string& out) const override;
    void SetLife(float life);

    // The vertices of the live particles (six per particle), as Render draws them; the count.
    int32_t FillVertices(ColouredVertex* out) const;
    const Particle* GetHead() const { return m_Head; }
    CParticleEffectTemplate& Tmpl() const { return *static_cast<CParticleEffectTemplate*>(m_Template); }
    // The running copy that scaling and the move target change.
    const CParticleEffectTemplate& Running() const { return m_Running; }

private:
    void SpawnParticle(Particle& p);
    bool MoveParticle(Particle& p, float dt);
    void KillParticle(Particle* p);
    void ReviveParticle(Particle* p);
    void Unlink(Particle* p);
    void RenderOriented();

    std::array<Particle, POOL_SIZE> m_Pool;
    Particle* m_Head = nullptr;
    Particle* m_Tail = nullptr;
    std::vector<ColouredVertex> m_Vertices;
    int32_t m_LiveCount = 0;
    float m_Elapsed = 0.0f, m_LastTime = 0.0f, m_LastBurst = 0.0f, m_Carry = 0.0f;
    bool m_FirstEmission = true;
    // Only the moving values are used from this copy.
    CParticleEffectTemplate m_Running;
};
