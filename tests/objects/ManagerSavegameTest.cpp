// The handle manager's savegame: every object back in its slot under its HID, the manager's
// lists and counters, the game-tick lists in their order, and what a damaged file does.
#include "ObjectTestWorld.h"
#include "behaviours/combat/ArrowParticle.h"
#include "behaviours/combat/AttackSearchQueue.h"
#include "objects/Banners.h"
#include "objects/HandleManagerCastle.h"
#include "objects/PlayerUpgrades.h"
#include "objects/FogState.h"
#include "objects/ManagerRecords.h"
#include "objects/MessageIds.h"
#include "objects/PropertyIds.h"
#include "objects/Tournament.h"
#include "objects/HandleManagerPathSearch.h"
#include "path/BStar2.h"
#include "path/CollisionPairs.h"
#include "world/Area.h"
#include "support/ArchiveText.h"
#include "support/LogCapture.h"
#include "world/CastleLots.h"
#include "world/PatternEngine.h"
#include "world/PatternEntrance.h"
#include "world/SectorGrid.h"
#include "world/WorldParticleList.h"
#include "support/CastlePlannerProbe.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {
// Writes the manager as one named member of a text archive, so that two saves can be compared as
// plain strings. LoadManager asks for the same member name, so a change of the name or of the last
// argument belongs in both.
std::string SaveManager(CHandleManager& manager)
{
    return SaveArchiveText([&](CTextArchive& a) { a.Member("m_HandleManager", manager, 0); });
}

// False when the archive found the text damaged.
bool LoadManager(const std::string& text, CHandleManager& manager)
{
    // The result is the archive's own verdict. An entry that is logged and dropped still gives
    // true, which the tests on dropped banners, flags and searches rely on; they look at the log
    // as well.
    return LoadArchiveText(text, [&](CTextArchive& a) { a.Member("m_HandleManager", manager, 0); });
}

// HIDs stand in for the handles because the objects of two worlds have different addresses. The
// order of the tick list is kept, so comparing two results also compares the order in which the
// objects are ticked.
std::vector<HID> TickListHids(const CHandleManager& manager, int32_t index)
{
    std::vector<HID> hids;
    for (const CHandle* h : manager.Registry().GetTickList(index))
        hids.push_back(h->GetHID());
    return hids;
}

// One checksum per handle list, in list order. Comparing these vectors after a step shows whether
// two worlds still agree without saving both, and the index of the first difference is the list
// that went its own way.
std::vector<int32_t> ListChecksums(CHandleManager& manager)
{
    std::vector<int32_t> sums;
    for (int32_t l = 0; l < HANDLE_LIST_COUNT; ++l)
        sums.push_back(manager.GetListChecksum(l));
    return sums;
}


// A level with gaps in its lists, reused slots, a stopped list, pending removals and an order
// under way.
struct SavedLevel {
    // The tests pick objects by their place in made. Workers are made[0] (list 1) and made[3]
    // (list 2); soldiers are made[1] and made[5] (list 2), made[2], made[4] and made[8] (list 1);
    // made[6] is the tree and made[7] the house. made[1] and made[4] are deleted and serve as
    // objects gone since. Reordering these calls changes what the cases below name.
    SavedLevel()
    {
        // The kind follows i % 3 and the list 1 + i % 2, so i = 3 gives a worker in list 2 and i =
        // 5 a soldier in list 2. The x cell is 2 + i, which puts made[5] at 7, 3.
        for (int i = 0; i < 6; ++i)
            made.push_back(world.Create(i % 3 ? GUID_SOLDIER : GUID_WORKER, 1 + i % 2, 2 + i, 3)->GetHID());
        made.push_back(world.Create(GUID_TREE, HANDLE_LIST_TREES, 9, 9)->GetHID());
        made.push_back(world.Create(GUID_HOUSE, 4, 20, 20)->GetHID());
        // These deletions leave one gap in list 2 and one in list 1. The HIDs stay in made on
        // purpose: they still have a valid list and slot, but no object answers to them any more.
        world.hm().DeleteHandle(made[1]);
        world.hm().DeleteHandle(made[4]);
        // Slots come back with the next generation.
        made.push_back(world.Create(GUID_SOLDIER, 1, 7, 7)->GetHID());
        // Unlike the deletions above, this one stays pending: made[2] is the single entry of the
        // kill list when the level is saved, and a later case edits exactly that entry.
        world.hm().KillHandle(made[2]);
        // List 4 holds just the house. Its being stopped has to survive the load, and the fog
        // cycle test needs a stopped list to point the cycle at.
        world.hm().StopHandleList(4);
        CHandle* soldier = world.hm().GetHandle(made[5], false);
        // A running timer with a message inside puts an order under way into the save. The ticks
        // after a load must bring it to its end at the same step in both worlds.
        soldier->GetProperty(PROPERTY_ATTACK)->AddTimer(250, CMessageBlock(PMSG_ATTACK_DONE, {1}), true,
                                                         EVENT_GROUP_ORDER);
        soldier->GetValues().SetCurrent(VALUE_HITPOINTS, 40);
        // Gives the trigger map its one entry, which the case with a second, bad entry counts on
        // when it raises the map's size from 1 to 2.
        world.hm().Players().SetTriggerFlag(made[5], 3);
        world.hm().Tick().SetLastCheckSum(0x1234);
    }
    ObjectTestWorld world;
    std::vector<HID> made;
};
} // namespace

TEST(ManagerSavegame, ObjectElementsAreNamedByTheirHid)
{
    ObjectTestWorld world;
    for (int i = 0; i < 4; ++i)
        world.Create(GUID_SOLDIER, 1, 2 + i, 2);
    // Two more generations in slot 3 of list 1.
    for (int i = 0; i < 2; ++i) {
        // The HID is asked for anew in each round, since the object in slot 3 is another one after
        // the first: generation 1 is deleted first, then generation 2.
        const HID third = world.hm().Registry().InSlot(1, 3)->GetHID();
        world.hm().DeleteHandle(third);
        // The freed slot must be handed out again with its generation raised by one: 2 + i is 2 in
        // the first round and 3 in the second. If this fails, the element name looked for below
        // would be wrong too, so the test stops here.
        ASSERT_EQ(world.Create(GUID_SOLDIER, 1, 9, 2)->GetHID(), MakeHID(3, 1, 2 + i));
    }
    const std::string text = SaveManager(world.hm());
    // Slot 3 in the upper four digits, list 1 shifted by 11 bits, generation 3.
    EXPECT_NE(text.find("<00030803><m_Position>"), std::string::npos);
    // List 1 still counts 4, because every deletion was followed by a creation in the same slot.
    // The fixed size of 11 means that lists 0 to 10 exist, so any HID with a list of 11 or more
    // names no list.
    EXPECT_NE(text.find("<m_CurrentHandleCount><fixedsize>11</><i0000>0</><i0001>4</><i0002>0</>"), std::string::npos);
    // Lists without objects write no element, and their count says 0.
    EXPECT_EQ(text.find("<0000"), text.find("<00000801>"));
}

