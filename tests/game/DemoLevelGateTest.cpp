// A walled yard on the demo level with a gate in its south wall: the gate takes the place of
// the wall pieces beneath it, lets its owner's soldier in while open, and once its owner has
// shut it an enemy soldier stays outside. The other player cannot open it.
#include "LevelTestSupport.h"

#include "behaviours/buildings/PropertyBuilding.h"
#include "behaviours/locomotion/PropPtToPtWalking.h"
#include "objects/HandleStatus.h"
#include "objects/MessageIds.h"
#include "objects/PlayerCommandIds.h"
#include "objects/PropertyIds.h"
#include "path/PathPlanner.h"
#include "game/HeadlessWorldView.h"
#include "support/HeadlessModels.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace demo_gate_test {

constexpr const char* kRiverford = "data/levels/multiplayer/riverford.lvl";
constexpr int32_t kWestmark = 0, kOstfurt = 1;
constexpr GUID kSoldier = 5101, kWallPiece = 5204, kGate = 5205;
constexpr int32_t kHalfRing = 3;
constexpr int32_t kWalkTicks = 600;

CPropertyBuilding& BuildingOf(CHandle* h)
{
    return *dynamic_cast<CPropertyBuilding*>(h->GetProperty(PROPERTY_BUILDING));
}

CHandle* CreateAtCell(CHandleManager& hm, GUID guid, int32_t list, int32_t x, int32_t z, bool complete, float yaw = 0.0f)
{
    CreateHandleRequest request;
    request.flags = CREATE_VALID | CREATE_HAS_POSITION | CREATE_HAS_YROT |
                    (complete ? uint32_t(CREATE_COUNTS_FOR_PLAYER) : 0u);
    request.yRot = yaw;
    request.guid = guid;
    request.handleList = list;
    request.position = Vector3((static_cast<float>(x) + 0.5f) * static_cast<float>(hm.GetTileSize(0)), 0.0f,
                               (static_cast<float>(z) + 0.5f) * static_cast<float>(hm.GetTileSize(2)));
    return hm.CreateHandle(request, "");
}

bool RunCommand(CHandleManager& hm, int32_t sender, EPlayerCommand id, HID target)
{
    CMessageBlock block = CMessageBlock::WithCount(id, 1);
    block.SetParam(0, static_cast<int32_t>(target));
    return hm.Commands().ExecuteCommandFrom(block, sender, true, true);
}

// A square of free ground 2 * kHalfRing + 5 cells wide near the Westmark camp.
bool FindYard(CGameEngine& engine, CHandleManager& hm, int32_t& cx, int32_t& cz)
{
    CHandle* any = nullptr;
    for (int32_t slot = 0; slot < hm.Registry().GetCapacity(kWestmark) && !any; ++slot)
        if (CHandle* h = hm.Registry().InSlot(kWestmark, slot); h && h->GetTypeGUID() == kSoldier)
            any = h;
    if (!any)
        return false;
    const int32_t r = kHalfRing + 3;
    for (int32_t dz = 0; dz < 30; ++dz)
        for (int32_t dx = 0; dx < 30; ++dx) {
            const int32_t x0 = FixedToInt(any->GetPosX()) + 8 + dx, z0 = FixedToInt(any->GetPosZ()) - 10 + dz;
            bool free = true;
            for (int32_t z = z0 - r; z <= z0 + r && free; ++z)
                for (int32_t x = x0 - r; x <= x0 + r && free; ++x)
                    free = !engine.IsCellBlocked(0, x, z) && !hm.Costs().GetBuildingGridCell(x, z);
            if (free) {
                cx = x0;
                cz = z0;
                return true;
            }
        }
    return false;
}

bool Inside(const CHandle* h, int32_t cx, int32_t cz)
{
    const int32_t x = FixedToInt(h->GetPosX()), z = FixedToInt(h->GetPosZ());
    return x > cx - kHalfRing && x < cx + kHalfRing && z > cz - kHalfRing && z < cz + kHalfRing;
}

void WalkTo(CHandleManager& hm, CHandle* soldier, int32_t x, int32_t z)
{
    const CMessageBlock order(PMSG_PTTOPT_FINDTO, {IntToFixed(x) + 2048, IntToFixed(z) + 2048, 0, 0, 0, 0});
    ASSERT_TRUE(soldier->IssueOrder(COrder(order)));
    for (int32_t t = 0; t < kWalkTicks && soldier->HasStatus(STATUS_MOVE); ++t)
        hm.DoGameTick(100);
}

// The ring of wall pieces around the yard at (cx, cz); the first is to be the wall's master.
std::vector<CHandle*> BuildWallRing(CHandleManager& hm, int32_t cx, int32_t cz)
{
    std::vector<CHandle*> pieces;
    for (int32_t z = cz - kHalfRing; z <= cz + kHalfRing; ++z)
        for (int32_t x = cx - kHalfRing; x <= cx + kHalfRing; ++x)
            if (std::abs(x - cx) == kHalfRing || std::abs(z - cz) == kHalfRing)
                pieces.push_back(CreateAtCell(hm, kWallPiece, kWestmark, x, z, true));
    return pieces;
}

