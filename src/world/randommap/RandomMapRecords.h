#pragma once
// The records a random-map script fills, and the limits its reader holds them to. Scripts are
// outside input: every count and value below is checked where it is read, and a script that
// asks for more is refused with a log line rather than generated slowly or out of bounds.
#include <cstdint>
#include <string>
#include <vector>

namespace RandomMapLimits {
inline constexpr int kMinMapSize = 16;
inline constexpr int kMaxMapSize = 512;
inline constexpr int kMaxPlayers = 8;
inline constexpr int kMaxIncludeDepth = 8;
// Lines read over the whole interpretation, includes counted: a cycle of includes ends here
// at the latest.
inline constexpr int kMaxLines = 200000;
inline constexpr int kMaxNameLength = 255;
inline constexpr int kMaxRecords = 256;  // per kind: textures, object types, areas, placements
inline constexpr int kMaxGuids = 64;     // per texture or object type
inline constexpr int kMaxConstants = 1024;
inline constexpr int kMaxDefines = 1024;
inline constexpr int kMaxSmoothFactor = 64;
inline constexpr int kMaxBuildinglotSize = 64;
// Area ids share the marking buffer's byte with "free" (0) and "outside" (255).
inline constexpr int kMaxAreaId = 254;
inline constexpr int kMaxAvoid = 16;       // AvoidOther, AvoidRoughness: a square of (2e + 1)^2 per test
inline constexpr int kMaxRadius = 64;      // connection radius
inline constexpr int kMaxCells = 1 << 20;  // numTiles, minSize, distances, group radius
inline constexpr int kMaxClumps = 4096;
inline constexpr int kMaxSlots = 16384;    // objects of one placement: number x groups (x players)
// Over the whole script: every slot may take 101 attempts, every clump 101 centres.
inline constexpr int kMaxTotalSlots = 65536;
inline constexpr int kMaxTotalClumps = 16384;
} // namespace RandomMapLimits

struct RandomMapLight {
    float x = 0.0f, y = 1.0f, z = 0.0f;
    uint32_t color = 0xFFFFFF;  // red in bits 0-7
    int32_t intensity = 100;
};

struct RandomMapShadowLight {
    float x = 0.0f, y = 3.0f, z = 4.0f;
    int32_t intensity = 40;
};

struct RandomMapFog {
    uint32_t color = 0xDCC8B4;
    float start = 6000.0f;
    float end = 14000.0f;
};

struct RandomMapWater {
    float level = 0.0f;
    int32_t useTexture = 0;
    uint32_t baseTextureGuid = 0;
    uint32_t refractionTextureGuid = 0;
    int32_t tiling = 1;
    int32_t maxDepth = 100;
    int32_t minAlpha = 0;
    int32_t maxAlpha = 255;
};

struct RandomMapTexture {
    int32_t m_Id = 0;
    std::string m_Name;
    float m_Height = 0.0f;
    std::vector<uint32_t> m_Guids;
};

struct RandomMapObjectType {
    std::string m_Name;
    std::vector<uint32_t> m_Guids;
};

struct GrowthPoint {
    int32_t x = 0, y = 0;
    int32_t m_Direction = 0;
    int32_t m_Tries = 0;
};

// The cells an area can still grow from, in the order they were claimed. Growth picks a point
// by its position in that order and drops points from anywhere: an order-statistics tree keeps
// both at log n on the largest map, where a plain list would move its tail at every drop.
class CGrowthFrontier {
public:
    void Reset(int32_t capacity);
    void Clear();
    bool Empty() const { return m_Size == 0; }
    int32_t Size() const { return m_Size; }
    // False when the capacity is used up (each cell is claimed once per area, so it never is).
    bool Append(const GrowthPoint& point);
    // The point at position k of the order (0 <= k < Size()).
    int32_t SlotAt(int32_t k) const;
    GrowthPoint& Slot(int32_t slot) { return m_Points[static_cast<size_t>(slot)]; }
    void Remove(int32_t slot);

private:
    void Add(int32_t slot, int32_t delta);

    std::vector<GrowthPoint> m_Points;
    std::vector<int32_t> m_Tree;  // Fenwick tree over the live flags of m_Points
    int32_t m_Size = 0;
    int32_t m_Top = 1;            // highest power of two within the capacity
};

struct RandomMapArea {
    std::string m_Replace;
    std::string m_Texture;
    std::string m_PutOnto;
    int32_t m_MinX = 0, m_MaxY = 0, m_MaxX = 0, m_MinY = 0;
    int32_t m_Id = 0;
    int32_t m_MinSize = 0;
    int32_t m_NumTiles = 0;
    int32_t m_Percent = 0;
    int32_t m_BorderRoughness = 0;
    int32_t m_AvoidRoughness = 0;
    int32_t m_NumClumps = 1;
    int32_t m_AvoidOther = 0;
    int32_t m_Placed = 0;
    bool m_AvoidPlayerAreas = false;
    bool m_ScaleToPlayers = false;
    bool m_ScaleToMapSize = false;
    bool m_ScaleClumpsToMapSize = false;
    bool m_SharePlayerLands = false;
    int32_t m_CentreX = 0, m_CentreY = 0;
    CGrowthFrontier m_Frontier;
    int32_t m_Current = -1;  // slot of the point to grow from next, -1 for none
};

struct RandomMapPlacement {
    std::string m_ObjectName;
    int32_t m_Number = 1;
    int32_t m_NumGroups = 1;
    int32_t m_MaxGroupRadius = 0;
    int32_t m_MinGroupDistance = 0;
    int32_t m_MinDistToPlayers = 0;
    int32_t m_MaxDistToPlayers = 0;
    bool m_Fill = false;
    bool m_ForAllPlayers = false;
    bool m_IsPlayer = false;
    bool m_PutOnFlat = false;
    bool m_ScaleToPlayers = false;
    bool m_ScaleToMapSize = false;
    bool m_ScaleGroupsToMapSize = false;
    bool m_NoGrid = false;
    bool m_AvoidPlayerAreas = false;
    int32_t m_AvoidOther = 0;
    std::string m_PutOnto;
    std::string m_GroundTexture;
};

struct RandomMapConnection {
    std::string m_Texture;
    std::string m_PutOnto;
    int32_t m_Radius = 0;
};

// A building lot named for its player, in cells, corners inclusive.
struct RandomMapBuildingLot {
    std::string name;
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};
