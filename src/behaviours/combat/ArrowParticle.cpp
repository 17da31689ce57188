/*
 * Steps an arrow or a thrown charge through its flight in fixed ticks and draws it on a separate
 * frame clock. Tick advances the flight time, asks CheckHit what the arrow meets at that moment,
 * then picks effects and sounds and passes the hit on through SendHit; a shot with a message but
 * no game trajectory takes FlyToMessage instead. CheckHit leaves its findings in members, the
 * impact point in the attack record and a cleared target id after a landing, so it has to run
 * before the hit is built. UpdateFrame and CarryFire move only the drawn arrow, its trail and its
 * flame.
 */
#include "behaviours/combat/ArrowParticle.h"

#include "behaviours/combat/Trajectory.h"
#include "core/TextArchive.h"
#include "behaviours/Property.h"
#include "engine/models/ModelGeometry.h"
#include "game/GameContext.h"
#include "game/GameFeedback.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/HandleManagerWorld.h"
#include "objects/HandleStatus.h"
#include "objects/MatchRule.h"
#include "objects/ObjectEffects.h"
#include "objects/PropertyIds.h"
#include "objects/SavegameChecks.h"
#include "world/HeightMap.h"
#include "world/SectorGrid.h"
#include "world/WorldParticleRecord.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {
constexpr Fixed kArrowNearRadius = 4096;      // within the fight range: 1.0 cell around the target
constexpr Fixed kArrowFarRadius = 6144;       // beyond it: 1.5 cells
constexpr Fixed kArrowStrikeRadius = 2048;    // another object within 0.5 cell of the path
constexpr int32_t kArrowArmouredCode = 0x20000;
constexpr Fixed kArrowOneCell = 4096;
// Impact sounds: action ids of the shooter's sound set (into the ground, into an object).
constexpr int32_t kArrowSoundGround = 3;
constexpr int32_t kArrowSoundObject = 2;
constexpr int32_t kArrowSoundFlags = 34;
constexpr float kArrowDegToRad = 3.14159265f / 180.0f;
// Effects of the shooter's type ("<name>_<GUID>.pef"): what an arrow raises where it lands or
// strikes, and the trail it leaves in flight.
constexpr const char* kImpactGround = "einschlagboden";
constexpr const char* kImpactBuilding = "einschlagbuilding";
constexpr const char* kImpactPattern = "einschlagpattern";
constexpr const char* kImpactUnit = "einschlagunit";
constexpr const char* kTrail = "geschoss";
constexpr const char* kFireTrail = "data/effects/brandpfeil_rauchspur.pef";
constexpr const char* kFireFlame = "data/effects/brandpfeil_feuer.pef";
// Where the flame sits on the arrow's model.
constexpr const char* kFireDummy = "brandpfeil01";
// Modes of the searches for objects in the arrow's way and around an area hit.
constexpr uint32_t kArrowStruckMode = MM_HL_ENEMYLIST | MM_HL_NOMANSLIST;
constexpr uint32_t kArrowAreaMode = MM_ANDALL | MM_HL_ENEMYLIST | MM_HL_NOMANSLIST;
constexpr uint32_t kArrowAreaUnitMode = MM_CHECKPROPERTY | MM_ANDALL | MM_HL_ENEMYLIST | MM_CHECKNOTHANDLETYPE;

// Half the height of the object's bounds, converted from world units to fixed-point cells. Bounds
// 200 high on a tile size of 100 give 100 / 100 = 1.0 cell, which is 4096. Without geometry or a
// usable tile size the answer is 0, so CheckHit then takes the object's own position as its top.
Fixed ArrowHalfHeightInCells(const CHandle& object, int32_t tileY)
{
    const ModelGeometry* geometry = object.GetGeometry();
    if (!geometry || tileY <= 0)
        return 0;
    const float half = (geometry->m_Bounds.m_Corners[7].y - geometry->m_Bounds.m_Corners[0].y) * 0.5f;
    return FloatToFixed(half / static_cast<float>(tileY));
}
} // namespace

