/*
 * Keeps the visible effects of one world in step with its game state. Every frame Advance copies
 * the game's own particles into the effect list (ShowGameEffects), then derives fires, collapse
 * dust, dummy effects and named handle effects from the living objects (UpdateObjects), and last
 * lets the list step. The list owns the effects; the maps here hold only their ids, where 0 means
 * none, and an id that has ended simply finds nothing. Other callers place, move and stop effects
 * through the same list. The current world and its effect manager are also published through
 * globals, which Advance renews.
 */
#include "render/effects/WorldEffects.h"

#include "engine/device/RenderDevice.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "render/effects/EffectParticle.h"
#include "render/effects/FootprintParticle.h"
#include "render/effects/GroundDecal.h"
#include "render/effects/HandleEffect.h"
#include "render/effects/SurfRingParticle.h"
#include "render/effects/TreadMarkParticle.h"
#include "game/GameEngine.h"
#include "core/Logger.h"
#include "objects/HandleStatus.h"
#include "objects/HandleValues.h"
#include "objects/ProjectCatalog.h"
#include "objects/PropertyIds.h"
#include "render/terrain/Terrain.h"
#include "world/WorldEffectKinds.h"
#include "world/WorldParticleList.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {
// Not owned: the world built or advanced last, null once that world is destroyed.
CWorldEffects* g_WorldEffects = nullptr;

// Fire levels run from 0 to this value. kFireSpread is how far the level falls from the first zone
// to one past the last, and kFireStrengthMax caps the strength of a single zone.
constexpr int32_t kFireLevelMax = 1000;
constexpr int32_t kFireSpread = 800;
constexpr float kFireStrengthMax = 3.0f;
// The object of this type burns pitch at its first two zones.
constexpr GUID kPitchFireGuid = 7052;
// A faint fire still shows as a small one.
constexpr float kFireScaleMin = 0.35f;
// Where the search for the ground under a point starts, above the point.
constexpr float kGroundSearchHeight = 100000.0f;

// A model still loading in the background has no bounds and no dummies yet.
bool HasModel(CHandle& object)
{
    IVisualProxy* proxy = object.GetRenderHandle();
    if (!proxy)
        return false;
    Vector3 half;
    proxy->GetBoundingHalfExtents(half, false);
    // Extents of zero on all three axes count as no model yet. UpdateObjects then leaves the
    // object undressed and asks again on the next frame.
    return half.x != 0.0f || half.y != 0.0f || half.z != 0.0f;
}

// Null for a missing effect or one of another type. The cast holds only as long as no class other
// than CEffectParticle reports type 9.
CEffectParticle* AsEffect(CWorldEffect* e) { return e && e->GetType() == 9 ? static_cast<CEffectParticle*>(e) : nullptr; }
} // namespace

CWorldEffects* GetWorldEffects() { return g_WorldEffects; }

void CWorldEffects::SetParticlesQuality(int32_t quality)
{
    // The footprint value is also the one AttachDummyEffects reads, so it decides about more than
    // footprints.
    CFootprintParticle::s_ParticlesQuality = quality;
    CTreadMarkParticle::s_ParticlesQuality = quality;
}

// Spreads a fire over the zones, the first burning strongest. Level 500 on four zones falls by 200
// a zone: 500, 300, 100 and -100 give strengths of 3 (capped from 5), 3, 1 and 0. The result has
// one entry per zone and is empty when there are no zones.
std::vector<float> FireStrengths(int32_t level, int32_t zoneCount)
{
    std::vector<float> out;
    if (zoneCount <= 0)
        return out;
    int32_t c = std::clamp(level, 0, kFireLevelMax);
    const int32_t step = kFireSpread / zoneCount;
    for (int32_t i = 0; i < zoneCount; ++i, c -= step)
        out.push_back(c <= 0 ? 0.0f : std::min(float(c) * 0.01f, kFireStrengthMax));
    return out;
}

CWorldEffects::CWorldEffects(CHandleManager* handles, CTerrain* terrain, CRenderDevice* device, CModelManager* models)
    : m_Handles(handles), m_Terrain(terrain), m_Device(device)
{
    m_Manager.CreateStateBlocks(device, models);
    SetEffectManager(&m_Manager);
    m_SelectionDecal = std::make_unique<CGroundDecal>(terrain);
    m_SelectionDecal->SetTexture(device, SELECTION_DECAL_TEXTURE);
    // A world built later takes over these globals, which is why the destructor compares before it
    // clears them.
    g_WorldEffects = this;
    SetObjectEffects(this);
}

