#pragma once
// CRangeCircles: the range of an object as a translucent ring sector lying on the terrain, the
// view range of an object that watches a sector or the weapon range (with its inner limit) of a
// ranged fighter. Drawn every frame for the first selected object, turned by the facing a right
// drag sets so that the sector lies around the drag point, and by each object that watches one.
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

// A facing the player drags for the object: the range turns to it and lies round the drag point.
struct RangeFacing {
    float m_Facing = 0.0f;  // radians, as the drag measured it
    float m_WorldX = 0.0f, m_WorldY = 0.0f, m_WorldZ = 0.0f;
};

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

    // The object's range, turned and moved by a dragged facing; nothing for none.
    void Draw(CRenderDevice& device, CHandle* handle, const RangeFacing* dragged = nullptr);
    void DrawRing(CRenderDevice& device, const CPoint3D& centre, Fixed inner, Fixed outer, int32_t direction,
                  int32_t halfWidth);

private:
    const CTerrain* m_Terrain;
    float m_CellWidth;
    float m_CellDepth;
    uint32_t m_Color = RANGE_COLOUR;
};
