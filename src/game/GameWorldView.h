#pragma once
// IGameWorldView: the running game as the player sees it. The presentation side makes it
// (render/world/GameWorldView) and hands it to the game engine, which owns it from then on; the
// game calls it at the points of a frame and of a level start where drawing has its share.
// Everything behind it is display: world passes, render context, sky, lights, weather on the
// ground, water animation; the presentation reaches the drawn parts through its own view
// (render/world/GameView.h), so nothing here names a class of the renderer. The simulation reads nothing back from it, so a game without one
// (tests, the simulation tool, a server) plays the same steps and draws nothing.
//
// Threads: main thread only.
#include <cstdint>
#include <memory>
#include <string>


class IModelService;
class CTerrainGround;
class IGameCamera;
struct GameLight;

class IGameWorldView {
public:
    virtual ~IGameWorldView() = default;

    // The game's ground, made anew (start, a refused level, another quality): the drawn
    // terrain, which the view draws from now on and gives its textures.
    virtual std::unique_ptr<CTerrainGround> MakeTerrain(bool layered) = 0;
    // Once the level's ground is read: lighting, fog colours and chunks of the drawn terrain.
    virtual void PrepareTerrain() = 0;
    // The ground's light changed (a loaded game): lighting and fog colours anew.
    virtual void RelightTerrain() = 0;
    // The models the game's objects are drawn with (the program's, else the view's own).
    virtual IModelService* GetModels() = 0;
    // The level's camera follows the drawn ground (a headless game has none to follow).
    virtual void FollowGround(IGameCamera& camera) = 0;
    // Once the level stands: terrain chunks, sky box, light.
    virtual void PrepareWorldDrawing() = 0;
    virtual void SetShadowQuality(int32_t quality) = 0;
    virtual void RenderShadowTexture(const GameLight& light) = 0;
    virtual void RenderSimpleShadows(const GameLight& light) = 0;
    // The objects' per-frame update pass over this frame's lists.
    virtual void UpdateHandleFrameLists() = 0;
    // Display flag 3 of the render mask.
    virtual bool AreAnimationsShown() const = 0;
    virtual bool StartThunderbolt(uint32_t animationTime) = 0;
    // The ground's water: one step per full 25 ms of real time; the frame's game time.
    virtual void StepTerrainWater() = 0;
    virtual void SetTerrainFrameTime(int32_t frameMs) = 0;
    // The world's weather flag, and the ground's weather when terrainKind is 0 (snow) or 1
    // (rain); other kinds leave the ground's as it is.
    virtual void SetWeather(int32_t terrainKind, bool on) = 0;
    // A named light pair of the light file: the objects' light (written to light) and the
    // ground's; false for an unknown name.
    virtual bool SetLight(const std::string& name, GameLight& light) = 0;
    virtual void SetObjectLight(const GameLight& light) = 0;
    // Cut scenes draw every model at its near stage up to any distance (unless the quality
    // settings hold the distant stage); off gives back the level of detail drawn before.
    virtual void SetCinemaScopeDetail(bool on) = 0;
    // The render targets lent to the render handles: how many the long-lived pools and the
    // per-frame pools hold, all sizes together (none drawn: 0 and 0).
    virtual void GetTexturePoolSizes(int32_t& statics, int32_t& frames) const = 0;
};
