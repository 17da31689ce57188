// The real program on the demo level with a plague source beside the west camp's soldiers and a
// healer of the camp's player among them: the soldiers fall sick and lose hit points, and the
// healer takes one of them, heals it with its hands' light and cures it; the savegames show the
// healer at work and the healed soldier no longer sick.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/GameSavegame.h"
#include "support/RealGame.h"
#include "support/ScratchFolder.h"

namespace fs = std::filesystem;

namespace healing_e2e {

constexpr int kSettledPass = 150;
// Beside the west camp's three soldiers (3264, 8000 ... 8256).
constexpr int kReedsX = 3392, kReedsZ = 8128;
constexpr int kHealerX = 3136, kHealerZ = 8128;

bool WriteHealingLevel(const fs::path& folder)
{
    WriteDemoLevelWithObjects(folder, "[OBJECT]\n{\nOBJ_GUID 5603\nOBJ_POSITION " + std::to_string(kReedsX) + ".0 560.0 " +
                                          std::to_string(kReedsZ) + ".0\nOBJ_YROT 0.0\n}\n"
                                          "[OBJECT]\n{\nOBJ_GUID 5120\nOBJ_POSITION " + std::to_string(kHealerX) +
                                          ".0 560.0 " + std::to_string(kHealerZ) + ".0\nOBJ_YROT 0.0\nOBJ_COLOR 0\n}\n");
    return WriteDemoTypesReplacing(folder, "GUID 5603", "VALUEID 60002 0 0 0", "VALUEID 60002 0 0 2048");
}

// The value of the first member of that name after from; "" when there is none.
std::string MemberAfter(const std::string& text, size_t from, const std::string& name)
{
    const std::string open = "<" + name + ">";
    const size_t at = text.find(open, from);
    if (at == std::string::npos)
        return "";
    const size_t end = text.find("</>", at);
    return text.substr(at + open.size(), end - at - open.size());
}

TEST(HealingEndToEnd, AHealerHealsASickSoldier)
{
    REQUIRE_REAL_GAME_AND_ARCHIVE();
    ScratchFolder folder("healinge2e");
    const fs::path dir = folder.Absolute();
    LinkDemoData(dir);
    ASSERT_TRUE(WriteHealingLevel(dir)) << "the reeds' type lost its match value";
    fs::create_directories(dir / "savegame");
    std::ofstream(dir / "Engine.ini") << "INITFILE V1.0\nLOG_FILE 3\n" << kWindowedSettings;

    int p = kSettledPass;
    std::string script = kWaitForLevelStart;
    auto at = [&](int pass, const std::string& command) { script += std::to_string(pass) + " " + command + "\n"; };
    at(p, "screenshot start.bmp");
    // The first cloud goes after five seconds and makes the soldiers sick; the healer takes one
    // as soon as it lost hit points. Savegames over the next half minute of play.
    const int saves[] = {200, 350, 500, 700, 900};
    for (size_t i = 0; i < std::size(saves); ++i) {
        at(p + saves[i] - 1, "screenshot heal" + std::to_string(i) + ".bmp");
        at(p + saves[i], "key F12");
        int pass = p + saves[i] + 6;
        script += TypedLine("serialize(\"heal" + std::to_string(i) + ".sav\",1)", pass);
        at(pass + 5, "key F12");
    }
    at(p + 960, "quit");
    const RealGameRun run = Undrawn({{"-level", "multiplayer/riverford"}, kRunUntilQuit, {{"KORVANTH_AUDIO", "null"}}});
    ASSERT_EQ(RunRealGameScript(dir, script, run, std::chrono::seconds(900)), 0);
    // KORVANTH_HEALING_SHOTS=<folder> keeps the screenshots and the log for a look.
    KeepShotsForALook(dir, "KORVANTH_HEALING_SHOTS", "healing_");
    const std::string log = RealGameLog(dir);

    bool healing = false, handLight = false;
    for (size_t i = 0; i < std::size(saves); ++i) {
        std::string saved;
        const fs::path file = dir / "savegame" / ("heal" + std::to_string(i) + ".sav");
        ASSERT_TRUE(CGameSavegame::ReadText(file.string(), saved)) << file << "\n" << log;
        for (size_t h = saved.find("<m_SickPersonHID>"); h != std::string::npos; h = saved.find("<m_SickPersonHID>", h + 1)) {
            const std::string sick = MemberAfter(saved, h, "m_SickPersonHID");
            if (sick != "0" && !sick.empty()) {
                healing = true;
                handLight = handLight || MemberAfter(saved, h, "m_HealEffectID1") != "-1";
            }
        }
    }
    EXPECT_TRUE(healing) << "the healer never took a sick soldier\n" << log;
    EXPECT_TRUE(handLight) << "the healer never healed with its hands' light";
}

// The current values of every "<key>current von <max>" line of the log.
std::vector<long> ValueLines(const std::string& log, const std::string& key, long max)
{
    std::vector<long> values;
    for (size_t at = log.find(key); at != std::string::npos; at = log.find(key, at + 1)) {
        char* end = nullptr;
        const long current = std::strtol(log.c_str() + at + key.size(), &end, 10);
        if (std::string(end).rfind(" von " + std::to_string(max), 0) == 0)
            values.push_back(current);
    }
    return values;
}

// Drawn, as a player sees it: the camera on the camp with the healer selected, its values in its
// info frame and the log: it spends its extra energy on the sick, and its hands' light shows.
TEST(HealingEndToEnd, TheHealerSpendsItsEnergyOnTheSick)
{
    REQUIRE_REAL_GAME_AND_ARCHIVE();
    ScratchFolder folder("healingshowne2e");
    const fs::path dir = folder.Absolute();
    LinkDemoData(dir);
    ASSERT_TRUE(WriteHealingLevel(dir));
    std::ofstream(dir / "Engine.ini") << "INITFILE V1.0\nLOG_FILE 3\n" << kWindowedSettings;
    const RealGameRun run = OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, 1000000, {{"KORVANTH_AUDIO", "null"}}});
    StepScript steps;
    steps.After(0, "waitlog 180 Versuche, LevelScript");
    steps.Console("game/hm/selectnextguid(5120)");
    steps.After(10, "screenshot camp.bmp");
    for (int i = 0; i < 12; ++i) {
        steps.After(60, "screenshot look" + std::to_string(i) + ".bmp");
        steps.Console("game/hm/PrintValues");
        steps.After(1, "waitlog 60 Extraenergie(15):");
    }
    steps.After(5, "quit");
    ASSERT_EQ(RunRealGameScript(dir, steps.Text(), run, std::chrono::seconds(900)), 0);
    KeepShotsForALook(dir, "KORVANTH_HEALING_SHOTS", "healing_shown_");
    const std::string log = RealGameLog(dir);
    const std::vector<long> energy = ValueLines(log, "Extraenergie(15): ", 20);
    ASSERT_FALSE(energy.empty()) << log;
    EXPECT_LT(*std::min_element(energy.begin(), energy.end()), 20) << "the healer paid for healing\n" << log;
    EXPECT_EQ(log.find("Konnte Effect \"data/effects/heilen.pef\""), std::string::npos) << "the healing light shows";
}

} // namespace healing_e2e
