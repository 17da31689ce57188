// The handle manager's tick: two calls make a cycle, each ticks one game-tick list, and the
// order of objects, services, upgrades, deletions and list changes inside the cycle is pinned
// here, since every machine of a lockstep game must do the same work in the same order.
#include "objects/ObjectTestWorld.h"

#include "objects/HandleManager.h"
#include "objects/HandleManagerFrame.h"
#include "objects/MessageIds.h"
#include "objects/PlayerUpgrades.h"
#include "objects/VisualProxy.h"
#include "game/GameServices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int32_t kOrderPlayer = 0;
constexpr int32_t kStoppedList = 3;
constexpr int32_t kMoveTarget = 2;
// The slot the death message goes to, so that deletions show in the journal too.
constexpr int32_t kTraceProperty = PMSG_DIE & 0xFF;
constexpr GUID kQueuedUpgrade = 777;

// The battle music as the manager feeds it: the points of the last cycle.
class RecordingMusic : public IGameMusic {
public:
    void SetAttackPoints(int32_t points) override { m_AttackPoints = points; }
    void Tick(int32_t) override {}
    void SelectNation(int32_t) override {}
    void RestartMusic() override {}
    bool Serialize(CTextArchive&) override { return true; }
    int32_t GetAttackPoints() const { return m_AttackPoints; }

private:
    int32_t m_AttackPoints = 0;
};

// The view as the device holds it: what the last drawn frame saw, until the test moves it on.
class DrawnView : public IVisualServices {
public:
    std::unique_ptr<IVisualProxy> CreateVisual(CHandle&, int32_t, IModelInstance*, bool, bool) override { return nullptr; }
    bool SwapVisual(IVisualProxy&, CHandle&, int32_t, bool, bool) override { return false; }
    std::unique_ptr<IVisualProxy> CreateModelVisual(CHandle&, const std::string&) override { return nullptr; }
    EViewCells GetViewCells(int32_t, int32_t, float, float, int32_t&, int32_t&, int32_t&, int32_t&) const override
    {
        return EViewCells::WholeMap;
    }
    bool IsInView(CHandle& handle) override
    {
        handle.SetVisible(std::find(seen.begin(), seen.end(), &handle) != seen.end());
        return handle.IsVisible();
    }
    bool IsHiddenBehind(CHandle&, const std::vector<CHandle*>&) override { return false; }
    std::vector<const CHandle*> seen;
};

struct TickOrderWorld {
    TickOrderWorld()
    {
        a = Recorded(world.Create(GUID_SOLDIER, kOrderPlayer, 3, 3));
        b = Recorded(world.Create(GUID_SOLDIER, kOrderPlayer, 4, 3));
        x = Recorded(world.Create(GUID_SOLDIER, kOrderPlayer, 5, 3));
        y = Recorded(world.Create(GUID_SOLDIER, kOrderPlayer, 6, 3));
        hm().StopHandleList(kStoppedList);
        z = Recorded(world.Create(GUID_SOLDIER, kStoppedList, 7, 3));
        c = Recorded(world.Create(GUID_TREE, HANDLE_LIST_TREES, 9, 9));
        hm().Registry().AddOnDemand(c->GetHID());
        for (int32_t s = 0; s < CHandleManager::TICKSERVICE_COUNT; ++s) {
            const auto which = static_cast<CHandleManager::ETickService>(s);
            hm().Tick().SetTickService(which, [this, which](CHandleManager&, int32_t elapsed) {
                Note(ServiceName(which), elapsed);
            });
        }
        hm().GetUpgrades().SetUpgradeHandler([this](CHandleManager&, int32_t list, GUID upgrade, bool apply) {
            Note(apply ? "apply upgrade" : "remove upgrade", upgrade + list);
        });
        world.journal.clear();
    }
    CHandleManager& hm() { return world.hm(); }
    CHandle* Recorded(CHandle* h)
    {
        world.Record(h, kTraceProperty);
        return h;
    }
    void Note(const std::string& what, int32_t id) { world.journal.push_back({0, -1, what, id}); }
    static std::string ServiceName(CHandleManager::ETickService s)
    {
        static const char* const names[] = {
            "playback",         "note queues",   "path reset",    "tournament",   "collision pairs",
            "queue budget",     "record camera", "counter upgrades", "worker pools", "production queues",
            "building placement", "queue check", "temp views",    "fog",          "record checksum",
            "lot handover",
        };
        static_assert(std::size(names) == CHandleManager::TICKSERVICE_COUNT);
        return names[s];
    }
    JournalEntry Tick(const CHandle* h) const { return {h->GetHID(), kTraceProperty, "tick", 100}; }
    static JournalEntry Service(const char* name, int32_t elapsed = 100) { return {0, -1, name, elapsed}; }

