// Level scripts acting on the demo level: their conditions count the players' objects and
// resources, their actions give and take resources, create, name, remove and march units,
// show texts, decide the game, and wait for what they started.
#include "objects/HandleManagerWorld.h"
#include "LevelScriptFixture.h"

#include "game/GameChat.h"
#include "game/GameFeedback.h"
#include "game/Player.h"
#include "support/GameEngineProbe.h"
#include "world/ByteGrid.h"
#include "objects/Handle.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/MessageIds.h"
#include "objects/PlayerCommandIds.h"
#include "objects/ToolbarDefs.h"
#include "world/Area.h"
#include "script/ScriptParams.h"
#include "script/Trigger.h"
#include "script/TriggerEngine.h"
#include "support/NullObjectEffects.h"
#include "support/LogCapture.h"
#include "support/RecordingNetwork.h"
#include "support/HandleProbe.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>

namespace {

// Each row is turned into a trigger that sets its own variable to 1 when its condition holds, so a
// single pass over one script checks the whole table. The expected counts are read from the demo
// level first and the thresholds are built round them, which keeps the rows valid when the level
// holds a different number of soldiers.
TEST_F(LevelScriptActions, ConditionsCountTheGamesObjectsResourcesAndNamedUnits)
{
    const int32_t soldiers = CountObjects(*m_Handles, 0, kScriptSoldier);
    const int32_t inCamp = SoldiersInWestCamp(0);
    ASSERT_GT(soldiers, 2);
    ASSERT_GT(inCamp, 0);
    // Exactly 150 puts the resource rows on the boundary: condition 2 must hold for 150 and fail
    // for 151, while condition 12 must hold for 151.
    m_Engine.GetPlayer(0)->SetResource(0, 150);
    m_Engine.SetDifficultyLevel(2);
    const std::vector<HID> guards = Soldiers(0, 2);
    // Two units share the name, so the rows on named units are asked about a group of two, while
    // niemand stands for a name without carriers.
    for (HID hid : guards)
        m_Engine.RegisterUnitName("wache", hid);
    const std::string n = std::to_string(soldiers), k = std::to_string(inCamp);
    const struct {
        // Thresholds lie on the real count or one beside it, which tells strict comparisons from
        // inclusive ones. Condition 8 holds at soldiers - 1 and fails at soldiers, so it means
        // more than; condition 3 fails at inCamp + 1. In the row without the kind word, cutting
        // five letters turns Westlager into ager, where nothing is counted, and that matches the
        // wanted 0.
        std::string condition;
        bool holds;
    } rows[] = {
        {"2;0;150;0", true},
        {"2;0;151;0", false},
        {"12;0;151;0", true},
        {"2;9;0;0", true}, // an unknown player has nothing, and nothing is at least 0
        {"12;9;1;0", true},
        {"8;0;" + std::to_string(soldiers - 1) + ";5101", true},
        {"8;0;" + n + ";5101", false},
        {"7;0;" + std::to_string(soldiers + 1) + ";5101", true},
        {"10;1;0;5101", true},
        {"11;0;" + k + ";5101;AREA Westlager", true},
        {"3;0;" + std::to_string(inCamp + 1) + ";5101;AREA Westlager", false},
        {"13;0;" + std::to_string(inCamp - 1) + ";5101;AREA Westlager", true},
        {"11;0;0;5101;Westlager", true}, // without its kind word the name loses five letters
        {"14;0;1;5101;AREA Ostlager", true},
        {"22;2", true},
        {"22;1", false},
        {"21;wache", true},
        {"21;niemand", false},
        {"23;wache;1", true},
        {"24;wache;0", false},
        {"23;niemand;1", false},
        {"24;niemand;1", true},
        {"30;wache;1", true},
        {"28;niemand;5", false},
        {"30;niemand;-1", true},
        {"35;wache", false},
        {"36;wache", true},
        {"35;niemand", true},
        {"41;0;5101", true},
        {"41;5;5101", false},
        {"40;0;5101;" + n, true},
        {"15", false},
        {"99", false},
    };
    std::string text;
    // The row's index names its variable, so row 4 writes r4. A trigger whose condition fails
    // never writes, and the variable then reads as something other than 1.
    for (size_t i = 0; i < std::size(rows); ++i)
        text += Trigger(rows[i].condition, "[AKTION=x360;r" + std::to_string(i) + ";1:x]\n");
    CTriggerEngine* script = AddScript(text);
    ASSERT_NE(script, nullptr);
    script->Tick(50);
    for (size_t i = 0; i < std::size(rows); ++i)
        EXPECT_EQ(Var(*script, "r" + std::to_string(i)) == 1, rows[i].holds) << rows[i].condition;
}

// Here the number to compare with comes from a script variable instead of the condition's text.
// Both variables hold the exact counts, so 52 and 55 must hold on equality while 50, 51 and 53
// must fail. A variable that was never set, fehlt, does not satisfy 52 either.
TEST_F(LevelScriptActions, VariableConditionsCompareTheGamesCountsWithTheScriptsValues)
{
    const int32_t soldiers = CountObjects(*m_Handles, 0, kScriptSoldier);
    const int32_t inCamp = SoldiersInWestCamp(0);
    const struct {
        std::string condition;
        bool holds;
    } rows[] = {
        {"52;0;n;5101", true},  {"50;0;n;5101", false}, {"51;0;n;5101", false},
        {"52;0;fehlt;5101", false}, {"55;0;k;5101;AREA Westlager", true}, {"53;0;k;5101;AREA Westlager", false},
    };
    std::string text;
    for (size_t i = 0; i < std::size(rows); ++i)
        text += Trigger(rows[i].condition, "[AKTION=x360;r" + std::to_string(i) + ";1:x]\n");
    CTriggerEngine* script = AddScript(text);
    ASSERT_NE(script, nullptr);
    // The variables belong to the script, so they can be set only once it exists, and they must be
    // in place before Tick, which evaluates the conditions.
    script->SetVariable("n", soldiers);
    script->SetVariable("k", inCamp);
    script->Tick(50);
    for (size_t i = 0; i < std::size(rows); ++i)
        EXPECT_EQ(Var(*script, "r" + std::to_string(i)) == 1, rows[i].holds) << rows[i].condition;
}

TEST_F(LevelScriptActions, ResourcesAreGivenTakenAndSetForKnownPlayersOnly)
{
    const struct {
        const char* action;
        // The fields are not in the same order in all actions: 21 and 22 take player, amount,
        // resource, but 532 takes player, resource, value. From the starting 100, giving 40 leaves
        // 140, taking 50 leaves 50, and 532 replaces the amount with 77.
        int32_t player, resource, expected;
    } rows[] = {
        {"21;0;40;2", 0, 2, 140},  {"22;0;50;2", 0, 2, 50}, {"532;1;3;77", 1, 3, 77},
        {"21;9;40;2", 0, 2, 100}, // no such player
        {"22;0;5;9", 0, 2, 100},  // no such resource
    };
    for (const auto& row : rows) {
        // Both players start each row with 100 of all seven resources, so no row depends on the
        // one before. The two rows naming an unknown player or resource look at player 0's
        // resource 2, which must still be 100.
        for (int32_t p = 0; p < 2; ++p)
            for (int32_t r = 0; r < 7; ++r)
                m_Engine.GetPlayer(p)->SetResource(r, 100);
        CTriggerEngine* script = AddScript(Trigger("", std::string("[AKTION=x") + row.action + ":x]\n"));
        ASSERT_NE(script, nullptr);
        script->Tick(50);
        EXPECT_EQ(m_Engine.GetPlayer(row.player)->GetResource(row.resource), row.expected) << row.action;
    }
}

// Action 535 gives a type a button another type has: the button now stands for the new type's
// requirement under the id the action names, in both toolbars and in the message index; an
// unknown button message changes nothing.
TEST_F(LevelScriptActions, AToolbarButtonIsGivenToAnotherTypeWithItsOwnIdAndRequirement)
{
    CToolbarDefs& toolbar = m_Handles->GetEconomy().Toolbar();
    // The button starts out with id 5 and a requirement on 7201, both different from what the
    // action will set, so a change that did not happen would show. The nation requirement 7300 is
    // there to prove that it is dropped.
    toolbar.ReadText("GUID 7201\nBUTTONID 5\nBUTTONMSG 7010\nUPGRADE_MSG\nREQUIRED_GUID 7201\n"
                     "REQUIRED_GUID_NATION 7300\nSLOTID 12\nENDGUID\n");
    // The action's fields are the button message, the receiving type and the new button id. The
    // second action names message 7777, which no definition above has, and so 7102 must end up
    // without a toolbar.
    CTriggerEngine* script = AddScript(Trigger("", "[AKTION=x535;7010;7101;2:x]\n[AKTION=x535;7777;7102;3:x]\n"));
    ASSERT_NE(script, nullptr);
    script->Tick(50);
    // Id 2 comes from the action, and the requirement is now the receiving type 7101. The nation
    // list is empty, while the slot 12 and the two message flags are carried over from the
    // definition.
    const ButtonDef expected{2, 7010, UPGRADE_MSG | SLOTID_MSG, {7101}, {}, 12};
    // The whole record is compared byte by byte, so the unused entries of both requirement lists
    // have to be zero as well, not just the first one right.
    auto same = [&](const ButtonDef& b) { return std::memcmp(&b, &expected, sizeof b) == 0; };
    const std::vector<ButtonDef>* given = toolbar.GetToolbar(7101);
    ASSERT_NE(given, nullptr);
    ASSERT_EQ(given->size(), 1u);
    EXPECT_TRUE(same(given->front()));
    ButtonDef indexed;
    ASSERT_TRUE(toolbar.GetToolbarButton(7010, indexed));
    EXPECT_TRUE(same(indexed));
    ASSERT_NE(toolbar.GetToolbar(7201), nullptr);
    EXPECT_TRUE(same(toolbar.GetToolbar(7201)->front())) << "the record the index stands for";
    EXPECT_EQ(toolbar.GetToolbar(7102), nullptr);
}

TEST_F(LevelScriptActions, UnitsAreCreatedNamedRemovedAndKilled)
{
    // The later checks are written as differences from this count, because the level may already
    // hold soldiers of player 1.
    const int32_t before = CountObjects(*m_Handles, 1, kScriptSoldier);
    // Three unnamed soldiers and two named Boten make five; the third action names an area that
    // does not exist and must create nobody. The name is looked up below as boten, since the
    // script lower-cases its texts.
    CTriggerEngine* script = AddScript(Trigger("", "[AKTION=x3;1;3;5101;AREA Furt:drei]\n"
                                                   "[AKTION=x396;1;2;5101;AREA Furt;Boten:zwei mit Namen]\n"
                                                   "[AKTION=x3;1;3;5101;AREA Nirgendwo:keine]\n"));
    ASSERT_NE(script, nullptr);
    script->Tick(50);
    EXPECT_EQ(CountObjects(*m_Handles, 1, kScriptSoldier), before + 5);
    const std::vector<HID> boten = m_Engine.FindHandlesByName("boten");
    ASSERT_EQ(boten.size(), 2u);

    // A name of its own for one of them, then removed at once; the other is killed and dies.
    CTriggerEngine* second = AddScript(Trigger("", "[AKTION=x393;boten;alle:dazu]\n[AKTION=x394;boten;alle:weg]\n"));
    // Action 393 gives the carriers of boten the further name alle and 394 takes it off again,
    // both in the same pass. The units and their name boten must be untouched by that.
    ASSERT_NE(second, nullptr);
    // Only boten[0] carries this name, so action 194 below, aimed at erster, removes that one unit
    // and leaves boten[1] alive.
    m_Engine.RegisterUnitName("erster", boten[0]);
    second->Tick(50);
    EXPECT_TRUE(m_Engine.FindHandlesByName("alle").empty()) << "added, then taken off again";
    CTriggerEngine* third = AddScript(Trigger("", "[AKTION=x194;erster:weg]\n"));
    third->Tick(50);
    // The game runs two steps before the unit is looked up, which gives the removal time to
    // complete. The name boten must then lead to the survivor alone: a dead unit drops out of the
    // name lookup.
    Steps(2);
    EXPECT_EQ(m_Handles->GetHandle(boten[0], false), nullptr);
    EXPECT_EQ(m_Engine.FindHandlesByName("boten"), std::vector<HID>{boten[1]});
    EXPECT_EQ(CountObjects(*m_Handles, 1, kScriptSoldier), before + 4);

    // Objects in an area of the player removed; those of another player stay.
    CTriggerEngine* fourth = AddScript(Trigger("", "[AKTION=x6;0;5101;AREA Furt:keine des Spielers 0]\n"
                                                   "[AKTION=x6;1;5101;AREA Furt:alle von 1]\n"));
    // The action for player 0 must leave player 1's soldiers in the ford alone; the one for player
    // 1 takes the remaining four, from before + 4 back to before. This sum works only as long as
    // the level itself places no soldier of player 1 in that area.
    fourth->Tick(50);
    Steps(2);
    EXPECT_EQ(CountObjects(*m_Handles, 1, kScriptSoldier), before);
}

// A script gives named units a view sector and takes it away again; units of another name keep
// theirs, and a name nobody carries changes nothing.
TEST_F(LevelScriptActions, NamedUnitsWatchASectorUntilTheScriptTakesItAway)
{
    // Two units share one name and the third has another, so a row aimed at one name also shows
    // that the other name's unit is left alone.
    const std::vector<HID> s = Soldiers(0, 3);
    ASSERT_EQ(s.size(), 3u);
    m_Engine.RegisterUnitName("wache", s[0]);
    m_Engine.RegisterUnitName("wache", s[1]);
    m_Engine.RegisterUnitName("posten", s[2]);
    // The angle is read from the object's own field through the probe. The handle is looked up
    // anew on each call, so no pointer is kept between the script passes.
    auto cone = [&](HID hid) { return HandleProbe(*m_Handles->GetHandle(hid, false)).m_VisionConeAngle; };
    for (HID hid : s)
        ASSERT_EQ(cone(hid), -1) << "all round until a script says otherwise";
    const struct {
        // The rows build on one another, since the cones are not reset in between. The second row
        // changes only posten and still expects the 90 that the first gave to wache; moving or
        // removing a row therefore changes what the later ones must expect.
        const char* action;
        int32_t wache, posten;
    } rows[] = {
        {"x543;wache;90", 90, -1},
        {"x543;posten;0", 90, 0},
        {"x543;WACHE;120", 120, 0}, // the script reads its names lower-cased
        {"x544;wache", -1, 0},
        {"x543;niemand;45", -1, 0},
        {"x544;niemand", -1, 0},
        {"x543;posten;-1", -1, -1},
        {"x543;wache;2000000000", 2000000000, -1}, // kept as given; the drawing stops at a full turn
    };
    for (const auto& r : rows) {
        CTriggerEngine* script = AddScript(Trigger("", std::string("[AKTION=") + r.action + ":Kegel]\n"));
        ASSERT_NE(script, nullptr) << r.action;
        script->Tick(50);
        EXPECT_EQ(cone(s[0]), r.wache) << r.action;
        EXPECT_EQ(cone(s[1]), r.wache) << r.action;
        EXPECT_EQ(cone(s[2]), r.posten) << r.action;
    }
}

namespace {
// What scripts ask the world to show; in place while it lives.
class ScriptEffects : public CNullObjectEffects {
public:
    // Calls are recorded instead of drawn, in the order they arrive, and the test relies on that
    // order when it matches effects to units.
    void StartEffectAt(const std::string& file, const Vector3& world) override { placed.emplace_back(file, world); }
    void StartLinkedEffect(const std::string& file, HID object, int32_t, const Vector3& offset) override
    {
        linked.push_back({file, object, offset});
    }
    // One entry is kept per stopped effect, not per unit, so a unit that carries two effects
    // appears twice.
    void StopLinkedEffect(HID object, int32_t) override { stopped.push_back(object); }
    struct Linked {
        std::string file;
        HID object;
        Vector3 offset;
    };
    std::vector<Linked> linked;
    std::vector<std::pair<std::string, Vector3>> placed;
    std::vector<HID> stopped;
};
} // namespace

// A script lights an effect on each named unit, without time limit and at its offset, places
// one at an area's centre on the ground, and takes the units' effects away again; an effect
// outside the effects folder is refused.
TEST_F(LevelScriptActions, EffectsAreCarriedByNamedUnitsPlacedInAreasAndTakenAway)
{
    // Both recorders have to exist before the script runs: the first catches the effects it
    // starts, the second the message about the refused file.
    ScriptEffects effects;
    LogCapture log;
    // The first action creates and names the two units, and the following ones find them by that
    // name within the same pass. Feuer and Funken on two units make four linked effects; the path
    // leading out of the folder and the name nobody carries add none. Of the two placed effects
    // only the one in the existing area is started.
    CTriggerEngine* script = AddScript(Trigger("", "[AKTION=x396;1;2;5101;AREA Furt;fackeln:zwei]\n"
                                                   "[AKTION=x460;feuer.pef;fackeln;10;60;-5:Feuer]\n"
                                                   "[AKTION=x460;data/effects/Funken.pef;fackeln;0;0;0:Funken]\n"
                                                   "[AKTION=x460;../geheim.pef;fackeln;0;0;0:verboten]\n"
                                                   "[AKTION=x460;feuer.pef;niemand;0;0;0:keiner]\n"
                                                   "[AKTION=x461;rauch.pef;AREA Furt:Rauch]\n"
                                                   "[AKTION=x461;rauch.pef;AREA Nirgendwo:nirgends]\n"));
    ASSERT_NE(script, nullptr);
    script->Tick(50);
    const std::vector<HID> units = m_Engine.FindHandlesByName("fackeln");
    ASSERT_EQ(units.size(), 2u);
    ASSERT_EQ(effects.linked.size(), 4u);
    // An action serves all its units before the next action runs, so entries 0 and 1 are the fire
    // on both units and entries 2 and 3 the sparks. A bare file name gets the effects folder put
    // in front; a name that already has it is not given it twice.
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(effects.linked[i].file, "data/effects/feuer.pef");
        EXPECT_EQ(effects.linked[i].object, units[i]);
        EXPECT_EQ(effects.linked[i].offset, Vector3(10, 60, -5));
        EXPECT_EQ(effects.linked[2 + i].file, "data/effects/funken.pef") << "the script reads its texts lower-cased";
    }
    for (HID hid : units) {
        // Effect numbers count up on each unit separately: both units have 1 and 2, instead of
        // sharing the numbers 1 to 4.
        CHandle* unit = m_Handles->GetHandle(hid, false);
        ASSERT_NE(unit, nullptr);
        EXPECT_TRUE(unit->HasLinkedEffect(1) && unit->HasLinkedEffect(2)) << "linked until taken away";
    }
    EXPECT_TRUE(log.Contains("../geheim.pef")) << log.All();
    // The ford's centre cell, on the ground there.
    ASSERT_EQ(effects.placed.size(), 1u);
    EXPECT_EQ(effects.placed[0].first, "data/effects/rauch.pef");
    const SArea* ford = m_Engine.FindArea("Furt");
    ASSERT_NE(ford, nullptr);
    // Cells become world units by the tile size of their axis: 0 for x, 2 for z and 1 for the
    // height. The centre is a whole cell, because (left + right) / 2 is an integer division, so 60
    // and 69 would give 64.
    const float tile = float(m_Handles->GetTileSize(0));
    EXPECT_FLOAT_EQ(effects.placed[0].second.x, float((ford->left + ford->right) / 2) * tile);
    EXPECT_FLOAT_EQ(effects.placed[0].second.z, float((ford->top + ford->bottom) / 2) * float(m_Handles->GetTileSize(2)));
    // The terrain is asked in fixed-point cells, not in world units, and its answer is in height
    // steps that still need the scale of axis 1.
    CPoint3D centre(CPoint2D(IntToFixed((ford->left + ford->right) / 2), IntToFixed((ford->top + ford->bottom) / 2)), 0);
    EXPECT_FLOAT_EQ(effects.placed[0].second.y,
                    FixedToFloat(m_Engine.GetTerrainHeightAt(centre)) * float(m_Handles->GetTileSize(1)));

