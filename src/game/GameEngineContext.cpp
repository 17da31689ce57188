// The game engine's answers to its behaviours' context.
#include "game/GameContext.h"

#include "game/GameEngine.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"

namespace {

// Adapts one game engine to the context interface that behaviours use: a call is passed straight
// to the engine, and the adapter holds no game state or cached answers of its own. A factory
// builds the adapter for an engine. Two lookups go the other way, from a handle or its manager to
// the engine and then to the context that engine hands out.
class CGameEngineContext final : public IGameContext {
public:
    explicit CGameEngineContext(CGameEngine& engine) : m_Engine(engine) {}

    int32_t NextRandom() override { return m_Engine.NextRandom(); }
    CHandleManager* GetHandleManager() const override { return m_Engine.GetHandleManager(); }
    CPlayer* GetPlayer(int32_t index) const override { return m_Engine.GetPlayer(index); }
    int32_t GetAktPlayerIndex() const override { return m_Engine.GetAktPlayerIndex(); }
    int32_t GetGameType() const override { return m_Engine.GetGameType(); }
    bool IsEditorGameTest() const override { return m_Engine.IsEditorGameTest(); }
    bool IsCinemaScope() const override { return m_Engine.IsCinemaScope(); }
    int32_t GetClockMs() const override { return m_Engine.GetClockMs(); }

    Fixed GetTerrainHeightAt(const CPoint3D& point) const override { return m_Engine.GetTerrainHeightAt(point); }
    Fixed GetWaterLevel() const override { return m_Engine.GetWaterLevel(); }
    int32_t GetTextureFlagsAt(int32_t x, int32_t z) const override { return m_Engine.GetTextureFlagsAt(x, z); }
    const ITerrainGround* GetTerrainGround() const override { return m_Engine.GetTerrainGround(); }
    PathPlanner* GetPathPlanner() const override { return m_Engine.GetPathPlanner(); }
    int32_t GetPathPlaneIndex(int32_t moveFlags) const override { return m_Engine.GetPathPlaneIndex(moveFlags); }
    void UpdatePathCell(int32_t planeMask, int32_t x, int32_t z, bool blocked) override
    {
        m_Engine.UpdatePathCell(planeMask, x, z, blocked);
    }

    CProjectCatalog& GetProjectCatalog() override { return m_Engine.GetProjectCatalog(); }
    // A reference member does not become const inside a const method, so a plain call would pick
    // the engine's non-const overload. The cast selects the const one.
    const CProjectCatalog& GetProjectCatalog() const override
    {
        return static_cast<const CGameEngine&>(m_Engine).GetProjectCatalog();
    }
    const std::map<GUID, int32_t>& GetConfigMap() const override { return m_Engine.GetConfigMap(); }
    CModelInstanceRef LoadModel(const std::string& file, bool log) override { return m_Engine.LoadModel(file, log); }
    IGameFrontEnd* GetFrontEnd() const override { return m_Engine.GetFrontEnd(); }

    void InheritUnitName(HID oldHid, HID newHid, const std::string& suffix) override
    {
        m_Engine.InheritUnitName(oldHid, newHid, suffix);
    }
    void OnTrainLeftMap(CHandle* train, bool forward) override { m_Engine.OnTrainLeftMap(train, forward); }
    void OnTrainDelivered(CHandle* train) override { m_Engine.OnTrainDelivered(train); }

private:
    // Not owned: the engine must outlive this object, and the reference can't be pointed at
    // another engine later.
    CGameEngine& m_Engine;
};

} // namespace

// The class is local to this file, so other code gets it only through this function, as an
// interface pointer the caller owns.
std::unique_ptr<IGameContext> MakeGameEngineContext(CGameEngine& engine)
{
    return std::make_unique<CGameEngineContext>(engine);
}

// Gives null for a null manager or one without an engine, so callers must test the result.
IGameContext* GameContextOf(const CHandleManager* manager)
{
    CGameEngine* engine = manager ? manager->GetGameEngine() : nullptr;
    return engine ? &engine->GetContext() : nullptr;
}

// Goes through the handle's manager, so a null handle, manager or engine ends in null.
IGameContext* GameContextOf(const CHandle* handle)
{
    return handle ? GameContextOf(handle->GetHandleManager()) : nullptr;
}