CWorldEffects::~CWorldEffects()
{
    // The effects go first, while m_Manager is still alive.
    m_List.Clear();
    // Each global is cleared only if it still points here; another world may have put itself there
    // in the meantime.
    if (g_WorldEffects == this)
        g_WorldEffects = nullptr;
    if (GetObjectEffects() == this)
        SetObjectEffects(nullptr);
    if (GetEffectManager() == &m_Manager)
        SetEffectManager(nullptr);
}

void CWorldEffects::Advance(int32_t frameMs)
{
    // The global manager belongs to the world drawn last.
    SetEffectManager(&m_Manager);
    g_WorldEffects = this;
    SetObjectEffects(this);
    // Both calls come before the list advances, so an effect they add gets its frame update in the
    // same frame. It is drawn only after its first 100 ms step has marked it.
    ShowGameEffects();
    UpdateObjects(frameMs);
    m_List.Advance(frameMs);
}

void CWorldEffects::Render(int32_t pass) { m_List.Render(pass); }

void CWorldEffects::RenderScreenFade()
{
    if (m_Device && m_ScreenFade.IsActive())
        m_ScreenFade.Render(*m_Device);
}

CEffectParticle* CWorldEffects::PlaceEffect(const std::string& effectFile, const Vector3& world, float rotY)
{
    SetEffectManager(&m_Manager);
    auto effect = std::make_unique<CEffectParticle>(m_Handles, effectFile, EFFECT_TIMEOUT_ENDLESS, false, 1.0f, 0);
    effect->SetPositionAndRotation(world, rotY);
    if (effect->GetEffect())
        effect->GetEffect()->Move(world, rotY);
    // The list now owns the effect. The returned pointer is only borrowed and dies with the list
    // entry, so callers that need the effect later keep its id instead.
    return AsEffect(m_List.Find(m_List.Add(std::move(effect))));
}

IGameFrontEnd* CWorldEffects::GetFrontEnd() const
{
    // Null without a handle manager or a game engine, so callers have to check the result.
    const CGameEngine* game = m_Handles ? m_Handles->GetGameEngine() : nullptr;
    return game ? game->GetFrontEnd() : nullptr;
}

void CWorldEffects::StartBloodAt(const Vector3& world)
{
    const IGameFrontEnd* front = GetFrontEnd();
    // Without a front end the bloodless effect is used.
    PlaceEffect(front && front->IsBloodModeEnabled() ? EFFECT_BLOOD : EFFECT_NO_BLOOD, world);
}

void CWorldEffects::ToggleBloodMode()
{
    IGameFrontEnd* front = GetFrontEnd();
    if (front)
        front->ToggleBloodMode();
    // The mode is asked again after the switch, so the log shows the new state; without a front
    // end it says "aus".
    Logger().Info("Blutmodus %s\n", front && front->IsBloodModeEnabled() ? "an" : "aus");
}

int32_t CWorldEffects::StartCarriedEffect(const std::string& effectFile, const Vector3& world)
{
    CEffectParticle* effect = PlaceEffect(effectFile, world);
    // GetLastId is the id of this effect because PlaceEffect has just added it. Ids start at 1,
    // which leaves 0 free to tell the caller that nothing is running.
    return effect && effect->GetEffect() ? m_List.GetLastId() : 0;
}

void CWorldEffects::MoveCarriedEffect(int32_t id, const Vector3& world)
{
    // An id that has ended, or that belongs to another type of effect, is ignored.
    if (CEffectParticle* effect = AsEffect(m_List.Find(id)))
        effect->SetPositionVector(world);
}

void CWorldEffects::ScaleCarriedEffect(int32_t id, float scale)
{
    if (CWorldEffect* effect = m_List.Find(id))
        effect->SetScale(scale);
}

void CWorldEffects::StopCarriedEffect(int32_t id)
{
    // Stop is a request: the effect stays in the list, and its id stays valid, until one of its
    // ticks asks for removal.
    if (CWorldEffect* effect = m_List.Find(id))
        effect->Stop();
}