TEST(ManagerSavegame, ALoadedLevelSavesToTheSameTextAndRunsOnAlike)
{
    // The level is saved before anything else runs, so the text and the original manager describe
    // the same moment. The comparisons below use the original as the yardstick and not fixed
    // numbers, except where SavedLevel set a value of its own.
    SavedLevel level;
    CHandleManager& original = level.world.hm();
    const std::string text = SaveManager(original);

    ObjectTestWorld fresh;
    LogCapture log;
    ASSERT_TRUE(LoadManager(text, fresh.hm())) << log.All();
    CHandleManager& loaded = fresh.hm();
    // The same text means that what was read is written again unchanged. It can't show a member
    // that is missing from both saves, or lists rebuilt wrongly from right data; the comparisons
    // of the live managers below cover some of that.
    EXPECT_EQ(SaveManager(loaded), text);
    for (int32_t l = 0; l < HANDLE_LIST_COUNT; ++l)
        EXPECT_EQ(loaded.Registry().GetCount(l), original.Registry().GetCount(l)) << l;
    // The loop includes the two deleted objects, for which both managers must give null. Otherwise
    // made[4] could be answered by a later object in its old slot, which differs from it in the
    // generation alone.
    for (HID hid : level.made)
        EXPECT_EQ(loaded.GetHandle(hid, false) != nullptr, original.GetHandle(hid, false) != nullptr) << hid;
    // Two managers can hold the same objects and still tick them in another order, which would
    // make the games drift apart. That is why both tick lists are compared as sequences.
    EXPECT_EQ(TickListHids(loaded, 0), TickListHids(original, 0));
    EXPECT_EQ(TickListHids(loaded, 1), TickListHids(original, 1));
    EXPECT_FALSE(loaded.Registry().IsRunning(4));
    EXPECT_EQ(loaded.Registry().GetKillList(), original.Registry().GetKillList());
    EXPECT_TRUE(loaded.Players().HasTriggerFlag(level.made[5], 3));
    EXPECT_EQ(loaded.Tick().GetLastCheckSum(), 0x1234);
    EXPECT_EQ(loaded.GetGuidGroups().GetGuidCount(1, GUID_SOLDIER), original.GetGuidGroups().GetGuidCount(1, GUID_SOLDIER));
    EXPECT_EQ(ListChecksums(loaded), ListChecksums(original));

    // Six steps of 100 add up to 600 and so pass the 250 of the soldier's timer, and the pending
    // kill is still open when they begin. Both worlds have to get through these events alike.
    for (int step = 0; step < 6; ++step) {
        original.DoGameTick(100);
        loaded.DoGameTick(100);
        // A fatal check, because once one step differs the later ones would differ as a result.
        // The step printed is then the first one at which the games part.
        ASSERT_EQ(ListChecksums(loaded), ListChecksums(original)) << "step " << step;
    }
    EXPECT_EQ(SaveManager(loaded), SaveManager(original));
}

TEST(ManagerSavegame, ObjectsMadeAfterALoadGetTheHidsTheSavedGameWouldGive)
{
    // The last object of list 2 goes: its slot is the next one the list gives, now with the
    // next generation, in the loaded game as in the one that was saved.
    SavedLevel level;
    CHandleManager& original = level.world.hm();
    // The object is made and deleted before the save, so its slot is empty in the text and no
    // object element carries its generation. The manager has to save that number beside the
    // objects.
    const HID last = level.world.Create(GUID_SOLDIER, 2, 12, 12)->GetHID();
    original.DeleteHandle(last);
    const std::string text = SaveManager(original);
    ObjectTestWorld fresh;
    LogCapture log;
    ASSERT_TRUE(LoadManager(text, fresh.hm())) << log.All();
    // Made in the original after the save, so the text doesn't know it. The loaded world must
    // arrive at the same HID by itself; a slot starting over at an old generation would let a
    // stale HID meet a new object.
    const HID made = level.world.Create(GUID_SOLDIER, 2, 11, 11)->GetHID();
    EXPECT_EQ(HIDSlot(made), HIDSlot(last));
    EXPECT_EQ(HIDGeneration(made), HIDGeneration(last) + 1);
    EXPECT_EQ(fresh.Create(GUID_SOLDIER, 2, 11, 11)->GetHID(), made);

    // Entries that name no empty slot of the level are dropped with a log line; the rest loads.
    const std::string occupied = std::to_string(MakeHID(HIDSlot(level.made[0]), HIDList(level.made[0]), 5));
    // The four values fail in different ways: a slot that made[0] still fills, a list 20 beyond
    // the last, a slot 0x7FFF that list 1 doesn't have, and a negative number that is no HID at
    // all.
    for (const std::string& bad : {occupied, std::to_string(MakeHID(1, 20, 1)), std::to_string(MakeHID(0x7FFF, 1, 1)), std::string("-3")}) {
        SCOPED_TRACE(bad);
        // The new size and entry are put in front of the old size, which then becomes the content
        // of m_Unused. With an old size of 3, the text reads listsize 1, i0000 with the bad value,
        // m_Unused 3. The later tests use the same trick to set a value without knowing the old
        // one.
        const std::string damaged = ReplaceInText(text, "<m_SlotGenerations><listsize>", "<m_SlotGenerations><listsize>1</><i0000>" + bad + "</><m_Unused>");
        // An edit that changed nothing would test the sound save and prove nothing about the
        // damage.
        ASSERT_NE(damaged, text);
        ObjectTestWorld other;
        LogCapture badLog;
        EXPECT_TRUE(LoadManager(damaged, other.hm())) << badLog.All();
        EXPECT_TRUE(badLog.Contains("m_SlotGenerations")) << badLog.All();
        // The slot of made[0] was named with generation 5. The object must keep its own HID, so an
        // entry for an occupied slot must not touch the object in it.
        EXPECT_EQ(other.hm().GetHandle(level.made[0], false)->GetHID(), level.made[0]);
    }
}

TEST(ManagerSavegame, BannersAndCounterUpgradesNamingWhatNoGameMakesAreDropped)
{
    SavedLevel level;
    CHandleManager& hm = level.world.hm();
    // Two soldiers of list 2 (made[3] a worker, made[5] a soldier) as a banner written in by hand.
    const HID leader = level.made[3];
    const HID member = level.made[5];
    // Gives the save one counter upgrade with the house as its initiator. The cases edit this
    // initiator, and each run counts whether the one entry is still there.
    hm.GetUpgrades().CounterUpgrades().Add(5001, 1000, level.made[7]);
    const std::string text = SaveManager(hm);
    // Writes a banner map of one entry into a level that has none: the leader is the key, and the
    // value is a list with one member. The two closings at the end are those of the list entry and
    // of the value; the map's own closing is already in the text.
    const auto banner = [&](HID head, HID one) {
        return ReplaceInText(text, "<m_BannerMap><mapsize>0</>",
                             "<m_BannerMap><mapsize>1</><k0000>" + std::to_string(head) + "</><v0000><listsize>1</><i0000>" +
                                 std::to_string(one) + "</></>");
    };
    // The old value is part of what is searched for, so the edit hits the upgrade started by the
    // house and no other initiator.
    const std::string initiatorFrom = "<InitiatorHID>" + std::to_string(level.made[7]) + "</>";
    const auto initiator = [&](const std::string& value) { return ReplaceInText(text, initiatorFrom, "<InitiatorHID>" + value + "</>"); };
    struct Case {
        const char* name;
        std::string text;
        const char* log;  // null: kept without a warning
        // False has two meanings. In the banner cases the banner was dropped; in the initiator
        // cases the text never had one, so there it says that none appeared.
        bool bannerKept;
        // An upgrade can go without a warning. An initiator gone since is an ordinary state of a
        // game, so its upgrade is dropped silently, while a HID that no game makes also leaves a
        // log line.
        bool upgradeKept;
    };
    // A banner member gone since is kept without a warning even though made[4] stood in list 1 and
    // the leader is in list 2. The same list as the leader's is asked of members that still exist,
    // as the case with made[0] shows.
    const Case cases[] = {
        {"a banner of one player's units", banner(leader, member), nullptr, true, true},
        {"a banner member that is a tree", banner(leader, level.made[6]), "m_BannerMap", false, true},
        {"a banner member of another player", banner(leader, level.made[0]), "m_BannerMap", false, true},
        {"a banner leader in list 9", banner(MakeHID(HIDSlot(leader), HANDLE_LIST_TREES, 1), member), "m_BannerMap", false, true},
        {"a banner member in a slot no list has", banner(leader, MakeHID(0x7FFF, 2, 1)), "m_BannerMap", false, true},
        {"a banner member gone since", banner(leader, level.made[4]), nullptr, true, true},
        {"an initiator in list 20", initiator(std::to_string(MakeHID(1, 20, 1))), "InitiatorHID", false, false},
        {"an initiator of HID -6", initiator("-6"), "InitiatorHID", false, false},
        {"an initiator gone since", initiator(std::to_string(level.made[1])), nullptr, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.text, text);
        ObjectTestWorld fresh;
        LogCapture log;
        // Bad banners and initiators cost just the entry: the load itself succeeds in all of these
        // cases.
        EXPECT_TRUE(LoadManager(c.text, fresh.hm())) << log.All();
        if (c.log)
            EXPECT_TRUE(log.Contains(c.log)) << log.All();
        else
            EXPECT_EQ(log.Count(LOG_WARNING | LOG_ERROR), 0u) << log.All();
        // One case moves the leader itself to the tree list, so its banner would be found under
        // that other HID. Asking for both keys keeps such a banner from going unnoticed.
        const bool anyBanner = fresh.hm().GetBanners().FindBanner(leader) != nullptr ||
                               fresh.hm().GetBanners().FindBanner(MakeHID(HIDSlot(leader), HANDLE_LIST_TREES, 1)) != nullptr;
        EXPECT_EQ(anyBanner, c.bannerKept);
        EXPECT_EQ(fresh.hm().GetUpgrades().CounterUpgrades().GetEntries().size(), c.upgradeKept ? 1u : 0u);
    }
}

