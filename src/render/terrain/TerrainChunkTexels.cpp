// The chunk pictures, computed on the processor: base texels, layer alpha maps and tile
// lists, and the stitching of neighbouring chunks.
#include <algorithm>
#include <cmath>
#include <set>

#include "render/terrain/Terrain.h"
#include "render/terrain/TerrainChunk.h"

namespace {

// A tile colours the ground up to 1.75 tiles from its centre: 1 - d^2 * 16/49.
constexpr float kFalloff = 16.0f / 49.0f;
// The nine tiles whose textures reach a texel.
constexpr int kNeighbours[9][2] = {{0, 0}, {-1, -1}, {-1, 0}, {0, -1}, {1, 1}, {1, 0}, {0, 1}, {1, -1}, {-1, 1}};
// Group 0 stands outside the blending: its layer is fully opaque and it takes no share from the
// other groups' weights.
constexpr int32_t kNoGroup = 0;
constexpr uint8_t kFullAlpha4 = 15;

// Sum of the weights of the tiles around a texel that pass `counts`.
template <class Counts>
float TexelWeight(const CTerrain& terrain, int firstX, int firstZ, float px, float pz, Counts&& counts)
{
    // px and pz count tiles from the chunk's corner, so int(px) is the column under the texel. At
    // px = pz = 0.5 with all nine tiles passing, the own tile adds 1, a side neighbour 1 - 16/49 =
    // 0.673 and a diagonal one 1 - 32/49 = 0.347, about 5.08 together.
    float sum = 0.0f;
    for (const auto& n : kNeighbours) {
        const int tx = n[0] + int(px);
        const int tz = n[1] + int(pz);
        const STerrainTile* tile = terrain.GetTile(firstX + tx, firstZ + tz);
        if (!tile || !counts(*tile))
            continue;
        const float dx = px - (float(tx) + 0.5f), dz = pz - (float(tz) + 0.5f);
        // A diagonal centre can lie 2.12 tiles away, where the falloff is negative; without the
        // clamp it would take weight from the nearer tiles.
        sum += std::max(0.0f, 1.0f - (dx * dx + dz * dz) * kFalloff);
    }
    return sum;
}

// Distinct values of f over the textured tiles of the chunk's rectangle grown by one.
template <class F>
std::vector<int32_t> DistinctAround(const CTerrain& terrain, int firstX, int firstZ, F&& f)
{
    // The ring of one tile matches the reach of kNeighbours: a texture lying just outside the
    // chunk still colours its edge texels.
    const int cs = terrain.GetChunkSize();
    std::set<int32_t> found;
    for (int x = firstX - 1; x <= firstX + cs; ++x)
        for (int z = firstZ - 1; z <= firstZ + cs; ++z)
            if (const STerrainTile* tile = terrain.GetTile(x, z); tile && tile->m_TextureGUID != TERRAIN_NO_GUID)
                found.insert(f(*tile));
    // The set removes duplicates and sorts ascending, so the order of textures and layers does not
    // depend on where the tiles lie.
    return std::vector<int32_t>(found.begin(), found.end());
}

uint32_t Channel(uint32_t c, int shift)
{
    return (c >> shift) & 0xFFu;
}

uint32_t Average(uint32_t a, uint32_t b)
{
    uint32_t out = 0;
    // Each byte is averaged by itself, so no carry runs into the next channel. Halves round down:
    // 0xFF and 0x00 give 0x7F.
    for (int shift = 0; shift < 32; shift += 8)
        out |= ((Channel(a, shift) + Channel(b, shift)) >> 1) << shift;
    return out;
}

}  // namespace