    ObjectTestWorld world;
    CHandle* a = nullptr;
    CHandle* b = nullptr;
    CHandle* x = nullptr;
    CHandle* y = nullptr;
    CHandle* z = nullptr;
    CHandle* c = nullptr;
};

TEST(HandleManagerTick, OrderOfWorkInACycle)
{
    TickOrderWorld w;
    // Objects alternate between the two lists as they are created.
    ASSERT_EQ(w.a->GetGameTickListIndex(), 0);
    ASSERT_EQ(w.b->GetGameTickListIndex(), 1);
    ASSERT_EQ(w.x->GetGameTickListIndex(), 0);
    ASSERT_EQ(w.y->GetGameTickListIndex(), 1);
    const HID xHid = w.x->GetHID();
    const HID yHid = w.y->GetHID();
    // The list change is seen by the last service only: it comes after the building placement.
    w.hm().Tick().SetTickService(CHandleManager::TICKSERVICE_BUILDING_PLACEMENT, [&](CHandleManager& hm, int32_t) {
        w.Note("building placement", HIDList(hm.GetHandle(yHid, false) ? yHid : HID_NONE));
    });
    w.hm().Tick().SetTickService(CHandleManager::TICKSERVICE_COMBAT_QUEUE_CHECK, [&](CHandleManager&, int32_t) {
        w.Note("queue check", w.y->GetHandleList());
    });
    // Killed and moved during the first half, the upgrade queued as well.
    w.hm().Tick().SetTickService(CHandleManager::TICKSERVICE_PLAYBACK, [&](CHandleManager& hm, int32_t elapsed) {
        w.Note("playback", elapsed);
        if (hm.Tick().GetTicksToGo() == 0) {
            hm.KillHandle(xHid);
            hm.ChangeHandleList(yHid, kMoveTarget);
            hm.GetUpgrades().QueueUpgrade(1, kQueuedUpgrade, true);
        }
    });
    w.hm().DoGameTick(100);
    w.hm().DoGameTick(100);

    const Journal expected = {
        // first half
        TickOrderWorld::Service("record checksum"),
        TickOrderWorld::Service("playback"),
        TickOrderWorld::Service("note queues"),
        TickOrderWorld::Service("path reset"),
        TickOrderWorld::Service("tournament"),
        TickOrderWorld::Service("collision pairs"),
        TickOrderWorld::Service("queue budget"),
        w.Tick(w.a),
        {xHid, kTraceProperty, "tick", 100},
        w.Tick(w.z), // runs while its list is stopped
        TickOrderWorld::Service("record camera"),
        TickOrderWorld::Service("temp views", GAME_STEP_MS),
        TickOrderWorld::Service("fog"),
        // second half
        TickOrderWorld::Service("record checksum"),
        TickOrderWorld::Service("playback"),
        TickOrderWorld::Service("queue budget"),
        w.Tick(w.b),
        {yHid, kTraceProperty, "tick", 100},
        TickOrderWorld::Service("record camera"),
        TickOrderWorld::Service("apply upgrade", kQueuedUpgrade + 1),
        w.Tick(w.c), // on demand
        TickOrderWorld::Service("counter upgrades"),
        TickOrderWorld::Service("worker pools"),
        TickOrderWorld::Service("production queues"),
        TickOrderWorld::Service("lot handover"),
        {xHid, kTraceProperty, "msg", PMSG_DIE}, // the kill list
        {xHid, kTraceProperty, "abort", 0},
        {0, -1, "building placement", kOrderPlayer},
        {0, -1, "queue check", kMoveTarget}, // the move list ran in between
        TickOrderWorld::Service("temp views", GAME_STEP_MS),
        TickOrderWorld::Service("fog"),
    };
    EXPECT_EQ(w.world.journal, expected) << Describe(w.world.journal);
    EXPECT_EQ(w.hm().GetHandle(xHid, false), nullptr);
    EXPECT_EQ(w.hm().GetUpgrades().GetUpgradeStackSize(), 0u);
}

