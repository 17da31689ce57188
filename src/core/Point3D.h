// A position in space: the ground point plus the height m_y, in Fixed map units.
#pragma once

#include "core/Point2D.h"

struct CPoint3D : public CPoint2D {
    CPoint3D() = default;
    CPoint3D(const CPoint2D& ground, Fixed y) : CPoint2D(ground), m_y(y) {}
    CPoint3D(const CPoint3D&) = default;
    CPoint3D& operator=(const CPoint3D&) = default;
    ~CPoint3D() override = default;

    // "m_y", then the ground members; always true.
    bool Serialize(CTextArchive& archive) override;

    // Map position of a world-unit vector: each coordinate in Fixed, divided
    // (truncating) by the world cell size of its axis.
    void SetFromWorld(float x, float y, float z);
    template <class Vector>
    void SetFromWorld(const Vector& world)
    {
        SetFromWorld(world.x, world.y, world.z);
    }

    Fixed m_y = 0;
};

// a - b on all three axes.
CPoint3D Point3DSubtract(const CPoint3D& a, const CPoint3D& b);
