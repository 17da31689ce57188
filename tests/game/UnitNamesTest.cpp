// Unit names on the demo level: objects made with a name are found by it, a removed object
// leaves its names and a renumbered one keeps them, and the services that act on names and
// areas create, recolour, hand over and order the objects as scripts and the console ask.
#include "LevelTestSupport.h"

#include "game/GameServices.h"
#include "game/Player.h"
#include "objects/CreateHandleRequest.h"
#include "objects/Handle.h"
#include "objects/PlayerCommandIds.h"
#include "support/GameEngineProbe.h"
#include "support/RecordingNetwork.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Loads a demo level and drives the engine's services for named units and areas, then checks the
// outcome in the handle manager, the name table and the posted orders. A name maps to a text of
// object ids, and ids change when an object moves to another list, so tests look objects up by
// name again after a change of hands. Some changes take effect within the call and others need
// game ticks, which the fixture's step supplies. Orders to march are not carried out here but
// caught by a recording network.
constexpr const char* kDemoLevel = "data/levels/multiplayer/riverford.lvl";
constexpr GUID kSoldier = 5101;
// The ford's area: cells 60..68 both ways.
constexpr int32_t kNamedFordLeft = 60, kNamedFordWidth = 9;

// Keeps the sequence of show and hide calls, so a repeated call would be noticed as well as a
// wrong one.
class Pointer : public IGameFrontEnd {
public:
    std::u16string GetText(int32_t) const override { return u""; }
    bool IsKeyHeld(const char*) const override { return false; }
    void ShowMousePointer(bool show) override { shown.push_back(show); }
    std::vector<bool> shown;
};

class UnitNames : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Folder.HasArchive()) << "the demo_data target was not built";
        LoadWholeLevel(m_Engine, kDemoLevel);
        ASSERT_FALSE(m_Engine.HasLevelFailed());
        m_Handles = m_Engine.GetHandleManager();
        // Attached after loading, so the recorder sees just what the tests themselves post.
        m_Engine.SetNetwork(&m_Orders);
    }
    // Walks the list's slots in ascending order and stops once enough soldiers are found. It can
    // return fewer than asked for, so check the size before indexing.
    std::vector<HID> Soldiers(int32_t list, size_t count)
    {
        std::vector<HID> out;
        for (int32_t slot = 0; slot < m_Handles->Registry().GetCapacity(list) && out.size() < count; ++slot)
            if (const CHandle* h = m_Handles->Registry().InSlot(list, slot); h && h->GetTypeGUID() == kSoldier)
                out.push_back(h->GetHID());
        return out;
    }
    // Takes the name in lower case, the form in which the table stores it. Indexing a standard map
    // also creates a missing entry, which would upset a later check that the name is gone.
    const std::string& NameText(const std::string& name) { return m_Engine.GetUnitNames()[name]; }
    // Two ticks: list changes are carried out in every second one.
    void Step()
    {
        m_Handles->DoGameTick(100);
        m_Handles->DoGameTick(100);
    }

    // Declared before the engine, so the folder is there when the engine is made and goes away
    // after it.
    GameFolder m_Folder{"unit_names"};
    CGameEngine m_Engine;
    CHandleManager* m_Handles = nullptr;
    RecordingNetwork m_Orders;
};

TEST_F(UnitNames, NamesCollectTheirObjectsAndLoseTheRemovedOnes)
{
    const std::vector<HID> s = Soldiers(0, 3);
    ASSERT_EQ(s.size(), 3u);
    m_Engine.RegisterUnitName("Hero", s[0]);
    m_Engine.RegisterUnitName("HERO", s[1]);
    m_Engine.RegisterUnitName("hero", s[2]);
    // Three spellings end up under one lower-case name, with the ids joined by semicolons in the
    // order they were registered.
    EXPECT_EQ(NameText("hero"), std::to_string(s[0]) + ";" + std::to_string(s[1]) + ";" + std::to_string(s[2]));
    EXPECT_EQ(m_Engine.FindHandlesByName("hErO"), s);
    EXPECT_EQ(m_Engine.FindHandleByName("nobody"), HID_NONE);

    // The middle one removed leaves an empty item that names nothing.
    m_Handles->KillHandle(s[1]);
    EXPECT_EQ(NameText("hero"), std::to_string(s[0]) + ";;" + std::to_string(s[2]));
    Step();
    EXPECT_EQ(m_Engine.FindHandlesByName("hero"), (std::vector<HID>{s[0], s[2]}));
    m_Handles->KillHandle(s[0]);
    m_Handles->KillHandle(s[2]);
    // The last removal drops the name itself and does not leave a text of bare semicolons. No tick
    // is needed for that.
    EXPECT_FALSE(m_Engine.GetUnitNames().contains("hero"));
}

