#include "TextureGenerator.h"

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <sstream>

#include "core/Common.h"
#include "core/CodePage.h"
#include "core/FsName.h"
#include "engine/images/ImageFile.h"
#include "engine/images/BmpImage.h"
#include "engine/images/TgaImage.h"

namespace {

uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed)
{
    uint32_t h = seed * 0x9E3779B9u ^ x * 0x85EBCA6Bu ^ y * 0xC2B2AE35u;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

// [0, 1) from the upper 24 bits: exact in a float.
float Unit(uint32_t h)
{
    return float(h >> 8) / 16777216.0f;
}

float Smooth(float t)
{
    return t * t * (3.0f - 2.0f * t);
}

float Lerp(float a, float b, float t)
{
    return a + (b - a) * t;
}

// Value noise on a lattice of cellW x cellH pixels that wraps at size, so it tiles.
float ValueNoise(int x, int y, int cellW, int cellH, int size, uint32_t seed)
{
    const int periodX = std::max(1, size / cellW);
    const int periodY = std::max(1, size / cellH);
    const int gx = x / cellW, gy = y / cellH;
    const float fx = Smooth(float(x % cellW) / float(cellW));
    const float fy = Smooth(float(y % cellH) / float(cellH));
    const uint32_t x0 = uint32_t(gx % periodX), x1 = uint32_t((gx + 1) % periodX);
    const uint32_t y0 = uint32_t(gy % periodY), y1 = uint32_t((gy + 1) % periodY);
    const float top = Lerp(Unit(Hash(x0, y0, seed)), Unit(Hash(x1, y0, seed)), fx);
    const float bottom = Lerp(Unit(Hash(x0, y1, seed)), Unit(Hash(x1, y1, seed)), fx);
    return Lerp(top, bottom, fy);
}

// Octaves from `cell` pixels down to 2, each half as strong; 0..1.
float Fractal(int x, int y, int cell, int size, uint32_t seed)
{
    float sum = 0.0f, weight = 1.0f, total = 0.0f;
    for (int c = cell; c >= 2; c /= 2) {
        sum += weight * ValueNoise(x, y, c, c, size, seed + uint32_t(c));
        total += weight;
        weight *= 0.5f;
    }
    return total > 0.0f ? sum / total : 0.5f;
}

struct Colour {
    float c[3];
    float alpha = 255.0f;
};

Colour Mix(const float* a, const float* b, float t, float shade)
{
    Colour out;
    for (int i = 0; i < 3; ++i)
        out.c[i] = Lerp(a[i], b[i], t) * shade;
    return out;
}

// Walls of bricks in offset rows with mortar joints; each brick has its own shade.
Colour Stone(const TextureSpec& s, int x, int y)
{
    const int rowH = s.size / 8, brickW = s.size / 4;
    const int row = y / rowH;
    const int bx = (x + (row % 2) * brickW / 2) % s.size;
    const int col = bx / brickW, lx = bx % brickW, ly = y % rowH;
    const float grit = Unit(Hash(uint32_t(x), uint32_t(y), s.seed + 1));
    if (lx < 2 || ly < 2)
        return Mix(s.second, s.second, 0.0f, 0.85f + 0.25f * grit);
    float shade = 0.82f + 0.3f * Unit(Hash(uint32_t(col), uint32_t(row), s.seed));
    if (lx == 2 || ly == 2)
        shade *= 1.12f;
    else if (lx == brickW - 1 || ly == rowH - 1)
        shade *= 0.85f;
    const float n = Fractal(x, y, s.size / 8, s.size, s.seed);
    return Mix(s.base, s.second, 0.35f * n, shade * (0.9f + 0.15f * grit));
}

// Vertical planks with stretched grain rings and dark seams.
Colour Wood(const TextureSpec& s, int x, int y)
{
    const int plankW = s.size / 4;
    const int plank = x / plankW, lx = x % plankW;
    if (lx == 0)
        return Mix(s.second, s.second, 0.0f, 0.6f);
    const uint32_t plankSeed = s.seed + uint32_t(plank) * 101u;
    const float n = ValueNoise(x, y, 2, s.size / 4, s.size, plankSeed) * 0.7f +
                    ValueNoise(x, y, 8, s.size / 2, s.size, plankSeed + 7) * 0.3f;
    const float rings = n * 7.0f;
    const float stripe = rings - float(int(rings));
    const float grain = stripe < 0.5f ? stripe * 2.0f : (1.0f - stripe) * 2.0f;
    const float shade = 0.88f + 0.2f * Unit(Hash(uint32_t(plank), 0, s.seed));
    return Mix(s.base, s.second, 0.65f * grain, shade);
}

// Patchy grass with short vertical blades.
Colour Grass(const TextureSpec& s, int x, int y)
{
    const float patches = Fractal(x, y, s.size / 4, s.size, s.seed);
    const float blades = ValueNoise(x, y, 1, 4, s.size, s.seed + 3);
    const float fine = Unit(Hash(uint32_t(x), uint32_t(y), s.seed + 5));
    const float t = 0.5f * patches + 0.35f * blades + 0.15f * fine;
    return Mix(s.second, s.base, t, 0.85f + 0.25f * fine);
}

// Roof tiles in offset rows; each row darkens towards its lower edge, under the next row.
Colour Tiles(const TextureSpec& s, int x, int y)
{
    const int rowH = s.size / 8, tileW = s.size / 8;
    const int row = y / rowH;
    const int bx = (x + (row % 2) * tileW / 2) % s.size;
    const int col = bx / tileW, lx = bx % tileW, ly = y % rowH;
    if (lx == 0)
        return Mix(s.second, s.second, 0.0f, 0.7f);
    const float down = float(ly) / float(rowH);
    const float shade = (0.85f + 0.25f * Unit(Hash(uint32_t(col), uint32_t(row), s.seed))) *
                        (0.9f + 0.2f * Fractal(x, y, s.size / 8, s.size, s.seed));
    return Mix(s.base, s.second, down * down, shade);
}

// Plain weave: threads four pixels wide, warp and weft alternating, rounded by a profile.
Colour Cloth(const TextureSpec& s, int x, int y)
{
    static const float profile[4] = {0.45f, 1.0f, 1.0f, 0.7f};
    const int tx = x / 4, ty = y / 4;
    const bool warp = (tx + ty) % 2 == 0;
    const float round = profile[warp ? x % 4 : y % 4];
    const float fibre = Unit(Hash(uint32_t(x), uint32_t(y), s.seed));
    return Mix(s.second, s.base, round, 0.92f + 0.1f * fibre);
}

// Sky: the first colour overhead (row 0) fading to the second at the horizon (row 3/4) and
// below, with soft clouds in the upper half. Only rows repeat seamlessly, as a sky needs.
Colour Sky(const TextureSpec& s, int x, int y)
{
    const float h = std::min(1.0f, float(y) / (0.75f * float(s.size)));
    const float clouds = Fractal(x, y, s.size / 4, s.size, s.seed);
    const float cover = std::max(0.0f, clouds - 0.55f) * 2.2f * (1.0f - h);
    Colour out = Mix(s.base, s.second, h * h, 1.0f);
    for (float& c : out.c)
        c = Lerp(c, 245.0f, std::min(cover, 1.0f));
    return out;
}

// Water: ripples of the two colours, tileable.
Colour Water(const TextureSpec& s, int x, int y)
{
    const float waves = Fractal(x, y, s.size / 4, s.size, s.seed);
    const float ripples = ValueNoise(x, y, 8, 2, s.size, s.seed + 7);
    return Mix(s.second, s.base, 0.6f * waves + 0.4f * ripples, 1.0f);
}

// Fine grey grain for the ground's detail pass: close to white, so the ground keeps its
// brightness and only gains a texture.
Colour Grain(const TextureSpec& s, int x, int y)
{
    const float coarse = Fractal(x, y, s.size / 8, s.size, s.seed);
    const float fine = Unit(Hash(uint32_t(x), uint32_t(y), s.seed + 3));
    return Mix(s.second, s.base, 0.6f * coarse + 0.4f * fine, 1.0f);
}

// A soft round shadow: the first colour in the middle turning into the second at the rim, its
// opacity falling off to nothing well inside the border (the shadow pass clamps the edges).
Colour Blob(const TextureSpec& s, int x, int y)
{
    constexpr float kCentreAlpha = 190.0f;
    constexpr float kCore = 0.25f, kRim = 0.9f;
    const float half = 0.5f * float(s.size);
    const float dx = (float(x) + 0.5f - half) / half, dy = (float(y) + 0.5f - half) / half;
    const float r = std::sqrt(dx * dx + dy * dy);
    const float t = std::clamp((r - kCore) / (kRim - kCore), 0.0f, 1.0f);
    Colour out = Mix(s.base, s.second, t, 1.0f);
    out.alpha = kCentreAlpha * (1.0f - Smooth(t));
    return out;
}

// Effect sprites, drawn on a clear ground. PUFF: a soft round cloud, the first colour in the
// middle shading to the second at the rim, its alpha broken up by noise (smoke, dust, fire).
Colour Puff(const TextureSpec& s, int x, int y)
{
    const float half = 0.5f * float(s.size);
    const float dx = (float(x) + 0.5f - half) / half, dy = (float(y) + 0.5f - half) / half;
    const float r = std::sqrt(dx * dx + dy * dy);
    const float grain = ValueNoise(x, y, std::max(2, s.size / 8), std::max(2, s.size / 8), s.size, s.seed);
    const float t = std::clamp(r, 0.0f, 1.0f);
    Colour out = Mix(s.base, s.second, t, 1.0f);
    out.alpha = 255.0f * (1.0f - Smooth(t)) * (0.65f + 0.35f * grain);
    return out;
}

// RING: a soft ring near the rim (the selection mark on the ground), the first colour inside
// it fading to the second at its edges.
Colour Ring(const TextureSpec& s, int x, int y)
{
    constexpr float kRadius = 0.8f, kWidth = 0.12f;
    const float half = 0.5f * float(s.size);
    const float dx = (float(x) + 0.5f - half) / half, dy = (float(y) + 0.5f - half) / half;
    const float d = std::fabs(std::sqrt(dx * dx + dy * dy) - kRadius) / kWidth;
    const float t = std::clamp(d, 0.0f, 1.0f);
    Colour out = Mix(s.base, s.second, t, 1.0f);
    out.alpha = 255.0f * (1.0f - Smooth(t));
    return out;
}

// TARGET: the order marker laid on the ground where units are sent: a ring with a dot in
// its middle, the first colour at their cores fading to the second at their edges, clear
// between them and at the border (the decal's coordinates are clamped).
Colour Target(const TextureSpec& s, int x, int y)
{
    constexpr float kRadius = 0.7f, kWidth = 0.16f, kDot = 0.22f;
    const float half = 0.5f * float(s.size);
    const float dx = (float(x) + 0.5f - half) / half, dy = (float(y) + 0.5f - half) / half;
    const float r = std::sqrt(dx * dx + dy * dy);
    const float d = std::min(std::fabs(r - kRadius) / kWidth, r / kDot);
    const float t = std::clamp(d, 0.0f, 1.0f);
    Colour out = Mix(s.base, s.second, t, 1.0f);
    out.alpha = 255.0f * (1.0f - Smooth(t));
    return out;
}

// FOOTSTEP: the print of a sole (ball and heel) pointing up, in the first colour.
Colour Footstep(const TextureSpec& s, int x, int y)
{
    const float u = (float(x) + 0.5f) / float(s.size) - 0.5f, v = (float(y) + 0.5f) / float(s.size) - 0.5f;
    const auto ellipse = [&](float cx, float cy, float rx, float ry) {
        const float ex = (u - cx) / rx, ey = (v - cy) / ry;
        return ex * ex + ey * ey;
    };
    const float d = std::min(ellipse(0.0f, -0.12f, 0.16f, 0.26f), ellipse(0.0f, 0.27f, 0.12f, 0.14f));
    Colour out = Mix(s.base, s.second, std::clamp(d, 0.0f, 1.0f), 1.0f);
    out.alpha = 220.0f * (1.0f - Smooth(std::clamp((d - 0.6f) / 0.4f, 0.0f, 1.0f)));
    return out;
}

// Icons: a glyph in the first colour with a border in the second on a clear ground. The
// shape answers 2 inside the glyph, 1 in its border and 0 outside for a point of the unit
// square (y downwards); 4 x 4 samples per pixel give the soft edges.
using GlyphFn = int (*)(uint32_t seed, float u, float v);

Colour Glyph(const TextureSpec& s, int x, int y, GlyphFn shape)
{
    constexpr int kSamples = 4;
    int inside = 0, border = 0;
    for (int sy = 0; sy < kSamples; ++sy)
        for (int sx = 0; sx < kSamples; ++sx) {
            const float u = (float(x) + (float(sx) + 0.5f) / kSamples) / float(s.size);
            const float v = (float(y) + (float(sy) + 0.5f) / kSamples) / float(s.size);
            const int part = shape(s.seed, u, v);
            inside += part == 2;
            border += part == 1;
        }
    const int covered = inside + border;
    Colour out = Mix(s.base, s.second, covered ? float(border) / float(covered) : 0.0f, 1.0f);
    out.alpha = 255.0f * float(covered) / float(kSamples * kSamples);
    return out;
}

constexpr float kGlyphBorder = 0.05f;

// 2 inside the rectangle, 1 within the border around it.
int InRect(float u, float v, float left, float top, float right, float bottom)
{
    if (u >= left && u <= right && v >= top && v <= bottom)
        return 2;
    const float b = kGlyphBorder;
    return u >= left - b && u <= right + b && v >= top - b && v <= bottom + b ? 1 : 0;
}

// Ranks 1..8: one to four chevrons pointing up, ranks 5..8 with a bar above them.
int RankShape(uint32_t rank, float u, float v)
{
    constexpr float kThick = 0.08f, kStep = 0.12f, kSlope = 0.55f, kHalfWidth = 0.38f;
    constexpr float kBarHeight = 0.07f, kBarGap = 0.05f;
    const int chevrons = int((rank + 3) % 4) + 1;
    const bool bar = rank > 4;
    // The arms' borders reach below the lowest chevron's ends.
    const float height = float(chevrons - 1) * kStep + kThick + (kHalfWidth + kGlyphBorder) * kSlope +
                         (bar ? kBarHeight + kBarGap : 0.0f);
    float top = 0.5f - 0.5f * height;
    int part = 0;
    if (bar) {
        part = InRect(u, v, 0.5f - kHalfWidth, top, 0.5f + kHalfWidth, top + kBarHeight);
        top += kBarHeight + kBarGap;
    }
    const float side = std::fabs(u - 0.5f);
    if (side > kHalfWidth + kGlyphBorder)
        return part;
    for (int i = 0; i < chevrons && part < 2; ++i) {
        // Distance below the chevron's upper edge, measured upright.
        const float d = v - (top + float(i) * kStep + side * kSlope);
        if (side <= kHalfWidth && d >= 0.0f && d <= kThick)
            part = 2;
        else if (d >= -kGlyphBorder && d <= kThick + kGlyphBorder)
            part = std::max(part, 1);
    }
    return part;
}

// Digits 0..9 in seven segments: a top, b top right, c bottom right, d bottom, e bottom left,
// f top left, g middle.
int DigitShape(uint32_t digit, float u, float v)
{
    static const uint8_t kSegments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
    constexpr float kLeft = 0.28f, kRight = 0.72f, kTop = 0.12f, kBottom = 0.88f, kThick = 0.11f;
    constexpr float kMiddle = 0.5f * (kTop + kBottom);
    const struct {
        float left, top, right, bottom;
    } segments[7] = {
        {kLeft, kTop, kRight, kTop + kThick},
        {kRight - kThick, kTop, kRight, kMiddle + 0.5f * kThick},
        {kRight - kThick, kMiddle - 0.5f * kThick, kRight, kBottom},
        {kLeft, kBottom - kThick, kRight, kBottom},
        {kLeft, kMiddle - 0.5f * kThick, kLeft + kThick, kBottom},
        {kLeft, kTop, kLeft + kThick, kMiddle + 0.5f * kThick},
        {kLeft, kMiddle - 0.5f * kThick, kRight, kMiddle + 0.5f * kThick},
    };
    int part = 0;
    for (int i = 0; i < 7 && part < 2; ++i)
        if (kSegments[digit % 10] & (1u << i))
            part = std::max(part, InRect(u, v, segments[i].left, segments[i].top, segments[i].right, segments[i].bottom));
    return part;
}

Colour Rank(const TextureSpec& s, int x, int y)
{
    return Glyph(s, x, y, RankShape);
}

Colour Digit(const TextureSpec& s, int x, int y)
{
    return Glyph(s, x, y, DigitShape);
}

// Small task pictograms 0..16: stop sign, log, stone, ore, water drop, hammer, brick wall, pot,
// arrow (walk), sword (attack), open door with an arrow out (let out), bow (shoot from inside),
// flag on a pole (form a banner), a flag struck through (disband it), and the banner's three
// formations as the men stand: a row, a column, a wedge.
bool InDisc(float u, float v, float cu, float cv, float r)
{
    return (u - cu) * (u - cu) + (v - cv) * (v - cv) <= r * r;
}

// The bare shape; the border is the ring of points within kGlyphBorder of it.
bool PictoInside(uint32_t kind, float u, float v)
{
    const float du = std::fabs(u - 0.5f), dv = std::fabs(v - 0.5f);
    switch (kind) {
    case 0:  // octagon with a bar through it
        return du <= 0.36f && dv <= 0.36f && du + dv <= 0.52f && !(du <= 0.24f && dv <= 0.05f);
    case 1:  // log lying across, with its cut end on the right
        return (u >= 0.14f && u <= 0.74f && v >= 0.36f && v <= 0.64f) || InDisc(u, v, 0.74f, 0.5f, 0.16f);
    case 2:  // round boulder with a flat base
        return InDisc(u, v, 0.5f, 0.52f, 0.32f) && v <= 0.76f;
    case 3:  // three ore lumps
        return InDisc(u, v, 0.33f, 0.62f, 0.16f) || InDisc(u, v, 0.67f, 0.62f, 0.16f) ||
               InDisc(u, v, 0.5f, 0.36f, 0.16f);
    case 4:  // water drop: a disc under a point
        return InDisc(u, v, 0.5f, 0.62f, 0.22f) || (v >= 0.14f && v <= 0.62f && du <= 0.22f * (v - 0.14f) / 0.48f);
    case 5:  // hammer: head across the top, handle down
        return (u >= 0.2f && u <= 0.8f && v >= 0.16f && v <= 0.36f) || (du <= 0.06f && v >= 0.36f && v <= 0.86f);
    case 6: {  // brick wall: three courses, joints left open
        if (u < 0.14f || u > 0.86f || v < 0.2f || v > 0.8f)
            return false;
        const int course = int((v - 0.2f) / 0.2f);
        const float inCourse = v - 0.2f - 0.2f * float(course);
        const float along = u - 0.14f + (course % 2 ? 0.12f : 0.0f);
        return inCourse >= 0.03f && std::fmod(along, 0.24f) >= 0.03f;
    }
    case 7:  // pot: a bowl with a rim
        return (InDisc(u, v, 0.5f, 0.5f, 0.3f) && v >= 0.42f) || (du <= 0.36f && v >= 0.34f && v <= 0.42f);
    case 8:  // arrow pointing right: a shaft and a head
        return (u >= 0.14f && u <= 0.56f && dv <= 0.08f) || (u >= 0.56f && u <= 0.86f && dv <= 0.3f * (0.86f - u) / 0.3f);
    case 9:  // sword, point up: blade, cross guard and grip
        return (du <= 0.07f && v >= 0.1f && v <= 0.66f) || (du <= 0.26f && v >= 0.66f && v <= 0.74f) ||
               (du <= 0.05f && v >= 0.74f && v <= 0.9f);
    case 10:  // door frame on the left, the arrow leaving it to the right
        return (u >= 0.1f && u <= 0.44f && v >= 0.14f && v <= 0.86f && !(u >= 0.17f && u <= 0.37f && v >= 0.22f)) ||
               (u >= 0.4f && u <= 0.66f && dv <= 0.07f) || (u >= 0.66f && u <= 0.9f && dv <= 0.24f * (0.9f - u) / 0.24f);
    case 11: {  // bow: the stave as an arc on the left, the string and an arrow across
        const float r2 = (u - 0.62f) * (u - 0.62f) + dv * dv;
        const bool stave = r2 <= 0.46f * 0.46f && r2 >= 0.38f * 0.38f && u <= 0.36f;
        return stave || (u >= 0.34f && u <= 0.38f && dv <= 0.36f) || (u >= 0.18f && u <= 0.72f && dv <= 0.035f) ||
               (u >= 0.72f && u <= 0.88f && dv <= 0.12f * (0.88f - u) / 0.16f);
    }
    case 12:  // flag: a pole on the left, the cloth flying right from its top
        return (u >= 0.2f && u <= 0.28f && v >= 0.1f && v <= 0.9f) || (u >= 0.28f && u <= 0.82f && v >= 0.14f && v <= 0.48f);
    case 13:  // the flag with a bar struck across it
        return PictoInside(12, u, v) || (std::fabs(u - v) <= 0.06f && u >= 0.16f && u <= 0.84f);
    case 14:  // a row of three men
        return InDisc(u, v, 0.2f, 0.5f, 0.11f) || InDisc(u, v, 0.5f, 0.5f, 0.11f) || InDisc(u, v, 0.8f, 0.5f, 0.11f);
    case 15:  // a column of three
        return InDisc(u, v, 0.5f, 0.2f, 0.11f) || InDisc(u, v, 0.5f, 0.5f, 0.11f) || InDisc(u, v, 0.5f, 0.8f, 0.11f);
    case 16:  // a wedge: one ahead, two behind on either side
        return InDisc(u, v, 0.5f, 0.24f, 0.11f) || InDisc(u, v, 0.24f, 0.72f, 0.11f) || InDisc(u, v, 0.76f, 0.72f, 0.11f);
    default:
        return false;
    }
}

int PictoShape(uint32_t kind, float u, float v)
{
    if (PictoInside(kind, u, v))
        return 2;
    const float b = kGlyphBorder;
    for (const float o : {-b, b})
        if (PictoInside(kind, u + o, v) || PictoInside(kind, u, v + o))
            return 1;
    return 0;
}

Colour Picto(const TextureSpec& s, int x, int y)
{
    return Glyph(s, x, y, PictoShape);
}

// A bar lit from above: the first colour along the middle, the second at the top and bottom.
Colour Bar(const TextureSpec& s, int, int y)
{
    const float v = (float(y) + 0.5f) / float(s.size);
    return Mix(s.base, s.second, std::fabs(2.0f * v - 1.0f), 1.0f);
}

// ---- GUI sheets: pictures cut into equal cells by the skins and icon sets of the menus ----

Colour Clear()
{
    Colour c = {{0.0f, 0.0f, 0.0f}, 0.0f};
    return c;
}

Colour Solid(const float* rgb, float shade, float alpha)
{
    Colour c;
    for (int i = 0; i < 3; ++i)
        c.c[i] = std::min(255.0f, rgb[i] * shade);
    c.alpha = alpha;
    return c;
}

// BORDER: a frame of seed pixels in the first colour, its innermost pixel in the second, clear
// inside (a picture drawn over another one, such as the minimap's rim).
Colour Border(const TextureSpec& s, int x, int y)
{
    const int edge = std::min(std::min(x, y), std::min(s.size - 1 - x, s.size - 1 - y));
    const int width = int(s.seed);
    if (edge >= width)
        return Clear();
    return Solid(edge == width - 1 ? s.second : s.base, 1.0f, 255.0f);
}

// FRAME: 4 x 4 cells of size / 4, numbered row by row; cells 0..8 are the pieces of a bevelled frame (top-left,
// top, top-right, left, fill, right, bottom-left, bottom, bottom-right) with the border in the
// second colour and the fill in the first at the seed's alpha (0 = opaque).
Colour Frame(const TextureSpec& s, int x, int y)
{
    const int c = std::max(4, s.size / 4);
    // Cells are numbered row by row over the 4 x 4 grid, as icon sets count them.
    const int piece = (y / c) * 4 + x / c, lx = x % c, ly = y % c;
    if (piece > 8)
        return Clear();
    const int b = std::max(1, c / 4);
    const int row = piece / 3, col = piece % 3;
    const bool top = row == 0, bottom = row == 2, left = col == 0, right = col == 2;
    if ((top && ly < b) || (left && lx < b))
        return Solid(s.second, (top && ly == 0) || (left && lx == 0) ? 0.5f : 1.25f, 255.0f);
    if ((bottom && ly >= c - b) || (right && lx >= c - b))
        return Solid(s.second, (bottom && ly == c - 1) || (right && lx == c - 1) ? 0.4f : 0.75f, 255.0f);
    const float alpha = s.seed == 0 ? 255.0f : float(std::min(s.seed, 255u));
    const float grain = 0.92f + 0.08f * Unit(Hash(uint32_t(x), uint32_t(y), 77u));
    return Solid(s.base, grain, alpha);
}

// Cells of seed x seed pixels; `shape` answers 2 inside, 1 on the border, 0 outside for the
// cell's number and the position in it (0..1).
using CellShapeFn = int (*)(int cell, float u, float v);
Colour CellSheet(const TextureSpec& s, int x, int y, CellShapeFn shape)
{
    const int c = int(s.seed);
    const int columns = s.size / c;
    const int col = x / c, row = y / c;
    if (col >= columns || row >= s.size / c)
        return Clear();
    const float u = (float(x % c) + 0.5f) / float(c), v = (float(y % c) + 0.5f) / float(c);
    const int part = shape(row * columns + col, u, v);
    if (part == 2)
        return Solid(s.base, 1.0f - 0.25f * v, 255.0f);
    if (part == 1)
        return Solid(s.second, 1.0f, 255.0f);
    return Clear();
}

int ArrowShape(int, float u, float v)
{
    const float half = 0.7f - v;
    if (v >= 0.3f && v <= 0.7f && std::fabs(u - 0.5f) <= half)
        return 2;
    return v >= 0.22f && v <= 0.78f && std::fabs(u - 0.5f) <= half + 0.1f ? 1 : 0;
}

Colour Arrows(const TextureSpec& s, int x, int y)
{
    return CellSheet(s, x, y, ArrowShape);
}

// Even cells an empty box, odd cells a box with a check mark.
int CheckShape(int cell, float u, float v)
{
    const bool inBox = u >= 0.15f && u <= 0.85f && v >= 0.15f && v <= 0.85f;
    const bool inner = u >= 0.23f && u <= 0.77f && v >= 0.23f && v <= 0.77f;
    if (!inBox)
        return 0;
    if (!inner)
        return 2;
    if (cell % 2 == 1) {
        // Two strokes: down to (0.45, 0.68), then up to (0.72, 0.3).
        const float d1 = std::fabs((v - 0.5f) - (u - 0.3f) * (0.18f / 0.15f));
        const float d2 = std::fabs((v - 0.68f) + (u - 0.45f) * (0.38f / 0.27f));
        if ((u >= 0.28f && u <= 0.46f && d1 <= 0.08f) || (u >= 0.43f && u <= 0.74f && d2 <= 0.08f))
            return 2;
    }
    return 1;
}

Colour Checkbox(const TextureSpec& s, int x, int y)
{
    return CellSheet(s, x, y, CheckShape);
}

// Frame decoration: 0 and 1 chain links, 3 to 7 the title bar (3 and 7 its rounded ends), 8 a
// hook.
int DecorShape(int cell, float u, float v)
{
    const float du = u - 0.5f, dv = v - 0.5f;
    switch (cell) {
    case 0:
    case 1: {
        const float a = cell == 0 ? 0.22f : 0.4f, b = cell == 0 ? 0.45f : 0.3f;
        const float r = (du * du) / (a * a) + (dv * dv) / (b * b);
        return r <= 1.0f && r >= 0.45f ? 2 : 0;
    }
    case 3: case 4: case 5: case 6: case 7: {
        if (v < 0.25f || v > 0.75f)
            return 0;
        if (cell == 3 && u < 0.5f)
            return InDisc(u, v, 0.5f, 0.5f, 0.25f) ? 2 : 0;
        if (cell == 7 && u > 0.5f)
            return InDisc(u, v, 0.5f, 0.5f, 0.25f) ? 2 : 0;
        return v < 0.3f || v > 0.7f ? 1 : 2;
    }
    case 8: {
        const float r = std::sqrt(du * du + (v - 0.35f) * (v - 0.35f));
        if (r <= 0.25f && r >= 0.15f)
            return 2;
        return std::fabs(du) <= 0.05f && v >= 0.55f ? 2 : 0;
    }
    default:
        return 0;
    }
}

Colour Decor(const TextureSpec& s, int x, int y)
{
    return CellSheet(s, x, y, DecorShape);
}

// Cell k shows pictogram k mod 8; cells 16..20 are the resources of the cost lines (gold, wood,
// stone, ore, the fifth), in the pictograms the status bar shows for them.
int IconSheetShape(int cell, float u, float v)
{
    constexpr uint32_t kResourceCells[] = {7, 1, 2, 3, 4};
    constexpr int kFirstResourceCell = 16;
    if (cell >= kFirstResourceCell && cell < kFirstResourceCell + int(std::size(kResourceCells)))
        return PictoShape(kResourceCells[cell - kFirstResourceCell], u, v);
    return PictoShape(uint32_t(cell % 8), u, v);
}

Colour IconSheet(const TextureSpec& s, int x, int y)
{
    return CellSheet(s, x, y, IconSheetShape);
}

// SLIDER: 4 x 4 cells of size / 4; cell 0 the groove (first colour), cell 1 a round knob
// (second colour, lit from the top left).
Colour Slider(const TextureSpec& s, int x, int y)
{
    const int c = std::max(4, s.size / 4);
    const int cell = (y / c) * 4 + x / c;
    const float u = (float(x % c) + 0.5f) / float(c), v = (float(y % c) + 0.5f) / float(c);
    if (cell == 0)
        return Solid(s.base, 0.8f + 0.2f * (1.0f - v), 255.0f);
    if (cell == 1 && InDisc(u, v, 0.5f, 0.5f, 0.45f))
        return Solid(s.second, 1.25f - 0.6f * (u + v) * 0.5f, 255.0f);
    return Clear();
}

// Rock: coarse fractal shading crossed by a few dark cracks (where a second noise field
// passes its middle value).
Colour Rock(const TextureSpec& s, int x, int y)
{
    const float body = Fractal(x, y, s.size / 4, s.size, s.seed);
    const float crackField = Fractal(x, y, s.size / 4, s.size, s.seed + 17);
    const float crack = std::fabs(crackField - 0.5f) < 0.012f ? 0.6f : 1.0f;
    const float fine = Unit(Hash(uint32_t(x), uint32_t(y), s.seed + 9));
    return Mix(s.second, s.base, body, crack * (0.88f + 0.18f * fine));
}

// Bark: vertical furrows that wander a little, dark in the grooves.
Colour Bark(const TextureSpec& s, int x, int y)
{
    const float wander = ValueNoise(x, y, s.size / 8, s.size / 4, s.size, s.seed) * 6.0f;
    const float ridges = ValueNoise(int(float(x) + wander) % s.size, y, 4, s.size / 2, s.size, s.seed + 5);
    const float fine = Unit(Hash(uint32_t(x), uint32_t(y), s.seed + 3));
    return Mix(s.second, s.base, Smooth(ridges), 0.85f + 0.25f * fine);
}

// Pebbles: round stones of the first colour, each its own shade, in sand of the second; one
// stone per cell of a jittered grid, tileable.
Colour Pebbles(const TextureSpec& s, int x, int y)
{
    const int cell = std::max(4, s.size / 16);
    const int cells = s.size / cell;
    const int cx = x / cell, cy = y / cell;
    float best = 1e9f;
    uint32_t bestHash = 0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int gx = cx + dx, gy = cy + dy;
            const uint32_t h = Hash(uint32_t((gx + cells) % cells), uint32_t((gy + cells) % cells), s.seed);
            const float px = (float(gx) + 0.2f + 0.6f * Unit(h)) * float(cell);
            const float py = (float(gy) + 0.2f + 0.6f * Unit(h * 2654435761u + 1)) * float(cell);
            const float d = ((float(x) - px) * (float(x) - px) + (float(y) - py) * (float(y) - py)) / float(cell * cell);
            if (d < best)
                best = d, bestHash = h;
        }
    const float fine = Unit(Hash(uint32_t(x), uint32_t(y), s.seed + 7));
    if (best > 0.22f)
        return Mix(s.second, s.second, 0.0f, 0.85f + 0.2f * fine);
    // Lit from the upper left: brighter towards the stone's top.
    const float shade = (0.8f + 0.35f * Unit(bestHash >> 3)) * (1.05f - best);
    return Mix(s.base, s.second, 0.15f * fine, shade);
}

