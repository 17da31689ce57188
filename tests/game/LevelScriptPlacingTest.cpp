// Level-script actions that place, replace, freeze, turn and send named units on the demo
// level: where the objects end up and what they do afterwards, nothing for a missing name,
// area or target, and the waits of the orders that wait for an arrival.
#include "LevelScriptFixture.h"

#include "behaviours/combat/PropertyAttack.h"
#include "core/Fixed.h"
#include "game/Accounting.h"
#include "objects/HandleRegistry.h"
#include "objects/HandleStatus.h"
#include "objects/MessageIds.h"
#include "objects/PropertyIds.h"
#include "script/Trigger.h"
#include "script/TriggerEngine.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

constexpr GUID kHero = 5120;
// The ford's area: cells 60..68 both ways.
constexpr int32_t kFordLeft = 60, kFordRight = 68;

// Both soldiers of the troop share the name "trupp", so one action line drives the two of them and
// the waits have more than one unit to wait for.
class LevelScriptPlacing : public LevelScriptActions {
protected:
    void SetUp() override
    {
        LevelScriptActions::SetUp();
        m_Troop = Soldiers(0, 2);
        ASSERT_EQ(m_Troop.size(), 2u);
        for (HID hid : m_Troop)
            m_Engine.RegisterUnitName("trupp", hid);
    }
    // Adds a script without a condition and ticks it once, so its actions have run up to the first
    // waiting line by the time this returns. Tests of the waits keep the returned script and tick
    // it further.
    CTriggerEngine* Run(const std::string& actions)
    {
        CTriggerEngine* script = AddScript(Trigger("", actions));
        EXPECT_NE(script, nullptr);
        if (script)
            script->Tick(50);
        return script;
    }
    CHandle* Named(const std::string& name)
    {
        const HID hid = m_Engine.FindHandleByName(name);
        return IsNoHID(hid) ? nullptr : m_Handles->GetHandle(hid, false);
    }
    bool Ticks(const CHandle& handle) const
    {
        // Looks for the object's address in each of the tick lists, since a frozen object still
        // exists in the registry and is only missing from these.
        for (int32_t i = 0; i < GAME_TICK_LIST_COUNT; ++i) {
            const auto& list = m_Handles->Registry().GetTickList(i);
            if (std::find(list.begin(), list.end(), &handle) != list.end())
                return true;
        }
        return false;
    }
    // Degrees 0..359 of a facing.
    static int32_t Degrees(Fixed direction) { return (FixedToInt(FixedNormalizeAngle(direction)) % 360 + 360) % 360; }
    static int32_t AngleBetween(int32_t a, int32_t b)
    {
        // Takes the shorter way round the circle: 350 and 10 differ by 340, and the smaller of 340
        // and 20 is 20.
        const int32_t d = std::abs(a - b) % 360;
        return std::min(d, 360 - d);
    }

    // In registry slot order; tests treat the first entry as the leader of the pair when they
    // check positions.
    std::vector<HID> m_Troop;
};

TEST_F(LevelScriptPlacing, NamedUnitsAndObjectsAreCreatedInTheAreaFacingAsTheLineSays)
{
    const struct {
        const char* action;
        const char* name;
        int32_t facing;  // -1: any; -2: nothing made
        int32_t x, z;    // the cell it stands on
    } rows[] = {
        // At the centre, one cell further on for an area of 2 by 2 cells or more.
        {"x151;0;5120;eins;AREA Furt", "eins", 0, 65, 65},
        {"x217;1;5120;zwei;AREA Furt;90", "zwei", 90, 65, 65},
        {"x217;1;5120;drei;AREA Furt;-1", "drei", -1, 65, 65},
        {"x217;1;5120;vier;AREA Furt", "vier", -2, 0, 0},
        {"x151;0;5120;fuenf;AREA Nirgends", "fuenf", -2, 0, 0},
        {"x151;0;5120;;AREA Furt", "", -2, 0, 0},
        // An object stands at the very centre cell.
        {"x429;8;5120;AREA Furt;0;180;sechs", "sechs", 180, 64, 64},
        {"x429;11;5120;AREA Furt;0;180;sieben", "sieben", -2, 0, 0},
    };
    // Objects made by earlier rows stay on the level, so each row uses a name of its own to be
    // sure that it finds its own object.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.action);
        Run(std::string("[AKTION=") + row.action + ":neu]\n");
        const CHandle* made = Named(row.name);
        if (row.facing == -2) {
            EXPECT_EQ(made, nullptr);
            continue;
        }
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->GetTypeGUID(), kHero);
        EXPECT_EQ(made->GetRasterPos().x, row.x);
        EXPECT_EQ(made->GetRasterPos().y, row.z);
        if (row.facing >= 0) {
            // One degree of play allows for rounding in the fixed-point angle.
            EXPECT_LE(AngleBetween(Degrees(made->GetDirection()), row.facing), 1);
        }
    }
    // The number right after the action's own picks the list the object is put in: 0, 1 and 8 in
    // these three rows.
    EXPECT_EQ(Named("eins")->GetHandleList(), 0);
    EXPECT_EQ(Named("zwei")->GetHandleList(), 1);
    EXPECT_EQ(Named("sechs")->GetHandleList(), 8);

    // 428 makes the object without a name.
    auto heroesAtFord = [this] {
        // Counts the objects of this type in list 8 wherever they stand, not just at the ford.
        // Without a name the new object cannot be looked up, so the growing count is what proves
        // that it was made.
        int32_t n = 0;
        m_Handles->Registry().ForEachInList(8, [&](const CHandle& h) { n += h.GetTypeGUID() == kHero; });
        return n;
    };
    // Taken after the rows above, so the object "sechs" is already part of the count.
    const int32_t before = heroesAtFord();
    Run("[AKTION=x428;8;5120;AREA Furt;0;0:namenlos]\n");
    EXPECT_EQ(heroesAtFord(), before + 1);
}

