// CPropertyPattern: the places where siege towers and storm ladders dock.
#include "behaviours/walls/PropertyPattern.h"

#include "core/Fixed.h"
#include "core/WorldCellSizes.h"
#include "objects/Handle.h"
#include "core/Point3D.h"
#include "engine/maths/Matrix4.h"
#include "world/Pattern.h"
#include "world/PatternDef.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace {
// Turns the named object positions of a wall's pattern definition into places on the map. The two
// message handlers work in sequence: OnFindDockPos picks the place nearest a reference point and
// answers with its number, and OnGetDockPos turns that number into position and direction. The
// number is an index into the list DockPositions builds afresh on every call, so it has meaning
// only together with the same kind.
const char* const kDockNames[] = {"sturmleiter", "belagerungsturm"};
constexpr int32_t kNoRegion = 0xFFFF;
} // namespace

// The list keeps the definition's order, which is what makes the numbers repeatable between calls.
// It is empty for a pattern with a non-zero m_TID.
std::vector<const PatternObjectPosition*> CPropertyPattern::DockPositions(int32_t kind) const
{
    std::vector<const PatternObjectPosition*> found;
    const CPattern* pattern = GetPattern();
    const CPatternDef* def = pattern ? pattern->GetDef() : nullptr;
    if (!def || pattern->m_TID != 0 || kind < 0 || kind > 1)
        return found;
    for (int32_t i = 0; i < def->GetObjectPositionCount(); ++i)
        if (const PatternObjectPosition* p = def->GetObjectPosition(i); p && p->m_Name == kDockNames[kind])
            found.push_back(p);
    return found;
}

// x, z and direction are written only on success.
bool CPropertyPattern::DockMapPos(int32_t kind, int32_t number, Fixed& x, Fixed& z, Fixed& direction) const
{
    const std::vector<const PatternObjectPosition*> docks = DockPositions(kind);
    if (number < 0 || number >= static_cast<int32_t>(docks.size()))
        return false;
    // Placed as the pattern's pieces are, so that the place lies where the wall is drawn.
    Vector3 world;
    Vec3TransformCoord(world, docks[static_cast<size_t>(number)]->m_Pos, GetPattern()->GetWorldMatrix());
    CPoint3D at;
    at.SetFromWorld(world);
    x = at.m_x;
    z = at.m_z;
    // The engine docked there faces the wall.
    direction = CPoint2D(x, z).AngleTo(CPoint2D(m_Handle->GetPos()));
    return true;
}

int32_t CPropertyPattern::OnFindDockPos(CMessageBlock& msg)
{
    const CPattern* pattern = GetPattern();
    const int32_t kind = msg.Param(0);
    const std::vector<const PatternObjectPosition*> docks = DockPositions(kind);
    if (!pattern || docks.empty())
        return 0;
    const WorldCellSizes& cells = GetWorldCellSizes();
    Vector3 reference = pattern->m_Pos;
    // A first coordinate of -1 means no wanted point, and the pattern's own position serves
    // instead. Otherwise 8192 is 2.0 cells, scaled by the cell size to world units.
    if (msg.Param(1) != -1)
        reference = Vector3{FixedToFloat(msg.Param(1)) * static_cast<float>(cells.x), 0.0f,
                            FixedToFloat(msg.Param(2)) * static_cast<float>(cells.z)};
    int32_t nearest = -1;
    float best = 0.0f;
    for (size_t i = 0; i < docks.size(); ++i) {
        Vector3 world;
        Vec3TransformCoord(world, docks[i]->m_Pos, pattern->GetWorldMatrix());
        const float ex = world.x - reference.x, ez = world.z - reference.z;
        const float d = ex * ex + ez * ez;
        // Squared ground distances suffice for comparing. On a tie the lower number stays.
        if (nearest < 0 || d < best) {
            nearest = static_cast<int32_t>(i);
            best = d;
        }
    }
    LogDebug(kind == 0 ? "Position f\xfcr Sturmleiter gefunden: %d\n" : "Position f\xfcr Belagerungsturm gefunden: %d\n", nearest);
    Fixed x = 0, z = 0, direction = 0;
    // The nearest place alone is tested: without a path region there, the answer is 0.
    if (!DockMapPos(kind, nearest, x, z, direction) || m_Handle->GetPathRegion(0, FixedToInt(x), FixedToInt(z)) == kNoRegion)
        return 0;
    // This overwrites the kind, so the sender must keep it for OnGetDockPos.
    msg.SetParam(0, nearest);
    return 1;
}

// Five parameters are needed because the results go into 2 to 4.
int32_t CPropertyPattern::OnGetDockPos(CMessageBlock& msg)
{
    Fixed x = 0, z = 0, direction = 0;
    if (msg.Count() < 5 || !DockMapPos(msg.Param(0), msg.Param(1), x, z, direction))
        return 0;
    msg.SetParam(2, x);
    msg.SetParam(3, z);
    msg.SetParam(4, direction);
    return 1;
}