// A meadow: the grass pattern with scattered flowers (white, yellow and the first colour).
Colour Meadow(const TextureSpec& s, int x, int y)
{
    const uint32_t h = Hash(uint32_t(x / 2), uint32_t(y / 2), s.seed + 11);
    if ((h & 0xFF) < 5) {
        static const float kFlowers[3][3] = {{245, 245, 235}, {240, 210, 60}, {200, 110, 190}};
        const float* f = kFlowers[(h >> 8) % 3];
        return Mix(f, f, 0.0f, 0.9f + 0.1f * Unit(h));
    }
    return Grass(s, x, y);
}

// A trodden dirt path: the first colour in soft patches, wheel ruts along y and small stones.
Colour Dirt(const TextureSpec& s, int x, int y)
{
    const float patches = Fractal(x, y, s.size / 4, s.size, s.seed);
    const float fx = float(x % (s.size / 2)) / float(s.size / 2);
    const float rut = std::fabs(fx - 0.3f) < 0.05f || std::fabs(fx - 0.7f) < 0.05f ? 0.85f : 1.0f;
    const uint32_t h = Hash(uint32_t(x), uint32_t(y), s.seed + 13);
    const float fine = Unit(h);
    if ((h & 0x1FF) < 3)
        return Mix(s.second, s.second, 0.0f, 1.4f);
    return Mix(s.second, s.base, 0.4f + 0.6f * patches, rut * (0.88f + 0.2f * fine));
}

