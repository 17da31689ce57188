// A banner on the demo level: a standard bearer and 29 pikemen of Westmark form a banner on
// riverford and are sent off in line formation. On arrival every soldier stands at its place
// relative to the group target, as the group laid the formation out, so the banner keeps its
// shape; two runs end alike, step for step.
#include "behaviours/locomotion/WalkingIds.h"
#include "game/GameEngine.h"
#include "objects/CreateHandleRequest.h"
#include "objects/GroupCommandMsg.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleStatus.h"
#include "objects/PlayerCommandIds.h"
#include "objects/Banners.h"
#include "path/GroupManager.h"
#include "path/UnitGroup.h"
#include "support/GameFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace demo_banner_test {

// Plays a whole march on a real level without drawing: load, place the units, form the banner,
// order the formation, tick until nobody moves, then note where each soldier stands and where the
// group wanted it. MarchOnRiverford does all of this and returns a plain record, so the tests
// compare data after the engine is gone. One test measures the distance from the places, the other
// runs the march twice and compares the records.
constexpr const char* kRiverfordLevel = "data/levels/multiplayer/riverford.lvl";
constexpr GUID kBearer = 5103, kPikeman = 5104;
constexpr int32_t kWestmark = 0;
// Used twice: as the formation in the order and as the kind the resulting group must report.
constexpr int32_t kLineFormation = 1;
// Two of these make one pass of the march loop, 100 ms of game time.
constexpr int32_t kHalfTickMs = 50;
// Counted in passes of the loop, so the march is given up after 200 seconds of game time.
constexpr int32_t kTickLimit = 2000;
// Ten passes in a row without movement, one second of game time, count as arrival. A shorter halt
// on the way does not end the march.
constexpr int32_t kQuietTicks = 10;
constexpr float kTile = 128.0f;
// Gathered on open grass east of the Westmark camp, sent south-east towards the ford.
constexpr int32_t kCampX = 30, kCampZ = 70;
// In cells; times 4096 they become fixed-point positions, 47.5 giving 194560 and 52.5 giving
// 215040.
constexpr double kTargetX = 47.5, kTargetZ = 52.5;
// Turned towards the river.
constexpr Fixed kFacing = 0;
// A soldier stops within a quarter of a cell of its place.
constexpr Fixed kPlaceTolerance = 1024;

// Holds the place the group assigned and the position reached, both as absolute fixed-point
// coordinates. The defaulted comparison lets two runs be compared as whole vectors.
struct Soldier {
    HID hid;
    CPoint2D place;
    CPoint2D end;
    bool operator==(const Soldier&) const = default;
};

// The flags follow the stages of the march. An early return leaves the later ones false, so the
// first failing assertion names the stage that went wrong.
struct BannerMarch {
    bool loaded = false;
    bool formed = false;
    bool ordered = false;
    int32_t members = 0;
    int32_t ticks = 0;
    std::vector<Soldier> soldiers;
};

bool LoadLevel(CGameEngine& engine, const char* level)
{
    if (!engine.StartLoadingLevel(level, false))
        return false;
    // The work happens in the condition, one section per call. A negative result ends the loop,
    // and HasLevelFailed then decides whether the level is usable.
    while (engine.LoadNextWldSection(false) >= 0) {
    }
    return !engine.HasLevelFailed();
}

CHandle* Place(CHandleManager& hm, GUID guid, int32_t cx, int32_t cz)
{
    CreateHandleRequest request;
    request.flags = CREATE_VALID | CREATE_HAS_POSITION;
    request.guid = guid;
    request.handleList = kWestmark;
    // The half cell puts the unit in the middle of its cell: cell 30 becomes 30.5 * 128 = 3904
    // world units.
    request.position = Vector3((static_cast<float>(cx) + 0.5f) * kTile, 0.0f, (static_cast<float>(cz) + 0.5f) * kTile);
    return hm.CreateHandle(request, "");
}

// The layout is the count first, then the HIDs, hence one parameter more than units: 30 units fill
// 31 parameters, with the HIDs in 1 to 30.
CMessageBlock ListCommand(int32_t id, const std::vector<CHandle*>& units)
{
    CMessageBlock block = CMessageBlock::WithCount(id, static_cast<int32_t>(units.size()) + 1);
    block.SetParam(0, static_cast<int32_t>(units.size()));
    for (size_t i = 0; i < units.size(); ++i)
        block.SetParam(static_cast<int32_t>(i) + 1, units[i]->GetHID());
    return block;
}

