#pragma once
// Behaviour: a tree. It blocks its cell, holds wood, offers two work positions to wood cutters
// (match bit 0x01 while one is free), sways while standing, falls when its last wood is taken,
// vanishes and grows back to full wood. It is ticked only while it falls or regrows.
#include "behaviours/Property.h"

class CPropertyTree : public CProperty {
public:
    explicit CPropertyTree(CHandle* owner);
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
    void ReadTypeValues(const CValueArray* values) override;
    std::string toString() override;
    int32_t HandleMessage(CMessageBlock& msg) override;
    bool Abort() override { return true; }
    bool OnOrder(const COrder&) override { return true; }
    void DoGameTick(int32_t ms) override;
    void DoFrameTick(int32_t ms) override;
    bool SerializeMembers(CTextArchive& archive) override;
    bool CheckLoaded(const CHandleManager& manager) const override;
    bool SerializeChecksumMembers(CTextArchive& archive) override;

    enum EStatus : int32_t { STANDING = 0, FALLING = 1, REGROWING = 2 };
    int32_t GetTreeStatus() const { return m_Status; }
    bool IsFree() const { return (m_MatchInt & kFreeBit) != 0; }
    static constexpr int32_t kFreeBit = 0x100;

private:
    int32_t GetWood(int32_t amount);
    int32_t RegPos(CMessageBlock& msg);
    int32_t UnregPos(HID hid);
    void GetNearestPos(CMessageBlock& msg) const;
    void BlockCell(bool blocked);

    int32_t m_WaldFlag = 0;
    int32_t m_WaldSize = 0;
    int32_t m_RotCount = 0;
    HID m_RegPos[2] = {HID_INVALID, HID_INVALID};
    int32_t delta = 1;
    int32_t m_Status = STANDING;
    float m_Angle = 0.0f;
    int32_t m_deltaTime = 0;
    bool m_IsTreeBlocked = false;
    int32_t m_FallingDuration = 0;
    int32_t m_TypeMatch = 0;
    // The shown sway, which the frame moves from the saved one (not saved: the saved members
    // are the game step's, the same however many frames were drawn).
    bool m_SwayShown = false;
    int32_t m_ShownRotCount = 0;
    int32_t m_ShownDelta = 1;
};
