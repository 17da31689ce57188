// The castle level's west pikeman sent onto the west wall with the player's wall-walk command,
// saved while he walks along the wall walk: the loaded game has him on the wall at the same
// height with the same reserved place and goes on as the uninterrupted one does, to the last
// member of the savegame, until he stands at his place; a second save, taken while he climbs
// the stairs, does the same.
#include "DemoDataFolder.h"
#include "SimRun.h"
#include "core/ArchiveDifference.h"
#include "game/GameEngine.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleStatus.h"
#include "objects/MessageIds.h"
#include "objects/PlayerCommandIds.h"
#include "objects/PropertyIds.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

namespace wall_walk_savegame {

constexpr GUID kPikeman = 5104;
constexpr int32_t kWest = 0;
// The wall east of the gate (the wall piece at 5184/5952) and the pikeman put before the
// stairs of the large tower (at 4416/6062).
constexpr int32_t kTargetX = 5184 * 32, kTargetZ = 5952 * 32;
constexpr int32_t kStartX = IntToFixed(33), kStartZ = IntToFixed(50);
constexpr int32_t kStepsOnward = 20000 / GAME_STEP_MS;

CHandle* FindPikeman(CHandleManager& hm)
{
    for (int32_t slot = 0; slot < hm.Registry().GetCapacity(kWest); ++slot)
        if (CHandle* h = hm.Registry().InSlot(kWest, slot); h && h->GetTypeGUID() == kPikeman)
            return h;
    return nullptr;
}

// The west's wall piece whose cell holds the point.
CHandle* FindWallPiece(CHandleManager& hm, Fixed x, Fixed z)
{
    for (int32_t slot = 0; slot < hm.Registry().GetCapacity(kWest); ++slot)
        if (CHandle* h = hm.Registry().InSlot(kWest, slot);
            h && h->HasProperty(PROPERTY_PATTERN, false) && std::abs(h->GetPos().m_x - x) < IntToFixed(1) &&
            std::abs(h->GetPos().m_z - z) < IntToFixed(1))
            return h;
    return nullptr;
}

// The pikeman's climbing step runs (it answers busy), not yet on the wall.
bool IsClimbing(CHandle& p)
{
    return !p.HasStatus(STATUS_ONWALL) && p.SendMessage(CMessageBlock(PMSG_PATTERNWALKING_GET_HEIGHT, {0})) == 0 &&
           p.HasStatus(STATUS_DONTCHANGEANIM);
}

struct SaveMoment {
    const char* name;
    // The whole game runs until this holds, then it is saved.
    bool (*ready)(CHandle& pikeman);
};

void PrintTo(const SaveMoment& moment, std::ostream* out) { *out << moment.name; }

bool Climbing(CHandle& p) { return IsClimbing(p); }
bool WalkingOnTheWall(CHandle& p) { return p.HasStatus(STATUS_ONWALL) && p.HasStatus(STATUS_MOVE); }

class WallWalkSavegame : public ::testing::TestWithParam<SaveMoment> {};

TEST_P(WallWalkSavegame, TheLoadedGameGoesOnAlike)
{
    const SaveMoment moment = GetParam();
    DemoDataFolder folder(std::string("wall_walk_savegame_") + moment.name);
    SimRunOptions options;
    options.level = "burgtal";
    options.steps = 100000;
    CSimRun whole;
    ASSERT_TRUE(whole.Start(options));
    CHandleManager& hm = *whole.GetGame()->GetHandleManager();
    for (int32_t i = 0; i < 20; ++i)
        whole.Step();
    CHandle* pikeman = FindPikeman(hm);
    ASSERT_NE(pikeman, nullptr);
    pikeman->SetPosition(CPoint3D(CPoint2D(kStartX, kStartZ), 0), false, false);
    // The player's command: the wall-walk height, the wall piece, then the unit.
    CHandle* wall = FindWallPiece(hm, kTargetX, kTargetZ);
    ASSERT_NE(wall, nullptr);
    const int32_t height = wall->SendMessage(CMessageBlock(PMSG_PATTERN_WALLPOINT, {}));
    const std::vector<int32_t> words{kTargetX, kTargetZ, -1, 0, -819200, -1, 0, 3, height,
                                     static_cast<int32_t>(wall->GetHID()), static_cast<int32_t>(pikeman->GetHID())};
    CMessageBlock walk = CMessageBlock::WithCount(PCMD_GROUP_WALL_WALK, static_cast<int32_t>(words.size()));
    for (size_t i = 0; i < words.size(); ++i)
        walk.SetParam(static_cast<int32_t>(i), words[i]);
    ASSERT_TRUE(hm.Commands().ExecuteCommandFrom(walk, kWest, true, true));
    int32_t waited = 0;
    while (!moment.ready(*pikeman) && waited++ < kStepsOnward)
        whole.Step();
    ASSERT_LT(waited, kStepsOnward) << "never " << moment.name;
    const Fixed height0 = pikeman->GetPos().m_y;
    ASSERT_TRUE(whole.Save("wall.sav"));

    SimRunOptions loadOptions;
    loadOptions.load = "wall.sav";
    loadOptions.steps = whole.GetStep() + kStepsOnward;
    CSimRun loaded;
    ASSERT_TRUE(loaded.Start(loadOptions));
    CHandle* after = FindPikeman(*loaded.GetGame()->GetHandleManager());
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->GetPos().m_y, height0);
    EXPECT_EQ(after->HasStatus(STATUS_ONWALL), pikeman->HasStatus(STATUS_ONWALL));
    const SimRunDivergence divergence = CSimRun::FindDivergence(whole, loaded, loadOptions.steps, true);
    EXPECT_LT(divergence.step, 0) << divergence.Line();
    std::string member, a, b;
    EXPECT_FALSE(FirstArchiveDifference(whole.SavegameText(), loaded.SavegameText(), member, a, b))
        << "to the last member: " << member << " " << a << " / " << b;
    CHandle* there = FindPikeman(*loaded.GetGame()->GetHandleManager());
    ASSERT_NE(there, nullptr);
    EXPECT_TRUE(there->HasStatus(STATUS_ONWALL)) << "he stays on the wall";
    EXPECT_GT(there->GetPos().m_x, IntToFixed(38)) << "past the gate, at his place";
}

INSTANTIATE_TEST_SUITE_P(Moments, WallWalkSavegame,
                         ::testing::Values(SaveMoment{"climbing", Climbing}, SaveMoment{"walking", WalkingOnTheWall}),
                         [](const ::testing::TestParamInfo<SaveMoment>& info) { return std::string(info.param.name); });

} // namespace wall_walk_savegame