BannerMarch MarchOnRiverford(const char* folderName)
{
    BannerMarch run;
    GameFolder folder(folderName);
    if (!folder.HasArchive())
        return run;
    CGameEngine engine;
    const bool level = LoadLevel(engine, kRiverfordLevel);
    CHandleManager& hm = *engine.GetHandleManager();
    std::vector<CHandle*> units;
    // The bearer goes in first because units.front() is later asked for the banner and for the
    // group.
    if (CHandle* bearer = Place(hm, kBearer, kCampX + 2, kCampZ - 1))
        units.push_back(bearer);
    // The grid has 30 cells, but the bearer already counts towards the 30 units, so 29 pikemen are
    // placed and the last cell, (35, 74), stays empty.
    for (int32_t row = 0; row < 5; ++row)
        for (int32_t col = 0; col < 6 && units.size() < 30; ++col)
            if (CHandle* pikeman = Place(hm, kPikeman, kCampX + col, kCampZ + row))
                units.push_back(pikeman);
    run.loaded = level && units.size() == 30;
    if (!run.loaded)
        return run;

    run.formed = hm.Commands().ExecuteCommandFrom(ListCommand(PCMD_FORM_BANNER, units), kWestmark, true, false);
    const std::vector<HID>* banner = hm.GetBanners().FindBanner(units.front()->GetHID());
    // The banner list is expected to hold 29 entries for 30 units, while the group formed below
    // counts all 30 as members.
    run.formed = run.formed && banner && banner->size() == 29;

    const Fixed tx = static_cast<Fixed>(kTargetX * 4096), tz = static_cast<Fixed>(kTargetZ * 4096);
    CGroupCommandMsg order;
    order.Create(static_cast<int32_t>(units.size()), tx, tz, -1, kLineFormation, kFacing, -1, 0);
    for (auto it = units.rbegin(); it != units.rend(); ++it)
        order.AddUnit((*it)->GetHID());
    run.ordered = hm.Commands().ExecuteCommandFrom(*order.GetBlock(), kWestmark, true, false);
    // The order returns no group, so the bearer is asked for its group id and the group is looked
    // up by it.
    const CUnitGroup* group = hm.GetGroupManager().FindGroup(
        units.front()->SendMessage(CMessageBlock(PMSG_PTTOPT_GETGROUPID, {})));
    if (!run.ordered || !group || group->GetKind() != kLineFormation)
        return run;
    run.members = group->GetMemberCount();
    // The id is kept rather than the pointer, and the group is looked up again after the march,
    // since it may not outlast the ticks.
    const int32_t groupID = group->GetID();

    int32_t quiet = 0;
    for (; run.ticks < kTickLimit && quiet < kQuietTicks; ++run.ticks) {
        hm.DoGameTick(kHalfTickMs);
        hm.DoGameTick(kHalfTickMs);
        const bool moving = std::any_of(units.begin(), units.end(), [](CHandle* u) { return u->HasStatus(STATUS_MOVE); });
        // One moving soldier sets the count back to zero. The final quiet passes are part of
        // run.ticks, so even a banner that never moved reports ten.
        quiet = moving ? 0 : quiet + 1;
    }
    group = hm.GetGroupManager().FindGroup(groupID);
    for (CHandle* u : units) {
        CPoint2D offset(0, 0);
        // Without a group or an offset the place is put 256 cells off on both axes, so the
        // distance check fails with a message for that soldier instead of the run crashing.
        if (!group || !group->GetOffset(u->GetHID(), offset))
            offset = CPoint2D(-1 << 20, -1 << 20); // no place: shows as far off
        run.soldiers.push_back({u->GetHID(), CPoint2D(tx + offset.m_x, tz + offset.m_z), CPoint2D(u->GetPosX(), u->GetPosZ())});
    }
    // Takes this manager's groups out before the local engine is destroyed on return.
    hm.GetGroupManager().RemoveGroupsOf(&hm);
    return run;
}

TEST(DemoBannerFormation, ABannerOfThirtyArrivesOnRiverfordInItsLineFormation)
{
    const BannerMarch run = MarchOnRiverford("demo_banner");
    ASSERT_TRUE(run.loaded) << "the demo_data target was not built, or the level lacks the banner types";
    ASSERT_TRUE(run.formed) << "the pikemen did not join the bearer's banner";
    ASSERT_TRUE(run.ordered);
    ASSERT_EQ(run.members, 30);
    // The loop also ends at the limit, so reaching it means the banner was not seen at rest; the
    // distances below would then be taken in mid-march.
    EXPECT_LT(run.ticks, kTickLimit) << "the banner never came to rest";

    Fixed worst = 0;
    for (const Soldier& s : run.soldiers) {
        const Fixed off = PointDistance(s.end, s.place);
        worst = std::max(worst, off);
        EXPECT_LE(off, kPlaceTolerance) << "soldier " << std::hex << s.hid << std::dec << " at " << s.end.m_x / 4096.0
                                        << "," << s.end.m_z / 4096.0 << ", its place " << s.place.m_x / 4096.0 << ","
                                        << s.place.m_z / 4096.0;
    }
    // The line stands as laid out: no two soldiers share a place.
    for (size_t i = 0; i < run.soldiers.size(); ++i)
        for (size_t j = i + 1; j < run.soldiers.size(); ++j)
            EXPECT_NE(run.soldiers[i].place, run.soldiers[j].place);
    std::printf("banner of 30 on riverford: at rest after %d ticks, worst distance from its place %.3f cells\n",
                run.ticks, static_cast<double>(worst) / 4096.0);
}

TEST(DemoBannerFormation, TheSameMarchTwiceEndsAlike)
{
    const BannerMarch first = MarchOnRiverford("demo_banner_first");
    const BannerMarch second = MarchOnRiverford("demo_banner_second");
    ASSERT_TRUE(first.loaded && second.loaded);
    // Without this, two runs that stopped early with empty lists would compare as equal.
    ASSERT_EQ(first.soldiers.size(), 30u);
    EXPECT_EQ(first.ticks, second.ticks);
    // Exact comparison with no tolerance, HIDs included, so the units must also be created in the
    // same order in both runs.
    EXPECT_EQ(first.soldiers, second.soldiers);
}

} // namespace demo_banner_test
