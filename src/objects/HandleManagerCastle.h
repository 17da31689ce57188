#pragma once
// CHandleManagerCastle: the players' castle lots, the pattern engine of their walls and towers,
// the castle tools the planning commands reach (the game's wall line tools, or the world map's
// while it sets its own) and the local player's castle build mode with the cell under its wall
// tool.
//
// Threads: game thread only.
#include "core/Fixed.h"
#include "core/RecordForms.h"
#include "world/CastleLots.h"
#include "world/CastleTools.h"
#include "world/PatternEngine.h"

#include <cstdint>
#include <memory>
#include <string>

class CHandle;
class CHandleManager;
struct CPattern;
struct SLevelPatternRecord;

class CHandleManagerCastle {
public:
    explicit CHandleManagerCastle(CHandleManager& manager);
    ~CHandleManagerCastle();
    CHandleManagerCastle(const CHandleManagerCastle&) = delete;
    CHandleManagerCastle& operator=(const CHandleManagerCastle&) = delete;

    CCastleLots& Lots() { return m_Lots; }
    const CCastleLots& Lots() const { return m_Lots; }
    CPatternEngine& PatternEngine() { return m_PatternEngine; }
    // Null restores the game's own tools.
    void SetTools(ICastleTools* tools);
    ICastleTools& Tools() const { return *m_Tools; }

    // Whether an enemy siege engine of the player stands within 3 cells of a map position.
    bool IsEnemySiegeEngineNear(int32_t list, Fixed cellX, Fixed cellZ) const;
    // Once per game: every active player's lot from the level's "buildinglot<colour><nn>"
    // areas. A new game calls it at its start; a loaded one keeps the saved lots.
    void InitPlanners();
    // The slot's lot as the union of its areas, shrunk to whole castle cells; false without an
    // area.
    bool SetupLot(int32_t slot);
    // One [PATTERN] entry of the level file: the tile file's pattern, placed on the lot of its
    // colour, stands finished with its wall object. False when nothing could be placed (no
    // file, no lot of that colour, a position outside the lot, no object type).
    bool CreateLevelPattern(const SLevelPatternRecord& record, const std::string& fileName);
    // The object of the pattern's tower record tid: of the GUID and player, where the record
    // places it, standing on the pattern and entered into the height map. Null when the record
    // or the object cannot be made.
    CHandle* CreateTowerObject(CPattern& pattern, int32_t tid, GUID guid, int32_t player, uint32_t flags);
    // The n-th (from 0) lot slot of the player, scanning from the player's own slot; -1 none.
    int32_t FindNthPlayerSlot(int32_t player, int32_t n) const;
    // The local player's build mode on one of its lots (this machine only): the fog display
    // shows the lot, the toolbar its pattern section, and the view moves to the lot.
    void SetBuildMode(int32_t slot, bool on);
    // The wall tool under the pointer: the world point (x, z) moves to the centre of the castle
    // cell under it; true when the line tool may take that cell.
    bool TrackTool(int32_t slot, int32_t& x, int32_t& z, int32_t type);
    // The castle cell under the pointer while the build mode runs; false without one.
    bool GetToolCell(int32_t& row, int32_t& column) const;

private:
    // The level pattern's tower (its slot of the record's tower type nearest to the pattern's
    // middle) and the tower's object.
    void CreateLevelTower(const SLevelPatternRecord& record, CPattern& pattern);

    CHandleManager& m_Manager;
    CCastleLots m_Lots;
    CPatternEngine m_PatternEngine;
    std::unique_ptr<ICastleTools> m_WallLineTools;
    IntXY m_ToolCell{-1, -1};
    ICastleTools* m_Tools = nullptr;
};
