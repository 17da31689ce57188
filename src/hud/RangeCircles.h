#pragma once
// CRangeCircles: the range of an object as a translucent ring sector lying on the terrain, the
// view range of an object that watches a sector or the weapon range (with its inner limit) of a
// ranged fighter. Drawn every frame for the first selected object together with the pending
// order, so that a right drag which sets a facing shows the sector around the drag point.
//
// Lengths pass between the functions in map cells (Fixed); world units are cells times the
// cell size of the axis. Angles pass as whole degrees; -1 as direction or half width means a
// full turn.
//
// Threads: main thread only, while a frame is drawn.
#include "core/Fixed.h"
#include "core/Point3D.h"

#include <cstdint>

class CHandle;
class CRenderDevice;
class CTerrain;
struct TargetOrder;

class CRangeCircles {
public:
    static constexpr uint32_t RANGE_COLOUR = 0x2800FF00u;
    static constexpr const char* STATE_BLOCK = "HitRadius";
    // Value ids read from the object.
    static constexpr int32_t VALUE_VIEW_RANGE = 18;
    static constexpr int32_t VALUE_WEAPON_RANGE = 21;
    static constexpr int32_t VALUE_MIN_RANGE = 35;
    static constexpr int32_t DEFAULT_HALF_WIDTH = 30;

    // Cell width and depth in world units.
    CRangeCircles(const CTerrain* terrain, float cellWidth, float cellDepth);
    virtual ~CRangeCircles() = default;

    // The object's range as the pending order shows it; nothing for none.
    void Draw(CRenderDevice& device, const TargetOrder& order, CHandle* handle);
    void DrawRing(CRenderDevice& device, const CPoint3D& centre, Fixed inner, Fixed outer, int32_t direction,
                  int32_t halfWidth);

private:
    const CTerrain* m_Terrain;
    float m_CellWidth;
    float m_CellDepth;
    uint32_t m_Color = RANGE_COLOUR;
};