TEST_F(LevelScriptPlacing, ReplacedUnitsStandWhereTheOldOnesStoodUnderTheirName)
{
    // The positions have to be noted now, because the old handles can no longer be asked once the
    // units are replaced.
    std::vector<RasterPos> at;
    for (HID hid : m_Troop)
        at.push_back(m_Handles->GetHandle(hid, false)->GetRasterPos());
    Run("[AKTION=x442;trupp;5120:Helden]\n");
    Steps(2);
    // The name now leads to new handles, while m_Troop still holds the old ones.
    const std::vector<HID> now = m_Engine.FindHandlesByName("trupp");
    ASSERT_EQ(now.size(), 2u);
    // Compares by index, so this also expects the new units to be listed under the name in the
    // order of the ones they replace.
    for (size_t i = 0; i < now.size(); ++i) {
        const CHandle* handle = m_Handles->GetHandle(now[i], false);
        ASSERT_NE(handle, nullptr);
        EXPECT_EQ(handle->GetTypeGUID(), kHero);
        EXPECT_EQ(handle->GetHandleList(), 0);
        // A new unit may stand one cell off in either direction.
        EXPECT_LE(std::abs(handle->GetRasterPos().x - at[i].x), 1);
        EXPECT_LE(std::abs(handle->GetRasterPos().y - at[i].y), 1);
        EXPECT_EQ(m_Handles->GetHandle(m_Troop[i], false), nullptr) << "the old one is gone";
    }
}

TEST_F(LevelScriptPlacing, TeleportedUnitsKeepTheirFormationOrStandInRowsInsideTheArea)
{
    CHandle* a = m_Handles->GetHandle(m_Troop[0], false);
    CHandle* b = m_Handles->GetHandle(m_Troop[1], false);
    // The offset between the two is taken before the move. Both positions are fixed-point, so it
    // can be compared exactly afterwards.
    const Fixed dx = b->GetPos().m_x - a->GetPos().m_x;
    const Fixed dz = b->GetPos().m_z - a->GetPos().m_z;
    Run("[AKTION=x410;trupp;AREA Furt:hin]\n");
    // The first one at the middle of the area, the other as far from it as before.
    EXPECT_EQ(a->GetPos().m_x, IntToFixed(kFordLeft + kFordRight + 1) / 2);
    // The 1 is there because the edge cells belong to the area: cells 60 to 68 span 60.0 to 69.0,
    // and the middle is 129 / 2 = 64.5.
    EXPECT_EQ(a->GetPos().m_z, IntToFixed(kFordLeft + kFordRight + 1) / 2);
    EXPECT_EQ(b->GetPos().m_x - a->GetPos().m_x, dx);
    EXPECT_EQ(b->GetPos().m_z - a->GetPos().m_z, dz);

    Run("[AKTION=x412;trupp;AREA Westlager:in Reihen]\n");
    // In rows the units stand edge to edge from the area's corner: the first is one radius in from
    // both sides, and the second is further right by the first one's full width plus its own
    // radius.
    const Fixed r = a->GetColRadius();
    EXPECT_EQ(a->GetPos().m_x, IntToFixed(kWestLeft) + r);
    EXPECT_EQ(a->GetPos().m_z, IntToFixed(kWestTop) + r);
    EXPECT_EQ(b->GetPos().m_x, IntToFixed(kWestLeft) + 2 * r + b->GetColRadius());
    EXPECT_EQ(b->GetPos().m_z, IntToFixed(kWestTop) + b->GetColRadius());

    // Neither an unknown area nor an unknown unit name may move anyone, so the position after both
    // lines must equal this one.
    const CPoint3D kept = a->GetPos();
    Run("[AKTION=x410;trupp;AREA Nirgends:nirgends]\n[AKTION=x412;niemand;AREA Furt:niemand]\n");
    EXPECT_EQ(a->GetPos().m_x, kept.m_x);
    EXPECT_EQ(a->GetPos().m_z, kept.m_z);
}