    CTriggerEngine* off = AddScript(Trigger("", "[AKTION=x462;fackeln:aus]\n"));
    ASSERT_NE(off, nullptr);
    off->Tick(50);
    // Two units with two effects each: one action 462 ends all the effects of a unit, not just the
    // first.
    EXPECT_EQ(effects.stopped.size(), 4u);
    for (HID hid : units)
        EXPECT_FALSE(m_Handles->GetHandle(hid, false)->HasLinkedEffect(1));
}

// The action letter decides the flow: w holds the run until the order is carried out, x goes
// straight on. Arrival is told by trigger flag 1 on each unit, which the test sets by hand instead
// of letting the soldiers walk.
TEST_F(LevelScriptActions, NamedUnitsMarchAndTheTriggerWaitsUntilTheyHaveArrived)
{
    const std::vector<HID> s = Soldiers(0, 2);
    for (HID hid : s) {
        m_Engine.RegisterUnitName("vorhut", hid);
        // The flag is set before the order on purpose. Were an old arrival left standing, the wait
        // would end on the next pass with nobody having moved, so the order has to clear it.
        m_Handles->Players().SetTriggerFlag(hid, 1, true);
    }
    CTriggerEngine* script =
        AddScript(Trigger("", "[AKTION=w153;vorhut;AREA Furt;AREA Ostlager:marsch]\n[AKTION=x360;da;1:angekommen]\n"));
    ASSERT_NE(script, nullptr);
    script->Tick(50);
    for (HID hid : s)
        EXPECT_FALSE(m_Handles->Players().HasTriggerFlag(hid, 1)) << "the order takes the arrival flag";
    EXPECT_TRUE(m_Network.posted.empty()) << "the script's order runs at once, as the game's own";
    ASSERT_EQ(script->GetTriggers().size(), 1u);
    // The waiting trigger stays in the script's list and is marked as running; it leaves the list
    // only when its last action is done.
    EXPECT_TRUE(script->GetTriggers()[0]->m_IsRunning);
    script->Tick(50);
    // -12345 is what the helper gives for a variable the script has not set, so this shows that
    // the second action has not run.
    EXPECT_EQ(Var(*script, "da"), -12345) << "still on the way";
    // One arrived: not yet; both: the wait ends, the flag is taken and the run goes on.
    m_Handles->Players().SetTriggerFlag(s[0], 1, true);
    script->Tick(50);
    EXPECT_EQ(Var(*script, "da"), -12345);
    m_Handles->Players().SetTriggerFlag(s[1], 1, true);
    // With both flags set, this one pass ends the wait, takes the flags back, runs the second
    // action and drops the finished trigger.
    script->Tick(50);
    EXPECT_EQ(Var(*script, "da"), 1);
    EXPECT_FALSE(m_Handles->Players().HasTriggerFlag(s[0], 1));
    EXPECT_TRUE(script->GetTriggers().empty());
}