// Leaves the record empty and loads no model; Serialize can fill the record afterwards, and Tick
// fetches the model.
CArrowParticle::CArrowParticle(CHandleManager* manager) : m_Manager(manager) {}

CArrowParticle::CArrowParticle(CHandleManager* manager, ArrowInfo info) : m_Manager(manager), m_Info(std::move(info))
{
    LoadModel();
}

// The flame is a running effect held only by its id, so it has to be stopped here or it would
// outlive the arrow. An id of 0 means none was started.
CArrowParticle::~CArrowParticle()
{
    if (m_FireEffect != 0)
        if (IObjectEffects* effects = GetObjectEffects())
            effects->StopCarriedEffect(m_FireEffect);
}

void CArrowParticle::LoadModel()
{
    // A missing model leaves the arrow invisible; it flies and hits all the same.
    if (m_Info.arrowmesh.name.empty() && !m_Info.arrowmesh.Get() && !m_Info.arrowName.empty())
        m_Info.arrowmesh.name = "data/q3d/demo/" + m_Info.arrowName + ".qmo";
    // Tick repeats this fetch, so a model that is not there yet can still appear during the
    // flight.
    m_Info.arrowmesh.Fetch(m_Manager);
}

bool CArrowParticle::Serialize(CTextArchive& a)
{
    std::unique_ptr<CWorldParticle> fire;
    // The pointer is a local that starts empty: saving writes an empty entry under this name, and
    // whatever loading puts in it is dropped on return. The entry keeps its place in the record;
    // the flame itself is started anew by CarryFire.
    a.Member("m_Fire", fire, 0);
    a.Member("m_Info", m_Info, 0);
    a.MemberInt("m_Flighttime", m_Flighttime, 0);
    a.MemberVector3("m_Position", m_Position, 0);
    a.MemberBool("m_IsFading", m_IsFading, 0);
    a.MemberInt("m_FadeTime", m_FadeTime, 0);
    a.MemberBool("m_Missed", m_Missed, 0);
    if (!a.IsLoading())
        return true;
    // The frame clock is not saved. Starting it at the tick's flight time lets the drawn arrow
    // resume where the simulated one is instead of at the bow.
    m_FrameTime = m_Flighttime;
    // The objects are back when the effects are read. The target is any object the shooter
    // aimed at, the shooter one on the map (trees and resources shoot nothing); both may be
    // gone since.
    if (!m_Manager)
        return true;
    // Both ids are checked before either result is tested, so a bad target id does not skip the
    // check of the shooter.
    const bool target = CheckLoadedHID(*m_Manager, HID_NONE, "m_ParticleList.targethid", m_Info.targethid, SavedKind::Any);
    const bool shooter = CheckLoadedHID(*m_Manager, HID_NONE, "m_ParticleList.AttackerHID",
                                        m_Info.AttackerValues.AttackerHID, SavedKind::OnMap);
    if (!target || !shooter)
        a.SetLoadFailed();
    return true;
}