// Fur: short strokes slanting down, the second colour in the roots.
Colour Fur(const TextureSpec& s, int x, int y)
{
    const float strokes = ValueNoise(x, (y + x / 3) % s.size, 1, 6, s.size, s.seed);
    const float patches = Fractal(x, y, s.size / 4, s.size, s.seed + 3);
    return Mix(s.second, s.base, 0.55f * strokes + 0.45f * patches, 1.0f);
}

// Portraits of what the HUD shows (seed): 0 worker, 1 foot soldier, 2 archer, 3 deer, 4 keep,
// 5 house, 6 barracks, 7 oak, 8 fir, 9 gold vein, 10 pikeman, 11 banner bearer, 12 hunter,
// 13 field, 14 wall piece, 15 gate. A pictogram in three tones on a ground that
// shades from the second colour at the top to a darker one, framed; the first colour is the
// owner's cloth. Returns 0 outside, 1 skin/wood/stone, 2 cloth, 3 iron/gold/bow.
bool InSegment(float u, float v, float u0, float v0, float u1, float v1, float r)
{
    const float du = u1 - u0, dv = v1 - v0;
    const float len2 = du * du + dv * dv;
    const float t = len2 > 0.0f ? std::clamp(((u - u0) * du + (v - v0) * dv) / len2, 0.0f, 1.0f) : 0.0f;
    const float eu = u0 + t * du - u, ev = v0 + t * dv - v;
    return eu * eu + ev * ev <= r * r;
}

