// The real program on the demo level with one enemy soldier up the path, every kind of mouse
// order in one game as a player gives them: a click selects a soldier, a frame selects five,
// Ctrl+1 keeps them as group 1, a right click on the enemy sends them at him, a right click on
// the ground walks them, a click on empty ground lets them go and 1 brings the group back for a
// second walk; then a worker is selected, the build menu's barracks placed and the worker sent
// to the site, which he raises. The script waits for the game's log lines, never for a count of
// passes alone. The record holds exactly the player's orders in the order they were given, and
// the savegame at the end has the five soldiers where the last walk sent them.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/GameSavegame.h"
#include "RecordedCommands.h"
#include "objects/MessageBlock.h"
#include "objects/PlayerCommandIds.h"
#include "support/RealGame.h"
#include "support/ScratchFolder.h"
#include "support/Screenshot.h"
#include "HudSlots.h"

namespace fs = std::filesystem;

namespace hud_orders_e2e {

// The start view (800 x 600): the west camp's soldiers right of the house, the enemy soldier up
// the path beyond them, the workers in front of the house.
constexpr const char* kSoldier = "430 318";
constexpr const char* kFrameFrom = "360 280";
constexpr const char* kFrameOver = "400 310";
constexpr const char* kFrameTo = "445 335";
constexpr const char* kEnemy = "474 262";
// The first walk goes east, the second (the recalled group) to the grass south of the house.
constexpr const char* kGround = "600 480";
constexpr const char* kEmptyGround = "700 460";
// Passes between two right clicks: more than the double-click time even at a high frame rate.
constexpr int kApartPasses = 40;
constexpr const char* kSouthGround = "260 470";
constexpr const char* kWorker = "351 345";
const std::string kBuildingTab = HudSlots::Click(Hud().Tab(2));
const std::string kBarracksButton = HudSlots::Click(Hud().BuildMenuButton(0, 0));
constexpr const char* kSite = "520 440";
constexpr const char* kOnSite = "600 440";
constexpr int32_t kFootSoldier = 5101;
constexpr int32_t kBarracks = 5203;
constexpr int32_t kEnemyColour = 1;
// An enemy foot soldier up the path from the camp, in the camp's sight.
constexpr int kEnemyX = 4288, kEnemyZ = 8256;
// The words of a group order before its objects: x, z, -1, formation, facing, spread, flags, n.
constexpr int32_t kGroupCountParam = 7;
constexpr float kTile = 128.0f;
constexpr float kFixedOne = 4096.0f;

struct Order {
    int32_t id = 0;
    std::vector<int32_t> units;
    int32_t target = 0;
    float x = 0.0f, z = 0.0f;
};

// The orders of the record, with the units each names (sorted) where it names any.
std::vector<Order> RecordedOrders(const fs::path& file)
{
    std::vector<Order> out;
    ForEachRecordedCommand(file, [&](const CMessageBlock& command) {
        // Model loads go out before every unit that is made, the computer player's too; the
        // view is recorded whenever the camera moved in a step (on a loaded machine its glide
        // at the start may still run when the record begins); the record's checksum markers
        // come every checksum period: none is an order.
        if (command.Id() == PCMD_PRELOAD_MODEL || command.Id() == PCMD_CAMERA || command.Id() == PCMD_CHECKSUM)
            return;
        Order order;
        order.id = command.Id();
        auto list = [&](int32_t countParam) {
            const int32_t n = command.Param(countParam);
            for (int32_t i = 0; i < n && countParam + 1 + i < command.Count(); ++i)
                order.units.push_back(command.Param(countParam + 1 + i));
        };
        if (order.id == PCMD_GROUP_ORDER) {
            list(kGroupCountParam);
            order.x = float(command.Param(0)) / kFixedOne;
            order.z = float(command.Param(1)) / kFixedOne;
        } else if (order.id == PCMD_ATTACK) {
            order.target = command.Param(0);
            list(1);
        } else if (order.id == PCMD_ATTACK2) {
            order.target = command.Param(0);
            list(4);
        } else if (order.id == PCMD_CONSTRUCT) {
            order.target = command.Param(0);
        } else if (order.id == PCMD_SET_BUILDING_CLICK) {
            order.target = command.Param(3);
        }
        std::sort(order.units.begin(), order.units.end());
        out.push_back(order);
    });
    return out;
}

std::string Describe(const std::vector<Order>& orders)
{
    std::ostringstream text;
    for (const Order& order : orders) {
        text << std::hex << "0x" << order.id << std::dec << " target " << order.target << " units";
        for (int32_t unit : order.units)
            text << " " << unit;
        text << "\n";
    }
    return text.str();
}

// A saved object's ground position in cells: its element is named after its number in hex.
bool SavedCell(const std::string& text, int32_t hid, float& x, float& z)
{
    char tag[32];
    std::snprintf(tag, sizeof tag, "<%08X><m_Position>", unsigned(hid));
    const size_t at = text.find(tag);
    if (at == std::string::npos)
        return false;
    auto number = [&](const char* name) {
        const size_t from = text.find(name, at);
        return from == std::string::npos ? NAN : std::strtof(text.c_str() + from + std::strlen(name), nullptr);
    };
    x = number("<x>") / kTile;
    z = number("<z>") / kTile;
    return std::isfinite(x) && std::isfinite(z);
}

TEST(HudEndToEnd, EveryMouseOrderOfOneGameReachesTheRecordInTheOrderGiven)
{
    REQUIRE_REAL_GAME_AND_ARCHIVE();
    ScratchFolder folder("hudorders");
    const fs::path dir = folder.Absolute();
    LinkDemoData(dir);
    WriteDemoLevelWithObjects(dir, LevelObject(kFootSoldier, kEnemyX, kEnemyZ, 0, kEnemyColour));
    fs::create_directories(dir / "savegame");
    std::ofstream(dir / "Engine.ini") << "INITFILE V1.0\nLOG_FILE 3\nAUTORECORD 1\n" << kWindowedSettings;

    StepScript steps;
    steps.After(0, "waitlog 180 Loading Level");
    // The fog lifts from the start view; the enemy comes down the path soon after.
    steps.After(150, "screenshot start.bmp");
    steps.After(1, std::string("click left ") + kSoldier);
    steps.After(2, "screenshot one.bmp");
    steps.After(1, std::string("buttondown left ") + kFrameFrom);
    steps.After(1, std::string("mousemove ") + kFrameOver);
    steps.After(1, std::string("mousemove ") + kFrameTo);
    steps.After(1, "screenshot band.bmp");
    steps.After(1, std::string("buttonup left ") + kFrameTo);
    steps.After(2, "screenshot five.bmp");
    steps.After(1, "keydown Left Ctrl");
    steps.After(1, "key 1");
    steps.After(1, "keyup Left Ctrl");
    steps.After(1, std::string("mousemove ") + kEnemy);
    steps.After(2, "screenshot enemy.bmp");
    steps.After(1, std::string("click right ") + kEnemy);
    steps.After(3, "screenshot attack.bmp");
    // Two right clicks within 300 ms are a double click wherever they fall (the input engine
    // times them only): on a fast machine a few passes are less, and the walk went out twice.
    steps.After(kApartPasses, std::string("mousemove ") + kGround);
    steps.After(2, std::string("click right ") + kGround);
    steps.After(3, std::string("click left ") + kEmptyGround);
    steps.After(2, "screenshot none.bmp");
    steps.After(1, "key 1");
    steps.After(2, "screenshot group.bmp");
    steps.After(kApartPasses, std::string("mousemove ") + kSouthGround);
    steps.After(2, std::string("click right ") + kSouthGround);
    steps.After(3, std::string("click left ") + kWorker);
    steps.After(5, "screenshot worker.bmp");
    steps.After(5, std::string("click left ") + kBuildingTab);
    steps.After(5, std::string("click left ") + kBarracksButton);
    steps.After(5, std::string("mousemove ") + kSite);
    steps.After(5, "screenshot placing.bmp");
    steps.After(1, std::string("click left ") + kSite);
    steps.After(1, "waitlog 60 SetBuildingClick PlayerID 0");
    steps.After(5, "screenshot site.bmp");
    steps.After(1, std::string("mousemove ") + kOnSite);
    steps.After(5, std::string("click right ") + kOnSite);
    steps.After(1, "waitlog 60 PMSG_CONSTRUCT_BUILDING empfangen");
    steps.After(1, "waitlog 300 5203 fertig gebaut (Spieler 0)");
    steps.After(10, "screenshot built.bmp");
    steps.After(2, "key F12");
    steps.Typed(6, "serialize(\"end.sav\",1)");
    steps.After(5, "quit");
    const RealGameRun run = OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, 1000000, {{"KORVANTH_AUDIO", "null"}}});
    const int exit = RunRealGameScript(dir, steps.Text(), run, std::chrono::seconds(900));
    KeepShotsForALook(dir, "KORVANTH_HUD_SHOTS", "hudorders_");
    ASSERT_EQ(exit, 0);
    const std::string log = RealGameLog(dir);

    // The record: the attack, the two walks of the same five, the site and the worker sent to it.
    const std::vector<Order> orders = RecordedOrders(dir / "autoplay.rec");
    const std::vector<int32_t> expected{PCMD_ATTACK, PCMD_GROUP_ORDER, PCMD_GROUP_ORDER, PCMD_SET_BUILDING_CLICK,
                                        PCMD_CONSTRUCT};
    std::vector<int32_t> ids;
    for (const Order& order : orders)
        ids.push_back(order.id);
    ASSERT_EQ(ids, expected) << Describe(orders);
    const std::vector<int32_t>& five = orders[1].units;
    ASSERT_EQ(five.size(), 5u) << "the frame took five soldiers";
    EXPECT_EQ(orders[0].units, five) << "the five were sent at the enemy";
    EXPECT_NE(orders[0].target, 0) << "at an object";
    EXPECT_EQ(orders[2].units, five) << "group 1 brought the same five back";
    EXPECT_EQ(orders[3].target, kBarracks);
    EXPECT_NE(log.find("5203 fertig gebaut (Spieler 0)"), std::string::npos);

    // The five stand where the last walk sent them (a group spreads over a few cells).
    std::string text;
    ASSERT_TRUE(CGameSavegame::ReadText((dir / "savegame" / "end.sav").string(), text)) << log;
    for (int32_t hid : five) {
        float x = 0.0f, z = 0.0f;
        ASSERT_TRUE(SavedCell(text, hid, x, z)) << hid;
        EXPECT_LT(std::hypot(x - orders[2].x, z - orders[2].z), 3.0f)
            << hid << " at " << x << "/" << z << ", sent to " << orders[2].x << "/" << orders[2].z;
    }

    // What the player saw at each step.
    auto shot = [&](const char* name) { return ReadBmp(dir / name); };
    const Picture start = shot("start.bmp");
    ASSERT_TRUE(start.Ok());
    constexpr int kCamp[4] = {320, 270, 460, 360};
    const HudBox toolbar = HudSlots::ToScreen(Hud().PanelClient()).Box();
    const int(&kToolbar)[4] = toolbar.v;
    EXPECT_GT(ChangedShare(start, shot("one.bmp"), kCamp), 0.002) << "a selection marker";
    EXPECT_GT(ChangedShare(start, shot("one.bmp"), kToolbar), 0.02) << "the soldier's toolbar";
    EXPECT_GT(ChangedShare(start, shot("band.bmp"), kCamp), 0.1) << "the band";
    EXPECT_GT(ChangedShare(shot("five.bmp"), shot("none.bmp"), kToolbar), 0.02) << "the toolbar without a selection";
    EXPECT_GT(ChangedShare(shot("none.bmp"), shot("group.bmp"), kToolbar), 0.02) << "the group's toolbar back";
    EXPECT_GT(ChangedShare(start, shot("built.bmp"), 440, 220, 720, 496), 0.3) << "the barracks stands";
}

}  // namespace hud_orders_e2e
