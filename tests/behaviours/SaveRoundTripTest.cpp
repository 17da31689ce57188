// Every behaviour class saved, loaded as a savegame loads it (made new, then read) and saved
// again: the same text, and the load entered every element the save wrote, so no saved member
// is left unread or read under another name.
#include "behaviours/Property.h"
#include "core/MemFile.h"
#include "core/TextArchive.h"
#include "objects/ObjectTestWorld.h"
#include "objects/PropertyIds.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

std::string Joined(const std::vector<std::string>& names)
{
    std::string all;
    for (const std::string& n : names)
        all += n + "\n";
    return all;
}

// Saves the behaviour, loads the text into a new one of its id on the same owner and saves that.
void ExpectRoundTrip(CHandleManager& manager, CHandle& owner, CProperty& saved)
{
    const std::string first = SaveObject(saved);
    std::unique_ptr<CProperty> loaded = owner.CreateProperty(saved.GetPropertyId());
    ASSERT_NE(loaded, nullptr);
    std::string data = first;
    CMemFile file(reinterpret_cast<const uint8_t*>(data.data()), static_cast<uint32_t>(data.size()));
    CTextArchive archive;
    ASSERT_TRUE(archive.Attach(&file, true));
    archive.SetContext(&manager);
    archive.MemberObject("obj", *loaded, 0);
    EXPECT_FALSE(archive.HasLoadFailed());
    EXPECT_EQ(Joined(archive.UnreadElements()), "") << "saved but not loaded";
    EXPECT_EQ(SaveObject(*loaded), first);
}

} // namespace

// Each class as a new object of a type without its behaviour gets it: nothing but the defaults.
TEST(BehaviourSaveRoundTrip, EveryClassFreshlyInitialised)
{
    ObjectTestWorld world;
    CHandle* owner = world.Create(GUID_SOLDIER, 1);
    ASSERT_NE(owner, nullptr);
    int32_t classes = 0;
    for (int32_t id = 0; id <= PROPERTY_CLASS_LAST; ++id) {
        std::unique_ptr<CProperty> p = owner->CreateProperty(id);
        if (!p)
            continue;
        SCOPED_TRACE(id);
        ++classes;
        // A chain's head answers whether it has its part yet: not at first.
        ASSERT_EQ(p->Init(nullptr, 1, false), id != PROPERTY_MULTI_HEAD);
        ExpectRoundTrip(world.hm(), *owner, *p);
    }
    // Every id but the effect's, which has messages and no class.
    EXPECT_EQ(classes, PROPERTY_CLASS_LAST);
}

// The behaviours of the demo types as the type values set them up, after a few ticks.
TEST(BehaviourSaveRoundTrip, TheDemoTypesBehavioursAfterTicks)
{
    const struct {
        const char* name;
        GUID guid;
        int32_t list;
    } cases[] = {
        {"soldier", GUID_SOLDIER, 1}, {"worker", GUID_WORKER, 1}, {"house", GUID_HOUSE, 1},
        {"tree", GUID_TREE, HANDLE_LIST_TREES}, {"gold", GUID_GOLD, HANDLE_LIST_RESOURCES},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ObjectTestWorld world;
        CHandle* owner = world.Create(c.guid, c.list);
        ASSERT_NE(owner, nullptr);
        for (int i = 0; i < 5; ++i)
            world.TickCycle();
        int32_t behaviours = 0;
        for (int32_t id = 0; id < PROPERTY_SLOT_COUNT; ++id)
            if (CProperty* p = owner->GetProperty(id)) {
                SCOPED_TRACE(id);
                ++behaviours;
                ExpectRoundTrip(world.hm(), *owner, *p);
            }
        EXPECT_GT(behaviours, 0);
    }
}
