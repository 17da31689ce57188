// The real program on the demo level with a scout of the west camp on the river's west bank,
// north of the ford. The console selects him (the view centres on him), a right click on the
// far bank sends him across: where the river is too deep to wade he swims. In the deep river
// the dive button takes him under, onto the divers' plane, and the surface button up again; the
// savegame of the dive tells how he was. A second right click takes him on to the far bank.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "HudSlots.h"
#include "SavedObjects.h"
#include "game/GameSavegame.h"
#include "path/PathPlanner.h"
#include "support/RealGame.h"
#include "support/ScratchFolder.h"
#include "support/Screenshot.h"
#include "support/TestPaths.h"

namespace fs = std::filesystem;

namespace swimming_e2e {

constexpr int kSettledPass = 150;
constexpr int kScoutGuid = 5109;
constexpr int kWest = 0;
// West of the river, north of the ford (cell 57, 50).
constexpr int kScoutX = 57 * 128 + 64, kScoutZ = 50 * 128 + 64;
// The view centred on the scout (800 x 600), looking east across the river: the far bank
// beyond the water, still under the fog.
constexpr const char* kFarBank = "410 235";
const std::string kDiveButton = HudSlots::Click(Hud().Command(0, 1));
const std::string kSurfaceButton = HudSlots::Click(Hud().Command(1, 1));

// Foam-white pixels in the river before the scout (the surf rings he makes), off the view's
// vertical centre line that every picture has.
int FoamPixels(const Picture& p)
{
    int n = 0;
    for (int y = 250; y < 360 && y < p.height; ++y)
        for (int x = 250; x < 650 && x < p.width; ++x) {
            if (x >= 396 && x <= 404)
                continue;
            const uint8_t* c = p.At(x, y);
            n += c[0] > 150 && c[1] > 150 && c[2] > 140 ? 1 : 0;
        }
    return n;
}

TEST(SwimmingEndToEnd, AScoutSentAcrossTheRiverSwimsAndDives)
{
    REQUIRE_REAL_GAME_AND_ARCHIVE();
    ScratchFolder folder("swimming");
    const fs::path dir = folder.Absolute();
    LinkDemoData(dir);
    WriteDemoLevelWithObjects(dir, LevelObject(kScoutGuid, kScoutX, kScoutZ, 90, kWest));
    std::ofstream(dir / "Engine.ini") << "INITFILE V1.0\nLOG_FILE 3\n" << kWindowedSettings;

    StepScript s;
    s.After(kSettledPass, "key F12");
    // The second selection of the same object carries the view to it.
    s.Typed(5, "game/hm/selectnextguid(" + std::to_string(kScoutGuid) + ")");
    s.Typed(2, "game/hm/selectnextguid(" + std::to_string(kScoutGuid) + ")");
    s.After(5, "keydown Left Ctrl").After(1, "key F12").After(1, "keyup Left Ctrl");
    s.After(20, "screenshot start.bmp");
    s.After(1, std::string("mousemove ") + kFarBank);
    s.After(3, std::string("click right ") + kFarBank);
    s.After(1, "waitlog 120 Schwimme.");
    s.After(30, "screenshot swimming.bmp");
    // Swimming, he is in the deep water, where the divers' plane has its regions.
    s.After(1, std::string("click left ") + kDiveButton);
    s.After(1, "waitlog 30 Tauche ab.");
    s.After(20, "screenshot diving.bmp");
    s.After(1, "key F12");
    s.Typed(6, "serialize(\"dive.sav\",1)");
    s.After(5, "keydown Left Ctrl").After(1, "key F12").After(1, "keyup Left Ctrl");
    s.After(5, std::string("click left ") + kSurfaceButton);
    s.After(1, "waitlog 30 Tauche auf.");
    s.After(20, "screenshot surfaced.bmp");
    s.After(1, std::string("mousemove ") + kFarBank);
    s.After(3, std::string("click right ") + kFarBank);
    s.After(1, "waitlog 200 Wieder an Land.");
    s.After(20, "screenshot ashore.bmp");
    s.After(5, "quit");
    RealGameRun run =
        OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, s.Pass() + 8000, {{"KORVANTH_AUDIO", "null"}}});
    run.passMs = kPacedPassMs;
    ASSERT_EQ(RunRealGameScript(dir, kWaitForLevelStart + s.Text(), run, std::chrono::seconds(900)), 0);

    // KORVANTH_SWIMMING_SHOTS=<folder> keeps the screenshots and the log for a look.
    KeepShotsForALook(dir, "KORVANTH_SWIMMING_SHOTS", "swimming_");

    const std::string log = RealGameLog(dir);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.find("Eingabeskript: nach"), std::string::npos) << "every wait ended in time";
    const size_t swim = log.find("Schwimme.");
    ASSERT_NE(swim, std::string::npos) << "he swam";
    const size_t dive = log.find("Tauche ab.", swim);
    ASSERT_NE(dive, std::string::npos) << "the dive button took him under in the river";
    EXPECT_EQ(log.find("Hier kann nicht getaucht werden."), std::string::npos);
    const size_t up = log.find("Tauche auf.", dive);
    ASSERT_NE(up, std::string::npos) << "and the surface button up again";
    EXPECT_NE(log.find("Wieder an Land.", up), std::string::npos) << "he reached the far bank";

    // Saved under water: diving, drawn lower.
    std::string text;
    ASSERT_TRUE(CGameSavegame::ReadText((dir / "savegame" / "dive.sav").string(), text));
    const std::string scout = SavedObjectOf(text, kScoutGuid, kWest);
    ASSERT_FALSE(scout.empty());
    const size_t list = scout.find("<m_EnabledProperties>");
    ASSERT_NE(list, std::string::npos);
    const uint32_t status = uint32_t(SavedInt(scout.substr(list), "m_Status"));
    EXPECT_TRUE(status & STATUS_DIVING);
    EXPECT_LT(SavedInt(scout, "m_YOffset"), 0) << "drawn below the surface";
    EXPECT_EQ(SavedInt(scout, "m_PPHandleNxN"), PATH_PLANE_DIVING) << "walking on the divers' plane";
    EXPECT_GT(SavedCell(scout, "m_x"), 58.0) << "out in the river";
    const Picture start = ReadBmp(dir / "start.bmp"), swimming = ReadBmp(dir / "swimming.bmp");
    ASSERT_TRUE(start.Ok() && swimming.Ok());
    EXPECT_GT(FoamPixels(swimming), FoamPixels(start) + 40) << "surf rings spread around the swimmer";
    EXPECT_TRUE(ReadBmp(dir / "diving.bmp").Ok());
    EXPECT_TRUE(ReadBmp(dir / "ashore.bmp").Ok());
    EXPECT_TRUE(ReadBmp(dir / "surfaced.bmp").Ok());
}

}  // namespace swimming_e2e
