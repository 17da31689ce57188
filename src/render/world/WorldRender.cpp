/*
 * Draws one frame of the 3D world in a fixed order: sky, ground, markers, objects, the effects
 * under water, the water, the effects over it, and last weather and screen fade. A changed camera
 * raises m_IsUpdateTerrain, which makes Render work out the visible ground anew and is cleared at
 * its end. Lights are kept by name as pairs, one half for the terrain and one for the objects, and
 * SetLight puts a pair in force. DrawLineLoop is called back from the marker pass and works only
 * while Render has set m_FrameDevice.
 */
#include "render/world/WorldRender.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/DataLines.h"
#include "core/ProfileMarks.h"
#include "core/EngineFile.h"
#include "engine/device/RenderDevice.h"
#include "behaviours/combat/ArrowParticle.h"
#include "render/handles/HandleView.h"
#include "world/FadingMeshParticle.h"
#include "engine/object3d/3DObject.h"
#include "engine/maths/KeyTrack.h"
#include "objects/HandleManager.h"
#include "render/effects/DecorativeEffects.h"
#include "render/effects/WorldEffects.h"
#include "render/handles/RenderContext.h"
#include "render/handles/RenderHandle.h"
#include "render/terrain/GameTerrainFog.h"
#include "render/terrain/Terrain.h"
#include "render/world/CameraSpline.h"

namespace {

// The water moves one step for every full 25 ms of real time, whatever the game speed.
constexpr int32_t kWaterStepMs = 25;
constexpr uint32_t kMainObjectPasses = 0x465;
constexpr uint32_t kSplineColours[2] = {0xFFFFFF00u, 0xFF00FFFFu};

// The terrain's quadtree asks the device's frustum.
class CDeviceFrustum : public ITerrainFrustum {
public:
    // Keeps only a reference; Render makes it as a temporary that lives for one UpdateVisibility
    // call.
    explicit CDeviceFrustum(const CRenderDevice& device) : m_Device(device) {}
    int SphereInFrustum(float x, float y, float z, float radius) const override
    {
        return m_Device.SphereInFrustum(x, y, z, radius);
    }
    int BoxInFrustum(const Vector3 corners[8]) const override { return m_Device.BoxInFrustum(corners); }

private:
    const CRenderDevice& m_Device;
};

// The text from 1-based character n on; empty when the line is shorter.
std::string From(const std::string& line, size_t n)
{
    // From("LIGHT_COLOR 255 0 0", 13) gives "255 0 0". A line of exactly n - 1 characters is too
    // short and gives the empty text.
    return line.size() >= n ? line.substr(n - 1) : std::string();
}

}  // namespace

// Terrain, handles and context are kept as bare pointers and may each be null. Without a context
// there are no effects; without a terrain or handles the ground gets no fog.
CWorldRender::CWorldRender(CTerrain* terrain, CHandleManager* handles, CRenderContext* context)
    : m_pTerrain(terrain), m_pHandles(handles), m_pContext(context)
{
    Mat4Identity(m_View);
    Mat4Identity(m_Projection);
    // Shadows are laid on the terrain the world draws.
    if (m_pContext)
        m_pContext->SetTerrain(terrain);
    if (m_pContext)
        m_Effects = std::make_unique<CWorldEffects>(handles, terrain, m_pContext->GetDevice(), m_pContext->GetModelManager());
    // The ground darkens under the fog of war as the objects on it do; a world made anew for a
    // terrain attaches its own.
    if (terrain && handles) {
        m_TerrainFog = std::make_unique<CGameTerrainFog>(*handles);
        terrain->SetFog(m_TerrainFog.get());
    }
    // Starts the effects' clock at the present, so the first frame does not advance them by all
    // the time that went before.
    m_EffectsTime = GetAnimationTime();
}

CWorldRender::~CWorldRender() = default;

