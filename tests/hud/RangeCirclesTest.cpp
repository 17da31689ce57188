// Range circles: the rings a sector is drawn with (count, width, segments, angles), when nothing
// is drawn, and which range of which object is shown where, a dragged facing included.
#include "hud/RangeDrag.h"

#include "app/RenderPasses.h"
#include "engine/device/RenderDevice.h"
#include "input/CommandController.h"
#include "objects/MessageIds.h"
#include "objects/ObjectTestWorld.h"
#include "objects/PropertyIds.h"
#include "hud/StripKeepingDevice.h"
#include "support/RecordingGfxSystem.h"
#include "support/HandleProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// World units per cell. Expected radii below are written in cells and multiplied by this before
// they are compared with drawn vertices.
constexpr float kCell = float(kTestTile);
constexpr float kPiF = 3.14159265f;

// Answers the shooting-tolerance question with a set value.
class ToleranceProperty : public CProperty {
public:
    ToleranceProperty(CHandle* owner, int32_t answer) : CProperty(owner), m_Answer(answer) {}
    bool Init(const CValueArray* values, int32_t, bool) override { return InitFromValues(values); }
    // Any other message gets -1, so this property adds no answer but the tolerance.
    int32_t HandleMessage(CMessageBlock& msg) override { return msg.Id() == PMSG_ATTACK_GETSHOOTTOLERANCE ? m_Answer : -1; }

private:
    int32_t m_Answer;
};

// Draws through a device whose graphics system keeps the vertex strips, so a test can measure the
// geometry that DrawRing or DrawRangeFor handed over instead of looking at pixels.
class RangeCircles : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto system = std::make_unique<StripKeepingSystem>();
        // The raw pointer has to be taken before the move below: afterwards the device owns the
        // system, and keeper is valid just as long as the device lives.
        keeper = system.get();
        device = std::make_unique<CRenderDevice>(std::move(system));
        ASSERT_TRUE(device->Init(nullptr, 0, D3DDEVTYPE_HAL, 320, 240, false, false, true, 1));
        CRenderPasses::Define(*device, false);
        ASSERT_TRUE(world.ready);
    }
    // Returned by reference so that a test can clear the strips between two draws; otherwise the
    // next count would include the rings of the previous one.
    std::vector<std::vector<ColouredVertex>>& Strips() { return keeper->last->strips; }

    // Puts a behaviour into slot id and switches it on.
    void Give(CHandle* handle, int32_t id, std::unique_ptr<CProperty> property)
    {
        // Kept because the move on the next line empties the unique_ptr, while the enabling steps
        // still need the property.
        CProperty* raw = property.get();
        handle->SetProperty(id, std::move(property));
        // A slot that is already in the enabled list is left alone. Otherwise the stored flag is
        // cleared first, then switched on, and the requests are applied at once so that the
        // behaviour counts in the very next draw.
        if (!handle->GetEnabledProperties().Contains(id)) {
            raw->StoreEnabled(false);
            raw->SetEnabled(true);
            handle->ApplyPropertyRequests();
        }
    }

    // A ranged fighter: the two behaviours the range is drawn for and the shooting tolerance.
    CHandle* Fighter(int32_t range, int32_t minRange, int32_t tolerance)
    {
        // Both ranges are in quarter cells: 20 gives a radius of 5 cells. The defaults belong to
        // the type, so they are set before the object is created.
        world.SetDefaults(GUID_SOLDIER, {{14, 120}, {21, range}, {35, minRange}});
        CHandle* h = world.Create(GUID_SOLDIER, 0, 10, 10);
        world.Record(h, PROPERTY_SIEGE_ENGINE);
        world.Record(h, PROPERTY_SHOOT_PROJECTILE);
        // The slot is the low byte of the message id, hence the mask.
        Give(h, PMSG_ATTACK_GETSHOOTTOLERANCE & 0xFF, std::make_unique<ToleranceProperty>(h, tolerance));
        return h;
    }

    static float Radius(const ColouredVertex& v, float cx, float cz) { return std::hypot(v.x - cx, v.z - cz); }
    // The angle runs from +x towards +z, so 90 lies along +z, and the result stays within -180 to
    // 180.
    static float Degrees(const ColouredVertex& v, float cx, float cz)
    {
        return std::atan2(v.z - cz, v.x - cx) * 180.0f / kPiF;
    }

    StripKeepingSystem* keeper = nullptr;
    std::unique_ptr<CRenderDevice> device;
    ObjectTestWorld world;
};

