#pragma once
// The staged look of one emitted particle: colour, alpha, size, width and height each
// move along four keys in three straight-line stages, chosen from the particle's age on
// every step. Rates are worked out once per definition (InitRates) so that the per-frame
// step is a compare, a multiply-add and a clamp per value.
#include <cstddef>
#include <cstdint>

// One staged channel with N values. A row is a time (or duration) followed by the values.
template <int N>
struct StagedChannel {
    static constexpr int kValues = N;
    static constexpr int kRow = N + 1;

    int32_t stage = 0;        // stage whose rate the last step applied
    float keys[4][kRow] = {};  // time since birth, then the values at that time
    float current[kRow] = {};  // start time of the current stage, then the current values
    float rates[3][kRow] = {};  // stage duration, then the change per second of each value

    // Works the rate rows out from the keys. A stage of zero duration gets an infinite
    // rate (or an undefined one when its values are equal); the clamp of the step copes.
    void InitRates();
    // Birth: keys and rates from the definition, stage 0, current row at key 0.
    void Begin(const StagedChannel& definition);
    // One stage step for a particle of the given age.
    void Step(float age, float seconds);
};

using StagedColor = StagedChannel<3>;  // red, green, blue
using StagedValue = StagedChannel<1>;

extern template struct StagedChannel<1>;
extern template struct StagedChannel<3>;

class EmittedParticle {
public:
    // Position, direction and spin belong to an emitter that holds these records; the effects'
    // emitter (render/effects/ParticleEffect) keeps particles of its own, so none adds them yet.
    float m_fAge = 0.0f;       // seconds since birth
    float m_fLifetime = 0.0f;  // seconds; the emitter ends the particle past it
    StagedColor m_Color;
    StagedValue m_Alpha;
    StagedValue m_Size;        // half extent on both axes
    StagedValue m_Width;       // half width, only with HasOwnWidthHeight
    StagedValue m_Height;      // half height, likewise

    // The width and height of an effect that sets none.
    static constexpr float kUnsetWidthHeight = 5.0f;

    void UpdateColor(float seconds) { m_Color.Step(m_fAge, seconds); }
    void UpdateAlpha(float seconds) { m_Alpha.Step(m_fAge, seconds); }
    void UpdateSize(float seconds) { m_Size.Step(m_fAge, seconds); }
    void UpdateWidth(float seconds) { m_Width.Step(m_fAge, seconds); }
    void UpdateHeight(float seconds) { m_Height.Step(m_fAge, seconds); }

    // True when any width or height value is not bit for bit 5.0 (negative zero and
    // 4.9999 count as set); key times are not looked at.
    bool HasOwnWidthHeight() const;

    // One frame of a live particle in the emitter's order: age, then the steps. Returns
    // false when the particle has outlived its lifetime (no step runs then). A frame
    // without elapsed time changes nothing.
    bool Advance(float seconds);

    // The quad's vertex colour: alpha, red, green, blue from the high byte down, each
    // truncated toward zero.
    uint32_t VertexColor() const;
    // The quad's half width and half height.
    float HalfWidth() const;
    float HalfHeight() const;
};

// The staged members follow one another without gaps.
static_assert(offsetof(EmittedParticle, m_fLifetime) == offsetof(EmittedParticle, m_fAge) + 4);
static_assert(offsetof(EmittedParticle, m_Color) == offsetof(EmittedParticle, m_fLifetime) + 4);
static_assert(sizeof(StagedColor) == 4 + 4 * (4 + 1 + 3) * 4);
static_assert(sizeof(StagedValue) == 4 + 2 * (4 + 1 + 3) * 4);
static_assert(offsetof(EmittedParticle, m_Alpha) == offsetof(EmittedParticle, m_Color) + sizeof(StagedColor));
static_assert(offsetof(EmittedParticle, m_Size) == offsetof(EmittedParticle, m_Alpha) + sizeof(StagedValue));
static_assert(offsetof(EmittedParticle, m_Width) == offsetof(EmittedParticle, m_Size) + sizeof(StagedValue));
static_assert(offsetof(EmittedParticle, m_Height) == offsetof(EmittedParticle, m_Width) + sizeof(StagedValue));
