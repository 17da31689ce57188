// The mesh render handle without a device: what game logic asks of it (bounds, dummies,
// animation labels and speed, level of detail, colours) answers from the model files.
#include <gtest/gtest.h>

#include <cmath>

#include "RenderTestSupport.h"
#include "engine/object3d/3DObject.h"
#include "render/handles/MeshHandle.h"
#include "support/LogCapture.h"

namespace {

using rendertest::Models;

constexpr int32_t kBowAnimation = 200;
// On the bow animation this label lies at 400 ms: frame 12 of 24, at 30 frames a second.
constexpr int32_t kLabelMiddle = 1;

// Compares axis by axis, so a failure names the axis. The tolerance leaves room for float
// rounding, as the bounds are sums and halves of decimal sizes.
void ExpectVector(const Vector3& v, float x, float y, float z)
{
    EXPECT_NEAR(v.x, x, 1e-4f);
    EXPECT_NEAR(v.y, y, 1e-4f);
    EXPECT_NEAR(v.z, z, 1e-4f);
}

TEST(MeshHandleQueries, BoundsAndDummiesComeFromTheModelFileWithoutADevice)
{
    Models models;
    const SRenderObjectEntry entry = models.Entry("haus.qmo");
    CMeshHandle house(nullptr, &models.Context(), &entry);
    ASSERT_NE(house.GetMainMesh(), nullptr);
    // Wall 4 x 2.5 x 3 standing on the ground, roof 4.6 x 0.6 x 3.6 at 2.8; the door dummy at
    // z 2.2 widens the model's box.
    Vector3 centre, half, corners[8];
    // The false asks for the still box of the model, not the animated one, so no animation has to
    // be started first.
    house.GetBoundingCenter(centre, false);
    house.GetBoundingHalfExtents(half, false);
    house.GetBoundingCorners(corners, false);
    // Height runs from the ground to the roof's top, 2.8 + 0.3 = 3.1, so its middle and its half
    // are both 1.55. In depth the roof reaches back to -1.8 and the door dummy forward to 2.2,
    // which gives centre 0.2 and half 2.0. The width is the roof's alone, 4.6 / 2 = 2.3.
    ExpectVector(centre, 0.0f, 1.55f, 0.2f);
    ExpectVector(half, 2.3f, 1.55f, 2.0f);
    // Corner 0 is the smallest corner, centre minus half extents, and corner 7 the largest: in
    // depth 0.2 - 2.0 = -1.8 and 0.2 + 2.0 = 2.2.
    ExpectVector(corners[0], -2.3f, 0.0f, -1.8f);
    ExpectVector(corners[7], 2.3f, 3.1f, 2.2f);
    Vector3 door;
    ASSERT_TRUE(house.GetDummyPosition("Eingang", door));
    ExpectVector(door, 0.0f, 0.0f, 2.2f);
    EXPECT_FALSE(house.GetDummyPosition("Kamin", door));
}

TEST(MeshHandleQueries, WithoutEntryEveryQueryAnswersNothing)
{
    Models models;
    // The capture has to exist before the handle, because the warning is written while the handle
    // is being constructed.
    LogCapture log;
    CMeshHandle empty(nullptr, &models.Context(), nullptr);
    EXPECT_EQ(log.Texts(LOG_WARNING),
              std::vector<std::string>{"Object NULL: RenderHandle kann nicht initialisiert werden.\n"});
    // The vector starts at 9 so that a first query handing it back untouched would not pass for a
    // zero answer.
    Vector3 v(9, 9, 9), corners[8];
    EXPECT_EQ(empty.GetBoundingCenter(v, false), Vector3());
    EXPECT_EQ(empty.GetBoundingHalfExtents(v, true), Vector3());
    EXPECT_EQ(empty.GetBoundingRadius(false), 0.0f);
    empty.GetBoundingCorners(corners, false);
    EXPECT_EQ(corners[7], Vector3());
    EXPECT_FALSE(empty.GetDummyPosition("Hand", v));
    EXPECT_EQ(empty.GetAnimationTimeLabel(kBowAnimation, kLabelMiddle), 0);
    EXPECT_EQ(empty.StartAnimation(kBowAnimation, 128.0f, false, 0), 0);
    float best = RENDER_PICK_FAR;
    Vector3 hit;
    EXPECT_FALSE(empty.IntersectRay(Vector3(0, 1, -10), Vector3(0, 0, 20), best, hit, RAY_TRIANGLES));
}

TEST(MeshHandleAnimation, TimeLabelsAndSpeed)
{
    Models models;
    const SRenderObjectEntry entry = models.Entry("soldat.qmo");
    CMeshHandle soldier(nullptr, &models.Context(), &entry);
    // 24 frames at 30 a second; label 1 marks the middle, in milliseconds.
    EXPECT_EQ(soldier.GetAnimationTimeLabel(kBowAnimation, kLabelMiddle), 400);
    // An unknown label and an unknown animation both answer 0, so a caller cannot tell a missing
    // label from one at the very start.
    EXPECT_EQ(soldier.GetAnimationTimeLabel(kBowAnimation, 7), 0);
    EXPECT_EQ(soldier.GetAnimationTimeLabel(201, kLabelMiddle), 0);

    EXPECT_NE(soldier.StartAnimation(kBowAnimation, 128.0f, false, 0), 0);
    // Read after the start, so this is the bow animation's own rate at speed 128; the cases below
    // are all measured against it.
    const float normal = soldier.GetMainMesh()->GetClock().TimeScale();
    // The clock runs at 128 / speed of the animation's own rate: 256 takes twice as long.
    struct Case {
        float speed;
        // Factors are relative to the normal rate, not to the case before: 64 follows 256 and
        // still gives 128 / 64 = 2. Speeds of zero or below have no usable quotient and leave the
        // clock at its normal rate.
        float factor;
    } cases[] = {{0.0f, 1.0f}, {-5.0f, 1.0f}, {128.0f, 1.0f}, {256.0f, 0.5f}, {64.0f, 2.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        soldier.SetAnimationSpeed(c.speed);
        EXPECT_FLOAT_EQ(soldier.GetMainMesh()->GetClock().TimeScale(), normal * c.factor);
    }
}

TEST(MeshHandleLevelOfDetail, DistantLevelIsTheLodFileBesideTheModel)
{
    Models models;
    const SRenderObjectEntry soldierEntry = models.Entry("soldat.qmo");
    const SRenderObjectEntry houseEntry = models.Entry("haus.qmo");
    CMeshHandle soldier(nullptr, &models.Context(), &soldierEntry);
    CMeshHandle house(nullptr, &models.Context(), &houseEntry);
    // Entry 1 of the levels is the distant model, found by the prefix lod_ before the model's file
    // name. It stays empty when there is no such file.
    EXPECT_EQ(soldier.GetLodLevels()[1], models.File("lod_soldat.qmo"));
    EXPECT_TRUE(house.GetLodLevels()[1].empty());

    CRenderContext& context = models.Context();
    context.m_LodDistance = 100;
    Matrix4 view;
    Mat4Identity(view);
    // The level is chosen from the camera held in the shared context, so the camera must be set
    // before each update. Neither object was moved from the origin, so the distance is 150, beyond
    // the limit of 100.
    context.SetCamera(Vector3(0, 0, -150), Vector3(), view);
    soldier.UpdateLevelOfDetail();
    house.UpdateLevelOfDetail();
    EXPECT_EQ(soldier.GetCurrentLod(), 1);
    EXPECT_EQ(soldier.GetMeshFilename(), models.File("lod_soldat.qmo"));
    EXPECT_EQ(house.GetCurrentLod(), 0) << "a model without a lod_ file never switches";
    // Coming back inside the limit must restore the near model, and the reported file name follows
    // the current level.
    context.SetCamera(Vector3(0, 0, -50), Vector3(), view);
    soldier.UpdateLevelOfDetail();
    EXPECT_EQ(soldier.GetCurrentLod(), 0);
    EXPECT_EQ(soldier.GetMeshFilename(), models.File("soldat.qmo"));
}

// An upgrade's texture variant is the object's look, not the stage's: both stages wear it.
TEST(MeshHandleLevelOfDetail, TheTextureVariantGoesWithEverySwitch)
{
    Models models;
    const SRenderObjectEntry entry = models.Entry("soldat.qmo");
    CMeshHandle soldier(nullptr, &models.Context(), &entry);
    ASSERT_NE(soldier.GetMainMesh(), nullptr);
    // The variants are set once, on the near mesh only. Whatever the distant mesh shows later must
    // have been carried over by the switch.
    soldier.GetMainMesh()->SetTextureVariant(2);
    soldier.GetMainMesh()->SetTextureVariants(0, 2);
    CRenderContext& context = models.Context();
    context.m_LodDistance = 100;
    Matrix4 view;
    Mat4Identity(view);
    // The far distance comes first because the handle starts on the near level; both steps are
    // then real switches, out and back.
    for (const auto& [distance, lod] : {std::pair{150.0f, 1}, std::pair{50.0f, 0}}) {
        SCOPED_TRACE(distance);
        context.SetCamera(Vector3(0, 0, -distance), Vector3(), view);
        soldier.UpdateLevelOfDetail();
        ASSERT_EQ(soldier.GetCurrentLod(), lod);
        EXPECT_EQ(soldier.GetMainMesh()->GetTextureVariant(), 2);
        EXPECT_EQ(soldier.GetMainMesh()->GetTextureVariants(), std::vector<int32_t>{2});
    }
}

TEST(MeshHandleLevelOfDetail, DistantObjectsSkipAnimationFrames)
{
    Models models;
    const SRenderObjectEntry entry = models.Entry("soldat.qmo");
    CMeshHandle soldier(nullptr, &models.Context(), &entry);
    CRenderContext& context = models.Context();
    context.m_SkipFrames = 4;
    context.m_SkipThreshold = 100;
    context.m_LodLevel = 1;  // always the distant level
    Matrix4 view;
    Mat4Identity(view);
    struct Case {
        float distance;
        // The intervals fit skip frames times distance over threshold, capped at the skip frames:
        // 4 * 50 / 100 = 2, while 300 would give 12 and is held at 4. At 40 the result is 1.6,
        // which ends as 0, so no frame is skipped.
        int32_t interval;
    } cases[] = {{50.0f, 2}, {40.0f, 0}, {300.0f, 4}, {0.0f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        context.SetCamera(Vector3(0, 0, -c.distance), Vector3(), view);
        soldier.UpdateLevelOfDetail();
        EXPECT_EQ(soldier.GetCurrentLod(), 1);
        EXPECT_EQ(soldier.GetAnimationInterval(), c.interval);
    }
    // A threshold of 0 skips nothing instead of dividing by it.
    context.m_SkipThreshold = 0;
    context.SetCamera(Vector3(0, 0, -300), Vector3(), view);
    soldier.UpdateLevelOfDetail();
    EXPECT_EQ(soldier.GetAnimationInterval(), 0);
    // On the near level nothing is skipped.
    context.m_SkipThreshold = 100;
    context.m_LodLevel = 0;
    // The camera is still 300 away, so a limit of 1000 is what keeps the near level. The threshold
    // had to go back to 100 first, or the 0 expected below could come from the zero threshold
    // instead.
    context.m_LodDistance = 1000;
    soldier.UpdateLevelOfDetail();
    EXPECT_EQ(soldier.GetCurrentLod(), 0);
    EXPECT_EQ(soldier.GetAnimationInterval(), 0);
}

TEST(MeshHandleColour, PlayerColourAndTintOfThePass)
{
    Models models;
    const SRenderObjectEntry entry = models.Entry("soldat.qmo");
    CMeshHandle soldier(nullptr, &models.Context(), &entry);
    // The player colour is kept apart from the tint: none of the expected pass tints below
    // contains it.
    soldier.SetPackedColor(0xFF0073E6u);
    EXPECT_EQ(soldier.GetPackedColor(), 0xFF0073E6u);

    struct Case {
        const char* name;
        float brightness, alpha, fog;
        uint32_t pass;
        // A brightness below 1 wins over tint, fog and alpha, so the first case is 0.5 on each
        // channel and opaque. The grey pass drops the tint but keeps the alpha. The normal case
        // multiplies 0.2, 0.4, 0.6 by fog 0.5 to get 0.1, 0.2, 0.3.
        float expected[4];
    } cases[] = {
        {"dimmed object: plain grey, opaque", 0.5f, 0.3f, 0.8f, RENDERPASS_MAIN, {0.5f, 0.5f, 0.5f, 1.0f}},
        {"grey pass: fog brightness", 1.0f, 0.3f, 0.8f, RENDERPASS_MAIN | RENDERPASS_GREY, {0.8f, 0.8f, 0.8f, 0.3f}},
        {"normal: tint times fog", 1.0f, 0.7f, 0.5f, RENDERPASS_MAIN, {0.5f * 0.2f, 0.5f * 0.4f, 0.5f * 0.6f, 0.7f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All three setters run in each case because the pass tint is worked out from their
        // combined state, and values of the previous case would otherwise remain.
        soldier.SetColor(0.2f, 0.4f, 0.6f, c.alpha);
        soldier.SetBrightness(c.brightness);
        soldier.SetFogColor(c.fog);
        float tint[4];
        soldier.GetPassTint(c.pass, tint);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(tint[i], c.expected[i], 1e-6f) << i;
    }
    // 0.7 is the alpha of the last case, so this check depends on the order of the table.
    EXPECT_FLOAT_EQ(soldier.GetAlpha(), 0.7f) << "SetColor hands its alpha to the mesh handle";
}

TEST(MeshHandleLoading, ScaffoldFindsItsFireMeshAndPendingMeshesAreRetried)
{
    Models models;
    // The entry names no fire mesh; its file name is derived from the scaffold's.
    const SRenderObjectEntry house = models.Entry("haus.qmo", "haus_geruest.qmo");
    CMeshHandle built(nullptr, &models.Context(), &house, true);
    EXPECT_NE(built.GetScaffold(), nullptr);
    EXPECT_NE(built.GetFireMesh(), nullptr) << "geruest -> feuer";

    // A model that is not there yet stays pending and is taken once it is.
    SRenderObjectEntry later;
    // Neither file exists yet. The handle must accept that and hold no mesh rather than fail.
    later.m_ModelFile = models.File("spaeter.qmo");
    later.m_ScaffoldFile = models.File("spaeter_geruest.qmo");
    CMeshHandle pending(nullptr, &models.Context(), &later, true);
    EXPECT_EQ(pending.GetMainMesh(), nullptr);
    EXPECT_FALSE(pending.IsMeshLoaded());
    // Only the fire mesh and the main model are written. The scaffold is left out on purpose, so
    // the fire mesh has to be found from the scaffold's name alone.
    std::istringstream in("MODEL spaeter_feuer.qmo\nMATERIAL F 1 0 0\nBOX F 0 0 1 0 1 1 1\n"
                          "MODEL spaeter.qmo\nMATERIAL W 1 1 1\nBOX W 0 0 1 0 2 2 2\n");
    ASSERT_TRUE(WriteModelsFromDescription(in, models.File("")));
    pending.EnsureMeshLoaded(false);
    EXPECT_NE(pending.GetMainMesh(), nullptr);
    // Loaded speaks for the main mesh: it is true here although the scaffold is still absent.
    EXPECT_TRUE(pending.IsMeshLoaded());
    EXPECT_NE(pending.GetFireMesh(), nullptr) << "the fire mesh is retried even though the scaffold is still missing";
    EXPECT_EQ(pending.GetScaffold(), nullptr);
}

}  // namespace
