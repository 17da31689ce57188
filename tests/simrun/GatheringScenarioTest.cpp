// Gatherers on the demo level with its own data: a hunter fells a deer, cuts the carcass and
// carries the meat to the west camp's keep; five miners and five wood cutters fill the west
// stock for five game minutes.
#include "DemoLevelScenario.h"
#include "SimRun.h"
#include "behaviours/gathering/PropertyEdibleAnimal.h"
#include "behaviours/gathering/PropertyGetResource.h"
#include "behaviours/gathering/PropertyHunting.h"
#include "behaviours/gathering/PropertyTree.h"
#include "core/ResourceArchive.h"
#include "game/GameEngine.h"
#include "game/Player.h"
#include "game/WorkerPool.h"
#include "objects/CreateHandleRequest.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/HandleStatus.h"
#include "objects/HandleValues.h"
#include "objects/MessageIds.h"
#include "objects/Order.h"
#include "objects/PlayerCommandIds.h"
#include "objects/PropertyIds.h"
#include "support/NullObjectEffects.h"
#include "support/ScratchFolder.h"
#include "support/TestLabels.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace gathering_scenario {
namespace fs = std::filesystem;

constexpr GUID kGatherHunterType = 5106;
constexpr GUID kGatherDeerType = 5501;
constexpr int32_t kWestList = 0;
constexpr GUID kGatherWorkerType = 5102;
constexpr GUID kGatherKeepType = 5202;
constexpr GUID kGatherMineType = 5207;
constexpr GUID kGatherFishingGroundType = 5402;
constexpr GUID kGatherVeinType = 5401;
constexpr GUID kGatherHouseType = 5201;
constexpr GUID kGatherWellType = 5212;
constexpr GUID kGatherFireGuardType = 5107;
constexpr int32_t kEastList = 1;
// The food a deposit holds.
constexpr int32_t kFoodValue = 24;
// The gold a vein holds.
constexpr int32_t kVeinGoldValue = 26;

// The effects the objects start on themselves, by file and object.
struct LinkedEffects : CNullObjectEffects {
    void StartLinkedEffect(const std::string& file, HID object, int32_t, const Vector3&) override
    {
        started.emplace_back(file, object);
    }
    std::vector<std::pair<std::string, HID>> started;
};

std::vector<CHandle*> HandlesOfType(CHandleManager& hm, int32_t list, GUID guid)
{
    std::vector<CHandle*> found;
    for (HID hid = hm.GetFirstHIDOfList(list); !IsNoHID(hid); hid = hm.Registry().NextHID(hid))
        if (CHandle* h = hm.GetHandle(hid, false); h && h->GetTypeGUID() == guid)
            found.push_back(h);
    return found;
}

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
    std::vector<CHandle*> OfType(int32_t list, GUID guid) { return HandlesOfType(hm(), list, guid); }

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

// What one gatherer did, as the test saw it step by step.
struct Gatherer {
    HID hid = HID_INVALID;
    int32_t kind = -1;
    int32_t held = 0;
    std::vector<int32_t> firstLoadTimes; // object time (ms) at which the first load grew by one
    std::set<HID> firstLoadFrom;         // what the first load came from
    bool firstTripDone = false;
    std::vector<int32_t> delivered;      // each load handed over, in units carried
    std::set<HID> resources;             // every tree or mine it worked
    std::set<HID> storages;              // every building it delivered to
    std::map<HID, std::pair<int32_t, int32_t>> chopped; // tree -> first and last time seen chopping it
};

// A wood cutter's working state (chopping at its tree).
constexpr int32_t kChopping = 200;

