/*
 * Adds a direction to a map point, so that a place and the way it faces are copied, compared and
 * saved as one value.
 */
#pragma once
// A map point (Fixed cells) with a direction (Fixed degrees), saved direction first.
#include "core/Point2D.h"
#include "core/TextArchive.h"

struct CDirectedPoint2D : public CPoint2D {
    CDirectedPoint2D() = default;
    CDirectedPoint2D(const CPoint2D& point, Fixed direction) : CPoint2D(point), m_diroriented(direction) {}
    CDirectedPoint2D(const CDirectedPoint2D&) = default;
    CDirectedPoint2D& operator=(const CDirectedPoint2D&) = default;
    ~CDirectedPoint2D() override = default;
    bool Serialize(CTextArchive& archive) override
    {
        archive.MemberInt("m_diroriented", m_diroriented, 0);
        return CPoint2D::Serialize(archive);
    }
    // Compares raw values without normalising: the same heading stored as 0 and as 360 degrees
    // counts as different.
    bool operator==(const CDirectedPoint2D& other) const
    {
        return m_x == other.m_x && m_z == other.m_z && m_diroriented == other.m_diroriented;
    }

    Fixed m_diroriented = 0;
};