// Makes the first piece the master of the others, as a wall built in one go is.
void ChainWall(const std::vector<CHandle*>& pieces)
{
    CMessageBlock list = CMessageBlock::WithCount(PMSG_BUILDING_SETSLAVELIST, int32_t(pieces.size()));
    list.SetParam(0, int32_t(pieces.size()) - 1);
    for (size_t i = 1; i < pieces.size(); ++i)
        list.SetParam(int32_t(i), int32_t(pieces[i]->GetHID()));
    pieces.front()->SendMessage(list);
}

TEST(DemoLevelGate, TheGateLetsItsOwnersSoldierInAndStaysShutForTheEnemy)
{
    GameFolder folder("demo_gate");
    ASSERT_TRUE(folder.HasArchive()) << "the demo_data target was not built";
    HeadlessLevelGame game(kRiverford);
    CGameEngine& engine = game.engine;
    ASSERT_FALSE(engine.HasLevelFailed());
    CHandleManager& hm = *engine.GetHandleManager();
    int32_t cx = 0, cz = 0;
    ASSERT_TRUE(FindYard(engine, hm, cx, cz));

    // The ring of wall pieces; the first is the wall's master.
    const std::vector<CHandle*> pieces = BuildWallRing(hm, cx, cz);
    for (CHandle* piece : pieces)
        ASSERT_NE(piece, nullptr);
    ChainWall(pieces);
    hm.DoGameTick(100);
    const HID master = pieces.front()->GetHID();
    for (int32_t x = cx - kHalfRing; x <= cx + kHalfRing; ++x)
        ASSERT_TRUE(engine.IsCellBlocked(0, x, cz + kHalfRing)) << "the south wall is shut at column " << x;

    // The gate in the middle of the south wall replaces the three pieces beneath it.
    LogCapture log;
    CHandle* gate = CreateAtCell(hm, kGate, kWestmark, cx, cz + kHalfRing, true);
    ASSERT_NE(gate, nullptr);
    hm.DoGameTick(100);
    CPropertyBuilding& gateBuilding = BuildingOf(gate);
    EXPECT_TRUE(gateBuilding.IsGate());
    EXPECT_TRUE(log.Contains("Tor ersetzt 3 Mauerteile"));
    EXPECT_EQ(CountObjects(hm, kWestmark, kWallPiece), int32_t(pieces.size()) - 3);
    EXPECT_EQ(gateBuilding.GetMasterBuilding(), master);
    const CIntList& parts = BuildingOf(pieces.front()).GetSlaveBuildings();
    EXPECT_NE(std::find(parts.begin(), parts.end(), int32_t(gate->GetHID())), parts.end()) << "the gate is a part of the wall";
    EXPECT_TRUE(gate->CheckMatchBits(0x400003)) << "a new gate stands open";
    EXPECT_FALSE(engine.IsCellBlocked(0, cx, cz + kHalfRing)) << "the passage";
    EXPECT_TRUE(engine.IsCellBlocked(0, cx - 1, cz + kHalfRing)) << "a post";
    EXPECT_TRUE(engine.IsCellBlocked(0, cx + 1, cz + kHalfRing)) << "a post";

    // Open: Westmark's soldier walks in from the south.
    CHandle* own = CreateAtCell(hm, kSoldier, kWestmark, cx, cz + kHalfRing + 3, true);
    ASSERT_NE(own, nullptr);
    WalkTo(hm, own, cx, cz);
    EXPECT_TRUE(Inside(own, cx, cz)) << "own soldier at " << FixedToInt(own->GetPosX()) << "," << FixedToInt(own->GetPosZ());

    // The other player cannot open or shut it; its owner shuts it, and the passage closes with it.
    RunCommand(hm, kOstfurt, PCMD_CLOSE_DOOR, gate->GetHID());
    hm.DoGameTick(100);
    EXPECT_TRUE(gate->CheckMatchBits(0x400003)) << "the enemy's command is dropped";
    RunCommand(hm, kWestmark, PCMD_CLOSE_DOOR, gate->GetHID());
    hm.DoGameTick(100);
    EXPECT_TRUE(gate->CheckMatchBits(0x800003));
    EXPECT_FALSE(gate->CheckMatchBits(0x400003));
    EXPECT_TRUE(engine.IsCellBlocked(0, cx, cz + kHalfRing)) << "the shut passage";
    RunCommand(hm, kOstfurt, PCMD_OPEN_DOOR, gate->GetHID());
    hm.DoGameTick(100);
    EXPECT_TRUE(gate->CheckMatchBits(0x800003)) << "the enemy's command is dropped";

    // Saved shut and loaded back: shut again, without a sound, still a part of the wall.
    const std::string saved = ArchiveObject("handle", *gate);
    RunCommand(hm, kWestmark, PCMD_OPEN_DOOR, gate->GetHID());
    hm.DoGameTick(100);
    ASSERT_FALSE(engine.IsCellBlocked(0, cx, cz + kHalfRing));
    {
        std::string data = saved;
        CMemFile file(reinterpret_cast<const uint8_t*>(data.data()), static_cast<uint32_t>(data.size()));
        CTextArchive archive;
        ASSERT_TRUE(archive.Attach(&file, true));
        LogCapture reload;
        archive.MemberObject("handle", *gate, 0);
        ASSERT_FALSE(archive.HasLoadFailed());
        EXPECT_TRUE(reload.Contains("Tor zu"));
    }
    EXPECT_TRUE(gate->CheckMatchBits(0x800003));
    EXPECT_TRUE(engine.IsCellBlocked(0, cx, cz + kHalfRing)) << "the loaded gate shuts its passage";
    EXPECT_EQ(BuildingOf(gate).GetMasterBuilding(), master);
    EXPECT_EQ(ArchiveObject("handle", *gate), saved);
    // Loaded into the live object, the replaced behaviour freed the posts as it went; a real
    // load starts from an empty map. Enter them again.
    gate->SendMessage(CMessageBlock(PMSG_BUILDING_UNBLOCK, {0}));
    gate->SendMessage(CMessageBlock(PMSG_BUILDING_BLOCK, {1}));
    EXPECT_TRUE(engine.IsCellBlocked(0, cx - 1, cz + kHalfRing));

    // Shut: Ostfurt's soldier, sent in from the south, stays outside.
    CHandle* enemy = CreateAtCell(hm, kSoldier, kOstfurt, cx + 1, cz + kHalfRing + 3, true);
    ASSERT_NE(enemy, nullptr);
    WalkTo(hm, enemy, cx, cz);
    EXPECT_FALSE(Inside(enemy, cx, cz)) << "enemy at " << FixedToInt(enemy->GetPosX()) << "," << FixedToInt(enemy->GetPosZ());

    // Open again: the owner's soldier walks out through it.
    RunCommand(hm, kWestmark, PCMD_OPEN_DOOR, gate->GetHID());
    hm.DoGameTick(100);
    EXPECT_FALSE(engine.IsCellBlocked(0, cx, cz + kHalfRing));
    WalkTo(hm, own, cx, cz + kHalfRing + 2);
    EXPECT_FALSE(Inside(own, cx, cz));
}

