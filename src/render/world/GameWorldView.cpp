// CGameWorldView: drawing the running game. The world render fixes the order of the passes; the
// view hands it the game's camera and keeps what the render handles need.
#include "render/world/GameWorldView.h"
#include "render/world/DrawnCamera.h"
#include "render/world/GroundHighlight.h"
#include "render/handles/HandleView.h"

#include <algorithm>

#include "core/Logger.h"
#include "engine/device/RenderDevice.h"
#include "engine/models/ModelManager.h"
#include "game/GameEngine.h"
#include "objects/HandleManager.h"
#include "objects/ProjectCatalog.h"
#include "render/effects/WorldEffects.h"
#include "render/handles/HandleListDrawing.h"
#include "render/handles/RenderContext.h"
#include "render/shadows/RenderTexturePool.h"
#include "render/terrain/GameTerrainCatalog.h"
#include "render/terrain/Terrain.h"
#include "render/world/WorldRender.h"

namespace {

constexpr uint32_t kSkyGuid = 0;
constexpr const char* kLightFile = "data/projects/lightdata.ini";
// Far beyond any camera: no model switches to its distant stage.
constexpr int32_t kCinemaScopeLodDistance = 1000000;

SWorldLight ToWorldLight(const GameLight& light)
{
    SWorldLight out;
    out.m_Position = light.Pos;
    out.m_Color = light.Color;
    out.m_Intensity = light.Intensity;
    return out;
}

GameLight ToGameLight(const SWorldLight& light)
{
    GameLight out;
    out.Pos = light.m_Position;
    out.Color = light.m_Color;
    out.Intensity = light.m_Intensity;
    return out;
}

}  // namespace

CGameWorldView::CGameWorldView(CGameEngine& game) : m_Game(game) {}

// Handles are detached only while they still draw with this very context; a context attached by
// someone else stays in place. The body runs before the members are destroyed, so the context is
// still alive here.
CGameWorldView::~CGameWorldView()
{
    // The objects hold render handles of this context: they let go of it first.
    if (CHandleManager* handles = m_Game.GetHandleManager())
        if (RenderContextOf(*handles) == m_RenderContext.get())
            AttachHandleDrawing(*handles, nullptr);
}

// The context, the game's own model manager and the first world render are made on the first call
// only. Each call hands on the device, takes the shadow quality from the game again, renews the
// texture catalogue and attaches the handles. The game must already have its handle manager.
CRenderContext& CGameWorldView::Attach(CRenderDevice* device)
{
    if (!m_RenderContext) {
        CModelManager* models = g_pModelManager;
        if (!models) {
            // A game without the program's model manager (tests, tools, servers) reads its
            // models itself: bounds, dummies and animation labels must be there all the same.
            m_OwnModelManager = std::make_unique<CModelManager>(device);
            models = m_OwnModelManager.get();
            // Skinned figures are bent by these shaders while they play an animation; without
            // them every animating figure would vanish.
            if (device && device->GetD3DDevice())
                models->CreateShaders();
        }
        m_RenderContext = std::make_unique<CRenderContext>(models, device);
        // Comes after the context is made, because the world render keeps a pointer to it.
        MakeWorldRender();
        // Display entries come from the level's project catalogue.
        m_RenderContext->SetEntryLookup([this](int32_t guid, SRenderObjectEntry& out) {
            // An unknown guid answers false and leaves the entry untouched.
            const ProjectObjectEntry* entry = m_Game.FindObjectType(GUID(guid));
            if (!entry)
                return false;
            // File names are passed on with forward slashes, whichever way the catalogue writes
            // them.
            auto path = [](std::string name) {
                std::replace(name.begin(), name.end(), '\\', '/');
                return name;
            };
            out.m_ModelFile = path(entry->m_FileName);
            out.m_ScaffoldFile = path(entry->m_ScaffoldFileName);
            out.m_SelectionFile = path(entry->m_SelectionFileName);
            out.m_SelectionRadius = entry->m_SelectionRadius;
            out.m_SelectionUseBBox = entry->m_SelectionUseBBox;
            out.m_OnWater = entry->m_OnWater;
            out.m_ShadowFile = path(entry->m_ShadowFileName);
            out.m_GroundPlaneFile = path(entry->m_GroundPlaneFileName);
            return true;
        });
    }
    m_RenderContext->SetDevice(device);
    m_RenderContext->m_ShadowQuality = m_Game.GetShadowQuality();
    // The assignment destroys the previous catalogue, so a terrain that already exists must be
    // given the new one right after; otherwise it would keep a pointer to the old.
    m_TerrainCatalog = std::make_unique<CGameTerrainCatalog>(m_Game.GetProjectCatalog(), device);
    if (m_Terrain)
        m_Terrain->SetCatalog(m_TerrainCatalog.get());
    AttachHandleDrawing(*m_Game.GetHandleManager(), m_RenderContext.get());
    return *m_RenderContext;
}

