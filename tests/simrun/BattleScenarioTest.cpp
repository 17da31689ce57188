// A battle at the ford of the demo level: 20 foot soldiers and 10 archers of each camp meet in
// the river, each unit given one attack order at the start and none after. The fight runs to
// its end by the units' own target searches; every fallen unit lies, sinks and is removed; the
// kills counted for each camp are the other camp's dead; two runs end alike, and a game saved
// in mid-battle goes on like the uninterrupted one.
#include "DemoDataFolder.h"
#include "SimRun.h"
#include "behaviours/combat/ArrowParticle.h"
#include "behaviours/combat/PropertyAttack.h"
#include "core/ResourceArchive.h"
#include "game/GameEngine.h"
#include "objects/CreateHandleRequest.h"
#include "objects/GroupCommandMsg.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleStatus.h"
#include "objects/HandleValues.h"
#include "objects/MessageIds.h"
#include "objects/Order.h"
#include "objects/PropertyIds.h"
#include "world/WorldParticleList.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>
#include "support/TestPaths.h"

namespace {
namespace fs = std::filesystem;

constexpr GUID kSoldier = 5101;
constexpr GUID kArcher = 5105;
constexpr int32_t kTile = 128;
constexpr int32_t kBattleStepLimit = 4000;   // 200 s of game
constexpr int32_t kCorpseSteps = 700;        // 35 s: 30 s lying, 3 s sinking, then removed
constexpr int32_t kSoldierRows = 10;
constexpr int32_t kFieldWest = 40;
constexpr int32_t kFieldEast = 90;
constexpr int32_t kMultiplayerFightMode = 2;
constexpr int32_t kSearchSteps = 30;
// With even factors the winner keeps at most a handful (11) of its 30.
constexpr int32_t kEvenBattleLeastKills = 19;
constexpr GUID kWorker = 5102;
constexpr int32_t kExtraColumn = 34;

struct Camp {
    int32_t list;
    int32_t front;   // column of the first soldier row
    int32_t step;    // +1 east, -1 west
};
constexpr Camp kCamps[2] = {{0, 59, -1}, {1, 69, 1}};

struct Outcome {
    int32_t alive[2] = {0, 0};
    int32_t kills[2] = {0, 0};
    int32_t endStep = -1;
    int32_t arrowsSeen = 0;
    int32_t corpsesLeft = -1;
    int32_t idleNextToEnemy = 0;
    int32_t longestIdleInReach = 0;  // steps, any unit, while the fight went on
    std::string survivors;  // who still stood on the field when the fight ended
    std::vector<int32_t> checksums;
    bool operator==(const Outcome& o) const
    {
        return alive[0] == o.alive[0] && alive[1] == o.alive[1] && kills[0] == o.kills[0] && kills[1] == o.kills[1] &&
               endStep == o.endStep && checksums == o.checksums;
    }
};

CHandle* Spawn(CHandleManager& hm, GUID guid, int32_t list, int32_t cx, int32_t cz)
{
    CreateHandleRequest request;
    request.flags = CREATE_VALID | CREATE_HAS_POSITION;
    request.guid = guid;
    request.handleList = list;
    request.color = list;
    request.position = Vector3((static_cast<float>(cx) + 0.5f) * kTile, 0.0f, (static_cast<float>(cz) + 0.5f) * kTile);
    return hm.CreateHandle(request, "");
}

// The camps' living fighters on the battlefield (the level's own soldiers stay home, far away).
bool OnTheField(const CHandle& h)
{
    const int32_t x = FixedToInt(h.GetPosX());
    return (h.GetTypeGUID() == kSoldier || h.GetTypeGUID() == kArcher) && x >= kFieldWest && x <= kFieldEast;
}

std::vector<CHandle*> Fighters(CHandleManager& hm, int32_t list)
{
    std::vector<CHandle*> out;
    for (HID hid = hm.GetFirstHIDOfList(list); !IsNoHID(hid); hid = hm.Registry().NextHID(hid))
        if (CHandle* h = hm.GetHandle(hid, true))
            if (OnTheField(*h))
                out.push_back(h);
    return out;
}

// Idle with an enemy in its reach: a soldier's blow, an archer's bow.
bool IdleWithEnemyInReach(CHandle& h, const std::vector<CHandle*>& enemies)
{
    auto* attack = static_cast<CPropertyAttack*>(h.GetProperty(PROPERTY_ATTACK));
    if (!attack || attack->GetStatus() != CPropertyAttack::ATTACK_IDLE)
        return false;
    CMessageBlock range(PMSG_ATTACK_GETFIGHTRANGE, {0, 0});
    h.SendMessage(range);
    for (CHandle* e : enemies)
        if (PointDistance(h.GetPos(), e->GetPos()) <
            std::max<Fixed>(4096 + 2048, range.Param(1) + h.GetColRadius() + e->GetColRadius()))
            return true;
    return false;
}

// Both camps at the ford, then each unit's one order: attack the enemy standing across from it.
// Extra objects made first (workers at the west camp's home) move every fighter's HID, and with it
// the phase of its search counter and its game-tick list. Swapped, each camp stands on the other's
// bank.
void SetUpBattle(CHandleManager& hm, int32_t extraObjects = 0, bool swapped = false)
{
    for (int32_t i = 0; i < extraObjects; ++i)
        ASSERT_NE(Spawn(hm, kWorker, 0, kExtraColumn, 60 + i), nullptr);
    // The ford is a multiplayer map: both camps take its fight mode (engage what is in sight of
    // home) rather than a single level's, in which units strike only what comes into reach.
    for (const Camp& camp : kCamps)
        hm.Players().SetPlayerFightMode(camp.list, kMultiplayerFightMode);
    std::vector<CHandle*> units[2];
    for (int32_t c = 0; c < 2; ++c) {
        const Camp& camp = kCamps[c];
        const Camp& bank = kCamps[swapped ? 1 - c : c];
        for (int32_t row = 0; row < kSoldierRows; ++row) {
            const int32_t z = 59 + row;
            units[c].push_back(Spawn(hm, kSoldier, camp.list, bank.front, z));
            units[c].push_back(Spawn(hm, kSoldier, camp.list, bank.front + bank.step, z));
            units[c].push_back(Spawn(hm, kArcher, camp.list, bank.front + 4 * bank.step, z));
        }
    }
    for (int32_t c = 0; c < 2; ++c)
        for (size_t i = 0; i < units[c].size(); ++i) {
            CHandle* self = units[c][i];
            CHandle* enemy = units[1 - c][i];
            ASSERT_NE(self, nullptr);
            ASSERT_NE(enemy, nullptr);
            self->IssueOrder(COrder(CMessageBlock(PMSG_ATTACK, {enemy->GetHID(), 0})));
        }
}

bool Fighting(CHandleManager& hm)
{
    return !Fighters(hm, 0).empty() && !Fighters(hm, 1).empty();
}

void Finish(CSimRun& run, Outcome& out)
{
    CHandleManager& hm = *run.GetGame()->GetHandleManager();
    std::map<HID, int32_t> idleSince;
    while (run.GetStep() < kBattleStepLimit && Fighting(hm)) {
        run.Step();
        if (hm.GetWorldParticleList()->GetCount() > 0)
            ++out.arrowsSeen;
        for (int32_t c = 0; c < 2; ++c) {
            const std::vector<CHandle*> enemies = Fighters(hm, 1 - c);
            for (CHandle* h : Fighters(hm, c)) {
                if (!IdleWithEnemyInReach(*h, enemies)) {
                    idleSince.erase(h->GetHID());
                    continue;
                }
                const int32_t since = idleSince.try_emplace(h->GetHID(), run.GetStep()).first->second;
                out.longestIdleInReach = std::max(out.longestIdleInReach, run.GetStep() - since);
            }
        }
    }
    out.endStep = run.GetStep();
    for (int32_t c = 0; c < 2; ++c) {
        out.alive[c] = static_cast<int32_t>(Fighters(hm, c).size());
        out.kills[c] = hm.GetGuidGroups().GetBodyCount(c, kSoldier) + hm.GetGuidGroups().GetBodyCount(c, kArcher);
    }
    // No survivor stands idle beside an enemy it could strike.
    for (int32_t c = 0; c < 2; ++c)
        for (CHandle* h : Fighters(hm, c))
            if (IdleWithEnemyInReach(*h, Fighters(hm, 1 - c)))
                ++out.idleNextToEnemy;
    for (int32_t c = 0; c < 2; ++c)
        for (CHandle* h : Fighters(hm, c)) {
            auto* attack = static_cast<CPropertyAttack*>(h->GetProperty(PROPERTY_ATTACK));
            CMessageBlock home(PMSG_PTTOPT_GETHOMEPOS, {0, 0});
            const int32_t hasHome = h->SendMessage(home);
            const int32_t tether = h->SendMessage(CMessageBlock(PMSG_PTTOPT_GETTETHERLENGTH, {}));
            CMessageBlock range(PMSG_ATTACK_GETFIGHTRANGE, {0, 0});
            h->SendMessage(range);
            const int32_t outside = h->SendMessage(
                CMessageBlock(PMSG_PTTOPT_ISOUTSIDETETHER, {h->GetPosX(), h->GetPos().m_y, h->GetPosZ()}));
            char line[320];
            std::snprintf(line, sizeof line,
                          "%x camp %d type %u at (%d, %d) hp %d status %x %s home %d (%d, %d) tether %d outside %d range "
                          "%d..%d sight %d enemy around %d\n",
                          static_cast<unsigned>(h->GetHID()), c, static_cast<unsigned>(h->GetTypeGUID()),
                          FixedToInt(h->GetPosX()), FixedToInt(h->GetPosZ()),
                          h->GetValues().GetCurrent(VALUE_HITPOINTS), static_cast<unsigned>(h->GetStatus()),
                          attack ? attack->toString().c_str() : "no attack", hasHome, home.Param(0) / 4096,
                          home.Param(1) / 4096, tether, outside, range.Param(0), range.Param(1),
                          h->GetValues().GetCurrent(VALUE_SIGHT), attack && attack->AnyEnemyAround() ? 1 : 0);
            out.survivors += line;
        }
    out.checksums = run.ListChecksums();
    for (int32_t i = 0; i < kCorpseSteps; ++i)
        run.Step();
    out.corpsesLeft = 0;
    for (HID hid = hm.GetFirstHIDOfList(HANDLE_LIST_NEUTRAL); !IsNoHID(hid); hid = hm.Registry().NextHID(hid))
        if (CHandle* h = hm.GetHandle(hid, false))
            if (h->GetTypeGUID() == kSoldier || h->GetTypeGUID() == kArcher)
                ++out.corpsesLeft;
}

class BattleScenario : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_Folder = std::make_unique<DemoDataFolder>("battle_scenario");
    }
    void TearDown() override
    {
        m_Folder.reset();
    }
    static SimRunOptions Options()
    {
        SimRunOptions options;
        options.level = "riverford";
        options.steps = kBattleStepLimit;
        return options;
    }

    std::unique_ptr<DemoDataFolder> m_Folder;
};

