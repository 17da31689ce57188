/*
 * Ground-plane arithmetic in Fixed, where sums and differences wrap on overflow and products go
 * through FixedMul.
 */
#include "core/Point2D.h"

#include "core/TextArchive.h"

bool CPoint2D::Serialize(CTextArchive& archive)
{
    archive.MemberInt("m_x", m_x, 0);
    archive.MemberInt("m_z", m_z, 0);
    return true;
}

CPoint2D CPoint2D::operator*(Fixed factor) const
{
    return CPoint2D(FixedMul(m_x, factor), FixedMul(m_z, factor));
}

Fixed CPoint2D::AngleTo(const CPoint2D& other) const
{
    return FixedAtan2(WrapSub(other.m_z, m_z), WrapSub(other.m_x, m_x));
}

CPoint2D CPoint2D::RotateAround(const CPoint2D& center, const CPoint2D& offset, Fixed angle)
{
    const Fixed sin = FixedSin(angle);
    const Fixed cos = FixedCos(angle);
    // Turns from +x toward +z, the same sense as AngleTo: offset (1, 0) at 90 degrees lands at
    // about (0, 1) from the center.
    const Fixed x = WrapSub(WrapAdd(center.m_x, FixedMul(cos, offset.m_x)), FixedMul(sin, offset.m_z));
    const Fixed z = WrapAdd(WrapAdd(center.m_z, FixedMul(cos, offset.m_z)), FixedMul(sin, offset.m_x));
    return CPoint2D(x, z);
}
