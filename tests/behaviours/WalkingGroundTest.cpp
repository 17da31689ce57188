// A walking unit on the ground of the level: where the frame shows it in height (on the ground,
// on the water's surface when it swims, untouched on a wall, diving or on a boat), and which
// traces it leaves on land and in water. None of it may change the walk itself.
#include "WalkingTestWorld.h"

#include "behaviours/locomotion/WalkPresentation.h"
#include "game/GameEngine.h"

#include <gtest/gtest.h>

#include <string>

using namespace walk_test;
using namespace walking;

namespace {
constexpr float kGround = 100.0f;
constexpr float kAboveGround = 300.0f;
constexpr float kBelowGround = 40.0f;
constexpr float kUntouched = -7.0f;
// A ground bit that has nothing to do with footprints.
constexpr int32_t kNoBuildingBit = 16;

class CTracePresentation : public IWalkPresentation {
public:
    int32_t AttachDummyEffect(HID, const std::string&, const std::string&) override { return 0; }
    void StopEffect(HID, int32_t) override {}
    void PlaceEffect(const Vector3&, const std::string&) override {}
    void AddFootprint(const Vector3&, float, int32_t, int32_t) override { ++footprints; }
    void AddSurfRing(const Vector3&) override { ++surfRings; }
    void PlaySound(const std::string& name, const Vector3&) override { waterSounds += name.rfind("SFX_WATERWALK", 0) == 0; }
    void PlayActionSound(int32_t, int32_t, const Vector3&, GUID) override {}
    int32_t footprints = 0;
    int32_t surfRings = 0;
    int32_t waterSounds = 0;
};

void LayGround(WalkingTestWorld& t, float waterLevel, int32_t texBits = TEXTURE_BIT_FOOTPRINTS)
{
    ASSERT_TRUE(t.LayGround(kGround, waterLevel, texBits));
}
} // namespace

TEST(WalkingGround, TheFrameShowsTheUnitOnTheGroundOrTheWater)
{
    struct Case {
        const char* name;
        float water;
        uint32_t status;
        float shown;  // kUntouched: the frame leaves the height alone
    };
    const Case cases[] = {
        {"on the ground", kBelowGround, 0, kGround},
        {"wading below the water", kAboveGround, 0, kGround},
        {"swimming in deep water", kAboveGround, STATUS_SWIMMING, kAboveGround},
        {"swimming where the water is shallow", kBelowGround, STATUS_SWIMMING, kGround},
        {"on a wall", kBelowGround, STATUS_ONWALL, kUntouched},
        {"diving", kAboveGround, STATUS_DIVING | STATUS_SWIMMING, kUntouched},
        {"on a boat", kAboveGround, STATUS_ISMOUNTEDONBOAT, kUntouched},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WalkingTestWorld t;
        LayGround(t, c.water);
        CHandle* soldier = t.Soldier(4, 4);
        ASSERT_TRUE(soldier->IssueOrder(t.Order(CMessageBlock(PMSG_PTTOPT_PATH,
                                                              {Cells(20.5), Cells(4.5), 0, 0, 0, NO_DIRECTION, 5}))));
        t.Round();
        // The status bits are set behind the walk's back: a mounted unit without its mount
        // still shows what the frame does with its own status.
        soldier->SetStatus(c.status, true);
        soldier->StorePosition({soldier->GetPosition().x, kUntouched, soldier->GetPosition().z});
        const CPoint3D before = soldier->GetPos();
        soldier->GetProperty(PROPERTY_WALKING)->DoFrameTick(16);
        if (c.shown == kUntouched)
            EXPECT_NE(soldier->GetPosition().y, kGround) << "no ground height applied";
        else
            EXPECT_FLOAT_EQ(soldier->GetPosition().y, c.shown);
        EXPECT_EQ(soldier->GetPos(), before) << "the frame never moves the unit";
    }
}

TEST(WalkingGround, OnLandAUnitLeavesFootprintsInWaterSurfRingsAndSplashes)
{
    struct Case {
        const char* name;
        float water;
        int32_t texBits;
        bool footprints;
        bool splashes;
    };
    const Case cases[] = {
        {"dry ground", kBelowGround, TEXTURE_BIT_FOOTPRINTS, true, false},
        {"dry ground that takes no prints", kBelowGround, kNoBuildingBit, false, false},
        {"dry ground with more bits", kBelowGround, TEXTURE_BIT_FOOTPRINTS | kNoBuildingBit, true, false},
        {"wading", kAboveGround, TEXTURE_BIT_FOOTPRINTS, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WalkingTestWorld t;
        LayGround(t, c.water, c.texBits);
        CTracePresentation shown;
        SetWalkPresentation(&shown);
        CHandle* soldier = t.Soldier(4, 4);
        soldier->IssueOrder(t.Order(CMessageBlock(PMSG_PTTOPT_PATH, {Cells(20.5), Cells(4.5), 0, 0, 0, NO_DIRECTION, 5})));
        for (int tick = 0; tick < 20; ++tick) {
            t.Round();
            soldier->GetProperty(PROPERTY_WALKING)->DoFrameTick(16);
        }
        SetWalkPresentation(nullptr);
        EXPECT_EQ(shown.footprints > 0, c.footprints);
        EXPECT_EQ(shown.surfRings > 0, c.splashes);
        EXPECT_EQ(shown.waterSounds > 0, c.splashes) << "a wading unit splashes, a swimming one would not";
    }
}
