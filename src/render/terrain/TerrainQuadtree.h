#pragma once
// The quadtree over the terrain's tiles: which tiles and chunks the camera saw when it last
// moved. The drawing passes walk its visible lists, and picking (CTerrain::IntersectSegment)
// searches only what they hold, so a ray can only hit ground that was on screen.
//
// Nodes live in one array; children of a node are four consecutive entries, in the order
// (x, z), (x + h, z), (x, z + h), (x + h, z + h). A side that is not a power of two leaves the
// tiles beyond the halved sizes outside every node, as the chunk layout does.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/maths/Vector3.h"

class CTerrain;
class ITerrainFrustum;

struct STerrainQuadNode {
    bool m_IsLeaf = false;
    uint8_t m_Visibility = 0;  // FRUSTUM_* of the last pass
    int32_t m_X = 0;           // first tile
    int32_t m_Z = 0;
    int32_t m_Size = 0;        // tiles per side
    int32_t m_ChunkIndex = -1; // only for nodes of CHUNK_SIZE tiles
    float m_MinHeight = 0.0f;
    float m_MaxHeight = 0.0f;  // at least the water level
    Vector3 m_Center;          // bounding sphere
    float m_Radius = 0.0f;
    Vector3 m_Min;             // bounding box
    Vector3 m_Max;
    int32_t m_FirstChild = -1; // index of the first of four children; -1 for a leaf

    void GetCorners(Vector3 out[8]) const;
};

class CTerrainQuadtree {
public:
    // Builds over the tiles [x, x + size) x [z, z + size) of the terrain's current grid.
    void Build(const CTerrain& terrain, int x, int z, int size, int leafSize);
    // Classifies the nodes against the frustum, refills both visible lists and writes the
    // tiles' visible flags.
    void UpdateVisibility(CTerrain& terrain, const ITerrainFrustum& frustum);

    bool IsEmpty() const { return m_Nodes.empty(); }
    const STerrainQuadNode& Node(int index) const { return m_Nodes[size_t(index)]; }
    // Indices into the node array, in the order the pass found them.
    const std::vector<int32_t>& VisibleNodes() const { return m_VisibleNodes; }
    const std::vector<int32_t>& VisibleChunkNodes() const { return m_VisibleChunkNodes; }
    int RootSize() const { return m_RootSize; }

private:
    void BuildNode(const CTerrain& terrain, int index, int x, int z, int size, int leafSize);
    void Classify(CTerrain& terrain, const ITerrainFrustum& frustum, int index);
    void CollectChunks(int index);
    void SetTilesVisible(CTerrain& terrain, const STerrainQuadNode& node, uint8_t visible);

    std::vector<STerrainQuadNode> m_Nodes;
    std::vector<int32_t> m_VisibleNodes;
    std::vector<int32_t> m_VisibleChunkNodes;
    int m_RootSize = 0;
    int m_ChunkSize = 0;
};
