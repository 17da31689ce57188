#pragma once
// Behaviour: special moves (CPropertySpecialMove; the class keeps the name savegames carry).
// The smith's two blows: a sweep that turns once around and strikes up to eight enemy walkers
// close by, one after the other, and a blow at one target paid with extra energy. Each plays its
// move, shows an effect at the hammer and takes a share of the hit points through the target's
// own message. A running move cannot be aborted.
#include "behaviours/AnimList.h"
#include "behaviours/Property.h"

class CPropertySpecialMove : public CProperty {
public:
    explicit CPropertySpecialMove(CHandle* owner) : CProperty(owner) {}
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
    int32_t HandleMessage(CMessageBlock& msg) override;
    bool Abort() override;
    void DoGameTick(int32_t ms) override { ProcessEvents(ms); }
    bool SerializeMembers(CTextArchive& archive) override;
    bool SerializeChecksumMembers(CTextArchive&) override { return true; }

    bool IsTurningAround() const { return m_IsTurnAround; }

private:
    void SweepingBlow(int32_t animIndex);
    void BuildingBlow(int32_t animIndex, HID target, int32_t cost);
    void Hit(HID target, int32_t percent);
    void End();
    void StartMove(const char* effect);

    CAnimList m_SpecialMoveAnims;
    bool m_IsTurnAround = false;
    int32_t m_EffectID = -1;
};
