#pragma once
// Behaviour: the life of an animal. A wild one (neutral list) may attack, flee from armed units
// that come near or roam around its home; a conjured one fades in and, when its conjurer dies,
// fades out and goes. Every chance comes from the game's sequence so that all machines agree.
#include "behaviours/Property.h"
#include "core/Point3D.h"

#include <string>
#include <vector>

class CPropertyAnimal : public CProperty {
public:
    explicit CPropertyAnimal(CHandle* owner) : CProperty(owner) {}
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
    int32_t HandleMessage(CMessageBlock& msg) override;
    void DoGameTick(int32_t ms) override;
    std::string toString() override;
    bool SerializeMembers(CTextArchive& archive) override;
    bool SerializeChecksumMembers(CTextArchive&) override { return true; }
    int32_t GetChecksum() override { return 0; }

    // Up to 30 points around from, distance apart, starting at angle a and turning by
    // +0.25, -0.5, +0.75, ... degrees, until one lies on the map in the owner's own path
    // region; false (out = the last) when none does.
    // tried: every candidate looked at, in order (for the debug display).
    bool FindPlace(const CPoint2D& from, Fixed distance, Fixed angle, CPoint2D& out,
                   std::vector<CPoint2D>* tried = nullptr) const;
    // The angle of candidate i (0-based) of a search starting at start.
    static Fixed CandidateAngle(Fixed start, int32_t i);

    bool IsAggressive() const { return m_IsAggressive; }
    bool IsShy() const { return m_IsShy; }
    bool IsRoamer() const { return m_IsRoamer; }
    bool IsRoaming() const { return m_Roaming; }
    bool IsEscaping() const { return m_Escaping; }
    bool IsUnderwater() const { return m_IsUnderwater; }
    float GetAlpha() const { return m_Alpha; }
    const CPoint3D& GetHome() const { return m_Home; }

    static constexpr int32_t kCandidates = 30;

private:
    bool RoamsInTheWild() const;
    void StopRoaming();
    void Fade(bool in);
    void Tame();
    void CheckThreat();
    void EscapeDone();
    void Roam();
    void RoamDone();
    void NextRoam();
    void NextLook();

    std::string m_AppearEffectName[3];
    std::string m_DisapearEffectName[3];
    int32_t m_Type = 0;
    float m_Alpha = 1.0f;
    float m_AlphaSpeed = 0.0f;
    bool m_IsAggressive = false;
    bool m_IsShy = false;
    bool m_Escaping = false;
    bool m_Roaming = false;
    bool m_IsRoamer = false;
    bool m_IsUnderwater = false;
    CPoint3D m_Home;
};
