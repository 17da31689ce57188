// The pattern render handle without a device: it holds no mesh of its own and answers bounds,
// dummies and rays from the pieces of the placed pattern it draws, each piece under its own
// matrix; the pattern's placement is its own, and a savegame names the pattern by its PID.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ModelDescription.h"
#include "engine/models/ModelManager.h"
#include "objects/VisualProxy.h"
#include "render/handles/PatternHandle.h"
#include "render/handles/RenderContext.h"
#include "support/ArchiveText.h"
#include "support/ScratchFolder.h"
#include "world/Pattern.h"
#include "world/PatternEngine.h"

namespace {

void ExpectPatternVector(const Vector3& v, float x, float y, float z)
{
    EXPECT_NEAR(v.x, x, 1e-3f);
    EXPECT_NEAR(v.y, y, 1e-3f);
    EXPECT_NEAR(v.z, z, 1e-3f);
}

// A tile of two pieces: a block 100 wide, 300 high and 50 deep with a dummy on top, set 100
// to each side of the pattern's origin along x; the second piece turned by a quarter.
struct PatternScene {
    PatternScene() : folder("pattern-handle"), inside(folder.Absolute()), models(nullptr), context(&models, nullptr)
    {
        std::istringstream description("UNIT 100\n"
                                       "MODEL block.qmo\n"
                                       "MATERIAL Stein 0.8 0.8 0.8\n"
                                       "BOX Block 0 0 1.5 0 1 3 0.5\n"
                                       "DUMMY zinne 0 3 0\n");
        std::filesystem::create_directory("models");
        EXPECT_TRUE(WriteModelsFromDescription(description, "models"));
        std::ofstream("block.pto") << "OBJECT \"models/block.qmo\"\n";
        std::ofstream("paar.ptn") << "TYPE 1\nSIZE 3 3\n"
                                     "SUBTILE \"block.pto\"\nPOSITION -100 0 0\nROTATION 0 0 0\n"
                                     "SUBTILE \"block.pto\"\nPOSITION 100 0 0\nROTATION 0 1.5707963 0\n";
        pid = engine.LoadPattern("paar.ptn", false);
        pattern = engine.FindPattern(pid);
    }
    ScratchFolder folder;
    ScopedWorkingFolder inside;
    CModelManager models;
    CRenderContext context;
    CPatternEngine engine;
    int32_t pid = 0;
    CPattern* pattern = nullptr;
};

std::string SaveObjectText(CPatternHandle& handle)
{
    return SaveArchiveText([&](CTextArchive& a) { handle.Serialize(a); });
}

bool LoadObjectText(const std::string& text, CPatternHandle& handle)
{
    return LoadArchiveText(text, [&](CTextArchive& a) { handle.Serialize(a); });
}

} // namespace

TEST(PatternHandle, BoundsAndDummiesComeFromThePiecesInThePatternsSpace)
{
    PatternScene s;
    ASSERT_NE(s.pattern, nullptr);
    ASSERT_EQ(s.pattern->GetDef()->GetPieceCount(), 2);
    s.pattern->SetTransform(Vector3(1000.0f, 50.0f, 2000.0f), Vector3(0.0f, 0.5f, 0.0f));
    CPatternHandle handle(nullptr, &s.context);
    handle.SetPattern(&s.engine, s.pid);
    ASSERT_EQ(handle.FindPattern(), s.pattern);
    // The first block spans x -150..-50, z -25..25; the turned one x 75..125, z -50..50. The
    // pattern's own placement plays no part: the object stands at the pattern's position.
    Vector3 centre, half, corners[8];
    handle.GetBoundingCenter(centre, false);
    handle.GetBoundingHalfExtents(half, false);
    handle.GetBoundingCorners(corners, false);
    ExpectPatternVector(centre, -12.5f, 150.0f, 0.0f);
    ExpectPatternVector(half, 137.5f, 150.0f, 50.0f);
    ExpectPatternVector(corners[0], -150.0f, 0.0f, -50.0f);
    ExpectPatternVector(corners[7], 125.0f, 300.0f, 50.0f);
    EXPECT_NEAR(handle.GetBoundingRadius(false), std::sqrt(137.5f * 137.5f + 150.0f * 150.0f + 50.0f * 50.0f), 1e-2f);
    Vector3 top;
    ASSERT_TRUE(handle.GetDummyPosition("zinne", top));
    ExpectPatternVector(top, -100.0f, 300.0f, 0.0f);
    EXPECT_FALSE(handle.GetDummyPosition("fahne", top));
    EXPECT_EQ(handle.GetAnimationTimeLabel(1, 1), 0);
}