TEST_F(LevelScriptPlacing, FrozenUnitsStandStillOnTheirRunningListUntilResumed)
{
    // Three ways to pick whom to freeze: by name, by list and type, and by list and type within an
    // area. Each comes with the action that undoes it.
    const struct {
        const char* freeze;
        const char* resume;
    } rows[] = {
        {"x162;trupp", "x161;trupp"},
        {"x366;0;5101", "x365;0;5101"},
        {"x211;0;5101;AREA Westlager", "x214;0;5101;AREA Westlager"},
    };
    CHandle* a = m_Handles->GetHandle(m_Troop[0], false);
    ASSERT_EQ(SoldiersInWestCamp(0) > 0, true);
    // Soldiers of the west camp only, so that the area rows find them.
    const RasterPos& c = a->GetRasterPos();
    ASSERT_TRUE(c.x >= kWestLeft && c.x <= kWestRight && c.y >= kWestTop && c.y <= kWestBottom);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.freeze);
        // Also shows that the row before left the unit running again.
        ASSERT_TRUE(Ticks(*a));
        Run(std::string("[AKTION=") + row.freeze + ":halt]\n");
        EXPECT_FALSE(Ticks(*a));
        const CPoint3D before = a->GetPos();
        // The walking order is given while the unit is frozen and is not repeated after the
        // resume, so the later movement shows that the order was kept.
        Run("[AKTION=x153;trupp;AREA Furt;AREA Furt:los]\n");
        Steps(20);
        EXPECT_EQ(a->GetPos().m_x, before.m_x) << "a frozen unit does not walk";
        EXPECT_EQ(a->GetPos().m_z, before.m_z);
        Run(std::string("[AKTION=") + row.resume + ":weiter]\n");
        EXPECT_TRUE(Ticks(*a));
        Steps(20);
        EXPECT_NE(a->GetPos().m_x, before.m_x) << "it walks on once resumed";
        // Puts the troop back in the camp, where the next row has to find it; the last row selects
        // by that area.
        Run("[AKTION=x412;trupp;AREA Westlager:zurueck]\n");
    }
}

TEST_F(LevelScriptPlacing, TurnedUnitsFaceTheAreaOrTheUnit)
{
    CHandle* a = m_Handles->GetHandle(m_Troop[0], false);
    const std::vector<HID> enemies = Soldiers(1, 1);
    ASSERT_EQ(enemies.size(), 1u);
    m_Engine.RegisterUnitName("feind", enemies.front());
    const CHandle* enemy = m_Handles->GetHandle(enemies.front(), false);
    // The first target is the middle of the ford, 64.5 both ways. The enemy's position is read
    // once here, before any tick of this test.
    const struct {
        const char* action;
        Fixed x, z;
    } rows[] = {
        {"x154;trupp;AREA Furt", IntToFixed(64) + IntToFixed(1) / 2, IntToFixed(64) + IntToFixed(1) / 2},
        {"x390;trupp;feind", enemy->GetPos().m_x, enemy->GetPos().m_z},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.action);
        const CPoint3D at = a->GetPos();
        Run(std::string("[AKTION=") + row.action + ":schau]\n");
        Steps(20);
        // The wanted angle is worked out from where the unit stood before it turned, with x as the
        // first axis and z as the second.
        const int32_t want = Degrees(FixedAtan2(row.z - at.m_z, row.x - at.m_x));
        // Ten degrees of play, since the turn is checked after a fixed number of ticks and not at
        // its end.
        EXPECT_LE(AngleBetween(Degrees(a->GetDirection()), want), 10)
            << Degrees(a->GetDirection()) << " instead of " << want;
        EXPECT_LE(std::abs(a->GetPos().m_x - at.m_x), IntToFixed(1)) << "it turns where it stands";
        // Turned away again for the next row.
        Run("[AKTION=x412;trupp;AREA Westlager:zurueck]\n");
        Steps(10);
    }
}

