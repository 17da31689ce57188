// An object's small services: its world position moved and taken back into cells, points and
// dummies through its model, its extent in cells, whether it stands on blocked cells, its
// upgrade buttons, and a building set down where it stands.
#include "ObjectTestWorld.h"
#include "engine/models/ModelGeometry.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/HandleStatus.h"
#include "objects/PropertyIds.h"
#include "support/TestVisualProxy.h"
#include "world/Area.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

constexpr float kTile = static_cast<float>(kTestTile);
// A tent-like building that may stand away from the headquarters (building match bit 0x8000).
constexpr GUID kFreeBuilding = 5298;

std::string TypesWithFreeBuilding()
{
    // The extra record is joined to the shipped type text. The leading line break puts GUID on a
    // line of its own even if the file does not end with one. The number must equal kFreeBuilding,
    // and 32768 is the bit 0x8000.
    return ReadDemoFile("data/gifcon/property.ini") + "\nGUID 5298\nNAME Zelt\nVALUEID 100 0 0 2621440\nPROPID 3\n"
                                                      "VALUEID 40003 0 0 32768\n";
}

// A box of the given half sizes in cells (height in world units), with one dummy.
void MakeBoxModel(ModelGeometry& geometry, float halfX, float halfZ, float height)
{
    // Opposite corners 0 and 7 span the box. It is centred in x and z but starts at y = 0, so
    // height is the full height while the other two sizes are halves.
    geometry.m_Bounds.m_Corners[0] = Vector3(-halfX * kTile, 0.0f, -halfZ * kTile);
    geometry.m_Bounds.m_Corners[7] = Vector3(halfX * kTile, height, halfZ * kTile);
    SubObject dummy;
    dummy.m_Type = SUBOBJECT_DUMMY;
    dummy.m_Name = "mark01";
    dummy.m_Position = CVector3{kTile, 0.0f, 0.0f};
    geometry.m_SubObjects.push_back(std::move(dummy));
}

} // namespace

// Moving the world position updates the matrix at once, but the cell position stays behind until
// SyncPosFromWorld. An object created at cell (3, 4) stands at its centre, (3.5, 4.5); moving it
// by (1, -0.5) cells gives (4.5, 4.0) in the world while the cell x still reads 3.5.
TEST(HandleRecordServices, TheWorldPositionMovesWithItsMatrixAndTheCellsFollowOnlyWhenSynced)
{
    ObjectTestWorld world;
    CHandle* soldier = world.Create(GUID_SOLDIER, 0, 3, 4);
    ASSERT_NE(soldier, nullptr);
    soldier->MoveWorldPosition(Vector3(kTile, 0.0f, -kTile / 2));
    EXPECT_FLOAT_EQ(soldier->GetPosition().x, 4.5f * kTile);
    EXPECT_FLOAT_EQ(soldier->GetPosition().z, 4.0f * kTile);
    EXPECT_FLOAT_EQ(soldier->GetWorldMatrix().m[3][0], 4.5f * kTile) << "the drawn matrix follows";
    EXPECT_FLOAT_EQ(soldier->GetWorldMatrix().m[3][2], 4.0f * kTile);
    EXPECT_NEAR(FixedToFloat(soldier->GetPosX()), 3.5, 0.001) << "the cells wait for the sync";
    soldier->SyncPosFromWorld();
    EXPECT_NEAR(FixedToFloat(soldier->GetPosX()), 4.5, 0.001);
    EXPECT_NEAR(FixedToFloat(soldier->GetPosZ()), 4.0, 0.001);
    // The sync also renews the raster cell: 4.5 falls in cell 4.
    EXPECT_EQ(soldier->GetRasterPos().x, 4);
    soldier->SetYRot(1.25f);
    EXPECT_FLOAT_EQ(soldier->GetYRot(), 1.25f);
}

