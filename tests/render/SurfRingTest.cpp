// The surf ring around a unit in water: sixteen steps from the scale 0.8 to 2.4, its alpha the
// sine of its phase halved (0.5 at first, falling towards 0), then it is gone; a ring of
// another kind has no model and is never drawn.
#include "render/effects/SurfRingParticle.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(SurfRing, GrowsAndFadesForSixteenStepsThenEnds)
{
    CSurfRingEffect ring(nullptr, nullptr, nullptr, Vector3(300, 400, 500), 0.0f, CSurfRingEffect::kRingKind);
    EXPECT_EQ(ring.GetType(), 2);
    EXPECT_EQ(ring.GetRenderPasses(), WORLDEFFECT_PASS_EFFECTS);
    EXPECT_FLOAT_EQ(ring.GetScale(), 0.8f);
    struct Row {
        int step;
        float scale;
        float alpha;
    };
    // The phase starts at pi/2 and steps by 0.1: alpha = sin(pi/2 + 0.1 (step - 1)) / 2.
    const Row rows[] = {
        {1, 0.9f, 0.5f},
        {2, 1.0f, 0.5f * float(std::sin(1.5707964 + 0.1))},
        {8, 1.6f, 0.5f * float(std::sin(1.5707964 + 0.7))},
        {15, 2.3f, 0.5f * float(std::sin(1.5707964 + 1.4))},
    };
    int step = 0;
    for (const Row& row : rows) {
        while (step < row.step) {
            EXPECT_NE(ring.TickFlags() & WORLDEFFECT_REMOVE, WORLDEFFECT_REMOVE) << "alive at step " << step + 1;
            ++step;
        }
        EXPECT_NEAR(ring.GetScale(), row.scale, 1e-4) << row.step;
        EXPECT_NEAR(ring.GetTransparency(), row.alpha, 1e-4) << row.step;
    }
    EXPECT_EQ(ring.TickFlags() & WORLDEFFECT_REMOVE, WORLDEFFECT_REMOVE) << "gone at the sixteenth step";
    EXPECT_NEAR(ring.GetScale(), 2.4f, 1e-4);
}

TEST(SurfRing, WithoutItsModelARingIsNeverDrawn)
{
    for (int32_t kind : {CSurfRingEffect::kRingKind, 1, 3}) {
        CSurfRingEffect ring(nullptr, nullptr, nullptr, Vector3(), 0.0f, kind);
        EXPECT_FALSE(ring.HasModel());
        EXPECT_EQ(ring.GetKind(), kind);
        EXPECT_FALSE(ring.IsVisible()) << kind;
        EXPECT_EQ(ring.TickFlags(), WORLDEFFECT_KEEP) << kind;
        ring.Render();
    }
}