// A player's orders once the game runs and the camp has looked around: the west camp's five
// wood cutters to the wood east of the camp, which they see from where they stand, and five
// new workers to the camp's mine. Empty when the level lacks any of them.
std::vector<Gatherer> SendFiveMinersAndFiveCutters(CSimRun& run)
{
    CHandleManager& hm = *run.GetGame()->GetHandleManager();
    const std::vector<CHandle*> mines = HandlesOfType(hm, kWestList, kGatherMineType);
    const std::vector<CHandle*> cutters = HandlesOfType(hm, kWestList, kGatherWorkerType);
    std::vector<CHandle*> near;
    for (HID hid = hm.GetFirstHIDOfList(HANDLE_LIST_TREES); !IsNoHID(hid); hid = hm.Registry().NextHID(hid))
        if (CHandle* t = hm.GetHandle(hid, false); t && FixedToInt(t->GetPosX()) < 50 && FixedToInt(t->GetPosZ()) > 56)
            near.push_back(t);
    if (mines.size() != 1 || cutters.size() != 5 || near.size() < 5)
        return {};
    for (int32_t step = 0; step < 20; ++step)
        run.Step();
    std::vector<Gatherer> gatherers;
    const auto add = [&](HID hid, int32_t kind) {
        gatherers.emplace_back();
        gatherers.back().hid = hid;
        gatherers.back().kind = kind;
    };
    for (size_t i = 0; i < cutters.size(); ++i) {
        cutters[i]->IssueOrder(COrder(CMessageBlock(PMSG_LUMBERING, {near[i]->GetHID()})));
        add(cutters[i]->GetHID(), LOAD_WOOD);
    }
    for (int32_t i = 0; i < 5; ++i) {
        CHandle* miner = PutUnitAtCell(hm, kGatherWorkerType, kWestList, 20 + i, 54);
        if (!miner)
            return {};
        miner->IssueOrder(COrder(CMessageBlock(PMSG_MINING, {mines[0]->GetHID()})));
        add(miner->GetHID(), LOAD_GOLD);
    }
    return gatherers;
}

// The step timers for a yield per minute at a morale: 60000 / rate in whole 100 ms,
// the remainder carried into the next one. A timer fires in the object tick in which the
// summed tick time first exceeds it: the gaps the test sees, in ms of object ticks.
std::vector<int32_t> ExpectedStepGaps(int32_t yield, int32_t morale, size_t count)
{
    const int32_t rate = yield + yield * (morale - 50) / 100;
    std::vector<int32_t> gaps;
    int32_t carried = 0;
    for (size_t i = 0; i < count; ++i) {
        const int32_t exact = 60000 / rate + carried;
        const int32_t timer = exact - exact % 100;
        carried = exact % 100;
        gaps.push_back((timer / GAME_OBJECT_TICK_MS + 1) * GAME_OBJECT_TICK_MS);
    }
    return gaps;
}

