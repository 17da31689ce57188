// CTerrain: the water surface and the weather particles.
#include <cmath>
#include <vector>

#include "engine/device/RenderDevice.h"
#include "engine/device/TextureEntry.h"
#include "engine/maths/MathsUtil.h"
#include "render/terrain/Terrain.h"

namespace {

constexpr float kWavePhaseStep = 0.05f;
constexpr float kWaveAmplitude = 5.0f;
constexpr float kOffset0StepU = 0.00025f, kOffset0StepV = 0.00035f;
constexpr float kOffset1StepU = -0.00025f, kOffset1StepV = -0.0003f;
constexpr float kTwoPi = 6.2831853f;
constexpr float kRandMax = 32767.0f;
constexpr float kPhasePerRand = 0.00019175345f;  // 2 pi / 32767

constexpr const char* kSnowTextureFile = "Data/Q3D/MISC/Snow/Snow.tga";
constexpr const char* kRainTextureFile = "Data/Q3D/MISC/Rain/Rain.tga";
constexpr int32_t WEATHER_SNOW = 0;
constexpr int32_t WEATHER_RAIN = 1;
// density is the chance of a tile having a particle, top the height where a fall restarts, the
// speeds are units per millisecond and swing is the widest sideways drift. Snow at 0.05 falls 50
// units a second.
struct WeatherSettings {
    float density, top, minSpeed, maxSpeed, swing;
};
constexpr WeatherSettings kSnow{1.0f, 2000.0f, 0.05f, 0.08f, 100.0f};
constexpr WeatherSettings kRain{0.5f, 3000.0f, 1.2f, 2.0f, 0.0f};
constexpr float kFlakeHalfSize = 4.0f;
constexpr float kStreakHalfWidth = 12.0f, kStreakHalfHeight = 80.0f;
constexpr uint32_t kFlakeColour = 0xFFFFFFFFu;
constexpr uint32_t kStreakTopColour = 0x00000000u;
constexpr uint32_t kStreakBottomColour = 0xDCFFFFFFu;
// Ties the swing to the fall: a flake of speed 0.08 gains 0.024 radians each time it is drawn,
// about 262 draws for a full swing.
constexpr float kSnowPhasePerSpeed = 0.3f;

// The offset stays active on the stage until its transform flag is disabled, which RenderWater
// does once its textured water is drawn.
void SetTextureOffset(IGfxDevice* d, uint32_t stage, const Vector2& offset)
{
    GfxMatrix m;  // identity; the third row carries the offset of two-coordinate sets
    m.m[8] = offset.x;
    m.m[9] = offset.y;
    d->SetTransform(D3DTS_TEXTURE0 + stage, m);
    d->SetTextureStageState(stage, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
}

// Folds a missing entry and an entry without a texture into one null, so callers need a single
// test.
IGfxTexture* TextureOf(const TextureEntry* entry)
{
    return entry ? entry->texture : nullptr;
}

}  // namespace

// Advances by one fixed step per call, whatever time has passed, so the call rate sets the speed.
// A wave repeats after about 126 steps (2 pi / 0.05), and an offset of 0.00025 needs 4000 steps to
// cross the texture once. The two offsets run in opposite directions, which makes the layers slide
// over each other.
void CTerrain::StepWaterAnimation()
{
    m_Water.m_WavePhase += kWavePhaseStep;
    m_Water.m_Offset1.x += kOffset0StepU;
    m_Water.m_Offset1.y += kOffset0StepV;
    m_Water.m_Offset2.x += kOffset1StepU;
    m_Water.m_Offset2.y += kOffset1StepV;
}

// Has a textured path and a plain coloured one, both fed by AppendWaterQuads from the quadtree's
// visible nodes. UpdateVisibility therefore has to run first for the current camera, or the water
// of an earlier view is drawn.
void CTerrain::RenderWater(CRenderDevice& device)
{
    IGfxDevice* d = device.GetD3DDevice();
    if (!d || m_Vertices.empty())
        return;
    const bool twoPasses = !m_IsLayered;
    if (m_Water.m_UseTexture) {
        // With either texture missing no water is drawn at all; the plain path is not a fallback.
        if (!TextureOf(m_pWaterBaseTexture) || !TextureOf(m_pWaterRefractionTexture))
            return;
        device.ApplyStateBlock("Water");
        device.SetWorldTransform(m_WorldMatrix);
        // The vertices carry one coordinate pair, so stage 1 reads set 0 as well and differs from
        // stage 0 only by its own offset.
        d->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
        SetTextureOffset(d, 0, m_Water.m_Offset1);
        SetTextureOffset(d, 1, m_Water.m_Offset2);
        if (!twoPasses) {
            d->SetTexture(0, TextureOf(m_pWaterBaseTexture));
            d->SetTexture(1, TextureOf(m_pWaterRefractionTexture));
        }
        // All wet tiles in one draw a pass: a draw per tile cost the software renderer more
        // than the tiles' pixels.
        std::vector<ColouredVertex> triangles;
        for (int32_t index : m_Quadtree.VisibleNodes())
            AppendWaterQuads(m_Quadtree.Node(index), triangles);
        if (!triangles.empty()) {
            // Both passes draw the same list, so the second lands on exactly the same wave
            // positions as the first.
            if (!twoPasses) {
                device.DrawTriangleList(triangles.data(), uint32_t(triangles.size()));
            } else {
                d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
                d->SetTexture(0, TextureOf(m_pWaterBaseTexture));
                device.DrawTriangleList(triangles.data(), uint32_t(triangles.size()));
                d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_CURRENT);
                d->SetTexture(0, TextureOf(m_pWaterRefractionTexture));
                device.DrawTriangleList(triangles.data(), uint32_t(triangles.size()));
            }
        }
        // Stage states outlast the draw: without this reset later geometry would be drawn with
        // scrolled coordinates, and its stage 1 would read the first coordinate set.
        d->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
        d->SetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
        d->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
        d->SetTexture(0, nullptr);
        d->SetTexture(1, nullptr);
        return;
    }
    device.ApplyStateBlock("Highlight");
    device.SetWorldTransform(m_WorldMatrix);
    // Unbinds whatever an earlier draw left, so that no foreign texture gets mixed into the plain
    // surface.
    d->SetTexture(0, nullptr);
    d->SetTexture(1, nullptr);
    std::vector<ColouredVertex> triangles;
    for (int32_t index : m_Quadtree.VisibleNodes())
        AppendWaterQuads(m_Quadtree.Node(index), triangles);
    if (!triangles.empty())
        device.DrawTriangleList(triangles.data(), uint32_t(triangles.size()));
}