TEST_F(LevelScriptActions, TheScriptDecidesWhoWinsAndWhoLoses)
{
    // Each action names the one player it decides for: 13 makes player 0 the winner and 4 makes
    // player 1 the loser. Both outcomes are set within the same pass.
    CTriggerEngine* script = AddScript(Trigger("", "[AKTION=x13;0:gewonnen]\n[AKTION=x4;1:verloren]\n"));
    ASSERT_NE(script, nullptr);
    script->Tick(50);
    EXPECT_EQ(m_Engine.GetPlayer(0)->GetGameEndStatus(), GAMEEND_WON);
    EXPECT_EQ(m_Engine.GetPlayer(1)->GetGameEndStatus(), GAMEEND_LOST);
}

TEST_F(LevelScriptActions, InfoMessagesQuestsAndRelationsFollowTheScript)
{
    // Scripts count main quests from 1 while the engine's slots start at 0, so quest 2 lands in
    // slot 1 and quest 1 in slot 0. Quest 11 lies outside the range and must be ignored.
    CTriggerEngine* script = AddScript(Trigger("", "[AKTION=x5;16000;0;4:Meldung]\n"
                                                   "[AKTION=x27;2;4711:Hauptaufgabe]\n[AKTION=x185;2:Zustand]\n"
                                                   "[AKTION=x27;11;4712:keine elfte]\n"
                                                   "[AKTION=x199;1:erste zurueck]\n"
                                                   "[AKTION=x30;0;1:Freund]\n"));
    ASSERT_NE(script, nullptr);
    script->Tick(50);
    ASSERT_EQ(m_Texts.shown.size(), 1u);
    // The script gives the display time in seconds and the text display receives milliseconds: 4
    // becomes 4000.
    EXPECT_EQ(m_Texts.shown[0], (std::vector<int32_t>{2, 16000, 0xFFFFFF, 4000}));
    EXPECT_EQ(m_Engine.GetMainQuest(1).TextID, 4711);
    EXPECT_EQ(m_Engine.GetMainQuest(1).Flag, 6);
    EXPECT_EQ(m_Engine.GetMainQuest(0).Flag, 1);
    // The eleventh quest must not be pushed into slot 9, the tenth, either; its text stays 0.
    EXPECT_EQ(m_Engine.GetMainQuest(9).TextID, 0);
    EXPECT_TRUE(m_Handles->GetFog().IsFriend(0, 1));
    EXPECT_FALSE(m_Handles->GetFog().IsFriend(1, 0)) << "only the first player's relation changes";
}

