#pragma once
// CPropertyEvokeGhost: a ghost summoner walks to the nearest dead body not yet a ghost, pays
// extra energy (its maximum stays lowered until the ghost is gone), plays its raising with a hand
// and a staff effect, flags the body so no other summoner takes it, and raises the ghost there.
#include "behaviours/Property.h"
#include "core/Fixed.h"
#include "core/Point3D.h"

#include <string>

class CPropertyEvokeGhost : public CProperty {
public:
    explicit CPropertyEvokeGhost(CHandle* owner) : CProperty(owner) {}
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
    std::string toString() override { return "CPropertyEvokeGhost"; }
    int32_t HandleMessage(CMessageBlock& msg) override;
    bool OnOrder(const COrder&) override { return true; }
    bool Abort() override;
    void DoGameTick(int32_t ms) override { ProcessEvents(ms); }
    bool SerializeMembers(CTextArchive& archive) override;
    bool SerializeChecksumMembers(CTextArchive&) override { return true; }

    HID GetDeadBody() const { return m_DeadBodyHID; }
    HID GetGhost() const { return m_GhostHID; }

private:
    int32_t Evoke(GUID type);
    int32_t StartEvoking();
    // The ghost rises from the body: an object of the order's type, told to appear, whose
    // death frees the bound energy.
    int32_t CreateGhost();
    void FreeEnergy();

    Fixed m_EvokeRadius = 0;
    CPoint3D m_DeadBodyPos;
    HID m_DeadBodyHID = 0;
    HID m_GhostHID = 0;
    int32_t m_EvokeAnim = 0;
    std::string m_HandEffectName;
    std::string m_StabEffectName;
    std::string m_HandDummyName;
    std::string m_StabDummyName;
    int32_t m_StabEffectID = -1;
    int32_t m_HandEffectID = -1;
    int32_t m_ExtraEnergy = 0;
    int32_t m_SpellGuid = 0;
};
