// A fading model out of a savegame: its opacity falls from 1 to 0 over its time, then it is
// removed at the next tick.
#include "core/TextArchive.h"
#include "support/ArchiveText.h"
#include "world/FadingMeshParticle.h"
#include "world/WorldParticleRecord.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Fading particles are created by reading small archive texts, which lets a test start one at a
// chosen point of its time. The tests then alternate ticks and frame updates: a frame advances the
// counter and derives the opacity from it, and the tick after the final frame reports the end. A
// second test saves a half-faded particle and reads it into a new one. A failed load leaves the
// pointer null, so callers check it first.
std::unique_ptr<CWorldParticle> LoadFading(int32_t timeEnd, int32_t timeCounter)
{
    const std::string text = "<p><ParticleID>8</><m_TimeCounter>" + std::to_string(timeCounter) +
                             "</><m_TimeEnd>" + std::to_string(timeEnd) + "</><m_IsExit>0</><m_Alpha>1</></>";
    std::unique_ptr<CWorldParticle> particle;
    LoadArchiveText(text, [&](CTextArchive& a) { a.Member("p", particle, 0); });
    return particle;
}

TEST(FadingMesh, OpacityFallsOverItsTimeThenTheNextTickRemovesIt)
{
    struct Row {
        const char* name;
        int32_t timeEnd;
        int32_t frameMs;
        std::vector<float> alphas;  // after each frame; the last one ends the fading
    };
    // Opacity is 1 - counter / time: after 250 of 1000 ms it is 0.75. A time of zero or less must
    // not reach that division, and 1000 ms of 300 must stop at 0 instead of going to about -2.33.
    const Row rows[] = {
        {"a second in quarter frames", 1000, 250, {0.75f, 0.5f, 0.25f, 0.0f}},
        {"no time: the first frame ends it", 0, 40, {0.0f}},
        {"a negative time ends at once too", -5, 40, {0.0f}},
        {"one long frame past the end", 300, 1000, {0.0f}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        std::unique_ptr<CWorldParticle> particle = LoadFading(r.timeEnd, 0);
        ASSERT_NE(particle, nullptr);
        // The cast below is unchecked, so the type is confirmed first.
        ASSERT_EQ(particle->GetType(), CFadingMeshParticle::TYPE);
        auto& fading = static_cast<CFadingMeshParticle&>(*particle);
        for (size_t i = 0; i < r.alphas.size(); ++i) {
            EXPECT_TRUE(fading.Tick()) << "still fading before frame " << i;
            fading.UpdateFrame(r.frameMs);
            EXPECT_FLOAT_EQ(fading.GetAlpha(), r.alphas[i]) << "frame " << i;
            // The exit mark must appear with the last listed frame and not earlier; the tick
            // before that frame still returned true.
            EXPECT_EQ(fading.IsExit(), i + 1 == r.alphas.size()) << "frame " << i;
        }
        // Ended: drawn with opacity 0 until the tick removes it.
        EXPECT_FALSE(fading.Tick());
        EXPECT_EQ(fading.GetModel(), nullptr);
    }
}

TEST(FadingMesh, ItsMembersRoundTripThroughTheSavegame)
{
    std::unique_ptr<CWorldParticle> particle = LoadFading(1000, 250);
    ASSERT_NE(particle, nullptr);
    // The counter goes from 250 to 500 of 1000, giving 0.5. The loaded opacity was 1, so merely
    // subtracting this frame's share would give 0.75: the value has to come from the counter.
    particle->UpdateFrame(250);
    const std::string saved = SaveArchiveText([&](CTextArchive& a) { a.Member("p", particle, 0); });
    EXPECT_NE(saved.find("<m_TimeCounter>500</>"), std::string::npos) << saved;
    EXPECT_NE(saved.find("<m_TimeEnd>1000</>"), std::string::npos) << saved;
    // The closing mark is left out of the search so that further digits after 0.5 do not matter.
    EXPECT_NE(saved.find("<m_Alpha>0.5"), std::string::npos) << saved;
    std::unique_ptr<CWorldParticle> again;
    ASSERT_TRUE(LoadArchiveText(saved, [&](CTextArchive& a) { a.Member("p", again, 0); }));
    ASSERT_NE(again, nullptr);
    EXPECT_FLOAT_EQ(static_cast<CFadingMeshParticle&>(*again).GetAlpha(), 0.5f);
}

} // namespace