TEST_F(LevelScriptActions, ScriptValuesComeFromTheGamesCountsAndItsOwnChance)
{
    const int32_t soldiers = CountObjects(*m_Handles, 0, kScriptSoldier);
    const int32_t inCamp = SoldiersInWestCamp(0);
    // The expected draws are read ahead from the engine's table. The engine moves its index before
    // it reads, so the next two numbers are at index + 1 and index + 2; the table must have two
    // more entries after the current index.
    const int32_t index = m_Engine.GetRandomIndex();
    const auto& table = CGameEngine::GetRandomTable();
    const int32_t first = table[size_t(index + 1)], second = table[size_t(index + 2)];
    // Written first, visited last: it reads the switch the other trigger drew in the same pass.
    CTriggerEngine* script = AddScript(Trigger("17;wuerfel;" + std::to_string(first * 10 / 32767), "[AKTION=x360;ok;1:x]\n") +
                                       Trigger("", "[AKTION=x359;0;n;5101:zaehlen]\n"
                                                   "[AKTION=x513;5101;0;AREA Westlager;k:im Lager]\n"
                                                   "[AKTION=x513;5101;0;AREA Westlager;k:noch einmal]\n"
                                                   "[AKTION=x33;wuerfel;10:Zufall]\n"
                                                   "[AKTION=x180;uhr;1000;2000:Zufallszeit]\n"
                                                   "[AKTION=x25;quelle;800:x]\n[AKTION=x233;halb;50;quelle:x]\n"));
    ASSERT_NE(script, nullptr);
    script->Tick(50);
    EXPECT_EQ(Var(*script, "n"), soldiers);
    // Action 513 adds to its variable, so running it twice gives double the camp's count, whereas
    // n, counted once by 359, is the plain number.
    EXPECT_EQ(Var(*script, "k"), 2 * inCamp);
    // The timer halb is set to 50 percent of quelle, which the action just before put at 800.
    EXPECT_EQ(script->GetActionTimers()["halb"], 400);
    // The drawn number is scaled onto the span from 1000 to 2000: a 16384 would give 1000 +
    // 16384000 / 32767 = 1500.
    EXPECT_EQ(script->GetActionTimers()["uhr"], 1000 + second * 1000 / 32767);
    EXPECT_EQ(Var(*script, "ok"), 1) << "the random switch holds the first number drawn";
    // Exactly two numbers may be used up. Further draws by counting, timers or conditions would
    // shift all later chance in the game.
    EXPECT_EQ(m_Engine.GetRandomIndex(), index + 2);
}

