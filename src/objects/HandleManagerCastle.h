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
    const CPatternEngine& PatternEngine() const { return m_PatternEngine; }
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

    // The level script hands the slot's lot to the player: its main building goes over at once
    // (as the player's nation's type, or to the neutral list when the player has one), the lot
    // and its walls at the next tick; the other buildings keep their owner. Nothing unless both
    // the slot and the player have a lot.
    void TransferLot(int32_t slot, int32_t player);
    // A captured building hands the lot under the map cell to its capturer at the next tick;
    // the old owner's buildings on and around the lot go, its headquarters excepted.
    void AssimilateLotAt(int32_t x, int32_t z, int32_t player);
    // Carries out the hand-overs marked since the last tick (the later mark of a slot wins).
    void ProcessLotHandOver();

    // The computer players' castle templates (HandleManagerCastleTemplates.cpp). Orientations
    // 0..3 turn a template by quarter turns; 1 and 3 swap its width and height.
    // The first template, from the start index on, that fits the slot's lot in the orientation:
    // its index, its frame (left, top, right, bottom map cells) and where the lot's main
    // building stands or belongs. False without a lot, a template or one that fits.
    struct TemplateChoice {
        int32_t index = -1;
        int32_t left = 0, top = 0, right = 0, bottom = 0;
        int32_t referenceX = 0, referenceZ = 0;
    };
    bool ChooseCastleTemplate(int32_t slot, int32_t orientation, uint32_t start, TemplateChoice& out) const;
    // Lays the template out on the lot as a plan the build command builds: every pattern whose
    // cell the lot has free and whose ground it leaves passable; the lot around the template is
    // closed to buildings. False without a lot or template.
    bool PlaceCastleTemplate(int32_t slot, int32_t index, int32_t orientation);
    // The n-th (from 0) pattern of the template with the tower type, as laid out: the tower's
    // GUID for the lot's nation, the PID standing in its cell (0 none) and its entrance index.
    bool GetTemplatePatternInfo(int32_t slot, int32_t index, int32_t orientation, int32_t n, int32_t towerType,
                                GUID& towerGuid, int32_t& pid, int32_t& entrance) const;
    // Sets or clears the building grid under the pattern's ground that it does not leave free.
    void MarkPatternCells(int32_t slot, const CPattern& pattern, bool set, bool wholeCells);

private:
    // The frame's left column and bottom row on the slot's lot; whether the lot's main building
    // anchors it (its map cell in bx, bz).
    bool TemplateAnchor(int32_t slot, int32_t index, int32_t orientation, int32_t& left, int32_t& bottom, int32_t& bx,
                        int32_t& bz) const;
    // The player's nation as its records give it (0 without a record).
    int32_t CastleNationOf(int32_t player) const;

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