// Five game minutes of five miners at the west camp's gold mine and the camp's five wood
// cutters at the trees east of it. The stock grows by exactly the loads the test saw handed
// over at the keep, at the resource factor; the loads grow at the step times of the yields;
// every load is a full one; felled trees stop being free and their cutters go on at other trees.
TEST_F(GatheringScenario, FiveMinersAndFiveWoodCuttersFillTheStockByWhatTheyCarryToTheKeep)
{
    const std::vector<CHandle*> keeps = OfType(kWestList, kGatherKeepType);
    const std::vector<CHandle*> mines = OfType(kWestList, kGatherMineType);
    ASSERT_EQ(keeps.size(), 1u);
    ASSERT_EQ(mines.size(), 1u);
    const HID keep = keeps[0]->GetHID(), mine = mines[0]->GetHID();
    std::vector<CHandle*> trees;
    for (HID hid = hm().GetFirstHIDOfList(HANDLE_LIST_TREES); !IsNoHID(hid); hid = hm().Registry().NextHID(hid))
        if (CHandle* t = hm().GetHandle(hid, false))
            trees.push_back(t);
    std::vector<Gatherer> gatherers = SendFiveMinersAndFiveCutters(m_Run);
    ASSERT_EQ(gatherers.size(), 10u);
    const int32_t goldBefore = Stock(LOAD_GOLD), woodBefore = Stock(LOAD_WOOD);
    const int32_t factor = hm().PlayerFactors().GetResourceFactor(kWestList);
    const int32_t morale = hm().GetEconomy().WorkerPool().GetMorale(kWestList);
    std::map<HID, int32_t> felled; // tree -> time its fall was first seen

    // Five game minutes; each object is ticked for 100 ms every second step of 50.
    int32_t objectTime = 0;
    for (int32_t gameTime = m_Run.GetGame()->GetTimeElapsed(); objectTime < 5 * 60 * 1000;) {
        m_Run.Step();
        if (m_Run.GetGame()->GetTimeElapsed() == gameTime)
            continue;
        objectTime += m_Run.GetGame()->GetTimeElapsed() - gameTime;
        gameTime = m_Run.GetGame()->GetTimeElapsed();
        for (Gatherer& g : gatherers) {
            CHandle* h = hm().GetHandle(g.hid, false);
            ASSERT_NE(h, nullptr) << "the gatherer lives";
            auto* job = static_cast<CPropertyGetResource*>(
                h->GetProperty(g.kind == LOAD_GOLD ? PROPERTY_GOLD_MINING : PROPERTY_LUMBERING));
            ASSERT_NE(job, nullptr);
            if (!IsNoHID(job->GetResourceHID()))
                g.resources.insert(job->GetResourceHID());
            const int32_t now = Carried(h, g.kind);
            if (now > g.held && !g.firstTripDone) {
                g.firstLoadTimes.insert(g.firstLoadTimes.end(), static_cast<size_t>(now - g.held), objectTime);
                g.firstLoadFrom.insert(job->GetResourceHID());
            }
            if (g.kind == LOAD_WOOD && job->GetStatus() == kChopping) {
                const auto at = g.chopped.try_emplace(job->GetResourceHID(), objectTime, objectTime).first;
                at->second.second = objectTime;
            }
            if (now == 0 && g.held > 0) {
                g.delivered.push_back(g.held);
                g.storages.insert(job->GetHQHID());
                g.firstTripDone = true;
            }
            g.held = now;
        }
        for (CHandle* t : trees)
            if (const auto* tree = static_cast<const CPropertyTree*>(t->GetProperty(PROPERTY_TREE));
                tree && tree->GetTreeStatus() != CPropertyTree::STANDING) {
                felled.try_emplace(t->GetHID(), objectTime);
                EXPECT_FALSE(tree->GetTreeStatus() == CPropertyTree::REGROWING && tree->IsFree())
                    << "a felled tree is nobody's work place until it has grown again";
            }
    }

    std::map<int32_t, int32_t> expected;
    for (const Gatherer& g : gatherers) {

        SCOPED_TRACE(::testing::Message() << "gatherer " << g.hid << (g.kind == LOAD_GOLD ? " (gold)" : " (wood)"));
        ASSERT_FALSE(g.delivered.empty()) << "brought something home in five minutes";
        for (int32_t load : g.delivered)
            expected[g.kind] += load * factor / 100;
        EXPECT_EQ(g.storages, std::set<HID>{keep}) << "every load went to the keep, the camp's only storage";
        const CHandleValues& values = hm().GetHandle(g.hid, false)->GetValues();
        const int32_t capacity = values.GetMax(VALUE_CAPACITY);
        EXPECT_EQ(g.delivered, std::vector<int32_t>(g.delivered.size(), capacity)) << "only full loads go home";
        if (g.kind == LOAD_GOLD) {
            EXPECT_EQ(g.resources, std::set<HID>{mine});
        }
        // A miner's first unit comes on arrival, a cutter's one step time after it; each next one
        // a step time later (a cutter's whose tree fell under it also the walk to the next).
        ASSERT_EQ(g.firstLoadTimes.size(), static_cast<size_t>(capacity));
        if (g.kind == LOAD_WOOD && g.firstLoadFrom.size() != 1)
            continue;
        const bool gold = g.kind == LOAD_GOLD;
        std::vector<int32_t> want = ExpectedStepGaps(values.GetCurrent(gold ? VALUE_GOLD_YIELD : VALUE_WOOD_YIELD),
                                                     morale, static_cast<size_t>(gold ? capacity - 1 : capacity));
        if (!gold)
            want.erase(want.begin());
        std::vector<int32_t> seen;
        for (size_t i = 1; i < g.firstLoadTimes.size(); ++i)
            seen.push_back(g.firstLoadTimes[i] - g.firstLoadTimes[i - 1]);
        EXPECT_EQ(seen, want);
    }
    EXPECT_EQ(Stock(LOAD_GOLD) - goldBefore, expected[LOAD_GOLD]);
    EXPECT_EQ(Stock(LOAD_WOOD) - woodBefore, expected[LOAD_WOOD]);
    EXPECT_GT(expected[LOAD_GOLD], 0);
    EXPECT_GT(expected[LOAD_WOOD], 0);
    // Trees hold 30 wood: five cutters fell some within five minutes and go on at others
    // (they look for trees around their camp's keep, wherever they were sent).
    EXPECT_FALSE(felled.empty());
    size_t movedOn = 0;
    for (const auto& entry : felled) {
        // Named copies: a lambda may not capture structured bindings in every compiler we build with.
        const auto tree = entry.first;
        const auto fell = entry.second;
        if (fell > 4 * 60 * 1000)
            continue;
        for (const Gatherer& g : gatherers) {
            const auto at = g.chopped.find(tree);
            if (at == g.chopped.end() || at->second.first > fell)
                continue;
            SCOPED_TRACE(::testing::Message() << "cutter " << g.hid << " at tree " << tree);
            const bool later = std::any_of(g.chopped.begin(), g.chopped.end(), [&](const auto& other) {
                return other.first != tree && other.second.second > fell;
            });
            EXPECT_TRUE(later) << "chops another tree after its tree fell";
            ++movedOn;
        }
    }
    EXPECT_GT(movedOn, 0u) << "cutters whose tree fell went on at another";
}