TEST_F(LevelScriptActions, ScriptsWaitWhileTheSettingsHoldTheAIForItsDebugger)
{
    // The held state comes first, so the engine is left with the setting at 0. A held script
    // reports -1 from Tick and runs no action; otherwise Tick gives 0 and the variable is set in
    // the same pass.
    for (const int32_t setting : {1, 0}) {
        GameEngineProbe(m_Engine).m_KIStartState = setting;
        CTriggerEngine* script = AddScript(Trigger("", "[AKTION=x360;lief;1:x]\n"));
        ASSERT_NE(script, nullptr);
        EXPECT_EQ(script->IsKiPaused(), setting != 0);
        EXPECT_EQ(script->Tick(50), setting != 0 ? -1 : 0);
        EXPECT_EQ(Var(*script, "lief"), setting != 0 ? -12345 : 1);
    }
}

TEST_F(LevelScriptActions, ADialogueScriptStartsOnlyFromABareNameBesideTheLevelScript)
{
    // The file really exists beside the level script, so the rows with a path or a drive fail
    // because of the form of their name and not for want of a file. Only fehlt has no file at all.
    ASSERT_TRUE(m_Folder.Write("levelscripts/intro.abl", Trigger("", "[AKTION=x10:bleibt]\n")));
    const struct {
        const char* name;
        bool starts;
    } rows[] = {{"intro", true}, {"../intro", false}, {"sub/intro", false}, {"c:intro", false}, {"fehlt", false}};
    for (const auto& row : rows) {
        // The dialogue started by the first row would otherwise still be running and make the
        // refused names look accepted.
        m_Engine.StopDialogTrigger();
        CTriggerEngine* script = AddScript(Trigger("", std::string("[AKTION=x39;") + row.name + ":Dialog]\n"
                                                                                            "[AKTION=x360;weiter;1:x]\n"));
        ASSERT_NE(script, nullptr);
        // Whether the dialogue starts or is refused, the script goes on only at the following
        // pass; a refused name must not hang the script for good.
        script->Tick(50);
        EXPECT_EQ(m_Engine.IsDialogTriggerRunning(), row.starts) << row.name;
        // The wait ends at the next pass, and the run goes on.
        EXPECT_EQ(Var(*script, "weiter"), -12345) << row.name;
        script->Tick(50);
        EXPECT_EQ(Var(*script, "weiter"), 1) << row.name;
    }
}