CEffectParticle* CWorldEffects::AttachEffect(const std::string& effectFile, HID object, const Vector3& offset,
                                             bool turnsWithObject)
{
    SetEffectManager(&m_Manager);
    auto effect = std::make_unique<CEffectParticle>(m_Handles, effectFile, EFFECT_TIMEOUT_ENDLESS, false, 1.0f, 0);
    effect->SetRelativePosition(object, offset, 0.0f, turnsWithObject);
    // This update of 0 ms runs after the relative position is set and before the list owns the
    // effect, so no effect time is used up.
    effect->UpdateFrame(0);
    return AsEffect(m_List.Find(m_List.Add(std::move(effect))));
}

void CWorldEffects::StartLinkedEffect(const std::string& effectFile, HID object, int32_t effectId, const Vector3& offset)
{
    SetEffectManager(&m_Manager);
    auto effect = std::make_unique<CEffectParticle>(m_Handles, effectFile, EFFECT_TIMEOUT_ENDLESS, false, 1.0f, 0);
    effect->SetRelativePosition(object, offset, 0.0f, true);
    effect->UpdateFrame(0);
    const int32_t id = m_List.Add(std::move(effect));
    // Without a positive id the effect is not recorded, so StopLinkedEffect cannot reach it and
    // UpdateObjects does not stop it when the object goes.
    if (effectId <= 0)
        return;
    // An id the object hands out again replaces the old effect, as the object's own record does.
    StopLinkedEffect(object, effectId);
    m_Linked[{object, effectId}] = id;
}

void CWorldEffects::StopLinkedEffect(HID object, int32_t effectId)
{
    const auto it = m_Linked.find({object, effectId});
    if (it == m_Linked.end())
        return;
    // The effect may have ended by itself; the record is erased either way.
    if (CWorldEffect* e = m_List.Find(it->second))
        e->Stop();
    m_Linked.erase(it);
}

CEffectParticle* CWorldEffects::GetLinkedEffect(HID object, int32_t effectId) const
{
    const auto it = m_Linked.find({object, effectId});
    return it == m_Linked.end() ? nullptr : AsEffect(m_List.Find(it->second));
}

void CWorldEffects::AddFootprint(const Vector3& world, float yaw, int32_t side, int32_t type)
{
    // Side 0 is passed on as true and any other side as false.
    m_List.Add(std::make_unique<CFootprintParticle>(m_Handles, m_Terrain, m_Device, world, yaw, side == 0, type));
    // Each step raises a little dust where the foot lands, on the ground whatever height the
    // walker reports.
    Vector3 ground = world;
    if (m_Terrain && m_Terrain->HasGrid())
        ground.y = m_Terrain->GetHeight(world.x, world.y + kGroundSearchHeight, world.z);
    PlaceEffect(EFFECT_STEP_DUST, ground, yaw);
}

void CWorldEffects::AddSurfRing(const Vector3& world)
{
    // The ring lies on the water, whatever height the walker reports.
    Vector3 at = world;
    if (m_Terrain)
        at.y = m_Terrain->GetWaterHeight();
    m_List.Add(std::make_unique<CSurfRingEffect>(m_Handles, m_Device, m_Manager.GetModelManager(), at, 0.0f,
                                                   CSurfRingEffect::kRingKind));
}