// Gathering decides alike in every game: a second game given the same orders goes on like the
// first, and the game saved while cutters carry their wood home and miners are inside the mine
// goes on after loading like the uninterrupted one, stock and all.
KORVANTH_LONG_TEST(GatheringScenario, GatherersGoOnAlikeInASecondGameAndAfterASaveMidTrip);
TEST_F(GatheringScenario, GatherersGoOnAlikeInASecondGameAndAfterASaveMidTrip)
{
    CSimRun second;
    SimRunOptions options;
    options.level = "riverford";
    options.steps = 100000;
    ASSERT_TRUE(second.Start(options));
    const std::vector<Gatherer> gatherers = SendFiveMinersAndFiveCutters(m_Run);
    ASSERT_EQ(gatherers.size(), 10u);
    ASSERT_EQ(SendFiveMinersAndFiveCutters(second).size(), 10u);
    const auto midTrip = [&] {
        bool carrying = false, mining = false;
        for (const Gatherer& g : gatherers) {
            const CHandle* h = hm().GetHandle(g.hid, false);
            const auto* job = static_cast<const CPropertyGetResource*>(
                h->GetProperty(g.kind == LOAD_GOLD ? PROPERTY_GOLD_MINING : PROPERTY_LUMBERING));
            carrying |= g.kind == LOAD_WOOD && job->GetStatus() == GATHER_TO_HQ && Carried(h, LOAD_WOOD) > 0;
            mining |= g.kind == LOAD_GOLD && h->HasStatus(STATUS_QUARTERED);
        }
        return carrying && mining;
    };
    // Both games side by side to the save, compared as often as the simulation tool reports.
    while (m_Run.GetStep() < 4000 && !midTrip()) {
        m_Run.Step();
        second.Step();
        if (m_Run.GetStep() % CSimRun::REPORT_INTERVAL == 0) {
            const SimRunDivergence twice = CSimRun::Compare(m_Run, second, true);
            ASSERT_EQ(twice.step, -1) << twice.Line();
        }
    }
    ASSERT_TRUE(midTrip());
    const SimRunDivergence twice = CSimRun::Compare(m_Run, second, true);
    ASSERT_EQ(twice.step, -1) << twice.Line();
    const int32_t savedAt = m_Run.GetStep();
    ASSERT_TRUE(m_Run.Save("gathering.sav"));
    SimRunOptions loading = options;
    loading.level.clear();
    loading.load = "gathering.sav";
    CSimRun loaded;
    ASSERT_TRUE(loaded.Start(loading));
    const SimRunDivergence afterLoad = CSimRun::FindDivergence(m_Run, loaded, savedAt + 1600, true);
    EXPECT_EQ(afterLoad.step, -1) << afterLoad.Line();
    EXPECT_GT(Stock(LOAD_WOOD) + Stock(LOAD_GOLD), 0);
}