TEST_F(LevelScriptActions, VariablesGoToThePlayersProfileAndComeBackInTheNextLevel)
{
    ProfileValues profile;
    m_Engine.SetFrontEnd(&profile);
    // Gold is written with a capital and saved as gold, which works because the script lower-cases
    // names. The two actions with an empty name must put nothing into the profile, whose map is
    // compared whole.
    CTriggerEngine* first = AddScript(Trigger("", "[AKTION=x360;Gold;7:x]\n[AKTION=x382;gold:sichern]\n"
                                                  "[AKTION=x382;;:ohne Namen]\n[AKTION=x383;;:ohne Namen]\n"));
    ASSERT_NE(first, nullptr);
    first->Tick(50);
    EXPECT_EQ(profile.values, (std::map<std::string, int32_t>{{"gold", 7}}));
    EXPECT_EQ(Var(*first, ""), 0) << "the empty name is only made a variable";
    // The second script stands for the next level: it has no variables of its own, so the 7 can
    // come only from the profile. A name the profile does not know becomes 0, not the unset value.
    CTriggerEngine* next = AddScript(Trigger("", "[AKTION=x383;gold:holen]\n[AKTION=x383;silber:fehlt]\n"));
    next->Tick(50);
    EXPECT_EQ(Var(*next, "gold"), 7);
    EXPECT_EQ(Var(*next, "silber"), 0);
    // The profile is a local of this test, while the engine belongs to the fixture and lives on,
    // so the pointer has to be taken back before the test returns.
    m_Engine.SetFrontEnd(nullptr);
}

TEST_F(LevelScriptActions, ATrainLeavingBackwardsInTheMostFlagsGameFetchesSupplyForThreeMinutes)
{
    // An ordinary soldier serves as the train, because the call is given the object directly and
    // the rows vary just the game type and the direction.
    CHandle* train = m_Handles->GetHandle(Soldiers(0, 1).at(0), false);
    ASSERT_NE(train, nullptr);
    const struct {
        int32_t gameType;
        bool forward;
        bool counts;
    } rows[] = {{4, false, true}, {4, true, false}, {3, false, false}, {-1, false, false}};
    for (const auto& row : rows) {
        // The countdown of the row before is removed, or the 180 seconds of the first row would be
        // found again by the rows that expect none.
        m_Engine.RemoveCountDown(1);
        m_Engine.SetGameType(row.gameType);
        m_Engine.OnTrainLeftMap(train, row.forward);
        EXPECT_EQ(m_Engine.GetCountDownTime(1), row.counts ? 180 : 0) << row.gameType << row.forward;
        EXPECT_EQ(m_Engine.GetInfoFrames().count(16000), row.counts ? 1u : 0u) << row.gameType << row.forward;
    }
    m_Engine.StartHoldCountDown(nullptr, 0);
}

} // namespace

TEST_F(LevelScriptActions, FadesCoverAndUncoverTheScreenAndWaitTheirTime)
{
    ScreenFades screen;
    m_Engine.SetFrontEnd(&screen);
    const struct {
        // The fade list holds the duration and then 1 for covering or 0 for uncovering. The ticks
        // are the passes needed after the first: 1000 ms at 50 ms a pass make 20, and 25 ms still
        // take one whole pass. The x form starts the same fade and does not wait.
        const char* action;
        std::vector<int32_t> fade;
        int32_t ticks;
    } rows[] = {
        {"w145;25", {25, 1}, 1},
        {"w146;1000", {1000, 0}, 20},
        {"x145;1000", {1000, 1}, 0},
    };
    for (const auto& row : rows) {
        screen.fades.clear();
        CTriggerEngine* script = AddScript(Trigger("", std::string("[AKTION=") + row.action + ":f]\n[AKTION=x360;fertig;1:b]\n"));
        ASSERT_NE(script, nullptr) << row.action;
        int32_t ticks = 0;
        // The first Tick starts the fade and is not counted; each further one adds to ticks until
        // the second action has run. The limit of 100 ends the loop if the wait never does.
        for (script->Tick(50); Var(*script, "fertig") != 1 && ticks < 100; ++ticks)
            script->Tick(50);
        // Exactly one fade is expected, even after twenty passes: waiting must not start it again.
        ASSERT_EQ(screen.fades.size(), 1u) << row.action;
        EXPECT_EQ(screen.fades[0], row.fade) << row.action;
        EXPECT_EQ(ticks, row.ticks) << row.action;
    }
    m_Engine.SetFrontEnd(nullptr);
}

TEST_F(LevelScriptActions, SoundsAndAnAmbientSoundOfTheWholeMapAreStarted)
{
    RecordingLevelServices services;
    m_Engine.SetLevelServices(&services);
    // The level's own ambient sounds are cleared first, so that the list can be compared whole
    // with the one the script adds.
    GameEngineProbe(m_Engine).m_GlobalAmbientList.clear();
    LogCapture log;
    CTriggerEngine* script = AddScript(Trigger("", "[AKTION=x551;Wind:Wind]\n[AKTION=x507;2030:a]\n[AKTION=x540;2031:b]\n"));
    ASSERT_NE(script, nullptr);
    script->Tick(50);
    // Both actions end in the same sound call and differ in the second number: 68 for action 507
    // and 34 for 540.
    EXPECT_EQ(m_Texts.sounds, (std::vector<std::vector<int32_t>>{{2030, 68}, {2031, 34}}));
    EXPECT_EQ(services.ambients, (std::vector<std::string>{"wind"}));
    EXPECT_EQ(GameEngineProbe(m_Engine).m_GlobalAmbientList, (std::list<std::string>{"wind"}));
    EXPECT_TRUE(log.Contains("Starte Ambient wind"));
    // The services object is a local, so the engine must let go of it before the test ends.
    m_Engine.SetLevelServices(nullptr);
}

TEST_F(LevelScriptActions, AMapSignalRingsAtTheAreasCentreInThePlayersColour)
{
    // This is a reference to the live list, not a copy, so the signal added by the script shows up
    // in it; the old size is kept apart for comparison.
    const auto& signals = m_Handles->GetEconomy().GetMapSignals();
    const size_t before = signals.size();
    CTriggerEngine* script = AddScript(Trigger("", "[AKTION=x7;9;AREA Furt:kein Spieler]\n[AKTION=x7;1;AREA nirgends:kein Gebiet]\n"
                                                   "[AKTION=x7;1;AREA Furt:Signal]\n"));
    ASSERT_NE(script, nullptr);
    script->Tick(50);
    // Of the three actions only the last has both a known player and a known area. The single new
    // entry, and the single sound event below, show that the other two did nothing at all.
    ASSERT_EQ(signals.size(), before + 1);
    EXPECT_EQ(signals.back().x, 64);
    EXPECT_EQ(signals.back().z, 64);
    EXPECT_EQ(signals.back().colour, PlayerColourOf(m_Engine, 1));
    EXPECT_EQ(m_Texts.events, (std::vector<std::string>{"SFX_SIGNAL"}));
}