// An unchanged camera returns early and causes no new visibility pass. The comparison is exact, so
// the smallest movement counts as a change.
void CWorldRender::SetCamera(const Vector3& eye, const Vector3& at, const Vector3& up, float roll)
{
    if (eye == m_Eye && at == m_At && up == m_Up && roll == m_Roll)
        return;
    m_Eye = eye;
    m_At = at;
    m_Up = up;
    m_Roll = roll;
    Mat4LookAt(m_View, eye, at, up, roll);
    m_IsUpdateTerrain = true;
    if (m_pContext)
        m_pContext->SetCamera(eye, at, m_View);
}

void CWorldRender::Advance(int32_t frameMs, uint32_t worldTimeMs)
{
    if (!m_pTerrain)
        return;
    // Time short of a full step is carried over: with 10 ms left and a frame of 60 the water moves
    // 2 steps and 20 ms remain. A negative frame time adds nothing.
    m_WaterClock += std::max(frameMs, 0);
    for (; m_WaterClock >= kWaterStepMs; m_WaterClock -= kWaterStepMs)
        m_pTerrain->StepWaterAnimation();
    m_pTerrain->SetFrameTime(frameMs);
    m_pTerrain->SetWorldTime(worldTimeMs);
}

// The light's position serves as a direction from the origin, and it is negated because the device
// is given the way the light travels.
void CWorldRender::ApplyLight(CRenderDevice& device) const
{
    Vector3 direction;
    Vec3Normalize(direction, m_Light.m_Position);
    // The ambient part falls as the intensity rises: an intensity of 40 leaves 0.6.
    const float ambient = 1.0f - float(m_Light.m_Intensity) * 0.01f;
    // Red sits in the lowest byte of a light's colour and blue in the third, unlike the ARGB
    // vertex colours used elsewhere here.
    const float r = float(m_Light.m_Color & 0xFF) / 255.0f;
    const float g = float((m_Light.m_Color >> 8) & 0xFF) / 255.0f;
    const float b = float((m_Light.m_Color >> 16) & 0xFF) / 255.0f;
    device.SetDirectionalLight(0, ambient, ambient, ambient, 1.0f, r, g, b, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f,
                               -direction.x, -direction.y, -direction.z);
}

// Needs a terrain and runs after Render has computed m_Projection, which it puts back at the end.
void CWorldRender::RenderHighlight(CRenderDevice& device)
{
    // Drawn a little nearer than the ground it lies on, so the two never fight over depth.
    constexpr float kHighlightDepthBias = 0.0005f;
    Matrix4 biased;
    Mat4PerspectiveFovBiased(biased, device.m_NearPlane, device.m_FarPlane, device.m_FieldOfView, device.m_AspectFactor,
                             kHighlightDepthBias);
    device.SetProjectionTransform(biased);
    // Stays empty unless there is both a number function and a context to hold the texts; the
    // terrain is then handed an empty function.
    std::function<void(int, int, const Vector3&)> label;
    if (m_HighlightNumber && m_pContext)
        label = [this](int x, int z, const Vector3& corner) {
            m_pContext->m_DebugTexts.push_back({corner, std::to_string(m_HighlightNumber(x, z))});
        };
    m_pTerrain->RenderHighlight(device, m_HighlightColour, label);
    // Takes the bias off again, or the passes that follow would be drawn too near as well.
    device.SetProjectionTransform(m_Projection);
}