bool InEllipse(float u, float v, float cu, float cv, float ru, float rv)
{
    const float a = (u - cu) / ru, b = (v - cv) / rv;
    return a * a + b * b <= 1.0f;
}

constexpr uint32_t kPortraitPikeman = 10;
constexpr uint32_t kPortraitBannerBearer = 11;
constexpr uint32_t kPortraitHunter = 12;
constexpr uint32_t kPortraitKinds = 17;

int PortraitHuman(uint32_t kind, float u, float v)
{
    // The tools first: they lie over the body.
    if (kind == kPortraitPikeman) {
        // A pike longer than the man, its point above his head.
        if (v < 0.16f && InSegment(u, v, 0.76f, 0.16f, 0.78f, 0.04f, 0.03f * (v - 0.04f) / 0.12f + 0.004f))
            return 3;
        if (InSegment(u, v, 0.72f, 0.94f, 0.76f, 0.16f, 0.016f))
            return 1;
    }
    if (kind == kPortraitBannerBearer) {
        if (InSegment(u, v, 0.74f, 0.9f, 0.74f, 0.06f, 0.014f))
            return 1;
        if (InRect(u, v, 0.74f, 0.08f, 0.94f, 0.3f) == 2)
            return 2;
    }
    if (kind == kPortraitHunter) {
        // A spear over the shoulder and a wide-brimmed hat.
        if (InSegment(u, v, 0.2f, 0.86f, 0.8f, 0.16f, 0.016f))
            return 3;
        if (InEllipse(u, v, 0.5f, 0.16f, 0.17f, 0.035f))
            return 3;
    }
    if (kind == 0 && (InSegment(u, v, 0.7f, 0.78f, 0.76f, 0.3f, 0.022f)))
        return 1;
    if (kind == 0 && InRect(u, v, 0.72f, 0.26f, 0.86f, 0.38f) == 2)
        return 3;
    if (kind == 1 && InSegment(u, v, 0.74f, 0.72f, 0.8f, 0.16f, 0.025f))
        return 3;
    if (kind == 1 && InSegment(u, v, 0.68f, 0.62f, 0.86f, 0.63f, 0.02f))
        return 1;
    if (kind == 1 && InDisc(u, v, 0.3f, 0.56f, 0.17f))
        return InDisc(u, v, 0.3f, 0.56f, 0.045f) ? 3 : 2;
    if (kind == 2) {
        // The bow: an arc on the left and its string.
        const float d = std::sqrt((u - 0.48f) * (u - 0.48f) + (v - 0.52f) * (v - 0.52f));
        if (u < 0.36f && std::fabs(d - 0.3f) < 0.025f)
            return 3;
        if (InSegment(u, v, 0.245f, 0.33f, 0.245f, 0.71f, 0.006f))
            return 3;
        if (InSegment(u, v, 0.64f, 0.42f, 0.76f, 0.16f, 0.035f))
            return 3;
    }
    const bool helmet = kind == 1 || kind == kPortraitPikeman;
    if (InDisc(u, v, 0.5f, 0.24f, 0.1f))
        return helmet && v < 0.22f ? 3 : (!helmet && v < 0.2f ? 2 : 1);
    if (InSegment(u, v, 0.5f, 0.38f, 0.5f, 0.64f, 0.13f))
        return 2;
    if (InSegment(u, v, 0.38f, 0.42f, 0.3f, 0.66f, 0.045f) || InSegment(u, v, 0.62f, 0.42f, 0.7f, 0.66f, 0.045f))
        return 1;
    if (InSegment(u, v, 0.45f, 0.7f, 0.43f, 0.92f, 0.05f) || InSegment(u, v, 0.55f, 0.7f, 0.57f, 0.92f, 0.05f))
        return 1;
    return 0;
}

