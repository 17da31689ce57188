#pragma once
// The castle planner of a building lot: its castle cells of 3 x 3 map cells, the map cells
// marked blocked in its plan and the castle cells that hold a planned wall, with the state of
// the wall line tool that is saved with the game. Castle row 0 lies at the highest z of the lot
// and rows grow towards smaller z.
//
// The lot's cells live in m_Matrix: a cell's "val" holds the planned-wall bit and its "grid"
// the blocked marks of its nine map cells. The lot's rectangle of map cells is m_BuildingArea
// (right and bottom exclusive), so a loaded planner knows where its lot lies.
#include "core/RecordForms.h"
#include "world/PatternMatrix.h"
#include "world/PatternRecords.h"

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

inline constexpr int32_t CASTLE_CELL_SIDE = 3;
inline constexpr int32_t PLANNER_PATTERN_SLOTS = 9;

struct CPattern;
class CPatternEngine;
class CTextArchive;

class CCastlePlanner {
public:
    using ClickList = std::list<IntXY>;

    // An empty planner of a nation (a savegame fills it).
    explicit CCastlePlanner(int32_t nation = 0);
    CCastlePlanner(int32_t originX, int32_t originZ, int32_t rows, int32_t columns);

    int32_t GetRows() const { return m_Matrix.GetRows(); }
    int32_t GetColumns() const { return m_Matrix.GetColumns(); }
    bool IsValidCell(int32_t row, int32_t column) const;
    // Castle cell of a map cell by the floor rule (also for cells beside the lot).
    void MapCellToCastleCell(int32_t x, int32_t z, int32_t& row, int32_t& column) const;
    // Blocked marks of map cells inside the lot (fine row oz - z - 1, fine column x - ox).
    void MarkMapCell(int32_t x, int32_t z, bool blocked);
    bool IsMapCellMarked(int32_t x, int32_t z) const;
    // A planned wall occupies its whole castle cell.
    void SetPlanned(int32_t row, int32_t column, bool planned);
    bool IsPlanned(int32_t row, int32_t column) const;
    // A planned wall whose pieces have been laid out as building sites.
    void SetBuilt(int32_t row, int32_t column, bool built);
    bool IsBuilt(int32_t row, int32_t column) const;
    // The planned wall's cell holds a gate in place of its middle pieces.
    void SetGate(int32_t row, int32_t column, bool gate);
    bool IsGate(int32_t row, int32_t column) const;
    bool IsMapCellUsed(int32_t x, int32_t z) const;
    // Drops every planned wall; returns how many there were.
    int32_t ClearPlanned();
    int32_t CountPlanned() const;

    // The current click list: null, or one of m_ClickLists.
    ClickList* GetCurrentClickList() const { return m_CurrentClickList; }
    void SetCurrentClickList(int32_t index);
    int32_t GetNation() const { return m_Nation; }
    void SetNation(int32_t nation) { m_Nation = nation; }

    // Templates: one registered pattern per piece kind, loaded from the nation's tile files
    // (row and column -4). False when nine are there, the nation is not the planner's, or a
    // template of the file's kind exists (the pattern just loaded is deleted again).
    // TODO: the planner keeps no engine of its own yet; its callers pass the game's.
    bool AddTemplate(CPatternEngine& engine, int32_t guid, int32_t nation, const std::string& fileName);
    // The first template whose pattern exists and is of the kind; null when none.
    const PlannerPatternSlot* FindTemplate(const CPatternEngine& engine, int32_t kind) const;
    CPattern* FindTemplatePattern(const CPatternEngine& engine, int32_t kind) const;
    void ClearTemplates(CPatternEngine& engine);
    int32_t GetTemplateCount() const { return m_NumPatterns; }
    // The lot's map cells, right and bottom exclusive.
    const RectRecord& GetBuildingArea() const { return m_BuildingArea; }

private:
    friend bool SerializeRecord(CTextArchive& archive, std::unique_ptr<CCastlePlanner>& planner, int flags);
    // Tests set up a planner's saved state through this probe (tests/support/CastlePlannerProbe.h).
    friend struct CCastlePlannerProbe;

    // Saved members (names as in the savegame).
    int32_t m_Nation = 0;
    std::vector<std::unique_ptr<ClickList>> m_ClickLists;
    int32_t m_NumPatterns = 0;
    PlannerPatternSlot m_Patterns[PLANNER_PATTERN_SLOTS];
    float m_Height0 = 0.0f;
    float m_Height1 = 0.0f;
    float m_Height2 = 0.0f;
    FloatXY m_StartPos;
    CPatternMatrix m_Matrix;
    CPatternMatrix m_TmpMatrix;
    CPatternMatrix m_LineErrMatrix;
    CPatternMatrix m_BackupMatrix;
    int32_t m_LineState = 0;
    std::list<PlannerClick> m_PositionList;
    int32_t m_curClick = 0;
    int32_t m_FirstPattern = 0;
    IntXY m_FirstPatternPos;
    RectRecord m_BuildingArea;
    int32_t m_upgrade = 0;

    void SetCellBits(int32_t row, int32_t column, uint32_t bits, bool on);
    bool HasCellBits(int32_t row, int32_t column, uint32_t bits) const;
    PatternMatrixCell* FineCell(int32_t x, int32_t z, int32_t& bit) const;

    ClickList* m_CurrentClickList = nullptr;
};

// "m_LineTool" entries. In a checksum dump only "m_Nation", "m_BackupMatrix" and
// "m_BuildingArea"; otherwise "m_Nation" first (a load makes the planner) and the rest. A null
// planner writes nothing and an empty element reads back as none.
bool SerializeRecord(CTextArchive& archive, std::unique_ptr<CCastlePlanner>& planner, int flags);
