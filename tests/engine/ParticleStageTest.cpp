/*
 * Checks the four-key channels that move a particle's colour, alpha, size, width and height over
 * its life. InitRates turns the keys into a duration and a change per second for the three stages
 * between them, Begin starts a particle's channel from that definition, and Step picks the stage
 * from the age and moves the value by rate times seconds. On entering another stage the value
 * restarts at that stage's key; results are held within 0 to 255. The later tests follow such
 * channels through an EmittedParticle's Advance, its half extents and its packed vertex colour.
 */
#include "engine/object3d/EmittedParticle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// A one-value definition with its rates worked out, the particle born from it.
StagedValue BornValue(const float times[4], const float values[4])
{
    // Index 0 of a key is its time and index 1 its value. InitRates has to run before Begin, so
    // that the particle is born with finished rates.
    StagedValue definition;
    for (int k = 0; k < 4; ++k) {
        definition.keys[k][0] = times[k];
        definition.keys[k][1] = values[k];
    }
    definition.InitRates();
    StagedValue channel;
    channel.current[1] = -1.0f;  // Begin must overwrite leftovers of a reused record
    channel.stage = 2;
    channel.Begin(definition);
    return channel;
}

struct StepCase {
    const char* what;
    float age;      // the particle's age after its age was advanced
    float seconds;  // time since the previous step
    int32_t stage;
    float value;
};

// The channel is a copy carried through the whole list, so a row starts from the value and stage
// the row before it left.
void RunSteps(StagedValue channel, std::initializer_list<StepCase> steps)
{
    for (const StepCase& s : steps) {
        channel.Step(s.age, s.seconds);
        EXPECT_EQ(s.stage, channel.stage) << s.what;
        EXPECT_NEAR(s.value, channel.current[1], 1e-3f) << s.what;
    }
}

}  // namespace

TEST(ParticleStage, BirthStartsAtKeyZeroWithRatesFromKeys)
{
    const float times[4] = {0.25f, 1.0f, 1.5f, 3.5f};
    const float values[4] = {10.0f, 40.0f, 40.0f, 0.0f};
    StagedValue c = BornValue(times, values);
    EXPECT_EQ(0, c.stage);
    EXPECT_FLOAT_EQ(0.25f, c.current[0]);
    EXPECT_FLOAT_EQ(10.0f, c.current[1]);
    // Each pair is a stage's duration and its change per second: 1.0 - 0.25 = 0.75 s and (40 - 10)
    // / 0.75 = 40 for stage 0.
    const float expected[3][2] = {{0.75f, 40.0f}, {0.5f, 0.0f}, {2.0f, -20.0f}};
    for (int k = 0; k < 3; ++k) {
        EXPECT_FLOAT_EQ(expected[k][0], c.rates[k][0]) << "stage " << k;
        EXPECT_FLOAT_EQ(expected[k][1], c.rates[k][1]) << "stage " << k;
    }
}

TEST(ParticleStage, StageFollowsAgeAndStartsAtItsKeyValue)
{
    // Keys at 0, 1/3, 2/3 and the whole of a 2-second life.
    const float times[4] = {0.0f, 2.0f / 3.0f, 4.0f / 3.0f, 2.0f};
    // A step is not split where stages meet: at age 0.7 the full 0.1 s counts from key 1, 90 - 0.1
    // * 90 = 81, although key 1 was passed only about 0.03 s ago. Near the end 234 + 0.2 * 255 =
    // 285 is cut to 255.
    const float values[4] = {0.0f, 90.0f, 30.0f, 200.0f};
    // Rates: 135/s, -90/s, 255/s.
    RunSteps(BornValue(times, values), {
        {"stage 0 from key 0 whatever its time", 0.6f, 0.6f, 0, 81.0f},
        {"first step in stage 1 moves the whole step from key 1", 0.7f, 0.1f, 1, 81.0f},
        {"within stage 1", 1.2f, 0.5f, 1, 36.0f},
        {"stage 2 from key 2", 1.4f, 0.2f, 2, 81.0f},
        {"past key 3 the stage-2 rate goes on", 2.0f, 0.6f, 2, 234.0f},
        {"until the clamp holds it", 2.2f, 0.2f, 2, 255.0f},
        {"an age going back chooses stage 0 again", 0.1f, 0.1f, 0, 13.5f},
    });
}