int PortraitShape(uint32_t kind, float u, float v)
{
    switch (kind) {
    case 0:
    case 1:
    case 2:
    case kPortraitPikeman:
    case kPortraitBannerBearer:
    case kPortraitHunter:
        return PortraitHuman(kind, u, v);
    case 3:  // deer, its head to the right, antlers up
        if (InSegment(u, v, 0.72f, 0.3f, 0.66f, 0.12f, 0.018f) || InSegment(u, v, 0.68f, 0.2f, 0.6f, 0.14f, 0.015f) ||
            InSegment(u, v, 0.76f, 0.3f, 0.84f, 0.12f, 0.018f))
            return 3;
        if (InEllipse(u, v, 0.46f, 0.52f, 0.24f, 0.12f) || InSegment(u, v, 0.62f, 0.48f, 0.72f, 0.32f, 0.06f) ||
            InEllipse(u, v, 0.76f, 0.32f, 0.09f, 0.05f))
            return 1;
        if (InSegment(u, v, 0.3f, 0.56f, 0.28f, 0.88f, 0.025f) || InSegment(u, v, 0.38f, 0.58f, 0.38f, 0.88f, 0.025f) ||
            InSegment(u, v, 0.56f, 0.58f, 0.56f, 0.88f, 0.025f) || InSegment(u, v, 0.63f, 0.56f, 0.65f, 0.88f, 0.025f))
            return 1;
        return 0;
    case 4:  // keep: a hall between two towers with pointed roofs, a banner
        if (InSegment(u, v, 0.5f, 0.08f, 0.5f, 0.3f, 0.012f))
            return 1;
        if (InRect(u, v, 0.5f, 0.08f, 0.64f, 0.16f) == 2)
            return 2;
        for (const float cu : {0.22f, 0.78f})
            if (v >= 0.2f && v <= 0.38f && std::fabs(u - cu) <= (v - 0.2f) * 0.6f)
                return 3;
        if (InRect(u, v, 0.13f, 0.38f, 0.31f, 0.9f) == 2 || InRect(u, v, 0.69f, 0.38f, 0.87f, 0.9f) == 2)
            return 1;
        if (InRect(u, v, 0.44f, 0.68f, 0.56f, 0.9f) == 2)
            return 2;
        if (InRect(u, v, 0.31f, 0.48f, 0.69f, 0.9f) == 2 ||
            (v >= 0.42f && v < 0.48f && u > 0.31f && u < 0.69f && int((u - 0.31f) * 20.0f) % 2 == 0))
            return 1;
        return 0;
    case 5:  // house: walls, a red gable roof, a door
        if (v >= 0.2f && v <= 0.5f && std::fabs(u - 0.5f) <= (v - 0.2f) * 1.25f)
            return 3;
        if (InRect(u, v, 0.45f, 0.66f, 0.57f, 0.86f) == 2)
            return 2;
        if (InRect(u, v, 0.16f, 0.5f, 0.84f, 0.86f) == 2)
            return 1;
        return 0;
    case 6:  // barracks: a long hall, a roof, two shields in the owner's colour
        if (v >= 0.28f && v <= 0.46f && u >= 0.12f - (v - 0.28f) * 0.3f && u <= 0.88f + (v - 0.28f) * 0.3f)
            return 3;
        if (InDisc(u, v, 0.28f, 0.62f, 0.07f) || InDisc(u, v, 0.72f, 0.62f, 0.07f))
            return 2;
        if (InRect(u, v, 0.08f, 0.46f, 0.92f, 0.86f) == 2)
            return 1;
        return 0;
    case 7:  // oak
        if (InDisc(u, v, 0.5f, 0.36f, 0.26f) || InDisc(u, v, 0.3f, 0.46f, 0.15f) || InDisc(u, v, 0.7f, 0.46f, 0.15f))
            return 2;
        return InRect(u, v, 0.44f, 0.5f, 0.56f, 0.9f) == 2 ? 1 : 0;
    case 8:  // fir
        for (int tier = 0; tier < 3; ++tier) {
            const float top = 0.1f + 0.2f * float(tier), bottom = top + 0.32f;
            if (v >= top && v <= bottom && std::fabs(u - 0.5f) <= (v - top) * (0.55f + 0.1f * float(tier)))
                return 2;
        }
        return InRect(u, v, 0.45f, 0.74f, 0.55f, 0.9f) == 2 ? 1 : 0;
    case 9:  // gold vein: a rock with nuggets
        if (InDisc(u, v, 0.38f, 0.56f, 0.06f) || InDisc(u, v, 0.62f, 0.48f, 0.05f) || InDisc(u, v, 0.55f, 0.7f, 0.05f))
            return 3;
        return InEllipse(u, v, 0.5f, 0.62f, 0.36f, 0.26f) ? 1 : 0;
    case 13:  // field: green rows of crops on brown furrows, seen from above the near edge
        if (v < 0.36f || v > 0.9f || u < 0.08f || u > 0.92f)
            return 0;
        return int((v - 0.36f) * 22.0f) % 2 == 0 ? 2 : 1;
    case 14:  // wall piece: courses of stone under merlons
        if (InRect(u, v, 0.1f, 0.4f, 0.9f, 0.88f) == 2)
            return int((v - 0.4f) * 16.0f) % 2 == 0 && int((u - 0.1f) * 10.0f) % 3 == 0 ? 3 : 1;
        for (const float left : {0.1f, 0.3f, 0.5f, 0.7f})
            if (InRect(u, v, left, 0.28f, left + 0.12f, 0.4f) == 2)
                return 1;
        return 0;
    case 15:  // gate: two towers, an arched wooden door between them
        if (InRect(u, v, 0.36f, 0.5f, 0.64f, 0.88f) == 2 || InEllipse(u, v, 0.5f, 0.5f, 0.14f, 0.1f))
            return 3;
        if (InRect(u, v, 0.1f, 0.24f, 0.34f, 0.88f) == 2 || InRect(u, v, 0.66f, 0.24f, 0.9f, 0.88f) == 2 ||
            InRect(u, v, 0.34f, 0.36f, 0.66f, 0.88f) == 2)
            return 1;
        return 0;
    case 16:  // well: a roof on two posts over a round stone wall, water inside
        if (v >= 0.12f && v <= 0.32f && std::fabs(u - 0.5f) <= (v - 0.12f) * 1.9f)
            return 3;
        if (InSegment(u, v, 0.24f, 0.3f, 0.24f, 0.62f, 0.025f) || InSegment(u, v, 0.76f, 0.3f, 0.76f, 0.62f, 0.025f) ||
            InSegment(u, v, 0.5f, 0.32f, 0.5f, 0.46f, 0.006f))
            return 3;
        if (InEllipse(u, v, 0.5f, 0.6f, 0.26f, 0.07f))
            return 2;
        if (InEllipse(u, v, 0.5f, 0.6f, 0.34f, 0.1f) || InRect(u, v, 0.16f, 0.6f, 0.84f, 0.84f) == 2 ||
            InEllipse(u, v, 0.5f, 0.84f, 0.34f, 0.08f))
            return int((v - 0.6f) * 16.0f) % 2 == 0 && int((u - 0.16f) * 12.0f) % 3 == 0 ? 3 : 1;
        return 0;
    default:
        return 0;
    }
}

