#pragma once
// Random helpers of the visual effects and a small text helper. The random functions draw
// from the effects' own generator, never from the simulation's: nothing synchronous may
// depend on them.
#include <cstdint>
#include <string>

// The effects' generator: x = x * 214013 + 2531011, result bits 16..30 (0..32767).
int32_t EffectRand();
void SeedEffectRand(uint32_t seed);

// One of 1.00, 0.99, ..., -0.99.
float RandomSigned();
// One of 0.00, 0.01, ..., 0.99.
float RandomUnit();
// 0..n-1; 0 for n <= 0.
int32_t RandomInt(int32_t n);

// Degrees to radians, as the effect and circle files give their angles in degrees.
inline constexpr float kDegToRad = 0.017453292f;

// Nearest integer, halves rounded up (towards +infinity).
int32_t RoundToInt(float v);

// The characters between the first and the last double quote; empty with fewer than two.
std::string ExtractQuotedText(const std::string& text);