TEST(ParticleStage, UnsortedAndUndefinedKeyTimes)
{
    {
        // Key 2 before key 1: no stage 1, straight from 0 to 2 at key 1's time.
        const float times[4] = {0.0f, 1.0f, 0.5f, 2.0f};
        // At age 0.8 key 2's time has passed but key 1's has not, so stage 0 goes on. An age equal
        // to key 1's time counts as reached, and the value drops from 80 to start again at key 2's
        // 50.
        const float values[4] = {0.0f, 100.0f, 50.0f, 150.0f};
        // Rates: 100/s, 100/s (50 over -0.5 s is -100/s), 66.67/s.
        RunSteps(BornValue(times, values), {
            {"before key 2 and key 1", 0.4f, 0.4f, 0, 40.0f},
            {"past key 2 but before key 1", 0.8f, 0.4f, 0, 80.0f},
            {"at key 1", 1.0f, 0.2f, 2, 50.0f + 0.2f * 100.0f / 1.5f},
        });
    }
    {
        const float times[4] = {0.0f, 1.0f, 2.0f, 3.0f};
        // Comparisons with an undefined age are false, which leaves stage 0. Coming back to it
        // restarts at key 0, 10 + 1 * 10 = 20, instead of going on from 40.
        const float values[4] = {10.0f, 20.0f, 30.0f, 40.0f};
        RunSteps(BornValue(times, values), {
            {"undefined age counts as early", kNaN, 1.0f, 0, 20.0f},
            {"defined again", 2.5f, 1.0f, 2, 40.0f},
            {"undefined age drops back to stage 0", kNaN, 1.0f, 0, 20.0f},
        });
    }
    {
        const float times[4] = {0.0f, kNaN, 2.0f, 3.0f};
        const float values[4] = {10.0f, 20.0f, 30.0f, 40.0f};
        StagedValue c = BornValue(times, values);
        // Age 5 is past key 2, yet stage 2 stays shut while key 1 is not reached. The value is not
        // compared, since a rate towards an undefined time is undefined too.
        c.Step(5.0f, 0.5f);
        EXPECT_EQ(0, c.stage) << "an undefined key 1 time is never reached";
    }
}

