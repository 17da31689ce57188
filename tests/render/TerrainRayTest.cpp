#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "TerrainTestSupport.h"

using namespace terraintest;

namespace {

constexpr int kDim = 16;
constexpr int kRayTileSize = 32;

float Hill(int x, int z)
{
    return float(((x * 7 + z * 13) % 11) * 6 - 20);
}

struct D3 {
    double x, y, z;
};
D3 Sub(D3 a, D3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
D3 Cross(D3 a, D3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Dot(D3 a, D3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The nearest point of the whole line through start along dir (both ways) over every
// triangle of every tile, in doubles: plane meeting point, then inside all three edges.
std::optional<D3> BruteForceHit(const CTerrain& terrain, D3 start, D3 dir)
{
    std::optional<D3> best;
    double bestT = 0.0;
    auto corner = [&](int x, int z) {
        const Vector3& p = terrain.GetVertex(x, z)->m_Position;
        return D3{p.x, p.y, p.z};
    };
    for (int z = 0; z < kDim; ++z) {
        for (int x = 0; x < kDim; ++x) {
            const D3 p00 = corner(x, z), p10 = corner(x + 1, z), p01 = corner(x, z + 1), p11 = corner(x + 1, z + 1);
            const D3 triangles[2][3] = {{p01, p00, p10}, {p01, p10, p11}};
            for (const auto& tri : triangles) {
                const D3 n = Cross(Sub(tri[1], tri[0]), Sub(tri[2], tri[0]));
                const double den = Dot(n, dir);
                if (std::fabs(den) < 1e-12)
                    continue;
                const double t = Dot(n, Sub(tri[0], start)) / den;
                const D3 p{start.x + t * dir.x, start.y + t * dir.y, start.z + t * dir.z};
                bool inside = true;
                for (int e = 0; e < 3; ++e)
                    inside = inside && Dot(Cross(Sub(tri[(e + 1) % 3], tri[e]), Sub(p, tri[e])), n) >= 0.0;
                if (inside && (!best || std::fabs(t) < bestT)) {
                    best = p;
                    bestT = std::fabs(t);
                }
            }
        }
    }
    return best;
}

class TerrainRay : public ::testing::Test {
protected:
    void SetUp() override
    {
        MakeFlat(terrain, kDim, kRayTileSize);
        for (int z = 0; z <= kDim; ++z)
            for (int x = 0; x <= kDim; ++x)
                terrain.GetVertex(x, z)->m_Position.y = Hill(x, z);
        for (int z = 0; z < kDim; ++z)
            for (int x = 0; x < kDim; ++x)
                terrain.ComputeTileNormals(x, z);
        terrain.BuildQuadtree();
    }
    CTerrain terrain{true};
};

// A camera over the map looks through a 21 x 21 grid of screen directions, some of them
// past the map's edge; picking must find what testing every triangle finds.
TEST_F(TerrainRay, ScreenGridHitsWhereTheTriangleWalkDoes)
{
    terrain.UpdateVisibility(WholeView());
    const D3 eye{150.0, 300.0, -120.0};
    const D3 forward{0.25, -0.6, 0.75};
    const D3 right{0.95, 0.0, -0.3};
    const D3 up{0.0, 1.0, 0.0};
    int hits = 0, misses = 0;
    for (int j = 0; j <= 20; ++j) {
        for (int i = 0; i <= 20; ++i) {
            SCOPED_TRACE(testing::Message() << "screen cell " << i << ", " << j);
            const double a = (i - 10) * 0.09, b = (j - 10) * 0.07;
            const D3 dir{forward.x + a * right.x + b * up.x, forward.y + a * right.y + b * up.y,
                         forward.z + a * right.z + b * up.z};
            const Vector3 start(float(eye.x), float(eye.y), float(eye.z));
            const Vector3 end(float(eye.x + dir.x * 1000.0), float(eye.y + dir.y * 1000.0),
                              float(eye.z + dir.z * 1000.0));
            // The walk takes the same float direction the query does.
            const D3 usedDir{double(end.x) - double(start.x), double(end.y) - double(start.y),
                             double(end.z) - double(start.z)};
            const std::optional<D3> expected = BruteForceHit(terrain, eye, usedDir);
            Vector3 hit;
            const bool found = terrain.IntersectSegment(start, end, hit);
            ASSERT_EQ(found, expected.has_value());
            if (!found) {
                EXPECT_EQ(hit, Vector3(800000.0f, 800000.0f, 800000.0f));
                ++misses;
                continue;
            }
            ++hits;
            EXPECT_NEAR(hit.x, expected->x, 0.01);
            EXPECT_NEAR(hit.y, expected->y, 0.01);
            EXPECT_NEAR(hit.z, expected->z, 0.01);
        }
    }
    // The grid must cover both cases to mean anything.
    EXPECT_GT(hits, 100);
    EXPECT_GT(misses, 10);
}

TEST_F(TerrainRay, GroundOutsideTheLastViewCannotBeHit)
{
    const float limit = kDim * kRayTileSize / 2.0f;
    terrain.UpdateVisibility(ViewBelowX(limit));
    EXPECT_EQ(terrain.GetTile(0, 0)->m_IsVisible, 1);
    EXPECT_EQ(terrain.GetTile(kDim - 1, kDim - 1)->m_IsVisible, 0);

    Vector3 hit;
    // Straight down in the hidden half: the ground is there, but was not on screen.
    const Vector3 hiddenStart(400.0f, 200.0f, 100.0f), hiddenEnd(400.0f, -200.0f, 100.0f);
    ASSERT_TRUE(BruteForceHit(terrain, {400.0, 200.0, 100.0}, {0.0, -1.0, 0.0}).has_value());
    EXPECT_FALSE(terrain.IntersectSegment(hiddenStart, hiddenEnd, hit));
    // Straight down in the seen half.
    ASSERT_TRUE(terrain.IntersectSegment(Vector3(100.0f, 200.0f, 100.0f), Vector3(100.0f, -200.0f, 100.0f), hit));
    EXPECT_NEAR(hit.y, terrain.GetHeight(100.0f, 0.0f, 100.0f), 0.002);

    // Before any visibility pass nothing was seen.
    CTerrain fresh(true);
    MakeFlat(fresh, 4, kRayTileSize);
    fresh.BuildQuadtree();
    EXPECT_FALSE(fresh.IntersectSegment(Vector3(50.0f, 100.0f, 50.0f), Vector3(50.0f, -100.0f, 50.0f), hit));
}

TEST_F(TerrainRay, PointsBehindTheStartCount)
{
    terrain.UpdateVisibility(WholeView());
    Vector3 hit;
    // Start below the ground, end further below: the line still meets the ground above.
    ASSERT_TRUE(terrain.IntersectSegment(Vector3(100.0f, -300.0f, 100.0f), Vector3(100.0f, -400.0f, 100.0f), hit));
    EXPECT_NEAR(hit.y, terrain.GetHeight(100.0f, 0.0f, 100.0f), 0.002);
}

}  // namespace