// The west camp's mine draws its gold from the vein beside it. Left with a few loads' worth,
// the vein is emptied by three miners: each unit they carry out leaves the vein, the stock grows
// by what they hand over at the keep (at the resource factor, load by load), and once the vein
// is spent the miners come home with what they hold and stop.
TEST_F(GatheringScenario, MinersEmptyTheVeinBesideTheWestMineIntoTheStock)
{
    const std::vector<CHandle*> mines = OfType(kWestList, kGatherMineType);
    ASSERT_EQ(mines.size(), 1u);
    CHandle* vein = nullptr;
    for (CHandle* h : OfType(HANDLE_LIST_RESOURCES, kGatherVeinType))
        if (!vein || h->GetDistanceToHandle(*mines[0]) < vein->GetDistanceToHandle(*mines[0]))
            vein = h;
    ASSERT_NE(vein, nullptr);
    ASSERT_LE(FixedToInt(mines[0]->GetDistanceToHandle(*vein)), 9) << "the vein lies in the mine's reach";
    const HID veinHid = vein->GetHID();
    // Three and a half loads' worth of gold: the last trip carries half a load.
    constexpr int32_t kGoldValue = 26;
    std::vector<HID> miners;
    for (int32_t i = 0; i < 3; ++i) {
        CHandle* miner = PutUnitAtCell(hm(), kGatherWorkerType, kWestList, 20 + i, 54);
        ASSERT_NE(miner, nullptr);
        miners.push_back(miner->GetHID());
    }
    const int32_t capacity = hm().GetHandle(miners[0], false)->GetValues().GetMax(VALUE_CAPACITY);
    ASSERT_GT(capacity, 1);
    const int32_t gold = capacity * 3 + capacity / 2;
    vein->GetValues().SetCurrent(kGoldValue, gold);
    for (HID m : miners)
        hm().GetHandle(m, false)->IssueOrder(COrder(CMessageBlock(PMSG_MINING, {mines[0]->GetHID()})));
    const int32_t before = Stock(LOAD_GOLD);
    const int32_t factor = hm().PlayerFactors().GetResourceFactor(kWestList);

    std::map<HID, int32_t> held;
    int32_t takenOut = 0, booked = 0;
    bool allIdle = false;
    for (int32_t step = 0; step < 40000 && !allIdle; ++step) {
        m_Run.Step();
        allIdle = true;
        for (HID m : miners) {
            CHandle* h = hm().GetHandle(m, false);
            ASSERT_NE(h, nullptr) << "the miner lives";
            const int32_t now = Carried(h, LOAD_GOLD);
            if (now > held[m])
                takenOut += now - held[m];
            if (now == 0 && held[m] > 0)
                booked += held[m] * factor / 100;
            held[m] = now;
            allIdle = allIdle && !h->HasStatus(STATUS_MINING) && now == 0;
        }
    }
    EXPECT_TRUE(allIdle) << "the miners stopped once the vein was spent";
    EXPECT_EQ(takenOut, gold) << "every unit of the vein, and no more";
    EXPECT_EQ(hm().GetHandle(veinHid, false)->GetValues().GetCurrent(kGoldValue), 0);
    EXPECT_EQ(Stock(LOAD_GOLD) - before, booked);
    EXPECT_GT(booked, 0);
}

// The fishing ground in the river west of the ford: a worker from the bank fishes there one
// fish at a time and carries a full load to the keep; the ground holds that much less.
TEST_F(GatheringScenario, AWorkerFishesInTheRiverAndBringsTheCatchToTheKeep)
{
    CHandle* ground = nullptr;
    for (CHandle* h : OfType(HANDLE_LIST_RESOURCES, kGatherFishingGroundType))
        if (FixedToInt(h->GetPosX()) < 64)
            ground = h;
    ASSERT_NE(ground, nullptr) << "the demo level has a fishing ground on the west side of the river";
    CHandle* fisher = PutUnitAtCell(hm(), kGatherWorkerType, kWestList, 54, 48);
    ASSERT_NE(fisher, nullptr);
    const HID fisherHid = fisher->GetHID(), groundHid = ground->GetHID();
    const int32_t capacity = fisher->GetValues().GetMax(17);
    const int32_t fish = ground->GetValues().GetCurrent(kFoodValue);
    ASSERT_GT(capacity, 0);
    ASSERT_GE(fish, capacity);
    const int32_t before = Stock(LOAD_FOOD);
    fisher->IssueOrder(COrder(CMessageBlock(PMSG_FISHING, {groundHid})));

    int32_t caught = 0, held = 0, delivered = -1;
    for (int32_t step = 0; step < 6000 && delivered < 0; ++step) {
        m_Run.Step();
        CHandle* h = hm().GetHandle(fisherHid, false);
        ASSERT_NE(h, nullptr) << "the fisherman lives";
        const int32_t now = Carried(h, LOAD_FOOD);
        if (now > held)
            caught += now - held;
        held = now;
        if (Stock(LOAD_FOOD) != before)
            delivered = step;
    }
    ASSERT_GE(delivered, 0) << "the catch reached the keep";
    EXPECT_EQ(caught, capacity) << "a full load, fish by fish";
    EXPECT_EQ(Stock(LOAD_FOOD) - before, caught);
    EXPECT_EQ(hm().GetHandle(groundHid, false)->GetValues().GetCurrent(kFoodValue), fish - caught);
}

