// The console's "KI" group: starting modules by number, the status and module lists, the
// parameter text of runmodule and the refusals of a wrong player.
#include "ai/KITestModules.h"
#include "input/KICommandGroup.h"

#include <gtest/gtest.h>

namespace {

struct KIConsole {
    KIConsole()
    {
        world.Add("module 12 Loop\nloop:\njmp loop\n");
        world.Add("module 7 Idle\nloop:\njmp loop\n");
    }
    std::string Run(const std::string& line) { return group.ParseCall(line); }
    KIWorld world;
    CKICommandGroup group{"KI", &world.control};
};

TEST(KICommands, ModuleParameterText)
{
    struct Case {
        const char* text;
        std::vector<int32_t> params;
    } const cases[] = {
        {"1,2,3", {3, 1, 2, 3}},
        {"", {0}},
        {"42", {1, 42}},
        {" -5, 6", {2, -5, 6}},
        {",9", {1, 0}},      // a leading comma ends the list after its empty piece
        {"4,,8", {2, 4, 0}},  // so does an empty piece in the middle
        {"x,3", {2, 0, 3}},  // a piece without a number counts 0
    };
    for (const Case& c : cases)
        EXPECT_EQ(CKICommandGroup::ParseModuleParams(c.text), c.params) << c.text;
}

TEST(KICommands, StartsModulesAndReportsTheResult)
{
    KIConsole ki;
    struct Case {
        const char* line;
        const char* answer;
    } const cases[] = {
        {"startmodule(0, 12)", "Modul gestartet\n"},
        {"startmodule(0, 99)", "Modul konnte nicht gestartet werden.\n"},  // no such template
        {"startmodule(3, 12)", "Modul konnte nicht gestartet werden.\n"},  // player 3 has no engine
        {"runmodule(0, 7, \"1,2,3\")", "Modul gestartet\n"},
        {"runmodule(0, 7, \"\")", "Modul gestartet\n"},
        {"runmodule(5, 7, \"1\")", "Modul konnte nicht gestartet werden.\n"},
        {"runmodule(0, 7)", "Fehler in der Parameterliste! Die Parameterliste des Befehls lautet:\n"
                            "runmodule(int PlayerID, int ModuleID, String Paramters)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ki.Run(c.line), c.answer) << c.line;
    // Three modules run for player 0 now, in the order they started.
    const CKIEngine& engine = *ki.world.engine;
    EXPECT_EQ(engine.GetHandleIds().size(), 3u);
}

TEST(KICommands, ListsTemplatesEnginesAndRunningModules)
{
    KIConsole ki;
    EXPECT_EQ(ki.Run("showstatus"), "Spieler 0: KI gestartet\n");
    ki.world.control.CreateEngine(5);
    EXPECT_EQ(ki.Run("ShowStatus"), "Spieler 0: KI gestartet\nSpieler 5: KI gestartet\n");

    const std::string list = ki.Run("listmodules");
    EXPECT_EQ(list.rfind("Modul-Liste:\n", 0), 0u) << list;
    EXPECT_NE(list.find("        12 : Loop\n"), std::string::npos) << list;
    EXPECT_NE(list.find("         7 : Idle\n"), std::string::npos) << list;
    EXPECT_EQ(list.size(), std::string("Modul-Liste:\n").size() + 2 * std::string("        12 : Loop\n").size());

    EXPECT_EQ(ki.Run("listRunningModules(8)"), "falsche PlayerID");
    EXPECT_EQ(ki.Run("listRunningModules(-1)"), "falsche PlayerID");
    EXPECT_EQ(ki.Run("listRunningModules(2)"), "f\xFCr den Spieler l\xE4uft keine KI");
    EXPECT_EQ(ki.Run("listRunningModules(0)"), "Modul-Liste f\xFCr Spieler 0:\n");
    ki.Run("startmodule(0, 12)");
    ki.Run("startmodule(0, 7)");
    // The engine's table order (its run order, newest first), each with its handle id.
    EXPECT_EQ(ki.Run("listRunningModules(0)"), "Modul-Liste f\xFCr Spieler 0:\n         1 : Idle\n         0 : Loop\n");
}

TEST(KICommands, NoEngineGivesAnEmptyStatus)
{
    CKIControl control(nullptr);
    CKICommandGroup group("KI", &control);
    EXPECT_EQ(group.ParseCall("showstatus"), "");
}

TEST(KICommands, PauseSetsTheStateUnchecked)
{
    KIConsole ki;
    for (int32_t state : {2, 1, 0, 17, -3}) {
        EXPECT_EQ(ki.Run("pauseki(" + std::to_string(state) + ")"), "Ok");
        EXPECT_EQ(ki.world.control.GetState(), state);
    }
}

}  // namespace