TEST_F(LevelScriptPlacing, DyingNeutralsAreRemovedAndTheLivingStay)
{
    // Captured so that the log can be printed if the objects fail to appear.
    LogCapture log;
    Run("[AKTION=x429;8;5120;AREA Furt;0;0;stirbt:a]\n[AKTION=x429;8;5120;AREA Westlager;0;0;lebt:b]\n");
    CHandle* dying = Named("stirbt");
    ASSERT_NE(dying, nullptr) << log.All();
    ASSERT_NE(Named("lebt"), nullptr);
    // The number is kept because the pointer must not be used once the object has been removed.
    const HID dyingHid = dying->GetHID();
    // Only this one of the two objects gets the status, so the clean-up action has one to take and
    // one to leave.
    dying->SetStatus(0x40000, true);
    Run("[AKTION=x440:weg]\n");
    Steps(2);
    EXPECT_EQ(m_Handles->GetHandle(dyingHid, false), nullptr);
    EXPECT_NE(Named("lebt"), nullptr);
}

TEST_F(LevelScriptPlacing, TheTerrainUpgradeFollowsTheScriptWithinItsRange)
{
    const struct {
        const char* action;
        int32_t expected;
    } rows[] = {{"x173;2", 2}, {"x205;1", 1}, {"x173;4", 1}, {"x205;-1", 1}, {"x205;0", 0}};
    // Each row starts from what the row before left. 2 and then 1 are taken, 4 and -1 are refused
    // and leave the 1 standing, and 0 is taken again.
    for (const auto& row : rows) {
        Run(std::string("[AKTION=") + row.action + ":Gelaende]\n");
        EXPECT_EQ(m_Handles->LevelData().GetTerrainUpgradeID(), row.expected) << row.action;
    }
}

TEST_F(LevelScriptPlacing, OrdersIntoBuildingsWaitUntilEveryUnitHasArrived)
{
    const HID house = m_Engine.FindHandleByName("westhaus");
    ASSERT_FALSE(IsNoHID(house));
    m_Engine.RegisterUnitName("haus", house);
    // The same orders with a leading 'w' in place of 'x' hold the script at that line. The
    // variable in the next line is set only once the wait is over, which makes it the sign of an
    // arrival.
    for (const char* action : {"334", "335", "336", "337"}) {
        SCOPED_TRACE(action);
        CTriggerEngine* script = Run(std::string("[AKTION=w") + action + ";trupp;haus:hinein]\n[AKTION=x360;da;1:da]\n");
        ASSERT_NE(script, nullptr);
        script->Tick(50);
        EXPECT_EQ(Var(*script, "da"), -12345) << "not arrived yet";
        // The flag is set by hand in place of a real arrival, so the test does not depend on how
        // long the walk to the house takes.
        for (HID hid : m_Troop)
            m_Handles->Players().SetTriggerFlag(hid, 1, true);
        script->Tick(50);
        EXPECT_EQ(Var(*script, "da"), 1);
        // If the flag stayed set, the next order in this loop would count as arrived before anyone
        // had moved.
        for (HID hid : m_Troop)
            EXPECT_FALSE(m_Handles->Players().HasTriggerFlag(hid, 1)) << "the wait takes the flag";
        // Stops the troop, so that the order just tested cannot bring in a real arrival during the
        // next one.
        Run("[AKTION=x191;trupp:halt]\n");
        Steps(1);
    }
    // The order of a building that does not exist goes nowhere and a 'w' line still waits.
    m_Handles->SetDebugMessages(true);
    LogCapture log;
    Run("[AKTION=x334;trupp;niemand:hinein]\n");
    Steps(1);
    // Looks for the house's number as the first entry of a bracket in the log, which would mean
    // that the order had still reached the house used above.
    EXPECT_FALSE(log.Contains("(" + std::to_string(house) + ", ")) << log.All();
}

TEST_F(LevelScriptPlacing, TheTrainWaitEndsWhenTheTrainHasHalted)
{
    // Any named object stands in for the train: the wait reads the flag a halting train sets.
    CTriggerEngine* script = Run("[AKTION=w163;trupp;AREA Furt:fahr]\n[AKTION=x360;da;1:da]\n");
    ASSERT_NE(script, nullptr);
    // This wait reads flag 0, not the flag 1 that the orders into buildings use, and it must start
    // out clear.
    EXPECT_FALSE(m_Handles->Players().HasTriggerFlag(m_Troop[0], 0));
    script->Tick(50);
    EXPECT_EQ(Var(*script, "da"), -12345);
    // One of two named objects is not enough; the script may go on only after the second has its
    // flag as well.
    m_Handles->Players().SetTriggerFlag(m_Troop[0], 0, true);
    script->Tick(50);
    EXPECT_EQ(Var(*script, "da"), -12345) << "the wait is for every named object";
    m_Handles->Players().SetTriggerFlag(m_Troop[1], 0, true);
    script->Tick(50);
    EXPECT_EQ(Var(*script, "da"), 1);
}