TEST(HandleManagerTick, ListsAlternateAndTheCounterCountsCycles)
{
    TickOrderWorld w;
    for (int32_t s = 0; s < CHandleManager::TICKSERVICE_COUNT; ++s)
        w.hm().Tick().SetTickService(static_cast<CHandleManager::ETickService>(s), nullptr);
    std::vector<int32_t> counters;
    std::vector<std::vector<HID>> ticked;
    for (int call = 0; call < 3; ++call) {
        w.world.journal.clear();
        w.hm().DoGameTick(100);
        counters.push_back(w.hm().Tick().GetGameTickCounter());
        std::vector<HID> hids;
        for (const JournalEntry& e : w.world.journal)
            if (e.what == "tick")
                hids.push_back(e.hid);
        ticked.push_back(hids);
    }
    EXPECT_EQ(counters, (std::vector<int32_t>{1, 1, 2}));
    const std::vector<HID> list0 = {w.a->GetHID(), w.x->GetHID(), w.z->GetHID()};
    const std::vector<HID> list1 = {w.b->GetHID(), w.y->GetHID(), w.c->GetHID()};
    EXPECT_EQ(ticked, (std::vector<std::vector<HID>>{list0, list1, list0}));
}

TEST(HandleManagerTick, ZeroElapsedKeepsThePhaseButTicksNothing)
{
    TickOrderWorld w;
    w.hm().GetUpgrades().QueueUpgrade(4, kQueuedUpgrade, false);
    w.hm().DoGameTick(0);
    w.hm().DoGameTick(0);
    const Journal expected = {
        TickOrderWorld::Service("record checksum", 0), TickOrderWorld::Service("playback", 0),
        TickOrderWorld::Service("note queues", 0),     TickOrderWorld::Service("queue budget", 0),
        TickOrderWorld::Service("record camera", 0),   TickOrderWorld::Service("record checksum", 0),
        TickOrderWorld::Service("playback", 0),        TickOrderWorld::Service("queue budget", 0),
        TickOrderWorld::Service("record camera", 0), TickOrderWorld::Service("remove upgrade", kQueuedUpgrade + 4),
    };
    EXPECT_EQ(w.world.journal, expected) << Describe(w.world.journal);
    EXPECT_EQ(w.hm().Tick().GetGameTickCounter(), 0);
    EXPECT_EQ(w.hm().Tick().GetTicksToGo(), 0);
}

TEST(HandleManagerTick, OnDemandDropsGoneObjectsAndTimeSinceTickIsCapped)
{
    TickOrderWorld w;
    const HID never = MakeHID(5, HANDLE_LIST_NEUTRAL, 3);
    w.hm().Registry().AddOnDemand(never);
    w.hm().Registry().AddOnDemand(never);
    ASSERT_EQ(w.hm().Registry().GetOnDemand().size(), 2u);
    EXPECT_EQ(w.hm().Tick().GetSinceLastGameTick(w.a), -100);
    EXPECT_EQ(w.hm().Tick().GetSinceLastGameTick(nullptr), -100);
    w.hm().DoGameTick(100);
    EXPECT_EQ(w.hm().Registry().GetOnDemand().size(), 2u);
    w.hm().DoGameTick(100);
    EXPECT_EQ(w.hm().Registry().GetOnDemand(), std::vector<HID>{w.c->GetHID()});

    w.hm().Frame().FrameUpdate(30);
    EXPECT_EQ(w.hm().Tick().GetSinceLastGameTick(w.a), 30);
    EXPECT_EQ(w.hm().Tick().GetSinceLastGameTick(w.b), 30);
    w.hm().Frame().FrameUpdate(90);
    EXPECT_EQ(w.hm().Tick().GetSinceLastGameTick(w.a), 100);
    w.hm().DoGameTick(100);
    EXPECT_EQ(w.hm().Tick().GetSinceLastGameTick(w.a), 0);
    EXPECT_EQ(w.hm().Tick().GetSinceLastGameTick(w.b), 100);
    // Temporarily running objects count as list 0.
    EXPECT_EQ(w.hm().Tick().GetSinceLastGameTick(w.z), 0);
}