// Tests the arrow's place at the current flight time in a fixed order: the target within radius,
// then the height map, then other objects close to the path, and last the bare terrain. The first
// match decides. Needs a game trajectory and a manager, both of which Tick has checked.
CArrowParticle::EHit CArrowParticle::CheckHit(Fixed radius)
{
    const CTrajectory& game = *m_Info.GameTrajectoryFunction;
    const CPoint3D q = game.GetPosition(m_Flighttime);
    CHandle* target = m_Info.targethid != 0 ? m_Manager->GetHandle(m_Info.targethid, true) : nullptr;
    CHandle* struck = nullptr;
    CPoint3D impact = q;
    const auto land = [this, &q]() {
        const IGameContext* engine = GameContextOf(m_Manager);
        // The ground sound and effect are raised only less than one cell above the terrain. An
        // arrow stopped higher up, by a raised height map entry, ends without either.
        if (engine && q.m_y < WrapAdd(engine->GetTerrainHeightAt(q), kArrowOneCell)) {
            Sound(kArrowSoundGround, q);
            SpawnImpactEffect(kImpactGround, q, true);
        }
        // Clearing the target id is what makes a landed arrow harmless: Tick then finds no target
        // and stops before any hit is sent.
        m_Info.targethid = 0;
        return EHit::Ground;
    };
    if (target && PointDistance(target->GetPos(), q) < radius) {
        struck = target;
        // A hit on the target counts at the aimed end of the trajectory, not at the point where
        // the arrow came within the radius. The drawn position jumps to its own end point too, and
        // Tick places the building effect there.
        impact = game.GetTargetPt();
        if (m_Info.FrameTrajectoryFunction)
            m_Position = ToWorld(m_Info.FrameTrajectoryFunction->GetTargetPt());
    } else if (CHeightMap* map = m_Manager->World().GetHeightMap(); map && q.m_y < map->GetHeightAtPos(q)) {
        // Below the height map the cell's occupant is what was struck; a cell with no living
        // occupant counts as ground.
        const HID occupant = map->GetHIDAtPos(q);
        struck = IsNoHID(occupant) || occupant == 0 ? nullptr : m_Manager->GetHandle(occupant, true);
        if (!struck)
            return land();
    } else {
        CSectorGrid* grid = m_Manager->GetSectorGrid();
        MatchRule rule;
        rule.m_Mode = kArrowStruckMode;
        struck = grid ? grid->FindNearest(q, rule, kArrowStrikeRadius, HIDList(m_Info.AttackerValues.AttackerHID), -1) : nullptr;
        if (!struck) {
            const IGameContext* engine = GameContextOf(m_Manager);
            // Nothing is near the path, so only the terrain can still stop the arrow. Without a
            // game context there is no terrain height to compare and it flies on.
            if (!engine || q.m_y >= engine->GetTerrainHeightAt(q))
                return EHit::None;
            return land();
        }
    }
    if (struck != target) {
        // An object other than the target is struck only below its top, its base plus twice the
        // half height. With the base at 0 and a half height of 4096 the top is 8192: an arrow at
        // 8191 strikes, one at 8192 passes over.
        const Fixed top = WrapAdd(struck->GetPos().m_y, WrapMul(2, ArrowHalfHeightInCells(*struck, m_Manager->GetTileSize(1))));
        if (q.m_y >= top)
            return EHit::None;
    }
    m_Missed = struck != target;
    // ToHitMessage sends this point along, so it must be stored before SendHit builds the message.
    m_Info.AttackerValues.m_TargetPos = impact;
    return struck == target ? EHit::Target : EHit::Object;
}

