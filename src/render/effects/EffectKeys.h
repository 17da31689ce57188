#pragma once
// The key sets and curves that drive particles and billboard layers. A key set has four keys
// {time, value}; a particle walks its three segments with a constant change per second. A
// curve holds 100 precomputed values sampled by a running layer.
#include <cstdint>
#include <functional>
#include <string>

// Where the .pef readers take their lines from (false: the data has ended).
using PefLineSource = std::function<bool(std::string&)>;

template <int N>
struct EffectKeySet {
    float Time[4] = {};
    float Value[4][N] = {};
    float SegmentLength[3] = {};
    float Rate[3][N] = {};

    // Keys at 0, L/3, 2L/3 and L, all of the value v.
    void SetDefault(float life, float v)
    {
        const float times[4] = {0.0f, life * 0.33333334f, life * 0.6666667f, life};
        for (int k = 0; k < 4; ++k) {
            Time[k] = times[k];
            for (int c = 0; c < N; ++c)
                Value[k][c] = v;
        }
        ComputeSteps();
    }
    // Two keys at one time would give an endless rate: that segment keeps its value instead.
    void ComputeSteps()
    {
        for (int i = 0; i < 3; ++i) {
            SegmentLength[i] = Time[i + 1] - Time[i];
            for (int c = 0; c < N; ++c)
                Rate[i][c] = SegmentLength[i] > 0.0f ? (Value[i + 1][c] - Value[i][c]) / SegmentLength[i] : 0.0f;
        }
    }
    void ScaleTimes(float factor)
    {
        for (float& t : Time)
            t *= factor;
        ComputeSteps();
    }
};
using ColourKeys = EffectKeySet<3>;
using ScalarKeys = EffectKeySet<1>;

// A particle's position on one key set: the segment it is in and its current values.
template <int N>
struct EffectKeyCursor {
    int32_t Segment = 0;
    float Current[N] = {};

    void Reset(const EffectKeySet<N>& keys)
    {
        Segment = 0;
        for (int c = 0; c < N; ++c)
            Current[c] = keys.Value[0][c];
    }
    // One step of dt at the particle's age; values stay within 0..255 (not-a-number gives 0).
    void Advance(const EffectKeySet<N>& keys, float age, float dt)
    {
        const int32_t segment = age < keys.Time[1] ? 0 : age < keys.Time[2] ? 1 : 2;
        if (segment != Segment) {
            Segment = segment;
            for (int c = 0; c < N; ++c)
                Current[c] = keys.Value[segment][c];
        }
        for (int c = 0; c < N; ++c) {
            const float v = Current[c] + dt * keys.Rate[segment][c];
            Current[c] = !(v > 0.0f) ? 0.0f : v > 255.0f ? 255.0f : v;
        }
    }
};

inline constexpr int32_t EFFECT_CURVE_POINTS = 100;

struct EffectCurve {
    float Min = 0.0f;
    float Max = 0.0f;
    float Values[EFFECT_CURVE_POINTS] = {};

    void Fill(float min, float max, float v)
    {
        Min = min;
        Max = max;
        for (float& x : Values)
            x = v;
    }
    // The next line's numbers on the 0..64 scale; missing numbers keep their entries.
    void ReadPoints(const std::string& line, float factor);
    // Between keys a and b at the fraction.
    float Sample(int32_t a, int32_t b, float fraction) const
    {
        return a == b ? Values[a] : Values[a] + (Values[b] - Values[a]) * fraction;
    }
};

// The pieces of a .pef line: whether it holds a keyword, the quoted text, and the numbers
// after the first word.
namespace pef {
bool Has(const std::string& line, const char* keyword);
// The text between the first and the last double quote, cut to 255 characters.
std::string Quoted(const std::string& line);
// "%s %d"-style reads: the fields are left as they are when the values do not parse.
void ReadInts(const std::string& line, int32_t* out, int count);
void ReadFloats(const std::string& line, float* out, int count);
} // namespace pef