// Appends six vertices for each wet tile of the node and leaves what is already in the list, so
// one list can gather many nodes.
void CTerrain::AppendWaterQuads(const STerrainQuadNode& node, std::vector<ColouredVertex>& triangles) const
{
    const float level = m_Water.m_Level;
    // Texture coordinates are world positions divided by this, which lets the pattern run on
    // across tiles: x = 750 at a tiling of 500 gives 1.5. The lower bound of 1 keeps the division
    // from meeting zero.
    const float tiling = float(std::max(1, m_Water.m_TextureTiling));
    // There is one more vertex than tiles in a row. With 64 tiles the step is 65, and v = 130
    // yields the corners 130, 195, 131, 196.
    const int row = m_Desc.m_DimX + 1;
    for (int x = node.m_X; x < node.m_X + node.m_Size; ++x) {
        for (int z = node.m_Z; z < node.m_Z + node.m_Size; ++z) {
            const int v = VertexIndex(x, z);
            const int corners[TERRAIN_TILE_CORNERS] = {v, v + row, v + 1, v + row + 1};
            // One corner below the level is enough, and then the whole tile gets water; a corner
            // exactly at the level does not count.
            bool wet = false;
            for (int c : corners)
                wet = wet || m_Vertices[size_t(c)].m_Position.y < level;
            if (!wet)
                continue;
            ColouredVertex strip[TERRAIN_TILE_CORNERS];
            for (int c = 0; c < TERRAIN_TILE_CORNERS; ++c) {
                const STerrainVertex& vertex = m_Vertices[size_t(corners[c])];
                float px = vertex.m_Position.x, py = level, pz = vertex.m_Position.z;
                // Border corners stay so that the water meets the border wall.
                if (!vertex.m_IsBorder) {
                    // The wave depends on the vertex index alone, so tiles sharing a corner move
                    // it identically and no gap opens between them. The same s, at most 5 units,
                    // shifts x and y up and z down.
                    const float s = kWaveAmplitude * std::sin(float(corners[c]) + m_Water.m_WavePhase);
                    px += s, py += s, pz -= s;
                }
                const uint32_t shown = vertex.m_ShownColor & 0x00FFFFFFu;
                // A corner shown as black takes full alpha in place of its own: 0x000000 with
                // water alpha 128 becomes 0xFF000000, while 0x808080 becomes 0x80808080.
                const uint32_t alpha = shown == 0 ? 255u : uint32_t(vertex.m_WaterAlpha);
                // The coordinates come from the unmoved position, so the waves do not drag the
                // texture along.
                strip[c] = ColouredVertex{px, py, pz, shown | (alpha << 24), 0, vertex.m_Position.x / tiling,
                                          vertex.m_Position.z / tiling};
            }
            // The strip's two triangles as the strip orders them: (0 1 2), then (2 1 3).
            for (int c : {0, 1, 2, 2, 1, 3})
                triangles.push_back(strip[c]);
        }
    }
}

