#include "core/Point3D.h"

#include "core/TextArchive.h"
#include "core/WorldCellSizes.h"

namespace {

Fixed WorldToMap(float world, int32_t cellSize)
{
    // A cell size of 0 would only come from a broken level; divide by 1 then,
    // as FixedDiv does, instead of faulting.
    const int64_t divisor = (cellSize == 0) ? 1 : cellSize;
    return static_cast<Fixed>(static_cast<int64_t>(FloatToFixed(world)) / divisor);
}

}  // namespace

bool CPoint3D::Serialize(CTextArchive& archive)
{
    archive.MemberInt("m_y", m_y, 0);
    CPoint2D::Serialize(archive);
    return true;
}

void CPoint3D::SetFromWorld(float x, float y, float z)
{
    const WorldCellSizes& cells = GetWorldCellSizes();
    m_x = WorldToMap(x, cells.x);
    m_y = WorldToMap(y, cells.y);
    m_z = WorldToMap(z, cells.z);
}

CPoint3D Point3DSubtract(const CPoint3D& a, const CPoint3D& b)
{
    return CPoint3D(CPoint2D(WrapSub(a.m_x, b.m_x), WrapSub(a.m_z, b.m_z)), WrapSub(a.m_y, b.m_y));
}