TEST_F(BattleScenario, TheFordBattleRunsToItsEndAlikeTwiceAndTheDeadAreCleared)
{
    Outcome runs[2];
    for (Outcome& out : runs) {
        CSimRun run;
        ASSERT_TRUE(run.Start(Options()));
        SetUpBattle(*run.GetGame()->GetHandleManager());
        Finish(run, out);
    }
    const Outcome& o = runs[0];
    // The camps fight it out by themselves well within the limit.
    EXPECT_LT(o.endStep, kBattleStepLimit) << o.survivors;
    EXPECT_EQ(o.idleNextToEnemy, 0) << o.survivors;
    // A unit between two targets searches again within its search interval (1.5 s).
    EXPECT_LE(o.longestIdleInReach, kSearchSteps) << o.survivors;
    // Blood was shed on both banks of the reckoning below.
    EXPECT_GT(o.kills[0] + o.kills[1], 10);
    // Each camp's kills are the other camp's dead.
    EXPECT_EQ(o.kills[0], 30 - o.alive[1]);
    EXPECT_EQ(o.kills[1], 30 - o.alive[0]);
    EXPECT_EQ(o.corpsesLeft, 0);
    EXPECT_TRUE(runs[0] == runs[1]) << "second run: alive " << runs[1].alive[0] << "/" << runs[1].alive[1] << " end "
                                    << runs[1].endStep;
    std::printf("battle: west %d alive, east %d alive, ended at step %d, longest idle in reach %d steps\n", o.alive[0],
                o.alive[1], o.endStep, o.longestIdleInReach);
}

