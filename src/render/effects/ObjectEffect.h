#pragma once
// The object part of an effect: an animated model drawn at the effect's position and
// rotation with its own blend modes and culling, fading in, holding and fading out (and
// starting over with LOOP_FADING). Every running effect of one file shares the model instance.
#include "render/effects/Effect.h"

class C3DObject;

class CObjectEffectTemplate : public CSubEffectTemplate {
public:
    explicit CObjectEffectTemplate(CEffectTemplate* owner) : CSubEffectTemplate(owner, SUBEFFECT_OBJECT, "object-effect") {}
    // A new name loads the model; none while the model manager has none to give.
    void SetObject(const std::string& name);

    std::string ObjectName;
    C3DObject* Object = nullptr; // the model manager's shared instance
    int32_t AnimGuid = -1;
    Vector3 Position, Rotation;
    int32_t Culling = 1, SrcBlend = 5, DestBlend = 6;
    int32_t FadeIn = 0, FadeOut = 0, LoopFading = 0;
    int32_t FadeInMs = 0, DurationMs = 0, FadeOutMs = 0;
    int32_t Movement = 128;
};

class CObjectEffect : public CSubEffect {
public:
    // Not exactly 1: the model treats full opacity differently from any other factor.
    static constexpr float FULL_FADE = 0.999999f;

    CObjectEffect(CEffect* effect, CObjectEffectTemplate* tmpl) : CSubEffect(effect, tmpl, SUBEFFECT_OBJECT) {}
    void Start(int32_t startMs) override;
    int32_t Stop() override;
    int32_t GetActiveCount() const override { return m_Active ? 1 : 0; }
    void Update(float t) override;
    void Render() override;
    bool Parse(const PefLineSource& nextLine) override;
    bool Write(std::string& out) const override;

    float GetFade() const { return m_Fade; }
    CObjectEffectTemplate& Tmpl() const { return *static_cast<CObjectEffectTemplate*>(m_Template); }

private:
    float m_Elapsed = 0.0f, m_LastTime = 0.0f, m_Fade = 0.0f;
};