// Works in two passes per texel: the first weighs each texture by the tiles around, the second
// mixes the pictures by their share of the total. A chunk is computed from the terrain's tiles
// alone, so chunks can be built in any order.
void ComputeChunkBaseTexels(const CTerrain& terrain, int firstX, int firstZ, int sizeX, int sizeY,
                            const STerrainTextureSource& source, std::vector<uint32_t>& out)
{
    out.assign(size_t(sizeX) * size_t(sizeY), 0xFF000000u);
    const int cs = terrain.GetChunkSize();
    const std::vector<int32_t> textures =
        DistinctAround(terrain, firstX, firstZ, [](const STerrainTile& t) { return t.m_TextureGUID; });
    std::vector<float> weights(textures.size());
    for (int j = 0; j < sizeY; ++j) {
        for (int i = 0; i < sizeX; ++i) {
            // Texel to tile units: with 16 tiles over 64 texels, i = 10 gives px = 2.5, the middle
            // of column 2.
            const float px = float(i) * (float(cs) / float(sizeX));
            const float pz = float(j) * (float(cs) / float(sizeY));
            float total = 0.0f;
            for (size_t t = 0; t < textures.size(); ++t) {
                const int32_t guid = textures[t];
                weights[t] = TexelWeight(terrain, firstX, firstZ, px, pz,
                                         [guid](const STerrainTile& tile) { return tile.m_TextureGUID == guid; });
                total += weights[t];
            }
            // No textured tile within reach: the texel stays black.
            if (!(total > 0.0f))
                continue;
            uint32_t r = 0, g = 0, b = 0;
            for (size_t t = 0; t < textures.size(); ++t) {
                // Dividing by the total makes the shares add up to 1, also at the map's edge where
                // fewer tiles contribute. A texture without a picture keeps its share but adds no
                // colour.
                const float w = weights[t] / total;
                const STerrainPicture* picture = source.m_PictureOf ? source.m_PictureOf(textures[t]) : nullptr;
                if (w <= 0.0f || !picture || picture->m_Width <= 0 || picture->m_Height <= 0)
                    continue;
                // The picture is stretched once over the whole chunk instead of once per tile, so
                // the column follows from i alone.
                const int col = int(float(i) / float(sizeX) * float(picture->m_Width));
                // j runs from the low-z edge upwards while pictures start at the top row. For a
                // picture 8 high and sizeY = 4, j = 0 reads row 7 and j = 3 reads row 1.
                const int row = picture->m_Height - 1 - int(float(j) / float(sizeY) * float(picture->m_Height));
                const uint32_t texel = picture->m_Texels[size_t(row) * size_t(picture->m_Width) + size_t(col)];
                r += uint32_t(float(Channel(texel, 16)) * w);
                g += uint32_t(float(Channel(texel, 8)) * w);
                b += uint32_t(float(Channel(texel, 0)) * w);
            }
            // The same flip on output puts the high-z edge in row 0, as the stitching and the
            // vertex coordinates expect.
            out[size_t(sizeY - 1 - j) * size_t(sizeX) + size_t(i)] =
                0xFF000000u | (std::min(r, 255u) << 16) | (std::min(g, 255u) << 8) | std::min(b, 255u);
        }
    }
}

// Alpha is shared out between texture groups, not single textures, so textures of one group meet
// without a soft border. The alphas are computed first, then the tile lists that say where each
// texture is drawn.
void ComputeChunkLayers(const CTerrain& terrain, int firstX, int firstZ, int sizeX, int sizeY,
                        const STerrainTextureSource& source, std::vector<STerrainLayer>& out)
{
    out.clear();
    const int cs = terrain.GetChunkSize();
    auto groupOf = [&](int32_t guid) { return source.m_GroupOf ? source.m_GroupOf(guid) : kNoGroup; };
    const std::vector<int32_t> groups =
        DistinctAround(terrain, firstX, firstZ, [&](const STerrainTile& t) { return groupOf(t.m_TextureGUID); });
    out.resize(groups.size());
    std::vector<float> weights(groups.size());
    for (size_t g = 0; g < groups.size(); ++g) {
        out[g].m_GroupID = groups[g];
        out[g].m_Alpha.assign(size_t(sizeX) * size_t(sizeY), 0);
    }
    for (int j = 0; j < sizeY; ++j) {
        for (int i = 0; i < sizeX; ++i) {
            const float px = float(i) * (float(cs) / float(sizeX));
            const float pz = float(j) * (float(cs) / float(sizeY));
            float total = 0.0f;
            for (size_t g = 0; g < groups.size(); ++g) {
                const int32_t group = groups[g];
                // Group 0 is left out of the total, so the remaining groups share the full alpha
                // among themselves.
                weights[g] = group == kNoGroup ? 0.0f
                                               : TexelWeight(terrain, firstX, firstZ, px, pz, [&](const STerrainTile& t) {
                                                     return t.m_TextureGUID != TERRAIN_NO_GUID &&
                                                            groupOf(t.m_TextureGUID) == group;
                                                 });
                total += weights[g];
            }
            const size_t at = size_t(sizeY - 1 - j) * size_t(sizeX) + size_t(i);
            for (size_t g = 0; g < groups.size(); ++g) {
                // Weights of 3 and 1 give 191 and 63, stored as 11 and 3 after the shift to four
                // bits. With no grouped tile in reach the total is 0, and the test avoids the
                // division.
                const int alpha = groups[g] == kNoGroup ? 255 : total > 0.0f ? int(weights[g] / total * 255.0f) : 0;
                out[g].m_Alpha[at] = uint8_t(std::clamp(alpha, 0, 255) >> 4);
            }
        }
    }
    // Tile lists: a texture's own tiles, and tiles of other groups that have it within the
    // four by four window around them, so that its soft border reaches over them.
    const int dim = terrain.GetDimX();
    auto hasTextureNear = [&](int x, int z, int32_t guid) {
        // The window runs from two tiles below to one above: x = 5 looks at columns 3 to 6, and x
        // = 0 is clipped to 0 and 1.
        for (int wx = std::max(0, x - 2); wx <= std::min(dim - 1, x + 1); ++wx)
            for (int wz = std::max(0, z - 2); wz <= std::min(terrain.GetDimZ() - 1, z + 1); ++wz)
                if (const STerrainTile* t = terrain.GetTile(wx, wz); t && t->m_TextureGUID == guid)
                    return true;
        return false;
    };
    for (STerrainLayer& layer : out) {
        const std::vector<int32_t> textures = DistinctAround(terrain, firstX, firstZ, [](const STerrainTile& t) {
            return t.m_TextureGUID;
        });
        for (int32_t guid : textures) {
            if (groupOf(guid) != layer.m_GroupID)
                continue;
            STerrainLayerTexture entry;
            entry.m_GUID = guid;
            // k rises, so each tile list is sorted and neighbouring tiles along z sit next to each
            // other in it.
            for (int k = 0; k < cs * cs; ++k) {
                const int x = firstX + k / cs, z = firstZ + k % cs;
                const STerrainTile* tile = terrain.GetTile(x, z);
                if (!tile || tile->m_TextureGUID == TERRAIN_NO_GUID)
                    continue;
                const int32_t tileGroup = groupOf(tile->m_TextureGUID);
                // A tile with another texture of the same group is not added, because the group's
                // alpha does not separate the two. Group 0 neither spreads over other tiles nor is
                // spread over.
                if (tile->m_TextureGUID == guid ||
                    (layer.m_GroupID != kNoGroup && tileGroup != kNoGroup && tileGroup != layer.m_GroupID &&
                     hasTextureNear(x, z, guid)))
                    entry.m_Tiles.push_back(k);
            }
            // The entry is kept even with an empty tile list, as can happen for a texture found
            // only in the ring around the chunk.
            layer.m_Textures.push_back(std::move(entry));
        }
    }
}

