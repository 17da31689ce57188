// Handle effects: the PARTICLEMOVE records and the rhythm in which they place effects.
#include <gtest/gtest.h>

#include "EffectTestSupport.h"
#include "render/effects/HandleEffect.h"

#include <cmath>

using namespace effecttest;

namespace {
struct Placed {
    int32_t frame;
    float degrees;
    std::string file;
};

// Runs the effect for frames of frameMs and records every placement.
std::vector<Placed> RunHandleEffect(const char* text, int32_t frameMs, int32_t frames)
{
    CHandleEffect effect("test.hef", 1, Lines(text));
    std::vector<Placed> out;
    for (int32_t f = 1; f <= frames; ++f)
        effect.Update(frameMs, [&](const ParticleMove& r, float angle) {
            out.push_back({f, std::round(angle / 0.017453292f), r.EffectFile});
        });
    return out;
}
} // namespace

TEST(HandleEffectRecords, ReadAsTheKeywordTableSays)
{
    std::vector<ParticleMove> records;
    ReadParticleMoves(Lines("PARTICLEMOVE\nARCRANGE 90\nCOUNT 3\nEFFECT data/effects/a.pef\nEFFECTDURATION 700\n"
                            "CENTERPOS\n/PARTICLEMOVE\nPARTICLEMOVE\nDURATION 4\nTIMEOUT 500\n/PARTICLEMOVE\n"
                            "PARTICLEMOVE\nARCRANGE 0 360\n"),  // unclosed: not a record
                      records);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].Flags, PARTICLEMOVE_ARCRANGE | PARTICLEMOVE_COUNT | PARTICLEMOVE_CENTERPOS);
    EXPECT_EQ(records[0].ArcStart, 90);
    EXPECT_EQ(records[0].ArcEnd, 0);
    EXPECT_EQ(records[0].EffectDuration, 700);
    // The second record keeps what it does not give, the effect file included; flags start over.
    EXPECT_EQ(records[1].Flags, 0);
    EXPECT_EQ(records[1].Count, 4);
    EXPECT_EQ(records[1].Wait, 500);
    EXPECT_EQ(records[1].EffectFile, "data/effects/a.pef");
    // An arc running backwards: 90, 60, 30.
    EXPECT_EQ(ParticleMoveAngles(records[0]), (std::vector<float>{90.0f, 60.0f, 30.0f}));
}

TEST(HandleEffectRhythm, RingsSinglesAndRecordsWithoutArc)
{
    // Eight at 0, 45, ... 315, the next ring each 2000 ms plus one frame.
    const auto rings = RunHandleEffect("PARTICLEMOVE\nARCRANGE 0 360\nCOUNT 8\nEFFECT r.pef\nEFFECTDURATION 2000\n/PARTICLEMOVE\n", 100, 45);
    ASSERT_EQ(rings.size(), 24u);
    EXPECT_EQ(rings[0].frame, 1);
    EXPECT_EQ(rings[7].degrees, 315.0f);
    EXPECT_EQ(rings[8].frame, 22);
    EXPECT_EQ(rings[16].frame, 43);

    // One every 500 ms at 0, 90, 180 or 270, chosen by the total time modulo 4.
    const auto singles = RunHandleEffect("PARTICLEMOVE\nARCRANGE 0 360\nDURATION 4\nTIMEOUT 500\nEFFECT s.pef\n/PARTICLEMOVE\n", 250, 8);
    ASSERT_EQ(singles.size(), 4u);
    EXPECT_EQ(singles[0].frame, 2);
    for (const Placed& p : singles)
        EXPECT_EQ(p.degrees, float(((p.frame * 250) % 4) * 90)) << p.frame;

    EXPECT_TRUE(RunHandleEffect("PARTICLEMOVE\nCOUNT 8\nEFFECT x.pef\n/PARTICLEMOVE\n", 100, 30).empty());
}

TEST(HandleEffectRhythm, MissingFileGivesAnEmptyEffect)
{
    CHandleEffect effect("data/effects/not_there.hef", 1);
    EXPECT_TRUE(effect.GetRecords().empty());
    EXPECT_EQ(effect.GetFileName(), "");
}
