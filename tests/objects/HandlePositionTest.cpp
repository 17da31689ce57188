/*
 * Checks how a CHandle derives its raster cell, world position, distances, matrix, cell rectangle
 * and hit zones from the position, direction, scale and geometry it is given. Each test builds its
 * own ObjectTestWorld, changes an object in it and reads the derived values back. Map coordinates
 * are fixed-point cells and world coordinates are floats with kTestTile units to a cell, so
 * several checks convert between the two. An object gets its model geometry as a bare pointer, so
 * a test that attaches one detaches it again before the geometry is freed.
 */
#include "ObjectTestWorld.h"
#include "engine/models/ModelGeometry.h"
#include "objects/PropertyIds.h"
#include "support/LogCapture.h"
#include "support/HandleProbe.h"

#include <gtest/gtest.h>

namespace {
constexpr int32_t kPositionPlayer = 0;
constexpr Fixed kHalf = IntToFixed(1) / 2;

// Map point at height 0, both coordinates in cells, so fractions such as 7.5 can be passed in.
CPoint3D Cells(Fixed x, Fixed z)
{
    return CPoint3D(CPoint2D(x, z), 0);
}

// An outline that answers every "nearest point" query with one fixed point.
class COutlineProperty : public CProperty {
public:
    COutlineProperty(CHandle* owner, CPoint2D answer) : CProperty(owner), m_Answer(answer) {}
    bool Init(const CValueArray*, int32_t, bool) override { return true; }
    int32_t HandleMessage(CMessageBlock& msg) override
    {
        // The message itself is not looked at: the answer goes into parameters 0 (x) and 1 (z)
        // whatever was asked, so the distance tests can count on one known outline point.
        msg.SetParam(0, m_Answer.m_x);
        msg.SetParam(1, m_Answer.m_z);
        return 1;
    }
    CPoint2D m_Answer;
};

// A box of 2 x 2 cells around the origin (with a half-cell box for the edge case) and one dummy
// a cell along x.
std::unique_ptr<ModelGeometry> MakeGeometry(float half)
{
    auto geometry = std::make_unique<ModelGeometry>();
    // Only the two opposite corners 0 (minimum) and 7 (maximum) are filled in. The half size is in
    // world units, not cells.
    geometry->m_Bounds.m_Corners[0] = Vector3(-half, 0.0f, -half);
    geometry->m_Bounds.m_Corners[7] = Vector3(half, 50.0f, half);
    SubObject dummy;
    dummy.m_Type = SUBOBJECT_DUMMY;
    dummy.m_Name = "fahne";
    dummy.m_Position = CVector3(static_cast<float>(kTestTile), 0.0f, 0.0f);
    geometry->m_SubObjects.push_back(dummy);
    return geometry;
}
} // namespace