void CWorldRender::Render(CRenderDevice& device)
{
    device.SetViewTransform(m_View);
    Mat4PerspectiveFov(m_Projection, device.m_NearPlane, device.m_FarPlane, device.m_FieldOfView,
                       device.m_AspectFactor);
    device.SetProjectionTransform(m_Projection);
    // Both transforms must be set by now, because the visibility test below asks the device's
    // frustum about this frame's camera.
    device.UpdateFrustum();
    ApplyLight(device);
    m_SkyBox.Render(device, m_Eye, m_At, m_FogColour);

    if (m_pTerrain) {
        // While the flag is down, the visible part found in an earlier frame is used again.
        if (m_IsUpdateTerrain) {
            m_pTerrain->UpdateVisibility(CDeviceFrustum(device));
        }
        // The movement view draws no ground surface and only brings the world matrix up to date
        // for the border and highlight. The splat ground needs built chunks and gives way to the
        // plain tiles when the heightmap is shown.
        if (m_IsMovementView) {
            m_pTerrain->UpdateWorldMatrix();
        } else if ((m_RenderMask & RENDERMASK_SPLAT) && !m_IsShowHeightmap && !m_pTerrain->GetChunks().empty()) {
            m_pTerrain->RenderSplat(device);
        } else {
            m_pTerrain->RenderTiles(device);
        }
        m_pTerrain->RenderBorder(device);
        if ((m_IsMovementView || m_IsRenderPath) && m_HighlightColour)
            RenderHighlight(device);
    }
    GameProfileMark(profile_slot::kTerrain);
    // The device is lent to DrawLineLoop for the length of this callback only, so a marker drawn
    // at another time is ignored.
    if (m_GroundMarkerPass) {
        m_FrameDevice = &device;
        m_GroundMarkerPass();
        m_FrameDevice = nullptr;
    }
    for (int i = 0; i < 2; ++i)
        if (m_IsShowSplines[i] && m_CameraSpline[i])
            m_CameraSpline[i]->DebugDraw(device, kSplineColours[i]);
    // Effects step on the animation clock, which stands while the game is paused.
    const uint32_t now = GetAnimationTime();
    if (m_Effects) {
        // The unsigned difference stays right when the clock wraps: from 0xFFFFFFF0 to 0x10 it is
        // 32. Effects advance even while the movement view or the mask hides them, so they do not
        // lag behind when shown again.
        m_Effects->Advance(int32_t(now - m_EffectsTime));
        if (!m_IsMovementView && (m_RenderMask & RENDERMASK_EFFECTS))
            m_Effects->Render(WORLDEFFECT_PASS_GROUND);
    }
    m_EffectsTime = now;
    GameProfileMark(profile_slot::kRenderParticle);

    if (m_pHandles) {
        // The movement view reduces the objects to their direction lines. Otherwise shadows and
        // selection marks come before the towers, wall decals and main passes, and the particles
        // follow last.
        if (m_IsMovementView) {
            CHandleView(*m_pHandles).RenderHandles(RENDERPASS_DIRECTION_LINES);
        } else if (m_RenderMask & RENDERMASK_OBJECTS) {
            CHandleView(*m_pHandles).RenderHandles(RENDERPASS_SHADOW);
            GameProfileMark(profile_slot::kShadows);
            CHandleView(*m_pHandles).DrawHandleMarkers(RENDERPASS_SELECTION);
            GameProfileMark(profile_slot::kSelection);
            CHandleView(*m_pHandles).RenderHandles(RENDERPASS_TOWERS);
            CHandleView(*m_pHandles).DrawHandleMarkers(RENDERPASS_WALL_DECAL);
            uint32_t passes = kMainObjectPasses;
            if (m_IsShowBBox)
                passes |= RENDERPASS_DEBUG_BOXES;
            if (m_IsShowKISelection)
                passes |= RENDERPASS_DEBUG_AI;
            CHandleView(*m_pHandles).RenderHandles(passes);
            RenderWorldParticles(device);
        }
        if (m_IsShowHeightmap)
            CHandleView(*m_pHandles).RenderHandles(RENDERPASS_HEIGHTMAP);
    }
    GameProfileMark(profile_slot::kRenderSelection2);
    // Drawn before the water, so the water surface comes over them. The same condition decides on
    // the effects after the water.
    const bool effects = m_Effects && !m_IsMovementView && (m_RenderMask & RENDERMASK_EFFECTS);
    if (effects)
        m_Effects->Render(WORLDEFFECT_PASS_UNDERWATER);
    GameProfileMark(profile_slot::kParticlePreWater);

    // The movement view leaves out the water and what is drawn over it, but weather and screen
    // fade further down still apply.
    if (!m_IsMovementView) {
        if (m_pTerrain && (m_RenderMask & RENDERMASK_WATER))
            m_pTerrain->RenderWater(device);
        GameProfileMark(profile_slot::kWater);
        if (m_pHandles && (m_RenderMask & RENDERMASK_EFFECTS))
            CHandleView(*m_pHandles).RenderHandles(RENDERPASS_LINKED_EFFECTS | RENDERPASS_MOVING_COPY);
        if (effects)
            m_Effects->Render(WORLDEFFECT_PASS_EFFECTS);
        GameProfileMark(profile_slot::kParticleAfterWater);
        if (m_pHandles && (m_RenderMask & RENDERMASK_OBJECTS))
            CHandleView(*m_pHandles).DrawHandleMarkers(RENDERPASS_STATUS_MARKER);
        GameProfileMark(profile_slot::kRenderSelectionCinemascope);
    }
    if (m_pTerrain && m_IsWeatherOn)
        m_pTerrain->RenderWeather(device, m_View);
    if (m_Effects)
        m_Effects->RenderScreenFade();
    GameProfileMark(profile_slot::kFogWeather);
    // Lowered only now that the frame has used it; left up, it would have the visible ground
    // worked out anew in each frame.
    m_IsUpdateTerrain = false;
}

