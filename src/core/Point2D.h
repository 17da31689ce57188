// A position on the ground plane (x and z) in Fixed map units.
#pragma once

#include <cstdint>

#include "core/Fixed.h"
#include "core/Serializable.h"

struct CPoint2D : public CSerializable {
    CPoint2D() = default;
    CPoint2D(Fixed x, Fixed z) : m_x(x), m_z(z) {}
    CPoint2D(const CPoint2D&) = default;
    CPoint2D& operator=(const CPoint2D&) = default;
    ~CPoint2D() override = default;

    // "m_x", "m_z"; a member missing on load keeps its value. Always true.
    bool Serialize(CTextArchive& archive) override;

    // Inline: the local search adds points a million times a step.
    CPoint2D& operator+=(const CPoint2D& other)
    {
        m_x = WrapAdd(m_x, other.m_x);
        m_z = WrapAdd(m_z, other.m_z);
        return *this;
    }
    CPoint2D& operator-=(const CPoint2D& other)
    {
        m_x = WrapSub(m_x, other.m_x);
        m_z = WrapSub(m_z, other.m_z);
        return *this;
    }
    CPoint2D operator+(const CPoint2D& other) const { return CPoint2D(WrapAdd(m_x, other.m_x), WrapAdd(m_z, other.m_z)); }
    CPoint2D operator-(const CPoint2D& other) const { return CPoint2D(WrapSub(m_x, other.m_x), WrapSub(m_z, other.m_z)); }
    CPoint2D operator*(Fixed factor) const;

    // Compares the ground position only, also for points with a height or facing.
    bool operator==(const CPoint2D& other) const { return m_x == other.m_x && m_z == other.m_z; }
    bool operator!=(const CPoint2D& other) const { return !(*this == other); }

    // Direction from this point to the other in Fixed degrees: 0 along +x,
    // positive toward +z.
    Fixed AngleTo(const CPoint2D& other) const;

    // center + offset turned by angle degrees.
    static CPoint2D RotateAround(const CPoint2D& center, const CPoint2D& offset, Fixed angle);

    Fixed m_x = 0;
    Fixed m_z = 0;
};

inline Fixed PointDistance(const CPoint2D& a, const CPoint2D& b)
{
    return FixedLength2D(WrapSub(a.m_x, b.m_x), WrapSub(a.m_z, b.m_z));
}

// Hash of a point as a map key: the wrapping product x * z, reduced modulo the
// bucket count by the map.
inline uint32_t HashKey(const CPoint2D& point)
{
    return static_cast<uint32_t>(point.m_x) * static_cast<uint32_t>(point.m_z);
}