TEST_F(LevelScriptPlacing, TheGarrisonMessageWaitsItsTimeWhetherOrNotTheObjectsExist)
{
    for (const char* names : {"trupp;trupp", "niemand;trupp"}) {
        SCOPED_TRACE(names);
        CTriggerEngine* script = Run(std::string("[AKTION=w441;") + names + ";600:Ausgang]\n[AKTION=x360;da;1:da]\n");
        ASSERT_NE(script, nullptr);
        // The tick in Run starts the wait. Eleven more ticks of 50 make 550, still short of 600,
        // and the twelfth reaches 600 and lets the script go on.
        for (int i = 0; i < 11; ++i)
            script->Tick(50);
        EXPECT_EQ(Var(*script, "da"), -12345);
        script->Tick(50);
        EXPECT_EQ(Var(*script, "da"), 1);
    }
}

TEST_F(LevelScriptPlacing, AnAssassinDigsInAndOutOnTheScriptsWord)
{
    Run("[AKTION=x151;0;5121;meuchler;AREA Westlager:ein Meuchler]\n");
    CHandle* assassin = Named("meuchler");
    ASSERT_NE(assassin, nullptr);
    // The rows build on each other: 8 digs in, 10 leaves it dug in and 9 brings it out. The last
    // three must leave it out, because of a value of -1, an unknown name, or a name that belongs
    // to other units.
    const struct {
        const char* action;
        bool masked;
    } rows[] = {
        {"x189;meuchler;8", true},  {"x189;meuchler;10", true}, {"x189;meuchler;9", false},
        {"x189;meuchler;-1", false}, {"x189;niemand;8", false},  {"x189;trupp;8", false},
    };
    for (const auto& row : rows) {
        Run(std::string("[AKTION=") + row.action + ":kann was]\n");
        // Digging in and out takes time, so the status is read only after a run of ticks.
        Steps(40);
        EXPECT_EQ(assassin->HasStatus(STATUS_MASKED), row.masked) << row.action;
    }
}

TEST_F(LevelScriptPlacing, AttackModeInAnAreaReachesThePlayersMatchingObjectsThere)
{
    // -99 stands for an object without an attack property, a value that no row expects.
    auto Mode = [this](HID hid) {
        const auto* attack = dynamic_cast<const CPropertyAttack*>(m_Handles->GetHandle(hid, false)->GetProperty(PROPERTY_ATTACK));
        return attack ? attack->GetAttackMode() : -99;
    };
    const std::vector<HID> enemies = Soldiers(1, 1);
    ASSERT_EQ(enemies.size(), 1u);
    const int32_t enemyMode = Mode(enemies.front());
    // The mode carries over from row to row. The 0 between holding and chasing is needed so that
    // the second 2 can only come from the chasing row. From the value 7 onwards each row must
    // change nothing: a mode out of range, an unknown area, another type and another list.
    const struct {
        const char* action;
        int32_t mode;
    } rows[] = {
        // Holding (2) and chasing (3) both end in attack mode 2 with its own way of keeping it.
        {"x204;0;5101;AREA Westlager;2", 2}, {"x204;0;5101;AREA Westlager;0", 0}, {"x204;0;5101;AREA Westlager;1", 1},
        {"x204;0;5101;AREA Westlager;3", 2}, {"x204;0;5101;AREA Westlager;0", 0}, {"x204;0;5101;AREA Westlager;7", 0},
        {"x204;0;5101;AREA Nirgends;1", 0},  {"x204;0;5102;AREA Westlager;1", 0}, {"x204;1;5101;AREA Westlager;1", 0},
    };
    for (const auto& row : rows) {
        Run(std::string("[AKTION=") + row.action + ":Modus]\n");
        Steps(1);
        for (HID hid : m_Troop)
            EXPECT_EQ(Mode(hid), row.mode) << row.action;
    }
    // The enemy has the type named in most rows, and the last row even names its list, yet its
    // mode must be the one read at the start.
    EXPECT_EQ(Mode(enemies.front()), enemyMode) << "only the player's own";
}

TEST_F(LevelScriptPlacing, AGuidIsLockedAndFreedForTheToolbarAndTheToolbarIsBuiltAgain)
{
    // A GUID without an entry counts as free, just like one whose entry says false.
    auto Locked = [this](GUID guid) {
        const auto& locks = m_Handles->Players().GetButtonLocks();
        const auto it = locks.find(guid);
        return it != locks.end() && it->second;
    };
    Run("[AKTION=x208;1510:gesperrt]\n");
    EXPECT_TRUE(Locked(1510));
    // Has to stop the test when nothing was sent, since the next line reads the last message.
    ASSERT_FALSE(m_Texts.gui.empty());
    EXPECT_EQ(m_Texts.gui.back().front(), 8) << "the toolbar is built again";
    Run("[AKTION=x207;1510:frei]\n");
    EXPECT_FALSE(Locked(1510));
}