// Called only with handles present, as m_pHandles is used unchecked. Decorative effects draw
// themselves; for arrows and fading meshes a matrix, a model and an opacity are gathered first and
// then drawn in one place.
void CWorldRender::RenderWorldParticles(CRenderDevice& device)
{
    CWorldParticleList* particles = m_pHandles->GetWorldParticleList();
    if (!particles)
        return;
    CModelManager* models = m_Effects ? m_Effects->GetModelManager() : nullptr;
    for (const std::unique_ptr<CWorldParticle>& particle : particles->GetParticles()) {
        if (DrawDecorativeEffect(device, models, *particle))
            continue;
        const Matrix4* world = nullptr;
        C3DObject* model = nullptr;
        float opacity = 1.0f;
        // The type id is compared before each static_cast, so the cast always matches the
        // particle's class.
        if (particle->GetType() == CArrowParticle::TYPE) {
            const auto& arrow = static_cast<const CArrowParticle&>(*particle);
            world = &arrow.GetWorldMatrix();
            model = KeptModel(models, arrow.GetInfo().arrowmesh);
        } else if (particle->GetType() == CFadingMeshParticle::TYPE) {
            const auto& fading = static_cast<const CFadingMeshParticle&>(*particle);
            // Out of the player's sight nothing is drawn; the fading goes on all the same.
            if (!m_pHandles->FogQueries().IsPositionVisible(fading.GetPosition(), -1, false))
                continue;
            world = &fading.GetWorldMatrix();
            model = KeptModel(models, fading.GetKeptMesh());
            opacity = fading.GetAlpha();
        }
        // Particles of other kinds have no matrix by now and are passed over.
        if (!world)
            continue;
        device.SetWorldTransform(*world);
        device.ApplyStateBlock("Objects");
        if (model) {
            model->SetWorldMatrix(*world);
            model->UpdateAndRender(opacity, false);
        }
    }
}

// False when the file cannot be opened or holds no complete light.
bool CWorldRender::ReadLights(const std::string& file)
{
    CEngineFile in;
    if (!in.Open(file))
        return false;
    return ReadLightLines([&in](std::string& line) { return in.ReadLine(line); });
}