// Mirrors the game's particles into the list. m_Shown holds the pairs of game object and list id
// from the last frame; entries met again move to next, new particles get a copy, and what is left
// in m_Shown belongs to game objects that are gone.
void CWorldEffects::ShowGameEffects()
{
    CWorldParticleList* game = m_Handles ? m_Handles->GetWorldParticleList() : nullptr;
    if (!game)
        return;
    // Matched by the game's object and its kind; a copy whose object is gone ends softly.
    std::vector<Shown> next;
    for (const auto& particle : game->GetParticles()) {
        const int32_t type = particle->GetType();
        // A kind let through here needs a branch below that pushes an entry, because next.back()
        // is then read as the entry of this particle.
        if (type != WORLD_EFFECT_EFFECT && type != WORLD_EFFECT_FOOTPRINT && type != WORLD_EFFECT_TREAD_MARK)
            continue;
        const auto was = std::find_if(m_Shown.begin(), m_Shown.end(), [&](const Shown& s) {
            return s.Game == particle.get() && s.Type == type;
        });
        if (was != m_Shown.end()) {
            next.push_back(*was);
            // Null marks the entry as taken over, so the closing loop does not stop its effect.
            was->Game = nullptr;
        } else if (const auto* footprint = dynamic_cast<const CFootprintState*>(particle.get())) {
            next.push_back({particle.get(), type,
                            m_List.Add(std::make_unique<CFootprintParticle>(m_Handles, m_Terrain, m_Device, footprint->Members()))});
        } else if (const auto* effect = dynamic_cast<const CEffectParticleState*>(particle.get())) {
            SetEffectManager(&m_Manager);
            next.push_back({particle.get(), type, m_List.Add(std::make_unique<CEffectParticle>(m_Handles, effect->Members()))});
        } else if (dynamic_cast<const CTreadMarkState*>(particle.get())) {
            next.push_back({particle.get(), type, m_List.Add(std::make_unique<CTreadMarkParticle>(m_Handles, m_Terrain, m_Device))});
        }
        // A kept track changes with the game clock: its copy follows it every frame.
        if (type == WORLD_EFFECT_TREAD_MARK)
            if (CWorldEffect* shown = m_List.Find(next.back().Id); shown && shown->GetType() == WORLD_EFFECT_TREAD_MARK) {
                const auto& kept = static_cast<const CTreadMarkState&>(*particle);
                // The copy is overwritten with the game's points and clock, so whatever its own
                // ticks added to the time is replaced each frame.
                static_cast<CTreadMarkParticle*>(shown)->ShowKept(kept.Members(), kept.Now());
            }
        if (type == WORLD_EFFECT_EFFECT)
            if (CWorldEffect* shown = m_List.Find(next.back().Id);
                shown && static_cast<const CEffectParticleState&>(*particle).Members().m_Stopped)
                shown->Stop();
    }
    // Only entries that were not taken over still have a pointer. Its object may no longer exist,
    // so the pointer is tested but never followed.
    for (const Shown& gone : m_Shown)
        if (gone.Game)
            if (CWorldEffect* shown = m_List.Find(gone.Id)) {
                shown->Stop();
                // A track stops by having no points.
                if (gone.Type == WORLD_EFFECT_TREAD_MARK && shown->GetType() == WORLD_EFFECT_TREAD_MARK)
                    static_cast<CTreadMarkParticle*>(shown)->ShowKept(TreadMarkMembers{}, 0);
            }
    m_Shown = std::move(next);
}

bool CWorldEffects::HasSelectionDecal() const { return m_SelectionDecal && m_SelectionDecal->HasTexture(); }

void CWorldEffects::DrawSelectionDecal(const Vector3& centre, float yaw, float radius, uint32_t colour, bool onWater)
{
    if (!m_Device || !m_SelectionDecal)
        return;
    m_Device->ApplyStateBlock("Footprint");
    m_SelectionDecal->Draw(centre.x, centre.y, centre.z, yaw, colour, radius, onWater);
}

void CWorldEffects::DrawSelectionFootprint(C3DObject* object, const Vector3& position, float yaw, uint32_t colour)
{
    if (!m_Device || !m_SelectionDecal)
        return;
    m_Device->ApplyStateBlock("Footprint");
    // The decal borrows the model for this one call and lets go of it afterwards, so it keeps no
    // pointer to an object it does not own.
    m_SelectionDecal->SetObject(object);
    m_SelectionDecal->DrawFootprint(position.x, position.y, position.z, yaw, colour);
    m_SelectionDecal->SetObject(nullptr);
}

void CWorldEffects::DrawSelectionFlat(const Vector3& position, float yaw, float radius, uint32_t colour)
{
    if (!m_Device || !m_SelectionDecal)
        return;
    m_Device->ApplyStateBlock("Footprint");
    m_SelectionDecal->DrawFlat(position.x, position.y, position.z, yaw, radius, colour);
}

void CWorldEffects::AttachUnitEffect(HID unit, const std::string& dummy, const std::string& effectFile)
{
    CHandle* handle = m_Handles ? m_Handles->GetHandle(unit, false) : nullptr;
    if (!handle)
        return;
    Vector3 local;
    // A unit without this dummy carries the effect at its own origin.
    if (!handle->GetDummyPosition(dummy, local))
        local = Vector3();
    SetEffectManager(&m_Manager);
    auto effect = std::make_unique<CEffectParticle>(m_Handles, effectFile, EFFECT_TIMEOUT_ENDLESS, false, 1.0f, 0);
    effect->SetRelativePosition(unit, local, 0.0f, true);
    effect->UpdateFrame(0);
    // AttachDummyEffects files its ids in the same map, so StopUnitEffects ends both sorts
    // together.
    m_UnitEffects[unit].push_back(m_List.Add(std::move(effect)));
}

