#pragma once
// CPropertyDiving: a unit in the water dives: it sinks a quarter cell over five ticks, turns
// translucent and walks on the diving plane until it surfaces or its stamina runs out. The
// plane switch is at once in both directions; only the drawn depth takes its ticks.
#include "behaviours/AnimList.h"
#include "behaviours/Property.h"
#include "core/Fixed.h"

class CPropertyDiving : public CProperty {
public:
    enum EDiveStatus : int32_t { DIVE_SURFACE = 0, DIVE_DOWN = 1, DIVE_GOING_DOWN = 2, DIVE_COMING_UP = 3 };
    // The diving plane's walk flags; the stamina value, used up one unit a tick.
    static constexpr int32_t kDiveWalkFlags = 36;
    static constexpr int32_t kValueStamina = 28;
    // Depth of a diver (Fixed cells, drawn lower) and its step per tick.
    static constexpr Fixed kDiveDepth = -1024;
    static constexpr Fixed kDiveStep = 204;

    explicit CPropertyDiving(CHandle* owner);

    std::string toString() override;
    int32_t HandleMessage(CMessageBlock& msg) override;
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
    bool Abort() override { return true; }
    bool OnOrder(const COrder&) override { return true; }
    void DoGameTick(int32_t ms) override;
    bool SerializeMembers(CTextArchive& archive) override;

    int32_t GetDiveStatus() const { return m_Status; }
    Fixed GetDiveCount() const { return m_DiveCount; }
    int32_t GetDivePlane() const { return m_DivePPHandleNxN; }
    int32_t GetOrigPlane() const { return m_OrigPPHandleNxN; }

private:
    void Dive();
    void GoUp();
    void SetDrawnAlpha(float alpha);

    Fixed m_DiveCount = 0;
    int32_t m_DivePPHandleNxN = 0;
    CAnimList m_DiveStandAnim;
    int32_t m_DiveWalkAnim = 0;
    int32_t m_OrigPPHandleNxN = 0;
    int32_t m_Status = DIVE_SURFACE;
};