TEST_F(LevelScriptPlacing, AByPassSendsOnePlayersStatisticsToAnother)
{
    // A local object that the economy only points to, so it is taken out again at the end of the
    // test before it goes out of scope.
    CAccounting accounting;
    accounting.OpenAccount(1, u"eins", 1, 0, 0);
    accounting.OpenAccount(2, u"zwei", 2, 0, 0);
    m_Handles->GetEconomy().SetAccounting(&accounting);
    // Adds up all columns, so the test need not know which of them a delivery changes.
    auto Total = [&](int32_t player) {
        int32_t sum = 0;
        for (int32_t c = 0; c < ACCOUNT_COLUMN_COUNT; ++c)
            sum += accounting.GetValue(player, c);
        return sum;
    };
    LogCapture log;
    Run("[AKTION=x552;1;2:Umleitung]\n");
    // The log text is in a single-byte encoding, hence the escaped byte for the umlaut. The escape
    // ends at the 'r', which is not a hex digit.
    EXPECT_TRUE(log.Contains("Setze ByPass f\xfcr Spieler 1 nach Spieler 2")) << log.All();
    // Taken after the bypass is set and before the delivery, so a difference can only come from
    // the event that follows.
    const int32_t one = Total(1), two = Total(2);
    m_Handles->GetEconomy().AddAccountingEvent(1, ACCOUNT_WOOD_DELIVERED, 50);
    EXPECT_EQ(Total(1), one);
    EXPECT_GT(Total(2), two);
    // Player 9 has no account. The line must not clear or redirect the bypass already set, so a
    // second delivery still leaves player 1's total alone.
    Run("[AKTION=x552;1;9:kein Spieler]\n");
    m_Handles->GetEconomy().AddAccountingEvent(1, ACCOUNT_WOOD_DELIVERED, 50);
    EXPECT_EQ(Total(1), one) << "the bypass stays";
    m_Handles->GetEconomy().SetAccounting(nullptr);
}

TEST_F(LevelScriptPlacing, SiegeEnginesAreTakenApartAndTheScriptWaitsOnlyWhenAskedTo)
{
    // The rams stand assembled when made; taken apart at once, the waiting line goes on when
    // both report it; an order to set them up without the flag does not wait.
    CTriggerEngine* script = Run("[AKTION=x396;0;2;5504;AREA Furt;ramme:zwei Rammen]\n"
                                 "[AKTION=w415;ramme;1:sofort abbauen]\n[AKTION=x360;abgebaut;1:a]\n"
                                 "[AKTION=w416;ramme;0:aufbauen ohne Warten]\n[AKTION=x360;weiter;1:b]\n");
    ASSERT_NE(script, nullptr);
    // The helper below answers yes for an empty list, so the number of rams is made sure of first.
    ASSERT_EQ(m_Engine.FindHandlesByName("ramme").size(), 2u);
    // An answer of 0 or less counts as no, and a single no decides for all of them.
    auto AllAnswer = [this](int32_t message) {
        for (HID hid : m_Engine.FindHandlesByName("ramme"))
            if (m_Handles->GetHandle(hid, false)->SendMessage(CMessageBlock(message, {})) <= 0)
                return false;
        return true;
    };
    EXPECT_EQ(Var(*script, "abgebaut"), -12345) << "still standing";
    // The rams are asked after their tick and before the script's, so the script is judged by the
    // same state it sees itself. The limit of 100 turns a wait that never ends into a failed
    // check, not a hang.
    for (int32_t i = 0; i < 100 && Var(*script, "abgebaut") != 1; ++i) {
        Steps(1);
        const bool apart = AllAnswer(PMSG_SIEGEENGINE_IS_DISMANTLED);
        script->Tick(50);
        if (!apart) {
            EXPECT_NE(Var(*script, "abgebaut"), 1) << "not before both are taken apart";
        }
    }
    EXPECT_EQ(Var(*script, "abgebaut"), 1) << "the wait ends once both are taken apart";
    // Needs no further tick: with 0 as its last value the second waiting line is passed in the
    // very tick that ended the first wait.
    EXPECT_EQ(Var(*script, "weiter"), 1) << "no flag, no wait";
    // Gives the setting up time to begin; after that at least one ram must no longer report being
    // taken apart.
    Steps(20);
    EXPECT_FALSE(AllAnswer(PMSG_SIEGEENGINE_IS_DISMANTLED)) << "they are being set up";
}