void CWorldEffects::StopUnitEffects(HID unit)
{
    const auto it = m_UnitEffects.find(unit);
    if (it == m_UnitEffects.end())
        return;
    for (int32_t id : it->second)
        if (CWorldEffect* e = m_List.Find(id))
            e->Stop();
    m_UnitEffects.erase(it);
}

// Feeds one track per wheel dummy, named by the prefix and a number of at least two digits from 01
// on. Entry n - 1 of the unit's vector belongs to dummy n, and the first missing number ends the
// search, so the dummies must be numbered without holes.
void CWorldEffects::UpdateWheelTracks(HID unit, const std::string& prefix)
{
    constexpr int32_t kTracksMax = 100;
    CHandle* handle = m_Handles ? m_Handles->GetHandle(unit, false) : nullptr;
    if (!handle)
        return;
    const CGameEngine* engine = m_Handles->GetGameEngine();
    // At least 1, because the cell computation below divides by these sizes.
    const int32_t cellX = std::max(1, m_Handles->GetTileSize(0)), cellZ = std::max(1, m_Handles->GetTileSize(2));
    std::vector<int32_t>& tracks = m_Tracks[unit];
    for (int32_t n = 1; n <= kTracksMax; ++n) {
        char name[64];
        std::snprintf(name, sizeof name, "%s%02d", prefix.c_str(), n);
        CPoint3D point;
        if (!handle->GetDummyPoint(name, point))
            break;
        if (tracks.size() < size_t(n))
            tracks.resize(size_t(n), 0);
        // Id 0 or an ended track both give null here, and a fresh track takes over the slot.
        auto* track = static_cast<CTreadMarkParticle*>(tracks[n - 1] ? m_List.Find(tracks[n - 1]) : nullptr);
        if (!track) {
            tracks[n - 1] = m_List.Add(std::make_unique<CTreadMarkParticle>(m_Handles, m_Terrain, m_Device));
            track = static_cast<CTreadMarkParticle*>(m_List.Find(tracks[n - 1]));
        }
        // Cells are found with floor, not by truncation: with a cell size of 10, x = -5 lies in
        // cell -1 and not in cell 0.
        const Vector3 world = handle->GetWorldPos(point);
        const int32_t flags =
            engine ? engine->GetTextureFlagsAt(int32_t(std::floor(world.x / float(cellX))), int32_t(std::floor(world.z / float(cellZ))))
                   : 0;
        // Ground that takes no footprints breaks the track. Without a game engine the flags are 0,
        // so only gaps are asked for.
        if (flags & TEXTURE_BIT_FOOTPRINTS)
            track->AddPoint(world);
        else
            track->AddGap();
    }
}

std::vector<CTreadMarkParticle*> CWorldEffects::GetWheelTracks(HID unit) const
{
    std::vector<CTreadMarkParticle*> out;
    if (const auto it = m_Tracks.find(unit); it != m_Tracks.end())
        for (int32_t id : it->second) {
            CWorldEffect* e = id ? m_List.Find(id) : nullptr;
            // A slot without a living track yields null, so positions in the result still match
            // the dummy numbers.
            out.push_back(e && e->GetType() == 15 ? static_cast<CTreadMarkParticle*>(e) : nullptr);
        }
    return out;
}

void CWorldEffects::StartCollapseDust(HID object)
{
    CHandle* handle = m_Handles ? m_Handles->GetHandle(object, false) : nullptr;
    // The map entry doubles as the mark that the dust has been raised, so a second call for the
    // same object does nothing.
    if (!handle || m_CollapseDust.count(object))
        return;
    // A fallen unit has no zones and raises no cloud: the cloud is a building's.
    const int32_t zones = handle->GetHitZoneCount();
    if (zones == 0 && !handle->HasProperty(PROPERTY_BUILDING, false))
        return;
    std::vector<int32_t>& dust = m_CollapseDust[object];
    // A building without hit zones still gets one cloud, at its own position.
    for (int32_t zone = 0; zone < std::max(zones, 1); ++zone) {
        // The cloud stays where the house stood: the collapsing model sinks into the ground and
        // would take a cloud riding on it along, out of sight.
        const Vector3 at = zones > 0 ? handle->GetHitZoneWorldPos(zone) : handle->GetPosition();
        if (PlaceEffect(EFFECT_COLLAPSE_DUST, at))
            dust.push_back(m_List.GetLastId());
    }
}

