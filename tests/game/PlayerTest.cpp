// The player record: resources in Fixed with whole-unit reads, costs, control groups with the
// repeated-press rule, and what a savegame keeps.
#include "objects/ObjectTestWorld.h"

#include "core/MemFile.h"
#include "core/TextArchive.h"
#include "game/GameEngine.h"
#include "game/Player.h"
#include "support/TestCamera.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks CPlayer from its defaults through resources, costs and control groups to its savegame
// text. Amounts are stored in Fixed, 4096 to the unit, while the plain calls take and return whole
// units. Simple cases use a record on its own; the living space cap, type costs and groups need a
// player that belongs to an engine. GroupWorld supplies forty soldiers, and this constant is both
// their object list and the number of the player who groups them. The deadline for repeated
// presses is static and shared by all players, so GroupWorld resets it before and after each test.
constexpr int32_t kPlayerGroupsList = 0;

// In the player ID, selected group and net slot, -1 means none. Stocks such as gold start at
// 30000, so tests of a shortage must first set a lower amount.
TEST(Player, NewRecordDefaults)
{
    CPlayer player;
    EXPECT_EQ(player.GetResource(RESOURCE_GOLD), 30000);
    EXPECT_EQ(player.GetResource(RESOURCE_FIFTH), 30000);
    EXPECT_EQ(player.GetResource(RESOURCE_LIVINGSPACE_USED), 0);
    EXPECT_EQ(player.GetResource(RESOURCE_LIVINGSPACE), 0);
    EXPECT_EQ(player.GetPlayerID(), -1);
    EXPECT_EQ(player.GetGameEndStatus(), GAMEEND_NOT_PLAYING);
    EXPECT_EQ(player.GetSelectedGroup(), -1);
    EXPECT_EQ(player.GetNetSlot(), -1);
    EXPECT_EQ(player.GetName(), u"Jon Doe");
    EXPECT_FALSE(player.IsPlayerActive());
}

TEST(Player, PlayerIdSetsColourAndOwnMaskBits)
{
    CPlayer player;
    player.SetChatMaskBit(1, true);
    player.SetTributMaskBit(5, true);
    // Setting the ID adds the player's own bit to both masks and keeps the bits already there: ID
    // 3 adds 0x8 to 0x2 and to 0x20.
    player.SetPlayerID(3);
    EXPECT_EQ(player.GetColor(), 3);
    EXPECT_EQ(player.GetChatMask(), 0x2 | 0x8);
    EXPECT_EQ(player.GetTributMask(), 0x20 | 0x8);
    // Player numbers are bit indices modulo 32.
    player.SetChatMaskBit(35, false);
    // 35 modulo 32 is 3, so clearing bit 35 removed the player's own bit. 33 modulo 32 is 1, the
    // bit set at the start.
    EXPECT_FALSE(player.IsInChatMask(3));
    EXPECT_TRUE(player.IsInChatMask(33));
}

