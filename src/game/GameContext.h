#pragma once
// IGameContext: what the objects' behaviours use of the running game. The game engine keeps one
// (game/GameEngineContext.cpp) that answers from itself, so behaviours need not know the whole
// engine. Every answer is game state or a fixed table, the same on every machine, except the
// front end (presentation services) and LoadModel (the look only).
//
// Threads: main thread only.
#include "core/Fixed.h"
#include "engine/object3d/ModelRef.h"
#include "objects/HID.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class CGameEngine;
class CHandle;
class CHandleManager;
class CPlayer;
class CProjectCatalog;
class IGameFrontEnd;
class ITerrainGround;
class PathPlanner;
struct CPoint3D;

class IGameContext {
public:
    virtual ~IGameContext() = default;

    // The game's only source of chance (a fixed table; its position is game state).
    virtual int32_t NextRandom() = 0;
    virtual CHandleManager* GetHandleManager() const = 0;
    virtual CPlayer* GetPlayer(int32_t index) const = 0;
    virtual int32_t GetAktPlayerIndex() const = 0;
    virtual int32_t GetGameType() const = 0;
    virtual bool IsEditorGameTest() const = 0;
    virtual bool IsCinemaScope() const = 0;
    // Game time in ms.
    virtual int32_t GetClockMs() const = 0;

    // ---- the map ----
    virtual Fixed GetTerrainHeightAt(const CPoint3D& point) const = 0;
    virtual Fixed GetWaterLevel() const = 0;
    virtual int32_t GetTextureFlagsAt(int32_t x, int32_t z) const = 0;
    virtual const ITerrainGround* GetTerrainGround() const = 0;
    virtual PathPlanner* GetPathPlanner() const = 0;
    // The path plane of the game's planner that walkers with these movement flags use.
    virtual int32_t GetPathPlaneIndex(int32_t moveFlags) const = 0;
    virtual void UpdatePathCell(int32_t planeMask, int32_t x, int32_t z, bool blocked) = 0;

    // ---- object types and their looks ----
    virtual CProjectCatalog& GetProjectCatalog() = 0;
    virtual const CProjectCatalog& GetProjectCatalog() const = 0;
    virtual const std::map<GUID, int32_t>& GetConfigMap() const = 0;
    virtual CModelInstanceRef LoadModel(const std::string& file, bool log) = 0;
    virtual IGameFrontEnd* GetFrontEnd() const = 0;

    // ---- what objects report to the game ----
    virtual void InheritUnitName(HID oldHid, HID newHid, const std::string& suffix) = 0;
    virtual void OnTrainLeftMap(CHandle* train, bool forward) = 0;
    virtual void OnTrainDelivered(CHandle* train) = 0;
};

// The engine's own context (it keeps the one it makes).
std::unique_ptr<IGameContext> MakeGameEngineContext(CGameEngine& engine);
// The game of an object or a handle manager; null without one (tests, tools).
IGameContext* GameContextOf(const CHandle* handle);
IGameContext* GameContextOf(const CHandleManager* manager);