std::vector<CEffectParticle*> CWorldEffects::GetCollapseDust(HID object) const
{
    std::vector<CEffectParticle*> out;
    if (const auto it = m_CollapseDust.find(object); it != m_CollapseDust.end())
        for (int32_t id : it->second)
            out.push_back(AsEffect(m_List.Find(id)));
    return out;
}

std::vector<CEffectParticle*> CWorldEffects::GetFires(HID object) const
{
    std::vector<CEffectParticle*> out;
    const auto it = m_Fires.find(object);
    if (it != m_Fires.end())
        for (int32_t id : it->second)
            out.push_back(id ? AsEffect(m_List.Find(id)) : nullptr);
    return out;
}

// Brings the fire of one zone to the given strength: starts it, rescales it or puts it out. The
// zone's slot holds the list id, and the vector grows when a higher zone is first asked for.
void CWorldEffects::SetHitZoneFire(CHandle& object, size_t zone, float strength)
{
    std::vector<int32_t>& fires = m_Fires[object.GetHID()];
    if (fires.size() <= zone)
        fires.resize(zone + 1, 0);
    CEffectParticle* fire = fires[zone] ? AsEffect(m_List.Find(fires[zone])) : nullptr;
    if (strength <= 0.0f) {
        if (fire)
            fire->Stop();
        // Clearing the slot at once lets a new fire start here while the old one is still dying
        // down.
        fires[zone] = 0;
        return;
    }
    // A strength of 0.1 is shown at 0.35, while 3 stays 3. Zero never gets this far, so the
    // minimum cannot keep a dead fire alight.
    const float scale = std::max(strength, kFireScaleMin);
    if (fire) {
        // This runs every frame for a burning object, so the scale is set only when it has
        // changed.
        if (fire->GetEffect() && fire->GetEffect()->GetScale() != scale)
            fire->SetScale(scale);
        return;
    }
    const char* file = EFFECT_FIRE;
    if (object.GetTypeGUID() == kPitchFireGuid && zone < 2)
        file = zone == 0 ? EFFECT_FIRE_PITCH1 : EFFECT_FIRE_PITCH2;
    const Vector3 at = object.GetHitZoneWorldPos(int32_t(zone));
    // AttachEffect expects an offset from the object, so the object's position is taken off the
    // zone's world position.
    const Vector3 offset(at.x - object.GetPosition().x, at.y - object.GetPosition().y, at.z - object.GetPosition().z);
    if (CEffectParticle* made = AttachEffect(file, object.GetHID(), offset)) {
        made->SetScale(scale);
        fires[zone] = m_List.GetLastId();
    }
}