TEST(Player, ResourcesReadInWholeUnitsTowardMinusInfinity)
{
    CGameEngine engine;
    // Taken from an engine because the cap on living space is the engine's setting, changed
    // further down by SetMaxLivingSpace.
    CPlayer& player = *engine.GetPlayer(2);
    struct Case {
        const char* name;
        int32_t index;
        Fixed stored;
        int32_t units;
    };
    // Reading rounds down, not toward zero: -2048 is -0.5 and reads as -1, while 2048 is 0.5 and
    // reads as 0.
    const Case cases[] = {
        {"living space above the cap reads as the cap", RESOURCE_LIVINGSPACE, 200 * 4096, GAME_DEFAULT_MAX_LIVINGSPACE},
        {"living space below the cap", RESOURCE_LIVINGSPACE, 100 * 4096, 100},
        {"used living space is not capped", RESOURCE_LIVINGSPACE_USED, 200 * 4096, 200},
        {"minus a half is minus one", RESOURCE_WOOD, -2048, -1},
        {"a half is zero", RESOURCE_STONE, 2048, 0},
        {"negative stock stays negative", RESOURCE_GOLD, -10 * 4096, -10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        player.SetResourceFixed(c.index, c.stored);
        EXPECT_EQ(player.GetResource(c.index), c.units);
        // The cap applies only when reading whole units. The stored 200 * 4096 stays as it is,
        // which is why the same amount reads as 200 once the maximum is 300.
        EXPECT_EQ(player.GetResourceFixed(c.index), c.stored);
    }
    engine.SetMaxLivingSpace(300);
    player.SetResourceFixed(RESOURCE_LIVINGSPACE, 200 * 4096);
    EXPECT_EQ(player.GetResource(RESOURCE_LIVINGSPACE), 200);

    // Outside 0..6 nothing changes and nothing is read.
    const Fixed wood = player.GetResourceFixed(RESOURCE_WOOD);
    player.SetResource(7, 10);
    player.AddResource(-1, 10);
    player.AddResourceFixed(PLAYER_RESOURCE_COUNT, 4096);
    EXPECT_EQ(player.GetResource(7), 0);
    EXPECT_EQ(player.GetResourceFixed(-1), 0);
    // Wood stands for the valid entries here: calls with index 7 or -1 must not spill into them.
    EXPECT_EQ(player.GetResourceFixed(RESOURCE_WOOD), wood);
    player.SetResource(RESOURCE_ORE, 12);
    player.AddResource(RESOURCE_ORE, -20);
    // A stock may go below zero: 12 - 20 is kept as -8 and not clamped.
    EXPECT_EQ(player.GetResource(RESOURCE_ORE), -8);
}

TEST(Player, ShortResourceSearches)
{
    CPlayer player;
    player.SetResource(RESOURCE_GOLD, 100);
    player.SetResource(RESOURCE_WOOD, 10);
    player.SetResource(RESOURCE_LIVINGSPACE, 8);
    player.SetResource(RESOURCE_LIVINGSPACE_USED, 5);
    struct Case {
        const char* name;
        // Whole units by resource index, with gold at 0, wood at 1 and used living space at 5.
        int32_t costs[6];
        int32_t shortOf;
    };
    // Living space is tested as a sum against the total: 5 used plus 5 wanted is 10, more than 8,
    // while 5 plus 3 is exactly 8 and fits. An amount equal to the stock is enough. When several
    // are short, the lowest index is returned, so wood (11 wanted, 10 there) comes before the
    // missing places.
    const Case cases[] = {
        {"nothing costs anything", {0, 0, 0, 0, 0, 0}, -1},
        {"five places with three free", {0, 0, 0, 0, 0, 5}, RESOURCE_LIVINGSPACE_USED},
        {"three places with three free", {0, 0, 0, 0, 0, 3}, -1},
        {"wood first in index order", {50, 11, 0, 0, 0, 5}, RESOURCE_WOOD},
        {"exactly what is there", {100, 10, 0, 0, 0, 0}, -1},
        {"gold missing", {101, 0, 0, 0, 0, 0}, RESOURCE_GOLD},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(player.FindShortResource(c.costs), c.shortOf);
    }
    // Percent of Fixed costs: 50 % of 30 wood is 15 > 10.
    const int32_t costs[PLAYER_COST_COUNT] = {0, 30 * 4096, 0, 0, 0};
    EXPECT_EQ(player.FindShortResourcePercent(costs, 50), RESOURCE_WOOD);
    // 30 percent of 30 is 9, which the 10 wood cover.
    EXPECT_EQ(player.FindShortResourcePercent(costs, 30), -1);
    // Paying does not check the stock first: 10 - 15 leaves -5. Callers that must not overdraw
    // have to ask FindShortResourcePercent before.
    player.PayPercent(costs, 50);
    EXPECT_EQ(player.GetResource(RESOURCE_WOOD), -5);
    // Unlike the percent costs above, these are whole units, taken off directly: gold goes from
    // 100 to 60.
    const int32_t whole[PLAYER_COST_COUNT] = {40, 0, 0, 0, 7};
    player.PayCosts(whole);
    EXPECT_EQ(player.GetResource(RESOURCE_GOLD), 60);
    EXPECT_EQ(player.GetResource(RESOURCE_FIFTH), 30000 - 7);
}

TEST(Player, CostsComeFromTheTypeValuesOfTheList)
{
    ObjectTestWorld world;
    // Pairs of value ID and amount. IDs 34, 11, 10 and 22 end up in cost slots 0, 1, 2 and 5, so
    // the ID order says nothing about the slot order. Slots whose value is not set here come out
    // as 0.
    world.SetDefaults(GUID_HOUSE, {{34, 5}, {11, 40}, {10, 20}, {22, 1}});
    CPlayer& player = *world.engine.GetPlayer(kPlayerGroupsList);
    int32_t costs[PLAYER_RESOURCE_COUNT] = {};
    ASSERT_TRUE(player.GetCosts(GUID_HOUSE, costs));
    EXPECT_EQ(std::vector<int32_t>(costs, costs + PLAYER_RESOURCE_COUNT), (std::vector<int32_t>{5, 40, 20, 0, 0, 1, 0}));
    ASSERT_TRUE(player.GetCostsFixed(GUID_HOUSE, costs));
    // The Fixed variant scales the same value: 40 becomes 163840.
    EXPECT_EQ(costs[1], 40 * 4096);
    // An unknown type is told by the return value, so callers must test it before using the array.
    EXPECT_FALSE(player.GetCosts(9999, costs));
    EXPECT_EQ(CPlayer::GetResourceIconId(RESOURCE_ORE), 19);
    // An index without an icon of its own is returned unchanged.
    EXPECT_EQ(CPlayer::GetResourceIconId(42), 42);
    EXPECT_EQ(CPlayer::GetResourceValueId(RESOURCE_FIFTH), 36);
}

// Forty units are more than the thirty a group can hold, so tests can fill a group and still have
// units left over.
struct GroupWorld {
    GroupWorld()
    {
        // A deadline left by an earlier test, such as 20500, would make a press at 10000 on the
        // selected group count as a repeat.
        CPlayer::ResetGroupKeyDeadline();
        world.hm().GetFog().SetShowMode(0); // only what the player sees can be selected
        // Two rows of twenty, so no two units share a place: unit 25 stands at 7, 3.
        for (int32_t i = 0; i < 40; ++i)
            units.push_back(world.Create(GUID_SOLDIER, kPlayerGroupsList, 2 + i % 20, 2 + i / 20));
    }
    ~GroupWorld() { CPlayer::ResetGroupKeyDeadline(); }
    // Replaces the selection and adds units in index order; the group tests rely on that order
    // when they compare with Hids.
    void Select(int32_t first, int32_t count)
    {
        world.hm().GetSelection().ClearSelection();
        for (int32_t i = first; i < first + count; ++i)
            world.hm().GetSelection().SelectHandle(units[static_cast<size_t>(i)], false);
    }
    std::vector<int32_t> Group(int32_t g) const
    {
        const CIntList& list = player().GetGroup(g);
        return std::vector<int32_t>(list.begin(), list.end());
    }
    std::vector<int32_t> Hids(int32_t first, int32_t count) const
    {
        std::vector<int32_t> hids;
        for (int32_t i = first; i < first + count; ++i)
            hids.push_back(units[static_cast<size_t>(i)]->GetHID());
        return hids;
    }
    // Const because Group and other const helpers call it; the cast gives them the player that
    // tests also change.
    CPlayer& player() const { return *const_cast<ObjectTestWorld&>(world).engine.GetPlayer(kPlayerGroupsList); }

    ObjectTestWorld world;
    std::vector<CHandle*> units;
};

TEST(PlayerGroups, StoringKeepsSelectionOrderUpToThirtyAndMovesUnits)
{
    GroupWorld w;
    w.Select(0, 20);
    w.player().StoreGroup(1);
    EXPECT_EQ(w.Group(1), w.Hids(0, 20));
    EXPECT_EQ(w.player().GetSelectedGroup(), 1);

    // Units 10..29 go to group 2 and leave group 1.
    w.Select(10, 20);
    w.player().StoreGroup(2);
    // A unit belongs to one group at most. Units 10..19 were in both selections, so storing group
    // 2 takes them out of group 1 and leaves 0..9.
    EXPECT_EQ(w.Group(1), w.Hids(0, 10));
    EXPECT_EQ(w.Group(2), w.Hids(10, 20));
    EXPECT_EQ(w.player().FindGroupOfHID(w.units[15]->GetHID()), 2);
    EXPECT_EQ(w.player().FindGroupOfHID(w.units[35]->GetHID()), -1);

    // Units 10..39 join group 1 in selection order: 10..29 leave group 2 and fill group 1 to
    // 30, 30..39 find no room and stay without a group.
    w.Select(10, 30);
    ASSERT_EQ(w.world.hm().GetSelection().GetSelectionCount(), 30);
    w.player().AddSelectionToGroup(1);
    // The ten units already there plus 10..29 make thirty, with the new ones appended behind the
    // old.
    EXPECT_EQ(w.Group(1), w.Hids(0, 30));
    EXPECT_TRUE(w.Group(2).empty());
    EXPECT_EQ(w.player().FindGroupOfHID(w.units[35]->GetHID()), -1);
    // Adding to a group does not make it the selected one, whereas StoreGroup did so at the start
    // of this test.
    EXPECT_EQ(w.player().GetSelectedGroup(), -1);

    // Indices outside 0..9 do nothing.
    w.player().StoreGroup(10);
    w.player().AddSelectionToGroup(-1);
    // A bad index reads as an empty list. SelectGroupAt tells the two apart: false for index 10,
    // but true for a valid group that is empty.
    EXPECT_TRUE(w.Group(10).empty());
    EXPECT_FALSE(w.player().SelectGroupAt(10, 0));
}

TEST(PlayerGroups, SelectingAGroupReplacesTheSelection)
{
    GroupWorld w;
    w.Select(0, 5);
    w.player().StoreGroup(3);
    // StoreGroup left group 3 selected. Without clearing it, the press below would be on the
    // already selected group instead of choosing it anew.
    w.player().ClearSelectedGroup();
    w.Select(5, 5);
    EXPECT_TRUE(w.player().SelectGroupAt(3, 1000));
    std::vector<int32_t> selected;
    for (const CHandle* h : w.world.hm().GetSelection().GetSelected())
        selected.push_back(h->GetHID());
    EXPECT_EQ(selected, w.Hids(0, 5));
    EXPECT_EQ(w.player().GetSelectedGroup(), 3);

    // An empty group empties the selection and is not taken as the selected group; the emptied
    // selection has no selected group either.
    EXPECT_TRUE(w.player().SelectGroupAt(7, 5000));
    EXPECT_EQ(w.world.hm().GetSelection().GetSelectionCount(), 0);
    EXPECT_EQ(w.player().GetSelectedGroup(), -1);
}

// A second press of the selected group before the deadline focuses the camera and makes the
// press itself the deadline; a press at or after the deadline opens another 500 ms.
TEST(PlayerGroups, RepeatedPressDeadline)
{
    GroupWorld w;
    w.world.engine.SetCamera(std::make_unique<TestCamera>());
    w.Select(0, 3);
    w.player().StoreGroup(2);
    // Storing made group 2 the selected one; clearing that lets the first press count as another
    // group.
    w.player().ClearSelectedGroup();
    struct Press {
        uint32_t time;
        uint32_t deadlineAfter;
    };
    // Each row depends on the deadline left by the one before, so the order matters. After the
    // press at 10300 the deadline is 10800, so 10700 focuses and becomes the deadline. The next
    // press at 10700 is not before it and opens 11200, and 11199 is the last millisecond that
    // still focuses.
    const Press presses[] = {
        {10000, 10500}, // another group: selected, deadline + 500
        {10200, 10200}, // repeat 200 ms later: focus
        {10300, 10800}, // after that deadline: no focus, + 500
        {10700, 10700}, // within it: focus again
        {10700, 11200}, // at the deadline is not before it
        {11199, 11199},
    };
    for (const Press& p : presses) {
        SCOPED_TRACE(p.time);
        // Moved back to the origin before each press, since a view already on the units would hide
        // a second focus. The units stand at x 2 to 4, so comparing x is enough.
        w.world.engine.GetCamera()->SetLookAt(Vector3(0.0f, 0.0f, 0.0f));
        const Vector3 before = w.world.engine.GetCamera()->GetLookAt();
        EXPECT_TRUE(w.player().SelectGroupAt(2, p.time));
        EXPECT_EQ(CPlayer::GetGroupKeyDeadline(), p.deadlineAfter);
        EXPECT_EQ(w.player().GetSelectedGroup(), 2);
        // A focusing press brings the view to the group's units, the others leave it.
        const bool focused = p.time == p.deadlineAfter;
        EXPECT_EQ(w.world.engine.GetCamera()->GetLookAt().x != before.x, focused);
    }
    // The deadline is one for all players.
    CPlayer& other = *w.world.engine.GetPlayer(1);
    // A press by another player on an empty group still moves the shared deadline: 20000 + 500.
    other.SelectGroupAt(0, 20000);
    EXPECT_EQ(CPlayer::GetGroupKeyDeadline(), 20500u);
}

TEST(PlayerGroups, SelectedGroupEditing)
{
    GroupWorld w;
    // One below the limit, so the next unit still fits and the one after it does not.
    w.Select(0, 29);
    w.player().StoreGroup(4);
    const HID extra = w.units[30]->GetHID();
    w.player().AddToSelectedGroup(extra);
    EXPECT_EQ(w.player().FindGroupOfHID(extra), 4);
    // Full at 30.
    w.player().AddToSelectedGroup(w.units[31]->GetHID());
    EXPECT_EQ(w.player().FindGroupOfHID(w.units[31]->GetHID()), -1);
    w.player().RemoveFromSelectedGroup(extra);
    EXPECT_EQ(w.player().FindGroupOfHID(extra), -1);
    w.player().ClearSelectedGroup();
    // Group 4 is back at 29 and has room, so the refusal can only come from there being no
    // selected group.
    w.player().AddToSelectedGroup(extra);
    EXPECT_EQ(w.player().FindGroupOfHID(extra), -1);
}

// The object name must be the same in Save and Load, and the result is plain text that tests can
// search and cut.
std::string Save(CPlayer& player)
{
    CMemFile file;
    CTextArchive archive;
    archive.Attach(&file, false);
    archive.MemberObject("p", player, 0);
    return std::string(reinterpret_cast<const char*>(file.GetData()), static_cast<size_t>(file.GetLength()));
}

// False if the text cannot be opened as an archive or if reading the record failed.
bool Load(const std::string& text, CPlayer& player)
{
    std::string data = text;
    CMemFile file(reinterpret_cast<const uint8_t*>(data.data()), static_cast<uint32_t>(data.size()));
    CTextArchive archive;
    if (!archive.Attach(&file, true))
        return false;
    archive.MemberObject("p", player, 0);
    return !archive.HasLoadFailed();
}

TEST(Player, SavegameKeepsTheRecordAndLivingSpaceButNotSlotOrSelection)
{
    CPlayer saved(5);
    saved.SetActive(true);
    saved.SetType(PLAYER_TYPE_COMPUTER);
    saved.SetNationID(2);
    saved.SetHandicap(3);
    saved.SetTeam(1);
    saved.SetGameEndStatus(GAMEEND_PLAYING);
    saved.SetName(u"K\u00f6nig");
    saved.SetResource(RESOURCE_ORE, 77);
    // Half a unit below zero, to show that the stored amount is saved: whole units would bring it
    // back as -4096.
    saved.SetResourceFixed(RESOURCE_GOLD, -2048);
    saved.SetResource(RESOURCE_LIVINGSPACE, 50);
    saved.SetResource(RESOURCE_LIVINGSPACE_USED, 12);
    // Set to something other than the default, so that -1 after loading proves the slot was not
    // carried over.
    saved.SetNetSlot(4);
    const std::string text = Save(saved);
    EXPECT_NE(text.find("<m_IsPlayerActive>"), std::string::npos);
    EXPECT_EQ(text.find("m_SelectedGroup"), std::string::npos);
    EXPECT_EQ(text.find("m_NetSlot"), std::string::npos);

    CPlayer loaded;
    ASSERT_TRUE(Load(text, loaded));
    // Saving the loaded record again must give the same text, which also covers saved members not
    // asked for one by one below.
    EXPECT_EQ(Save(loaded), text);
    EXPECT_EQ(loaded.GetPlayerID(), 5);
    EXPECT_EQ(loaded.GetNationID(), 2);
    EXPECT_EQ(loaded.GetName(), u"K\u00f6nig");
    EXPECT_EQ(loaded.GetResource(RESOURCE_ORE), 77);
    EXPECT_EQ(loaded.GetResourceFixed(RESOURCE_GOLD), -2048);
    // Living space added by production and commands cannot be counted again from the objects.
    EXPECT_EQ(loaded.GetResource(RESOURCE_LIVINGSPACE), 50);
    EXPECT_EQ(loaded.GetResource(RESOURCE_LIVINGSPACE_USED), 12);
    EXPECT_EQ(loaded.GetNetSlot(), -1);

    // A savegame written before living space was saved still loads, with none.
    const std::string element = "<m_LivingSpace>";
    // The search text includes the closing bracket, so a longer member name with the same
    // beginning does not match.
    const size_t at = text.find(element);
    ASSERT_NE(at, std::string::npos);
    // The element is taken to end at the first pair of closing marks after its start. The pair is
    // six characters long, hence end + 6 when the rest is joined on.
    const size_t end = text.find("</></>", at);
    ASSERT_NE(end, std::string::npos);
    CPlayer old;
    ASSERT_TRUE(Load(text.substr(0, at) + text.substr(end + 6), old));
    EXPECT_EQ(old.GetResource(RESOURCE_ORE), 77);
    // Only the removed member falls back to 0; the ore saved beside it is still read.
    EXPECT_EQ(old.GetResource(RESOURCE_LIVINGSPACE), 0);
}

TEST(Player, OverlongNamesAreCut)
{
    CPlayer player;
    player.SetName(std::u16string(300, u'x'));
    // One less than PLAYER_NAME_LENGTH is the longest name kept; longer input is shortened, not
    // refused.
    EXPECT_EQ(player.GetName().size(), static_cast<size_t>(PLAYER_NAME_LENGTH - 1));
}

} // namespace