void CTerrain::LoadWeatherTextures()
{
    if (!m_pCatalog)
        return;
    // Each load hands over one reference, so the old ones go back first; otherwise every change of
    // weather would keep another pair.
    ReleaseTexture(m_pSnowTexture);
    ReleaseTexture(m_pRainTexture);
    m_pSnowTexture = m_pCatalog->LoadTextureFile(kSnowTextureFile);
    m_pRainTexture = m_pCatalog->LoadTextureFile(kRainTextureFile);
}

void CTerrain::SetWeather(int32_t kind)
{
    m_WeatherKind = kind;
    const WeatherSettings* settings = kind == WEATHER_SNOW ? &kSnow : kind == WEATHER_RAIN ? &kRain : nullptr;
    if (!settings) {
        // Any other kind leaves one inactive particle per tile, so the array still matches the
        // grid and GetWeatherParticle can index it.
        m_Weather.assign(m_Tiles.size(), STerrainWeatherParticle());
        return;
    }
    InitWeatherParticles(settings->density, settings->top, settings->minSpeed, settings->maxSpeed, settings->swing);
}

// Gives each tile at most one particle, at its centre and with random height, speed, swing and
// phase. A skipped tile draws one random number and a filled one five, so reordering or adding a
// draw changes every particle after it.
void CTerrain::InitWeatherParticles(float density, float top, float minSpeed, float maxSpeed, float swing)
{
    LoadWeatherTextures();
    m_Weather.assign(m_Tiles.size(), STerrainWeatherParticle());
    auto r = []() { return float(EffectRand()); };
    for (int x = 0; x < m_Desc.m_DimX; ++x) {
        for (int z = 0; z < m_Desc.m_DimZ; ++z) {
            // A density of 0.5 fills about half the tiles; at 1.0 a tile stays empty only when the
            // draw is exactly 32767.
            if (density <= r() / kRandMax)
                continue;
            STerrainWeatherParticle& p = m_Weather[size_t(TileIndex(x, z))];
            const int cx = x * m_Desc.m_SizeX + m_Desc.m_SizeX / 2;
            const int cz = z * m_Desc.m_SizeZ + m_Desc.m_SizeZ / 2;
            p.m_Floor = GetHeight(float(cx), 0.0f, float(cz));
            // The start height is picked above the water or the ground, whichever is higher: with
            // ground at -100, water at 0 and top at 2000, a middle draw starts near 1000. The fall
            // itself ends at m_Floor.
            const float ground = std::max(p.m_Floor, m_Water.m_Level);
            p.m_Height = ground + r() * (top - ground) / kRandMax;
            p.m_Speed = minSpeed + r() * (maxSpeed - minSpeed) / kRandMax;
            p.m_Swing = swing * r() / kRandMax;
            p.m_Phase = r() * kPhasePerRand;
            p.m_X = float(cx);
            p.m_Z = float(cz);
            p.m_Top = top;
            p.m_Active = 1;
        }
    }
}

