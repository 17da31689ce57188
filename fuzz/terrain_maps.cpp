// Height maps (.hlm) and tile maps (.tlm) beside downloaded levels. The first byte picks the
// map side (1..32 tiles), the second the tile size; the height map follows, then the tile
// map. Whatever was accepted is then queried and relit, so odd but finite heights run
// through every float path as well.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "render/terrain/Terrain.h"

namespace {

class AllInView : public ITerrainFrustum {
public:
    int SphereInFrustum(float, float, float, float) const override { return FRUSTUM_INTERSECTING; }
    int BoxInFrustum(const Vector3*) const override { return FRUSTUM_INTERSECTING; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const int dim = 1 + data[0] % 32;
    const int tileSize = 1 + data[1] % 128;
    data += 2;
    size -= 2;

    CTerrain terrain(true);
    if (!terrain.SetDimensions(dim, dim, tileSize, tileSize, std::min(dim, 8), 4))
        return 0;
    const size_t heightBytes = std::min(size, terrain.Vertices().size() * TERRAIN_HEIGHT_RECORD_SIZE);
    const bool heights = terrain.ReadHeightMapData(data, heightBytes);
    terrain.ReadTileMapData(data + heightBytes, size - heightBytes);
    if (!heights)
        return 0;

    terrain.ComputeVertexLighting();
    terrain.MarkSteepTiles();
    terrain.BuildQuadtree();
    terrain.UpdateVisibility(AllInView());
    volatile Fixed sink = 0;
    for (int i = 0; i <= 8; ++i) {
        const Fixed p = Fixed(int64_t(i) * dim * 4096 / 8) - 1 + i % 3;
        sink = sink + terrain.GetHeightFixed(CPoint2D(p, Fixed(int64_t(8 - i) * dim * 4096 / 8)));
        const float w = float(i * dim * tileSize) / 8.0f;
        volatile float h = terrain.GetHeight(w, 0.0f, float(dim * tileSize) - w);
        (void)h;
    }
    Vector3 hit;
    const float mid = float(dim * tileSize) / 2.0f;
    terrain.IntersectSegment(Vector3(mid, 1000.0f, -mid), Vector3(mid, -1000.0f, 3.0f * mid), hit);
    terrain.GetSmoothNormal(Vector3(mid, 0.0f, mid));
    return 0;
}
