#pragma once
// CPropertyNatur: a decoration the level places (rocks, bushes, plants): its footprint on the
// grid and the roles its match bits give it: an animation from the start, a view that keeps
// the land around it visible to everyone, a flag that the units standing nearest take, and a
// plague source that lets a cloud go every five seconds.
//
// Threads: game thread only.
#include "behaviours/Property.h"

class CPropertyNatur : public CProperty {
public:
    // Match codes of the roles.
    static constexpr int32_t kAnimatedCode = 0x0105;
    static constexpr int32_t kViewSourceCode = 0x0205;
    static constexpr int32_t kFlagCode = 0x0405;
    static constexpr int32_t kPlagueSourceCode = 0x0805;
    static constexpr int32_t kBlockingCode = 0x1005;
    // Colour of a flag nobody holds.
    static constexpr int32_t kUnheldColour = 9;
    static constexpr int32_t kFlagCheckMs = 1000;

    explicit CPropertyNatur(CHandle* owner) : CProperty(owner) {}
    // A removed decoration gives its cell back to the walkers.
    ~CPropertyNatur() override;

    // Only the two members below: the base members are not part of a decoration's record.
    bool Serialize(CTextArchive& archive) override;
    std::string toString() override { return "CPropertyNatur"; }
    int32_t HandleMessage(CMessageBlock& msg) override;
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
    bool Abort() override { return true; }
    bool OnOrder(const COrder&) override { return true; }
    void DoGameTick(int32_t ms) override;

    // The flag check: whoever stands nearest takes a flag its holder does not guard.
    void CheckFlag();
    int32_t GetTimer() const { return m_Timer; }

private:
    // Stands on dry ground and blocks the paths there.
    bool BlocksPathsOnLand() const;

    int32_t m_NaturSize = 0;
    int32_t m_Timer = -1;
};
