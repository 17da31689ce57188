// Figures in their owners' colours: two demo soldiers (one model, shared by both) of two players
// side by side, drawn on OpenGL; each shows his own player's colour where the model carries the
// team colour, however the draws of the shared model follow one another.
#include <gtest/gtest.h>

#include "WorldScene.h"
#include "engine/ReferencePicture.h"
#include "support/GameFolder.h"
#include "support/PictureWindow.h"
#include "support/TestLabels.h"
#include "support/TestPaths.h"

namespace {

constexpr int kTeamPictureWidth = 320;
constexpr int kTeamPictureHeight = 240;

struct STeamPixels {
    int yellow = 0;  // player 0: red and green high, blue low
    int blue = 0;    // player 1: blue leads
};

// The colours in a box around the figure's chest on the screen.
STeamPixels CountTeamPixels(const refpic::Picture& p, const Vector3& at)
{
    STeamPixels n;
    for (int y = int(at.y) - 12; y <= int(at.y) + 12; ++y)
        for (int x = int(at.x) - 10; x <= int(at.x) + 10; ++x) {
            if (x < 0 || y < 0 || x >= int(p.width) || y >= int(p.height))
                continue;
            const uint32_t c = p.At(x, y);
            const int r = int((c >> 16) & 0xFF), g = int((c >> 8) & 0xFF), b = int(c & 0xFF);
            n.yellow += r > 110 && g > 80 && b + 60 < g ? 1 : 0;
            n.blue += b > 90 && b > g + 30 && r + 60 < b ? 1 : 0;
        }
    return n;
}

KORVANTH_GL_SUITE(TeamColourPicture);
TEST(TeamColourPicture, EachSoldierWearsHisPlayersColour)
{
    PictureWindow picture;
    if (!picture.Open(kTeamPictureWidth, kTeamPictureHeight))
        GTEST_SKIP() << "no display";
    ASSERT_NE(picture.Device(), nullptr);
    GameFolder folder("team_colour", false);
    ASSERT_TRUE(folder.HasArchive()) << "the demo_data target was not built";
    refpic::Picture p;
    Vector3 first, second;
    {
        worldscene::CWorldScene scene(picture.Device());
        ASSERT_TRUE(scene.Ready());
        scene.UseSoldierModel("data/q3d/demo/soldat.qmo");
        // Close to the camera, on open grass, facing it.
        CHandle* yellow = scene.Place(worldscene::GUID_SOLDIER, 0, 6.5f, 2.0f);
        CHandle* blue = scene.Place(worldscene::GUID_SOLDIER, 1, 9.5f, 2.0f);
        ASSERT_TRUE(yellow && blue);
        scene.SetCamera(worldscene::At(8.0f, 2.5f, -2.5f), worldscene::At(8.0f, 1.0f, 2.0f));
        scene.DrawFrame(0);
        p = picture.ReadBack();
        first = picture.ScreenPoint(worldscene::At(6.5f, 1.2f, 2.0f));
        second = picture.ScreenPoint(worldscene::At(9.5f, 1.2f, 2.0f));
    }
    picture.Close();
    refpic::WritePpm(std::string(KORVANTH_BINARY_DIR) + "/team_colour_gl.ppm", p);
    const STeamPixels a = CountTeamPixels(p, first), b = CountTeamPixels(p, second);
    EXPECT_GT(a.yellow, 20) << "player 0's soldier in yellow";
    EXPECT_EQ(a.blue, 0);
    EXPECT_GT(b.blue, 20) << "player 1's soldier in blue";
    EXPECT_EQ(b.yellow, 0);
}

}  // namespace
