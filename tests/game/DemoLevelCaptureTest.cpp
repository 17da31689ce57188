// Two walls of one player on the demo level, with a yard between them: another player's worker
// walking into the yard makes the walls neutral and, standing there alone, takes them. When the
// first player's worker comes too the walls are neutral again and stay so while both stand
// there; once the other one walks away, the first player has them back.
#include "LevelTestSupport.h"

#include "behaviours/buildings/PropertyBuilding.h"
#include "objects/HandleStatus.h"
#include "objects/MessageIds.h"
#include "objects/PropertyIds.h"
#include "game/HeadlessWorldView.h"
#include "support/HeadlessModels.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>

namespace demo_capture_test {

constexpr const char* kCaptureLevel = "data/levels/multiplayer/riverford.lvl";
constexpr int32_t kWest = 0, kEast = 1;
constexpr GUID kCaptureWorker = 5102, kCaptureWallPiece = 5204;
constexpr int32_t kYardHalf = 3;
// Game steps: an object is ticked with 100 ms at every second one.
constexpr int32_t kStepsPerSecond = 20;

CPropertyBuilding& WallOf(CHandle* h)
{
    return *dynamic_cast<CPropertyBuilding*>(h->GetProperty(PROPERTY_BUILDING));
}

CHandle* PlaceAtCell(CHandleManager& hm, GUID guid, int32_t list, int32_t x, int32_t z)
{
    CreateHandleRequest request;
    request.flags = CREATE_VALID | CREATE_HAS_POSITION | CREATE_COUNTS_FOR_PLAYER;
    request.guid = guid;
    request.handleList = list;
    request.position = Vector3((static_cast<float>(x) + 0.5f) * static_cast<float>(hm.GetTileSize(0)), 0.0f,
                               (static_cast<float>(z) + 0.5f) * static_cast<float>(hm.GetTileSize(2)));
    return hm.CreateHandle(request, "");
}

// Free ground for the yard and a walk of four cells on either side of it, away from both camps.
bool FindCaptureYard(CGameEngine& engine, CHandleManager& hm, int32_t& cx, int32_t& cz)
{
    const int32_t rx = kYardHalf + 6, rz = kYardHalf + 1;
    for (int32_t z0 = hm.GetLevelZSize() / 2; z0 < hm.GetLevelZSize() - rz; ++z0)
        for (int32_t x0 = rx; x0 < hm.GetLevelXSize() - rx; ++x0) {
            bool free = true;
            for (int32_t z = z0 - rz; z <= z0 + rz && free; ++z)
                for (int32_t x = x0 - rx; x <= x0 + rx && free; ++x)
                    free = !engine.IsCellBlocked(0, x, z) && !hm.Costs().GetBuildingGridCell(x, z);
            if (free) {
                cx = x0;
                cz = z0;
                return true;
            }
        }
    return false;
}

void SendTo(CHandle* unit, int32_t x, int32_t z)
{
    const CMessageBlock order(PMSG_PTTOPT_FINDTO, {IntToFixed(x) + 2048, IntToFixed(z) + 2048, 0, 0, 0, 0});
    ASSERT_TRUE(unit->IssueOrder(COrder(order)));
}

// Steps until done() holds, at most seconds of game time; the steps it took.
int32_t StepUntil(CHandleManager& hm, int32_t seconds, const std::function<bool()>& done)
{
    int32_t steps = 0;
    for (; steps < seconds * kStepsPerSecond && !done(); ++steps)
        hm.DoGameTick(100);
    return steps;
}

TEST(DemoLevelCapture, WallsChangeHandsWithTheWorkersInTheirYard)
{
    GameFolder folder("demo_capture");
    ASSERT_TRUE(folder.HasArchive()) << "the demo_data target was not built";
    HeadlessLevelGame game(kCaptureLevel);
    CGameEngine& engine = game.engine;
    ASSERT_FALSE(engine.HasLevelFailed());
    CHandleManager& hm = *engine.GetHandleManager();
    int32_t cx = 0, cz = 0;
    ASSERT_TRUE(FindCaptureYard(engine, hm, cx, cz));

    // A north and a south wall, the first piece the master of the others.
    std::vector<CHandle*> pieces;
    for (int32_t z : {cz - kYardHalf, cz + kYardHalf})
        for (int32_t x = cx - kYardHalf; x <= cx + kYardHalf; ++x) {
            pieces.push_back(PlaceAtCell(hm, kCaptureWallPiece, kWest, x, z));
            ASSERT_NE(pieces.back(), nullptr);
        }
    CMessageBlock list = CMessageBlock::WithCount(PMSG_BUILDING_SETSLAVELIST, int32_t(pieces.size()));
    list.SetParam(0, int32_t(pieces.size()) - 1);
    for (size_t i = 1; i < pieces.size(); ++i)
        list.SetParam(int32_t(i), int32_t(pieces[i]->GetHID()));
    CHandle* master = pieces.front();
    master->SendMessage(list);
    const BuildingRect& rect = WallOf(master).GetCheckAreaRect();
    EXPECT_EQ((std::vector<int32_t>{rect.left, rect.top, rect.right, rect.bottom}),
              (std::vector<int32_t>{cx - kYardHalf, cz - kYardHalf, cx + kYardHalf, cz + kYardHalf}));
    ASSERT_NE(WallOf(master).GetCheckAreaID(), -1);
    const auto allHeldBy = [&](int32_t holder) {
        for (const CHandle* piece : pieces)
            if (piece->GetHandleList() != holder)
                return false;
        return true;
    };

    // The east player's worker walks in from the west and stands in the yard.
    LogCapture log;
    CHandle* eastWorker = PlaceAtCell(hm, kCaptureWorker, kEast, cx - kYardHalf - 5, cz);
    ASSERT_NE(eastWorker, nullptr);
    SendTo(eastWorker, cx, cz);
    StepUntil(hm, 60, [&] { return allHeldBy(HANDLE_LIST_NEUTRAL); });
    ASSERT_TRUE(allHeldBy(HANDLE_LIST_NEUTRAL)) << "the walls went neutral";
    EXPECT_TRUE(log.Contains("wird neutral"));
    EXPECT_LE(FixedToInt(eastWorker->GetPosX()), cx + kYardHalf);

    // Saved and loaded back while neutral: the same object, and the capture goes on.
    const std::string saved = ArchiveObject("handle", *master);
    {
        std::string data = saved;
        CMemFile file(reinterpret_cast<const uint8_t*>(data.data()), static_cast<uint32_t>(data.size()));
        CTextArchive archive;
        ASSERT_TRUE(archive.Attach(&file, true));
        archive.MemberObject("handle", *master, 0);
        ASSERT_FALSE(archive.HasLoadFailed());
    }
    EXPECT_EQ(ArchiveObject("handle", *master), saved);

    const int32_t takeSteps = StepUntil(hm, 10, [&] { return allHeldBy(kEast); });
    ASSERT_TRUE(allHeldBy(kEast)) << "the east player took the walls";
    EXPECT_TRUE(log.Contains("erobert von Liste 1"));
    EXPECT_GE(takeSteps, kStepsPerSecond) << "a neutral building is checked once a second, after a second's wait";
    EXPECT_EQ(CountObjects(hm, kEast, kCaptureWallPiece), int32_t(pieces.size()));
    EXPECT_EQ(WallOf(master).GetSlaveBuildings().GetCount(), int32_t(pieces.size()) - 1) << "the parts came along";

    // The west player's worker comes from the east: neutral again, and contested it stays so.
    StepUntil(hm, 2, [] { return false; });
    CHandle* westWorker = PlaceAtCell(hm, kCaptureWorker, kWest, cx + kYardHalf + 5, cz);
    ASSERT_NE(westWorker, nullptr);
    SendTo(westWorker, cx + 1, cz);
    StepUntil(hm, 60, [&] { return allHeldBy(HANDLE_LIST_NEUTRAL); });
    ASSERT_TRUE(allHeldBy(HANDLE_LIST_NEUTRAL));
    StepUntil(hm, 60, [&] { return !westWorker->HasStatus(STATUS_MOVE); });
    StepUntil(hm, 5, [] { return false; });
    EXPECT_TRUE(allHeldBy(HANDLE_LIST_NEUTRAL)) << "two players in the yard: nobody takes it";

    // The east worker walks off to the west; the west player has its walls back.
    SendTo(eastWorker, cx - kYardHalf - 5, cz);
    StepUntil(hm, 60, [&] { return allHeldBy(kWest); });
    EXPECT_TRUE(allHeldBy(kWest)) << "the west player took its walls back";
    EXPECT_LT(FixedToInt(eastWorker->GetPosX()), cx - kYardHalf);
}

} // namespace demo_capture_test
