// Gatherers on the demo level with its own data: a hunter fells a deer, cuts the carcass and
// carries the meat to the west camp's keep.
#include "DemoLevelScenario.h"
#include "SimRun.h"
#include "behaviours/gathering/PropertyEdibleAnimal.h"
#include "behaviours/gathering/PropertyHunting.h"
#include "core/ResourceArchive.h"
#include "game/GameEngine.h"
#include "game/Player.h"
#include "objects/CreateHandleRequest.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleStatus.h"
#include "objects/HandleValues.h"
#include "objects/MessageIds.h"
#include "objects/PropertyIds.h"
#include "support/ScratchFolder.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>

namespace gathering_scenario {
namespace fs = std::filesystem;

constexpr GUID kGatherHunterType = 5106;
constexpr GUID kGatherDeerType = 5501;
constexpr int32_t kWestList = 0;

class GatheringScenario : public DemoLevelScenario {
protected:
    GatheringScenario() : DemoLevelScenario("gathering_scenario") {}
    int32_t Stock(int32_t resource) { return m_Run.GetGame()->GetPlayerResource(kWestList, resource); }
    static int32_t Carried(const CHandle* h, int32_t kind)
    {
        int32_t amount = 0, k = -1;
        h->GetLoad(amount, k);
        return k == kind ? amount : 0;
    }

};

// The hunter strikes the deer down, walks to the carcass, cuts its meat one piece a second
// (yield 60) while the rest rots, and brings what it cut to the keep.
TEST_F(GatheringScenario, AHunterCutsTheDeerItFelledAndBringsTheMeatHome)
{
    CHandle* hunter = PutUnitAtCell(hm(), kGatherHunterType, kWestList, 22, 58);
    CHandle* deer = PutUnitAtCell(hm(), kGatherDeerType, HANDLE_LIST_NEUTRAL, 25, 56);
    ASSERT_NE(hunter, nullptr);
    ASSERT_NE(deer, nullptr);
    const HID hunterHid = hunter->GetHID(), deerHid = deer->GetHID();
    const int32_t meat = deer->GetValues().GetCurrent(CPropertyEdibleAnimal::kMeatValue);
    const int32_t capacity = hunter->GetValues().GetMax(17);
    ASSERT_GT(meat, 0);
    ASSERT_GT(capacity, 0);
    const int32_t before = Stock(LOAD_FOOD);
    ASSERT_EQ(hunter->SendMessage(CMessageBlock(PMSG_HUNTING_HUNT, {deerHid})), 1);

    int32_t fell = -1, firstCut = -1, delivered = -1, cut = 0, held = 0;
    for (int32_t step = 0; step < 3000 && delivered < 0; ++step) {
        m_Run.Step();
        CHandle* h = hm().GetHandle(hunterHid, false);
        ASSERT_NE(h, nullptr) << "the hunter lives";
        CHandle* d = hm().GetHandle(deerHid, false);
        if (fell < 0 && (!d || d->HasStatus(STATUS_DIED)))
            fell = step;
        const int32_t now = Carried(h, LOAD_FOOD);
        if (now > held)
            cut += now - held;
        held = now;
        if (firstCut < 0 && cut > 0)
            firstCut = step;
        if (Stock(LOAD_FOOD) != before)
            delivered = step;
    }
    ASSERT_GE(fell, 0) << "the deer fell";
    ASSERT_GE(firstCut, 0) << "the hunter cut the carcass";
    ASSERT_GE(delivered, 0) << "the meat reached the keep";
    EXPECT_LT(fell, firstCut);
    // What the knife took is what the keep booked; the carcass rots meanwhile, so at most all
    // of its meat, and no more than the hunter carries.
    EXPECT_EQ(Stock(LOAD_FOOD) - before, cut);
    EXPECT_LE(cut, std::min(meat, capacity));
    EXPECT_EQ(Carried(hm().GetHandle(hunterHid, false), LOAD_FOOD), 0) << "the hunter's hands are empty";
}

}  // namespace gathering_scenario