TEST(ParticleStage, ValuesClampToByteRange)
{
    struct Case {
        const char* what;
        float start;  // key 2 value
        float rate;   // stage-2 change per second
        float seconds;
        float expected;
    };
    // The clamp must also catch what is not a finite number: a plain pair of less-than tests would
    // let an undefined value through, where 0 is expected.
    const Case cases[] = {
        {"above 255 holds at 255", 250.0f, 100.0f, 0.1f, 255.0f},
        {"below 0 holds at 0", 5.0f, -100.0f, 0.1f, 0.0f},
        {"exactly 255 stays", 245.0f, 100.0f, 0.1f, 255.0f},
        {"exactly 0 stays", 10.0f, -100.0f, 0.1f, 0.0f},
        {"infinite rate gives 255", 10.0f, kInf, 0.1f, 255.0f},
        {"negative infinite rate gives 0", 10.0f, -kInf, 0.1f, 0.0f},
        {"undefined rate gives 0", 10.0f, kNaN, 0.1f, 0.0f},
        {"inside the range unchanged", 100.0f, 10.0f, 0.5f, 105.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Rates are set directly, without InitRates, so they need not fit the keys. With key times
        // 0 to 3, age 2.5 enters stage 2 at key 2, and the result is start + rate * seconds, as in
        // 100 + 10 * 0.5 = 105.
        StagedColor colour;
        for (int k = 0; k < 4; ++k)
            colour.keys[k][0] = float(k);
        for (int i = 1; i <= 3; ++i) {
            colour.keys[2][i] = c.start;
            colour.rates[2][i] = (i == 2) ? c.rate : 0.0f;  // only green moves
        }
        colour.Step(2.5f, c.seconds);
        EXPECT_EQ(2, colour.stage) << c.what;
        EXPECT_FLOAT_EQ(c.start, colour.current[1]) << c.what;
        EXPECT_FLOAT_EQ(c.expected, colour.current[2]) << c.what;
        EXPECT_FLOAT_EQ(c.start, colour.current[3]) << c.what;
    }
}

TEST(ParticleStage, ZeroDurationStageFromTheDefinition)
{
    struct Case {
        const char* what;
        float key1, key2;
        float expected;
    };
    const Case cases[] = {
        {"rising values make an infinite rate", 10.0f, 20.0f, 255.0f},
        {"falling values make a negative infinite rate", 20.0f, 10.0f, 0.0f},
        {"equal values make an undefined rate", 20.0f, 20.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const float times[4] = {0.0f, 1.0f, 1.0f, 3.0f};  // stage 1 lasts no time
        // Keys 1 and 2 share a time, so the rate divides by zero: 10 / 0, -10 / 0 and 0 / 0 make
        // the three cases.
        const float values[4] = {0.0f, c.key1, c.key2, 100.0f};
        StagedValue definition = BornValue(times, values);
        // Stage 1 is never chosen with these keys; force it to see what its rate does.
        definition.keys[2][0] = 2.0f;
        // Moving key 2 leaves the finished rates alone, so age 1.5 runs stage 1 with the old one:
        // 10 plus infinity is held at 255.
        definition.Step(1.5f, 0.1f);
        EXPECT_EQ(1, definition.stage) << c.what;
        EXPECT_FLOAT_EQ(c.expected, definition.current[1]) << c.what;
    }
}

namespace {

EmittedParticle ParticleWithoutOwnWidthHeight()
{
    EmittedParticle p;
    p.m_fLifetime = 2.0f;
    const float times[4] = {0.0f, 0.5f, 1.0f, 2.0f};
    const float sizes[4] = {1.0f, 3.0f, 5.0f, 7.0f};
    // A value of 5 throughout marks a width or height as not the particle's own.
    const float unset[4] = {5.0f, 5.0f, 5.0f, 5.0f};
    p.m_Size = BornValue(times, sizes);
    p.m_Alpha = BornValue(times, sizes);
    p.m_Width = BornValue(times, unset);
    p.m_Height = BornValue(times, unset);
    return p;
}

}  // namespace

TEST(ParticleStage, OwnWidthHeightOnlyWhenAValueIsNotFive)
{
    EmittedParticle plain = ParticleWithoutOwnWidthHeight();
    EXPECT_FALSE(plain.HasOwnWidthHeight());
    plain.m_Width.keys[2][0] = 17.0f;  // key times are not compared
    plain.m_Height.current[0] = -3.0f;
    EXPECT_FALSE(plain.HasOwnWidthHeight());

    struct Case {
        const char* what;
        bool width;
        int key;  // 0..3, or 4 for the current value
        float value;
    };
    // The comparison with 5 is exact, so 4.9999 and 5.0001 both count, and so does an undefined
    // value, which equals nothing.
    const Case cases[] = {
        {"width key 0 slightly more", true, 0, 5.0001f},
        {"height key 0", false, 0, 4.9999f},
        {"width key 1", true, 1, 0.0f},
        {"height key 1 negative zero", false, 1, -0.0f},
        {"width key 2", true, 2, 6.0f},
        {"height key 2", false, 2, 6.0f},
        {"width key 3", true, 3, 5.0001f},
        {"height key 3", false, 3, 5.0001f},
        {"current width", true, 4, 5.0001f},
        {"current height", false, 4, kNaN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EmittedParticle p = ParticleWithoutOwnWidthHeight();
        StagedValue& ch = c.width ? p.m_Width : p.m_Height;
        (c.key == 4 ? ch.current[1] : ch.keys[c.key][1]) = c.value;
        EXPECT_TRUE(p.HasOwnWidthHeight()) << c.what;
    }
}

TEST(ParticleStage, FrameStepsInEmitterOrder)
{
    // Without width and height of its own, only colour, alpha and size move, and the
    // quad uses the size on both axes.
    EmittedParticle p = ParticleWithoutOwnWidthHeight();
    // Give width a moving stage 0 so that a wrong step would show.
    p.m_Width.rates[0][1] = 10.0f;

    EXPECT_TRUE(p.Advance(0.0f));
    EXPECT_FLOAT_EQ(0.0f, p.m_fAge) << "a frame without time changes nothing";
    EXPECT_FLOAT_EQ(1.0f, p.m_Size.current[1]);

    // The changed rate does not make the width the particle's own, because values are compared and
    // not rates. Had it been stepped, it would stand at 5 + 0.25 * 10 = 7.5.
    EXPECT_TRUE(p.Advance(0.25f));
    EXPECT_FLOAT_EQ(0.25f, p.m_fAge);
    EXPECT_FLOAT_EQ(2.0f, p.m_Size.current[1]);  // 1 + 0.25 * 4/s
    EXPECT_FLOAT_EQ(2.0f, p.m_Alpha.current[1]);
    EXPECT_FLOAT_EQ(5.0f, p.m_Width.current[1]) << "width is not stepped";
    EXPECT_EQ(0, p.m_Width.stage);
    EXPECT_FLOAT_EQ(2.0f, p.HalfWidth());
    EXPECT_FLOAT_EQ(2.0f, p.HalfHeight());

    // With a width of its own both channels step, and the extents come from them.
    p.m_Width.keys[1][1] = 9.0f;
    p.m_Width.rates[1][1] = -8.0f;
    // The age is now 0.5, exactly key 1's time, so the channels enter stage 1. That width missed
    // the earlier frame does not matter, as it restarts from key 1.
    EXPECT_TRUE(p.Advance(0.25f));
    EXPECT_EQ(1, p.m_Size.stage);
    EXPECT_EQ(1, p.m_Width.stage);
    EXPECT_EQ(1, p.m_Height.stage);
    EXPECT_FLOAT_EQ(7.0f, p.HalfWidth());  // key 1's 9 moved by 0.25 s at -8/s
    EXPECT_FLOAT_EQ(5.0f, p.HalfHeight());

    // Past its lifetime the particle ends and no step runs.
    const float sizeBefore = p.m_Size.current[1];
    // 0.5 + 1.6 = 2.1 s exceeds the lifetime of 2 s.
    EXPECT_FALSE(p.Advance(1.6f));
    EXPECT_FLOAT_EQ(sizeBefore, p.m_Size.current[1]);
}

TEST(ParticleStage, VertexColourTruncatesEachByte)
{
    struct Case {
        float a, r, g, b;
        uint32_t expected;
    };
    // From the top byte down the order is alpha, red, green, blue. Fractions are cut off, not
    // rounded: 127.9 becomes 7F and 0.99 becomes 00.
    const Case cases[] = {
        {255.0f, 0.0f, 127.9f, 1.5f, 0xFF007F01u},
        {0.99f, 255.0f, 16.0f, 254.999f, 0x00FF10FEu},
        {128.0f, 64.0f, 32.0f, 0.0f, 0x80402000u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "colour " << c.a << " " << c.r << " " << c.g << " " << c.b);
        EmittedParticle p;
        p.m_Alpha.current[1] = c.a;
        p.m_Color.current[1] = c.r;
        p.m_Color.current[2] = c.g;
        p.m_Color.current[3] = c.b;
        EXPECT_EQ(c.expected, p.VertexColor()) << std::hex << c.expected;
    }
}
