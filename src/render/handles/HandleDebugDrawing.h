#pragma once
// The developer's debug display of one object, drawn in the direction-line pass (the movement
// view's only object pass): its collision circle in the colour of its handle list with a
// heading line of three radii, and the debug point sets its behaviours handed over whose bits
// the console's "showdebugpoints" mask holds, each set in a colour of its own.
//
// The shapes are built apart from the drawing, so what a pass draws can be checked without a
// device. Presentation only: the object is read, never written.
//
// Threads: main thread only, while a frame is drawn.
#include <cstdint>
#include <vector>

#include "core/Point2D.h"
#include "engine/device/RenderDevice.h"
#include "engine/maths/Vector3.h"

class CHandle;

namespace debug_display {

inline constexpr int kCircleVertices = 40;  // the centre and 39 rim points, the last on the first
inline constexpr float kHeadingRadii = 3.0f;
// Collision circles smaller than this (world units) are not drawn.
inline constexpr float kSmallestCircle = 10.0f;
// Half the arm of a debug point's cross, in cells.
inline constexpr float kPointArmCells = 0.25f;

// The fan of a collision circle on the horizontal plane through centre.
std::vector<ColouredVertex> CircleFan(const Vector3& centre, float radius, uint32_t colour);
// From the centre along the facing (degrees, 0 along +x, 90 along +z), three radii long.
std::vector<ColouredVertex> HeadingLine(const Vector3& centre, float radius, float facingDegrees, uint32_t colour);
// One cross (two lines) per point, map cells turned into world units, at height y.
std::vector<ColouredVertex> PointCrosses(const std::vector<CPoint2D>& points, float cellWidth, float cellDepth,
                                         float y, uint32_t colour);
// The circle's colour: a player list's colour, another for the animals' and the rest.
uint32_t ListColour(int32_t handleList);
uint32_t PointSetColour(int32_t set);

}  // namespace debug_display

void DrawHandleDebugDisplay(CHandle& handle);