TEST(HandleRecordServices, PointsAndDummiesGoThroughTheModel)
{
    ObjectTestWorld world;
    CHandle* house = world.Create(GUID_HOUSE, 0, 10, 10);
    ASSERT_NE(house, nullptr);
    const Vector3 point(1.0f, 2.0f, 3.0f);
    const Vector3 same = house->TransformPointByModel(point);
    EXPECT_TRUE(same.x == 1.0f && same.y == 2.0f && same.z == 3.0f) << "without a visual the point itself";
    // From here on the object has a visual, and points go through that visual's world matrix
    // instead of coming back unchanged.
    house->SetRenderHandle(std::make_unique<CTestVisualProxy>(house));
    Matrix4 moved;
    Mat4Translation(moved, 10.0f, 20.0f, 30.0f);
    // A pure shift keeps the sums easy to follow: (1, 2, 3) plus (10, 20, 30) gives (11, 22, 33).
    house->GetRenderHandle()->SetWorldMatrix(moved);
    const Vector3 through = house->TransformPointByModel(point);
    EXPECT_FLOAT_EQ(through.x, 11.0f);
    EXPECT_FLOAT_EQ(through.y, 22.0f);
    EXPECT_FLOAT_EQ(through.z, 33.0f);

    ModelGeometry model;
    MakeBoxModel(model, 1.0f, 1.0f, 100.0f);
    house->SetGeometry(&model);
    // At -90 the model is not turned, so the dummy's offset of one cell along x adds straight to
    // the centre: 10.5 + 1 = 11.5, with z left at 10.5.
    house->SetDirection(FloatToFixed(-90.0f));
    CPoint3D at;
    ASSERT_TRUE(house->GetDummyMapPoint("mark01", at));
    EXPECT_NEAR(FixedToFloat(at.m_x), 11.5, 0.01) << "one cell along the unturned model's x";
    EXPECT_NEAR(FixedToFloat(at.m_z), 10.5, 0.01);
    EXPECT_FALSE(house->GetDummyMapPoint("mark02", at)) << "a dummy the model lacks";
    // Two things follow from detaching: a dummy that was found before is now refused, and the
    // object no longer points at the local model, which is destroyed before the world.
    house->SetGeometry(nullptr);
    EXPECT_FALSE(house->GetDummyMapPoint("mark01", at)) << "no model";
}

// The extent is half the box on each axis, in cells: 200 units are 1.5625 cells, so y is 0.78125.
// Walkers and wall pieces replace only the y value, with 0.75 and 3; x and z still come from the
// model. Match bit 0x20000 gives a walker the model's height back.
TEST(HandleRecordServices, TheExtentIsHalfTheModelInCellsWithTheWalkersAndWallPiecesHeights)
{
    struct Case {
        const char* name;
        GUID guid;
        bool climbs;     // the walking behaviour's match bit 0x20000
        bool wallPiece;  // a behaviour 41
        bool model;
        float x, y, z;
    };
    // The model is one cell wide, two deep and 200 units (1.5625 cells) high.
    const Case cases[] = {
        {"a building: its model", GUID_HOUSE, false, false, true, 0.5f, 0.78125f, 1.0f},
        {"a walker stands 0.75 high", GUID_SOLDIER, false, false, true, 0.5f, 0.75f, 1.0f},
        {"a walker with bit 0x20000: its model", GUID_SOLDIER, true, false, true, 0.5f, 0.78125f, 1.0f},
        {"a wall piece stands 3 high", GUID_HOUSE, false, true, true, 0.5f, 3.0f, 1.0f},
        {"no model: nothing", GUID_HOUSE, false, false, false, 0.0f, 0.0f, 0.0f},
    };
    // Shared by all cases and declared outside the loop, so it outlives each world whose object
    // points at it.
    ModelGeometry model;
    MakeBoxModel(model, 0.5f, 1.0f, 200.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ObjectTestWorld world;
        CHandle* object = world.Create(c.guid, 0, 10, 10);
        ASSERT_NE(object, nullptr);
        if (c.model)
            object->SetGeometry(&model);
        // Set after creation, since the soldier type on its own is the 0.75 case.
        if (c.climbs)
            object->SetMatchBits(0x20000);
        // Having the behaviour is enough to make a house count as a wall piece; its geometry is
        // the same as in the plain building case.
        if (c.wallPiece)
            world.Record(object, PROPERTY_PATTERN);
        const Vector3 extent = object->GetExtentInCells();
        EXPECT_FLOAT_EQ(extent.x, c.x);
        EXPECT_FLOAT_EQ(extent.y, c.y);
        EXPECT_FLOAT_EQ(extent.z, c.z);
        object->SetGeometry(nullptr);
    }
}

