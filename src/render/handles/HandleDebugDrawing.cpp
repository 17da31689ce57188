/*
 * Draws a debug view of one object: a half-transparent circle for its collision radius, a line for
 * its heading and crosses for its recorded points. The helpers in debug_display only build vertex
 * lists and pick colours, while DrawHandleDebugDisplay reads the object and the console switches,
 * sets the device state and submits the lists. Positions are already in world space when they
 * reach the device, so the drawing relies on an identity world transform set beforehand.
 */
#include "render/handles/HandleDebugDrawing.h"

#include <cmath>
#include <numbers>

#include "core/Fixed.h"
#include "objects/Handle.h"
#include "objects/HandleConsoleSwitches.h"
#include "objects/HandleManager.h"
#include "objects/PlayerColours.h"
#include "render/handles/HandleListDrawing.h"
#include "render/handles/RenderContext.h"
#include "engine/maths/Matrix4.h"

namespace debug_display {

namespace {
constexpr float kDegree = std::numbers::pi_v<float> / 180.0f;
constexpr int32_t kPlayerLists = 8;
constexpr uint32_t kNeutralColour = 0xFFFFFF00u;
constexpr uint32_t kOtherColour = 0xFFFFFFFFu;
// The fan lets the ground show through; the lines are solid.
constexpr uint32_t kFanAlpha = 0x80000000u;
constexpr uint32_t kPointSetColours[CHandleDebugPoints::SET_COUNT] = {
    0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFF00FFu, 0xFF00FFFFu,
    0xFFFFFF00u, 0xFFFF8000u, 0xFF8000FFu, 0xFFFFFFFFu, 0xFF808080u};

ColouredVertex At(float x, float y, float z, uint32_t colour)
{
    return ColouredVertex{x, y, z, colour, 0, 0, 0};
}
}  // namespace

// The first vertex is the centre and the rest form the rim. Only the colour bits of the argument
// are kept, so 0xFFFFFF00 becomes 0x80FFFF00.
std::vector<ColouredVertex> CircleFan(const Vector3& centre, float radius, uint32_t colour)
{
    std::vector<ColouredVertex> fan;
    fan.reserve(kCircleVertices);
    const uint32_t fill = (colour & 0x00FFFFFFu) | kFanAlpha;
    fan.push_back(At(centre.x, centre.y, centre.z, fill));
    const int rim = kCircleVertices - 1;
    for (int i = 0; i < rim; ++i) {
        // Dividing by rim - 1 puts the last rim vertex at a full turn, on top of the first, which
        // closes the circle without an extra triangle.
        const float a = 2.0f * std::numbers::pi_v<float> * float(i) / float(rim - 1);
        fan.push_back(At(centre.x + radius * std::cos(a), centre.y, centre.z + radius * std::sin(a), fill));
    }
    return fan;
}

// Zero degrees points along +x and 90 along +z, in the same sense as the rim of the circle.
std::vector<ColouredVertex> HeadingLine(const Vector3& centre, float radius, float facingDegrees, uint32_t colour)
{
    const float length = kHeadingRadii * radius;
    const float a = facingDegrees * kDegree;
    return {At(centre.x, centre.y, centre.z, colour),
            At(centre.x + length * std::cos(a), centre.y, centre.z + length * std::sin(a), colour)};
}

// Points are fixed-point cell coordinates, scaled here to world units. Each gives four vertices,
// the two diagonals of an X lying flat at height y.
std::vector<ColouredVertex> PointCrosses(const std::vector<CPoint2D>& points, float cellWidth, float cellDepth,
                                         float y, uint32_t colour)
{
    std::vector<ColouredVertex> lines;
    lines.reserve(points.size() * 4);
    const float dx = kPointArmCells * cellWidth, dz = kPointArmCells * cellDepth;
    for (const CPoint2D& p : points) {
        const float x = FixedToFloat(p.m_x) * cellWidth, z = FixedToFloat(p.m_z) * cellDepth;
        lines.push_back(At(x - dx, y, z - dz, colour));
        lines.push_back(At(x + dx, y, z + dz, colour));
        lines.push_back(At(x - dx, y, z + dz, colour));
        lines.push_back(At(x + dx, y, z - dz, colour));
    }
    return lines;
}

// Lists 0 to 7 take their player's colour, 8 the neutral one, and anything else, such as -1 or 9,
// white.
uint32_t ListColour(int32_t handleList)
{
    if (handleList >= 0 && handleList < kPlayerLists)
        return PlayerColourOfIndex(handleList);
    return handleList == kPlayerLists ? kNeutralColour : kOtherColour;
}

uint32_t PointSetColour(int32_t set)
{
    return set >= 0 && set < CHandleDebugPoints::SET_COUNT ? kPointSetColours[set] : kOtherColour;
}

}  // namespace debug_display

void DrawHandleDebugDisplay(CHandle& handle)
{
    using namespace debug_display;
    CHandleManager* const manager = handle.GetHandleManager();
    CRenderContext* context = manager ? RenderContextOf(*manager) : nullptr;
    CRenderDevice* device = context ? context->GetDevice() : nullptr;
    if (!device)
        return;
    const float cellWidth = float(manager->GetTileSize(0)), cellDepth = float(manager->GetTileSize(2));
    const Vector3& centre = handle.GetPosition();
    const float radius = FixedToFloat(handle.GetColRadius()) * cellWidth;
    const CHandleConsoleSwitches& switches = manager->GetConsoleSwitches();
    const uint32_t mask = switches.GetDebugPointMask();
    // Leaves before any device state is touched when neither the circle nor a point set could be
    // drawn.
    if (radius < kSmallestCircle && mask == 0)
        return;
    device->ApplyStateBlock("console");
    Matrix4 identity;
    // The vertices hold world positions, so a matrix left by an earlier draw would displace them.
    device->SetWorldTransform(Mat4Identity(identity));
    if (IGfxDevice* d = device->GetD3DDevice())
        d->SetTexture(0, nullptr);
    if (radius >= kSmallestCircle) {
        const uint32_t colour = ListColour(handle.GetHandleList());
        const std::vector<ColouredVertex> fan = CircleFan(centre, radius, colour);
        // A fan of n vertices makes n - 2 triangles, hence the count.
        device->DrawTriangleFan(fan.data(), uint32_t(fan.size() - 2));
        const std::vector<ColouredVertex> heading =
            HeadingLine(centre, radius, FixedToFloat(handle.GetDirection()), colour);
        device->DrawLineList(heading.data(), uint32_t(heading.size()));
    }
    for (int32_t set = 0; set < CHandleDebugPoints::SET_COUNT; ++set) {
        // Bit n of the mask switches on set n, so a mask of 5 shows sets 0 and 2.
        if (!(mask & (1u << set)))
            continue;
        const std::vector<CPoint2D>& points = switches.m_DebugPoints.Get(handle.GetHID(), set);
        if (points.empty())
            continue;
        // The crosses lie at the object's own height, not at the ground height under each point.
        const std::vector<ColouredVertex> crosses =
            PointCrosses(points, cellWidth, cellDepth, centre.y, PointSetColour(set));
        device->DrawLineList(crosses.data(), uint32_t(crosses.size()));
    }
}
