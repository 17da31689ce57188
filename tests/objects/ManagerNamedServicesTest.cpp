// The handle manager's small services under their own names: world effects handed to it, an
// object taken out of the selection, the console's debug points, and the lists' set-up.
#include "ObjectTestWorld.h"
#include "objects/MessageIds.h"
#include "world/WorldParticleList.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

namespace {

// Ends after a number of ticks.
class CCountedParticle : public CWorldParticle {
public:
    explicit CCountedParticle(int32_t ticks) : m_Ticks(ticks) {}
    int32_t GetType() const override { return 1; }
    bool Serialize(CTextArchive&) override { return true; }
    // Counts down first and then answers whether the effect lives on. Starting at 2, the first
    // call leaves 1 and returns true, the second leaves 0 and returns false; starting at 1, the
    // first call already ends it.
    bool Tick() override { return --m_Ticks > 0; }
    void UpdateFrame(int32_t) override {}

private:
    int32_t m_Ticks;
};

} // namespace

// The manager takes ownership through the unique_ptr, so the test holds no pointer to the effects
// and follows them by the list's count.
TEST(ManagerNamedServices, AnEffectHandedToTheManagerLivesInTheWorldsListUntilItsTickEndsIt)
{
    ObjectTestWorld world;
    CWorldParticleList& list = *world.hm().GetWorldParticleList();
    EXPECT_TRUE(world.hm().Services().AddParticle(std::make_unique<CCountedParticle>(2), 0));
    EXPECT_TRUE(world.hm().Services().AddParticle(std::make_unique<CCountedParticle>(1), 1));
    EXPECT_EQ(list.GetCount(), 2u);
    list.Tick();
    EXPECT_EQ(list.GetCount(), 1u) << "the one-tick effect ended";
    list.Tick();
    EXPECT_EQ(list.GetCount(), 0u);
}

TEST(ManagerNamedServices, DeselectingTakesOnlyThatObjectOutOfTheSelection)
{
    ObjectTestWorld world;
    CHandleManager& hm = world.hm();
    hm.GetFog().SetShowMode(0);
    CHandle* a = world.Create(GUID_SOLDIER, 0, 3, 3);
    CHandle* b = world.Create(GUID_SOLDIER, 0, 5, 3);
    CHandle* c = world.Create(GUID_SOLDIER, 0, 7, 3);
    hm.GetSelection().SelectHandle(a, false);
    hm.GetSelection().SelectHandle(b, false);
    hm.GetSelection().RemoveFromSelection(a);
    EXPECT_FALSE(a->IsSelected());
    EXPECT_TRUE(b->IsSelected());
    // Object c was never selected; the count of 1 afterwards is b alone.
    hm.GetSelection().RemoveFromSelection(c);
    EXPECT_EQ(hm.GetSelection().GetSelectionCount(), 1) << "an object not selected changes nothing";
    EXPECT_FALSE(c->IsSelected());
}

TEST(ManagerNamedServices, ADestroyedBuildingLeavesTheSelection)
{
    ObjectTestWorld world;
    world.hm().GetFog().SetShowMode(0);
    CHandle* house = world.Create(GUID_HOUSE, 0, 10, 10);
    ASSERT_NE(house, nullptr);
    world.hm().GetSelection().SelectHandle(house, false);
    // Stops the test if selecting failed, as the checks after the message would then pass without
    // proving anything.
    ASSERT_TRUE(house->IsSelected());
    // No tick runs between the message and the checks, so the building must leave the selection
    // while the message is handled. The house pointer is used again afterwards.
    house->SendMessage(CMessageBlock(PMSG_BUILDING_DESTROY, {}));
    EXPECT_FALSE(house->IsSelected());
    EXPECT_EQ(world.hm().GetSelection().GetSelectionCount(), 0);
}

TEST(ManagerNamedServices, DebugPointModesAddTheirSetAndZeroClearsThem)
{
    struct Case {
        const char* name;
        std::vector<int32_t> modes;
        uint32_t mask;
    };
    // Mode n sets bit n - 1, and modes given one after another are combined: 3 gives 0x4, 1 gives
    // 0x1, together 0x5. From 10 up the ninth bit is set, so 12 gives 0x100. Zero or a negative
    // mode drops what was set before it.
    const Case cases[] = {
        {"mode 1: the first set", {1}, 0x1},
        {"modes 3 then 1 add up", {3, 1}, 0x5},
        {"10 and more: the ninth", {12}, 0x100},
        {"0 clears", {2, 4, 0}, 0},
        {"a negative mode clears", {9, -3}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ObjectTestWorld world;
        for (int32_t mode : c.modes)
            world.hm().GetConsoleSwitches().SetShowDebugPoints(mode);
        EXPECT_EQ(world.hm().GetConsoleSwitches().GetDebugPointMask(), c.mask);
    }
}

TEST(ManagerNamedServices, TheListsAreSizedOnlyWhenEveryCapacityFitsAndGoWithTheirObjects)
{
    using Capacities = std::array<int32_t, HANDLE_LIST_COUNT>;
    const auto all = [](int32_t n) {
        Capacities c;
        c.fill(n);
        return c;
    };
    // Leaves the other lists at a valid 100, so a refusal can only come from the one list changed.
    const auto with = [&](int32_t list, int32_t n) {
        Capacities c = all(100);
        c[static_cast<size_t>(list)] = n;
        return c;
    };
    struct Case {
        const char* name;
        Capacities capacities;
        bool ok;
    };
    // The accepted range runs from 1 to HANDLE_LIST_CAPACITY_MAX, both included; the cases sit on
    // the limits and just outside them.
    const Case cases[] = {
        {"every list 100", all(100), true},
        {"the largest size", with(10, HANDLE_LIST_CAPACITY_MAX), true},
        {"one list too large", with(10, HANDLE_LIST_CAPACITY_MAX + 1), false},
        {"one list empty", with(3, 0), false},
        {"the smallest size", all(1), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ObjectTestWorld world;
        CHandleManager& hm = world.hm();
        // There must be an object first, or the count of 0 after freeing would show nothing.
        ASSERT_NE(world.Create(GUID_SOLDIER, 0, 3, 3), nullptr);
        hm.FreeHandleLists();
        EXPECT_EQ(hm.Registry().GetCount(-1), 0) << "freeing the lists deletes their objects";
        EXPECT_FALSE(hm.AreListsAllocated());
        // Reset brings the capacities to 0, so in the refused cases a 0 further down means the
        // set-up left the list untouched.
        hm.Registry().Reset();
        EXPECT_EQ(hm.Registry().GetCapacity(0), 0);
        int32_t capacities[HANDLE_LIST_COUNT];
        std::copy(c.capacities.begin(), c.capacities.end(), capacities);
        EXPECT_EQ(hm.AllocateHandleLists(capacities), c.ok);
        // With list 10 too large, lists 0 to 9 would have fitted, yet they must stay at 0 too:
        // either all lists are sized or none.
        for (int32_t l = 0; l < HANDLE_LIST_COUNT; ++l)
            EXPECT_EQ(hm.Registry().GetCapacity(l), c.ok ? c.capacities[static_cast<size_t>(l)] : 0)
                << "list " << l << ": a refused set-up sizes none";
    }
}