// One reason is enough for a yes: a crew status, standing on a wall, or an enabled walking
// behaviour that reports an obstacle. The status rows use kOwn, so their yes cannot come from a
// recorded walking answer.
TEST(HandleRecordServices, CrewsObjectsOnAWallAndWalkersInAnObstacleStandOnBlockedCells)
{
    // kOwn leaves the object with the behaviours of its type. The other two put a recording
    // walking behaviour on it, which answers yes, and the last one then disables it.
    enum Walking { kOwn, kAnswersYes, kAnswersYesDisabled };
    struct Case {
        const char* name;
        GUID guid;
        uint32_t status;
        Walking walking;
        bool ignores;
    };
    const Case cases[] = {
        {"a walker in the open", GUID_SOLDIER, 0, kOwn, false},
        {"a walker whose walking says it is in an obstacle", GUID_SOLDIER, 0, kAnswersYes, true},
        {"the same walking switched off", GUID_SOLDIER, 0, kAnswersYesDisabled, false},
        {"a building", GUID_HOUSE, 0, kOwn, false},
        {"on a wall", GUID_HOUSE, STATUS_ONWALL, kOwn, true},
        {"crew bit 0x1000000", GUID_HOUSE, STATUS_CREW_A, kOwn, true},
        {"crew bit 0x4000000", GUID_SOLDIER, STATUS_CREW_B, kOwn, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ObjectTestWorld world;
        CHandle* object = world.Create(c.guid, 0, 10, 10);
        ASSERT_NE(object, nullptr);
        if (c.walking != kOwn) {
            CRecordingProperty* walking = world.Record(object, PROPERTY_WALKING);
            if (c.walking == kAnswersYesDisabled) {
                // The behaviour is disabled and the object's requests are applied before the
                // question is put, so that the object sees it switched off. The expected no shows
                // that a disabled behaviour has no say.
                walking->SetEnabled(false);
                object->ApplyPropertyRequests();
            }
        }
        if (c.status)
            object->SetStatus(c.status, true);
        EXPECT_EQ(object->IgnoresBlockedCells(), c.ignores);
    }
}

// The answer depends on the button's entry in the toolbar data, so that has to be loaded before
// asking. An id without an entry gives a plain false.
TEST(HandleRecordServices, OnlyUpgradeButtonsAreOfTheThirdKind)
{
    ObjectTestWorld world;
    // Read as text: another test of the process may have left the working folder elsewhere.
    world.hm().GetEconomy().Toolbar().ReadText(ReadDemoFile("data/gifcon/toolbar.ini"));
    CHandle* house = world.Create(GUID_HOUSE, 0, 10, 10);
    ASSERT_NE(house, nullptr);
    EXPECT_TRUE(house->IsToolbarButtonKind3(9101)) << "the fire arrows' upgrade";
    EXPECT_FALSE(house->IsToolbarButtonKind3(5102)) << "a unit made at the house";
    EXPECT_FALSE(house->IsToolbarButtonKind3(77777)) << "no such button";
}

// A successful placement puts the building on the ground and a refused one changes nothing, so the
// height tells the two apart. The x and z coordinates must stay the same in both outcomes.
TEST(HandleRecordServices, ABuildingIsSetDownWhereItStandsOnlyWhenThePlacementCheckPasses)
{
    // Each value other than kFree spoils one condition of the placement check and leaves the rest
    // as in the free case.
    enum Setup { kFree, kCellTaken, kNoBuildingBehaviour, kNoModel };
    struct Case {
        const char* name;
        Setup setup;
        bool placed;
    };
    const Case cases[] = {
        {"free ground: set down", kFree, true},
        {"a building cell under it is taken", kCellTaken, false},
        {"without a building behaviour the headquarters must be near", kNoBuildingBehaviour, false},
        {"without a model", kNoModel, false},
    };
    ModelGeometry model;
    MakeBoxModel(model, 1.0f, 1.0f, 100.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ObjectTestWorld world(TypesWithFreeBuilding());
        // The world was given the extended type text, and without it there would be no type 5298
        // to create.
        ASSERT_TRUE(world.ready);
        // The soldier stands in for an object without a building behaviour. It therefore lacks the
        // bit 0x8000 that frees the tent from having a headquarters nearby, and this world has
        // none.
        CHandle* object = world.Create(c.setup == kNoBuildingBehaviour ? GUID_SOLDIER : kFreeBuilding, 0, 10, 10);
        ASSERT_NE(object, nullptr);
        // Marks the building cells of the whole map as free, so that only the single cell set
        // below can stand in the way.
        world.hm().Costs().SetBuildingGridRect(CellRect{0, 0, kTestMapSize - 1, kTestMapSize - 1}, false, false);
        if (c.setup != kNoModel)
            object->SetGeometry(&model);
        // Cell (10, 10) lies under the model, which spans 9.5 to 11.5 cells around the centre at
        // 10.5.
        if (c.setup == kCellTaken)
            world.hm().Costs().SetBuildingGridCell(10, 10, true, false);
        // Lifted off the ground: a building set down stands on it again.
        object->StorePosition({object->GetPosition().x, 300.0f, object->GetPosition().z});
        EXPECT_EQ(object->PlaceAsBuilding(), c.placed);
        // Success brings y down to 0, while a refusal leaves the 300 set above.
        EXPECT_FLOAT_EQ(object->GetPosition().y, c.placed ? 0.0f : 300.0f);
        EXPECT_FLOAT_EQ(object->GetPosition().x, 10.5f * kTile) << "in its place either way";
        EXPECT_FLOAT_EQ(object->GetPosition().z, 10.5f * kTile);
        // The model is shared by the cases, but this world ends with the pass, so the object is
        // detached first.
        object->SetGeometry(nullptr);
    }
}
