// The real program on the demo level with a horse and cart of the west camp: the horse is the
// chain's head, and it hitches its cart on soon after the level starts. A click selects the
// horse, a right click on the grass beside it sends it there; the cart follows, hitched
// to the horse's place and turned about its axle behind it. The savegame tells how they stood.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "SavedObjects.h"
#include "game/GameSavegame.h"
#include "support/RealGame.h"
#include "support/ScratchFolder.h"
#include "support/Screenshot.h"
#include "support/TestPaths.h"

namespace fs = std::filesystem;

namespace chain_e2e {

constexpr int kSettledPass = 150;
constexpr int kHeadGuid = 5540, kCartGuid = 5541;
constexpr int kWest = 0;
constexpr int kCellWorld = 128;
// Where the riding test's horse stands in the start view (800 x 600), facing east.
constexpr const char* kHead = "614 380";
constexpr int kHeadX = 3264, kHeadZ = 7232;
constexpr const char* kGround = "680 470";
// The cart's axle trails the horse's place by two cells.
constexpr double kAxleCells = 2.0;

// The saved member of a directed point ("<m_diroriented>..</><m_x>..</><m_z>..</>") in cells or
// degrees.
double SavedPointPart(const std::string& object, const std::string& point, const std::string& member)
{
    const size_t at = object.find("<" + point + ">");
    return at == std::string::npos ? -1e9 : SavedInt(object.substr(at), member) / 4096.0;
}

TEST(ChainEndToEnd, AHorseSentAcrossTheGrassPullsItsCartBehindIt)
{
    REQUIRE_REAL_GAME_AND_ARCHIVE();
    ScratchFolder folder("chain");
    const fs::path dir = folder.Absolute();
    LinkDemoData(dir);
    WriteDemoLevelWithObjects(dir, LevelObject(kHeadGuid, kHeadX, kHeadZ, 90, kWest));
    std::ofstream(dir / "Engine.ini") << "INITFILE V1.0\nLOG_FILE 3\n" << kWindowedSettings;

    StepScript s;
    s.After(kSettledPass, "screenshot start.bmp");
    s.Console("serialize(\"hitched.sav\",1)");
    s.After(1, "waitfile 60 savegame/hitched.sav");
    s.After(1, std::string("click left ") + kHead);
    s.After(3, std::string("mousemove ") + kGround);
    s.After(3, std::string("click right ") + kGround);
    s.After(90, "screenshot pulling.bmp");
    s.Console("serialize(\"pulled.sav\",1)");
    s.After(1, "waitfile 60 savegame/pulled.sav");
    s.After(5, "quit");
    RealGameRun run =
        OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, s.Pass() + 6000, {{"KORVANTH_AUDIO", "null"}}});
    run.passMs = kPacedPassMs;
    ASSERT_EQ(RunRealGameScript(dir, kWaitForLevelStart + s.Text(), run, std::chrono::seconds(900)), 0);

    // KORVANTH_CHAIN_SHOTS=<folder> keeps the screenshots and the log for a look.
    KeepShotsForALook(dir, "KORVANTH_CHAIN_SHOTS", "chain_");

    const std::string log = RealGameLog(dir);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.find("Eingabeskript: nach"), std::string::npos) << "every wait ended in time";

    struct Moment {
        const char* save;
        bool moved;
    } moments[] = {{"hitched.sav", false}, {"pulled.sav", true}};
    for (const Moment& m : moments) {
        SCOPED_TRACE(m.save);
        std::string text;
        ASSERT_TRUE(CGameSavegame::ReadText((dir / "savegame" / m.save).string(), text)) << log;
        const std::string head = SavedObjectOf(text, kHeadGuid, kWest), cart = SavedObjectOf(text, kCartGuid, kWest);
        ASSERT_FALSE(head.empty());
        ASSERT_FALSE(cart.empty()) << "the horse hitched its cart on";
        EXPECT_TRUE(SavedAlive(cart));
        // Hitched to the horse's place, its axle two cells behind on the line to the horse.
        const double hx = SavedCell(head, "m_x"), hz = SavedCell(head, "m_z");
        EXPECT_NEAR(SavedCell(cart, "m_x"), hx, 0.01);
        EXPECT_NEAR(SavedCell(cart, "m_z"), hz, 0.01);
        const double ax = SavedPointPart(cart, "m_CentreOfRotation", "m_x");
        const double az = SavedPointPart(cart, "m_CentreOfRotation", "m_z");
        EXPECT_NEAR(std::hypot(hx - ax, hz - az), kAxleCells, 0.05);
        const double moved = std::hypot(hx - double(kHeadX) / kCellWorld, hz - double(kHeadZ) / kCellWorld);
        if (m.moved) {
            EXPECT_GT(moved, 1.5) << "the horse went where it was sent";
            // The axle trails on the way the horse came.
            const double axleFromStart = std::hypot(ax - double(kHeadX) / kCellWorld, az - double(kHeadZ) / kCellWorld);
            EXPECT_LT(axleFromStart, moved) << ax << "," << az << " behind " << hx << "," << hz;
        } else {
            EXPECT_LT(moved, 0.5);
            EXPECT_LT(ax, hx) << "facing east, the cart stands west of the horse";
        }
    }
    const Picture start = ReadBmp(dir / "start.bmp"), pulling = ReadBmp(dir / "pulling.bmp");
    ASSERT_TRUE(start.Ok() && pulling.Ok());
}

}  // namespace chain_e2e
