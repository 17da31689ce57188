#pragma once
// Behaviour: a trailing part of a chain (a wagon behind its team). It turns about its centre of
// rotation behind its own position, never more than 90 degrees away from the object ahead, and
// is put on the point the object ahead sends it each step; between steps it is drawn at the
// head's smooth position.
#include "behaviours/Property.h"
#include "behaviours/walls/DirectedPoint2D.h"

class CPropertyMultiPart : public CProperty {
public:
    static constexpr int32_t kNextGuidValue = 520001;
    static constexpr int32_t kRadiusValue = 520002;
    static constexpr int32_t kIdleAnimValue = 520003;
    static constexpr int32_t kWalkAnimValue = 520004;
    static constexpr int32_t kDieAnimValue = 520005;
    static constexpr int32_t kCentreOffsetValue = 520006;

    explicit CPropertyMultiPart(CHandle* owner) : CProperty(owner) {}
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
    void ReadTypeValues(const CValueArray* values) override;
    void OnOwnerChange(HID oldHID, HID newHID) override;
    std::string toString() override;
    int32_t HandleMessage(CMessageBlock& msg) override;
    void DoFrameTick(int32_t ms) override;
    bool SerializeMembers(CTextArchive& archive) override;
    bool CheckLoaded(const CHandleManager& manager) const override;

    // The direction the part takes towards p: from its centre of rotation, kept within 90
    // degrees of p's own direction.
    Fixed FollowDirection(const CDirectedPoint2D& p) const;
    const CDirectedPoint2D& GetCentreOfRotation() const { return m_CentreOfRotation; }
    HID GetNextHID() const { return m_NextHID; }
    HID GetPreviousHID() const { return m_PreviousHID; }

private:
    void Follow(const CDirectedPoint2D& p);
    void ShowFollowing(const CDirectedPoint2D& p);

    HID m_NextHID = -1;
    HID m_PreviousHID = 0;
    Fixed m_CentreOffset = -1;
    CDirectedPoint2D m_CentreOfRotation;
    int32_t m_WalkAnim = -1;
    int32_t m_IdleAnim = -1;
    int32_t m_DieAnim = -1;
};