// Objects made before the fight move every fighter's HID: its search counter's phase, its
// game-tick list and its turn in the searches. Whatever the turn, an idle unit finds the enemy
// in its reach within the search interval. An archer standing within the band of its attack
// position but a little beyond its shot's reach was once sent up to its quarry, past its tether,
// and the walk failed at every search (80 steps idle with two objects more).
TEST_F(BattleScenario, NoUnitIdlesBesideAnEnemyWhateverItsTurnInTheSearches)
{
    for (const int32_t extra : {1, 2, 3, 5, 9}) {
        SCOPED_TRACE(extra);
        Outcome o;
        CSimRun run;
        ASSERT_TRUE(run.Start(Options()));
        SetUpBattle(*run.GetGame()->GetHandleManager(), extra);
        Finish(run, o);
        EXPECT_LT(o.endStep, kBattleStepLimit) << o.survivors;
        EXPECT_EQ(o.idleNextToEnemy, 0) << o.survivors;
        EXPECT_LE(o.longestIdleInReach, kSearchSteps) << o.survivors;
    }
}

// The east camp is the computer player with the level's handicap: its blows and arrows deal 40 %
// and it takes 160 % of every hit, so the ford battle above ends 30 : 0 for the west. With even
// factors neither camp's place (bank, HIDs, turn in the searches) decides the fight: each side
// wins by a handful, whichever bank it stands on. (Soldiers whose pursuit a standing enemy blocks
// take on that enemy instead of waiting in front of it, and those pressed against their own fighting
// friends in reach of an enemy turn and strike; on the west bank the west camp then wins with 9
// left standing, and on the east bank with 11.)
TEST_F(BattleScenario, WithEvenFactorsBothCampsFallInNumbers)
{
    for (const bool swapped : {false, true}) {
        SCOPED_TRACE(swapped ? "list 0 on the east bank" : "list 0 on the west bank");
        Outcome o;
        CSimRun run;
        ASSERT_TRUE(run.Start(Options()));
        CHandleManager& hm = *run.GetGame()->GetHandleManager();
        ASSERT_EQ(hm.Services().GetHitFactor(1), 160);
        ASSERT_EQ(hm.PlayerFactors().GetAttackFactor(1), 40);
        for (int32_t list = 0; list < 2; ++list) {
            hm.PlayerFactors().SetAttackFactor(list, 100);
            hm.PlayerFactors().SetHitFactor(list, 100);
        }
        SetUpBattle(hm, 0, swapped);
        Finish(run, o);
        EXPECT_LT(o.endStep, kBattleStepLimit) << o.survivors;
        EXPECT_LE(o.longestIdleInReach, kSearchSteps) << o.survivors;
        for (int32_t c = 0; c < 2; ++c) {
            EXPECT_GE(o.kills[c], kEvenBattleLeastKills) << "camp " << c << "\n" << o.survivors;
            EXPECT_EQ(o.kills[c], 30 - o.alive[1 - c]);
        }
    }
}

