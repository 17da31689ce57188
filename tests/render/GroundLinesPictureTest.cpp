// The game's ground markers as the world draws them: the direction arrow and a ground outline,
// lifted onto the scene's terrain and drawn by the world render after the ground, before the
// objects, as white and red lines.
#include <gtest/gtest.h>

#include "WorldScene.h"
#include "engine/ReferencePicture.h"
#include "game/GroundOutline.h"
#include "render/terrain/Terrain.h"
#include "render/world/WorldRender.h"
#include "support/PictureWindow.h"
#include "support/TestLabels.h"
#include "support/TestPaths.h"

#include <vector>

namespace {

constexpr int kLinesWidth = 320;
constexpr int kLinesHeight = 240;
constexpr uint32_t kRed = 0xFFFF0000u;

Vector3 Middle(const Vector3& a, const Vector3& b)
{
    return Vector3((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f);
}

class GroundLinesPicture : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!m_Picture.Open(kLinesWidth, kLinesHeight))
            GTEST_SKIP() << "no display";
        ASSERT_NE(m_Picture.Device(), nullptr);
    }
    // Whether a red pixel (strong red, weak green and blue) lies near the screen point of a
    // world point.
    bool RedNear(const refpic::Picture& p, const Vector3& world) const
    {
        const Vector3 at = m_Picture.ScreenPoint(world);
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const int x = int(at.x) + dx, y = int(at.y) + dy;
                if (x < 0 || y < 0 || x >= int(p.width) || y >= int(p.height))
                    continue;
                const uint32_t c = p.At(x, y);
                if (((c >> 16) & 0xFFu) > 200 && ((c >> 8) & 0xFFu) < 100 && (c & 0xFFu) < 100)
                    return true;
            }
        return false;
    }
    // The smallest of the three channels near the point: high only for white.
    uint32_t WhiteNear(const refpic::Picture& p, const Vector3& world) const
    {
        const Vector3 at = m_Picture.ScreenPoint(world);
        uint32_t best = 0;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const int x = int(at.x) + dx, y = int(at.y) + dy;
                if (x < 0 || y < 0 || x >= int(p.width) || y >= int(p.height))
                    continue;
                const uint32_t c = p.At(x, y);
                best = std::max(best, std::min({(c >> 16) & 0xFFu, (c >> 8) & 0xFFu, c & 0xFFu}));
            }
        return best;
    }

    PictureWindow m_Picture;
};

KORVANTH_GL_SUITE(GroundLinesPicture);
TEST_F(GroundLinesPicture, AnArrowAndAnOutlineLieOnTheGround)
{
    worldscene::CWorldScene scene(m_Picture.Device());
    ASSERT_TRUE(scene.Ready());
    // The arrow on the near meadow pointing away from the camera, two units long; a square
    // outline on the meadow to its right.
    Vector3 arrow[ARROW_OUTLINE_POINTS];
    GetArrowOutline(2.0f, arrow);
    const Matrix4 arrowWorld = GetArrowWorld(worldscene::At(6.0f, 0.0f, 1.0f), 0.0f);
    const Vector3 square[] = {worldscene::At(10.5f, 0.0f, 2.5f), worldscene::At(13.0f, 0.0f, 2.5f),
                              worldscene::At(13.0f, 0.0f, 4.5f), worldscene::At(10.5f, 0.0f, 4.5f)};
    Matrix4 identity;
    Mat4Identity(identity);
    std::vector<Vector3> arrowLoop, squareLoop;
    ASSERT_TRUE(LiftOntoGround(&scene.Terrain(), arrow, ARROW_OUTLINE_POINTS, arrowWorld, arrowLoop));
    ASSERT_TRUE(LiftOntoGround(&scene.Terrain(), square, 4, identity, squareLoop));

    scene.DrawFrame(0);
    const refpic::Picture before = m_Picture.ReadBack();

    scene.World().SetGroundMarkerPass([&] {
        scene.World().DrawLineLoop(arrowLoop.data(), int32_t(arrowLoop.size()), 0xFFFFFFFFu);
        scene.World().DrawLineLoop(squareLoop.data(), int32_t(squareLoop.size()), kRed);
    });
    scene.DrawFrame(0);
    const refpic::Picture p = m_Picture.ReadBack();
    refpic::WritePpm(std::string(KORVANTH_BINARY_DIR) + "/ground_lines_gl.ppm", p);

    // The arrow's tip, the corners of its foot and the middle of its shaft's side are white
    // where the ground was green before.
    for (const Vector3& corner : {arrowLoop[0], arrowLoop[3], arrowLoop[6]}) {
        EXPECT_LT(WhiteNear(before, corner), 150u) << "ground before the arrow";
        EXPECT_GT(WhiteNear(p, corner), 200u) << "arrow point " << corner.x << ", " << corner.z;
    }
    // The outline's corners and the middle of an edge are red.
    const Vector3 edge = Middle(squareLoop[0], squareLoop[1]);
    for (const Vector3& point : {squareLoop[0], squareLoop[2], edge}) {
        EXPECT_FALSE(RedNear(before, point)) << "ground before the outline";
        EXPECT_TRUE(RedNear(p, point)) << "outline " << point.x << ", " << point.z;
    }
    // Inside the arrow's shaft the ground shows through: an outline, not a filled shape.
    const Vector3 inside = Middle(arrowLoop[0], arrowLoop[5]);
    EXPECT_LT(WhiteNear(p, inside), 150u);
}

}  // namespace