TEST_F(UnitNames, AnObjectMadeWithANameIsFoundAndKeepsItAcrossAChangeOfHands)
{
    CreateHandleRequest request;
    request.flags = CREATE_VALID | CREATE_HAS_POSITION | CREATE_LIST_CHOSEN;
    request.guid = kSoldier;
    request.handleList = 1;
    // 64.5 tiles is the middle of cell 64, inside the ford's area.
    request.position = Vector3(float(m_Handles->GetTileSize(0)) * 64.5f, 1.0f, float(m_Handles->GetTileSize(2)) * 64.5f);
    CHandle* made = m_Handles->CreateHandle(request, "Bote");
    ASSERT_NE(made, nullptr);
    ASSERT_EQ(m_Engine.FindHandlesByName("bote"), std::vector<HID>{made->GetHID()});

    HID renumbered = HID_NONE;
    // The move gives the object a new id, handed back through the last argument. The name must
    // follow to that id, as the old one no longer stands for the object.
    ASSERT_TRUE(m_Handles->MoveHandleToList(made->GetHID(), 2, renumbered));
    EXPECT_EQ(m_Engine.FindHandlesByName("Bote"), std::vector<HID>{renumbered});
    // The neutral list keeps no names.
    HID neutral = HID_NONE;
    ASSERT_TRUE(m_Handles->MoveHandleToList(renumbered, HANDLE_LIST_NEUTRAL, neutral));
    EXPECT_FALSE(m_Engine.GetUnitNames().contains("bote"));
}

TEST_F(UnitNames, UnitsSetIntoAnAreaFillItRowByRowAndStartAgainWhenItIsFull)
{
    const int32_t cells = kNamedFordWidth * kNamedFordWidth;
    const int32_t before = CountObjects(*m_Handles, 1, kSoldier);
    // The area has 9 x 9 = 81 cells, so the 82 units asked for are one more than it can take
    // singly.
    m_Engine.SetUnitsToArea(1, cells + 1, kSoldier, "Furt", "Wache");
    EXPECT_EQ(CountObjects(*m_Handles, 1, kSoldier), before + cells + 1);
    const std::vector<HID> guards = m_Engine.FindHandlesByName("wache");
    ASSERT_EQ(guards.size(), size_t(cells + 1));
    struct Case {
        int32_t index, x, z;
    };
    constexpr int32_t left = kNamedFordLeft, right = kNamedFordLeft + kNamedFordWidth - 1;
    // Index 8 ends the first row at x 68 and index 9 begins the second at x 60. Index 80 fills the
    // last cell at 68, 68, and index 81 shares the first cell with index 0. This relies on the
    // name keeping the order of creation.
    const Case cases[] = {{0, left, left},      {1, left + 1, left},       {8, right, left},
                          {9, left, left + 1}, {cells - 1, right, right}, {cells, left, left}};
    for (const auto& c : cases) {
        const CHandle* guard = m_Handles->GetHandle(guards[size_t(c.index)], false);
        ASSERT_NE(guard, nullptr) << c.index;
        EXPECT_EQ(guard->GetRasterPos().x, c.x) << c.index;
        // The raster position is flat, so its y holds the cell along the world's z axis.
        EXPECT_EQ(guard->GetRasterPos().y, c.z) << c.index;
        EXPECT_EQ(guard->GetHandleList(), 1);
    }
    // Unknown areas and players create nothing.
    m_Engine.SetUnitsToArea(1, 3, kSoldier, "Nirgendwo", "x");
    m_Engine.SetUnitsToArea(9, 3, kSoldier, "Furt", "y");
    EXPECT_EQ(CountObjects(*m_Handles, 1, kSoldier), before + cells + 1);
    EXPECT_FALSE(m_Engine.GetUnitNames().contains("x"));
}

TEST_F(UnitNames, RecolouredObjectsPassToTheListOfTheirColour)
{
    m_Engine.SetUnitsToArea(1, 4, kSoldier, "Furt", "Ueberlaeufer");
    const int32_t ownBefore = CountObjects(*m_Handles, 0, kSoldier);
    m_Engine.ReColorHandles(kSoldier, 0, "Furt");
    // The recolouring changes lists by way of the ticks, so counting before this step would come
    // too early.
    Step();
    EXPECT_EQ(CountObjects(*m_Handles, 0, kSoldier), ownBefore + 4);
    const std::vector<HID> turned = m_Engine.FindHandlesByName("ueberlaeufer");
    ASSERT_EQ(turned.size(), 4u);
    for (HID hid : turned) {
        const CHandle* h = m_Handles->GetHandle(hid, false);
        EXPECT_EQ(h->GetHandleList(), 0);
        EXPECT_EQ(h->GetColorID(), 0);
    }
}