// Takes its lines from a function, so they need not come from a file. A light is its name, then
// the terrain block, then the object block, and it is stored when the object block ends. A name
// that comes twice keeps the later pair.
bool CWorldRender::ReadLightLines(const std::function<bool(std::string&)>& nextLine)
{
    std::string line, name;
    LightPair pair;
    bool any = false;
    // Reads up to and including the LIGHT_INTENSITY line, which therefore has to be the last of a
    // block. Other lines are skipped, and a value that does not parse leaves the field as it was.
    // False means the input ended first.
    auto readBlock = [&](SWorldLight& light) {
        std::string l;
        while (nextLine(l)) {
            if (StartsWithText(l, "LIGHT_POSITION")) {
                Vector3 p;
                if (std::sscanf(From(l, 16).c_str(), "%f %f %f", &p.x, &p.y, &p.z) == 3)
                    light.m_Position = p;
            } else if (StartsWithText(l, "LIGHT_COLOR")) {
                int r = 0, g = 0, b = 0;
                // Packs red into the lowest byte: 255 128 0 becomes 0x000080FF. The %i format also
                // reads hexadecimal with 0x and octal with a leading 0.
                if (std::sscanf(From(l, 13).c_str(), "%i %i %i", &r, &g, &b) == 3)
                    light.m_Color = (uint32_t(b) << 16) | ((uint32_t(g) & 0xFF) << 8) | (uint32_t(r) & 0xFF);
            } else if (StartsWithText(l, "LIGHT_INTENSITY")) {
                int intensity = 0;
                if (std::sscanf(From(l, 17).c_str(), "%i", &intensity) == 1)
                    light.m_Intensity = intensity;
                return true;
            }
        }
        return false;
    };
    while (nextLine(line)) {
        if (StartsWithText(line, "LIGHT_NAME")) {
            // Skips two characters after the keyword and drops the last one, as suits a name in
            // quotes: LIGHT_NAME "Day" is stored as day.
            name = From(line, 13);
            if (!name.empty())
                name.pop_back();
            std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
            // Starts from defaults, so a light with a missing value does not take over the one
            // before it.
            pair = LightPair();
        } else if (line == "[TERRAIN_LIGHT]") {
            readBlock(pair.terrain);
        } else if (line == "[OBJECT_LIGHT]") {
            // Only a finished object block stores the pair; a light cut off by the end of the
            // input is dropped.
            if (readBlock(pair.object)) {
                m_Lights[name] = pair;
                any = true;
            }
        }
    }
    return any;
}

// Upper and lower case make no difference, since ReadLightLines stores the names in lower case. An
// unknown name changes nothing.
bool CWorldRender::SetLight(const std::string& name)
{
    std::string key = name;
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    const auto it = m_Lights.find(key);
    if (it == m_Lights.end())
        return false;
    m_Light = it->second.object;
    // The terrain keeps a light of its own. Its vertex lighting is computed from that, so it and
    // the fog colours over the whole grid must be renewed after the change.
    if (m_pTerrain) {
        STerrainLight& light = m_pTerrain->GetLight();
        light.Pos = it->second.terrain.m_Position;
        light.Color = it->second.terrain.m_Color;
        light.Intensity = it->second.terrain.m_Intensity;
        m_pTerrain->ComputeVertexLighting();
        m_pTerrain->UpdateFogColours(nullptr, 0, 0, 0, m_pTerrain->GetDimX(), m_pTerrain->GetDimZ());
    }
    // Puts the light on the device at once instead of waiting for the next Render.
    if (m_pContext && m_pContext->GetDevice())
        ApplyLight(*m_pContext->GetDevice());
    return true;
}

// Does nothing outside the marker pass or with fewer than two points. The upper limit keeps each
// index within 16 bits.
void CWorldRender::DrawLineLoop(const Vector3* points, int32_t count, uint32_t colour)
{
    if (!m_FrameDevice || !points || count < 2 || count > 0x7FFF)
        return;
    std::vector<ColouredVertex> vertices;
    std::vector<uint16_t> indices;
    vertices.reserve(size_t(count));
    indices.reserve(size_t(count) * 2);
    for (int32_t i = 0; i < count; ++i) {
        vertices.push_back(ColouredVertex{points[i].x, points[i].y, points[i].z, colour, 0, 0.0f, 0.0f});
        indices.push_back(uint16_t(i));
        indices.push_back(uint16_t((i + 1) % count));
    }
    // The points are already in world coordinates, so no transform may be left over from an
    // earlier draw.
    Matrix4 identity;
    Mat4Identity(identity);
    m_FrameDevice->SetWorldTransform(identity);
    m_FrameDevice->ApplyStateBlock("alpharect1");
    // Clears the first texture stage, so the lines are not coloured by a texture still bound
    // there.
    if (IGfxDevice* gfx = m_FrameDevice->GetD3DDevice())
        gfx->SetTexture(0, nullptr);
    m_FrameDevice->DrawIndexedLineList(vertices.data(), uint32_t(vertices.size()), indices.data(), uint32_t(indices.size()));
}
