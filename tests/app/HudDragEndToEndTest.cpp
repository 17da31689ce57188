// The real program on the demo level: five framed soldiers, the right button held on the ground
// and dragged east. While it is held the ground shows the white arrow from where the button went
// down towards the pointer; at the release the arrow is gone, the walk goes out with the dragged
// facing and spread, and all five soldiers stand at the drag's start facing that way.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "RecordedCommands.h"
#include "game/GameSavegame.h"
#include "objects/MessageBlock.h"
#include "objects/PlayerCommandIds.h"
#include "support/RealGame.h"
#include "support/ScratchFolder.h"
#include "support/Screenshot.h"

namespace fs = std::filesystem;

namespace hud_drag_e2e {

constexpr const char* kLevelStarted = "waitlog 180 Versuche, LevelScript";
// Passes after the level's start until the units' first sight has lifted the fog.
constexpr int kSettledPasses = 90;
// The start view (800 x 600): the five soldiers right of the house framed, the drag on the
// grass south-east of them, from (600, 470) 90 pixels to the right.
constexpr const char* kFrameFrom = "360 280";
constexpr const char* kFrameOver = "400 310";
constexpr const char* kFrameTo = "445 335";
constexpr int kDragX = 600, kDragY = 470, kDragToX = 690;
// Between the arrow's foot and the pointer, clear of the drawn pointer at either end: the
// arrow's shaft runs through it.
constexpr int kShaftBox[4] = {kDragX + 20, kDragY - 15, kDragToX - 5, kDragY + 15};
// Passes for the walk of a few cells, counted generously.
constexpr int kWalkPasses = 600;
// The words of a group order: x, z, -1, formation, facing, spread, flags, n, objects.
constexpr int32_t kFacingParam = 4;
constexpr int32_t kSpreadParam = 5;
constexpr int32_t kCountParam = 7;
constexpr float kFixedOne = 4096.0f;
constexpr float kTile = 128.0f;

std::string At(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }

// Pixels of the box whose three channels are all bright: the arrow's white lines.
int WhiteIn(const Picture& p, const int (&box)[4])
{
    int n = 0;
    for (int y = box[1]; y < box[3]; ++y)
        for (int x = box[0]; x < box[2]; ++x) {
            const uint8_t* c = p.At(x, y);
            if (c[0] > 215 && c[1] > 215 && c[2] > 215)
                ++n;
        }
    return n;
}

// A saved member of the object with that number: its element is named after the number in hex.
bool SavedNumber(const std::string& text, int32_t hid, const char* member, float& value)
{
    char tag[32];
    std::snprintf(tag, sizeof tag, "<%08X><m_Position>", unsigned(hid));
    const size_t at = text.find(tag);
    if (at == std::string::npos)
        return false;
    const size_t from = text.find(member, at);
    if (from == std::string::npos)
        return false;
    value = std::strtof(text.c_str() + from + std::strlen(member), nullptr);
    return std::isfinite(value);
}

// Degrees between two headings, 0 to 180.
float AngleBetween(float a, float b)
{
    float d = std::fmod(std::fabs(a - b), 360.0f);
    return d > 180.0f ? 360.0f - d : d;
}

TEST(HudEndToEnd, ARightDragShowsTheArrowWhileHeldAndTheSoldiersWalkAndFaceItsWay)
{
    REQUIRE_REAL_GAME_AND_ARCHIVE();
    ScratchFolder folder("huddrag");
    const fs::path dir = folder.Absolute();
    LinkDemoData(dir);
    fs::create_directories(dir / "savegame");
    std::ofstream(dir / "Engine.ini") << "INITFILE V1.0\nLOG_FILE 3\nAUTORECORD 1\n" << kWindowedSettings;

    StepScript steps;
    steps.After(0, kLevelStarted);
    steps.After(kSettledPasses, std::string("buttondown left ") + kFrameFrom);
    steps.After(1, std::string("mousemove ") + kFrameOver);
    steps.After(1, std::string("mousemove ") + kFrameTo);
    steps.After(1, std::string("buttonup left ") + kFrameTo);
    steps.After(2, "mousemove " + At(kDragX, kDragY));
    steps.After(3, "screenshot before.bmp");
    steps.After(1, "buttondown right " + At(kDragX, kDragY));
    steps.After(2, "mousemove " + At((kDragX + kDragToX) / 2, kDragY));
    steps.After(2, "mousemove " + At(kDragToX, kDragY));
    steps.After(3, "screenshot held.bmp");
    steps.After(1, "buttonup right " + At(kDragToX, kDragY));
    steps.After(3, "screenshot released.bmp");
    steps.After(kWalkPasses, "screenshot arrived.bmp");
    steps.After(2, "key F12");
    steps.Typed(6, "serialize(\"end.sav\",1)");
    steps.After(5, "quit");
    const RealGameRun run = OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, 1000000, {{"KORVANTH_AUDIO", "null"}}});
    const int exit = RunRealGameScript(dir, steps.Text(), run, std::chrono::seconds(600));
    KeepShotsForALook(dir, "KORVANTH_DRAG_SHOTS", "huddrag_");
    ASSERT_EQ(exit, 0);
    const std::string log = RealGameLog(dir);
    EXPECT_EQ(log.find("Eingabeskript: nach"), std::string::npos) << "every awaited line came in time";

    // What the player saw: no arrow before the drag, the arrow's shaft while the button is held,
    // none after the release.
    const Picture before = ReadBmp(dir / "before.bmp");
    const Picture held = ReadBmp(dir / "held.bmp");
    const Picture released = ReadBmp(dir / "released.bmp");
    ASSERT_TRUE(before.Ok() && held.Ok() && released.Ok()) << log;
    EXPECT_LT(WhiteIn(before, kShaftBox), 10) << "the grass before the drag";
    EXPECT_GT(WhiteIn(held, kShaftBox), 40) << "the arrow while the button is held";
    EXPECT_LT(WhiteIn(released, kShaftBox), 10) << "the arrow is gone at the release";

    // The one walk, dragged: a facing and a spread above one.
    std::vector<CMessageBlock> walks;
    ForEachRecordedCommand(dir / "autoplay.rec", [&](const CMessageBlock& command) {
        if (command.Id() == PCMD_GROUP_ORDER)
            walks.push_back(command);
    });
    ASSERT_EQ(walks.size(), 1u);
    const CMessageBlock& walk = walks[0];
    const int32_t n = walk.Param(kCountParam);
    ASSERT_EQ(n, 5) << "the five framed soldiers";
    EXPECT_GT(walk.Param(kSpreadParam), int32_t(kFixedOne)) << "spread by the drag";
    const float facing = float(walk.Param(kFacingParam)) / kFixedOne;
    const float toX = float(walk.Param(0)) / kFixedOne, toZ = float(walk.Param(1)) / kFixedOne;

    // The five stand around the drag's start, every one facing the dragged way (one pushed off
    // its slot by a neighbour turns back to it).
    std::string text;
    ASSERT_TRUE(CGameSavegame::ReadText((dir / "savegame" / "end.sav").string(), text)) << log;
    int facingTheWay = 0;
    std::string headings;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t hid = walk.Param(kCountParam + 1 + i);
        float x = 0.0f, z = 0.0f, direction = 0.0f;
        ASSERT_TRUE(SavedNumber(text, hid, "<x>", x) && SavedNumber(text, hid, "<z>", z)) << hid;
        EXPECT_LT(std::hypot(x / kTile - toX, z / kTile - toZ), 4.0f) << hid << " at " << x / kTile << "/" << z / kTile;
        ASSERT_TRUE(SavedNumber(text, hid, "<m_Direction>", direction)) << hid;
        facingTheWay += AngleBetween(direction / kFixedOne, facing) < 20.0f ? 1 : 0;
        headings += " " + std::to_string(direction / kFixedOne);
    }
    EXPECT_EQ(facingTheWay, 5) << "dragged " << facing << ", the soldiers face" << headings;
}

}  // namespace hud_drag_e2e
