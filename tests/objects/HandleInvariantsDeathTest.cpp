// The promises between the handle manager, its registry and the objects' behaviours: a
// programmer's error that would otherwise destroy, hand out or skip the wrong object stops at the fault.
#include "objects/ObjectTestWorld.h"

#include "core/Assert.h"
#include "objects/HandleRegistry.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#if KORVANTH_ASSERTS_ACTIVE
namespace {

constexpr int32_t kList = 1;

std::unique_ptr<CHandle> Loose()
{
    return std::make_unique<CHandle>(nullptr, HID_NONE);
}

// A behaviour that applies the switches from inside its tick, as only the pass after the ticks
// may.
class CSwitchInTickProperty : public CRecordingProperty {
public:
    using CRecordingProperty::CRecordingProperty;
    void DoGameTick(int32_t) override { GetHandle()->ApplyPropertyRequests(); }
};

struct Fault {
    const char* name;
    std::function<void(CHandleRegistry&)> commit;
};

} // namespace

TEST(HandleInvariantsDeathTest, TheManagersPromisesToTheRegistryAreAsserted)
{
    const Fault faults[] = {
        {"a capacity beyond the largest", [](CHandleRegistry& r) { r.SetCapacity(kList, HANDLE_LIST_CAPACITY_MAX + 1); }},
        {"a capacity for no list", [](CHandleRegistry& r) { r.SetCapacity(HANDLE_LIST_COUNT, 4); }},
        {"an object into a taken slot",
         [](CHandleRegistry& r) {
             r.Place(kList, 0, Loose());
             r.Place(kList, 0, Loose());
         }},
        {"an object beyond the list's slots", [](CHandleRegistry& r) { r.Place(kList, 4, Loose()); }},
        {"no object", [](CHandleRegistry& r) { r.Place(kList, 0, nullptr); }},
        {"a take under a stale HID",
         [](CHandleRegistry& r) {
             const HID first = r.Place(kList, 0, Loose());
             std::unique_ptr<CHandle> taken = r.Take(first);
             r.Place(kList, 0, std::move(taken));
             r.Take(first);
         }},
        {"a take under no HID", [](CHandleRegistry& r) { r.Take(HID_NONE); }},
        {"a search in no list", [](CHandleRegistry& r) { r.FindFreeSlot(HANDLE_LIST_COUNT); }},
        {"an enumeration of no list", [](CHandleRegistry& r) { r.ForEachInList(-1, [](const CHandle&) {}); }},
    };
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.name);
        EXPECT_DEATH(
            {
                CHandleRegistry registry;
                registry.SetCapacity(kList, 4);
                fault.commit(registry);
            },
            "assertion failed");
    }
}

// The behaviours' pass walks the active list: a switch applied under it would change the list.
TEST(HandleInvariantsDeathTest, ASwitchAppliedUnderTheBehavioursPassIsAsserted)
{
    ObjectTestWorld world;
    CHandle* soldier = world.Create(GUID_SOLDIER, kList);
    ASSERT_NE(soldier, nullptr);
    constexpr int32_t kSlot = 20;
    auto switching = std::make_unique<CSwitchInTickProperty>(soldier, world.journal);
    CSwitchInTickProperty* raw = switching.get();
    soldier->SetProperty(kSlot, std::move(switching));
    raw->StoreEnabled(false);
    raw->SetEnabled(true);
    soldier->ApplyPropertyRequests();
    ASSERT_TRUE(soldier->HasProperty(kSlot, false));
    EXPECT_DEATH(world.TickCycle(), "assertion failed: m_Visiting == 0");
}

// Only the manager destroys an object, once it has taken it out of its slot.
TEST(HandleInvariantsDeathTest, AnObjectDestroyedInItsSlotIsAsserted)
{
    ObjectTestWorld world;
    CHandle* soldier = world.Create(GUID_SOLDIER, kList);
    ASSERT_NE(soldier, nullptr);
    EXPECT_DEATH(std::unique_ptr<CHandle>{soldier}.reset(), "assertion failed");
}
#endif