// Three fire guards beside the west house and a well of the camp: the house is set alight, the
// guards fill their buckets at the well and throw them at the house until its fire is out, and
// the house stands.
TEST_F(GatheringScenario, FireGuardsFetchWaterFromTheWellAndPutOutTheBurningHouse)
{
    const std::vector<CHandle*> houses = OfType(kWestList, kGatherHouseType);
    ASSERT_FALSE(houses.empty());
    CHandle* house = houses[0];
    const HID houseHid = house->GetHID();
    // Standing as the level places its buildings: finished.
    CreateHandleRequest request;
    request.flags = CREATE_VALID | CREATE_HAS_POSITION | CREATE_COUNTS_FOR_PLAYER;
    request.guid = kGatherWellType;
    request.handleList = kWestList;
    request.color = kWestList;
    request.position = Vector3(25.5f * kScenarioCellWorld, 0.0f, 61.5f * kScenarioCellWorld);
    ASSERT_NE(hm().CreateHandle(request, ""), nullptr);
    std::vector<HID> guards;
    for (int32_t i = 0; i < 3; ++i) {
        CHandle* g = PutUnitAtCell(hm(), kGatherFireGuardType, kWestList, 24, 64 + i);
        ASSERT_NE(g, nullptr);
        guards.push_back(g->GetHID());
    }
    constexpr int32_t kStartFire = 40;
    house->SetFireStatus(kStartFire);
    LinkedEffects effects;
    for (HID g : guards)
        hm().GetHandle(g, false)->IssueOrder(COrder(CMessageBlock(PMSG_FIREGUARDING, {houseHid})));

    int32_t highest = 0, buckets = 0, out = -1;
    std::vector<int32_t> carried(guards.size(), 0);
    for (int32_t step = 0; step < 6000 && out < 0; ++step) {
        m_Run.Step();
        CHandle* h = hm().GetHandle(houseHid, false);
        ASSERT_NE(h, nullptr) << "the house stands at step " << step;
        highest = std::max(highest, h->GetFireStatus());
        for (size_t i = 0; i < guards.size(); ++i) {
            const int32_t water = Carried(hm().GetHandle(guards[i], false), LOAD_WATER);
            buckets += water == 0 && carried[i] > 0;
            carried[i] = water;
        }
        if (h->GetFireStatus() == 0)
            out = step;
    }
    ASSERT_GE(out, 0) << "the fire went out; it burnt up to " << highest << " %";
    EXPECT_GT(buckets, 0) << "buckets were thrown";
    // Each bucket shows its water leaving the guard's hands.
    size_t splashes = 0;
    for (const auto& [file, object] : effects.started)
        if (file == "data/effects/wasserwurf.pef" && std::find(guards.begin(), guards.end(), object) != guards.end())
            ++splashes;
    EXPECT_EQ(splashes, static_cast<size_t>(buckets));
    EXPECT_FALSE(hm().GetHandle(houseHid, false)->HasStatus(STATUS_DIED));
}