// The flight time grows before anything is tested, so the first test already happens one tick into
// the flight. False ends the arrow, whether or not a hit was dealt.
bool CArrowParticle::Tick()
{
    m_Info.arrowmesh.Fetch(m_Manager);
    m_Flighttime += TICK_MS;
    if (!m_Info.GameTrajectoryFunction && m_Info.msg && m_Manager)
        return FlyToMessage();
    if (!m_Info.GameTrajectoryFunction || !m_Manager)
        return false;
    const CAttackInfo& attack = m_Info.AttackerValues;
    const CPoint3D g = m_Info.GameTrajectoryFunction->GetPosition(m_Flighttime);
    EHit hit = EHit::None;
    // Inside the fight range a tick without contact just continues. At or beyond it the arrow gets
    // one last test with the wider radius and then ends. With a range of 40960, ten cells, an
    // arrow at nine cells tests 1.0 cell and flies on; at exactly ten it tests 1.5 cells and is
    // finished either way.
    if (PointDistance(g, attack.AttackerPos) < attack.AttackerFightRange) {
        hit = CheckHit(kArrowNearRadius);
        if (hit == EHit::None)
            return true;
    } else {
        hit = CheckHit(kArrowFarRadius);
        if (hit == EHit::None) {
            m_IsFading = true;
            return false;
        }
    }
    // A shot whose shooter or target is gone deals nothing.
    CHandle* attacker = m_Manager->GetHandle(attack.AttackerHID, false);
    CHandle* target = m_Info.targethid != 0 ? m_Manager->GetHandle(m_Info.targethid, true) : nullptr;
    if (!attacker || !target)
        return false;
    const CProperty* walking = target->GetProperty(PROPERTY_WALKING);
    // Targets that walk and lack the armoured code bleed; everything else gets the building or
    // pattern effect further down.
    if (walking && walking->IsEnabled() && !target->CheckMatchBits(kArrowArmouredCode)) {
        // The zone choice turns the target's round robin whether or not anything is shown.
        CPoint3D at;
        target->GetHitZonePos(attack.AttackerPos, at);
        if (IObjectEffects* effects = GetObjectEffects()) {
            RaiseWalkerToGround(*target, at);
            effects->StartBloodAt(ToWorld(at));
        }
        SendHit(*target);
        if (m_Info.DamageRadius > 0) {
            SpawnImpactEffect(kImpactUnit, target->GetPos(), true);
            Sound(kArrowSoundGround, target->GetPos());
            if (CSectorGrid* grid = m_Manager->GetSectorGrid()) {
                MatchRule rule;
                rule.m_Mode = kArrowAreaUnitMode;
                rule.m_PropertyId = PROPERTY_WALKING;
                rule.m_MatchCode = kArrowArmouredCode;
                HandlePtrList around;
                grid->CollectInRange(around, target->GetPos(), rule, m_Info.DamageRadius, HIDList(attack.AttackerHID), false);
                std::vector<HID> hids;
                // The target is left out here because it has already had its hit above.
                for (CHandle* h : around)
                    if (h != target)
                        hids.push_back(h->GetHID());
                for (HID hid : hids)
                    if (CHandle* other = m_Manager->GetHandle(hid, true)) {
                        SendHit(*other);
                        SpawnImpactEffect(kImpactUnit, other->GetPos(), true);
                    }
            }
        }
        return false;
    }
    // The effect, the sound and the property test come before SendHit, so they see the target as
    // it was before the hit.
    SpawnWorldEffect(target->HasProperty(PROPERTY_PATTERN, true) ? kImpactPattern : kImpactBuilding, m_Position);
    Sound(kArrowSoundObject, g);
    SendHit(*target);
    return false;
}

bool CArrowParticle::FlyToMessage()
{
    // A thrown charge (the head hunter's dynamite) has no trajectory: it flies straight from its
    // start to its aim at its speed and, arriving, hands its message to the thrower, who deals
    // the hit.
    const Vector3 way(m_Info.ziel.x - m_Info.start.x, m_Info.ziel.y - m_Info.start.y, m_Info.ziel.z - m_Info.start.z);
    // The speed is in world units per millisecond, since length divided by speed is compared with
    // the flight time. A way of 600 at speed 0.5 takes 1200 ms: after 300 ms the charge is a
    // quarter of the way, and it arrives on the twelfth tick.
    const float length = std::sqrt(way.x * way.x + way.y * way.y + way.z * way.z);
    // A saved speed may be anything: the flight time is kept within what an int holds.
    const float ms = m_Info.speed > 0.0f ? length / m_Info.speed : 0.0f;
    // A speed of zero or below, or a result that is not finite, gives a flight of 0, and the
    // charge then arrives on its first tick.
    const int32_t flight = std::isfinite(ms) ? int32_t(std::min(ms, 1.0e9f)) : 0;
    const float f = flight > 0 ? std::min(1.0f, float(m_Flighttime) / float(flight)) : 1.0f;
    m_Position = Vector3(m_Info.start.x + way.x * f, m_Info.start.y + way.y * f, m_Info.start.z + way.z * f);
    if (m_Flighttime < flight)
        return true;
    if (CHandle* thrower = m_Manager->GetHandle(m_Info.AttackerValues.AttackerHID, false)) {
        // SendMessage takes a block the receiver may write to, so it gets a copy and the stored
        // message stays as it was. If the thrower is gone, the charge ends without a message.
        CMessageBlock arrived = *m_Info.msg;
        thrower->SendMessage(arrived);
    }
    return false;
}

