#pragma once
// A placed pattern: one wall cell of a castle built from a tile definition, with the state of
// its pieces, its neighbours and the tower standing on it. The pattern engine keeps it under
// its PID.
#include "engine/maths/Vector3.h"
#include "world/PatternRecords.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class CPatternDef;
class CTextArchive;

struct CPattern {
    // Pieces a tile definition can hold; more in a savegame is damage.
    static constexpr int32_t SUBTILES_MAX = 256;
    static constexpr int32_t NEIGHBOUR_COUNT = 4;

    explicit CPattern(const CPatternDef* def) : m_Def(def) {}
    const CPatternDef* GetDef() const { return m_Def; }

    // Sizes the piece states to m_NumSubTiles; false for a count outside 0..SUBTILES_MAX.
    bool SetNumSubTiles(int32_t count);
    PatternSubTileState* GetSubTile(int32_t i);
    // Every piece shows the upgrade stage.
    void SetUpgradeStage(int32_t stage);

    int32_t m_PID = 0;
    int32_t m_col = 0;
    int32_t m_row = 0;
    Vector3 m_Rot;
    Vector3 m_Pos;
    int32_t m_GUID = 0;
    int32_t m_HID = 0;
    int32_t m_Nation = 0;
    int32_t m_TID = 0; // 0: no tower
    int32_t m_nTower = 0;
    int32_t m_NumSubTiles = 0;
    std::map<int32_t, int32_t> m_ObjectPosData;
    int32_t m_Neighbours[NEIGHBOUR_COUNT] = {};

private:
    const CPatternDef* m_Def;
    std::vector<PatternSubTileState> m_SubTiles;
};

// "m_AllPatterns" entries: "PatternFileName" first (a load makes the pattern from that
// definition through the pattern engine of the archive's context), then the placement, the
// tower link and "SubTileInfo%d" per piece. A null pattern writes nothing.
bool SerializeRecord(CTextArchive& archive, std::unique_ptr<CPattern>& pattern, int flags);