// First drops the records of objects that are gone, then walks every living object and brings its
// effects up to date. The clean-up has to come first, since a reused HID would otherwise inherit
// the records of its predecessor.
void CWorldEffects::UpdateObjects(int32_t frameMs)
{
    if (!m_Handles)
        return;
    for (auto it = m_Dressed.begin(); it != m_Dressed.end();)
        it = m_Handles->GetHandle(it->first, false) ? std::next(it) : m_Dressed.erase(it);
    for (auto it = m_HandleEffects.begin(); it != m_HandleEffects.end();)
        it = m_Handles->GetHandle(it->first, false) ? std::next(it) : m_HandleEffects.erase(it);
    // The tracks of vehicles that are gone fade out and end.
    for (auto it = m_Tracks.begin(); it != m_Tracks.end();) {
        if (m_Handles->GetHandle(it->first, false)) {
            ++it;
            continue;
        }
        // The tracks outlive their vehicle: the list keeps them until their points have run out,
        // and only the record goes now.
        for (int32_t id : it->second)
            if (CWorldEffect* e = id ? m_List.Find(id) : nullptr; e && e->GetType() == 15)
                static_cast<CTreadMarkParticle*>(e)->SetDeleteWhenEmpty(true);
        it = m_Tracks.erase(it);
    }
    // The dust stays with the ruin; only the bookkeeping of objects that are gone goes.
    for (auto it = m_CollapseDust.begin(); it != m_CollapseDust.end();)
        it = m_Handles->GetHandle(it->first, false) ? std::next(it) : m_CollapseDust.erase(it);
    // Objects that are gone stop the effects they carried; the HID may come back for another.
    for (auto it = m_Linked.begin(); it != m_Linked.end();) {
        if (m_Handles->GetHandle(it->first.first, false)) {
            ++it;
            continue;
        }
        if (CWorldEffect* e = m_List.Find(it->second))
            e->Stop();
        it = m_Linked.erase(it);
    }
    // Objects that are gone put out their fires.
    for (auto it = m_Fires.begin(); it != m_Fires.end();) {
        if (m_Handles->GetHandle(it->first, false)) {
            ++it;
            continue;
        }
        for (int32_t id : it->second)
            if (CWorldEffect* e = m_List.Find(id))
                e->Stop();
        it = m_Fires.erase(it);
    }
    for (int32_t list = 0; list < HANDLE_LIST_COUNT; ++list) {
        if (m_Handles->Registry().GetCapacity(list) <= 0)
            continue;
        for (HID hid = m_Handles->GetFirstHIDOfList(list); !IsNoHID(hid); hid = m_Handles->Registry().NextHID(hid)) {
            CHandle* object = m_Handles->GetHandle(hid, false);
            if (!object)
                continue;
            // The stored pointer is compared as well as the HID, so another object under the same
            // HID is dressed anew.
            if (auto seen = m_Dressed.find(hid); (seen == m_Dressed.end() || seen->second != object) && HasModel(*object)) {
                // The object is marked before its effects are attached, so this happens once per
                // object. One met while the quality is too low is marked too and is not dressed
                // when the quality rises later.
                m_Dressed[hid] = object;
                AttachDummyEffects(*object);
            }
            // The second test catches objects whose list has just become empty: they need one more
            // update to end what is still running.
            if (!object->GetHefList().empty() || m_HandleEffects.count(hid))
                UpdateHandleEffects(*object, frameMs);
            // A building brought to no hit points collapses. Its behaviour marks it dying in the
            // same step, before the object's own tick could call for the dust.
            if (object->GetValues().GetMax(VALUE_HITPOINTS) > 0 && object->GetValues().GetCurrent(VALUE_HITPOINTS) <= 0 &&
                object->HasProperty(PROPERTY_BUILDING, true) && !m_CollapseDust.count(hid))
                StartCollapseDust(hid);
            // Brings the fire status to the scale of FireStrengths: a status of 50 becomes level
            // 500.
            const int32_t level = object->GetFireStatus() * 10;
            // An object that has just stopped burning still has an entry and passes on, so that
            // the zero strengths below stop its fires before the entry is erased.
            if (level <= 0 && !m_Fires.count(hid))
                continue;
            const std::vector<float> strengths = FireStrengths(level, object->GetHitZoneCount());
            for (size_t zone = 0; zone < strengths.size(); ++zone)
                SetHitZoneFire(*object, zone, strengths[zone]);
            if (level <= 0)
                m_Fires.erase(hid);
        }
    }
}

// Matches the running handle effects to the object's list of names and advances them. Each one
// calls back with a record and an angle, and PlaceAround turns that into an effect in the list.
void CWorldEffects::UpdateHandleEffects(CHandle& object, int32_t frameMs)
{
    auto& running = m_HandleEffects[object.GetHID()];
    // The object's list of names decides: new names start, removed names end.
    std::vector<std::unique_ptr<CHandleEffect>> kept;
    for (const std::string& name : object.GetHefList()) {
        // Entries already moved to kept are null, hence the test of e. A name listed twice
        // therefore gets two effects of its own.
        auto found = std::find_if(running.begin(), running.end(),
                                  [&](const auto& e) { return e && e->GetFileName() == name; });
        if (found != running.end())
            kept.push_back(std::move(*found));
        else
            kept.push_back(std::make_unique<CHandleEffect>(name, object.GetHID()));
    }
    // Destroys the handle effects whose names are gone. Effects they have already placed belong to
    // the list and are not touched.
    running = std::move(kept);
    for (auto& effect : running)
        effect->Update(frameMs, [&](const ParticleMove& record, float angle) { PlaceAround(object, record, angle); });
    // This erase must come last, because running refers into the map entry it removes.
    if (running.empty())
        m_HandleEffects.erase(object.GetHID());
}

