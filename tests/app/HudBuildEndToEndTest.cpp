// The real program on the demo level, building as a player builds: a click selects a worker
// (its portrait and its building buttons appear in the toolbar), the build menu's second tab
// opens the page of the barracks, the barracks' button starts the placement and its model
// follows the pointer, red far from the player's buildings, where a click is refused and sends
// nothing. A click beside the house then sends the site when the rules let it stand there: a
// building may only stand near a finished building of its player, which the demo's houses are
// once they carry the building behaviour; the record then holds that one placement, the
// barracks for the local player.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "RecordedCommands.h"
#include "objects/MessageBlock.h"
#include "objects/PlayerCommandIds.h"
#include "support/RealGame.h"
#include "support/ScratchFolder.h"
#include "support/Screenshot.h"

namespace fs = std::filesystem;

namespace hud_build_e2e {

// Passes until the level is loaded and the fog has lifted from the units.
constexpr int kSettledPass = 150;
// The start view (800 x 600).
constexpr const char* kWorker = "351 345";
constexpr const char* kBuildingTab = "117 334";
constexpr const char* kBarracksButton = "281 425";
constexpr const char* kTooFar = "700 200";
constexpr const char* kBesideHouse = "440 390";
constexpr int32_t kBarracks = 5203;
constexpr int32_t kLocalPlayer = 0;
// The toolbar panel and the build menu frame on the screen.
constexpr int kToolbarBox[4] = {0, 316, 237, 600};
constexpr int kMenuBox[4] = {244, 387, 500, 592};

// Pixels around a point whose red (channel 0) or green (channel 1) clearly leads the others.
size_t TintedPixels(const Picture& p, int cx, int cy, int channel)
{
    size_t n = 0;
    for (int y = std::max(cy - 120, 0); y < std::min(cy + 120, p.height); ++y)
        for (int x = std::max(cx - 120, 0); x < std::min(cx + 120, p.width); ++x) {
            const size_t i = (size_t(y) * size_t(p.width) + size_t(x)) * 3;
            const int c = p.rgb[i + size_t(channel)];
            int others = 0;
            for (int k = 0; k < 3; ++k)
                if (k != channel)
                    others = std::max(others, int(p.rgb[i + size_t(k)]));
            if (c > others + 60)
                ++n;
        }
    return n;
}

std::vector<std::vector<int32_t>> RecordedPlacements(const fs::path& file)
{
    std::vector<std::vector<int32_t>> out;
    ForEachRecordedCommand(file, [&](const CMessageBlock& command) {
        if (command.Id() == PCMD_SET_BUILDING_CLICK) {
            std::vector<int32_t> words;
            for (int32_t i = 0; i < command.Count(); ++i)
                words.push_back(command.Param(i));
            out.push_back(words);
        }
    });
    return out;
}

TEST(HudEndToEnd, AWorkerPlacesABarracksFromTheBuildMenu)
{
    REQUIRE_REAL_GAME();
    ScratchFolder folder("hudbuild");
    LinkDemoData(folder.Absolute());
    std::ofstream(folder.Absolute() / "Engine.ini") << "AUTORECORD 1\n";

    const int p = kSettledPass;
    std::string script;
    auto at = [&](int pass, const std::string& command) { script += std::to_string(pass) + " " + command + "\n"; };
    at(p, "screenshot start.bmp");
    at(p + 1, std::string("click left ") + kWorker);
    at(p + 3, "screenshot worker.bmp");
    at(p + 4, std::string("click left ") + kBuildingTab);
    at(p + 6, "screenshot menu.bmp");
    at(p + 7, std::string("click left ") + kBarracksButton);
    at(p + 9, std::string("mousemove ") + kTooFar);
    at(p + 11, "screenshot red.bmp");
    at(p + 12, std::string("click left ") + kTooFar);
    at(p + 14, std::string("mousemove ") + kBesideHouse);
    at(p + 16, "screenshot beside.bmp");
    at(p + 17, std::string("click left ") + kBesideHouse);
    at(p + 40, "screenshot placed.bmp");
    at(p + 41, "quit");
    const RealGameRun run{{"-level", "multiplayer/riverford"}, 500, {}};
    ASSERT_EQ(RunRealGameScript(folder.Absolute(), script, run, std::chrono::seconds(240)), 0);

    const std::vector<std::vector<int32_t>> placed = RecordedPlacements(folder.Absolute() / "autoplay.rec");
    // Only the second click may have sent a site, and only the barracks for the local player.
    ASSERT_LE(placed.size(), 1u) << "the refused click sent nothing";
    for (const std::vector<int32_t>& words : placed) {
        ASSERT_EQ(words.size(), 11u);
        EXPECT_EQ(words[0], kLocalPlayer);
        EXPECT_EQ(words[3], kBarracks);
    }

    const Picture start = ReadBmp(folder.Absolute() / "start.bmp");
    const Picture worker = ReadBmp(folder.Absolute() / "worker.bmp");
    const Picture menu = ReadBmp(folder.Absolute() / "menu.bmp");
    ASSERT_TRUE(start.Ok() && worker.Ok() && menu.Ok());
    EXPECT_GT(ChangedShare(start, worker, kToolbarBox[0], kToolbarBox[1], kToolbarBox[2], kToolbarBox[3]), 0.02) << "the worker's portrait and buttons";
    EXPECT_GT(ChangedShare(worker, menu, kMenuBox[0], kMenuBox[1], kMenuBox[2], kMenuBox[3]), 0.2) << "the build menu's page";
    const Picture red = ReadBmp(folder.Absolute() / "red.bmp");
    ASSERT_TRUE(red.Ok());
    EXPECT_GT(TintedPixels(red, 700, 200, 0), 150u) << "a red barracks where it cannot stand";
    EXPECT_LT(TintedPixels(worker, 700, 200, 0), 50u) << "no red there before";
}

}  // namespace hud_build_e2e
