// CTerrainGround: heights, normals and slopes, and the ground as the simulation reads it.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/maths/GeometricTests.h"
#include "engine/maths/Quaternion.h"
#include "world/TerrainGround.h"
#include "world/TerrainMaths.h"

namespace {

// The vertical line of GetHeight starts this far above the asked height.
constexpr float kHeightLineLift = 1000.0f;

}  // namespace

// Pulls the point onto the map, finds its tile by integer division and drops a vertical ray on the
// tile's two triangles. Without a grid, or where the ray misses both, the water level is the
// answer, so callers cannot tell a miss from ground lying exactly at the water.
float CTerrainGround::GetHeight(float x, float y, float z) const
{
    if (m_Vertices.empty())
        return m_Water.m_Level;
    const float edgeX = float(m_Desc.m_DimX * m_Desc.m_SizeX);
    const float edgeZ = float(m_Desc.m_DimZ * m_Desc.m_SizeZ);
    // One world unit inside the far edge, so the tile index stays inside the map.
    if (x < 0.0f)
        x = 0.0f;
    else if (x > edgeX - 1.0f)
        x = edgeX - 1.0f;
    if (z < 0.0f)
        z = 0.0f;
    else if (z > edgeZ - 1.0f)
        z = edgeZ - 1.0f;
    // After the limits above only a NaN coordinate or a map side shorter than one world unit fails
    // here. The test must stand before the casts below, because turning NaN into an int is
    // undefined.
    if (!(x >= 0.0f && x < edgeX) || !(z >= 0.0f && z < edgeZ))
        return m_Water.m_Level;

    const int column = int(x) / m_Desc.m_SizeX;
    const int row = int(z) / m_Desc.m_SizeZ;
    // A row of vertices holds one more entry than a row of tiles: with 64 tiles along x, column 3
    // of row 2 starts at vertex 2 * 65 + 3 = 133.
    const int v = row * (m_Desc.m_DimX + 1) + column;
    const int r = m_Desc.m_DimX + 1;
    const Vector3& p00 = m_Vertices[size_t(v)].m_Position;
    const Vector3& p10 = m_Vertices[size_t(v + 1)].m_Position;
    const Vector3& p01 = m_Vertices[size_t(v + r)].m_Position;
    const Vector3& p11 = m_Vertices[size_t(v + r + 1)].m_Position;

    const float top = y + kHeightLineLift;
    const Vector3 origin(x, top, z);
    const Vector3 down(0.0f, -1.0f, 0.0f);
    float t = 0.0f, u = 0.0f, w = 0.0f;
    if (IntersectRayTriangle(origin, down, p01, p00, p10, t, u, w) ||
        IntersectRayTriangle(origin, down, p01, p10, p11, t, u, w)) {
        // Rounds down to thousandths of a world unit: 12.3456 becomes 12.345, and -0.0004 becomes
        // -0.001, since floor goes away from zero below it.
        const float thousandths = (top - t) * 1000.0f;
        return float(std::floor(thousandths) * 0.001);
    }
    return m_Water.m_Level;
}

// Must pick the same tile as GetHeight, or the short answer and the exact one could disagree.
// Without a grid GetHeight gives the water level itself, so the answer is true.
bool CTerrainGround::IsGroundAtOrAboveWater(float x, float y, float z) const
{
    // Walkers ask every tick, nearly always far above the water: a tile whose lowest corner
    // lies clearly above it answers without the ray (the height lies between the corners; a
    // ray that misses answers the water height itself). Near the water the exact height decides.
    constexpr float kMargin = 1.0f;
    if (!m_Vertices.empty()) {
        const float edgeX = float(m_Desc.m_DimX * m_Desc.m_SizeX);
        const float edgeZ = float(m_Desc.m_DimZ * m_Desc.m_SizeZ);
        const float cx = std::clamp(x, 0.0f, edgeX - 1.0f), cz = std::clamp(z, 0.0f, edgeZ - 1.0f);
        // std::clamp hands NaN through unchanged; it fails here and falls to GetHeight, which has
        // its own test before the casts.
        if (cx >= 0.0f && cx < edgeX && cz >= 0.0f && cz < edgeZ) {
            const int v = int(cz) / m_Desc.m_SizeZ * (m_Desc.m_DimX + 1) + int(cx) / m_Desc.m_SizeX;
            const int r = m_Desc.m_DimX + 1;
            const float lowest = std::min(std::min(m_Vertices[size_t(v)].m_Position.y, m_Vertices[size_t(v + 1)].m_Position.y),
                                          std::min(m_Vertices[size_t(v + r)].m_Position.y,
                                                   m_Vertices[size_t(v + r + 1)].m_Position.y));
            // With water at 10 a lowest corner at 11 answers at once, while one at 10.9 still
            // takes the ray.
            if (lowest >= m_Water.m_Level + kMargin)
                return true;
        }
    }
    return GetHeight(x, y, z) >= m_Water.m_Level;
}

