#pragma once
// Behaviour: a sapper digs a sap underground towards a target (usually a wall piece) and, at
// its end, blows the target and itself up, comes out at the target (a gate opens, locked for a
// minute), or fails. Underground it moves on at the speed of its type, leaves a marker every
// 1000 units of sap, and at each marker the target's owner may discover it, if it owns the
// nation's listening post: the sap then fails after the time the rest would have taken.
//
// The speed is seconds per tile; a type without one digs as with one second (a division by
// zero otherwise). The discovery delay is worked out in 64 bits.
//
// TODO: the marker objects on the ground (the sapper marker particle) come with the world's
// effect objects; the markers' points already roll the discovery.
#include "behaviours/AnimList.h"
#include "behaviours/Property.h"
#include "core/Point2D.h"

#include <cstdint>

class CPropertySapping : public CProperty {
public:
    // m_Status
    static constexpr int32_t IDLE = 0, WALKING = 1, DIGGING_IN = 2, UNDERGROUND = 3;
    // m_Type
    static constexpr int32_t BLOW_UP = 0, COME_OUT = 1, DISCOVERED = 3;

    explicit CPropertySapping(CHandle* owner) : CProperty(owner) {}
    std::string toString() override;
    int32_t HandleMessage(CMessageBlock& msg) override;
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
    bool Abort() override;
    void DoGameTick(int32_t ms) override;
    bool SerializeMembers(CTextArchive& archive) override;

    int32_t GetStatus() const { return m_Status; }
    int32_t GetType() const { return m_Type; }
    Fixed GetSappingDistance() const { return m_SappingDistance; }
    bool IsUnderground() const;
    // The sap shortens by this much a tick at that speed (seconds per tile).
    static Fixed StepPerTick(int32_t secondsPerTile);
    // Milliseconds a discovered sap still takes before it fails.
    static int32_t DiscoveryDelayMs(int32_t secondsPerTile, Fixed distance);

private:
    void Start(HID target, int32_t type);
    int32_t DigIn();
    void Underground();
    int32_t Arrive();
    void SetUnderground(bool on);
    void Stop();
    void Marker();
    CHandle* Target() const;

    CAnimList m_DigInAnim;
    CAnimList m_DieAnim;
    int32_t m_Status = IDLE;
    int32_t m_Target = 0;
    CPoint2D m_TargetPos;
    int32_t m_Type = 0;
    int32_t m_SecondPerTiles = 0;
    Fixed m_SappingDistance = 0;
    int32_t m_HitPointsBeforeSapping = 0;
    bool m_entdeckt = false;
};