// Gather orders a player's client could forge or a player could give by mistake, through the
// command path every machine runs: each is refused or comes to nothing, and the unit ordered
// carries nothing away.
TEST_F(GatheringScenario, GatherOrdersOnWhatGivesNothingOrForAnotherPlayersWorkerComeToNothing)
{
    const std::vector<CHandle*> westWorkers = OfType(kWestList, kGatherWorkerType);
    const std::vector<CHandle*> eastWorkers = OfType(kEastList, kGatherWorkerType);
    const std::vector<CHandle*> westMines = OfType(kWestList, kGatherMineType);
    const std::vector<CHandle*> eastMines = OfType(kEastList, kGatherMineType);
    const std::vector<CHandle*> veins = OfType(HANDLE_LIST_RESOURCES, kGatherVeinType);
    const std::vector<CHandle*> grounds = OfType(HANDLE_LIST_RESOURCES, kGatherFishingGroundType);
    const std::vector<CHandle*> houses = OfType(kWestList, kGatherHouseType);
    ASSERT_GE(westWorkers.size(), 5u);
    ASSERT_FALSE(eastWorkers.empty());
    ASSERT_FALSE(westMines.empty());
    ASSERT_FALSE(eastMines.empty());
    ASSERT_FALSE(veins.empty());
    ASSERT_FALSE(grounds.empty());
    ASSERT_FALSE(houses.empty());
    // The level's five have their rows; a sixth for the spent vein.
    CHandle* sixth = PutUnitAtCell(hm(), kGatherWorkerType, kWestList, FixedToInt(westWorkers[0]->GetPosX()) + 2,
                                   FixedToInt(westWorkers[0]->GetPosZ()));
    ASSERT_NE(sixth, nullptr);
    struct Row {
        const char* name;
        int32_t command;
        CHandle* unit;
        CHandle* target;
        PropertyId job;
    };
    const Row rows[] = {
        {"mining in the enemy's mine", PCMD_MINE_GOLD, westWorkers[0], eastMines[0], PROPERTY_GOLD_MINING},
        {"mining a house", PCMD_MINE_GOLD, westWorkers[1], houses[0], PROPERTY_GOLD_MINING},
        {"mining a fishing ground", PCMD_MINE_GOLD, westWorkers[2], grounds[0], PROPERTY_GOLD_MINING},
        {"fishing at a gold vein", PCMD_FISH, westWorkers[3], veins[0], PROPERTY_FISHING},
        {"fishing at a worker", PCMD_FISH, westWorkers[4], westWorkers[0], PROPERTY_FISHING},
        {"the other player's worker sent to our mine", PCMD_MINE_GOLD, eastWorkers[0], westMines[0],
         PROPERTY_GOLD_MINING},
        {"mining a spent vein, with every vein spent", PCMD_MINE_GOLD, sixth, veins[0], PROPERTY_GOLD_MINING},
    };
    for (CHandle* vein : veins)
        vein->GetValues().SetCurrent(kVeinGoldValue, 0);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const CMessageBlock command(r.command, {static_cast<int32_t>(r.target->GetHID()), 1,
                                                static_cast<int32_t>(r.unit->GetHID())});
        hm().Commands().ExecuteCommandFrom(command, kWestList, true, true);
    }
    for (int32_t step = 0; step < 40; ++step)
        m_Run.Step();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const auto* job = static_cast<const CPropertyGetResource*>(r.unit->GetProperty(r.job));
        ASSERT_NE(job, nullptr);
        EXPECT_EQ(job->GetStatus(), 0) << "the job stands idle";
        EXPECT_FALSE(r.unit->HasStatus(STATUS_QUARTERED));
        EXPECT_EQ(Carried(r.unit, LOAD_GOLD) + Carried(r.unit, LOAD_FOOD), 0);
    }
}

