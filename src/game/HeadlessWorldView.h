#pragma once
// CHeadlessWorldView: the view of a game that draws nothing (the simulation tool, the
// simulation's tests, a server). It gives the objects their looks as model instances of its own
// models (objects/ModelVisual.h), which answer bounds, dummies and animation labels as a drawn
// game's render handles do, and lets every frame and drawing call pass. With it a game plays,
// saves and loads step for step as one with a window, and links without the renderer.
//
// Threads: main thread only.
#include <map>
#include <memory>
#include <string>

#include "game/GameServices.h"
#include "objects/VisualProxy.h"

class CGameEngine;
class CTerrainGround;
class IModelService;

class CHeadlessWorldView final : public IGameWorldView, public IVisualServices {
public:
    // models: read the objects' model files (kept by the caller for the game's life).
    CHeadlessWorldView(CGameEngine& game, IModelService& models);
    ~CHeadlessWorldView() override;

    // ---- IGameWorldView: the game's ground and models; drawing passes do nothing ----
    std::unique_ptr<CTerrainGround> MakeTerrain(bool layered) override;
    void PrepareTerrain() override {}
    void RelightTerrain() override {}
    IModelService* GetModels() override { return &m_Models; }
    void FollowGround(IGameCamera&) override {}
    void PrepareWorldDrawing() override {}
    void SetShadowQuality(int32_t) override {}
    void RenderShadowTexture(const GameLight&) override {}
    void RenderSimpleShadows(const GameLight&) override {}
    void UpdateHandleFrameLists() override {}
    bool AreAnimationsShown() const override { return true; }
    bool StartThunderbolt(uint32_t) override { return false; }
    void StepTerrainWater() override {}
    void SetTerrainFrameTime(int32_t) override {}
    void SetWeather(int32_t, bool) override {}
    bool SetLight(const std::string&, GameLight&) override { return false; }
    void SetObjectLight(const GameLight&) override {}
    void SetCinemaScopeDetail(bool) override {}
    void GetTexturePoolSizes(int32_t& statics, int32_t& frames) const override { statics = frames = 0; }

    // ---- IVisualServices: looks from the models; no camera, so the whole map is seen ----
    std::unique_ptr<IVisualProxy> CreateVisual(CHandle& owner, int32_t guid, IModelInstance* object, bool building,
                                               bool sharedModel) override;
    bool SwapVisual(IVisualProxy& current, CHandle& owner, int32_t guid, bool building, bool sharedModel) override;
    std::unique_ptr<IVisualProxy> CreateModelVisual(CHandle& owner, const std::string& model) override;
    EViewCells GetViewCells(int32_t, int32_t, float, float, int32_t&, int32_t&, int32_t&, int32_t&) const override
    {
        return EViewCells::WholeMap;
    }
    bool IsInView(CHandle& handle) override;
    bool IsHiddenBehind(CHandle&, const std::vector<CHandle*>&) override { return false; }

private:
    // The model file of a display type (the project catalogue's, with forward slashes); null for
    // a type the level does not list.
    const std::string* FindModelFile(int32_t guid);

    CGameEngine& m_Game;
    IModelService& m_Models;
    std::map<int32_t, std::string> m_ModelFiles;
};

// Gives the game a headless view on its models before its level creates objects.
void AttachHeadlessWorldView(CGameEngine& game, IModelService& models);