TEST(PatternHandle, PiecesStandUnderTheirOwnMatrixInThePatternsPlacement)
{
    PatternScene s;
    ASSERT_NE(s.pattern, nullptr);
    s.pattern->SetTransform(Vector3(1000.0f, 50.0f, 2000.0f), Vector3(0.0f, 0.0f, 0.0f));
    CPatternHandle handle(nullptr, &s.context);
    handle.SetPattern(&s.engine, s.pid);
    // A ray straight down onto the second piece's spot meets it on top, in the world.
    float best = RENDER_PICK_FAR;
    Vector3 hit;
    ASSERT_TRUE(handle.IntersectRay(Vector3(1100.0f, 1000.0f, 2000.0f), Vector3(0.0f, -2000.0f, 0.0f), best, hit,
                                    RAY_TRIANGLES));
    ExpectPatternVector(hit, 1100.0f, 350.0f, 2000.0f);
    // Between the pieces it meets nothing; nor does a ray of a nearer best distance.
    best = RENDER_PICK_FAR;
    EXPECT_FALSE(handle.IntersectRay(Vector3(1000.0f, 1000.0f, 2000.0f), Vector3(0.0f, -2000.0f, 0.0f), best, hit,
                                     RAY_TRIANGLES));
    best = 10.0f;
    EXPECT_FALSE(handle.IntersectRay(Vector3(1100.0f, 1000.0f, 2000.0f), Vector3(0.0f, -2000.0f, 0.0f), best, hit,
                                     RAY_TRIANGLES));
    // A world matrix handed to it does not move the pattern.
    Matrix4 elsewhere;
    Mat4Translation(elsewhere, 5000.0f, 0.0f, 0.0f);
    handle.SetWorldMatrix(elsewhere);
    EXPECT_NE(handle.GetWorldMatrix(), elsewhere);
    best = RENDER_PICK_FAR;
    EXPECT_TRUE(handle.IntersectRay(Vector3(1100.0f, 1000.0f, 2000.0f), Vector3(0.0f, -2000.0f, 0.0f), best, hit,
                                    RAY_TRIANGLES));
    // The second piece's matrix: its place in the pattern, then the pattern's placement.
    const Matrix4 second = CPatternHandle::PieceWorld(*s.pattern, 1);
    ExpectPatternVector(Vector3(second.m[3][0], second.m[3][1], second.m[3][2]), 1100.0f, 50.0f, 2000.0f);
}

TEST(PatternHandle, WithoutPatternEveryQueryAnswersNothing)
{
    PatternScene s;
    CPatternHandle handle(nullptr, &s.context);
    Vector3 v(9, 9, 9), corners[8];
    EXPECT_EQ(handle.FindPattern(), nullptr);
    EXPECT_EQ(handle.GetBoundingCenter(v, false), Vector3());
    EXPECT_EQ(handle.GetBoundingHalfExtents(v, false), Vector3());
    EXPECT_EQ(handle.GetBoundingRadius(false), 0.0f);
    handle.GetBoundingCorners(corners, false);
    EXPECT_EQ(corners[7], Vector3());
    EXPECT_FALSE(handle.GetDummyPosition("zinne", v));
    float best = RENDER_PICK_FAR;
    EXPECT_FALSE(handle.IntersectRay(Vector3(0, 1000, 0), Vector3(0, -2000, 0), best, v, RAY_TRIANGLES));
    // A PID the engine does not know is no pattern either.
    handle.SetPattern(&s.engine, s.pid + 7);
    EXPECT_EQ(handle.FindPattern(), nullptr);
}

TEST(PatternHandle, ASavegameNamesThePatternByItsPid)
{
    PatternScene s;
    CPatternHandle saved(nullptr, &s.context);
    saved.SetPattern(&s.engine, s.pid);
    saved.SetPackedColor(0xFF102030u);
    saved.SetColor(0.5f, 0.25f, 1.0f, 1.0f);
    const std::string text = SaveObjectText(saved);
    EXPECT_NE(text.find("<m_PID>" + std::to_string(s.pid) + "</>"), std::string::npos) << text;

    CPatternHandle loaded(nullptr, &s.context);
    loaded.SetPattern(&s.engine, 0);
    ASSERT_TRUE(LoadObjectText(text, loaded));
    EXPECT_EQ(loaded.GetPID(), s.pid);
    EXPECT_EQ(loaded.GetPackedColor(), 0xFF102030u);
    EXPECT_EQ(loaded.FindPattern(), s.pattern);
    EXPECT_EQ(SaveObjectText(loaded), text);

    // A pattern the engine no longer knows leaves the loaded handle without one.
    ASSERT_TRUE(s.engine.DeletePattern(s.pid));
    CPatternHandle orphan(nullptr, &s.context);
    orphan.SetPattern(&s.engine, 0);
    ASSERT_TRUE(LoadObjectText(text, orphan));
    EXPECT_EQ(orphan.GetPID(), 0);
    EXPECT_EQ(orphan.FindPattern(), nullptr);
}