TEST_F(UnitNames, ConvertedUnitsChangeSidesAtOnceAndBlink)
{
    const std::vector<HID> s = Soldiers(0, 2);
    for (HID hid : s)
        m_Engine.RegisterUnitName("verraeter", hid);
    m_Engine.ConvertUnit("verraeter", 1, true);
    // Fetched again by name, because the ids gathered above belong to the former list. No step
    // lies in between: the conversion has to be complete when the call returns.
    const std::vector<HID> now = m_Engine.FindHandlesByName("verraeter");
    ASSERT_EQ(now.size(), 2u);
    for (HID hid : now) {
        EXPECT_EQ(m_Handles->GetHandle(hid, false)->GetHandleList(), 1);
        const auto& blinking = m_Handles->GetSelection().GetBlinkList();
        EXPECT_NE(std::find(blinking.begin(), blinking.end(), hid), blinking.end());
    }
}

TEST_F(UnitNames, NamedUnitsMarchToAnAreaInOneGroupOrder)
{
    const std::vector<HID> s = Soldiers(0, 2);
    for (HID hid : s) {
        m_Engine.RegisterUnitName("vorhut", hid);
        // Flag 1 is set so that the end of the test can show that marching orders take it away.
        m_Handles->Players().SetTriggerFlag(hid, 1, true);
    }
    const Fixed half = IntToFixed(1) / 2;
    // Cells 60 to 68 reach from 60 to 69, and their middle is 64.5, written here as a fixed-point
    // number.
    const Fixed fordCentre = IntToFixed(64) + half;
    struct Case {
        const char* target;
        const char* view;
        // An unknown target or view area means that no order is posted at all, not one with a
        // default place.
        size_t posted;
    } const cases[] = {{"Furt", "Furt", 1}, {"Furt", "Westlager", 1}, {"Nirgendwo", "Furt", 0}, {"Furt", "Nirgendwo", 0}};
    for (const Case& c : cases) {
        m_Orders.posted.clear();
        m_Engine.MoveUnit("vorhut", c.target, c.view, 2);
        ASSERT_EQ(m_Orders.posted.size(), c.posted) << c.target << " " << c.view;
        if (!c.posted)
            continue;
        const std::vector<int32_t>& order = m_Orders.posted.front();
        // Ten numbers come before the ids of the two units.
        ASSERT_EQ(order.size(), 12u);
        EXPECT_EQ(order[0], PCMD_GROUP_ORDER);
        EXPECT_EQ(order[2], fordCentre);
        EXPECT_EQ(order[3], fordCentre);
        // Facing the view area: none when it is the target area itself.
        if (std::string(c.view) == "Furt")
            EXPECT_EQ(order[6], -1);
        else
            EXPECT_NE(order[6], -1);
        EXPECT_EQ(order[8], 2);
        EXPECT_EQ(order[9], 2);
        // The ids stand at the end of the order, the unit registered last coming first.
        EXPECT_EQ((std::vector<int32_t>{order[10], order[11]}), (std::vector<int32_t>{s[1], s[0]}));
    }
    for (HID hid : s)
        EXPECT_FALSE(m_Handles->Players().HasTriggerFlag(hid, 1));
}

TEST_F(UnitNames, TheGuiPauseHidesThePointerAndRestsTheCameraKeys)
{
    Pointer pointer;
    m_Engine.SetFrontEnd(&pointer);
    GameEngineProbe(m_Engine).m_IsCamKeys = true;
    m_Engine.SetGUIPaused(true);
    EXPECT_TRUE(m_Engine.IsGUIPaused());
    EXPECT_FALSE(GameEngineProbe(m_Engine).m_IsCamKeys);
    // A second pause must not store the key state again: the keys are already off by now, and they
    // would then stay off after the pause ends.
    m_Engine.SetGUIPaused(true);  // no second hide
    m_Engine.SetGUIPaused(false);
    EXPECT_TRUE(GameEngineProbe(m_Engine).m_IsCamKeys);
    EXPECT_EQ(pointer.shown, (std::vector<bool>{false, true}));
    // Keys switched off before the pause stay off after it.
    GameEngineProbe(m_Engine).m_IsCamKeys = false;
    m_Engine.SetGUIPaused(true);
    m_Engine.SetGUIPaused(false);
    EXPECT_FALSE(GameEngineProbe(m_Engine).m_IsCamKeys);
    // The pointer is local to this test and dies before the fixture's engine, so it is taken out
    // here.
    m_Engine.SetFrontEnd(nullptr);

    m_Engine.SetQuestTask(7, 5);
    EXPECT_NE(m_Engine.GetQuestTaskMark(7), m_Engine.GetQuestTaskMark(8));
}

}  // namespace