// Divides by the tile size along x, so a height counts in cells like the simulation's positions:
// 192 world units on tiles of 128 are 1.5 cells. The index is not checked; GetHeightFixed limits
// it beforehand.
Fixed CTerrainGround::VertexHeightFixed(int index) const
{
    // One float division and an exact scaling: the same bits on every machine.
    return FloatToFixed(m_Vertices[size_t(index)].m_Position.y / float(m_Desc.m_SizeX));
}

// The simulation's counterpart of GetHeight: apart from the vertex heights it works in Fixed
// alone. Without a grid it gives 0, not the water level.
Fixed CTerrainGround::GetHeightFixed(const CPoint2D& position) const
{
    if (m_Vertices.empty())
        return 0;
    // One Fixed step inside the far edge. The whole part is then at most m_DimX - 1, so the
    // vertices to the right and in the next row exist.
    const Fixed maxX = WrapSub(IntToFixed(m_Desc.m_DimX), 1);
    const Fixed maxZ = WrapSub(IntToFixed(m_Desc.m_DimZ), 1);
    const Fixed px = std::clamp<Fixed>(position.m_x, 0, maxX);
    const Fixed pz = std::clamp<Fixed>(position.m_z, 0, maxZ);
    const int gx = FixedToInt(px);
    const int gz = FixedToInt(pz);
    const Fixed fx = WrapSub(px, IntToFixed(gx));
    const Fixed fz = WrapSub(pz, IntToFixed(gz));
    const int v = gx + gz * (m_Desc.m_DimX + 1);
    const int r = m_Desc.m_DimX + 1;
    const Fixed h00 = VertexHeightFixed(v);
    const Fixed h10 = VertexHeightFixed(v + 1);
    const Fixed h01 = VertexHeightFixed(v + r);
    const Fixed h11 = VertexHeightFixed(v + r + 1);
    // Not the plane of the triangle: the first fraction scales the whole bracket, so the
    // height may step across the diagonal from (x, z) to (x + 1, z + 1). Saved games and
    // peers depend on exactly these bits.
    if (fx < fz)
        return WrapAdd(h00, FixedMul(fz, WrapAdd(WrapSub(h01, h00), FixedMul(fx, WrapSub(h11, h01)))));
    // With h00 = 0, h10 = 2, h11 = 4 and both fractions 0.5 this gives 0.5 * (2 + 0.5 * 2) = 1.5,
    // where the plane would give 2.
    return WrapAdd(h00, FixedMul(fx, WrapAdd(WrapSub(h10, h00), FixedMul(fz, WrapSub(h11, h10)))));
}

// Hands out the raw bits of the float height, for callers that need it exactly. Coordinates off
// the map take the nearest edge vertex; without a grid bits stays untouched.
bool CTerrainGround::GetVertexHeight(int x, int z, int32_t& bits) const
{
    if (m_Vertices.empty())
        return false;
    // The upper limit is m_DimX itself, since there is one more vertex than tiles per side.
    x = std::clamp(x, 0, m_Desc.m_DimX);
    z = std::clamp(z, 0, m_Desc.m_DimZ);
    const float height = m_Vertices[size_t(VertexIndex(x, z))].m_Position.y;
    // Copies the bit pattern and converts nothing: a height of 1.0 arrives as 0x3F800000.
    std::memcpy(&bits, &height, sizeof(bits));
    return true;
}

float CTerrainGround::GetCellMinHeight(int x, int z) const
{
    // Also keeps the four indices below in range, as a tile inside the map has all its corners.
    if (!IsTileInMap(x, z))
        return m_Water.m_Level;
    const int v = VertexIndex(x, z), r = m_Desc.m_DimX + 1;
    return std::min({m_Vertices[size_t(v)].m_Position.y, m_Vertices[size_t(v + 1)].m_Position.y,
                     m_Vertices[size_t(v + r)].m_Position.y, m_Vertices[size_t(v + r + 1)].m_Position.y});
}

float CTerrainGround::GetCellMaxHeight(int x, int z) const
{
    // The same answer as in GetCellMinHeight, so lowest and highest agree off the map.
    if (!IsTileInMap(x, z))
        return m_Water.m_Level;
    const int v = VertexIndex(x, z), r = m_Desc.m_DimX + 1;
    return std::max({m_Vertices[size_t(v)].m_Position.y, m_Vertices[size_t(v + 1)].m_Position.y,
                     m_Vertices[size_t(v + r)].m_Position.y, m_Vertices[size_t(v + r + 1)].m_Position.y});
}

// Both borders are excluded: a point at exactly x = 0 is outside, and so is NaN, which fails the
// comparisons. The height plays no part.
bool CTerrainGround::IsInside(float x, float, float z) const
{
    return x > 0.0f && x < float(m_Desc.m_DimX * m_Desc.m_SizeX) && z > 0.0f &&
           z < float(m_Desc.m_DimZ * m_Desc.m_SizeZ);
}