// A tree two cutters already fell, a fishing ground fished empty and command blocks no honest
// client sends, all through the command path: the third cutter goes on at another tree, the empty
// ground stays empty, and the forged blocks set nobody working.
TEST_F(GatheringScenario, OrdersOnATreeOthersFellOnASpentGroundAndForgedBlocksTakeNothingExtra)
{
    const std::vector<CHandle*> workers = OfType(kWestList, kGatherWorkerType);
    const std::vector<CHandle*> veins = OfType(HANDLE_LIST_RESOURCES, kGatherVeinType);
    const std::vector<CHandle*> mines = OfType(kWestList, kGatherMineType);
    ASSERT_GE(workers.size(), 5u);
    ASSERT_FALSE(veins.empty());
    ASSERT_FALSE(mines.empty());
    CHandle* ground = nullptr;
    for (CHandle* h : OfType(HANDLE_LIST_RESOURCES, kGatherFishingGroundType))
        if (FixedToInt(h->GetPosX()) < 64)
            ground = h;
    ASSERT_NE(ground, nullptr);
    CHandle* tree = nullptr;
    for (HID hid = hm().GetFirstHIDOfList(HANDLE_LIST_TREES); !IsNoHID(hid) && !tree; hid = hm().Registry().NextHID(hid))
        if (CHandle* t = hm().GetHandle(hid, false); t && FixedToInt(t->GetPosX()) < 50 && FixedToInt(t->GetPosZ()) > 56)
            tree = t;
    ASSERT_NE(tree, nullptr);
    const HID treeHid = tree->GetHID();
    const auto order = [&](int32_t command, std::vector<int32_t> words) {
        CMessageBlock block = CMessageBlock::WithCount(command, static_cast<int32_t>(words.size()));
        for (size_t i = 0; i < words.size(); ++i)
            block.SetParam(static_cast<int32_t>(i), words[i]);
        hm().Commands().ExecuteCommandFrom(block, kWestList, true, true);
    };
    const auto hid = [](const CHandle* h) { return static_cast<int32_t>(h->GetHID()); };

    // Two cutters at the tree once the camp has looked around, then a third sent to it while
    // they fell it.
    for (int32_t step = 0; step < 20; ++step)
        m_Run.Step();
    order(PCMD_CUT_WOOD, {static_cast<int32_t>(treeHid), 2, hid(workers[0]), hid(workers[1])});
    for (int32_t step = 0; step < 2400 && Carried(workers[0], LOAD_WOOD) == 0; ++step)
        m_Run.Step();
    ASSERT_GT(Carried(workers[0], LOAD_WOOD), 0) << "the first cutter fells the tree";
    order(PCMD_CUT_WOOD, {static_cast<int32_t>(treeHid), 1, hid(workers[2])});

    // The west fishing ground fished empty, and a fisherman sent there.
    ground->GetValues().SetCurrent(kFoodValue, 0);
    order(PCMD_FISH, {hid(ground), 1, hid(workers[3])});

    struct Forged {
        const char* name;
        int32_t command;
        std::vector<int32_t> words;
    };
    const int32_t unknown = static_cast<int32_t>(veins[0]->GetHID()) + 0x7F;
    const Forged forged[] = {
        {"a list that claims more units than it carries", PCMD_MINE_GOLD, {hid(mines[0]), 4, hid(workers[4])}},
        {"a negative unit count", PCMD_MINE_GOLD, {hid(mines[0]), -1, hid(workers[4])}},
        {"no words at all", PCMD_FISH, {}},
        {"a target that does not exist", PCMD_CUT_WOOD, {unknown, 1, hid(workers[4])}},
        {"no target", PCMD_MINE_GOLD, {-1, 1, hid(workers[4])}},
        {"a tree named as the unit", PCMD_MINE_GOLD, {hid(mines[0]), 1, static_cast<int32_t>(treeHid)}},
    };
    for (const Forged& f : forged) {
        SCOPED_TRACE(f.name);
        order(f.command, f.words);
    }

    int32_t thirdsWood = 0;
    for (int32_t step = 0; step < 1200; ++step) {
        m_Run.Step();
        thirdsWood = std::max(thirdsWood, Carried(workers[2], LOAD_WOOD));
    }
    const auto* third = static_cast<const CPropertyGetResource*>(workers[2]->GetProperty(PROPERTY_LUMBERING));
    ASSERT_NE(third, nullptr);
    EXPECT_TRUE(thirdsWood > 0 || third->GetStatus() != 0) << "the third cutter went on at another tree";
    // At the empty ground only the miss counter's one fish after a load's worth of misses.
    EXPECT_LE(Carried(workers[3], LOAD_FOOD), 1);
    EXPECT_EQ(ground->GetValues().GetCurrent(kFoodValue), 0) << "the spent ground gives nothing of its own";
    const auto* miner = static_cast<const CPropertyGetResource*>(workers[4]->GetProperty(PROPERTY_GOLD_MINING));
    ASSERT_NE(miner, nullptr);
    EXPECT_EQ(miner->GetStatus(), 0) << "no forged block set the fifth worker mining";
    EXPECT_FALSE(workers[4]->HasStatus(STATUS_QUARTERED));
    EXPECT_EQ(Carried(workers[4], LOAD_GOLD), 0);
    EXPECT_FALSE(tree->HasStatus(STATUS_QUARTERED)) << "a tree named as a unit went nowhere";
}

}  // namespace gathering_scenario