Colour Portrait(const TextureSpec& s, int x, int y)
{
    // Tones per kind: skin/wood/stone, cloth (the first colour unless the kind has its own),
    // iron/roof/gold.
    static const float kTones[kPortraitKinds][3][3] = {
        {{236, 196, 160}, {0, 0, 0}, {196, 200, 210}},   {{236, 196, 160}, {0, 0, 0}, {206, 210, 220}},
        {{236, 196, 160}, {0, 0, 0}, {150, 104, 64}},    {{180, 124, 76}, {0, 0, 0}, {226, 212, 180}},
        {{196, 190, 178}, {0, 0, 0}, {176, 80, 60}},     {{236, 226, 200}, {0, 0, 0}, {186, 74, 50}},
        {{176, 170, 160}, {0, 0, 0}, {126, 92, 80}},     {{110, 76, 46}, {76, 140, 56}, {0, 0, 0}},
        {{110, 76, 46}, {50, 110, 62}, {0, 0, 0}},       {{150, 146, 140}, {0, 0, 0}, {244, 204, 70}},
        {{236, 196, 160}, {0, 0, 0}, {206, 210, 220}},   {{236, 196, 160}, {0, 0, 0}, {150, 104, 64}},
        {{236, 196, 160}, {0, 0, 0}, {120, 84, 50}}   , {{120, 84, 50}, {96, 156, 60}, {0, 0, 0}},
        {{176, 170, 160}, {0, 0, 0}, {130, 126, 118}},   {{176, 170, 160}, {0, 0, 0}, {120, 80, 44}},
        {{168, 164, 156}, {70, 110, 170}, {120, 84, 50}},
    };
    constexpr int kSamples = 4;
    const float fu = 1.0f / float(s.size);
    const int frame = std::max(1, s.size / 32);
    if (x < frame || y < frame || x >= s.size - frame || y >= s.size - frame)
        return Solid(s.second, 0.35f, 255.0f);
    const uint32_t kind = std::min<uint32_t>(s.seed, kPortraitKinds - 1);
    float sum[3] = {0, 0, 0};
    for (int sy = 0; sy < kSamples; ++sy)
        for (int sx = 0; sx < kSamples; ++sx) {
            const float u = (float(x) + (float(sx) + 0.5f) / kSamples) * fu;
            const float v = (float(y) + (float(sy) + 0.5f) / kSamples) * fu;
            const int part = PortraitShape(kind, u, v);
            const float* tone = part == 0   ? nullptr
                                : part == 2 && kTones[kind][1][0] == 0.0f ? s.base
                                                                          : kTones[kind][part - 1];
            // Lit from the upper left.
            const float light = 1.1f - 0.3f * (u + v) * 0.5f;
            for (int i = 0; i < 3; ++i)
                sum[i] += tone ? std::min(255.0f, tone[i] * light) : s.second[i] * (1.0f - 0.45f * v);
        }
    Colour out;
    for (int i = 0; i < 3; ++i)
        out.c[i] = sum[i] / float(kSamples * kSamples);
    return out;
}