// The caller owns the terrain. The view keeps only a bare pointer, which from here on means the
// newest terrain made, even before the caller has stored it.
std::unique_ptr<CTerrainGround> CGameWorldView::MakeTerrain(bool layered)
{
    auto terrain = std::make_unique<CTerrain>(layered);
    m_Terrain = terrain.get();
    if (m_TerrainCatalog)
        m_Terrain->SetCatalog(m_TerrainCatalog.get());
    // A world render of the old terrain would draw a ground that is gone.
    if (m_WorldRender)
        MakeWorldRender();
    return terrain;
}

// Lights the ground first and then builds its chunks. In a headless game GetDevice gives null, and
// the chunks are asked for with that.
void CGameWorldView::PrepareTerrain()
{
    if (!m_Terrain)
        return;
    RelightTerrain();
    m_Terrain->BuildChunks(GetDevice());
}

// Needs a terrain with its grid. The vertex lighting comes first, then the fog colours are renewed
// over the whole grid, from cell 0, 0 to its full dimensions; CWorldRender::SetLight runs the same
// two steps after changing the ground's light.
void CGameWorldView::RelightTerrain()
{
    if (!m_Terrain || !m_Terrain->HasGrid())
        return;
    m_Terrain->ComputeVertexLighting();
    m_Terrain->UpdateFogColours(nullptr, 0, 0, 0, m_Terrain->GetDimX(), m_Terrain->GetDimZ());
}

CRenderDevice* CGameWorldView::GetDevice() const
{
    return m_RenderContext ? m_RenderContext->GetDevice() : nullptr;
}

// The program's manager wins even when the view made its own. Null when there is neither, as
// before Attach in a game without the program's manager.
CModelManager* CGameWorldView::GetModelManager() const
{
    return g_pModelManager ? g_pModelManager : m_OwnModelManager.get();
}

// Does nothing before Attach. The world render is replaced whole, so the sky box, which belongs to
// it, has to be loaded again afterwards; without a device the sky is left out.
void CGameWorldView::PrepareWorldDrawing()
{
    if (!m_RenderContext)
        return;
    CRenderDevice* device = m_RenderContext->GetDevice();
    // The terrain may have come with the level after the context was attached.
    MakeWorldRender();
    if (device)
        m_WorldRender->GetSkyBox().Load(m_RenderContext->GetModelManager(), kSkyGuid);
}

void CGameWorldView::SetShadowQuality(int32_t quality)
{
    if (m_RenderContext)
        m_RenderContext->m_ShadowQuality = quality;
}

// Both sizes are 0 when there is no context or no pool.
void CGameWorldView::GetTexturePoolSizes(int32_t& statics, int32_t& frames) const
{
    statics = frames = 0;
    if (m_RenderContext)
        if (CRenderTexturePool* pool = m_RenderContext->GetRenderTextures())
            pool->GetCounts(statics, frames);
}