TEST(HandleManagerTick, AttackPointsGoToTheMusicAtEachCycleStart)
{
    TickOrderWorld w;
    auto music = std::make_unique<RecordingMusic>();
    RecordingMusic* box = music.get();
    w.world.engine.SetMusicBox(std::move(music));
    w.hm().Tick().AddAttackPoints(120);
    w.hm().Tick().AddAttackPoints(60);
    w.hm().DoGameTick(100);
    EXPECT_EQ(box->GetAttackPoints(), 180);
    EXPECT_EQ(w.hm().Tick().GetAttackPoints(), 0);
    w.hm().Tick().AddAttackPoints(5);
    w.hm().DoGameTick(100);
    EXPECT_EQ(box->GetAttackPoints(), 180);
    w.hm().DoGameTick(100);
    EXPECT_EQ(box->GetAttackPoints(), 5);
}

TEST(HandleManagerFrame, NewObjectsAreInTheirFirstFrameAndDeletedOnesLeaveTheLists)
{
    TickOrderWorld w;
    // Every object created so far is new: all of them get a frame step and are sorted.
    w.hm().Frame().FrameUpdate(16);
    const auto& dynamic = w.hm().Frame().GetDynamicRenderList();
    const auto& fixed = w.hm().Frame().GetStaticRenderList();
    for (const CHandle* h : {w.a, w.b, w.x, w.y})
        EXPECT_NE(std::find(dynamic.begin(), dynamic.end(), h), dynamic.end()) << h->GetHID();
    // The stopped list's object runs meanwhile and is drawn with the walkers.
    EXPECT_NE(std::find(dynamic.begin(), dynamic.end(), w.z), dynamic.end());
    EXPECT_NE(std::find(fixed.begin(), fixed.end(), w.c), fixed.end());
    EXPECT_TRUE(w.hm().Frame().GetPlainWalkerList().empty());
    EXPECT_EQ(w.hm().Frame().GetRenderListCount(), static_cast<int32_t>(dynamic.size() + fixed.size()));

    // With a status display the walkers of other players draw plainly, the tree among the
    // building states.
    w.hm().Frame().SetStatusDisplayMode(1);
    CHandle* foreign = w.world.Create(GUID_SOLDIER, 6, 12, 12);
    w.hm().Frame().FrameUpdate(16);
    const auto& plain = w.hm().Frame().GetPlainWalkerList();
    EXPECT_NE(std::find(plain.begin(), plain.end(), foreign), plain.end());
    // The static list is kept between frames unless the camera changes.
    EXPECT_NE(std::find(fixed.begin(), fixed.end(), w.c), fixed.end());

    const HID treeHid = w.c->GetHID();
    const CHandle* tree = w.c;
    w.hm().KillHandle(treeHid);
    w.hm().DoGameTick(100);
    w.hm().DoGameTick(100);
    ASSERT_EQ(w.hm().GetHandle(treeHid, false), nullptr);
    EXPECT_EQ(std::find(fixed.begin(), fixed.end(), tree), fixed.end());
    w.hm().Frame().FrameUpdate(16);
}

TEST(HandleManagerFrame, AfterACameraChangeTheNextFrameSortsAgainstTheViewDrawn)
{
    DrawnView view;  // outlives the world that points at it
    TickOrderWorld w;
    w.hm().Visuals().SetVisualServices(&view);
    const auto& fixed = w.hm().Frame().GetStaticRenderList();
    const auto has = [&fixed](const CHandle* h) { return std::find(fixed.begin(), fixed.end(), h) != fixed.end(); };
    w.hm().Frame().FrameUpdate(16);
    ASSERT_FALSE(has(w.c));

    // The view jumps to the tree: the frame's update sorts while the device still holds the
    // old view, the new one is drawn after it.
    w.world.engine.OnCameraChanged();
    w.hm().Frame().FrameUpdate(16);
    w.world.engine.ClearNewCamera();
    EXPECT_FALSE(has(w.c));
    view.seen = {w.c};
    w.hm().Frame().FrameUpdate(16);
    EXPECT_TRUE(has(w.c)) << "the tree where the view landed is drawn in the frame after the jump";
    EXPECT_FALSE(w.world.engine.IsNewCamera()) << "the camera is not new again, so the recorder writes it once";

    // Once sorted against the drawn view the lists stay until the camera changes again.
    view.seen.clear();
    w.hm().Frame().FrameUpdate(16);
    EXPECT_TRUE(has(w.c));
}

} // namespace