// Mouse pointers 0..8: arrow, sword, axe, pick, hammer, forbidden sign, cross-hair, flag, door. The
// pointer's point is the picture's top-left corner (the drawn cursor puts that corner at the
// mouse position), so every shape reaches into it.
bool InRing(float u, float v, float cu, float cv, float r, float width)
{
    const float d2 = (u - cu) * (u - cu) + (v - cv) * (v - cv);
    return d2 <= r * r && d2 >= (r - width) * (r - width);
}

bool PointerInside(uint32_t kind, float u, float v)
{
    switch (kind) {
    case 0:  // arrow: a wedge from the corner with a short tail
        return (u >= 0.02f && v >= 0.02f && v <= 0.02f + 2.2f * u && u <= 0.02f + 2.2f * v && u + v <= 0.62f) ||
               InSegment(u, v, 0.2f, 0.2f, 0.44f, 0.44f, 0.045f);
    case 1:  // sword: blade from the corner, cross guard, grip
        return InSegment(u, v, 0.03f, 0.03f, 0.36f, 0.36f, 0.035f) ||
               InSegment(u, v, 0.26f, 0.44f, 0.44f, 0.26f, 0.03f) || InSegment(u, v, 0.36f, 0.36f, 0.48f, 0.48f, 0.03f);
    case 2:  // axe: the head's edge at the corner, handle down to the right
        return InEllipse(u, v, 0.12f, 0.12f, 0.11f, 0.11f) || InSegment(u, v, 0.1f, 0.1f, 0.48f, 0.48f, 0.03f);
    case 3:  // pick: a bent head across the corner, handle down to the right
        return InSegment(u, v, 0.02f, 0.24f, 0.12f, 0.12f, 0.03f) || InSegment(u, v, 0.12f, 0.12f, 0.24f, 0.02f, 0.03f) ||
               InSegment(u, v, 0.13f, 0.13f, 0.48f, 0.48f, 0.03f);
    case 4:  // hammer: a block head across the corner, handle down to the right
        return InSegment(u, v, 0.04f, 0.2f, 0.2f, 0.04f, 0.07f) || InSegment(u, v, 0.12f, 0.12f, 0.48f, 0.48f, 0.03f);
    case 5:  // forbidden: a ring with a slash
        return InRing(u, v, 0.24f, 0.24f, 0.22f, 0.06f) || InSegment(u, v, 0.09f, 0.09f, 0.39f, 0.39f, 0.03f);
    case 6:  // cross-hair: a ring with four ticks
        return InRing(u, v, 0.24f, 0.24f, 0.2f, 0.04f) || InSegment(u, v, 0.24f, 0.0f, 0.24f, 0.14f, 0.02f) ||
               InSegment(u, v, 0.24f, 0.34f, 0.24f, 0.48f, 0.02f) || InSegment(u, v, 0.0f, 0.24f, 0.14f, 0.24f, 0.02f) ||
               InSegment(u, v, 0.34f, 0.24f, 0.48f, 0.24f, 0.02f);
    case 7:  // flag: a pole from the corner down, the cloth to the right
        return InSegment(u, v, 0.04f, 0.02f, 0.04f, 0.5f, 0.025f) || (u >= 0.04f && u <= 0.34f && v >= 0.04f && v <= 0.22f);
    case 8:  // door: an arched frame from the corner with the door standing open in it
        return (u <= 0.36f && v <= 0.5f && !(u >= 0.07f && u <= 0.29f && v >= 0.07f)) ||
               (u >= 0.07f && u <= 0.16f && v >= 0.1f && v <= 0.46f);
    default:
        return false;
    }
}

int PointerShape(uint32_t kind, float u, float v)
{
    if (PointerInside(kind, u, v))
        return 2;
    constexpr float b = 0.025f;
    for (const float o : {-b, b})
        if (PointerInside(kind, u + o, v) || PointerInside(kind, u, v + o))
            return 1;
    return 0;
}

Colour Pointer(const TextureSpec& s, int x, int y)
{
    return Glyph(s, x, y, PointerShape);
}

using PatternFn = Colour (*)(const TextureSpec&, int, int);
struct Pattern {
    const char* name;
    PatternFn fn;
};
const Pattern kPatterns[] = {
    {"STONE", Stone}, {"WOOD", Wood}, {"GRASS", Grass}, {"TILES", Tiles}, {"CLOTH", Cloth}, {"SKY", Sky}, {"WATER", Water},
    {"GRAIN", Grain}, {"BLOB", Blob}, {"RANK", Rank}, {"DIGIT", Digit},
    {"PICTO", Picto}, {"POINTER", Pointer}, {"BAR", Bar},
    {"FRAME", Frame}, {"ARROWS", Arrows}, {"CHECKBOX", Checkbox}, {"DECOR", Decor}, {"ICONSHEET", IconSheet},
    {"SLIDER", Slider}, {"ROCK", Rock}, {"BARK", Bark}, {"PEBBLES", Pebbles}, {"MEADOW", Meadow},
    {"DIRT", Dirt}, {"FUR", Fur}, {"PORTRAIT", Portrait},
    {"PUFF", Puff}, {"RING", Ring}, {"FOOTSTEP", Footstep}, {"TARGET", Target},
    {"BORDER", Border},
};