// Places one effect on a circle around the object at the given angle. The radius is zero for
// PARTICLEMOVE_CENTERPOS, the larger horizontal half extent for PARTICLEMOVE_EXTENTRADIUS, and
// otherwise comes from the vision range. The first of these flags wins when both are set.
void CWorldEffects::PlaceAround(CHandle& object, const ParticleMove& record, float angle)
{
    constexpr int32_t kVisionRange = 18;
    float r = 0.0f;
    if (record.Flags & PARTICLEMOVE_CENTERPOS) {
        r = 0.0f;
    } else if (record.Flags & PARTICLEMOVE_EXTENTRADIUS) {
        Vector3 half;
        if (IVisualProxy* proxy = object.GetRenderHandle())
            proxy->GetBoundingHalfExtents(half, false);
        r = std::max(half.x, half.z);
    } else {
        // The division by 4 is in whole numbers: a value of 30 gives 7 tiles, which is 70 with a
        // tile size of 10. PARTICLEMOVE_HALFVISIONRANGE then leaves two thirds of that, about
        // 46.7.
        r = float(object.GetValues().GetCurrent(kVisionRange) / 4) * float(m_Handles->GetTileSize(0));
        if (record.Flags & PARTICLEMOVE_HALFVISIONRANGE)
            r *= 0.6666667f;
    }
    const Vector3& o = object.GetPosition();
    Vector3 point(o.x + r * std::cos(angle), 0.0f, o.z + r * std::sin(angle));
    // Over water the higher of ground and water level counts, so the effect sits on the surface
    // and not on the bed. Without a terrain grid the height stays 0.
    if (m_Terrain && m_Terrain->HasGrid())
        point.y = std::max(m_Terrain->GetHeight(point.x, kGroundSearchHeight, point.z), m_Terrain->GetWaterLevel());
    const Vector3 offset(point.x - o.x, point.y - o.y, point.z - o.z);
    SetEffectManager(&m_Manager);
    // The timeout is at least 100, the length of one list step in ms: a record with 40 runs with
    // 100.
    auto effect = std::make_unique<CEffectParticle>(m_Handles, record.EffectFile, std::max(record.EffectDuration, 100),
                                                    false, 1.0f, 0);
    // Carried along at that offset, turned by its angle on the circle.
    effect->SetRelativePosition(object.GetHID(), offset, angle, false);
    effect->UpdateFrame(0);
    m_List.Add(std::move(effect));
}

// Hangs the listed effects on every numbered dummy the model has. The model must be loaded by
// then, since a model without dummies yet would end the search at number 01; UpdateObjects checks
// this with HasModel before calling.
void CWorldEffects::AttachDummyEffects(CHandle& object)
{
    constexpr int32_t kDummyEffectsQuality = 2;
    constexpr int32_t kDummiesMax = 99;
    if (CFootprintParticle::s_ParticlesQuality < kDummyEffectsQuality || !m_Handles)
        return;
    for (const auto& entry : m_Handles->Fire().GetEffectList()) {
        for (int32_t n = 1; n <= kDummiesMax; ++n) {
            char name[64];
            // Numbers start at 01 and the first missing one ends the search for this prefix; the
            // next list entry then starts again at 01.
            std::snprintf(name, sizeof name, "%s%02d", entry.dummyPrefix.c_str(), n);
            Vector3 local;
            if (!object.GetDummyPosition(name, local))
                break;
            SetEffectManager(&m_Manager);
            // The list names its files below the data folder.
            const std::string file = entry.effectFile.rfind("data/", 0) == 0 ? entry.effectFile : "data/" + entry.effectFile;
            auto effect = std::make_unique<CEffectParticle>(m_Handles, file, EFFECT_TIMEOUT_ENDLESS, false, 1.0f, 0);
            // The dummy position is local to the object, so the effect is attached to turn along
            // with it.
            effect->SetRelativePosition(object.GetHID(), local, 0.0f, true);
            effect->UpdateFrame(0);
            m_UnitEffects[object.GetHID()].push_back(m_List.Add(std::move(effect)));
        }
    }
}
