/*
 * Moves a particle's colour, alpha, size, width and height along their keys as it ages. InitRates
 * turns a definition's keys into rates per second and Begin copies both into a particle, so the
 * rates must be worked out before any birth. Advance then ages the particle and steps its
 * channels, and the vertex colour and half extents are taken from the current rows this leaves.
 */
#include "engine/object3d/EmittedParticle.h"

#include <bit>

template <int N>
void StagedChannel<N>::InitRates()
{
    // Keys at 0 s with value 0 and at 2 s with value 100 give a duration of 2 and a rate of 50 per
    // second.
    for (int k = 0; k < 3; ++k) {
        const float duration = keys[k + 1][0] - keys[k][0];
        rates[k][0] = duration;
        for (int i = 1; i < kRow; ++i)
            rates[k][i] = (keys[k + 1][i] - keys[k][i]) / duration;
    }
}

template <int N>
void StagedChannel<N>::Begin(const StagedChannel& definition)
{
    stage = 0;
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < kRow; ++i)
            keys[k][i] = definition.keys[k][i];
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < kRow; ++i)
            rates[k][i] = definition.rates[k][i];
    // Begin does not touch the particle's age, which lives outside the channel and has to be reset
    // by whoever starts the particle.
    for (int i = 0; i < kRow; ++i)
        current[i] = keys[0][i];
}

template <int N>
void StagedChannel<N>::Step(float age, float seconds)
{
    // Written as "not at or after" so that an undefined age or key time counts as earlier.
    int32_t now;
    if (!(age >= keys[1][0]))
        now = 0;
    else if (!(age >= keys[2][0]))
        now = 1;
    else
        now = 2;

    // A new stage starts at its key value, whatever the previous stage reached.
    if (now != stage) {
        stage = now;
        for (int i = 0; i < kRow; ++i)
            current[i] = keys[now][i];
    }

    for (int i = 1; i < kRow; ++i)
        current[i] += seconds * rates[now][i];
    for (int i = 1; i < kRow; ++i) {
        float& v = current[i];
        // The negated test also turns NaN into 0, so an undefined rate cannot linger in the
        // current value.
        if (!(v >= 0.0f))
            v = 0.0f;
        else if (v > 255.0f)
            v = 255.0f;
    }
}

template struct StagedChannel<1>;
template struct StagedChannel<3>;

bool EmittedParticle::HasOwnWidthHeight() const
{
    constexpr uint32_t unset = std::bit_cast<uint32_t>(kUnsetWidthHeight);
    for (int k = 0; k < 4; ++k) {
        if (std::bit_cast<uint32_t>(m_Width.keys[k][1]) != unset)
            return true;
        if (std::bit_cast<uint32_t>(m_Height.keys[k][1]) != unset)
            return true;
    }
    return std::bit_cast<uint32_t>(m_Width.current[1]) != unset ||
           std::bit_cast<uint32_t>(m_Height.current[1]) != unset;
}

bool EmittedParticle::Advance(float seconds)
{
    // This comes before the lifetime test, so a frame of zero length reports true whatever the
    // age.
    if (seconds == 0.0f)
        return true;
    m_fAge += seconds;
    if (m_fAge > m_fLifetime)
        return false;
    UpdateColor(seconds);
    UpdateAlpha(seconds);
    UpdateSize(seconds);
    if (HasOwnWidthHeight()) {
        UpdateWidth(seconds);
        UpdateHeight(seconds);
    }
    return true;
}

namespace {

// Current values are clamped to [0, 255] by every step; the guard keeps a channel that
// has never been stepped from converting an out-of-range float.
uint32_t ColorByte(float v)
{
    if (!(v >= 0.0f))
        return 0;
    if (v >= 255.0f)
        return 255;
    return uint32_t(v);
}

}  // namespace

uint32_t EmittedParticle::VertexColor() const
{
    // Alpha 255, red 128, green 0 and blue 64 give 0xFF800040.
    return (ColorByte(m_Alpha.current[1]) << 24) | (ColorByte(m_Color.current[1]) << 16) |
           (ColorByte(m_Color.current[2]) << 8) | ColorByte(m_Color.current[3]);
}

float EmittedParticle::HalfWidth() const
{
    return HasOwnWidthHeight() ? m_Width.current[1] : m_Size.current[1];
}

float EmittedParticle::HalfHeight() const
{
    return HasOwnWidthHeight() ? m_Height.current[1] : m_Size.current[1];
}