// Each chunk handles its right and its upper neighbour, so every touching pair is met once. The
// sizes must be those the pictures were computed with, and chunks must hold c * c entries.
void StitchChunkEdges(std::vector<STerrainChunk>& chunks, int c, int baseX, int baseY, int alphaX, int alphaY)
{
    auto stitchAlpha = [](STerrainChunk& a, STerrainChunk& b, auto&& texelA, auto&& texelB, int count) {
        for (STerrainLayer& la : a.m_Layers)
            for (STerrainLayer& lb : b.m_Layers)
                if (la.m_GroupID == lb.m_GroupID && !la.m_Alpha.empty() && !lb.m_Alpha.empty())
                    for (int r = 0; r < count; ++r) {
                        uint8_t& ta = la.m_Alpha[texelA(r)];
                        uint8_t& tb = lb.m_Alpha[texelB(r)];
                        ta = tb = uint8_t((ta + tb) >> 1);
                    }
    };
    for (int cz = 0; cz < c; ++cz) {
        for (int cx = 0; cx < c; ++cx) {
            STerrainChunk& self = chunks[size_t(cz * c + cx)];
            if (cx + 1 < c) {
                STerrainChunk& right = chunks[size_t(cz * c + cx + 1)];
                if (!self.m_BaseTexels.empty() && !right.m_BaseTexels.empty())
                    for (int r = 0; r < baseY; ++r) {
                        // The last column meets the neighbour's first: with baseX = 4, row 2 pairs
                        // texel 11 here with texel 8 there.
                        uint32_t& a = self.m_BaseTexels[size_t(r * baseX + baseX - 1)];
                        uint32_t& b = right.m_BaseTexels[size_t(r * baseX)];
                        a = b = Average(a, b);
                    }
                stitchAlpha(self, right, [&](int r) { return size_t(r * alphaX + alphaX - 1); },
                            [&](int r) { return size_t(r * alphaX); }, alphaY);
            }
            if (cz + 1 < c) {
                // Row 0 holds the high-z edge: the lower chunk's first row meets the upper
                // chunk's last.
                STerrainChunk& upper = chunks[size_t((cz + 1) * c + cx)];
                if (!self.m_BaseTexels.empty() && !upper.m_BaseTexels.empty())
                    for (int r = 0; r < baseX; ++r) {
                        uint32_t& a = self.m_BaseTexels[size_t(r)];
                        uint32_t& b = upper.m_BaseTexels[size_t((baseY - 1) * baseX + r)];
                        a = b = Average(a, b);
                    }
                stitchAlpha(self, upper, [&](int r) { return size_t(r); },
                            [&](int r) { return size_t((alphaY - 1) * alphaX + r); }, alphaX);
            }
        }
    }
}
