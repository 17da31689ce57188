#include <algorithm>

#include "render/terrain/Terrain.h"
#include "world/TerrainMaths.h"

namespace {

constexpr uint32_t kWhite = 0x00FFFFFFu;
// Fog brightness of a map cell that is shown in full.
constexpr int kFogFull = 255;
// The fog fades one step per this many ms of world time.
constexpr int32_t kFogStepMs = 10;

// One channel 0..255 from a float; non-numbers (a light without direction) give 0.
int ChannelValue(float value)
{
    if (!(value > 0.0f))
        return 0;
    if (value > 255.0f)
        return 255;
    return int(value);
}

}  // namespace

void CTerrain::ComputeVertexNormal(int x, int z)
{
    STerrainVertex* vertex = GetVertex(x, z);
    if (!vertex)
        return;
    // The triangles touching the vertex: the first of tile (x, z), both of (x - 1, z) and
    // of (x, z - 1), the second of (x - 1, z - 1).
    struct Touch {
        int dx, dz;
        bool first, second;
    };
    static const Touch kTouching[] = {
        {0, 0, true, false}, {-1, 0, true, true}, {0, -1, true, true}, {-1, -1, false, true}};
    Vector3 sum;
    int count = 0;
    for (const Touch& t : kTouching) {
        const STerrainTile* tile = GetTile(x + t.dx, z + t.dz);
        if (!tile)
            continue;
        if (t.first) {
            sum += tile->m_Normal1;
            ++count;
        }
        if (t.second) {
            sum += tile->m_Normal2;
            ++count;
        }
    }
    // Averaged and turned upwards, not normalised again.
    vertex->m_Normal = count ? Vector3(-sum.x / float(count), -sum.y / float(count), -sum.z / float(count)) : Vector3();
}

void CTerrain::ComputeVertexLighting()
{
    // A terrain without its level has no vertices to light (a light set before the level).
    if (!HasGrid())
        return;
    const Vector3 towardsLight = TerrainUnitOrZero(m_Light.Pos);
    const float ambient = 1.0f - 0.01f * float(m_Light.Intensity);
    const float light[3] = {float(m_Light.Color & 0xFF), float((m_Light.Color >> 8) & 0xFF),
                            float((m_Light.Color >> 16) & 0xFF)};
    for (int z = 0; z <= m_Desc.m_DimZ; ++z) {
        for (int x = 0; x <= m_Desc.m_DimX; ++x) {
            ComputeVertexNormal(x, z);
            STerrainVertex& vertex = *GetVertex(x, z);
            uint32_t ground = kWhite;
            if (vertex.m_ColorGUID != TERRAIN_NO_GUID && m_pCatalog &&
                !m_pCatalog->GetColorDiffuse(vertex.m_ColorGUID, ground))
                ground = kWhite;
            const float e = Vec3Dot(vertex.m_Normal, towardsLight) + ambient;
            int channel[3];
            for (int c = 0; c < 3; ++c)
                channel[c] = ChannelValue(float((ground >> (8 * c)) & 0xFF) / 255.0f * e * light[c]);
            vertex.m_LitColor = uint32_t(channel[0]) << 16 | uint32_t(channel[1]) << 8 | uint32_t(channel[2]);
        }
    }
}

float CTerrain::FadeFogBrightness(ITerrainFog* fog, int x, int z, uint32_t now) const
{
    if (!fog || fog->GetFogShowMode() != 0)
        return 1.0f;
    STerrainFogCell cell;
    if (x < 1 || z < 1 || !fog->GetFogCell(x, z, cell))
        return 0.0f;
    const int32_t steps = WrapSub(int32_t(now), int32_t(cell.m_Time)) / kFogStepMs;
    int current = cell.m_Current;
    const int target = cell.m_Target;
    if (current < target) {
        if (steps > 0) {
            current = int(std::min<int64_t>({int64_t(current) + steps, int64_t(kFogFull), int64_t(target)}));
            cell.m_Time += uint32_t(steps) * uint32_t(kFogStepMs);
        }
    } else if (current > target) {
        if (steps > 0) {
            current = int(std::max<int64_t>(std::max<int64_t>(int64_t(current) - steps, 0), target));
            cell.m_Time += uint32_t(steps) * uint32_t(kFogStepMs);
        }
    } else {
        cell.m_Time = now;
    }
    cell.m_Current = uint16_t(current);
    fog->SetFogCell(x, z, cell);
    return float(current) / 255.0f;
}

void CTerrain::UpdateFogColours(ITerrainFog* fog, uint32_t now, int x0, int z0, int x1, int z1)
{
    x0 = std::max(x0, 0);
    z0 = std::max(z0, 0);
    x1 = std::min(x1, m_Desc.m_DimX);
    z1 = std::min(z1, m_Desc.m_DimZ);
    if (m_Vertices.empty())
        return;
    // x-major, the order of a chunk's vertex buffer, so the fades advance in that order.
    // RenderChunkSplat writes them into the chunk's vertex buffer.
    for (int x = x0; x <= x1; ++x) {
        for (int z = z0; z <= z1; ++z) {
            STerrainVertex& vertex = *GetVertex(x, z);
            const float brightness = FadeFogBrightness(fog, x, z, now);
            const uint32_t lit = vertex.m_LitColor;
            uint32_t shown = 0;
            for (int shift = 0; shift <= 16; shift += 8)
                shown |= uint32_t(ChannelValue(float((lit >> shift) & 0xFF) * brightness)) << shift;
            vertex.m_ShownColor = shown;
        }
    }
}
