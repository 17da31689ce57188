// Fights on the demo level that must come to an end: a hunter fells the deer it was sent at,
// soldiers cut down an enemy standard bearer, and a crowd of soldiers brings down a keep.
#include "SimRun.h"
#include "behaviours/combat/PropertyAttack.h"
#include "core/ResourceArchive.h"
#include "game/GameEngine.h"
#include "objects/CreateHandleRequest.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleStatus.h"
#include "objects/HandleValues.h"
#include "objects/MessageIds.h"
#include "objects/Order.h"
#include "objects/PropertyIds.h"
#include "support/ScratchFolder.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace combat_scenario {
namespace fs = std::filesystem;

constexpr GUID kFootSoldier = 5101;
constexpr GUID kBearer = 5103;
constexpr GUID kBowman = 5105;
constexpr GUID kHunterType = 5106;
constexpr GUID kDeerType = 5501;
constexpr GUID kKeepType = 5202;
constexpr int32_t kCellWorld = 128;
// 60 s of game: a deer of 30 hit points takes a few blows and a short chase.
constexpr int32_t kDeerStepLimit = 1200;

CHandle* Put(CHandleManager& hm, GUID guid, int32_t list, int32_t cx, int32_t cz)
{
    CreateHandleRequest request;
    request.flags = CREATE_VALID | CREATE_HAS_POSITION;
    request.guid = guid;
    request.handleList = list;
    request.color = list;
    request.position =
        Vector3((static_cast<float>(cx) + 0.5f) * kCellWorld, 0.0f, (static_cast<float>(cz) + 0.5f) * kCellWorld);
    return hm.CreateHandle(request, "");
}

class CombatScenario : public ::testing::Test {
protected:
    void SetUp() override
    {
        const fs::path folder = m_Scratch.Absolute();
        fs::create_directory_symlink(fs::path(KORVANTH_SOURCE_DIR) / "data", folder / "data");
        fs::create_symlink(fs::path(KORVANTH_BINARY_DIR) / "data" / "kvt0.qma", folder / "kvt0.qma");
        m_InFolder = std::make_unique<ScopedWorkingFolder>(folder);
        ResourceArchive().SetFolder(folder.string());
        ResourceArchive().Mount("kvt");
        SimRunOptions options;
        options.level = "riverford";
        options.steps = 100000;
        ASSERT_TRUE(m_Run.Start(options));
    }
    void TearDown() override
    {
        ResourceArchive().SetFolder("");
        m_InFolder.reset();
    }
    CHandleManager& hm() { return *m_Run.GetGame()->GetHandleManager(); }
    static int32_t HitPoints(const CHandle* h) { return h ? h->GetValues().GetCurrent(VALUE_HITPOINTS) : 0; }
    // Steps until the object is dead or gone, or the limit; the steps taken.
    int32_t StepUntilDead(HID hid, int32_t limit)
    {
        int32_t n = 0;
        for (; n < limit; ++n) {
            CHandle* h = hm().GetHandle(hid, false);
            if (!h || h->HasStatus(STATUS_DIED))
                break;
            m_Run.Step();
        }
        return n;
    }

    ScratchFolder m_Scratch{"combat_scenario"};
    std::unique_ptr<ScopedWorkingFolder> m_InFolder;
    CSimRun m_Run;
};

// A hunter's quarry is nobody's: the attack must be taken up again after each blow or shot
// (and the deer followed when it walks on) until the animal falls.
TEST_F(CombatScenario, AHuntedDeerIsStruckAgainUntilItFalls)
{
    struct Row {
        const char* name;
        GUID fighter;
        int32_t deerX;
        bool byHunt;      // sent by the hunter's own hunt, else by an attack order
        int32_t deerList; // asked for; a deer is nobody's whatever a level or script asks
    };
    const Row rows[] = {
        {"a melee hunter on its hunt", kHunterType, 63, true, HANDLE_LIST_NEUTRAL},
        {"a melee hunter ordered to attack", kHunterType, 66, false, HANDLE_LIST_NEUTRAL},
        {"a bowman ordered to attack", kBowman, 66, false, HANDLE_LIST_NEUTRAL},
        {"a deer set down for the hunter's own player", kHunterType, 63, true, 0},
    };
    int32_t z = 58;
    for (const Row& r : rows) {
        z += 6;
        CHandle* fighter = Put(hm(), r.fighter, 0, 60, z);
        CHandle* deer = Put(hm(), kDeerType, r.deerList, r.deerX, z);
        ASSERT_NE(fighter, nullptr) << r.name;
        ASSERT_NE(deer, nullptr) << r.name;
        EXPECT_EQ(deer->GetHandleList(), HANDLE_LIST_NEUTRAL) << r.name;
        const HID deerHid = deer->GetHID();
        if (r.byHunt)
            EXPECT_EQ(fighter->SendMessage(CMessageBlock(PMSG_HUNTING_HUNT, {deerHid})), 1) << r.name;
        else
            fighter->IssueOrder(COrder(CMessageBlock(PMSG_ATTACK, {deerHid, 0})));
        const int32_t full = HitPoints(deer);
        StepUntilDead(deerHid, kDeerStepLimit);
        CHandle* carcass = hm().GetHandle(deerHid, false);
        ASSERT_NE(carcass, nullptr) << r.name;
        EXPECT_TRUE(carcass->HasStatus(STATUS_DIED)) << r.name << ": " << HitPoints(carcass) << " of " << full << " left";
    }
}


} // namespace combat_scenario