// Converts fixed-point cells to world units with each axis's own tile size: 6144 is 1.5 cells, or
// 150 on a tile size of 100. Needs a manager.
Vector3 CArrowParticle::ToWorld(const CPoint3D& at) const
{
    const auto tile = [this](int32_t axis) { return static_cast<float>(m_Manager->GetTileSize(axis)); };
    return Vector3(FixedToFloat(at.m_x) * tile(0), FixedToFloat(at.m_y) * tile(1), FixedToFloat(at.m_z) * tile(2));
}

// Keeps the point's height above the object and adds it to the terrain, and never lowers the
// point. With the object at 0, the point at 2048 and the terrain at 4096 the result is 6144.
// Objects with hit zones are left alone.
void CArrowParticle::RaiseWalkerToGround(const CHandle& object, CPoint3D& at) const
{
    // Walkers keep the height 0 in the simulation; their blood shows where they stand.
    if (const IGameContext* engine = GameContextOf(m_Manager); engine && object.GetHitZoneCount() == 0)
        at.m_y = std::max(at.m_y, WrapAdd(engine->GetTerrainHeightAt(object.GetPos()), WrapSub(at.m_y, object.GetPos().m_y)));
}

// Builds the file name from the effect's name and the shooter's type id: "geschoss" and 12 give
// data/effects/geschoss_12.pef. A name too long for the buffer is cut off, not overrun.
std::string CArrowParticle::ShooterEffect(const char* name) const
{
    char file[96];
    std::snprintf(file, sizeof file, "data/effects/%s_%d.pef", name, static_cast<int>(m_Info.AttackerValues.AttackerGUID));
    return file;
}

void CArrowParticle::SpawnImpactEffect(const char* name, const CPoint3D& at, bool onGround) const
{
    IObjectEffects* effects = GetObjectEffects();
    if (!effects)
        return;
    CPoint3D point = at;
    // With onGround the height passed in is replaced by the terrain's; without a game context the
    // given height stays.
    if (onGround)
        if (const IGameContext* engine = GameContextOf(m_Manager))
            point.m_y = engine->GetTerrainHeightAt(at);
    effects->StartEffectAt(ShooterEffect(name), ToWorld(point));
}

void CArrowParticle::SpawnWorldEffect(const char* name, const Vector3& world) const
{
    if (IObjectEffects* effects = GetObjectEffects())
        effects->StartEffectAt(ShooterEffect(name), world);
}

void CArrowParticle::Sound(int32_t action, const CPoint3D& at) const
{
    m_Manager->GetEconomy().Feedback().PlayActionSound3D(action, kArrowSoundFlags, ToWorld(at), m_Info.AttackerValues.AttackerGUID, 0);
}

void CArrowParticle::SendHit(CHandle& object)
{
    // A decorative shot stops here, after Tick's own effects and sounds have been chosen, so it
    // can look like a hit without dealing one.
    if (m_Info.flags & FLAG_DECORATIVE)
        return;
    const CMessageBlock hit = m_Info.AttackerValues.ToHitMessage();
    if (!(m_Info.flags & FLAG_AREA)) {
        CHandle* receiver = &object;
        // A hit on an object with the carrying status goes to the handle linked to it instead;
        // with no linked handle it is dropped.
        if (object.HasStatus(STATUS_CARRIING))
            receiver = object.GetLinkedHandle();
        if (receiver) {
            CMessageBlock copy = hit;
            receiver->SendMessage(copy);
        }
        return;
    }
    CSectorGrid* grid = m_Manager->GetSectorGrid();
    if (!grid)
        return;
    MatchRule rule;
    rule.m_Mode = kArrowAreaMode;
    HandlePtrList around;
    grid->CollectInRange(around, object.GetPos(), rule, m_Info.DamageRadius, HIDList(m_Info.AttackerValues.AttackerHID), false);
    // Ids are gathered first and looked up again before each message, because handling one hit may
    // remove objects that are still waiting in the list.
    std::vector<HID> hids;
    for (CHandle* h : around)
        hids.push_back(h->GetHID());
    for (HID hid : hids)
        if (CHandle* other = m_Manager->GetHandle(hid, true)) {
            // Each receiver gets a fresh copy, so what one handler writes into its block does not
            // reach the next.
            CMessageBlock copy = hit;
            other->SendMessage(copy);
        }
}

