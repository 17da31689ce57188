#pragma once
// Drawing one frame of the running world: the order of the passes (sky, terrain, objects,
// water, effects, markers, weather), the developer switches that turn passes off, the camera
// the frame is drawn from, and the light of the level with the named lights of
// data/projects/lightdata.ini.
//
// It only reads the game: objects are drawn through the handle manager's passes, the terrain
// through its own. Nothing drawn here feeds the simulation, and nothing per frame allocates.
//
// Range circles, the mouse pointer, info messages, count-downs, the paused text and the
// developer texts (area names, the level scripts' state, the objects' debug texts) are the
// HUD's to draw.
// The defence-radius ring is left out: nothing in the game sets its flag, so it never shows.
// TODO(net): the network lag list waits for the network engine's lockstep (which clients have
// delivered their turn).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/maths/Matrix4.h"
#include "engine/maths/Vector3.h"
#include "game/GameServices.h"
#include "render/handles/SkyBox.h"

class CCameraSpline;
class CGameTerrainFog;
class CHandleManager;
class CRenderContext;
class CRenderDevice;
class CTerrain;
class CWorldEffects;

// Switch bits of m_RenderMask; all on at start.
enum ERenderMask : uint32_t {
    RENDERMASK_SPLAT = 0x01,
    RENDERMASK_WATER = 0x02,
    RENDERMASK_EFFECTS = 0x04,
    RENDERMASK_OBJECT_EXTRAS = 0x08,
    RENDERMASK_OBJECTS = 0x10,
    RENDERMASK_ALL = 0x1F,
};

// A light of the level: position (the light shines from there towards the origin), colour
// 0x00BBGGRR and intensity in percent.
struct SWorldLight {
    Vector3 m_Position{0.0f, 1.0f, 0.0f};
    uint32_t m_Color = 0x00FFFFFFu;
    int32_t m_Intensity = 100;
};

class CWorldRender : public IGroundLines {
public:
    CWorldRender(CTerrain* terrain, CHandleManager* handles, CRenderContext* context);
    ~CWorldRender();

    // The camera of the next frames: eye and point looked at; builds the view and the
    // projection from the device's field of view, aspect and planes, and marks the terrain's
    // visibility for a new pass.
    void SetCamera(const Vector3& eye, const Vector3& at, const Vector3& up = Vector3(0.0f, 1.0f, 0.0f),
                   float roll = 0.0f);
    const Matrix4& GetView() const { return m_View; }
    // Frame time in ms of real time: water animation (a step per full 25 ms) and weather. The
    // running game steps the water itself, in its frame driver.
    void Advance(int32_t frameMs, uint32_t worldTimeMs);
    // One frame of the world on the device, inside its scene.
    void Render(CRenderDevice& device);

    void ApplyLight(CRenderDevice& device) const;
    bool ReadLights(const std::string& file);
    // Reads the light pairs from lines (false from nextLine: the data has ended).
    bool ReadLightLines(const std::function<bool(std::string&)>& nextLine);
    // The object light becomes the frame's light, the terrain light the terrain's; false for
    // an unknown name.
    bool SetLight(const std::string& name);
    const SWorldLight& GetLight() const { return m_Light; }
    void SetObjectLight(const SWorldLight& light) { m_Light = light; }

    // The camera flight's eye and look-at curves, drawn after the ground markers while their
    // switches are on; null draws nothing.
    void SetCameraSplines(const CCameraSpline* from, const CCameraSpline* at)
    {
        m_CameraSpline[0] = from;
        m_CameraSpline[1] = at;
    }
    // Called after the ground is drawn, before the objects: the game's ground markers.
    void SetGroundMarkerPass(std::function<void()> pass) { m_GroundMarkerPass = std::move(pass); }
    // A closed line loop of world points in the pass "alpharect1", untextured; only while a
    // frame is drawn.
    void DrawLineLoop(const Vector3* points, int32_t count, uint32_t colour) override;

    CSkyBox& GetSkyBox() { return m_SkyBox; }
    // Effects, footprints, fires and the screen fade of this world; null without a context.
    CWorldEffects* GetEffects() const { return m_Effects.get(); }
    uint32_t m_RenderMask = RENDERMASK_ALL;
    bool m_IsMovementView = false;
    bool m_IsShowHeightmap = false;
    bool m_IsShowBBox = false;
    // The console's pattern-raster switch (ShowPtnRaster).
    bool m_IsShowPatternRaster = false;
    bool m_IsShowKISelection = false;
    // The ground's developer overlay, drawn over the ground in the movement view and while
    // m_IsRenderPath is set: the colour of each cell and, when set, the number written on it.
    bool m_IsRenderPath = false;
    std::function<uint32_t(int32_t, int32_t)> m_HighlightColour;
    std::function<int32_t(int32_t, int32_t)> m_HighlightNumber;
    // The eye's curve in yellow, the look-at point's in cyan.
    bool m_IsShowSplines[2] = {false, false};
    bool m_IsWeatherOn = false;
    // Set when the camera moved: the terrain's visibility is classified again.
    bool m_IsUpdateTerrain = true;
    uint32_t m_FogColour = 0xFF8098B0u;

private:
    // The world effect objects that carry a model: arrows in flight under their frame
    // trajectories' matrices, fading meshes at their opacity.
    void RenderWorldParticles(CRenderDevice& device);
    void RenderHighlight(CRenderDevice& device);

    CTerrain* m_pTerrain;
    CRenderDevice* m_FrameDevice = nullptr;
    std::function<void()> m_GroundMarkerPass;
    const CCameraSpline* m_CameraSpline[2] = {nullptr, nullptr};
    CHandleManager* m_pHandles;
    CRenderContext* m_pContext;
    CSkyBox m_SkyBox;
    std::unique_ptr<CWorldEffects> m_Effects;
    // The local player's fog of war over the ground this world draws.
    std::unique_ptr<CGameTerrainFog> m_TerrainFog;
    uint32_t m_EffectsTime = 0;
    Vector3 m_Eye{0.0f, 100.0f, -100.0f};
    Vector3 m_Up{0.0f, 1.0f, 0.0f};
    float m_Roll = 0.0f;
    Vector3 m_At;
    Matrix4 m_View;
    Matrix4 m_Projection;
    int32_t m_WaterClock = 0;
    SWorldLight m_Light;
    struct LightPair {
        SWorldLight terrain;
        SWorldLight object;
    };
    std::map<std::string, LightPair> m_Lights;
};