TEST_F(LevelScriptPlacing, BoardingASiegeEngineOrGoingOnTheWallWaitsForTheArrival)
{
    Run("[AKTION=x396;0;1;5504;AREA Furt;ramme:eine Ramme]\n");
    // Boarding, leaving and going on the wall share flag 1 with the orders into buildings, so the
    // arrival can be played in the same way. Each row gets a fresh script, whose variable starts
    // out unset.
    for (const char* action : {"w402;trupp;ramme", "w403;trupp;ramme", "w420;trupp;ramme;AREA Furt"}) {
        SCOPED_TRACE(action);
        CTriggerEngine* script = Run(std::string("[AKTION=") + action + ":los]\n[AKTION=x360;da;1:da]\n");
        ASSERT_NE(script, nullptr);
        script->Tick(50);
        EXPECT_EQ(Var(*script, "da"), -12345);
        for (HID hid : m_Troop)
            m_Handles->Players().SetTriggerFlag(hid, 1, true);
        script->Tick(50);
        EXPECT_EQ(Var(*script, "da"), 1);
        Run("[AKTION=x191;trupp:halt]\n");
        Steps(1);
    }
}


// The siege orders and the target order by what they do: two pikemen (who may crew a ram;
// the demo soldier may not) board the ram and man it, leave it again, and go for a named unit.
TEST_F(LevelScriptPlacing, PikemenBoardTheRamLeaveItAndGoForTheirTarget)
{
    Run("[AKTION=x396;0;1;5504;AREA Furt;ramme:eine Ramme]\n[AKTION=x396;0;2;5104;AREA Furt;piken:zwei Piken]\n");
    const std::vector<HID> pikes = m_Engine.FindHandlesByName("piken");
    ASSERT_EQ(m_Engine.FindHandlesByName("ramme").size(), 1u);
    ASSERT_EQ(pikes.size(), 2u);
    // Counts the pikemen that carry the crew status, so it follows what they have become and not
    // where they stand.
    auto Aboard = [&] {
        int32_t n = 0;
        for (HID hid : pikes)
            n += (m_Handles->GetHandle(hid, false)->GetStatus() & STATUS_ISCREW) != 0;
        return n;
    };
    ASSERT_EQ(Aboard(), 0);
    Run("[AKTION=x402;piken;ramme:aufsitzen]\n");
    // Unlike the test before, this one lets the units really walk. It leaves the loop as soon as
    // both are aboard, and the limit only matters when they never get there.
    for (int32_t i = 0; i < 600 && Aboard() < 2; ++i)
        Steps(1);
    EXPECT_EQ(Aboard(), 2) << "both pikemen man the ram";

    Run("[AKTION=x403;piken;ramme:absitzen]\n");
    for (int32_t i = 0; i < 300 && Aboard() > 0; ++i)
        Steps(1);
    EXPECT_EQ(Aboard(), 0) << "both left the ram";

    // A soldier of their side's in the camp: from the ford they walk up to it.
    m_Engine.RegisterUnitName("ziel", m_Troop[0]);
    CHandle* target = m_Handles->GetHandle(m_Troop[0], false);
    CHandle* first = m_Handles->GetHandle(pikes[0], false);
    const Fixed before = first->GetDistanceToHandle(*target);
    // Makes sure that there is a way to go, as a target already close by would prove nothing.
    ASSERT_GT(before, IntToFixed(3));
    Run("[AKTION=x520;piken;ziel:ziel]\n");
    Fixed now = before;
    for (int32_t i = 0; i < 600 && now > IntToFixed(2); ++i) {
        Steps(1);
        now = first->GetDistanceToHandle(*target);
    }
    // Measured against the starting distance: from 40 cells away, anything below 20 passes. The
    // pikeman need not have reached its target.
    EXPECT_LT(now, before / 2) << "the pikeman went for its target";
}

// Enemies already going for each other let off once both sides make peace.
TEST_F(LevelScriptPlacing, SoldiersGoingForEachOtherLetOffWhenBothSidesMakePeace)
{
    const std::vector<HID> theirs = Soldiers(1, 2);
    ASSERT_EQ(theirs.size(), 2u);
    for (HID hid : theirs)
        m_Engine.RegisterUnitName("feinde", hid);
    // Both sides are set to chase and then put into the same area, one pair around its middle and
    // the other in rows from its corner, so that they meet at once.
    Run("[AKTION=x179;trupp;3:jagen]\n[AKTION=x179;feinde;3:jagen]\n"
        "[AKTION=x410;trupp;AREA Furt:hin]\n[AKTION=x412;feinde;AREA Furt:hin]\n");
    // Counts the units whose present target belongs to the other list. A unit that no longer
    // exists is skipped and so counts as having no target.
    auto Targets = [this](const std::vector<HID>& side, int32_t otherList) {
        int32_t n = 0;
        for (HID hid : side) {
            const CHandle* h = m_Handles->GetHandle(hid, false);
            const auto* attack = h ? dynamic_cast<const CPropertyAttack*>(h->GetProperty(PROPERTY_ATTACK)) : nullptr;
            n += attack && !IsNoHID(attack->GetTargetHID()) && HIDList(attack->GetTargetHID()) == otherList;
        }
        return n;
    };
    int32_t now = 1000;
    // The engine takes its time from this function. Moving the number on by one step before each
    // Tick lets the game run without waiting for real time.
    m_Engine.SetClock([&now] { return now; });
    auto Ticks = [&](int32_t n) {
        for (int32_t i = 0; i < n; ++i) {
            now += GAME_STEP_MS;
            m_Engine.Tick();
        }
    };
    // Ends at the first target taken by either side, so that peace comes early in the fight.
    for (int32_t i = 0; i < 100 && Targets(m_Troop, 1) + Targets(theirs, 0) == 0; ++i)
        Ticks(1);
    ASSERT_GT(Targets(m_Troop, 1) + Targets(theirs, 0), 0) << "the fight is on";
    // Each side holds its own view of the other, so peace takes two lines, one for each direction.
    Run("[AKTION=x30;0;1:wir]\n[AKTION=x30;1;0:sie]\n");
    Ticks(200);
    EXPECT_EQ(Targets(m_Troop, 1), 0);
    EXPECT_EQ(Targets(theirs, 0), 0);
}
} // namespace