// The icon patterns take the rank or the digit as their seed.
bool SeedFits(const std::string& pattern, uint32_t seed)
{
    if (pattern == "RANK")
        return seed >= 1 && seed <= 8;
    if (pattern == "DIGIT")
        return seed <= 9;
    if (pattern == "PICTO")
        return seed <= 16;
    if (pattern == "POINTER")
        return seed <= 8;
    if (pattern == "PORTRAIT")
        return seed < kPortraitKinds;
    if (pattern == "FRAME")
        return seed <= 255;
    // The cell sheets take their cell size in pixels.
    if (pattern == "ARROWS" || pattern == "CHECKBOX" || pattern == "DECOR" || pattern == "ICONSHEET")
        return seed >= 4 && seed <= 1024;
    return true;
}

PatternFn FindPattern(const std::string& name)
{
    for (const Pattern& p : kPatterns)
        if (name == p.name)
            return p.fn;
    return nullptr;
}

uint8_t ToByte(float v)
{
    if (!(v > 0.0f))
        return 0;
    if (v >= 254.5f)
        return 255;
    return uint8_t(v + 0.5f);
}

bool ReadColour(std::istream& line, float* colour)
{
    std::string first;
    if (!(line >> first))
        return false;
    if (first == "player") {
        int index = -1;
        if (!(line >> index) || index < 0 || index >= PLAYER_COLOR_COUNT)
            return false;
        for (int i = 0; i < 3; ++i)
            colour[i] = PLAYER_COLORS[index][i] * 255.0f;
        return true;
    }
    std::istringstream red(first);
    if (!(red >> colour[0]) || !(line >> colour[1] >> colour[2]))
        return false;
    for (int i = 0; i < 3; ++i)
        if (!(colour[i] >= 0.0f && colour[i] <= 255.0f))
            return false;
    return true;
}

bool EndsWith(const std::string& name, const char* tail)
{
    const size_t n = std::char_traits<char>::length(tail);
    return name.size() > n && name.compare(name.size() - n, n, tail) == 0;
}

// Loose data files are bare lower-case names (the German lower-case letters in UTF-8, as the
// file system layer writes them); nothing may leave the output folder.
bool IsPlainLowerImageName(const std::string& name)
{
    if (!EndsWith(name, ".tga") && !EndsWith(name, ".bmp"))
        return false;
    for (size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.')
            continue;
        // ä ö ü ß
        const auto next = i + 1 < name.size() ? uint8_t(name[i + 1]) : 0;
        if (uint8_t(c) == 0xC3 && (next == 0xA4 || next == 0xB6 || next == 0xBC || next == 0x9F)) {
            ++i;
            continue;
        }
        return false;
    }
    return name[0] != '.';
}

}  // namespace

bool ReadTextureSpecs(std::istream& in, std::vector<TextureSpec>& specs)
{
    std::string text;
    int lineNo = 0;
    while (std::getline(in, text)) {
        ++lineNo;
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        std::istringstream line(text);
        TextureSpec spec;
        if (!(line >> spec.file) || spec.file[0] == '#')
            continue;
        std::string rest;
        const bool ok = IsPlainLowerImageName(spec.file) && (line >> spec.size >> spec.pattern >> spec.seed) &&
                        spec.size >= 16 && spec.size <= 1024 && (spec.size & (spec.size - 1)) == 0 &&
                        FindPattern(spec.pattern) && SeedFits(spec.pattern, spec.seed) &&
                        ReadColour(line, spec.base) &&
                        ReadColour(line, spec.second) && !(line >> rest);
        if (!ok) {
            std::fprintf(stderr, "line %d: cannot read \"%s\"\n", lineNo, text.c_str());
            return false;
        }
        specs.push_back(spec);
    }
    return true;
}

bool GenerateTexture(const TextureSpec& spec, std::vector<uint8_t>& bgra)
{
    const PatternFn fn = FindPattern(spec.pattern);
    if (!fn || !SeedFits(spec.pattern, spec.seed) || spec.size < 16 || spec.size > 1024 || (spec.size & (spec.size - 1)) != 0)
        return false;
    bgra.assign(size_t(spec.size) * size_t(spec.size) * 4, 0);
    uint8_t* p = bgra.data();
    for (int y = 0; y < spec.size; ++y) {
        for (int x = 0; x < spec.size; ++x) {
            const Colour c = fn(spec, x, y);
            *p++ = ToByte(c.c[2]);
            *p++ = ToByte(c.c[1]);
            *p++ = ToByte(c.c[0]);
            *p++ = ToByte(c.alpha);
        }
    }
    return true;
}

bool WriteTexturesFromDescription(std::istream& in, const std::string& folder)
{
    std::vector<TextureSpec> specs;
    if (!ReadTextureSpecs(in, specs))
        return false;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    for (const TextureSpec& spec : specs) {
        std::vector<uint8_t> pixels;
        const std::string path = folder + "/" + spec.file;
        // The image writers take game names, which the file layer turns back into UTF-8.
        std::string gamePath;
        if (!GameNameFromFs(path, gamePath)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return false;
        }
        const size_t pitch = size_t(spec.size) * 4;
        bool written = GenerateTexture(spec, pixels);
        // A bitmap has no alpha: only opaque patterns belong in one.
        if (written && EndsWith(spec.file, ".bmp")) {
            CBmpImage image;
            written = image.CopyFromPixels(pixels.data(), spec.size, spec.size, pitch) && image.Save(gamePath);
        } else if (written) {
            CTgaImage image;
            written = image.CopyFromPixels(pixels.data(), spec.size, spec.size, pitch) && image.Save(gamePath, 2);
        }
        if (!written) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return false;
        }
    }
    return true;
}

bool ConvertTextTable(std::istream& in, std::vector<uint8_t>& out)
{
    out.assign({0xFF, 0xFE});
    std::string text;
    int lineNo = 0;
    auto put = [&out](char16_t c) {
        out.push_back(uint8_t(c & 0xFF));
        out.push_back(uint8_t(c >> 8));
    };
    while (std::getline(in, text)) {
        ++lineNo;
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        if (text.empty() || text[0] == '#')
            continue;
        if (text.find('=') == std::string::npos) {
            std::fprintf(stderr, "line %d: no \"=\" in \"%s\"\n", lineNo, text.c_str());
            return false;
        }
        size_t i = 0;
        while (i < text.size()) {
            char32_t cp = 0;
            if (!DecodeUtf8(text, i, cp)) {
                std::fprintf(stderr, "line %d: not UTF-8\n", lineNo);
                return false;
            }
            if (cp >= 0x10000) {
                cp -= 0x10000;
                put(char16_t(0xD800 + (cp >> 10)));
                put(char16_t(0xDC00 + (cp & 0x3FF)));
            } else {
                put(char16_t(cp));
            }
        }
        put(u'\r');
        put(u'\n');
    }
    return true;
}

bool WriteTextTable(std::istream& in, const std::string& file)
{
    std::vector<uint8_t> bytes;
    if (!ConvertTextTable(in, bytes))
        return false;
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ec);
    std::string gamePath;
    if (!GameNameFromFs(file, gamePath) || !WriteImageFile(gamePath, bytes.data(), bytes.size())) {
        std::fprintf(stderr, "cannot write %s\n", file.c_str());
        return false;
    }
    return true;
}