// The raster cell is held within 0 to kTestMapSize - 1, while the exact position may lie outside
// the map. For example x = -3.5 gives raster 0, yet GetPos still returns -3.5 and the world x is
// -3.5 tiles.
TEST(HandlePosition, RasterCellIsClampedWhileThePositionIsKept)
{
    ObjectTestWorld world;
    CHandle* h = world.Create(GUID_SOLDIER, kPositionPlayer);
    struct Case {
        const char* name;
        Fixed x;
        int32_t raster;
    };
    const Case cases[] = {
        {"left of the map", -(3 * IntToFixed(1) + kHalf), 0},
        {"inside", IntToFixed(7) + kHalf, 7},
        {"beyond the map", IntToFixed(kTestMapSize + 6), kTestMapSize - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        h->SetPosition(Cells(c.x, IntToFixed(2)), false, false);
        EXPECT_EQ(h->GetRasterPos().x, c.raster);
        EXPECT_EQ(h->GetPos().m_x, c.x);
        EXPECT_FLOAT_EQ(h->GetPosition().x, FixedToFloat(c.x) * kTestTile);
    }
    // The other direction, from world units to cells. Halves and quarters convert without
    // rounding, so 5.5 and 9.25 tiles can be compared exactly.
    h->SetWorldPosition(Vector3(5.5f * kTestTile, 0.0f, 9.25f * kTestTile), true);
    EXPECT_EQ(h->GetPos().m_x, IntToFixed(5) + kHalf);
    EXPECT_EQ(h->GetPos().m_z, IntToFixed(9) + IntToFixed(1) / 4);
}

TEST(HandlePosition, ACarrierTakesItsPartnerAlong)
{
    ObjectTestWorld world;
    CHandle* boat = world.Create(GUID_SOLDIER, kPositionPlayer);
    CHandle* rider = world.Create(GUID_SOLDIER, kPositionPlayer);
    // The partner is moved along only with both halves of the link in place: the carrying status
    // and the partner's id.
    boat->SetStatus(STATUS_CARRIING, true);
    boat->SetLinkedHID(rider->GetHID());
    boat->SetPosition(Cells(IntToFixed(12), IntToFixed(13)), true, false);
    EXPECT_EQ(rider->GetPos().m_x, IntToFixed(12));
    EXPECT_EQ(rider->GetRasterPos().y, 13);
    // The carrying status stays set while the link is gone. That mismatch makes the next move log
    // its complaint.
    boat->SetLinkedHID(HID_INVALID);
    // Started after the first move, so the message found below belongs to the move without a
    // partner.
    LogCapture log;
    boat->SetPosition(Cells(IntToFixed(1), IntToFixed(1)), true, false);
    EXPECT_TRUE(log.Contains("Handle versucht abzusatteln und hat kein Pferd oder Boot\n"));
}

// Degrees are stored in the range -180 up to but not including 180. SetDirection returns the
// stored value plus 90, and the yaw is that sum in radians: 180 is stored as -180, returns -90 and
// gives a yaw of about -1.5708.
TEST(HandlePosition, DirectionsAreNormalisedAndCrewTurnsWithItsCarrier)
{
    ObjectTestWorld world;
    CHandle* h = world.Create(GUID_SOLDIER, kPositionPlayer);
    struct Case {
        const char* name;
        int32_t degrees;
        int32_t stored;
        float yaw;
    };
    const Case cases[] = {
        {"270 is -90", 270, -90, 0.0f},
        {"0 faces a quarter turn on", 0, 0, 1.5707964f},
        {"180 wraps to -180", 180, -180, -1.5707964f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(h->SetDirection(IntToFixed(c.degrees)), IntToFixed(c.stored + 90));
        EXPECT_EQ(h->GetDirection(), IntToFixed(c.stored));
        EXPECT_NEAR(h->GetYRot(), c.yaw, 1e-5f);
    }
    // With a crew status the absolute direction is the object's direction plus its relative one,
    // here 10 + 30 = 40, while the relative value reads back unchanged.
    h->SetStatus(STATUS_CREW_A, true);
    h->SetDirection(IntToFixed(10));
    h->SetRelDirection(IntToFixed(30));
    EXPECT_EQ(h->GetRelDirection(), IntToFixed(30));
    EXPECT_EQ(h->GetAbsoluteDirection(), IntToFixed(40));
}

TEST(HandlePosition, DistancesCountRadiiAndOutlines)
{
    ObjectTestWorld world;
    CHandle* unit = world.Create(GUID_SOLDIER, kPositionPlayer);
    unit->SetPosition(Cells(IntToFixed(10), IntToFixed(10)), false, false);
    // The radius is taken off the distance between the points, and the result stops at 0: 5 cells
    // away gives 5 - 2 = 3, but 1.5 cells away gives 0 and not -0.5.
    unit->StoreColRadius(IntToFixed(2));
    struct Case {
        const char* name;
        Fixed away;
        Fixed distance;
    };
    const Case cases[] = {
        {"inside the radius", IntToFixed(1) + kHalf, 0},
        {"beyond the radius", IntToFixed(5), IntToFixed(3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(unit->GetDistanceToPos(CPoint2D(IntToFixed(10) + c.away, IntToFixed(10))), c.distance);
    }
    // A building measures from the outline point its behaviour names.
    CHandle* house = world.Create(GUID_HOUSE, kPositionPlayer, 20, 10);
    // The house owns the behaviour, which answers with (18, 10). From there to x = 14 is 4 cells,
    // although the house itself was created at cell 20.
    house->SetProperty(PROPERTY_BUILDING, std::make_unique<COutlineProperty>(house, CPoint2D(IntToFixed(18), IntToFixed(10))));
    EXPECT_EQ(house->GetDistanceToPos(CPoint2D(IntToFixed(14), IntToFixed(10))), IntToFixed(4));
    // Unit to building: the building's outline point nearest to the unit, less the unit's radius.
    EXPECT_EQ(house->GetDistanceToHandle(*unit), IntToFixed(8) - IntToFixed(2));
    // A quartered unit measures from its building.
    CHandle* inside = world.Create(GUID_SOLDIER, kPositionPlayer, 20, 10);
    inside->SetStatus(STATUS_QUARTERED, true);
    // The probe sets the parent id directly, without going through a real quartering. The status
    // and this id together send the query to the house, so the result is again 18 - 14 = 4.
    HandleProbe(*inside).m_QuarterParent = house->GetHID();
    EXPECT_EQ(inside->GetDistanceToPos(CPoint2D(IntToFixed(14), IntToFixed(10))), IntToFixed(4));
}

TEST(HandlePosition, WorldMatrixScalesOnlyWhenXIsNotOne)
{
    ObjectTestWorld world;
    CHandle* h = world.Create(GUID_SOLDIER, kPositionPlayer);
    // With all three turns at zero the matrix diagonal holds nothing but the scale.
    h->SetXRot(0.0f);
    h->SetYRot(0.0f);
    h->SetZRot(0.0f);
    h->StorePosition(Vector3(100.0f, 5.0f, 200.0f));
    struct Case {
        const char* name;
        Vector3 scale;
        float sx, sy, sz;
    };
    // The x scale alone decides whether scaling happens at all: (1, 2, 2) leaves the y and z
    // entries at 1, whereas (1.5, 1, 1) is applied.
    const Case cases[] = {
        {"x exactly 1: unscaled", Vector3(1.0f, 2.0f, 2.0f), 1.0f, 1.0f, 1.0f},
        {"x 1.5: all three axes", Vector3(1.5f, 1.0f, 1.0f), 1.5f, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        h->SetScale(c.scale);
        h->UpdateWorldMatrix();
        const Matrix4& m = h->GetWorldMatrix();
        EXPECT_FLOAT_EQ(m.m[0][0], c.sx);
        EXPECT_FLOAT_EQ(m.m[1][1], c.sy);
        EXPECT_FLOAT_EQ(m.m[2][2], c.sz);
        // The translation sits in row 3, and the scale must not alter it.
        EXPECT_FLOAT_EQ(m.m[3][0], 100.0f);
        EXPECT_FLOAT_EQ(m.m[3][2], 200.0f);
    }
    // Scale is applied before the turn: a quarter turn about y moves the scaled x axis.
    h->SetScale(Vector3(2.0f, 1.0f, 1.0f));
    h->SetYRot(1.5707964f);
    Vector3 out;
    Vec3TransformCoord(out, Vector3(1.0f, 0.0f, 0.0f), h->BuildWorldMatrix());
    EXPECT_NEAR(out.x, 100.0f, 1e-4f);
    // The point (1, 0, 0) is first stretched to length 2 and then turned onto z, so it ends 2
    // units from z = 200. Turning first would leave it only 1 unit away. The absolute value leaves
    // the sense of the turn open.
    EXPECT_NEAR(std::abs(out.z - 200.0f), 2.0f, 1e-4f);
}

TEST(HandlePosition, CellRectAndDummiesFromTheModelGeometry)
{
    ObjectTestWorld world;
    CHandle* h = world.Create(GUID_HOUSE, kPositionPlayer);
    int32_t l = 0, t = 0, r = 0, b = 0;
    // Without geometry there is no rectangle to give, and the call reports that by returning
    // false.
    EXPECT_FALSE(h->GetCellRect(l, t, r, b));
    struct Case {
        const char* name;
        float half;
        int32_t left, right;
    };
    // Around a centre at 10.5, a half size of one cell spans 9.5 to 11.5 and so covers cells 9 to
    // 11. Half a cell spans 10.0 to 11.0, and the upper edge, which just meets cell 11, does not
    // count it.
    const Case cases[] = {
        {"two cells wide", 1.0f * kTestTile, 9, 11},
        {"exactly one cell: the neighbours are only touched", 0.5f * kTestTile, 10, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto geometry = MakeGeometry(c.half);
        h->SetGeometry(geometry.get());
        h->SetPosition(Cells(IntToFixed(10) + kHalf, IntToFixed(20) + kHalf), false, false);
        ASSERT_TRUE(h->GetCellRect(l, t, r, b));
        EXPECT_EQ(l, c.left);
        EXPECT_EQ(r, c.right);
        // The centre lies ten cells further along z than along x and the box is square, so the
        // rows are the columns plus 10.
        EXPECT_EQ(t, c.left + 10);
        EXPECT_EQ(b, c.right + 10);
        // The geometry dies at the end of this pass, so the object must let go of it first.
        h->SetGeometry(nullptr);
    }

    auto geometry = MakeGeometry(64.0f);
    h->SetGeometry(geometry.get());
    h->SetPosition(Cells(IntToFixed(10), IntToFixed(20)), false, false);
    struct Turn {
        const char* name;
        int32_t direction;
        Fixed x, z;
    };
    // The dummy lies one cell along the model's x axis. At direction -90 it lands at (11, 20); at
    // 0 the yaw is a quarter turn and carries it to (10, 21).
    const Turn turns[] = {
        {"direction -90: model at rest", -90, IntToFixed(11), IntToFixed(20)},
        {"direction 0: a quarter turn", 0, IntToFixed(10), IntToFixed(21)},
    };
    for (const Turn& c : turns) {
        SCOPED_TRACE(c.name);
        h->SetDirection(IntToFixed(c.direction));
        CPoint3D point;
        ASSERT_TRUE(h->GetDummyPoint("fahne", point));
        EXPECT_EQ(point.m_x, c.x);
        EXPECT_EQ(point.m_z, c.z);
    }
    Fixed x = 0, z = 0, y = 0;
    EXPECT_FALSE(h->GetDummyMapPos("nothing", x, z, y));
    h->SetGeometry(nullptr);
}

// Two hit zones a cell to either side of the model along x, two cells high; the object turns
// the zones with it, so an attacker is given the zone on its own side whatever the turn, and the
// zone drawn is the zone the simulation aims at.
TEST(HandlePosition, AnAttackerAimsAtTheHitZoneOnItsSideOfATurnedObject)
{
    ObjectTestWorld world;
    CHandle* h = world.Create(GUID_HOUSE, kPositionPlayer);
    auto geometry = MakeGeometry(64.0f);
    // Zone 0 is the one at +x and zone 1 the one at -x; the rows below count on this numbering.
    for (const auto& [name, side] : {std::pair<const char*, float>{"tzone01", 1.0f}, {"tzone02", -1.0f}}) {
        SubObject zone;
        zone.m_Type = SUBOBJECT_DUMMY;
        zone.m_Name = name;
        zone.m_Position = CVector3(side * static_cast<float>(kTestTile), 2.0f * static_cast<float>(kTestTile), 0.0f);
        geometry->m_SubObjects.push_back(zone);
    }
    h->SetGeometry(geometry.get());
    // The zones are taken from the attached model, so this has to follow SetGeometry.
    h->InitHitZones();
    ASSERT_EQ(h->GetHitZoneCount(), 2);
    h->SetPosition(Cells(IntToFixed(10), IntToFixed(20)), false, false);
    struct Row {
        const char* name;
        int32_t direction;
        int32_t attackerX, attackerZ;
        int32_t zone;
        int32_t zoneX, zoneZ;
    };
    // The zone nearer to the attacker wins. At direction 0 zone 0 has turned to (10, 21) and zone
    // 1 to (10, 19), so an attacker at (10, 25) is 4 cells from the first, 6 from the second, and
    // gets zone 0.
    const Row rows[] = {
        {"at rest, attacker east", -90, 15, 20, 0, 11, 20},
        {"at rest, attacker west", -90, 5, 20, 1, 9, 20},
        {"a quarter turn, attacker south", 0, 10, 25, 0, 10, 21},
        {"a quarter turn, attacker north", 0, 10, 15, 1, 10, 19},
        {"half a turn, attacker east", 90, 15, 20, 1, 11, 20},
        {"three quarters, attacker north", 180, 10, 15, 0, 10, 19},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        h->SetDirection(IntToFixed(r.direction));
        CPoint3D aim;
        EXPECT_EQ(h->GetHitZonePos(CPoint2D(IntToFixed(r.attackerX), IntToFixed(r.attackerZ)), aim), r.zone);
        EXPECT_EQ(aim.m_x, IntToFixed(r.zoneX));
        EXPECT_EQ(aim.m_z, IntToFixed(r.zoneZ));
        EXPECT_EQ(aim.m_y, IntToFixed(2));
        CPoint3D byIndex;
        // Asking by index must give the same point as asking by attacker.
        ASSERT_TRUE(h->GetHitZoneByIndex(r.zone, byIndex));
        EXPECT_EQ(byIndex.m_x, aim.m_x);
        EXPECT_EQ(byIndex.m_z, aim.m_z);
        // The drawn position comes in world units through float arithmetic, hence the tolerance of
        // one unit.
        const Vector3 drawn = h->GetHitZoneWorldPos(r.zone);
        EXPECT_NEAR(drawn.x, static_cast<float>(r.zoneX * kTestTile), 1.0f);
        EXPECT_NEAR(drawn.z, static_cast<float>(r.zoneZ * kTestTile), 1.0f);
    }
    // A zone the object lacks is aimed at where the object stands.
    CPoint3D none;
    // An index past the two zones still succeeds and yields the object's own position.
    ASSERT_TRUE(h->GetHitZoneByIndex(5, none));
    EXPECT_EQ(none.m_x, IntToFixed(10));
    EXPECT_EQ(none.m_z, IntToFixed(20));
    h->SetGeometry(nullptr);
    // Run again now that no model is attached, before the geometry goes out of scope.
    h->InitHitZones();
}
