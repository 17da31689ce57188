/*
 * Splits a square of tiles into nested nodes, each with a box and sphere around its ground and
 * water, and sorts them against a frustum. Build fills the node array from the vertex heights;
 * each UpdateVisibility walks it from the root, settling a whole subtree where a node is fully
 * outside or inside and descending only where it is cut. The pass writes the tile flags and both
 * visible lists together. The bounds are copies, so new heights or a new water level count only
 * after another Build.
 */
#include "render/terrain/TerrainQuadtree.h"

#include <algorithm>

#include "engine/maths/GeometricTests.h"
#include "render/terrain/Terrain.h"

void STerrainQuadNode::GetCorners(Vector3 out[8]) const
{
    BoxCornersFromMinMax(m_Min, m_Max, out);
}

void CTerrainQuadtree::Build(const CTerrain& terrain, int x, int z, int size, int leafSize)
{
    m_Nodes.clear();
    m_VisibleNodes.clear();
    m_VisibleChunkNodes.clear();
    m_RootSize = size;
    m_ChunkSize = terrain.GetChunkSize();
    // Everything is already emptied here, so a refused build leaves IsEmpty true and
    // UpdateVisibility with nothing to walk.
    if (size < leafSize || leafSize < 1 || !terrain.HasGrid())
        return;
    m_Nodes.emplace_back();
    BuildNode(terrain, 0, x, z, size, leafSize);
}

void CTerrainQuadtree::BuildNode(const CTerrain& terrain, int index, int x, int z, int size, int leafSize)
{
    float lowest = terrain.GetVertex(x, z)->m_Position.y;
    float highest = lowest;
    // A node of n tiles has n + 1 vertices a side, hence <=; neighbours both read the row they
    // share.
    for (int vz = z; vz <= z + size; ++vz) {
        for (int vx = x; vx <= x + size; ++vx) {
            const float y = terrain.GetVertex(vx, vz)->m_Position.y;
            lowest = std::min(lowest, y);
            highest = std::max(highest, y);
        }
    }
    // The water surface is drawn over the node too.
    highest = std::max(highest, terrain.GetWaterLevel());

    STerrainQuadNode& node = m_Nodes[size_t(index)];
    node.m_X = x;
    node.m_Z = z;
    node.m_Size = size;
    // Halving has to land exactly on leafSize to end the recursion: 64 with leaves of 8 goes 64,
    // 32, 16, 8.
    node.m_IsLeaf = size == leafSize;
    // Row by row: with a root of 128 and chunks of 32, the node at x = 64, z = 32 gets 4 * 1 + 2 =
    // 6.
    if (size == m_ChunkSize)
        node.m_ChunkIndex = (m_RootSize / size) * (z / size) + x / size;
    node.m_MinHeight = lowest;
    node.m_MaxHeight = highest;
    const float sizeX = float(terrain.GetSizeX()), sizeZ = float(terrain.GetSizeZ());
    node.m_Min = Vector3(float(x) * sizeX, lowest, float(z) * sizeZ);
    node.m_Max = Vector3(float(x + size) * sizeX, highest, float(z + size) * sizeZ);
    node.m_Center = Vector3((node.m_Min.x + node.m_Max.x) / 2.0f, (node.m_Min.y + node.m_Max.y) / 2.0f,
                            (node.m_Min.z + node.m_Max.z) / 2.0f);
    Vector3 diff;
    node.m_Radius = Vec3Length(Vec3Subtract(diff, node.m_Center, node.m_Min));
    if (node.m_IsLeaf)
        return;

    const int h = size / 2;
    // All four children are appended before any of them recurses, which keeps them consecutive:
    // the root's are 1 to 4, and those of node 1 follow as 5 to 8.
    const int first = int(m_Nodes.size());
    node.m_FirstChild = first;
    // Resizing moves the nodes: from here on only indices.
    m_Nodes.resize(m_Nodes.size() + 4);
    const int offsets[4][2] = {{0, 0}, {h, 0}, {0, h}, {h, h}};
    for (int c = 0; c < 4; ++c)
        BuildNode(terrain, first + c, x + offsets[c][0], z + offsets[c][1], h, leafSize);
}

void CTerrainQuadtree::UpdateVisibility(CTerrain& terrain, const ITerrainFrustum& frustum)
{
    m_VisibleNodes.clear();
    m_VisibleChunkNodes.clear();
    if (!m_Nodes.empty())
        Classify(terrain, frustum, 0);
}

void CTerrainQuadtree::SetTilesVisible(CTerrain& terrain, const STerrainQuadNode& node, uint8_t visible)
{
    for (int z = node.m_Z; z < node.m_Z + node.m_Size; ++z)
        for (int x = node.m_X; x < node.m_X + node.m_Size; ++x)
            if (STerrainTile* tile = terrain.GetTile(x, z))
                tile->m_IsVisible = visible;
}

// Runs below a node that is fully inside, so it needs no more frustum tests. A start node smaller
// than a chunk adds nothing; Classify has listed its chunk on the way down.
void CTerrainQuadtree::CollectChunks(int index)
{
    const STerrainQuadNode& node = m_Nodes[size_t(index)];
    if (node.m_Size == m_ChunkSize)
        m_VisibleChunkNodes.push_back(index);
    if (node.m_IsLeaf || node.m_Size < m_ChunkSize)
        return;
    for (int c = 0; c < 4; ++c)
        CollectChunks(node.m_FirstChild + c);
}

void CTerrainQuadtree::Classify(CTerrain& terrain, const ITerrainFrustum& frustum, int index)
{
    STerrainQuadNode& node = m_Nodes[size_t(index)];
    int visibility = frustum.SphereInFrustum(node.m_Center.x, node.m_Center.y, node.m_Center.z, node.m_Radius);
    // The box fits tighter than the sphere, so it is asked only when the sphere leaves the answer
    // open.
    if (visibility == FRUSTUM_INTERSECTING) {
        Vector3 corners[8];
        node.GetCorners(corners);
        visibility = frustum.BoxInFrustum(corners);
    }
    // A cut leaf has no children to refine it and counts as wholly visible.
    if (visibility == FRUSTUM_INTERSECTING && node.m_IsLeaf)
        visibility = FRUSTUM_INSIDE;
    // Nodes below a settled one are not visited and keep the class of an earlier pass.
    node.m_Visibility = uint8_t(visibility);

    if (visibility == FRUSTUM_OUTSIDE) {
        SetTilesVisible(terrain, node, 0);
        return;
    }
    if (visibility == FRUSTUM_INSIDE) {
        SetTilesVisible(terrain, node, 1);
        CollectChunks(index);
        m_VisibleNodes.push_back(index);
        return;
    }
    if (node.m_Size == m_ChunkSize)
        m_VisibleChunkNodes.push_back(index);
    for (int c = 0; c < 4; ++c)
        Classify(terrain, frustum, node.m_FirstChild + c);
}