// First step of both shadow passes. It goes by the context the handles are attached to and does
// nothing when they have none.
void CGameWorldView::BeginShadowFrame(const GameLight& light)
{
    // The level's shadow light for the render handles; the frame pool of render textures is
    // taken back every frame, whichever shadow pass runs.
    if (CRenderContext* context = RenderContextOf(*m_Game.GetHandleManager())) {
        context->m_ShadowLight = light.Pos;
        context->m_ShadowIntensity = light.Intensity;
        if (CRenderTexturePool* pool = context->GetRenderTextures())
            pool->ResetFrame();
    }
}

// The light has to be in the context and the frame pool taken back before the handles are
// refreshed, so the order of these two calls matters.
void CGameWorldView::RenderShadowTexture(const GameLight& light)
{
    BeginShadowFrame(light);
    CHandleView(*m_Game.GetHandleManager()).RefreshRenderedHandles();
}

void CGameWorldView::UpdateHandleFrameLists()
{
    CHandleView(*m_Game.GetHandleManager()).RefreshRenderLists();
}

// Shares the start of a frame with RenderShadowTexture but refreshes only the render lists, and
// asks the game to do it instead of calling this class's own method.
void CGameWorldView::RenderSimpleShadows(const GameLight& light)
{
    BeginShadowFrame(light);
    m_Game.UpdateHandleFrameLists();
}

// Copies camera, clocks and display flags into the world render and then draws. As these are set
// again for each frame, a world render that MakeWorldRender has just replaced gets them without
// further steps.
void CGameWorldView::Render(CRenderDevice& device, const IGameCamera* camera, bool updateTerrain, uint32_t now)
{
    if (!m_WorldRender)
        return;
    if (camera)
        m_WorldRender->SetCamera(camera->GetEye(), camera->GetLookAt(), camera->GetUp(), camera->GetRoll());
    // Both start as null, so a camera without the drawn side clears the curves an earlier camera
    // left in the world render.
    const CCameraSpline* eyeCurve = nullptr;
    const CCameraSpline* atCurve = nullptr;
    if (const auto* drawn = dynamic_cast<const IDrawnCamera*>(camera))
        drawn->GetFlightCurves(eyeCurve, atCurve);
    m_WorldRender->SetCameraSplines(eyeCurve, atCurve);
    // The flag is only raised here, not lowered: SetCamera above may have raised it already, and
    // CWorldRender::Render clears it once the frame is drawn.
    if (updateTerrain)
        m_WorldRender->m_IsUpdateTerrain = true;
    if (m_Terrain)
        m_Terrain->SetWorldTime(now);
    m_Game.GetHandleManager()->GetFog().SetDisplayClock(now);
    m_WorldRender->m_IsShowKISelection = m_Game.IsShowKISelection();
    m_WorldRender->m_IsMovementView = m_Game.IsMovementView();
    m_WorldRender->m_IsRenderPath = m_Game.IsRenderPath();
    // The function is set or removed anew each frame. While it is set, the highlight pass writes
    // the path region's number on the cells it labels.
    if (m_Game.IsShowAvailableNumbers())
        m_WorldRender->m_HighlightNumber = [this](int32_t x, int32_t z) {
            return m_Game.GetPathRegion(m_Game.GetPathPlaneDisplay(), x, z);
        };
    else
        m_WorldRender->m_HighlightNumber = nullptr;
    // The highlight pass appends its texts during Render, so last frame's must go first or they
    // would pile up.
    if (m_RenderContext)
        m_RenderContext->m_DebugTexts.clear();
    m_WorldRender->Render(device);
}

// The camera gets the bare pointer, null when there is no terrain. MakeTerrain does not tell the
// camera, so this has to be called again after a new terrain is made.
void CGameWorldView::FollowGround(IGameCamera& camera)
{
    if (auto* drawn = dynamic_cast<IDrawnCamera*>(&camera))
        drawn->SetTerrain(m_Terrain);
}

// True without a world render; with one, the object extras bit of its render mask decides.
bool CGameWorldView::AreAnimationsShown() const
{
    return !m_WorldRender || (m_WorldRender->m_RenderMask & RENDERMASK_OBJECT_EXTRAS) != 0;
}

