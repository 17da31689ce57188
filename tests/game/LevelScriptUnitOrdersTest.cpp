// Level-script orders to named units on the demo level: the player commands each posts (so
// every machine carries them out at one turn), nothing for a missing name or target, and the
// changes of named units' state that happen at once.
#include "LevelScriptFixture.h"

#include "objects/HandleStatus.h"
#include "objects/HandleValues.h"
#include "objects/Selection.h"
#include "script/TriggerEngine.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>

namespace {

// Runs script actions on units registered under a name and checks the orders and state changes
// that follow. SetUp() names two soldiers of player 0 "trupp" and one of player 1 "feind"; Run()
// then adds a script and ticks it once by 50. State changes are read back right after Run(), while
// orders get a Steps(1) before the tests look for their traces in the captured debug log. Units
// and names last for the whole test, so later blocks build on what earlier ones left.
constexpr int32_t kHitPoints = 14;

class LevelScriptUnitOrders : public LevelScriptActions {
protected:
    void SetUp() override
    {
        LevelScriptActions::SetUp();
        m_Troop = Soldiers(0, 2);
        // The tests index m_Troop[0] and m_Troop[1] directly, so the set-up stops here unless both
        // soldiers were found.
        ASSERT_EQ(m_Troop.size(), 2u);
        const std::vector<HID> enemies = Soldiers(1, 1);
        ASSERT_EQ(enemies.size(), 1u);
        m_Enemy = enemies.front();
        for (HID hid : m_Troop)
            m_Engine.RegisterUnitName("trupp", hid);
        m_Engine.RegisterUnitName("feind", m_Enemy);
    }
    // Returns the script so that a test can go on ticking one that waits. ASSERT cannot be used in
    // a function that returns a value, hence EXPECT and the null check.
    CTriggerEngine* Run(const std::string& actions)
    {
        // Emptied on each call, so the list holds only what was posted since the latest Run().
        m_Network.posted.clear();
        CTriggerEngine* script = AddScript(Trigger("", actions));
        EXPECT_NE(script, nullptr);
        if (script)
            script->Tick(50);
        return script;
    }
    // Only for units known to exist, as the pointer is dereferenced directly.
    CHandle& Unit(HID hid) { return *m_Handles->GetHandle(hid, false); }
    int32_t T(size_t i) const { return int32_t(m_Troop[i]); }

