#pragma once
// CPropertyGhost: the ghost itself fades in with an appear effect, sucks hit points from a target
// (5 per attack, paid with 5 of its own, a suction effect between the target and its mouth) and
// fades out and dies when told to or when its own hit points run low.
#include "behaviours/Property.h"
#include "core/Fixed.h"

#include <string>

class CPropertyGhost : public CProperty {
public:
    static constexpr int32_t GHOST_IDLE = 0, GHOST_APPEARING = 1, GHOST_FADING = 2, GHOST_SUCKING = 3;
    static constexpr int32_t SUCK_POINTS = 5;

    explicit CPropertyGhost(CHandle* owner) : CProperty(owner) {}
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
    std::string toString() override { return "CPropertyGhost"; }
    int32_t HandleMessage(CMessageBlock& msg) override;
    bool OnOrder(const COrder& order) override;
    void DoGameTick(int32_t ms) override;
    bool SerializeMembers(CTextArchive& archive) override;
    bool SerializeChecksumMembers(CTextArchive&) override { return true; }

    int32_t GetStatus() const { return m_Status; }
    float GetAlpha() const { return m_Alpha; }
    HID GetTarget() const { return m_TargetHID; }

private:
    void Appear();
    void FadeOut();
    void StopSuck();
    void SuckOnce();

    int32_t m_FadePos = 0;
    Fixed m_FadeStep = 0;
    int32_t m_Status = GHOST_IDLE;
    float m_AlphaStep = 0.03f;
    float m_Alpha = 1.0f;
    HID m_TargetHID = -1;
    std::string m_AppearEffectName;
    std::string m_DisappearEffectName;
    std::string m_SuckEffectName;
    std::string m_SuckEffectDummy;
    int32_t m_AppearEffectID = -1;
    int32_t m_DisappearEffectID = -1;
    int32_t m_SuckEffectID = -1;
    int32_t m_AppearAnim = 0;
};