namespace {

struct RelationRow {
    // Action lines put in front of the others in the same script, so they are either empty or end
    // with a line break.
    const char* relations;
    // "Ours" is the troop in list 0, "theirs" the soldiers of list 1.
    bool oursAttack, theirsAttack;
};

// Joins the fixture with the parameter interface, so each row gets a freshly loaded level and its
// own troop.
class LevelScriptRelations : public LevelScriptPlacing, public ::testing::WithParamInterface<RelationRow> {};

// Two soldiers of each side, ready to chase any enemy, set down together at the ford: who goes
// for whom follows the relations, each side's own view of the other.
TEST_P(LevelScriptRelations, SoldiersAtTheFordGoForTheOtherSideOnlyWhenTheyCountItAsEnemy)
{
    const std::vector<HID> theirs = Soldiers(1, 2);
    ASSERT_EQ(theirs.size(), 2u);
    for (HID hid : theirs)
        m_Engine.RegisterUnitName("feinde", hid);
    // The relations come first in the script, so they hold before anyone is set to chase or put
    // near an enemy.
    Run(std::string(GetParam().relations) +
        "[AKTION=x179;trupp;3:jagen]\n[AKTION=x179;feinde;3:jagen]\n"
        "[AKTION=x410;trupp;AREA Furt:hin]\n[AKTION=x412;feinde;AREA Furt:hin]\n");
    // Whether a unit of the side took a unit of the other list as its target.
    auto GoesFor = [this](const std::vector<HID>& side, int32_t otherList) {
        for (HID hid : side) {
            const CHandle* h = m_Handles->GetHandle(hid, false);
            const auto* attack = h ? dynamic_cast<const CPropertyAttack*>(h->GetProperty(PROPERTY_ATTACK)) : nullptr;
            if (attack && !IsNoHID(attack->GetTargetHID()) && HIDList(attack->GetTargetHID()) == otherList)
                return true;
        }
        return false;
    };
    // Once true these stay true, because a target taken early may be dropped or dead long before
    // the last tick.
    bool ours = false, others = false;
    int32_t now = 1000;
    m_Engine.SetClock([&now] { return now; });
    // Runs its full length even when both have attacked, as the rows that expect no attack need
    // the whole time to mean anything.
    for (int32_t i = 0; i < 300; ++i) {
        now += GAME_STEP_MS;
        m_Engine.Tick();
        ours = ours || GoesFor(m_Troop, 1);
        others = others || GoesFor(theirs, 0);
    }
    EXPECT_EQ(ours, GetParam().oursAttack);
    EXPECT_EQ(others, GetParam().theirsAttack);
}

// The first row changes nothing and so tests the relations the level starts with. In the last row
// both make peace, then action 31 takes back our side's view alone: we attack, and they do not
// pick us as targets. Its place after the two 30 lines matters, since the lines run in order.
INSTANTIATE_TEST_SUITE_P(
    Relations, LevelScriptRelations,
    ::testing::Values(RelationRow{"", true, true},
                      RelationRow{"[AKTION=x30;0;1:wir]\n[AKTION=x30;1;0:sie]\n", false, false},
                      // Only we call them friends: they come for us, we stay.
                      RelationRow{"[AKTION=x30;0;1:wir]\n", false, true},
                      RelationRow{"[AKTION=x32;0;1:wir]\n[AKTION=x32;1;0:sie]\n", false, false},
                      RelationRow{"[AKTION=x30;0;1:wir]\n[AKTION=x30;1;0:sie]\n[AKTION=x31;0;1:wieder]\n", true, false}));

} // namespace
