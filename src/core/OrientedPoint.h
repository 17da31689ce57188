// A ground position with a facing direction (Fixed degrees).
#pragma once

#include "core/Point2D.h"

struct COrientedPoint : public CPoint2D {
    COrientedPoint() = default;
    COrientedPoint(const CPoint2D& position, Fixed direction) : CPoint2D(position), m_diroriented(direction) {}
    COrientedPoint(const COrientedPoint&) = default;
    COrientedPoint& operator=(const COrientedPoint&) = default;
    ~COrientedPoint() override = default;

    // "m_diroriented", then the ground members; always true.
    bool Serialize(CTextArchive& archive) override;

    // Signed turn from the current facing to the target, in [-180, 180);
    // 0 when the target is this very position.
    Fixed TurnAngleTo(const CPoint2D& target) const;

    // Of the two headings that pass the target offset degrees to either side,
    // the one nearer to the current facing; on a tie the second one.
    Fixed ChooseHeading(const CPoint2D& target, Fixed offset) const;

    Fixed m_diroriented = 0;
};