// The target searches keep the first of equally good candidates in the order the map's lists
// hold them, so the loaded game must get back the order the units were filed in, not the order
// they were loaded in.
TEST_F(BattleScenario, AGameSavedInMidBattleGoesOnLikeTheUninterruptedOne)
{
    CSimRun whole;
    ASSERT_TRUE(whole.Start(Options()));
    CHandleManager& hm = *whole.GetGame()->GetHandleManager();
    SetUpBattle(hm);
    // Into the fight until some have fallen and others lie dying.
    const auto standing = [&] { return static_cast<int32_t>(Fighters(hm, 0).size() + Fighters(hm, 1).size()); };
    while (whole.GetStep() < kBattleStepLimit && standing() > 50)
        whole.Step();
    ASSERT_LE(standing(), 50);
    ASSERT_TRUE(whole.Save("battle.sav"));
    SimRunOptions options = Options();
    options.level.clear();
    options.load = "battle.sav";
    CSimRun loaded;
    ASSERT_TRUE(loaded.Start(options));
    const SimRunDivergence d = CSimRun::FindDivergence(whole, loaded, whole.GetStep() + 600, true);
    EXPECT_EQ(d.step, -1) << d.Line() << "\n" << d.dumpA << "\n" << d.dumpB;
}

// Arrows in flight decide their hits in the tick: a loaded game must fly the same arrows on to
// the same hits.
TEST_F(BattleScenario, AGameSavedWithArrowsInFlightGoesOnLikeTheUninterruptedOne)
{
    CSimRun whole;
    ASSERT_TRUE(whole.Start(Options()));
    CHandleManager& hm = *whole.GetGame()->GetHandleManager();
    SetUpBattle(hm);
    const auto flying = [](CHandleManager& manager) {
        std::vector<const CArrowParticle*> arrows;
        for (const auto& particle : manager.GetWorldParticleList()->GetParticles())
            if (const auto* arrow = dynamic_cast<const CArrowParticle*>(particle.get()); arrow && !arrow->IsFading())
                arrows.push_back(arrow);
        return arrows;
    };
    // Saved in mid-flight: an arrow that has flown a while and not yet struck.
    const auto midFlight = [&] {
        const std::vector<const CArrowParticle*> arrows = flying(hm);
        return std::any_of(arrows.begin(), arrows.end(), [](const CArrowParticle* a) { return a->GetFlightTime() > 0; });
    };
    while (whole.GetStep() < kBattleStepLimit && !midFlight())
        whole.Step();
    ASSERT_TRUE(midFlight());
    ASSERT_TRUE(whole.Save("arrows.sav"));
    SimRunOptions options = Options();
    options.level.clear();
    options.load = "arrows.sav";
    CSimRun loaded;
    ASSERT_TRUE(loaded.Start(options));
    const std::vector<const CArrowParticle*> before = flying(hm);
    const std::vector<const CArrowParticle*> after = flying(*loaded.GetGame()->GetHandleManager());
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(after[i]->GetInfo().targethid, before[i]->GetInfo().targethid);
        EXPECT_EQ(after[i]->GetInfo().AttackerValues.AttackerHID, before[i]->GetInfo().AttackerValues.AttackerHID);
        EXPECT_EQ(after[i]->GetFlightTime(), before[i]->GetFlightTime());
        EXPECT_EQ(after[i]->GetInfo().GameTrajectoryFunction != nullptr,
                  before[i]->GetInfo().GameTrajectoryFunction != nullptr);
    }
    // Long enough for every arrow of the save to land and the hit units to strike back.
    const SimRunDivergence d = CSimRun::FindDivergence(whole, loaded, whole.GetStep() + 300, true);
    EXPECT_EQ(d.step, -1) << d.Line() << "\n" << d.dumpA << "\n" << d.dumpB;
}

} // namespace