// Gives the plain sum of the two triangle normals, (0, -2, 0) on flat ground, so a caller that
// needs unit length must normalise it. Off the map it is zero.
Vector3 CTerrainGround::GetTileNormalAt(const Vector3& position) const
{
    if (!IsInside(position.x, position.y, position.z))
        return Vector3();
    const STerrainTile* tile = GetTile(int(position.x) / m_Desc.m_SizeX, int(position.z) / m_Desc.m_SizeZ);
    if (!tile)
        return Vector3();
    Vector3 sum;
    return Vec3Add(sum, tile->m_Normal1, tile->m_Normal2);
}

// Blends the normals of the four tiles around the point, sampled half a tile away in each
// direction, so the result changes gradually from one tile centre to the next.
Vector3 CTerrainGround::GetSmoothNormal(const Vector3& position) const
{
    // Before a level is described the sizes are 0, and the divisions below would fail.
    if (m_Desc.m_SizeX <= 0 || m_Desc.m_SizeZ <= 0)
        return Vector3();
    const float sizeX = float(m_Desc.m_SizeX), sizeZ = float(m_Desc.m_SizeZ);
    const float c = sizeX / 2.0f, f = sizeZ / 2.0f;
    const float x = position.x, y = position.y, z = position.z;
    const Vector3 a = GetTileNormalAt(Vector3(x - c, y, z - f));
    const Vector3 b = GetTileNormalAt(Vector3(x + c, y, z - f));
    const Vector3 cc = GetTileNormalAt(Vector3(x - c, y, z + f));
    const Vector3 d = GetTileNormalAt(Vector3(x + c, y, z + f));
    const float cx = std::floor((x + c) / sizeX) * sizeX;
    const float cz = std::floor((z + f) / sizeZ) * sizeZ;
    // Weight of the samples on the higher x side, 0 at a tile centre. With tiles of 128 and x =
    // 100, cx is 128 and s = (100 - 64) / 128 = 0.28.
    const float s = (x - (cx - c)) / sizeX;
    const float t = (z - (cz - f)) / sizeZ;
    auto mix = [](const Vector3& p, const Vector3& q, float k) {
        return Vector3(p.x * (1.0f - k) + q.x * k, p.y * (1.0f - k) + q.y * k, p.z * (1.0f - k) + q.z * k);
    };
    // Samples off the map are zero and only shorten the blend, which normalising makes good; four
    // of them give the zero vector.
    return TerrainUnitOrZero(mix(mix(a, b, s), mix(cc, d, s), t));
}

// Measures the normal against straight down, because terrain normals point downwards: flat ground
// gives 0 for both angles.
Vector3 CTerrainGround::GetSlopeAngles(float x, float y, float z, float& angleX, float& angleZ) const
{
    const Vector3 n = GetSmoothNormal(Vector3(x, y, z));
    const float straightDown = std::atan2(-1.0f, 0.0f);
    angleX = std::atan2(n.y, n.z) - straightDown;
    angleZ = -(std::atan2(n.y, n.x) - straightDown);
    return n;
}

// The normal points downwards, so ground rising ahead gives a positive dot product, the sine of
// its slope: 30 degrees give 0.5 where the angle itself is 0.524 radians. Off the map the normal
// is zero and the yaw alone remains.
void CTerrainGround::AlignToTerrain(float x, float y, float z, float yaw, Matrix4& out) const
{
    const Vector3 n = GetSmoothNormal(Vector3(x, y, z));
    Quaternion heading, pitch;
    QuatFromAxisAngle(heading, yaw, Vector3(0.0f, 1.0f, 0.0f));
    Vector3 forward, right;
    Vec3Rotate(forward, Vector3(0.0f, 0.0f, 1.0f), heading);
    Vec3Rotate(right, Vector3(1.0f, 0.0f, 0.0f), heading);
    // The dot product itself serves as the pitch angle; there is no roll.
    QuatFromAxisAngle(pitch, Vec3Dot(n, forward), right);
    Quaternion turn = heading;
    turn *= pitch;
    Matrix4 rotation, translation;
    QuatToMatrix(rotation, turn);
    Mat4Translation(translation, x, y, z);
    Mat4Multiply(out, translation, rotation);
}

// Here a missing vertex gives 0, not the water level as in GetHeight.
float CTerrainGround::GetVertexHeight(int32_t x, int32_t z) const
{
    const STerrainVertex* vertex = GetVertex(x, z);
    return vertex ? vertex->m_Position.y : 0.0f;
}

// Needs both records, since the vertex grid reaches one row and one column further than the tiles.
// On false, out is left unchanged.
bool CTerrainGround::GetCellGround(int32_t x, int32_t z, STerrainCellGround& out) const
{
    const STerrainVertex* vertex = GetVertex(x, z);
    const STerrainTile* tile = GetTile(x, z);
    if (!vertex || !tile)
        return false;
    out.m_VertexHeight = vertex->m_Position.y;
    out.m_NormalY1 = tile->m_Normal1.y;
    out.m_NormalY2 = tile->m_Normal2.y;
    out.m_TextureGUID = tile->m_TextureGUID;
    return true;
}