// False when there is no world render or it has no effects, which it makes only when given a
// context.
bool CGameWorldView::StartThunderbolt(uint32_t animationTime)
{
    CWorldEffects* effects = m_WorldRender ? m_WorldRender->GetEffects() : nullptr;
    return effects && effects->GetScreenFade().Start(animationTime);
}

void CGameWorldView::StepTerrainWater()
{
    if (m_Terrain)
        m_Terrain->StepWaterAnimation();
}

void CGameWorldView::SetTerrainFrameTime(int32_t frameMs)
{
    if (m_Terrain)
        m_Terrain->SetFrameTime(frameMs);
}

// A negative terrainKind leaves the ground's weather as it is, while the on flag is taken over
// either way. The kind reaches only a terrain that has its grid.
void CGameWorldView::SetWeather(int32_t terrainKind, bool on)
{
    if (terrainKind >= 0 && m_Terrain && m_Terrain->HasGrid())
        m_Terrain->SetWeather(terrainKind);
    if (m_WorldRender)
        m_WorldRender->m_IsWeatherOn = on;
}

// On success light receives the values now in force; for an unknown name it is left as it was.
bool CGameWorldView::SetLight(const std::string& name, GameLight& light)
{
    if (!m_WorldRender || !m_WorldRender->SetLight(name))
        return false;
    light = ToGameLight(m_WorldRender->GetLight());
    return true;
}

void CGameWorldView::SetObjectLight(const GameLight& light)
{
    if (m_WorldRender)
        m_WorldRender->SetObjectLight(ToWorldLight(light));
}

// Replaces the world render. The new one is built before the assignment destroys the old, so a
// terrain they share already points to the new fog when the old fog goes. Whatever refers to the
// world render must be set again here: the marker pass, the game's ground lines and the highlight
// colours. Camera and sky box start afresh.
void CGameWorldView::MakeWorldRender()
{
    m_WorldRender = std::make_unique<CWorldRender>(m_Terrain, m_Game.GetHandleManager(), m_RenderContext.get());
    m_WorldRender->SetGroundMarkerPass([this] { m_Game.RenderArrow(); });
    m_Game.SetGroundLines(m_WorldRender.get());
    // Missing lights only cause a warning: the world is still drawn with the game's current light,
    // set next, but SetLight finds no names.
    if (!m_WorldRender->ReadLights(kLightFile))
        Logger().Warning("CGameEngine: keine Lichter in %s\n", kLightFile);
    m_WorldRender->SetObjectLight(ToWorldLight(m_Game.GetLight()));
    m_WorldRender->m_IsWeatherOn = m_Game.IsWeatherOn();
    m_WorldRender->m_HighlightColour = [this](int32_t x, int32_t z) { return GroundHighlightColour(m_Game, x, z); };
}

// A world view of another kind, or none, is replaced by a new one. The game owns it, and the
// returned context belongs to that view.
CRenderContext& AttachGameWorldView(CGameEngine& game, CRenderDevice* device)
{
    auto* view = dynamic_cast<CGameWorldView*>(game.GetWorldView());
    if (!view) {
        auto made = std::make_unique<CGameWorldView>(game);
        // The pointer is taken before the move, which leaves made empty.
        view = made.get();
        game.SetWorldView(std::move(made));
    }
    return view->Attach(device);
}

// Calls must come in pairs. Switching on saves the level and distance in use and switching off
// puts them back, so a second on in a row would save the cut scene's values over the normal ones.
void CGameWorldView::SetCinemaScopeDetail(bool on)
{
    if (!m_RenderContext)
        return;
    CRenderContext& context = *m_RenderContext;
    if (on) {
        m_SavedLodLevel = context.m_LodLevel;
        m_SavedLodDistance = context.m_LodDistance;
        // A fixed level of detail is kept even in a cut scene; only the distance is raised then.
        if (!context.m_LodLevelFixed)
            context.m_LodLevel = 0;
        context.m_LodDistance = kCinemaScopeLodDistance;
    } else {
        context.m_LodLevel = m_SavedLodLevel;
        context.m_LodDistance = m_SavedLodDistance;
    }
}