TEST(ManagerSavegame, BadObjectNamesAndCountsFailTheLoadWithALogLine)
{
    SavedLevel level;
    const std::string text = SaveManager(level.world.hm());
    char first[16];
    // made[0] is slot 0 of list 1 in generation 1, so its element is named 00000801. HIDs as
    // values are written in decimal, here 2049, so this search finds the element and not a
    // reference to the object.
    std::snprintf(first, sizeof first, "<%08X>", static_cast<unsigned>(level.made[0]));
    struct Case {
        const char* name;
        std::string text;
        // The exact number of log lines expected, not a minimum. Renaming an object has
        // consequences in other members, and a change that reports them once more or once less
        // shows up here.
        size_t warnings;
    };
    // The names show how a HID is laid out: 00006001 has 0x6000 in the list bits, which is list
    // 12, and 7FFF0801 is slot 0x7FFF of list 1. The cursor case puts -5 in front of the old
    // digits, so an old 0 reads as -50. The value 2049 in the tick list is made[0], and the old
    // first entry moves on to the second place.
    const Case cases[] = {
        // The object is refused, its list counts one less, and its tick list names it in vain.
        {"not hexadecimal", ReplaceInText(text, first, "<0000080Z>"), 3},
        {"too short", ReplaceInText(text, first, "<800>"), 3},
        {"list beyond the last", ReplaceInText(text, first, "<00006001>"), 3},
        {"slot beyond the list", ReplaceInText(text, first, "<7FFF0801>"), 3},
        {"no object", ReplaceInText(text, first, "<00000000>"), 3},
        // The empty first element lacks every member of an object, named in one line.
        {"a slot named twice", ReplaceInText(text, "<m_Handles>", std::string("<m_Handles>") + first + "</>"), 2},
        {"a cursor outside its list", ReplaceInText(text, "<m_HandlePointer><fixedsize>11</><i0000>", "<m_HandlePointer><fixedsize>11</><i0000>-5"), 1},
        {"a tick list naming an object twice", ReplaceInText(text, "<m_GameTickLists><fixedsize>2</><i0000><listsize>2</><i0000>", "<m_GameTickLists><fixedsize>2</><i0000><listsize>2</><i0000>2049</><i0001>"), 1},
        {"lists of list changes that disagree", ReplaceInText(text, "<m_MoveList_HID><listsize>0</>", "<m_MoveList_HID><listsize>1</><i0000>5</>"), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ObjectTestWorld fresh;
        LogCapture log;
        const bool ok = LoadManager(c.text, fresh.hm());
        // Every case here expects at least one log line, so every load must fail. The comparison
        // would also fit a case with 0 warnings.
        EXPECT_EQ(ok, c.warnings == 0);
        EXPECT_EQ(log.Count(LOG_WARNING | LOG_ERROR), c.warnings) << log.All();
    }
}

namespace {
// The text with the first `from` after the first `anchor` changed to `to`.
std::string ReplaceAfter(std::string text, const std::string& anchor, const std::string& from, const std::string& to)
{
    // The checks here are EXPECT because a fatal one can't be used in a function that returns a
    // value. The function therefore has to go on with a missing anchor and then gives the text
    // back unchanged.
    const size_t start = text.find(anchor);
    EXPECT_NE(start, std::string::npos) << anchor;
    // The search runs on past the end of the anchor's element. A field that the object doesn't
    // have would be found in a later object, so callers name fields that this object is known to
    // save. InElement further down checks that limit.
    const size_t at = start == std::string::npos ? start : text.find(from, start);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// Must match the archive's naming of objects: eight upper-case hexadecimal digits. made[5] is slot
// 2 of list 2 in generation 1, so it gives 00021001.
std::string Element(HID hid)
{
    char name[16];
    std::snprintf(name, sizeof name, "<%08X>", static_cast<unsigned>(hid));
    return name;
}
} // namespace

// Unlike bad banners, these contradictions make the whole load fail. Each case has one such damage
// and expects a log line that says which member or number was at fault.
TEST(ManagerSavegame, ObjectsOfTheWrongKindSizesAndPlacesNoGameMakesRefuseTheLoad)
{
    SavedLevel level;
    CHandleManager& hm = level.world.hm();
    const std::string text = SaveManager(hm);
    const HID soldier = level.made[5];
    const HID tree = level.made[6];
    const HID house = level.made[7];
    const std::string treeWord = std::to_string(tree);
    struct Case {
        const char* name;
        std::string text;
        // A piece of the log line. Some end before the first letter outside ASCII. Where such a
        // letter is needed it is written as a byte, and the string is split after it, because the
        // e that follows would otherwise be read as another hexadecimal digit.
        const char* log;
    };
    // The list changes are two lists that belong together by position, so these cases lengthen
    // both. With just one changed, the load would fail for the unequal lengths and never get to
    // the bad list number. The case with nan matters because every ordered comparison with it is
    // false, so a check for values below or above the limits would let it pass.
    const Case cases[] = {
        {"a tree of a soldier's type", ReplaceAfter(text, Element(tree), "<m_GUID>" + std::to_string(GUID_TREE) + "</>",
                                                    "<m_GUID>" + std::to_string(GUID_SOLDIER) + "</>"),
         "steht in Liste 9"},
        {"a soldier of a tree's type", ReplaceAfter(text, Element(soldier), "<m_GUID>" + std::to_string(GUID_SOLDIER) + "</>",
                                                    "<m_GUID>" + std::to_string(GUID_TREE) + "</>"),
         "steht in Liste 2"},
        {"a link to a tree", ReplaceAfter(text, Element(soldier), "<m_LinkedHID>-1</>", "<m_LinkedHID>" + treeWord + "</>"),
         "m_LinkedHID"},
        {"a banner leader of another list", ReplaceAfter(text, Element(soldier), "<m_BannerLeaderHID>0</>",
                                                         "<m_BannerLeaderHID>" + std::to_string(house) + "</>"),
         "m_BannerLeaderHID"},
        {"a banner formation of a million", ReplaceAfter(text, Element(soldier), "<m_BannerFormation>0</>",
                                                         "<m_BannerFormation>1000000</>"),
         "Bannerformation 1000000"},
        {"a kill list naming a tree", ReplaceInText(text, "<m_KillList><listsize>1</><i0000>" + std::to_string(level.made[2]),
                                                    "<m_KillList><listsize>1</><i0000>" + treeWord),
         "m_KillList"},
        {"a list change to list 42",
         ReplaceInText(ReplaceInText(text, "<m_MoveList_HID><listsize>0</>", "<m_MoveList_HID><listsize>1</><i0000>" + std::to_string(soldier) + "</>"),
                       "<m_MoveList_newHandleList><listsize>0</>", "<m_MoveList_newHandleList><listsize>1</><i0000>42</>"),
         "mit Liste 42"},
        {"a list change to list -1",
         ReplaceInText(ReplaceInText(text, "<m_MoveList_HID><listsize>0</>", "<m_MoveList_HID><listsize>1</><i0000>" + std::to_string(soldier) + "</>"),
                       "<m_MoveList_newHandleList><listsize>0</>", "<m_MoveList_newHandleList><listsize>1</><i0000>-1</>"),
         "mit Liste -1"},
        {"a list change of an object gone",
         ReplaceInText(ReplaceInText(text, "<m_MoveList_HID><listsize>0</>", "<m_MoveList_HID><listsize>1</><i0000>" + std::to_string(level.made[1]) + "</>"),
                       "<m_MoveList_newHandleList><listsize>0</>", "<m_MoveList_newHandleList><listsize>1</><i0000>2</>"),
         "m_MoveList"},
        {"a map of 100000 cells", ReplaceInText(text, "<m_LevelXSize>", "<m_LevelXSize>100000</><m_Unused>"), "Kartengr"},
        {"a map of no cells", ReplaceInText(text, "<m_LevelZSize>", "<m_LevelZSize>0</><m_Unused>"), "Kartengr"},
        {"a map of -5 cells", ReplaceInText(text, "<m_LevelXSize>", "<m_LevelXSize>-5</><m_Unused>"), "Kartengr"},
        {"a cell position of INT_MAX", ReplaceAfter(text, Element(soldier), "<m_Pos><m_y>0</><m_x>", "<m_Pos><m_y>0</><m_x>2147483647</><m_Unused>"),
         "au\xDF" "erhalb der Karte"},
        {"a world position that is no number", ReplaceAfter(text, Element(soldier), "<m_Position><x>", "<m_Position><x>nan</><m_Unused>"),
         "au\xDF" "erhalb der Karte"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written as a plain condition so that a failure doesn't print two whole savegames, as
        // ASSERT_NE would.
        ASSERT_TRUE(c.text != text);
        ObjectTestWorld fresh;
        LogCapture log;
        EXPECT_FALSE(LoadManager(c.text, fresh.hm()));
        EXPECT_TRUE(log.Contains(c.log)) << log.All();
    }
}

TEST(ManagerSavegame, WalkerNumbersAndNamedObjectsOfTheWrongKindAreRefusedOrDropped)
{
    SavedLevel level;
    CHandleManager& hm = level.world.hm();
    const std::string text = SaveManager(hm);
    const HID soldier = level.made[5];
    const std::string tree = std::to_string(level.made[6]);
    const std::string house = std::to_string(level.made[7]);
    const std::string gone = std::to_string(level.made[1]);
    const std::string soldierWord = std::to_string(soldier);
    // The soldier walks: its element (the last of list 2, the house's list 4 follows) holds the
    // walking behaviour's members.
    const size_t own = text.find(Element(soldier));
    // These two checks hold up the helper below. They show that the soldier's element is there and
    // that the first walking member after it comes before the house's element, so that the edits
    // reach the soldier and not another unit.
    ASSERT_NE(own, std::string::npos);
    ASSERT_LT(text.find("<m_PPHandle1x1>", own), text.find(Element(level.made[7])));
    // Sets a walking member of the soldier to a value and moves the old one into m_Unused. The
    // opening bracket is part of the search, so SuccessMsgTargetHID finds the member of the kept
    // order and not m_SuccessMsgTargetHID.
    const auto walker = [&](const std::string& field, const std::string& value) {
        return ReplaceAfter(text, Element(soldier), "<" + field + ">", "<" + field + ">" + value + "</><m_Unused>");
    };
    struct Case {
        const char* name;
        std::string text;
        // Together with log this gives three outcomes: false with a text is a refused load, true
        // with null is accepted without a word, and true with a text is a load that dropped one
        // entry.
        bool loads;
        const char* log;  // null: no warning at all
    };
    // The list number has five bits, so a HID can carry lists up to 31 although the manager has
    // just 0 to 10. The cases take several of the numbers between, and the slot 0x7FFF stands for
    // a slot no list has.
    const Case cases[] = {
        // Numbers no game has.
        {"a path plane of 99", walker("m_PPHandle1x1", "99"), false, "m_PPHandle1x1 99"},
        {"a path plane of -7", walker("m_PPHandleNxN", "-7"), false, "m_PPHandleNxN -7"},
        {"formation 1000000", walker("m_FormationNum", "1000000"), false, "m_FormationNum 1000000"},
        {"mounted formation -2", walker("m_FormationNumMounted", "-2"), false, "m_FormationNumMounted -2"},
        // HIDs of the wrong kind or of no object at all.
        {"a unit waited for that is a tree", walker("m_WaitForHID", tree), false, "m_WaitForHID"},
        {"a walk target in list 13", walker("m_DestHID", std::to_string(MakeHID(0, 13, 1))), false, "m_DestHID"},
        {"a walk target in a slot no list has", walker("m_DestHID", std::to_string(MakeHID(0x7FFF, 1, 1))), false,
         "m_DestHID"},
        {"a quarry of HID -5", walker("m_QuarryHID", "-5"), false, "m_QuarryHID"},
        {"a unit to escape in list 20", walker("m_HIDToEscape", std::to_string(MakeHID(1, 20, 1))), false,
         "m_HIDToEscape"},
        {"a last attacker that is a tree", walker("m_LastAttackerHID", tree), false, "m_LastAttackerHID"},
        {"a kept order answering list 19", walker("SuccessMsgTargetHID", std::to_string(MakeHID(1, 19, 1))), false,
         "m_BackupMsg.SuccessMsgTargetHID"},
        {"a kept order failing to HID -8", walker("FaultMsgTargetHID", "-8"), false, "m_BackupMsg.FaultMsgTargetHID"},
        {"a kept order answering a house", walker("SuccessMsgTargetHID", house), true, nullptr},
        {"a last attacker in list 31", walker("m_LastAttackerHID", std::to_string(MakeHID(7, 31, 0))), false,
         "m_LastAttackerHID"},
        // What a game makes: targets a player named (a tree too), objects gone since.
        {"a walk target that is a tree", walker("m_DestHID", tree), true, nullptr},
        {"a quarry gone since", walker("m_QuarryHID", gone), true, nullptr},
        {"a unit waited for gone since", walker("m_WaitForHID", gone), true, nullptr},
        {"a last attacker that is a house", walker("m_LastAttackerHID", house), true, nullptr},
        // The object's own references: quarters are buildings, mines, engines or the unit itself.
        {"quartered in a tree", walker("m_QuarterParent", tree), false, "m_QuarterParent"},
        {"quartered in list 17", walker("m_QuarterParent", std::to_string(MakeHID(0, 17, 1))), false, "m_QuarterParent"},
        {"quartered in a slot no list has", walker("m_QuarterParent", std::to_string(MakeHID(0x7FFF, 4, 1))), false,
         "m_QuarterParent"},
        {"quartered in a house", walker("m_QuarterParent", house), true, nullptr},
        {"hidden in itself", walker("m_QuarterParent", soldierWord), true, nullptr},
        {"quartered in a building gone since", walker("m_QuarterParent", gone), true, nullptr},
        {"an ignored object in list 30", walker("m_IgnoreHID", std::to_string(MakeHID(1, 30, 1))), false, "m_IgnoreHID"},
        {"an ignored object in a slot no list has", walker("m_IgnoreHID", std::to_string(MakeHID(0x7FFF, 2, 1))), false,
         "m_IgnoreHID"},
        {"an ignored house", walker("m_IgnoreHID", house), true, nullptr},
        {"no ignored object", walker("m_IgnoreHID", "0"), true, nullptr},
        {"an owner-change notice to list 25", walker("m_MoveMsgHID", std::to_string(MakeHID(2, 25, 1))), false,
         "m_MoveMsgHID"},
        {"an owner-change notice of HID -4", walker("m_MoveMsgHID", "-4"), false, "m_MoveMsgHID"},
        {"an owner-change notice to an object gone since", walker("m_MoveMsgHID", gone), true, nullptr},
        // Entries of the manager that name what no game makes are dropped: the rest loads.
        {"trigger flags of HID -9", ReplaceInText(text, "<m_HIDTrigger><mapsize>1</>", "<m_HIDTrigger><mapsize>2</><k0001>-9</><v0001>1</>"),
         true, "m_HIDTrigger"},
        {"a head hunter that is a soldier",
         ReplaceInText(text, "<m_HeadHunters><fixedsize>3</><i0000>0</>", "<m_HeadHunters><fixedsize>3</><i0000>" + soldierWord + "</>"),
         true, "m_HeadHunters"},
        {"a head hunter of HID -3",
         ReplaceInText(text, "<m_HeadHunters><fixedsize>3</><i0000>0</>", "<m_HeadHunters><fixedsize>3</><i0000>-3</>"), true,
         "m_HeadHunters"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.text != text);
        ObjectTestWorld fresh;
        LogCapture log;
        EXPECT_EQ(LoadManager(c.text, fresh.hm()), c.loads) << log.All();
        // Silence is part of what is tested: states that a running game produces, such as a target
        // gone since, must not fill the log with warnings at each load.
        if (!c.log) {
            EXPECT_EQ(log.Count(LOG_WARNING | LOG_ERROR), 0u) << log.All();
            continue;
        }
        EXPECT_TRUE(log.Contains(c.log)) << log.All();
        if (c.loads) {
            // Holds in all cases that drop an entry. A refused head hunter leaves its place empty,
            // and in the case of the trigger flags no head hunter was ever set.
            EXPECT_EQ(fresh.hm().Guids().GetHeadHunter(0), nullptr);
            // The strictest check of a dropped entry: the new save must equal the undamaged one.
            // For the trigger flags this means that the map is back at size 1 with its old entry.
            EXPECT_EQ(SaveManager(fresh.hm()), text) << "the entry is dropped, the rest kept";
        }
    }
}

TEST(ManagerSavegame, CollisionPairsAndPathSearchesNameUnitsThatWalk)
{
    SavedLevel level;
    CHandleManager& hm = level.world.hm();
    // Two soldiers of list 2 touch, and one of them waits for its list's path search.
    const HID low = std::min(level.made[3], level.made[5]);
    const HID high = std::max(level.made[3], level.made[5]);
    // The pair must exist before the save, as the cases edit its entry in the text. It lands in
    // m_CollisionHardList, which is where they look for it.
    ASSERT_TRUE(hm.GetCollisionPairs()->Classify(low, high, 2 * 4096));
    hm.PathSearches().Get(2)->RequestTurn(level.made[5]);
    const std::string text = SaveManager(hm);
    const std::string lowWord = std::to_string(low);
    const std::string asker = "<m_Askers><mapsize>1</><k0000>" + std::to_string(level.made[5]) + "</>";
    // Exchanges one side of the pair and leaves the other, so that a refusal comes from the new
    // HID alone.
    const auto pairLow = [&](HID hid) {
        return ReplaceAfter(text, "<m_CollisionHardList>", "<i0000>" + lowWord + "</>",
                            "<i0000>" + std::to_string(hid) + "</>");
    };
    // The asker is the key of the map, not its value, so the case edits k0000 and leaves what is
    // stored for it as it was.
    const auto askerIs = [&](HID hid) {
        return ReplaceInText(text, asker, "<m_Askers><mapsize>1</><k0000>" + std::to_string(hid) + "</>");
    };
    struct Case {
        const char* name;
        std::string text;
        const char* log;  // null: loads without a warning
    };
    const Case cases[] = {
        {"a pair with a tree", pairLow(level.made[6]), "m_CollisionPairs"},
        {"a pair with a house", pairLow(level.made[7]), "m_CollisionPairs"},
        {"a pair with HID -1", pairLow(HID_INVALID), "m_CollisionPairs"},
        {"a pair in list 12", pairLow(MakeHID(1, 12, 1)), "m_CollisionPairs"},
        {"a pair with a unit gone since", pairLow(level.made[1]), nullptr},
        {"a search asked by a tree", askerIs(level.made[6]), "m_PathSearches"},
        {"a search asked by a house", askerIs(level.made[7]), "m_PathSearches"},
        {"a search asked by HID -1", askerIs(HID_INVALID), "m_PathSearches"},
        {"a search asked by a unit gone since", askerIs(level.made[1]), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.text != text);
        ObjectTestWorld fresh;
        LogCapture log;
        // No middle way here: a wrong HID refuses the load, and a unit gone since passes without a
        // warning. That is why one field is enough to give both expectations.
        EXPECT_EQ(LoadManager(c.text, fresh.hm()), c.log == nullptr) << log.All();
        if (c.log)
            EXPECT_TRUE(log.Contains(c.log)) << log.All();
        else
            EXPECT_EQ(log.Count(LOG_WARNING | LOG_ERROR), 0u) << log.All();
    }
    // The game as saved loads.
    ObjectTestWorld fresh;
    // Guards the cases above: if the undamaged text failed to load, the refusals would prove
    // nothing about the edits. The pair must also be found again under the same two HIDs.
    LogCapture log;
    EXPECT_TRUE(LoadManager(text, fresh.hm())) << log.All();
    EXPECT_NE(fresh.hm().GetCollisionPairs()->Find(low, high), nullptr);
}

namespace {
// The members beside the objects: level caps, tournament offers, views, diplomacy, the fog
// cycle standing in a stopped list, and a castle lot with its planner and a placed pattern.
struct SavedCastleLevel : SavedLevel {
    // The base constructor has run by now, so made is filled and its HIDs can be used in the views
    // and removal lists. Most numbers here come back in the tests below, either as expected values
    // or inside the text they search for.
    SavedCastleLevel()
    {
        CHandleManager& hm = world.hm();
        hm.LevelData().SetLevelCaps(2, 6);
        *hm.GetTournament().GetResult(3) = {{GUID_SOLDIER, 0, GUID_WORKER}, 4500};
        // The fourth argument appears in the text as handlelist, where a later case changes the 2
        // to 12.
        hm.GetFog().AddTempView(10, 12, 5, 2, 3000, false, FOG_VIEW_DISCOVER);
        // This view hangs on an object and not on a place: the second argument is the HID of
        // made[0], and it comes back in the field that otherwise holds z. It is added last, and
        // the test reads it with back().
        hm.GetFog().AddTempView(-1, static_cast<int32_t>(made[0]), 4, -1, -1, true, FOG_VIEW_VISIBLE);
        hm.GetFog().SetFriend(1, 2, true);
        hm.Players().SetButtonLocked(GUID_HOUSE, true);
        // An entry with the value false is still an entry. The map must come back with both keys
        // and not just with the locked one.
        hm.Players().SetButtonLocked(181, false);
        hm.Players().GetLastSelectedHandleIndex()[GUID_SOLDIER] = 4;
        // Sets up lot 2 for player 1 from the cell 6, 30. A later check expects 6, 29 to be part
        // of it, so the lot reaches from 30 towards smaller numbers.
        hm.Castle().Lots().SetupLot(2, 1, 6, 30, 4, 5);
        // Works only after SetupLot: a lot that isn't in use has no planner, and this line would
        // follow a null pointer.
        CCastlePlanner& planner = *hm.Castle().Lots().GetLot(2)->planner;
        planner.SetPlanned(1, 3, true);
        planner.MarkMapCell(7, 28, true);
        // Set through the probe, straight into the planner's member. The test reads it back with
        // GetNation, so it covers saving and loading but not how a game arrives at the value.
        CCastlePlannerProbe(planner).m_Nation = 2;
        hm.Castle().Lots().PlannedRemoveLists()[2] = {made[0], made[3]};
        CPatternEngine& patterns = hm.Castle().PatternEngine();
        // The first pattern loaded gets the id 1, which is also where the counter of ids then
        // stands. The test looks the pattern up under this number, and a damaged case sets the
        // counter below it.
        CPattern* pattern = patterns.FindPattern(patterns.LoadPattern("Walls/Gate.ptn", false));
        pattern->SetNumSubTiles(2);
        pattern->m_row = 1;
        pattern->m_col = 3;
    }
};
} // namespace

TEST(ManagerSavegame, LevelCapsViewsLotsAndPatternsComeBack)
{
    SavedCastleLevel level;
    const std::string text = SaveManager(level.world.hm());

    ObjectTestWorld fresh;
    LogCapture log;
    ASSERT_TRUE(LoadManager(text, fresh.hm())) << log.All();
    CHandleManager& loaded = fresh.hm();
    EXPECT_EQ(SaveManager(loaded), text);
    EXPECT_EQ(loaded.LevelData().GetMaxHeroLevel(), 6);
    EXPECT_EQ(loaded.LevelData().GetMaxNormalLevel(), 2);
    EXPECT_EQ(loaded.GetTournament().GetResult(3)->TimeCounter, 4500);
    EXPECT_EQ(loaded.GetTournament().GetResult(3)->GUID[2], GUID_WORKER);
    // The views the deaths of the level opened come first, the two added here last.
    ASSERT_EQ(loaded.GetFog().GetTempViews().size(), level.world.hm().GetFog().GetTempViews().size());
    // Makes sure that the two views of SavedCastleLevel are there before back() is used, which
    // must not be called on an empty container.
    ASSERT_GE(loaded.GetFog().GetTempViews().size(), 2u);
    EXPECT_EQ(loaded.GetFog().GetTempViews().back().player, -1);
    EXPECT_EQ(loaded.GetFog().GetTempViews().back().zOrHid, static_cast<int32_t>(level.made[0]));
    EXPECT_TRUE(loaded.GetFog().IsFriend(1, 2));
    // Maps are compared as a whole, so an additional or a lost key fails as well as a wrong value.
    EXPECT_EQ(loaded.Players().GetButtonLocks(), (std::map<int32_t, bool>{{181, false}, {GUID_HOUSE, true}}));
    EXPECT_EQ(loaded.Players().GetLastSelectedHandleIndex(), (std::map<int32_t, int32_t>{{GUID_SOLDIER, 4}}));
    const CastleLot& lot = *loaded.Castle().Lots().GetLot(2);
    // Fatal, since the checks that follow go through the planner's pointer.
    ASSERT_NE(lot.planner, nullptr);
    EXPECT_EQ(lot.owner, 1);
    EXPECT_TRUE(lot.planner->IsPlanned(1, 3));
    EXPECT_TRUE(lot.planner->IsMapCellMarked(7, 28));
    EXPECT_EQ(lot.planner->GetNation(), 2);
    EXPECT_TRUE(loaded.Castle().Lots().LotContains(2, 6, 29));
    EXPECT_EQ(loaded.Castle().Lots().PlannedRemoveLists()[2], (std::vector<HID>{level.made[0], level.made[3]}));
    // Unused lots stay without planner.
    EXPECT_EQ(loaded.Castle().Lots().GetLot(0)->planner, nullptr);
    ASSERT_NE(loaded.Castle().PatternEngine().FindPattern(1), nullptr);
    // The file was loaded as Walls/Gate.ptn and its name is expected in lower case.
    EXPECT_EQ(loaded.Castle().PatternEngine().FindPattern(1)->GetDef()->GetFileName(), "walls/gate.ptn");
}

TEST(ManagerSavegame, TheFogCycleInAStoppedListSavesItsPositionThere)
{
    SavedCastleLevel level;
    CHandleManager& hm = level.world.hm();
    // List 4 is stopped; its running objects are walked by position.
    const std::string running = SaveManager(hm);
    // In this save the cycle stands at player 0 and the member for the position isn't written.
    // That shows that its appearance below comes from the stopped list and not from something that
    // was there before.
    EXPECT_EQ(running.find("<m_FogTempRunningHandlesPosition>"), std::string::npos);
    // The state is made by editing the text: with the player changed from 0 to 4, the cycle stands
    // in the list that SavedLevel stopped.
    const std::string stopped = ReplaceInText(running, "<m_FogCurPlayerID>0</>", "<m_FogCurPlayerID>4</>");
    ObjectTestWorld fresh;
    LogCapture log;
    ASSERT_TRUE(LoadManager(stopped, fresh.hm())) << log.All();
    const std::string again = SaveManager(fresh.hm());
    // The two members must follow each other directly. The check thus also fails if another member
    // of the fog cycle is written between them.
    EXPECT_NE(again.find("<m_FogCurPlayerID>4</><m_FogHandlesPerTick>"), std::string::npos);
    EXPECT_NE(again.find("<m_FogTempRunningHandlesPosition>0</>"), std::string::npos);
}

TEST(ManagerSavegame, DamagedCastleAndFogMembersFailTheLoadWithALogLine)
{
    SavedCastleLevel level;
    const std::string text = SaveManager(level.world.hm());
    // Ends just before the value, so that the case can exchange 4 for -4 and still name the right
    // entry of the right map.
    const std::string selection =
        "<m_LastSelectedHandleIndex><mapsize>1</><k0000>" + std::to_string(GUID_SOLDIER) + "</><v0000>";
    struct Case {
        const char* name;
        std::string text;
    };
    // Each case breaks a limit that other data sets: 99999 against the objects of a list, 900
    // columns against the map, and a counter of 0 against the pattern with the id 1 that was
    // already given out. In the owners, -1 is a lot nobody has, and place 2 belongs to player 1
    // until it is changed to 9.
    const Case cases[] = {
        {"fog cycle of a ninth player", ReplaceInText(text, "<m_FogCurPlayerID>0</>", "<m_FogCurPlayerID>9</>")},
        {"fog cycle beyond its list", ReplaceInText(text, "<m_FogHandleEnumPos>0</>", "<m_FogHandleEnumPos>99999</>")},
        {"a temporary view of list 12", ReplaceInText(text, "<handlelist>2</>", "<handlelist>12</>")},
        {"a negative level cap", ReplaceInText(text, "<m_MaxHeroLevel>6</>", "<m_MaxHeroLevel>-3</>")},
        {"a lot owned by player 9", ReplaceInText(text, "<m_LineToolOwner><fixedsize>8</><i0000>-1</><i0001>-1</><i0002>1</>",
                                            "<m_LineToolOwner><fixedsize>8</><i0000>-1</><i0001>-1</><i0002>9</>")},
        {"a planner matrix larger than the map", ReplaceInText(text, "<m_Matrix><m_Columns>5</>", "<m_Matrix><m_Columns>900</>")},
        {"a negative selection index", ReplaceInText(text, selection + "4</>", selection + "-4</>")},
        {"a pattern id beyond its counter", ReplaceInText(text, "<m_PIDGenerator>1</>", "<m_PIDGenerator>0</>")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ObjectTestWorld fresh;
        LogCapture log;
        EXPECT_FALSE(LoadManager(c.text, fresh.hm()));
        // At least one log line, not an exact number: what matters here is that a refused load
        // never goes unexplained.
        EXPECT_GE(log.Count(LOG_WARNING | LOG_ERROR), 1u) << log.All();
    }
}

TEST(ManagerSavegame, TheHandleSetDumpOpensWithTheBuildText)
{
    SavedCastleLevel level;
    const std::string dump = SaveArchiveText(
        [&](CTextArchive& a) { level.world.hm().SerializeHandleSet(a, "V 1.1"); }, true);
    // Searching backwards from position 0 finds a match at the very start or none, so this is a
    // check of how the dump begins. A failure prints its first 80 characters and not the whole
    // dump.
    EXPECT_EQ(dump.rfind("<m_BuildCounter>V 1.1</><m_GameTickCounter>", 0), 0u) << dump.substr(0, 80);
    EXPECT_NE(dump.find("<m_Handles>"), std::string::npos);
}

namespace {
// Where the element that opens at `start` ends (after its "</>").
size_t ElementEnd(const std::string& text, size_t start)
{
    // A closing tag carries no name, so the end of an element can only be found by counting. For
    // an element a that holds an element b, the depth goes 1, 2 at the openings and 1, 0 at the
    // closings, and the last one is the end.
    int depth = 0;
    for (size_t at = start; at < text.size(); ++at) {
        if (text[at] != '<')
            continue;
        if (text.compare(at, 3, "</>") == 0) {
            if (--depth == 0)
                return at + 3;
            // Together with the loop's own step this passes the three characters of the closing
            // tag.
            at += 2;
        } else {
            ++depth;
        }
    }
    // Also the result for a start of npos, as the loop isn't entered then. Callers get a limit
    // that any found place lies below.
    return std::string::npos;
}

// The text with `from` changed to `to` at its first place after the anchors inside the element
// of the object (or of the manager member `element`); a `from` outside it fails the test.
std::string InElement(const std::string& text, const std::string& element, std::initializer_list<std::string> anchors,
                      const std::string& from, const std::string& to)
{
    const size_t start = text.find(element);
    EXPECT_NE(start, std::string::npos) << element;
    // Giving the text back unchanged lets the caller go on to its own check that the edit took
    // effect, which then fails with the name of the case.
    if (start == std::string::npos)
        return text;
    // The place isn't moved past an anchor once it is found, so the member changed can be the
    // anchor itself. For the same reason, naming one anchor twice doesn't lead to its second
    // occurrence.
    size_t at = start;
    for (const std::string& anchor : anchors) {
        at = text.find(anchor, at);
        EXPECT_NE(at, std::string::npos) << anchor;
        if (at == std::string::npos)
            return text;
    }
    at = text.find(from, at);
    // Covers two failures at once: npos is never below the end, so a text that isn't found fails
    // here just like one that lies in a later element.
    EXPECT_LT(at, ElementEnd(text, start)) << from << " is not in " << element;
    if (at == std::string::npos)
        return text;
    std::string changed = text;
    changed.replace(at, from.size(), to);
    return changed;
}

// The object's member `field` (the first after the anchors) set to value; the old value is left
// behind in a member no reader knows.
std::string WithValue(const std::string& text, HID object, std::initializer_list<std::string> anchors,
                      const std::string& field, const std::string& value)
{
    // With no anchors the first member of this name in the object is changed, whichever behaviour
    // it belongs to. Where several behaviours have a member of the same name, the anchor picks the
    // behaviour.
    const std::string open = "<" + field + ">";
    return InElement(text, Element(object), anchors, open, open + value + "</><m_Unused>");
}

std::string Word(HID hid) { return std::to_string(hid); }

// A saved-HID case: the text, whether it loads, and the field its log line names (null: no
// warning at all).
struct HidCase {
    const char* name;
    std::string text;
    bool loads;
    const char* log;
};

// A function of its own, so that the fatal check on an unchanged text ends just this case. The
// caller's loop goes on with the next one.
void ExpectLoads(const std::string& text, const HidCase& c)
{
    SCOPED_TRACE(c.name);
    ASSERT_NE(c.text, text);
    ObjectTestWorld fresh;
    LogCapture log;
    EXPECT_EQ(LoadManager(c.text, fresh.hm()), c.loads) << log.All();
    if (c.log)
        EXPECT_TRUE(log.Contains(c.log)) << log.All();
    else
        EXPECT_EQ(log.Count(LOG_WARNING | LOG_ERROR), 0u) << log.All();
}
} // namespace

TEST(ManagerSavegame, BehavioursNamingObjectsOfTheWrongKindRefuseTheLoad)
{
    SavedLevel level;
    CHandleManager& hm = level.world.hm();
    const std::string text = SaveManager(hm);
    const HID soldier = level.made[5];
    const HID worker = level.made[3];
    const HID tree = level.made[6];
    const HID house = level.made[7];
    const HID gone = level.made[1];
    // The cases edit members of these behaviours. Without them the helpers would find nothing in
    // the element, so the test stops here and not in the middle of the table.
    ASSERT_TRUE(hm.GetHandle(worker, false)->GetProperty(PROPERTY_LUMBERING));
    ASSERT_TRUE(hm.GetHandle(house, false)->GetProperty(PROPERTY_QUARTER));
    // Soldiers have m_TargetHID in more than one behaviour. These two elements are the anchors
    // that tell the attack from the sword fight.
    const std::string attack = "<PROPID17>";
    const std::string fightNear = "<PROPID18>";
    const std::string emptyList = "><listsize>0</>";
    // Turns an empty list of the object into one with a single entry. The size has to be changed
    // along with it, and the closing of the list itself is the one already in the text. It works
    // just for lists that were saved empty.
    const auto listOf = [&](HID object, const std::string& field, HID entry) {
        return InElement(text, Element(object), {}, "<" + field + emptyList,
                         "<" + field + "><listsize>1</><i0000>" + Word(entry) + "</>");
    };
    // Each group has refused values and accepted ones, so a check that is too strict fails here as
    // well as one that is too loose. A HID of an object gone since keeps its list and slot and
    // must be let through, while the same field refuses a living object of the wrong kind.
    const HidCase cases[] = {
        // Every behaviour's replies go to any object, gone since too, or to the unit itself (-1).
        {"a reply to list 19", WithValue(text, soldier, {}, "m_SuccessMsgTargetHID", Word(MakeHID(1, 19, 1))), false,
         "m_SuccessMsgTargetHID"},
        {"a fault reply to HID -6", WithValue(text, soldier, {}, "m_FaultMsgTargetHID", "-6"), false,
         "m_FaultMsgTargetHID"},
        {"an attack's reply to a slot no list has",
         WithValue(text, soldier, {attack}, "m_SuccessMsgTargetHID", Word(MakeHID(0x7FFF, 3, 1))), false,
         "m_SuccessMsgTargetHID"},
        {"a reply to a house", WithValue(text, soldier, {attack}, "m_SuccessMsgTargetHID", Word(house)), true, nullptr},
        {"a reply to a unit gone since", WithValue(text, soldier, {}, "m_FaultMsgTargetHID", Word(gone)), true, nullptr},
        {"a reply to the unit itself", WithValue(text, worker, {}, "m_SuccessMsgTargetHID", "-1"), true, nullptr},
        // Targets are any object a player or a search named.
        {"an attack target in list 14", WithValue(text, soldier, {attack}, "m_TargetHID", Word(MakeHID(0, 14, 1))), false,
         "m_TargetHID"},
        {"a sword fight's target of HID -5", WithValue(text, soldier, {fightNear}, "m_TargetHID", "-5"), false,
         "m_TargetHID"},
        {"an attack target that is a tree", WithValue(text, soldier, {attack}, "m_TargetHID", Word(tree)), true, nullptr},
        {"a sword fight's target gone since", WithValue(text, soldier, {fightNear}, "m_TargetHID", Word(gone)), true,
         nullptr},
        // A worker's site and drop point stand on the map; its resource and search centre are
        // any object.
        {"a construction site that is a tree", WithValue(text, worker, {}, "m_BuildingHID", Word(tree)), false,
         "m_BuildingHID"},
        {"a drop point that is a tree", WithValue(text, worker, {}, "m_HQHID", Word(tree)), false, "m_HQHID"},
        {"a resource in list 20", WithValue(text, worker, {}, "m_ResourceHID", Word(MakeHID(1, 20, 1))), false,
         "m_ResourceHID"},
        {"a search centre of HID -3", WithValue(text, worker, {}, "m_SearchCenterHID", "-3"), false, "m_SearchCenterHID"},
        {"a construction site that is a house", WithValue(text, worker, {}, "m_BuildingHID", Word(house)), true, nullptr},
        {"a drop point that is a house", WithValue(text, worker, {}, "m_HQHID", Word(house)), true, nullptr},
        {"a tree to cut", WithValue(text, worker, {}, "m_ResourceHID", Word(tree)), true, nullptr},
        // A building's parts are buildings; its garrison, guests and parked units walk.
        {"a master building that is a soldier", WithValue(text, house, {}, "m_MasterBuilding", Word(soldier)), false,
         "m_MasterBuilding"},
        {"a building part that is a tree", listOf(house, "m_SlaveBuildings", tree), false, "m_SlaveBuildings"},
        {"a garrison of a house", listOf(house, "m_Garison", house), false, "m_Garison"},
        {"a guest that is a tree", listOf(house, "m_QuarterList", tree), false, "m_QuarterList"},
        {"a waiting unit in list 16", listOf(house, "m_WaitingList", MakeHID(2, 16, 1)), false, "m_WaitingList"},
        {"a stormer of HID -2", listOf(house, "m_EnemyQuarterList", -2), false, "m_EnemyQuarterList"},
        {"a master building that is the house itself", WithValue(text, house, {}, "m_MasterBuilding", Word(house)), true,
         nullptr},
        {"a garrison of a soldier", listOf(house, "m_Garison", soldier), true, nullptr},
        {"a guest gone since", listOf(house, "m_QuarterList", gone), true, nullptr},
        // A tree's work positions hold wood cutters.
        {"a work position held by a house", InElement(text, Element(tree), {"<m_RegPos>"}, "<i0000>-1</>",
                                                      "<i0000>" + Word(house) + "</>"),
         false, "m_RegPos"},
        {"a work position held by a worker", InElement(text, Element(tree), {"<m_RegPos>"}, "<i0000>-1</>",
                                                       "<i0000>" + Word(worker) + "</>"),
         true, nullptr},
    };
    for (const HidCase& c : cases)
        ExpectLoads(text, c);
}

TEST(ManagerSavegame, ArrowsInFlightAndWaitingTargetSearchesNameObjectsOfTheirKind)
{
    SavedLevel level;
    CHandleManager& hm = level.world.hm();
    const HID soldier = level.made[5];
    const HID worker = level.made[3];
    const HID tree = level.made[6];
    const HID house = level.made[7];
    const HID gone = level.made[1];
    // An arrow the worker shot at the soldier; the soldier waits for its target search.
    ArrowInfo arrow;
    arrow.targethid = soldier;
    arrow.AttackerValues.AttackerHID = worker;
    // The list takes over the particle. The arrow's data was moved into it, so arrow must not be
    // used after this line.
    hm.GetWorldParticleList()->Add(std::make_unique<CArrowParticle>(&hm, std::move(arrow)));
    hm.GetSearchQueue().Add(soldier);
    const std::string text = SaveManager(hm);
    const auto arrowValue = [&](const std::string& field, HID value) {
        const std::string open = "<" + field + ">";
        return InElement(text, "<m_ParticleManager>", {}, open, open + Word(value) + "</><m_Unused>");
    };
    // The size is part of what is searched for. The first list with this one entry inside the
    // member is the soldier's, so the empty queues before it are passed over.
    const std::string queued = "<listsize>1</><i0000>" + Word(soldier) + "</>";
    const auto queueHolds = [&](HID value) {
        return InElement(text, "<m_SearchNewTargetQueue>", {}, queued, "<listsize>1</><i0000>" + Word(value) + "</>");
    };
    // The arrow's wrong HIDs refuse the load, while a wrong search is dropped with a log line and
    // the load succeeds. A unit gone since may stay in the queue without a warning.
    const HidCase cases[] = {
        // The arrow's target is whatever was aimed at; its shooter stands on the map.
        {"an arrow aimed into list 12", arrowValue("targethid", MakeHID(1, 12, 1)), false, "m_ParticleList.targethid"},
        {"an arrow shot by a tree", arrowValue("AttackerHID", tree), false, "m_ParticleList.AttackerHID"},
        {"an arrow shot by HID -7", arrowValue("AttackerHID", -7), false, "m_ParticleList.AttackerHID"},
        {"an arrow aimed at a house", arrowValue("targethid", house), true, nullptr},
        {"an arrow whose shooter is gone since", arrowValue("AttackerHID", gone), true, nullptr},
        // Searches wait for units that attack, in their own list's queue; others are dropped.
        {"a search for a worker", queueHolds(worker), true, "m_SearchNewTargetQueue"},
        {"a search for a tree in list 2's queue", queueHolds(tree), true, "m_SearchNewTargetQueue"},
        {"a search for a unit gone since", queueHolds(gone), true, nullptr},
    };
    for (const HidCase& c : cases)
        ExpectLoads(text, c);
    // A dropped search leaves the queue empty.
    ObjectTestWorld fresh;
    LogCapture log;
    ASSERT_TRUE(LoadManager(queueHolds(worker), fresh.hm()));
    // The log line alone wouldn't show that the entry is gone. The queue of list 2 held just the
    // soldier, whose place the worker took, so it must now be empty.
    EXPECT_EQ(fresh.hm().GetSearchQueue().GetList(2).GetCount(), 0);
}

TEST(ManagerSavegame, PatternsPlannedRemovalsAndWatchedAreasNameObjectsOfTheirKind)
{
    SavedCastleLevel level;
    CHandleManager& hm = level.world.hm();
    const HID soldier = level.made[5];
    const HID tree = level.made[6];
    const HID house = level.made[7];
    const HID gone = level.made[1];
    auto tower = std::make_unique<CPatternEntrance>();
    // SavedCastleLevel has a pattern but no tower, so one is added here for the cases on
    // m_AllTowers. It stands for the house, an object of a kind that is accepted.
    tower->m_HID = house;
    hm.Castle().PatternEngine().AddTower(std::move(tower));
    // Soldiers in the area around cells 0..9 (the soldier of slot 5 stands at 7, 3).
    MatchRule soldiers;
    soldiers.m_Mode = MM_CHECKGUID | MM_ANDALL;
    soldiers.m_MatchGUID = GUID_SOLDIER;
    const int32_t area = hm.GetSectorGrid()->RegisterArea(std::make_unique<CArea>(CellRect{0, 0, 10, 10}, soldiers, 2));
    // The last case edits the first object listed in the area. An empty area would save no such
    // entry and leave nothing to change.
    ASSERT_FALSE(hm.GetSectorGrid()->GetAreaHandles(area)->empty());
    const std::string text = SaveManager(hm);
    // Like WithValue, but inside a member of the manager. Patterns and towers share the name
    // m_HID, and the element named keeps an edit for one from reaching the other.
    const auto member = [&](const std::string& element, const std::string& field, const std::string& value) {
        const std::string open = "<" + field + ">";
        return InElement(text, element, {}, open, open + value + "</><m_Unused>");
    };
    const std::string planned = "<i0000>" + Word(level.made[0]) + "</>";
    const HidCase cases[] = {
        // Patterns and towers stand on the map as objects.
        {"a pattern standing for a tree", member("<m_AllPatterns>", "m_HID", Word(tree)), false, "m_AllPatterns.m_HID"},
        {"a tower in list 15", member("<m_AllTowers>", "m_HID", Word(MakeHID(3, 15, 1))), false, "m_AllTowers.m_HID"},
        {"a tower entrance that is a tree", member("<m_AllTowers>", "m_EntranceHID", Word(tree)), false,
         "m_AllTowers.m_EntranceHID"},
        {"a pattern standing for a house", member("<m_AllPatterns>", "m_HID", Word(house)), true, nullptr},
        {"a tower gone since", member("<m_AllTowers>", "m_HID", Word(gone)), true, nullptr},
        // A removal planned for a tree is dropped, the rest kept.
        {"a removal planned for a tree",
         InElement(text, "<m_PlannedRemoveList>", {}, planned, "<i0000>" + Word(tree) + "</>"), true,
         "m_PlannedRemoveList"},
        // Watched areas: the questioner of their rule is any object; objects listed that are not
        // there are dropped.
        {"an area asked by list 21", member("<m_Areas>", "QuestionerHID", Word(MakeHID(0, 21, 1))), false,
         "m_Areas.QuestionerHID"},
        {"an area asked by a soldier", member("<m_Areas>", "QuestionerHID", Word(soldier)), true, nullptr},
        {"an area listing an object that is not there",
         InElement(text, "<m_Areas>", {"<m_Handles>"}, "<i0000>", "<i0000>" + Word(gone) + "</><m_Unused>"), true,
         "m_Areas.m_Handles"},
    };
    for (const HidCase& c : cases)
        ExpectLoads(text, c);
    ObjectTestWorld fresh;
    LogCapture log;
    ASSERT_TRUE(LoadManager(InElement(text, "<m_PlannedRemoveList>", {}, planned, "<i0000>" + Word(tree) + "</>"),
                            fresh.hm()));
    // The list held made[0] and made[3]. The first was exchanged for the tree and dropped, so
    // made[3] moves up to the front and no gap or placeholder stays behind.
    EXPECT_EQ(fresh.hm().Castle().Lots().PlannedRemoveLists()[2], (std::vector<HID>{level.made[3]}));
}