void CArrowParticle::UpdateFrame(int32_t frameMs)
{
    // A thrown charge is drawn where its step put it.
    if (!m_Info.FrameTrajectoryFunction && m_Info.msg) {
        Mat4TranslationVec(m_World, m_Position);
        return;
    }
    if (!m_Info.FrameTrajectoryFunction || !m_Manager)
        return;
    // This clock runs on frame time and is separate from the tick's flight time, so drawing at any
    // frame rate does not affect where the arrow strikes.
    m_FrameTime += frameMs;
    CPoint3D p;
    int32_t pitch = 0, yaw = 0;
    m_Info.FrameTrajectoryFunction->GetPositionAtTime(m_FrameTime, p, pitch, yaw);
    const float sx = static_cast<float>(m_Manager->GetTileSize(0));
    const float sz = static_cast<float>(m_Manager->GetTileSize(2));
    m_Position = Vector3(FixedToFloat(p.m_x) * sx, FixedToFloat(p.m_y) * sx, FixedToFloat(p.m_z) * sz);
    Matrix4 rotX, rotY, move;
    Mat4RotationX(rotX, static_cast<float>(pitch) * kArrowDegToRad);
    Mat4RotationY(rotY, static_cast<float>(yaw) * kArrowDegToRad);
    Mat4TranslationVec(move, m_Position);
    // Pitch comes first, then yaw, then the move, so the arrow turns about its own origin.
    // CarryFire uses the same order for the flame's offset and has to stay in step with this.
    m_World = rotX * rotY * move;
    // A frame in which no time passes lays no trail, otherwise puffs would pile up on one spot.
    if (frameMs != 0)
        if (IObjectEffects* effects = GetObjectEffects())
            effects->StartEffectAt((m_Info.flags & FLAG_FIRE) ? std::string(kFireTrail) : ShooterEffect(kTrail), m_Position);
    if (m_Info.flags & FLAG_FIRE)
        CarryFire(pitch, yaw);
}

void CArrowParticle::CarryFire(int32_t pitch, int32_t yaw)
{
    IObjectEffects* effects = GetObjectEffects();
    if (!effects)
        return;
    // The flame burns at the arrow's dummy, turned with the arrow; at its middle without one.
    Vector3 at = m_Position;
    Vector3 offset;
    IModelInstance* model = m_Info.arrowmesh.Get();
    if (model && model->GetDummyPosition(kFireDummy, offset)) {
        Matrix4 rotX, rotY, turn;
        Mat4RotationX(rotX, static_cast<float>(pitch) * kArrowDegToRad);
        Mat4RotationY(rotY, static_cast<float>(yaw) * kArrowDegToRad);
        turn = rotX * rotY;
        Vector3 turned;
        Vec3TransformCoord(turned, offset, turn);
        at = Vector3(at.x + turned.x, at.y + turned.y, at.z + turned.z);
    }
    // The flame is started once and afterwards only moved by its id. While the id is still 0, the
    // next frame tries again.
    if (m_FireEffect == 0)
        m_FireEffect = effects->StartCarriedEffect(kFireFlame, at);
    else
        effects->MoveCarriedEffect(m_FireEffect, at);
}