    std::vector<HID> m_Troop;
    HID m_Enemy = HID_NONE;
};

TEST_F(LevelScriptUnitOrders, AttackOrdersReachTheNamedUnitWithItsTarget)
{
    // The objects' order trace names the target in the order each soldier takes.
    const std::string target = "(" + std::to_string(m_Enemy) + ", ";
    // Action 190 carries a number between the names: 4 gives an order, while 7 and -1 give none
    // although both names exist.
    const struct {
        const char* action;
        bool ordered;
    } rows[] = {
        {"x167;trupp;feind", true},     {"x167;trupp;niemand", false}, {"x167;niemand;feind", false},
        {"x190;trupp;4;feind", true},   {"x190;trupp;7;feind", false}, {"x190;trupp;-1;feind", false},
        {"x190;trupp;4;niemand", false},
    };
    // The checks read the objects' debug trace, so it has to be switched on before the first
    // order.
    m_Handles->SetDebugMessages(true);
    LogCapture log;
    for (const auto& row : rows) {
        log.Clear();
        Run(std::string("[AKTION=") + row.action + ":a]\n");
        Steps(1);
        // Counts the lines with the enemy's id between "(" and ", ", so that id 12 does not match
        // 112 or 123. One such line is enough.
        size_t ordered = 0;
        for (const std::string& line : log.Texts())
            ordered += line.find(target) != std::string::npos;
        EXPECT_EQ(ordered > 0, row.ordered) << row.action << "\n" << log.All();
        // The troop stands again before the next row.
        Run("[AKTION=x191;trupp:halt]\n");
        Steps(1);
    }
    EXPECT_TRUE(m_Network.posted.empty()) << "the script's orders run at once, as the game's own";
}

TEST_F(LevelScriptUnitOrders, GoingToAUnitSendsTheGroupThereAndTheScriptWaitsForTheArrival)
{
    const std::string target = "(" + std::to_string(m_Enemy) + ", ";
    m_Handles->SetDebugMessages(true);
    LogCapture log;
    for (const char* action : {"181", "375"}) {
        SCOPED_TRACE(action);
        // The arrival flag is set beforehand so that the order can be seen to clear it.
        for (HID hid : m_Troop)
            m_Handles->Players().SetTriggerFlag(hid, 1, true);
        log.Clear();
        // Action 360 follows in the same trigger, so "da" gets its 1 only once the wait for the
        // group is over.
        CTriggerEngine* script = Run(std::string("[AKTION=w") + action + ";trupp;feind:hin]\n[AKTION=x360;da;1:da]\n");
        ASSERT_NE(script, nullptr);
        for (HID hid : m_Troop)
            EXPECT_FALSE(m_Handles->Players().HasTriggerFlag(hid, 1)) << "the order takes the arrival flag";
        Steps(1);
        // The group's target, or its path's end, within a few cells of the unit (the formation
        // spreads the ends).
        const CPoint3D& at = Unit(m_Enemy).GetPos();
        // Either kind of line will do. sscanf returns 2 only if the text matched and both numbers
        // were read, and one position less than 4 cells away on both axes settles it.
        bool near = false;
        for (const std::string& line : log.Texts()) {
            int x = 0, z = 0;
            if (std::sscanf(line.c_str(), "Add HighPath End (%d, %d)", &x, &z) == 2 ||
                std::sscanf(line.c_str(), "MainTarget %d %d", &x, &z) == 2)
                near = near || (std::abs(x - at.m_x) < IntToFixed(4) && std::abs(z - at.m_z) < IntToFixed(4));
        }
        EXPECT_TRUE(near) << "the group walks to the unit\n" << log.All();
        script->Tick(50);
        EXPECT_EQ(Var(*script, "da"), -12345) << "the units have not arrived";
        // Arrival is played by setting the flags by hand, so the soldiers need not walk the whole
        // way.
        for (HID hid : m_Troop)
            m_Handles->Players().SetTriggerFlag(hid, 1, true);
        script->Tick(50);
        script->Tick(50);
        EXPECT_EQ(Var(*script, "da"), 1) << "all arrived";
        Run("[AKTION=x191;trupp:halt]\n");
        Steps(1);
    }
    // The flags are set once more; an order would clear them, so finding them still set shows that
    // none was given.
    for (HID hid : m_Troop)
        m_Handles->Players().SetTriggerFlag(hid, 1, true);
    Run("[AKTION=x181;trupp;niemand:hin]\n");
    for (HID hid : m_Troop)
        EXPECT_TRUE(m_Handles->Players().HasTriggerFlag(hid, 1)) << "no target, no order";
}

TEST_F(LevelScriptUnitOrders, ValuesOfNamedUnitsAreSetRaisedOrGivenAModifier)
{
    CHandleValues& values = Unit(m_Troop[0]).GetValues();
    ASSERT_TRUE(values.HasValue(kHitPoints));
    const int32_t max = values.GetMax(kHitPoints);
    // Leaves room for the 10 and 15 below, so that neither value can reach the maximum.
    ASSERT_GT(max, 20);
    // The 14 in these actions is kHitPoints. Action 384 sets the value to 10, and 387 adds 5 to
    // make 15.
    Run("[AKTION=x384;14;trupp;10:auf zehn]\n");
    EXPECT_EQ(values.GetCurrent(kHitPoints), 10);
    Run("[AKTION=x387;14;trupp;5:fuenf mehr]\n");
    EXPECT_EQ(values.GetCurrent(kHitPoints), 15);
    // Action 386 sets a percentage of the maximum, whatever the value was before. The division
    // drops the remainder: a maximum of 75 would give 37.
    Run("[AKTION=x386;14;trupp;50:die Haelfte]\n");
    EXPECT_EQ(values.GetCurrent(kHitPoints), max * 50 / 100);
    Run("[AKTION=x385;14;trupp;20:Modifikator]\n");
    EXPECT_NE(values.GetMax(kHitPoints), max) << "the modifier changes the maximum";
    EXPECT_EQ(values.GetCurrent(kHitPoints), values.GetMax(kHitPoints)) << "refilled";
    // Taken after the modifier, so the action with the unknown value 9999 is measured against the
    // refilled state.
    const int32_t now = values.GetCurrent(kHitPoints);
    EXPECT_EQ(Unit(m_Enemy).GetValues().GetCurrent(kHitPoints), Unit(m_Enemy).GetValues().GetMax(kHitPoints))
        << "only the named units";
    Run("[AKTION=x384;9999;trupp;10:kein Wert]\n");
    EXPECT_EQ(values.GetCurrent(kHitPoints), now);

    // Extra energy is filled up again; a unit without it is left as it is.
    Run("[AKTION=x396;0;1;5120;AREA Westlager;held:ein Held]\n");
    const HID hero = m_Engine.FindHandleByName("held");
    ASSERT_FALSE(IsNoHID(hero));
    CHandleValues& energy = Unit(hero).GetValues();
    ASSERT_TRUE(energy.HasValue(15));
    // Emptied first, since a unit that is already full would not show the refill.
    Run("[AKTION=x384;15;held;0:leer]\n");
    ASSERT_EQ(energy.GetCurrent(15), 0);
    Run("[AKTION=x215;held:aufgefuellt]\n[AKTION=x215;trupp:ohne]\n");
    EXPECT_EQ(energy.GetCurrent(15), energy.GetMax(15));
    // Rules out that the comparison above held only because both sides were 0.
    EXPECT_GT(energy.GetMax(15), 0);
}

TEST_F(LevelScriptUnitOrders, FireStatusBitSpecialMovesHighlightAndNamesOfNamedUnits)
{
    // Houses burn, soldiers do not.
    const HID house = m_Engine.FindHandleByName("westhaus");
    const HID otherHouse = m_Engine.FindHandleByName("osthaus");
    ASSERT_FALSE(IsNoHID(house));
    ASSERT_FALSE(IsNoHID(otherHouse));
    // The house gets a second name that "osthaus" lacks, so a fire there would mean the action
    // went beyond the name.
    m_Engine.RegisterUnitName("haus", house);
    Run("[AKTION=x411;haus;40:brennt]\n[AKTION=x411;trupp;40:brennt nicht]\n");
    EXPECT_EQ(Unit(house).GetFireStatus(), 40);
    EXPECT_EQ(Unit(m_Troop[0]).GetFireStatus(), 0);
    EXPECT_EQ(Unit(otherHouse).GetFireStatus(), 0);

    Run("[AKTION=x391;trupp:Bit an]\n");
    EXPECT_TRUE(Unit(m_Troop[0]).HasStatus(0x1000));
    EXPECT_TRUE(Unit(m_Troop[1]).HasStatus(0x1000));
    EXPECT_FALSE(Unit(m_Enemy).HasStatus(0x1000));
    Run("[AKTION=x392;trupp:Bit aus]\n");
    EXPECT_FALSE(Unit(m_Troop[0]).HasStatus(0x1000));

    // A special move holds the named units' animation until it is stopped.
    Run("[AKTION=x157;trupp;3;2000:Sondergang]\n");
    EXPECT_TRUE(Unit(m_Troop[0]).HasStatus(STATUS_DONTCHANGEANIM));
    EXPECT_TRUE(Unit(m_Troop[1]).HasStatus(STATUS_DONTCHANGEANIM));
    EXPECT_FALSE(Unit(m_Enemy).HasStatus(STATUS_DONTCHANGEANIM));
    Run("[AKTION=x158;trupp:Ende]\n");
    EXPECT_FALSE(Unit(m_Troop[0]).HasStatus(STATUS_DONTCHANGEANIM));

    // Only one handle is highlighted at a time; the named units are taken in the order they were
    // registered, so m_Troop[1] replaces m_Troop[0].
    Run("[AKTION=x152;trupp:hervorheben]\n");
    EXPECT_EQ(m_Handles->GetSelection().GetHighlightedHandle(), &Unit(m_Troop[1])) << "the last one stays";
    Run("[AKTION=x155;0:nicht mehr]\n");
    EXPECT_EQ(m_Handles->GetSelection().GetHighlightedHandle(), nullptr);

    // Every soldier of player 1 on the map, and those of player 0 inside the west camp.
    Run("[AKTION=x450;5101;1;alle:a]\n");
    // The second argument of Soldiers() is an upper limit; 1000 is there to get all of them and
    // has to stay above the number on the map.
    EXPECT_EQ(m_Engine.FindHandlesByName("alle").size(), Soldiers(1, 1000).size());
    // The same action again must not add units that already carry the name, or the list would
    // double.
    Run("[AKTION=x450;5101;1;alle:a]\n");
    EXPECT_EQ(m_Engine.FindHandlesByName("alle").size(), Soldiers(1, 1000).size()) << "each once";
    Run("[AKTION=x451;5101;AREA Westlager;0;lager:a]\n");
    EXPECT_EQ(int32_t(m_Engine.FindHandlesByName("lager").size()), SoldiersInWestCamp(0));
    // An unknown area matches no unit, so the name is left without any.
    Run("[AKTION=x451;5101;AREA Nirgends;0;nirgends:a]\n");
    EXPECT_TRUE(m_Engine.FindHandlesByName("nirgends").empty());
}

} // namespace