namespace {
// A line formation of five soldiers on the west bank, and one enemy soldier east of them.
TEST_F(BattleScenario, AnAttackOrderToOneSoldierOfALineFormationSendsTheWholeLine)
{
    CSimRun run;
    ASSERT_TRUE(run.Start(Options()));
    CHandleManager& hm = *run.GetGame()->GetHandleManager();
    std::vector<CHandle*> line;
    for (int32_t i = 0; i < 5; ++i)
        line.push_back(Spawn(hm, kSoldier, 0, 50, 60 + i));
    CHandle* enemy = Spawn(hm, kSoldier, 1, 56, 62);
    ASSERT_NE(enemy, nullptr);
    CGroupCommandMsg formation;
    formation.Create(static_cast<int32_t>(line.size()), 52 * 4096, 62 * 4096, -1, 1, 0, -1, 0);
    for (auto it = line.rbegin(); it != line.rend(); ++it) {
        ASSERT_NE(*it, nullptr);
        formation.AddUnit((*it)->GetHID());
    }
    ASSERT_TRUE(hm.Commands().ExecuteCommandFrom(*formation.GetBlock(), 0, true, false));
    for (int32_t i = 0; i < 10; ++i)
        run.Step();
    line[2]->PostMessage(CMessageBlock(PMSG_ATTACK, {enemy->GetHID(), 0}), true);
    // Each member takes its copy as soon as it is free (a step of the formation's walk ends).
    for (int32_t i = 0; i < 40; ++i)
        run.Step();
    for (CHandle* soldier : line) {
        SCOPED_TRACE(soldier->GetHID());
        auto* attack = static_cast<CPropertyAttack*>(soldier->GetProperty(PROPERTY_ATTACK));
        ASSERT_NE(attack, nullptr);
        EXPECT_EQ(attack->GetTargetHID(), enemy->GetHID());
        EXPECT_NE(attack->GetStatus(), CPropertyAttack::ATTACK_IDLE);
    }
}
} // namespace
