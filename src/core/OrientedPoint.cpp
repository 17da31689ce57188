/*
 * Stores a facing beside the ground point and works out turns relative to it, wrapping angles back
 * into one turn before they are returned or compared.
 */
#include "core/OrientedPoint.h"

#include "core/TextArchive.h"

namespace {

Fixed AbsAngle(Fixed a)
{
    // Normalised angles lie in [-180, 180) degrees, so negating cannot overflow.
    return a < 0 ? -a : a;
}

}  // namespace

bool COrientedPoint::Serialize(CTextArchive& archive)
{
    archive.MemberInt("m_diroriented", m_diroriented, 0);
    CPoint2D::Serialize(archive);
    return true;
}

Fixed COrientedPoint::TurnAngleTo(const CPoint2D& target) const
{
    if (target == *this)
        return 0;
    return FixedNormalizeAngle(WrapSub(AngleTo(target), m_diroriented));
}

Fixed COrientedPoint::ChooseHeading(const CPoint2D& target, Fixed offset) const
{
    const Fixed b = FixedNormalizeAngle(WrapAdd(offset, AngleTo(target)));
    // Subtracting the offset twice gives the heading on the other side: bearing 30 and offset 10
    // make b 40 and c 20.
    const Fixed c = FixedNormalizeAngle(WrapSub(b, WrapMul(2, offset)));
    const Fixed turnB = AbsAngle(FixedNormalizeAngle(WrapSub(b, m_diroriented)));
    const Fixed turnC = AbsAngle(FixedNormalizeAngle(WrapSub(c, m_diroriented)));
    return turnB < turnC ? b : c;
}
