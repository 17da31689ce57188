#pragma once
// A placed pattern: one wall cell of a castle built from a tile definition, with the state of
// its pieces, its neighbours in the four castle cells around it and the tower standing on it.
// The pattern engine keeps it under its PID; a pattern going deletes its tower.
#include "engine/maths/Matrix4.h"
#include "engine/maths/Vector3.h"
#include "world/PatternRecords.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class CPatternDef;
class CPatternEngine;
class CPatternObject;
class CTextArchive;
struct CPatternEntrance;

// Sides of m_Neighbours: the castle cell at column - 1, row - 1, column + 1, row + 1.
enum PatternSide : int32_t { PATTERN_LEFT = 0, PATTERN_UP = 1, PATTERN_RIGHT = 2, PATTERN_DOWN = 3 };

struct CPattern {
    // Pieces a tile definition can hold; more in a savegame is damage.
    static constexpr int32_t SUBTILES_MAX = 256;
    static constexpr int32_t NEIGHBOUR_COUNT = 4;

    CPattern(CPatternEngine* engine, const CPatternDef* def);
    ~CPattern();
    CPattern(const CPattern&) = delete;
    CPattern& operator=(const CPattern&) = delete;
    const CPatternDef* GetDef() const { return m_Def; }

    // One state per piece of the definition.
    void BuildPieceStates();
    // Sizes the piece states to a saved count; false for a count outside 0..SUBTILES_MAX.
    bool SetNumSubTiles(int32_t count);
    // Null outside the pieces.
    PatternSubTileState* GetPieceState(int32_t i);
    const CPatternObject* GetPieceObject(int32_t i) const;
    // The definition piece i shows: its demolition variant, else its upgrade variant, else its own.
    const CPatternObjectDef* GetPieceObjectDef(int32_t i) const;
    // Every piece shows upgrade variant n of its own object when it has one; -1 clears.
    void SetUpgradeStage(int32_t stage);
    int32_t GetUpgradeStage() const;
    void SetPieceDemolitionStage(int32_t i, int32_t stage);
    int32_t GetPieceDemolitionStage(int32_t i) const;
    int32_t GetPieceDemolitionStageCount(int32_t i) const;

    void SetTransform(const Vector3& position, const Vector3& rotation);
    // Adds the angles, then snaps the turn about y to a whole quarter turn (-3..3 of them).
    void Rotate(const Vector3& angles);

    // Pattern-space centre of a cell of the definition's footprint grid.
    Vector3 GetCellCentre(int32_t row, int32_t column) const;
    // The footprint cell whose 128-unit square holds the pattern-space point (edges included).
    bool FindDefCell(const Vector3& point, int32_t& row, int32_t& column) const;
    // Whether the footprint cell, turned with the pattern, stays passable.
    bool IsCellPassable(int32_t row, int32_t column) const;
    const Matrix4& GetWorldMatrix() const { return m_World; }

    int32_t GetNeighbourPID(int32_t side) const;
    // The pattern under the PID gets this one on the opposite side.
    void SetNeighbour(int32_t side, int32_t pid);

    CPatternEntrance* GetTowerPattern() const;
    // A tower on slot index of the tower type, with the entrance asked for (-1 none): its new
    // TID, 0 for a type other than 0 and 1 or a slot the definition lacks.
    int32_t CreateTower(int32_t slot, int32_t type, int32_t entrance);
    bool RemoveTower();

    int32_t m_PID = 0;
    int32_t m_col = -1;
    int32_t m_row = -1;
    Vector3 m_Rot;
    Vector3 m_Pos;
    int32_t m_GUID = -1;
    int32_t m_HID = 0;
    int32_t m_Nation = -1;
    int32_t m_TID = 0; // 0: no tower
    int32_t m_nTower = -1;
    int32_t m_NumSubTiles = 0;
    std::map<int32_t, int32_t> m_ObjectPosData;
    int32_t m_Neighbours[NEIGHBOUR_COUNT] = {};

private:
    const CPatternObjectDef* OwnDef(int32_t i) const;

    CPatternEngine* m_Engine;
    const CPatternDef* m_Def;
    Matrix4 m_World;
    std::vector<PatternSubTileState> m_SubTiles;
};

// "m_AllPatterns" entries: "PatternFileName" first (a load makes the pattern from that
// definition through the pattern engine of the archive's context), then the placement, the
// tower link and "SubTileInfo%d" per piece. A null pattern writes nothing.
bool SerializeRecord(CTextArchive& archive, std::unique_ptr<CPattern>& pattern, int flags);
