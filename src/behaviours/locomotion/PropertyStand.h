#pragma once
// CPropertyStand: the idle animation of a unit. What the unit does and carries picks it (a
// rider asks its mount, a wood cutter with wood its lumbering behaviour, ...); an idle unit
// without load plays one of its own stand animations and changes to another at random when
// one has played. The tick also sends an idle walker out of a blocked spot.
//
// The random choices never come from the game's generator: animations must not steer the
// simulation. They are saved all the same, so they are made in the game step only, from the
// unit and the game time (CHandle::GetAnimationChance); the behaviour has no frame step.
//
// Threads: game thread only.
#include "behaviours/AnimList.h"
#include "behaviours/Property.h"

class CPropertyStand : public CProperty {
public:
    // Messages of this behaviour beyond those every caller knows.
    static constexpr int32_t kPlayAnimMsg = 0x0502;
    static constexpr int32_t kPlayAnimDoneMsg = 0x0602;
    static constexpr int32_t kShowRandomMsg = 0x0702;
    static constexpr int32_t kNoBlendMsg = 0x0802;
    // Match code: the unit is held at least at the water level.
    static constexpr int32_t kOnWaterCode = 0x0102;

    explicit CPropertyStand(CHandle* owner) : CProperty(owner) {}

    std::string toString() override { return "CPropertyStand"; }
    void ReadTypeValues(const CValueArray* values) override;
    int32_t HandleMessage(CMessageBlock& msg) override;
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
    bool Abort() override { return true; }
    bool OnOrder(const COrder&) override { return true; }
    void DoGameTick(int32_t ms) override;
    bool SerializeMembers(CTextArchive& archive) override;

    // The stand animation for index i as the unit's state and load choose it.
    int32_t GetStandAnim(int32_t index);
    // start -1: the caller asks for no random start time.
    void ShowStandAnim(int32_t index, bool restart, bool forced, int32_t start);

    int32_t GetIterator() const { return m_Iterator; }
    const CAnimList& GetAnimList() const { return m_StandAnim; }

private:
    CAnimList m_StandAnim;
    int32_t m_LastLoadType = -1;
    int32_t m_LastLoad = -1;
    bool m_WasMounted = false;
    int32_t m_Iterator = 0;
    bool m_Blend = true;
};