TEST_F(LevelScriptActions, AnUndiscoveredAreaIsForgottenByThatPlayerOnly)
{
    const SArea* ford = m_Engine.FindArea("Furt");
    ASSERT_NE(ford, nullptr);
    // With the whole map explored, a cell starts with all eight player bits set, 0xFF. Forgetting
    // it for player 1 clears bit 1 and leaves 0xFD.
    m_Handles->World().ExploreWholeMap();
    const CByteGrid& discovered = *m_Handles->World().GetFOGDiscovered();
    CTriggerEngine* script = AddScript(Trigger("", "[AKTION=x372;1;AREA Furt:vergessen]\n[AKTION=x372;8;AREA Furt:kein Spieler]\n"
                                                   "[AKTION=x372;2;AREA nirgends:kein Gebiet]\n"));
    ASSERT_NE(script, nullptr);
    script->Tick(50);
    const struct {
        const char* what;
        int32_t x, z;
        uint8_t bits;
    } rows[] = {
        {"top left corner", ford->left, ford->top, 0xFD},
        {"bottom right corner", ford->right, ford->bottom, 0xFD},
        {"left of the area", ford->left - 1, ford->top, 0xFF},
        {"below the area", ford->left, ford->bottom + 1, 0xFF},
    };
    for (const auto& row : rows)
        EXPECT_EQ(discovered.Get(row.x, row.z), row.bits) << row.what;
}

TEST_F(LevelScriptActions, SiegeEnginesAnswerWhetherTheyAreAssembledOrTakenApart)
{
    const std::vector<HID> s = Soldiers(0, 1);
    ASSERT_EQ(s.size(), 1u);
    CTriggerEngine* script = AddScript(Trigger("", "[AKTION=x396;0;2;5504;AREA Furt;ramme:zwei Rammen]\n"));
    ASSERT_NE(script, nullptr);
    script->Tick(50);
    const std::vector<HID> rams = m_Engine.FindHandlesByName("ramme");
    ASSERT_EQ(rams.size(), 2u);
    // A soldier is added to one ram's name to show that a name is answered for all its carriers
    // together: one that is no siege engine makes both answers 0.
    m_Engine.RegisterUnitName("gemischt", rams[0]);
    m_Engine.RegisterUnitName("gemischt", s[0]);
    m_Engine.RegisterUnitName("soldat", s[0]);
    const auto ask = [&](int32_t question, const std::string& name) {
        // The question is a list of words: its number, the count of words that follow, the length
        // of the name and its letters. For ramme that is 2700, 6, 5 and five letters. The answer
        // is written over word 2, where the length stood, so the block is built anew for each
        // question.
        FlowBlock block{question, 1 + int32_t(name.size()), int32_t(name.size())};
        for (char c : name)
            block.push_back(c);
        CFlowMsgHandler handler(&m_Engine, 0);
        handler.Query(block);
        return CFlowMsgHandler::Word(block, 2);
    };
    const auto takeApart = [&](HID ram) {
        // No game step runs between this message and the next question, so the change has to be
        // complete when SendMessage returns.
        m_Handles->GetHandle(ram, false)->SendMessage(CMessageBlock(PMSG_SIEGEENGINE_DISMANTLE_AT_ONCE, {}));
    };
    const struct {
        const char* what;
        // This is a running total and not a number for the row alone. Rams are never put together
        // again, so the rows must be ordered with this value rising.
        int32_t apart;  // rams taken apart before asking
        const char* name;
        int32_t assembled, dismantled;
    } rows[] = {
        {"both rams stand assembled", 0, "ramme", 1, 0},
        {"a soldier is no siege engine", 0, "soldat", 0, 0},
        {"a name carried by a soldier too", 0, "gemischt", 0, 0},
        {"a name nobody carries", 0, "niemand", 0, 0},
        {"one ram taken apart", 1, "ramme", 0, 0},
        {"both taken apart", 2, "ramme", 0, 1},
    };
    int32_t apart = 0;
    for (const auto& r : rows) {
        for (; apart < r.apart; ++apart)
            takeApart(rams[size_t(apart)]);
        // The two questions are not opposites. With one ram of two taken apart neither holds,
        // since each asks for all the carriers to be in that state.
        EXPECT_EQ(ask(2700, r.name), r.assembled) << r.what;
        EXPECT_EQ(ask(2800, r.name), r.dismantled) << r.what;
    }
}

TEST_F(LevelScriptActions, ToolbarSwitchesGoToThePlayersGuiAsTheirSections)
{
    // Each section is switched off and then on again: 466 and 465 for 0x100, 468 and 467 for 0x40.
    // All four reach the GUI as message 465 and differ only in the section and in the last word, 0
    // or 1.
    CTriggerEngine* script = AddScript(Trigger("", "[AKTION=x466:a]\n[AKTION=x465:b]\n[AKTION=x468:c]\n[AKTION=x467:d]\n"));
    ASSERT_NE(script, nullptr);
    script->Tick(50);
    EXPECT_EQ(m_Texts.toolbar, (std::vector<std::vector<int32_t>>{
                                   {465, 2, 0x100, 0}, {465, 2, 0x100, 1}, {465, 2, 0x40, 0}, {465, 2, 0x40, 1}}));
}

