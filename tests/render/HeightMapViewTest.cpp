// The height map's debug view ("ShowHeightmap"): every cell a box on the map, its top at the
// cell's height and its sides down or up to its neighbours, and the last trajectory's cells in
// blue on top.
#include "engine/device/RenderDevice.h"
#include "render/handles/HandleListDrawing.h"
#include "world/HeightMap.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int32_t kW = 128;
constexpr size_t kVerticesPerBox = 5 * 4;
constexpr uint32_t kGreen = 0xFF00FF00, kDarkGreen = 0xFF008000, kBlue = 0xFF0000FF;

// The four vertices of quad q of box b.
const ColouredVertex* Quad(const std::vector<ColouredVertex>& v, size_t box, size_t quad)
{
    return &v[box * kVerticesPerBox + quad * 4];
}

TEST(HeightMapView, EachCellIsABoxReachingToItsNeighboursAndTheTrajectoryIsBlue)
{
    CHeightMap map;
    ASSERT_TRUE(map.Init(2, 1, nullptr));
    map.SetHeight(1, 0, 2 * 4096, 5, true);
    std::vector<ColouredVertex> v;
    CHandleListDrawing::BuildHeightMapView(map, kW, v);
    ASSERT_EQ(v.size(), 2 * kVerticesPerBox);

    struct Case {
        const char* name;
        size_t box, quad;
        float x0, z0;                // the quad's first corner
        float fromHeight, toHeight;  // its first and second vertex
        uint32_t colour;
    };
    const Case cases[] = {
        {"cell 0's top on the ground", 0, 0, 0, 0, 0, 0, kGreen},
        {"cell 1's top two cells high", 1, 0, kW, 0, 2 * kW, 2 * kW, kGreen},
        {"cell 0's right side up to cell 1", 0, 2, kW, 0, 0, 2 * kW, kDarkGreen},
        {"cell 1's left side down to cell 0", 1, 1, kW, 0, 2 * kW, 0, kDarkGreen},
        {"cell 1's right side at the border: its own height", 1, 2, 2 * kW, 0, 2 * kW, 2 * kW, kDarkGreen},
        {"cell 1's upper side at the border", 1, 4, kW, kW, 2 * kW, 2 * kW, kDarkGreen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ColouredVertex* q = Quad(v, c.box, c.quad);
        EXPECT_EQ(q[0].x, c.x0);
        EXPECT_EQ(q[0].z, c.z0);
        EXPECT_EQ(q[0].y, c.fromHeight);
        EXPECT_EQ(q[1].y, c.toHeight);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(q[i].diffuse, c.colour);
    }
    // A straight test shot along the row: each point it stepped on gets a blue box.
    CHeightMap flat;
    ASSERT_TRUE(flat.Init(8, 2, nullptr));
    flat.IsTrajectoryFreeBetween(CPoint3D(CPoint2D(4096 / 2, 4096 / 2), 4096), CPoint3D(CPoint2D(6 * 4096, 4096 / 2), 4096));
    const size_t points = flat.GetLastTrajectory().size();
    ASSERT_GT(points, 0u);
    CHandleListDrawing::BuildHeightMapView(flat, kW, v);
    ASSERT_EQ(v.size(), (16 + points) * kVerticesPerBox);
    for (size_t i = 16 * kVerticesPerBox; i < v.size(); ++i)
        EXPECT_EQ(v[i].diffuse, kBlue);
}

} // namespace