// A gate turned with its wall: in the west and east walls it stands across the rows, replaces
// the three pieces beneath it, and its passage runs east-west between two posts.
TEST(DemoLevelGate, AGateTurnedIntoASideWallReplacesThePiecesBeneathIt)
{
    GameFolder folder("demo_gate_turned");
    ASSERT_TRUE(folder.HasArchive()) << "the demo_data target was not built";
    struct Case {
        const char* name;
        float yaw;
        int32_t side; // the wall's column relative to the yard's centre; 0: the south wall
        bool chained;  // the pieces a master's parts, or each standing alone as a level gives them
    };
    const Case cases[] = {
        {"south wall, unturned", 0.0f, 0, true},
        {"west wall, three quarters", 4.712389f, -kHalfRing, true},
        {"east wall, a quarter", 1.570796f, kHalfRing, true},
        {"west wall of lone pieces, three quarters", 4.712389f, -kHalfRing, false},
        {"south wall of lone pieces, unturned", 0.0f, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessLevelGame game(kRiverford);
        CGameEngine& engine = game.engine;
        ASSERT_FALSE(engine.HasLevelFailed());
        CHandleManager& hm = *engine.GetHandleManager();
        int32_t cx = 0, cz = 0;
        ASSERT_TRUE(FindYard(engine, hm, cx, cz));
        const std::vector<CHandle*> pieces = BuildWallRing(hm, cx, cz);
        for (CHandle* piece : pieces)
            ASSERT_NE(piece, nullptr);
        if (c.chained)
            ChainWall(pieces);
        hm.DoGameTick(100);

        const int32_t gx = c.side == 0 ? cx : cx + c.side, gz = c.side == 0 ? cz + kHalfRing : cz;
        LogCapture log;
        CHandle* gate = CreateAtCell(hm, kGate, kWestmark, gx, gz, true, c.yaw);
        ASSERT_NE(gate, nullptr);
        hm.DoGameTick(100);
        EXPECT_TRUE(log.Contains("Tor ersetzt 3 Mauerteile"));
        EXPECT_EQ(CountObjects(hm, kWestmark, kWallPiece), int32_t(pieces.size()) - 3);
        // A wall of lone pieces has no master for the gate to join.
        EXPECT_EQ(BuildingOf(gate).GetMasterBuilding(), c.chained ? pieces.front()->GetHID() : 0);
        // Across the wall the passage is free; along it the posts stand.
        const int32_t ax = c.side == 0 ? 1 : 0, az = c.side == 0 ? 0 : 1;
        EXPECT_FALSE(engine.IsCellBlocked(0, gx, gz)) << "the passage";
        EXPECT_TRUE(engine.IsCellBlocked(0, gx - ax, gz - az)) << "a post";
        EXPECT_TRUE(engine.IsCellBlocked(0, gx + ax, gz + az)) << "a post";
        EXPECT_FALSE(hm.Costs().GetBuildingGridCell(gx + az * 2, gz + ax * 2)) << "the gate claims no ground beside the wall";
    }
}

} // namespace demo_gate_test
