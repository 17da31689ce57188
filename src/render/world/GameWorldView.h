#pragma once
// CGameWorldView: how the running game is drawn. It owns what drawing needs beside the game
// (render context, world render, the terrain's texture catalogue, a model manager for a game
// without the program's) and reads the game; the game reaches it only as an IGameWorldView.
//
// A game gets its view from AttachGameWorldView before its level creates objects: objects get
// render handles, bounds, dummies and animation labels from the view's render context.
//
// Threads: main thread only.
#include <memory>

#include "engine/models/ModelService.h"
#include "game/GameServices.h"

class CRenderContext;
class CRenderDevice;
class CTerrain;
class CWorldRender;

class CGameEngine;
class CGameTerrainCatalog;

class CGameWorldView final : public IGameWorldView {
public:
    explicit CGameWorldView(CGameEngine& game);
    ~CGameWorldView() override;
    CGameWorldView(const CGameWorldView&) = delete;
    CGameWorldView& operator=(const CGameWorldView&) = delete;

    // The device drawn on (none when headless); a second call changes the device.
    CRenderContext& Attach(CRenderDevice* device);

    std::unique_ptr<CTerrainGround> MakeTerrain(bool layered) override;
    // The drawn terrain; none when the game's ground came before the view.
    CTerrain* GetTerrain() const { return m_Terrain; }
    void PrepareTerrain() override;
    void RelightTerrain() override;
    // The device the level's terrain chunks are uploaded to; none when nothing is drawn.
    CRenderDevice* GetDevice() const;
    CModelManager* GetModelManager() const;
    IModelService* GetModels() override { return &m_Models; }
    CRenderContext* GetRenderContext() const { return m_RenderContext.get(); }
    CWorldRender* GetWorldRender() const { return m_WorldRender.get(); }
    void FollowGround(IGameCamera& camera) override;
    void PrepareWorldDrawing() override;
    void SetShadowQuality(int32_t quality) override;
    // One frame of the world from the camera's eye and look-at (without a camera: the last
    // view); updateTerrain: the ground's visible part is computed anew. now: game time (ms)
    // of the fog fading.
    void Render(CRenderDevice& device, const IGameCamera* camera, bool updateTerrain, uint32_t now);
    void RenderShadowTexture(const GameLight& light) override;
    void RenderSimpleShadows(const GameLight& light) override;
    void UpdateHandleFrameLists() override;
    bool AreAnimationsShown() const override;
    bool StartThunderbolt(uint32_t animationTime) override;
    void StepTerrainWater() override;
    void SetTerrainFrameTime(int32_t frameMs) override;
    void SetWeather(int32_t terrainKind, bool on) override;
    bool SetLight(const std::string& name, GameLight& light) override;
    void SetObjectLight(const GameLight& light) override;
    void SetCinemaScopeDetail(bool on) override;
    void GetTexturePoolSizes(int32_t& statics, int32_t& frames) const override;

private:
    // A new world render reads the named lights, takes over the light and the weather and
    // draws the game's ground markers.
    void MakeWorldRender();
    void BeginShadowFrame(const GameLight& light);

    CGameEngine& m_Game;
    CTerrain* m_Terrain = nullptr;
    std::unique_ptr<CModelManager> m_OwnModelManager;
    CModelManagerService m_Models{[](const void* view) { return static_cast<const CGameWorldView*>(view)->GetModelManager(); },
                                  this};
    std::unique_ptr<CRenderContext> m_RenderContext;
    std::unique_ptr<CWorldRender> m_WorldRender;
    std::unique_ptr<CGameTerrainCatalog> m_TerrainCatalog;
    // The level of detail a cut scene replaced: level and distance.
    int32_t m_SavedLodLevel = 0;
    int32_t m_SavedLodDistance = 0;
};

// The game's view, made and handed to the game on the first call, attached to the device.
CRenderContext& AttachGameWorldView(CGameEngine& game, CRenderDevice* device);
