// Blob shadows: the terrain cells under an object's shadow model carry its texture turned with
// the object's yaw, and each object gets the shadow its behaviours and the quality setting ask.
#include <gtest/gtest.h>

#include <cmath>

#include "RenderTestSupport.h"
#include "TerrainTestSupport.h"
#include "WorldScene.h"
#include "render/handles/MeshHandle.h"
#include "render/shadows/ShadowProjector.h"

namespace {

constexpr float kHalfPi = 1.5707963f;
constexpr uint32_t kColour = 0x80808080u;

// The texture coordinates the cells give the terrain corner (x, z); false when not drawn.
bool CornerCoordinates(const std::vector<ColouredVertex>& v, float x, float z, float& u, float& w)
{
    for (const ColouredVertex& c : v)
        if (c.x == x && c.z == z) {
            u = c.u, w = c.v;
            return true;
        }
    return false;
}

struct BlobFixture {
    BlobFixture()
    {
        terraintest::MakeFlat(terrain, 8, 1);
        for (int z = 0; z < 8; ++z)
            for (int x = 0; x < 8; ++x)
                terrain.GetTile(x, z)->m_IsVisible = 1;
        models.Context().SetTerrain(&terrain);
        // The house's box as the blob: x -2.3..2.3, z -1.8..2.2 around the object.
        projector = models.Context().CreateBlobShadow(models.File("haus.qmo"));
    }
    rendertest::Models models;
    CTerrain terrain{false};
    std::unique_ptr<CShadowProjector> projector;
    std::vector<ColouredVertex> cells;
};

TEST(ShadowProjector, BlobCoversTheVisibleCellsUnderTheTurnedBox)
{
    BlobFixture f;
    ASSERT_TRUE(f.projector);
    ASSERT_NE(f.projector->GetBlobModel(), nullptr);
    C3DObject* blob = f.projector->GetBlobModel();
    // Cells 1..6 along x, 2..6 along z, two triangles each, all in the given colour.
    ASSERT_TRUE(f.projector->BuildCellVertices(blob, Vector3(4, 0, 4), 0.0f, kColour, false, f.cells));
    EXPECT_EQ(f.cells.size(), size_t(6 * 5 * 6));
    for (const ColouredVertex& v : f.cells)
        ASSERT_EQ(v.diffuse, kColour);
    float u = 0, w = 0;
    EXPECT_FALSE(CornerCoordinates(f.cells, 0, 4, u, w)) << "left of the box";

    // A hidden cell is left out; the object's own corner lies at the box centre's texel.
    f.terrain.GetTile(4, 4)->m_IsVisible = 0;
    ASSERT_TRUE(f.projector->BuildCellVertices(blob, Vector3(4, 0, 4), 0.0f, kColour, false, f.cells));
    EXPECT_EQ(f.cells.size(), size_t(6 * 5 * 6 - 6));
    ASSERT_TRUE(CornerCoordinates(f.cells, 4, 4, u, w));
    EXPECT_NEAR(u, 0.5f, 1e-5f);
    EXPECT_NEAR(w, 0.55f, 1e-5f);

    // One metre to the right is 1/4.6 of the texture along u; a quarter turn puts it on v.
    const struct {
        float yaw, du, dv;
    } turns[] = {{0.0f, 1.0f / 4.6f, 0.0f}, {kHalfPi, 0.0f, 1.0f / 4.6f}, {2 * kHalfPi, -1.0f / 4.6f, 0.0f}};
    for (const auto& t : turns) {
        ASSERT_TRUE(f.projector->BuildCellVertices(blob, Vector3(4, 0, 4), t.yaw, kColour, false, f.cells));
        ASSERT_TRUE(CornerCoordinates(f.cells, 5, 4, u, w)) << t.yaw;
        EXPECT_NEAR(u, 0.5f + t.du, 1e-4f) << t.yaw;
        EXPECT_NEAR(w, 0.55f + t.dv, 1e-4f) << t.yaw;
    }
}

TEST(ShadowProjector, CellsAreClippedToTheMapAndGroundPlaneKeepsTheShownColour)
{
    BlobFixture f;
    ASSERT_TRUE(f.projector);
    // Half the box lies outside the map at the corner: only cells 0..2 both ways remain.
    ASSERT_TRUE(f.projector->BuildCellVertices(f.projector->GetBlobModel(), Vector3(0.5f, 0, 0.5f), 0.0f, kColour,
                                               false, f.cells));
    EXPECT_EQ(f.cells.size(), size_t(3 * 3 * 6));
    EXPECT_FALSE(f.projector->BuildCellVertices(f.projector->GetBlobModel(), Vector3(-20, 0, -20), 0.0f, kColour,
                                                false, f.cells));
    EXPECT_TRUE(f.cells.empty());

    f.terrain.GetVertex(2, 2)->m_ShownColor = 0xFF102030u;
    std::unique_ptr<CShadowProjector> plane = f.models.Context().CreateGroundPlaneShadow(f.models.File("haus.qmo"));
    ASSERT_TRUE(plane);
    ASSERT_NE(plane->GetGroundPlaneModel(), nullptr);
    ASSERT_TRUE(plane->BuildCellVertices(plane->GetGroundPlaneModel(), Vector3(2, 0, 2), 0.0f, kColour, true, f.cells));
    bool found = false;
    for (const ColouredVertex& v : f.cells)
        if (v.x == 2 && v.z == 2) {
            found = true;
            EXPECT_EQ(v.diffuse, 0xFF102030u);
        }
    EXPECT_TRUE(found);
    EXPECT_FALSE(f.models.Context().CreateBlobShadow(f.models.File("fehlt.qmo")));
}

CMeshHandle* MeshOf(CHandle* handle)
{
    return handle ? dynamic_cast<CMeshHandle*>(handle->GetRenderHandle()) : nullptr;
}

TEST(MeshHandleShadow, ModeFollowsQualityAndBehaviour)
{
    worldscene::CWorldScene scene(nullptr);
    ASSERT_TRUE(scene.Ready());
    CMeshHandle* soldier = MeshOf(scene.m_Soldier);
    CMeshHandle* house = MeshOf(scene.m_House);
    CMeshHandle* tree = MeshOf(scene.m_Tree);
    ASSERT_TRUE(soldier && house && tree);
    // Quality 2: units and trees lay a blob, buildings would take a shadow texture.
    EXPECT_EQ(soldier->GetShadowMode(), SHADOWMODE_BLOB);
    ASSERT_NE(soldier->GetShadowProjector(), nullptr);
    EXPECT_NE(soldier->GetShadowProjector()->GetBlobModel(), nullptr);
    EXPECT_EQ(soldier->GetShadowTextureSize(), 64);
    EXPECT_EQ(tree->GetShadowMode(), SHADOWMODE_BLOB);
    EXPECT_EQ(tree->GetShadowTextureSize(), 128);
    EXPECT_TRUE(house->GetShadowMode() == SHADOWMODE_STATIC_TEXTURE ||
                house->GetShadowMode() == SHADOWMODE_DYNAMIC_TEXTURE);
    ASSERT_NE(house->GetShadowProjector(), nullptr);
    EXPECT_EQ(house->GetShadowProjector()->GetBlobModel(), nullptr);
    EXPECT_FALSE(house->HasGroundPlaneShadow());

    CRenderContext& context = *house->GetContext();
    context.m_ShadowQuality = 1;
    house->InitShadow(false);
    EXPECT_EQ(house->GetShadowMode(), SHADOWMODE_BLOB);
    EXPECT_NE(house->GetShadowProjector()->GetBlobModel(), nullptr);
    // Texture shadows suppressed or quality 0: no shadow at all.
    soldier->InitShadow(true);
    EXPECT_EQ(soldier->GetShadowMode(), SHADOWMODE_NONE);
    EXPECT_EQ(soldier->GetShadowProjector(), nullptr);
    context.m_ShadowQuality = 0;
    house->InitShadow(false);
    EXPECT_EQ(house->GetShadowMode(), SHADOWMODE_NONE);
    EXPECT_EQ(house->GetShadowProjector(), nullptr);
}

}  // namespace
