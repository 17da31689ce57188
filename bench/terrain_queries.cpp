// Terrain queries on a 256 x 256 map of hills, for the record: the simulation's fixed
// height, the float height that about thirty callers use, and picking through the quadtree.
#include <benchmark/benchmark.h>

#include "render/terrain/Terrain.h"

namespace {

constexpr int kDim = 256;
constexpr int kSize = 64;

class AllInView : public ITerrainFrustum {
public:
    int SphereInFrustum(float, float, float, float) const override { return FRUSTUM_INSIDE; }
    int BoxInFrustum(const Vector3*) const override { return FRUSTUM_INSIDE; }
};

// Built on the first call and then shared by the benchmarks, which only read it, so the setup
// stays outside their timed loops.
CTerrain& Hills()
{
    static CTerrain terrain(true);
    if (!terrain.HasGrid()) {
        terrain.SetDimensions(kDim, kDim, kSize, kSize, 16, 4);
        // A side has one vertex more than it has tiles, hence <=. Heights lie between -20 and 40:
        // at x = 1, z = 1 the remainder is 9, which gives 34.
        for (int z = 0; z <= kDim; ++z)
            for (int x = 0; x <= kDim; ++x)
                terrain.GetVertex(x, z)->m_Position.y = float(((x * 7 + z * 13) % 11) * 6 - 20);
        // Normals follow from the vertex heights, so this pass waits until all of them are set.
        for (int z = 0; z < kDim; ++z)
            for (int x = 0; x < kDim; ++x)
                terrain.ComputeTileNormals(x, z);
        terrain.BuildQuadtree();
        terrain.UpdateVisibility(AllInView());
    }
    return terrain;
}

void BM_GetHeightFixed(benchmark::State& state)
{
    const CTerrain& terrain = Hills();
    Fixed p = 0;
    for (auto _ : state) {
        // The mask wraps p at 2^20, the map's width in fixed point. The odd step visits every
        // value once before p repeats.
        p = (p + 40503) & ((kDim << 12) - 1);
        benchmark::DoNotOptimize(terrain.GetHeightFixed(CPoint2D(p, (p * 3) & ((kDim << 12) - 1))));
    }
}
BENCHMARK(BM_GetHeightFixed);

void BM_GetHeight(benchmark::State& state)
{
    const CTerrain& terrain = Hills();
    float x = 0.0f;
    for (auto _ : state) {
        x += 97.3f;
        if (x > kDim * kSize)
            x -= kDim * kSize;
        benchmark::DoNotOptimize(terrain.GetHeight(x, 0.0f, kDim * kSize - x));
    }
}
BENCHMARK(BM_GetHeight);

void BM_IntersectSegment(benchmark::State& state)
{
    const CTerrain& terrain = Hills();
    float x = 1000.0f;
    Vector3 hit;
    for (auto _ : state) {
        x += 311.0f;
        // Starting over at 15384 keeps the segment's far end, 300 further on, inside the map's
        // 16384.
        if (x > kDim * kSize - 1000.0f)
            x = 1000.0f;
        benchmark::DoNotOptimize(
            terrain.IntersectSegment(Vector3(x, 800.0f, x * 0.5f), Vector3(x + 300.0f, 0.0f, x * 0.5f + 400.0f), hit));
    }
}
BENCHMARK(BM_IntersectSegment);

}  // namespace
