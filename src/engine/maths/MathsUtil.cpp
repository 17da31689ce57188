/*
 * Pseudo-random draws from one shared atomic state, plus rounding and quote extraction.
 */
#include "engine/maths/MathsUtil.h"

#include <atomic>
#include <cmath>

namespace {
std::atomic<uint32_t> g_EffectRandState{1};
}

int32_t EffectRand()
{
    uint32_t x = g_EffectRandState.load(std::memory_order_relaxed);
    // Wraps modulo 2^32. Seed 1 gives 2745024, whose upper half makes the first draw 41.
    x = x * 214013u + 2531011u;
    g_EffectRandState.store(x, std::memory_order_relaxed);
    return int32_t((x >> 16) & 0x7FFF);
}

void SeedEffectRand(uint32_t seed)
{
    g_EffectRandState.store(seed, std::memory_order_relaxed);
}

float RandomSigned()
{
    return 1.0f - float(EffectRand() % 200) * 0.01f;
}

float RandomUnit()
{
    return float(EffectRand() % 100) * 0.01f;
}

int32_t RandomInt(int32_t n)
{
    if (n <= 0)
        return 0;
    return EffectRand() % n;
}

std::string ExtractQuotedText(const std::string& text)
{
    size_t first = text.find('"');
    size_t last = text.rfind('"');
    // A lone quote is found at the same index by both searches.
    if (first == std::string::npos || last == first)
        return std::string();
    return text.substr(first + 1, last - first - 1);
}

// The floor is needed because a cast alone truncates toward zero: -2.7 gives -3, -2.5 gives -2.
int32_t RoundToInt(float v) { return int32_t(std::floor(v + 0.5f)); }