TEST_F(RangeCircles, RingsAreWholeCellsWideAndSpanTheSector)
{
    struct Row {
        const char* name;
        float inner, outer;  // cells
        int32_t direction, halfWidth;
        size_t rings;
        float firstInner, ringWidth;  // cells
        float fromDegrees, toDegrees;
    };
    // The ring count is the sector's depth in whole cells, rounded down, and the rings share the
    // depth evenly: 2.5 cells give two rings of 1.25, 1.5 cells give one of 1.5. A -1 in either
    // the direction or the half width means a full turn, whatever the other one holds.
    const Row rows[] = {
        {"full turn by direction -1", 0.0f, 2.5f, -1, 30, 2, 0.0f, 1.25f, -180.0f, 180.0f},
        {"full turn by half width -1", 0.0f, 3.0f, 45, -1, 3, 0.0f, 1.0f, -180.0f, 180.0f},
        {"half width 180 is a full turn", 0.0f, 2.0f, 0, 180, 2, 0.0f, 1.0f, -180.0f, 180.0f},
        {"inner limit", 1.0f, 4.0f, -1, -1, 3, 1.0f, 1.0f, -180.0f, 180.0f},
        {"sector around its direction", 0.0f, 1.5f, 90, 30, 1, 0.0f, 1.5f, 60.0f, 120.0f},
        {"a script's angle beyond a full turn is one full turn", 0.0f, 2.0f, 0, 2000000000, 2, 0.0f, 1.0f, -180.0f,
         180.0f},
    };
    CRangeCircles circles(nullptr, kCell, kCell);
    const float cx = 10.0f * kCell, cz = 20.0f * kCell;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Strips().clear();
        // Centre and radii go in as fixed-point cells, while the strips come out in world units;
        // cx and cz are the same centre converted.
        circles.DrawRing(*device, CPoint3D(CPoint2D(IntToFixed(10), IntToFixed(20)), 0), FloatToFixed(r.inner),
                         FloatToFixed(r.outer), r.direction, r.halfWidth);
        // Fatal on a mismatch, because the loop below indexes the strips by the expected ring
        // count.
        ASSERT_EQ(Strips().size(), r.rings);
        EXPECT_EQ(device->GetCurrentStateBlock(), CRangeCircles::STATE_BLOCK);
        for (size_t i = 0; i < r.rings; ++i) {
            const std::vector<ColouredVertex>& strip = Strips()[i];
            ASSERT_GE(strip.size(), 4u);
            EXPECT_EQ(strip.size() % 2, 0u);
            // Inner radius of ring i. For the inner limit row, ring 2 starts at 1 + 2 * 1 = 3
            // cells and ends at 4.
            const float a = (r.firstInner + float(i) * r.ringWidth) * kCell;
            // Outer then inner vertex at every angle, all in the range colour.
            for (size_t j = 0; j < strip.size(); ++j) {
                EXPECT_NEAR(Radius(strip[j], cx, cz), j % 2 == 0 ? a + r.ringWidth * kCell : a, 0.05f) << j;
                EXPECT_EQ(strip[j].diffuse, CRangeCircles::RANGE_COLOUR);
            }
            if (r.toDegrees - r.fromDegrees < 360.0f) {
                // The first and the second to last vertex are the outer ones at the two edge
                // angles. Inner vertices would not do: with an inner radius of 0 they all sit on
                // the centre and have no angle.
                EXPECT_NEAR(Degrees(strip.front(), cx, cz), r.fromDegrees, 0.05f);
                EXPECT_NEAR(Degrees(strip[strip.size() - 2], cx, cz), r.toDegrees, 0.05f);
            } else {
                EXPECT_EQ(strip.size(), 2u * (48u + 1u)) << "48 segments for a full turn";
                // Compared without its sign, since atan2 may give -180 or 180 for the same seam.
                EXPECT_NEAR(std::fabs(Degrees(strip.front(), cx, cz)), 180.0f, 0.01f);
            }
        }
    }
}

TEST_F(RangeCircles, NothingIsDrawnForAnEmptyRange)
{
    struct Row {
        const char* name;
        float inner, outer;
        int32_t halfWidth;
    };
    // Half width 0 is an empty sector, unlike -1. A depth of 0.75 cells holds no whole ring, and
    // half width 1 spans 2 degrees, less than one segment of 360 / 48 = 7.5.
    const Row rows[] = {
        {"inner equals outer", 3.0f, 3.0f, 30},
        {"inner beyond outer", 4.0f, 2.0f, 30},
        {"half width 0", 0.0f, 3.0f, 0},
        {"thinner than a cell", 0.0f, 0.75f, 30},
        {"narrower than a segment", 0.0f, 3.0f, 1},
    };
    CRangeCircles circles(nullptr, kCell, kCell);
    for (const Row& r : rows) {
        Strips().clear();
        circles.DrawRing(*device, CPoint3D(), FloatToFixed(r.inner), FloatToFixed(r.outer), 0, r.halfWidth);
        EXPECT_TRUE(Strips().empty()) << r.name;
    }
}