// A watcher alone on open ground with soldiers placed round it by cells; its sight range is
// read from its type, so the rows hold whatever the demo data gives it.
class LevelScriptSight : public LevelScriptActions {
protected:
    // A soldier of the list dx, dz cells from the spot; null when it could not stand exactly
    // there (the game moves a new object off blocked ground).
    CHandle* Place(int32_t list, int32_t dx, int32_t dz)
    {
        CreateHandleRequest request;
        request.flags = CREATE_VALID | CREATE_HAS_POSITION | CREATE_LIST_CHOSEN;
        request.guid = kScriptSoldier;
        request.handleList = list;
        // The half cell puts the soldier in the middle of its cell: cell 44 becomes 44.5 tiles,
        // clear of the border to the next one.
        request.position = Vector3(float(m_Handles->GetTileSize(0)) * (float(m_X + dx) + 0.5f), 0.0f,
                                   float(m_Handles->GetTileSize(2)) * (float(m_Z + dz) + 0.5f));
        CHandle* made = m_Handles->CreateHandle(request, "");
        // An object moved elsewhere is killed again before null is returned, as a soldier standing
        // in an unexpected cell would spoil the counts.
        if (made && (made->GetRasterPos().x != m_X + dx || made->GetRasterPos().y != m_Z + dz)) {
            m_Handles->KillHandle(made->GetHID());
            return nullptr;
        }
        return made;
    }
    // No other soldier within the reach of the rows.
    bool Quiet(int32_t reach)
    {
        std::vector<HID> all = Soldiers(0, 1000);
        for (HID hid : Soldiers(1, 1000))
            all.push_back(hid);
        for (HID hid : all) {
            const RasterPos& c = m_Handles->GetHandle(hid, false)->GetRasterPos();
            // The distance is the sum over both axes. A soldier 10 and 25 cells off counts as 35
            // and rules the spot out at a reach of 40; one 25 and 25 cells off counts as 50 and
            // does not.
            if (std::abs(c.x - m_X) + std::abs(c.y - m_Z) <= reach)
                return false;
        }
        return true;
    }
    // The spot being tried, in cells. Place and Quiet both measure from it, so it has to be set
    // before either is called.
    int32_t m_X = 0, m_Z = 0;
};

TEST_F(LevelScriptSight, AUnitCountsTheTargetsInItsSightAndSeesThemOnlyInsideItsCone)
{
    // Open ground on the west bank; the first spot where every soldier stands where it is put.
    CHandle* watcher = nullptr;
    int32_t far = 0;
    for (const auto& [x, z] : {std::pair{44, 24}, {40, 40}, {44, 90}, {24, 24}, {36, 100}}) {
        m_X = x;
        m_Z = z;
        if (!Quiet(40))
            continue;
        std::vector<CHandle*> made;
        watcher = Place(0, 0, 0);
        if (watcher) {
            // Sight value 18 counts quarter cells.
            far = watcher->GetValues().GetCurrent(18) / 4 + 3;
            // Two soldiers of its own stand beside the watcher and one out of sight; one enemy
            // stands two cells east and another out of sight in the west. Place gives null for one
            // that did not fit, and a single null makes the spot unusable.
            made = {watcher, Place(0, 1, 0), Place(0, 0, -1), Place(0, far, 0), Place(1, 2, 0), Place(1, -far, 0)};
        }
        if (watcher && std::find(made.begin(), made.end(), nullptr) == made.end())
            break;
        for (CHandle* h : made)
            if (h)
                m_Handles->KillHandle(h->GetHID());
        // The killed soldiers have to be gone before the next spot is tried, or they would still
        // be found by Quiet and by the count. The watcher is then reset, so that running out of
        // spots is noticed after the loop.
        m_Handles->ProcessKillList();
        watcher = nullptr;
    }
    ASSERT_NE(watcher, nullptr) << "no open ground for the rows";
    // At least 6 means a sight of three cells or more, enough to reach the enemy two cells away.
    ASSERT_GE(far, 6);
    m_Engine.RegisterUnitName("waechter", watcher->GetHID());
    watcher->SetDirection(0); // towards +x, where the enemy stands

    // Target 1 is every soldier; the count takes the watcher's own list and the watcher itself.
    const struct {
        // Condition 32 takes name, number and target: the watcher and the two beside it make 3, so
        // 3 holds and 4 fails. Condition 56 takes name, target, list and cone; a cone of 0 sees
        // nobody, not even an enemy straight ahead. An unknown name or target counts as -1, which
        // fails even against 0.
        std::string condition;
        bool holds;
    } rows[] = {
        {"32;waechter;3;1", true},
        {"32;waechter;4;1", false},
        {"32;niemand;0;1", false},   // no unit: -1
        {"32;waechter;0;999", false}, // no such target: -1
        {"56;waechter;1;1;90", true},
        {"56;waechter;1;1;0", false},
        {"56;waechter;1;2;360", false}, // nobody of list 2 stands there
        {"56;waechter;999;1;360", false},
        {"56;niemand;1;1;360", false},
        {"56;waechter;1;0;360", true},  // its own soldiers beside it
    };
    std::string text;
    for (size_t i = 0; i < std::size(rows); ++i)
        text += Trigger(rows[i].condition, "[AKTION=x360;r" + std::to_string(i) + ";1:x]\n");
    CTriggerEngine* script = AddScript(text);
    ASSERT_NE(script, nullptr);
    script->Tick(50);
    for (size_t i = 0; i < std::size(rows); ++i)
        EXPECT_EQ(Var(*script, "r" + std::to_string(i)) == 1, rows[i].holds) << rows[i].condition;

    // Turned away, the enemy two cells east is behind it; the one beyond its sight never counts.
    const struct {
        // The enemy lies at 0 degrees and is seen when the turn away from it is less than half the
        // cone. With 90 degrees the half is 45, so facing 44 sees it and facing 45 does not;
        // facing 90 needs more than 180, which is why 182 succeeds.
        int32_t facing, cone, sees;
    } turns[] = {{0, 90, 1}, {180, 90, 0}, {170, 360, 1}, {90, 180, 0}, {90, 182, 1}, {45, 90, 0}, {44, 90, 1}};
    for (const auto& t : turns) {
        watcher->SetDirection(IntToFixed(t.facing));
        // The question is put directly to the handler, without a script for each turn. The words
        // after the second are the name's length 8, its letters, target 1, list 1 and the cone.
        FlowBlock block{2600, 0, 8, 'w', 'a', 'e', 'c', 'h', 't', 'e', 'r', 1, 1, t.cone};
        // The count leaves out the question number and itself: the block has 14 words, so 12 is
        // entered.
        block[1] = int32_t(block.size() - 2);
        CFlowMsgHandler handler(&m_Engine, 0);
        handler.Query(block);
        EXPECT_EQ(CFlowMsgHandler::Word(block, 2), t.sees) << "facing " << t.facing << " cone " << t.cone;
    }
}
