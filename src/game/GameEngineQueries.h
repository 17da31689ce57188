#pragma once
// CGameEngineQueries: the game's random numbers and its simple rule queries (GameRandom.cpp,
// GameEngineQueries.cpp). NextRandom walks a fixed table of 1000 numbers; its position is game
// state, and it is the simulation's only source of chance: presentation code must not call it.
//
// Threads: main thread only.
#include "game/GameEngineTypes.h"
#include "core/Fixed.h"
#include "objects/HID.h"

#include <array>

struct CPoint3D;

class CGameEngineQueries : public CGameEnginePart<CGameEngineQueries> {
    friend class CGameEngine;
    friend struct CGameEngineProbe;
    friend class CGameEngineCamera;
    friend class CGameEngineClock;
    friend class CGameEngineCountDowns;
    friend class CGameEngineDebugDisplays;
    friend class CGameEngineDialog;
    friend class CGameEngineFrameState;
    friend class CGameEngineKIServices;
    friend class CGameEngineLevel;
    friend class CGameEngineLighting;
    friend class CGameEngineMarkers;
    friend class CGameEngineQuests;
    friend class CGameEngineTextHooks;
    friend class CGameEngineUnits;

public:
    // ---- random numbers and simple queries (GameRandom.cpp, GameEngineQueries.cpp) ----
    int32_t NextRandom();
    int32_t GetRandomIndex() const { return m_RandomIndex; }
    // The 1000 entries of the game's sequence.
    static const std::array<uint16_t, GAME_RANDOM_TABLE_SIZE>& GetRandomTable();
    int32_t GetDifficultyLevel() const { return m_DifficultyLevel; }
    void SetDifficultyLevel(int32_t level) { m_DifficultyLevel = level; }
    int32_t GetMaxLivingSpace() const { return m_MaxLivingSpace; }
    void SetMaxLivingSpace(int32_t cap) { m_MaxLivingSpace = cap; }
    // Percentage of the map under water (whole percent).
    int32_t GetWaterPart() const;
    void SetWaterCellCounts(int32_t waterCells, int32_t cells);
    GUID GetNationGuid(int32_t player, GUID base) const;
    // The value's fill 0..100; 0 for an HID that names no object.
    int32_t GetHandleValue(HID hid, int32_t valueId) const;
    Fixed GetTerrainHeightAt(const CPoint3D& point) const;
    // How much faster map signals' rings grow on a wide map: 2, 4 or 8 for a map 64, 128 or 256
    // cells wide, 1 for any other width.
    static int32_t MapSizeFactorOfWidth(int32_t cells);
    int32_t GetMapSizeFactor() const;
    int32_t GetActivePlayerCount() const;
    int32_t GetFlagOwner() const { return m_FlagOwner; }
    void SetFlagOwner(int32_t player) { m_FlagOwner = player; }

protected:
    int32_t m_RandomIndex = 0;
    int32_t m_DifficultyLevel = 1;
    int32_t m_MaxLivingSpace = GAME_DEFAULT_MAX_LIVINGSPACE;
    int32_t m_WaterCellCount = 1;
    int32_t m_CellCount = 1;
    int32_t m_FlagOwner = GAME_FLAG_OWNER_NOBODY;
};