TEST_F(RangeCircles, AWatchedSectorShowsTheViewRangeAlongTheHeading)
{
    world.SetDefaults(GUID_HOUSE, {{14, 800}, {18, 16}});
    CHandle* house = world.Create(GUID_HOUSE, 0, 10, 10);
    ASSERT_NE(house, nullptr);
    // The cone is the full opening angle, so 90 reaches 45 degrees to either side of the heading.
    HandleProbe(*house).m_VisionConeAngle = 90;
    house->SetYRot(kPiF);  // 180 degrees: the sector points along +x (direction 90)
    CRangeCircles circles(nullptr, kCell, kCell);
    TargetOrder order;
    DrawRangeFor(circles, *device, order, house);
    // View range 16 / 4 = 4 cells in four rings; without a tolerance answer half the cone.
    ASSERT_EQ(Strips().size(), 4u);
    const float cx = house->GetPosition().x, cz = house->GetPosition().z;
    // The last strip is the outermost ring, and its first vertex lies on the outer edge.
    EXPECT_NEAR(Radius(Strips().back().front(), cx, cz), 4.0f * kCell, 1.0f);
    EXPECT_NEAR(Degrees(Strips()[0].front(), cx, cz), 45.0f, 0.5f);
    EXPECT_NEAR(Degrees(Strips()[0][Strips()[0].size() - 2], cx, cz), 135.0f, 0.5f);

    // A dragged facing hides a watched sector.
    Strips().clear();
    // The direction flag alone is enough to hide it; no drag point is set here.
    order.m_Flags = TargetOrder::TARGET_DIRECTION;
    DrawRangeFor(circles, *device, order, house);
    EXPECT_TRUE(Strips().empty());
}

TEST_F(RangeCircles, ARangedFighterShowsItsWeaponRangeWithTheInnerLimit)
{
    CHandle* fighter = Fighter(20, 8, 180);
    CRangeCircles circles(nullptr, kCell, kCell);
    DrawRangeFor(circles, *device, TargetOrder{}, fighter);
    // 20 / 4 = 5 cells out, 8 / 4 = 2 cells in: three rings, a full turn for tolerance 180.
    ASSERT_EQ(Strips().size(), 3u);
    const float cx = fighter->GetPosition().x, cz = fighter->GetPosition().z;
    // Index 1 is an inner vertex, so this measures the inner limit; index 0 of the last ring below
    // measures the full range.
    EXPECT_NEAR(Radius(Strips()[0][1], cx, cz), 2.0f * kCell, 1.0f);
    EXPECT_NEAR(Radius(Strips()[2][0], cx, cz), 5.0f * kCell, 1.0f);
    // 48 segments have 49 edge angles with two vertices each, which makes 98.
    EXPECT_EQ(Strips()[0].size(), 98u);
}

TEST_F(RangeCircles, ADraggedFacingTurnsTheSectorAndMovesItToTheDragPoint)
{
    CHandle* fighter = Fighter(12, 0, 45);
    TargetOrder order;
    order.m_Flags = TargetOrder::TARGET_DIRECTION | TargetOrder::TARGET_POINT;
    // Facing and heading count from different zeros: facing 0 gives the direction that a heading
    // of pi gives for the watched sector.
    order.m_Facing = 0.0f;  // direction 90
    order.m_WorldX = 30.0f * kCell;
    order.m_WorldZ = 40.0f * kCell;
    CRangeCircles circles(nullptr, kCell, kCell);
    DrawRangeFor(circles, *device, order, fighter);
    ASSERT_EQ(Strips().size(), 3u);
    // Measured from the drag point, not from the fighter at cell 10, 10. Range 12 / 4 = 3 cells,
    // and tolerance 45 spreads the sector from 45 to 135 degrees.
    EXPECT_NEAR(Radius(Strips()[2][0], order.m_WorldX, order.m_WorldZ), 3.0f * kCell, 1.0f);
    EXPECT_NEAR(Degrees(Strips()[0].front(), order.m_WorldX, order.m_WorldZ), 45.0f, 0.5f);
    EXPECT_NEAR(Degrees(Strips()[0][Strips()[0].size() - 2], order.m_WorldX, order.m_WorldZ), 135.0f, 0.5f);
}

TEST_F(RangeCircles, ObjectsWithoutARangeToShowDrawNothing)
{
    CRangeCircles circles(nullptr, kCell, kCell);
    struct Row {
        const char* name;
        CHandle* handle;
    };
    // Its range of 5 cells without an inner limit would be drawn if it were alive, so the status
    // is what suppresses it.
    CHandle* dying = Fighter(20, 0, 180);
    dying->SetStatus(STATUS_DIED, true);
    const Row rows[] = {
        {"no object", nullptr},
        {"a fighter without the ranged behaviours", world.Create(GUID_SOLDIER, 0, 4, 4)},
        {"inner limit as far as the range", Fighter(20, 20, 180)},
        {"dying", dying},
    };
    for (const Row& r : rows) {
        Strips().clear();
        DrawRangeFor(circles, *device, TargetOrder{}, r.handle);
        EXPECT_TRUE(Strips().empty()) << r.name;
    }
}

}  // namespace