// Draws the particles and moves them in the same loop, so those outside the visible nodes stand
// still until they come into view, and a second call in one frame would move them twice.
void CTerrain::RenderWeather(CRenderDevice& device, const Matrix4& view)
{
    IGfxDevice* d = device.GetD3DDevice();
    // The size test catches a grid that changed after the particles were made; TileIndex would no
    // longer fit the array.
    if (!d || m_Weather.size() != m_Tiles.size() || (m_WeatherKind != WEATHER_SNOW && m_WeatherKind != WEATHER_RAIN))
        return;
    const float ms = float(m_FrameTime);
    device.ApplyStateBlock("Weather");
    Matrix4 identity;
    Mat4Identity(identity);
    const bool snow = m_WeatherKind == WEATHER_SNOW;
    Vector3 offsets[4];
    if (snow) {
        // Flakes are put into view space by hand below. With both transforms at identity, a square
        // along the x and y axes then faces the camera without any rotation.
        device.SetWorldTransform(identity);
        device.SetViewTransform(identity);
        d->SetTexture(0, TextureOf(m_pSnowTexture));
    } else {
        d->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
        device.SetWorldTransform(m_WorldMatrix);
        d->SetTexture(0, TextureOf(m_pRainTexture));
        // The camera's orientation with an upright second row: the streak faces the viewer
        // and stays vertical.
        Matrix4 camera;
        Mat4Inverse(camera, view);
        camera.m[1][0] = 0.0f, camera.m[1][1] = 1.0f, camera.m[1][2] = 0.0f;
        // Dropping the eye position leaves a pure direction change, so the corners stay offsets
        // that can be added to any particle. They are the same for all streaks and are computed
        // once.
        camera.m[3][0] = camera.m[3][1] = camera.m[3][2] = 0.0f;
        const Vector3 corners[4] = {{-kStreakHalfWidth, kStreakHalfHeight, 0},
                                    {-kStreakHalfWidth, -kStreakHalfHeight, 0},
                                    {kStreakHalfWidth, kStreakHalfHeight, 0},
                                    {kStreakHalfWidth, -kStreakHalfHeight, 0}};
        for (int i = 0; i < 4; ++i)
            Vec3TransformCoord(offsets[i], corners[i], camera);
    }
    for (int32_t index : m_Quadtree.VisibleNodes()) {
        const STerrainQuadNode& node = m_Quadtree.Node(index);
        for (int x = node.m_X; x < node.m_X + node.m_Size; ++x) {
            for (int z = node.m_Z; z < node.m_Z + node.m_Size; ++z) {
                STerrainWeatherParticle& p = m_Weather[size_t(TileIndex(x, z))];
                if (!p.m_Active)
                    continue;
                ColouredVertex strip[4];
                if (snow) {
                    Vector3 at;
                    Vec3TransformCoord(at, Vector3(p.m_X + std::sin(p.m_Phase) * p.m_Swing, p.m_Height, p.m_Z), view);
                    // The position for this frame is already taken, so the step shows in the next
                    // one. At 0.08 and 16 ms a flake sinks 1.28 units; below the floor it restarts
                    // at the top in the same column.
                    p.m_Height -= ms * p.m_Speed;
                    if (p.m_Height < p.m_Floor)
                        p.m_Height = p.m_Top;
                    p.m_Phase += p.m_Speed * kSnowPhasePerSpeed;
                    // One subtraction is enough because a step is far smaller than a full turn.
                    if (p.m_Phase > kTwoPi)
                        p.m_Phase -= kTwoPi;
                    const float h = kFlakeHalfSize;
                    strip[0] = {at.x - h, at.y + h, at.z, kFlakeColour, 0, 0, 0};
                    strip[1] = {at.x - h, at.y - h, at.z, kFlakeColour, 0, 0, 1};
                    strip[2] = {at.x + h, at.y + h, at.z, kFlakeColour, 0, 1, 0};
                    strip[3] = {at.x + h, at.y - h, at.z, kFlakeColour, 0, 1, 1};
                } else {
                    const Vector3 base(p.m_X, p.m_Height, p.m_Z);
                    p.m_Height -= ms * p.m_Speed;
                    if (p.m_Height < p.m_Floor)
                        p.m_Height = p.m_Top;
                    const float uv[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
                    for (int i = 0; i < 4; ++i)
                        strip[i] = {base.x + offsets[i].x, base.y + offsets[i].y, base.z + offsets[i].z,
                                    i % 2 == 0 ? kStreakTopColour : kStreakBottomColour, 0, uv[i][0], uv[i][1]};
                }
                device.DrawTriangleStrip(strip, 4);
            }
        }
    }
    // Only the snow path replaced the view, so only it has to put the caller's back for later
    // draws.
    if (snow)
        device.SetViewTransform(view);
    d->SetTexture(0, nullptr);
}

// Counts over the whole map, seen or not.
int CTerrain::CountWeatherParticles() const
{
    int count = 0;
    for (const STerrainWeatherParticle& p : m_Weather)
        count += p.m_Active ? 1 : 0;
    return count;
}

const STerrainWeatherParticle& CTerrain::GetWeatherParticle(int x, int z) const
{
    // Stands in for tiles off the map and for an array that does not match the grid, so callers
    // get an inactive particle instead of a bad reference. A reference into m_Weather lasts only
    // until the weather is set again.
    static const STerrainWeatherParticle kNone;
    return IsTileInMap(x, z) && m_Weather.size() == m_Tiles.size() ? m_Weather[size_t(TileIndex(x, z))] : kNone;
}
