// The markers the running game puts on the ground: the direction arrow and ground outlines,
// lifted above the ground or the water, handed to the renderer as closed loops; and the
// level's no-shadow areas.
#include "LevelTestSupport.h"

#include "game/GroundOutline.h"
#include "world/TerrainHeights.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr float kCell = 128.0f;     // the fixture's cell size in world units
constexpr float kMarkersWater = 400.0f;    // its WATER_LEVEL
constexpr float kLift = 20.0f;

struct DrawnLoop {
    std::vector<Vector3> points;
    uint32_t colour = 0;
};

class RecordedLines : public IGroundLines {
public:
    void DrawLineLoop(const Vector3* points, int32_t count, uint32_t colour) override
    {
        loops.push_back(DrawnLoop{std::vector<Vector3>(points, points + count), colour});
    }
    std::vector<DrawnLoop> loops;
};

class WorldMarkers : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Folder.TerrainOk());
        LoadWholeLevel(m_Engine, FixtureFolder::kLevel);
        ASSERT_FALSE(m_Engine.HasLevelFailed());
        m_Engine.SetGroundLines(&m_Lines);
    }
    float Ground(float x, float z) const { return m_Engine.GetTerrainGround()->GetGroundHeight(x, 0.0f, z); }

    FixtureFolder m_Folder{"world_markers"};
    CGameEngine m_Engine;
    RecordedLines m_Lines;
};

TEST_F(WorldMarkers, OutlinesLieAboveTheGroundOrTheWater)
{
    Matrix4 shift;
    Mat4Translation(shift, 64.0f, 0.0f, -64.0f);
    // A meadow point of the north, a point over the river bed along z = 8.
    const Vector3 points[] = {{12.0f * kCell, 0.0f, 2.5f * kCell + 64.0f}, {2.5f * kCell - 64.0f, 0.0f, 8.0f * kCell + 64.0f}};
    std::vector<Vector3> lifted;
    ASSERT_TRUE(m_Engine.GetGroundPolygon(points, 2, shift, lifted));
    ASSERT_EQ(lifted.size(), 2u);
    EXPECT_FLOAT_EQ(lifted[0].x, 12.0f * kCell + 64.0f);
    EXPECT_FLOAT_EQ(lifted[0].z, 2.5f * kCell);
    const float meadow = Ground(lifted[0].x, lifted[0].z);
    ASSERT_GT(meadow, kMarkersWater) << "the fixture's meadow is dry";
    EXPECT_FLOAT_EQ(lifted[0].y, meadow + kLift);
    ASSERT_LT(Ground(lifted[1].x, lifted[1].z), kMarkersWater) << "the fixture's river bed is under water";
    EXPECT_FLOAT_EQ(lifted[1].y, kMarkersWater + kLift);

    // Fewer than two points make no outline; nothing is drawn.
    EXPECT_FALSE(m_Engine.GetGroundPolygon(points, 1, shift, lifted));
    m_Engine.DrawGroundPolygon(points, 1, shift, 0xFFFF0000u);
    EXPECT_TRUE(m_Lines.loops.empty());
    m_Engine.DrawGroundPolygon(points, 2, shift, 0xFFFF0000u);
    ASSERT_EQ(m_Lines.loops.size(), 1u);
    EXPECT_EQ(m_Lines.loops[0].colour, 0xFFFF0000u);

    // Without ground nothing can be lifted.
    EXPECT_FALSE(LiftOntoGround(nullptr, points, 2, shift, lifted));
}

TEST_F(WorldMarkers, TheArrowPointsWhereItIsTurnedAndGoesWhenCleared)
{
    const Vector3 at(12.0f * kCell, 0.0f, 3.0f * kCell);
    EXPECT_FALSE(m_Engine.IsArrowShown());
    m_Engine.RenderArrow();
    EXPECT_TRUE(m_Lines.loops.empty()) << "no arrow before one is set";

    struct Case {
        const char* name;
        float rotation;
        float factor;
        float tipX, tipZ;  // relative to the arrow's foot
    };
    const Case cases[] = {
        {"straight ahead", 0.0f, 1.0f, 0.0f, 128.0f + 64.0f},
        {"twice as long", 0.0f, 2.0f, 0.0f, 256.0f + 64.0f},
        // The engine's rotations turn a positive angle from +z towards -x.
        {"a quarter turn", float(std::numbers::pi / 2), 1.0f, -(128.0f + 64.0f), 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_Lines.loops.clear();
        m_Engine.SetArrow(at, c.rotation, c.factor);
        EXPECT_TRUE(m_Engine.IsArrowShown());
        m_Engine.RenderArrow();
        ASSERT_EQ(m_Lines.loops.size(), 1u);
        const DrawnLoop& arrow = m_Lines.loops[0];
        EXPECT_EQ(arrow.colour, 0xFFFFFFFFu);
        ASSERT_EQ(arrow.points.size(), 7u);
        // The fourth point is the tip; the first and last the two corners of the foot.
        EXPECT_NEAR(arrow.points[3].x - at.x, c.tipX, 0.01f);
        EXPECT_NEAR(arrow.points[3].z - at.z, c.tipZ, 0.01f);
        const float footWidth = std::hypot(arrow.points[6].x - arrow.points[0].x, arrow.points[6].z - arrow.points[0].z);
        EXPECT_NEAR(footWidth, 64.0f, 0.01f);
        for (const Vector3& p : arrow.points)
            EXPECT_FLOAT_EQ(p.y, std::max(Ground(p.x, p.z), kMarkersWater) + kLift);
    }
    m_Engine.ClearArrow();
    m_Lines.loops.clear();
    m_Engine.RenderArrow();
    EXPECT_TRUE(m_Lines.loops.empty());
    EXPECT_FALSE(m_Engine.IsArrowShown());
}

TEST_F(WorldMarkers, NoShadowAreasCoverTheirCellsInclusively)
{
    // The fixture's "noshadow_wald" spans cells 2..4 across and 2..5 down.
    struct Case {
        int32_t x, z;
        bool inside;
    };
    const Case cases[] = {{2, 2, true}, {4, 5, true}, {3, 4, true}, {1, 3, false}, {5, 3, false},
                          {3, 1, false}, {3, 6, false}, {-1, -1, false}};
    for (const Case& c : cases)
        EXPECT_EQ(m_Engine.IsInNoShadowArea(c.x, c.z), c.inside) << c.x << ", " << c.z;
}

}  // namespace
