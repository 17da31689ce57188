// Level-script actions on a player as a whole, on the demo level: its fight mode, hit factor,
// production, colour and its AI engine's data; players and lists that do not
// exist change nothing.
#include "LevelScriptFixture.h"

#include "game/Player.h"
#include "game/ProductionQueue.h"
#include "objects/Handle.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/PlayerFactors.h"
#include "script/Trigger.h"
#include "script/TriggerEngine.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace {

class LevelScriptPlayerState : public LevelScriptActions {
protected:
    void Run(const std::string& actions)
    {
        CTriggerEngine* script = AddScript(Trigger("", actions));
        ASSERT_NE(script, nullptr);
        script->Tick(50);
    }
};

TEST_F(LevelScriptPlayerState, TheFightModeAndHitFactorOfAPlayerFollowTheScript)
{
    LogCapture log;
    const struct {
        const char* actions;
        int32_t fightMode, hitFactor;
        bool warns;
    } rows[] = {
        {"[AKTION=x203;1;2:Modus 2]\n", 2, 100, false},
        {"[AKTION=x203;1;4:kein Modus]\n", 0, 100, true},
        {"[AKTION=x203;9;2:keine Liste]\n", 0, 100, false},
        {"[AKTION=x342;1:Trefferfaktor 0]\n", 0, 0, false},
        {"[AKTION=x342;1:weg]\n[AKTION=x343;1:wieder]\n", 0, 100 + 15 * 2, false},
        {"[AKTION=x342;1:weg]\n[AKTION=x343;9:kein Spieler]\n", 0, 0, false},
    };
    for (const auto& row : rows) {
        log.Clear();
        m_Handles->SetPlayerFightMode(1, 0);
        m_Handles->SetHitFactor(1, 100);
        m_Engine.GetPlayer(1)->SetHandicap(2);
        Run(row.actions);
        EXPECT_EQ(m_Handles->GetPlayerFightMode(1), row.fightMode) << row.actions;
        EXPECT_EQ(m_Handles->PlayerFactors().GetHitFactor(1), row.hitFactor) << row.actions;
        EXPECT_EQ(log.Contains("falschen AttackMode 4"), row.warns) << row.actions;
    }
}

TEST_F(LevelScriptPlayerState, APlayerTakesAnothersColourAndNamedUnitsAreRecoloured)
{
    const int32_t colour1 = m_Engine.GetPlayer(1)->GetColor();
    ASSERT_NE(m_Engine.GetPlayer(0)->GetColor(), colour1);
    const std::vector<HID> guards = Soldiers(0, 2);
    for (HID hid : guards)
        m_Engine.RegisterUnitName("wache", hid);
    Run("[AKTION=x542;wache;1:Wachen in Blau]\n");
    for (HID hid : guards)
        EXPECT_EQ(m_Handles->GetHandle(hid, false)->GetColorID(), colour1);
    const HID other = Soldiers(0, 3).back();
    EXPECT_NE(m_Handles->GetHandle(other, false)->GetColorID(), colour1) << "only the named units";
    Run("[AKTION=x541;0;1:Farbe von Spieler 1]\n");
    EXPECT_EQ(m_Engine.GetPlayer(0)->GetColor(), colour1);
    EXPECT_EQ(m_Handles->GetHandle(other, false)->GetColorID(), colour1) << "every object of the list";
    Run("[AKTION=x541;0;9:kein Spieler]\n");
    EXPECT_EQ(m_Engine.GetPlayer(0)->GetColor(), colour1);
}

TEST_F(LevelScriptPlayerState, ClearingAPlayersProductionEmptiesItsQueueAndWaitsFiveSeconds)
{
    CProductionQueue& queue = m_Handles->GetEconomy().ProductionQueue();
    queue.Add(kScriptSoldier, 0);
    queue.Add(kScriptSoldier, 1);
    ASSERT_FALSE(queue.GetQueue(0).empty());
    CTriggerEngine* script = AddScript(Trigger("", "[AKTION=x471;0:leeren]\n[AKTION=x360;weiter;1:danach]\n"));
    ASSERT_NE(script, nullptr);
    script->Tick(50);
    EXPECT_TRUE(queue.GetQueue(0).empty());
    EXPECT_FALSE(queue.GetQueue(1).empty()) << "only that player's";
    EXPECT_EQ(Var(*script, "weiter"), -12345) << "the trigger waits";
    for (int i = 0; i < 99; ++i)
        script->Tick(50);
    EXPECT_EQ(Var(*script, "weiter"), -12345) << "not before five seconds";
    script->Tick(50);
    script->Tick(50);
    EXPECT_EQ(Var(*script, "weiter"), 1);
}

} // namespace
