/*
 * Keeps the state of the world's decorative effects: it ages them, decides whether they are in
 * sight, moves them and carries them through savegames. Tick runs in the game step and returns
 * false once an effect has ended, while UpdateFrame advances the motion by the milliseconds of a
 * frame. For eagles, fish and waves, Tick sets the visible flag that UpdateFrame reads, and it
 * also fetches a model that could not be loaded earlier. Each Serialize serves loading and saving
 * alike, so one list of members defines both directions.
 */
#include "world/WorldEffectKinds.h"

#include "core/TextArchive.h"
#include "game/GameFeedback.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerEconomy.h"
#include "game/GameEngine.h"
#include "engine/models/ModelService.h"
#include "engine/models/ModelShape.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr float kPi = 3.14159265f;
constexpr float kHalfPi = 1.5707964f;
// The time one Tick takes off a lifetime, in milliseconds; the lifetimes below only come out right
// if Tick is called at this interval.
constexpr int32_t kStepMs = 100;
constexpr int32_t kWaveSoundAction = 200;
constexpr int32_t kWaveSoundValue = 275;

// One turn of a circling thing: both angles advance, the heading follows the move.
void Circle(Vector3& pos, float& rot, float& xrot, float& zrot, const Vector3& centre, float radius, float dx, float dz)
{
    xrot += dx;
    zrot += dz;
    const Vector3 old = pos;
    // x follows one angle and z the other, so the path is a true circle only while both angles are
    // equal. The height is set to the centre's on each call.
    pos = Vector3(radius * std::sin(xrot) + centre.x, centre.y, radius * std::cos(zrot) + centre.z);
    // Taken from the step just made, so old must be saved before pos is overwritten. A move
    // towards larger x gives atan2(0, -1) = pi, less half a turn's half: pi/2.
    rot = std::atan2(old.z - pos.z, old.x - pos.x) - kHalfPi;
}
} // namespace

// The strings are the keys in the savegame; renaming a field must leave its string as it is, or
// older saves lose the value.
void EffectParticleMembers::Serialize(CTextArchive& a)
{
    a.MemberVector3("m_Position", m_Position, 0);
    a.MemberFloat("m_Size", m_Size, 0);
    a.MemberInt("m_TimeOut", m_TimeOut, 0);
    a.MemberInt("m_SourceHID", m_SourceHID, 0);
    a.MemberInt("m_DrainHID", m_DrainHID, 0);
    a.Member("m_SourceDummyName", m_SourceDummyName, 0);
    a.MemberBool("m_SourceDummyIsAnimated", m_SourceDummyIsAnimated, 0);
    a.MemberBool("m_DrainDummyIsAnimated", m_DrainDummyIsAnimated, 0);
    a.MemberBool("m_IsPosRelative", m_IsPosRelative, 0);
    a.MemberVector3("m_PosRelative", m_PosRelative, 0);
    a.MemberFloat("m_YRot", m_YRot, 0);
    a.MemberFloat("m_DeltaYRot", m_DeltaYRot, 0);
    a.MemberBool("m_freezed", m_freezed, 0);
    a.MemberInt("m_starttime", m_starttime, 0);
    a.Member("m_effectname", m_effectname, 0);
    a.MemberBool("m_GetYRotFromHID", m_GetYRotFromHID, 0);
    a.MemberBool("m_Stopped", m_Stopped, 0);
}

void FootprintMembers::Serialize(CTextArchive& a)
{
    // The keys count from 1, the array from 0: m_Position[0] is saved as m_Position1.
    const char* names[4] = {"m_Position1", "m_Position2", "m_Position3", "m_Position4"};
    for (int i = 0; i < 4; ++i)
        a.MemberVector3(names[i], m_Position[i], 0);
    a.MemberInt("m_RenderPos", m_RenderPos, 0);
    a.MemberFloat("m_YRot", m_YRot, 0);
    a.MemberBool("m_Visible", m_Visible, 0);
    a.MemberBool("m_Stopped", m_Stopped, 0);
    a.MemberInt("m_Lifetime", m_Lifetime, 0);
    a.MemberInt("m_FootprintType", m_FootprintType, 0);
}

// Starts with all four positions at the source, spreads the first two sideways for a pair, then
// shifts the used ones along the yaw. A forward pair (type 2) with yaw 0 at x 100, z 200 ends at
// 110/230 and 110/170; the last two positions stay at 100/200.
FootprintMembers FootprintMembers::Make(const Vector3& position, float yaw, bool forward, int32_t type, int32_t lifetime)
{
    constexpr int32_t kAtSource = 0x10, kPair = 0x2;
    constexpr float kPairSpacing = 30.0f, kStepShift = 10.0f;
    FootprintMembers m;
    m.m_YRot = yaw;
    m.m_FootprintType = type;
    m.m_Lifetime = lifetime;
    for (Vector3& p : m.m_Position)
        p = position;
    // With kAtSource set, the pair bit has no effect and the mark stays a single one at the
    // source.
    if (!(type & kAtSource)) {
        if (type & kPair) {
            m.m_RenderPos = 3;
            m.m_Position[0].x += kPairSpacing * std::cos(yaw + kHalfPi);
            m.m_Position[0].z += kPairSpacing * std::sin(yaw + kHalfPi);
            m.m_Position[1].x += kPairSpacing * std::cos(yaw - kHalfPi);
            m.m_Position[1].z += kPairSpacing * std::sin(yaw - kHalfPi);
        }
        const float shift = forward ? kStepShift : -kStepShift;
        for (int i = 0; i < ((type & kPair) ? 2 : 1); ++i) {
            m.m_Position[i].x += shift * std::cos(yaw);
            m.m_Position[i].z += shift * std::sin(yaw);
        }
    }
    return m;
}

bool CEffectParticleState::Tick()
{
    m_Members.m_TimeOut -= kStepMs;
    // Tested after the subtraction, so 0 already ends the effect: a timeout of 250 gives 150, 50
    // and -50 and ends on the third tick, one of 100 on the first.
    if (m_Members.m_TimeOut <= 0 || m_Members.m_Stopped)
        return false;
    // What rode on an object that is gone has nobody left to carry it.
    if (m_Members.m_SourceHID != HID_INVALID && m_Members.m_SourceDummyIsAnimated)
        return m_Owner && m_Owner->GetHandle(m_Members.m_SourceHID, false);
    return true;
}

bool CFootprintState::Tick()
{
    m_Members.m_Lifetime -= kStepMs;
    // Here 0 still lives, unlike the timeout of a running effect: a lifetime of 200 gives 100, 0
    // and -100 and ends on the third tick.
    if (m_Members.m_Lifetime < 0)
        m_Members.m_Stopped = true;
    return !m_Members.m_Stopped;
}

CSurfRingParticle::CSurfRingParticle(const Vector3& position, float yRot, int32_t type)
{
    m_State.m_YRot = yRot;
    m_State.m_Position = position;
    m_State.m_Type = type;
}

bool CSurfRingParticle::Serialize(CTextArchive& a)
{
    a.MemberFloat("m_XRot", m_State.m_XRot, 0);
    a.MemberFloat("m_YRot", m_State.m_YRot, 0);
    a.MemberFloat("m_ZRot", m_State.m_ZRot, 0);
    a.MemberVector3("m_Position", m_State.m_Position, 0);
    a.MemberInt("m_Type", m_State.m_Type, 0);
    a.MemberBool("m_Stopped", m_State.m_Stopped, 0);
    a.MemberBool("Visible", m_State.m_Visible, 0);
    a.MemberFloat("m_Scale", m_State.m_Scale, 0);
    a.MemberFloat("m_Transparency", m_State.m_Transparency, 0);
    a.MemberFloat("m_rad", m_State.m_rad, 0);
    return true;
}

bool CSurfRingParticle::Tick()
{
    m_State.m_Scale += 0.1f;
    // Uses the angle before it advances. From the default start at pi/2 the value begins at 0.5
    // and falls to about 0.04 in the 16th tick, which brings the angle to about 3.17, past pi, and
    // ends the ring. By then the scale has grown from 0.8 to 2.4.
    m_State.m_Transparency = std::sin(m_State.m_rad) * 0.5f;
    m_State.m_rad += 0.1f;
    if (m_State.m_rad >= kPi)
        m_State.m_Stopped = true;
    return !m_State.m_Stopped;
}

void KeptMesh::Fetch(CHandleManager* owner)
{
    CGameEngine* game = owner ? owner->GetGameEngine() : nullptr;
    // While the game has no models yet, nothing is marked as tried, so the next tick asks again.
    if (mesh.Get() || name.empty() || tried || !game || !game->GetModels().HasModels())
        return;
    // Set before loading, so a file that fails is not requested anew with every tick.
    tried = true;
    mesh = game->LoadModel(name, false);
}

// Loading always goes through the record of the mesh itself; only saving has a second way, for a
// model that is named but not there.
bool SerializeRecord(CTextArchive& a, KeptMesh& kept, int flags)
{
    if (!a.IsLoading() && !kept.mesh.Get() && !kept.name.empty()) {
        // Not fetched yet: saved as the model it will be.
        int32_t index = -1, elapsed = 0;
        float speed = 128.0f;
        bool isStatic = false;
        // These keys must match what the mesh's own record uses, because that is what reads them
        // back.
        a.MemberInt("animindex", index, flags);
        a.MemberInt("animtime", elapsed, flags);
        a.MemberFloat("animspeed", speed, flags);
        a.SerializeString("name", kept.name, flags);
        a.MemberBool("isStatic", isStatic, flags);
        return true;
    }
    const bool loaded = SerializeRecord(a, kept.mesh, flags);
    if (a.IsLoading()) {
        // Cleared first, so that an archive without a name does not leave the previous one
        // standing. The name is kept beside the mesh for Fetch, in case loading made no model.
        kept.name.clear();
        if (a.HasMember("name"))
            a.SerializeString("name", kept.name, flags);
    } else if (kept.mesh.Get() && kept.mesh->GetModel()) {
        // The model's own name replaces the kept one, so a later save without the mesh still names
        // the right file.
        kept.name = kept.mesh->GetModel()->GetName();
    }
    return loaded;
}

int32_t FogStateUnder(const CHandleManager* owner, const Vector3& world)
{
    if (!owner)
        return 0;
    // The lower bound of 1 keeps the division below from dividing by zero. With tiles of 100, a
    // world x of 1250 falls on tile 12.
    const int32_t w = std::max(owner->GetTileSize(0), 1), d = std::max(owner->GetTileSize(2), 1);
    return owner->FogQueries().GetFogStateAround(int32_t(world.x) / w, int32_t(world.z) / d, -1, 0);
}

bool CEagleParticle::Tick()
{
    m_State.m_EagleMesh.Fetch(m_Owner);
    // The bird needs a model or at least a file name to count as visible; the swarm below goes by
    // the fog alone.
    m_State.m_Visible = m_State.m_EagleMesh.HasModel() && FogStateUnder(m_Owner, m_State.m_Position) > 0;
    return true;
}

bool CFishSwarmParticle::Tick()
{
    m_State.m_FishMesh.Fetch(m_Owner);
    m_State.m_Visible = FogStateUnder(m_Owner, m_State.m_Position) > 0;
    return true;
}

bool CEagleParticle::Serialize(CTextArchive& a)
{
    a.Member("m_EagleMesh", m_State.m_EagleMesh, 0);
    a.MemberFloat("m_XRot", m_State.m_XRot, 0);
    a.MemberFloat("m_YRot", m_State.m_YRot, 0);
    a.MemberFloat("m_ZRot", m_State.m_ZRot, 0);
    // The fixed centre of the circle; m_Pos further down is the running place on it. Likewise
    // m_XRot and xrot are two different members, the second being the angle on the circle.
    a.MemberVector3("m_Position", m_State.m_Position, 0);
    a.MemberBool("Visible", m_State.m_Visible, 0);
    a.MemberFloat("BoundingSphere", m_State.m_BoundingSphere, 0);
    a.MemberVector3("m_Pos", m_State.m_Pos, 0);
    a.MemberFloat("m_Rot", m_State.m_Rot, 0);
    a.MemberFloat("xrot", m_State.m_xrot, 0);
    a.MemberFloat("zrot", m_State.m_zrot, 0);
    a.MemberInt("radius", m_State.m_radius, 0);
    return true;
}

void CEagleParticle::UpdateFrame(int32_t frameMs)
{
    if (!m_State.m_Visible)
        return;
    // In radians: a full circle takes about 15.7 seconds at any frame rate. Out of sight the bird
    // stands still and later goes on from there.
    const float d = float(frameMs) * 0.0004f;
    Circle(m_State.m_Pos, m_State.m_Rot, m_State.m_xrot, m_State.m_zrot, m_State.m_Position, float(m_State.m_radius), d, d);
}

bool CFishSwarmParticle::Serialize(CTextArchive& a)
{
    a.Member("m_FishMesh", m_State.m_FishMesh, 0);
    a.MemberFloat("m_XRot", m_State.m_XRot, 0);
    a.MemberFloat("m_YRot", m_State.m_YRot, 0);
    a.MemberFloat("m_ZRot", m_State.m_ZRot, 0);
    a.MemberVector3("m_Position", m_State.m_Position, 0);
    a.MemberBool("Visible", m_State.m_Visible, 0);
    a.MemberInt("numFishes", m_State.m_numFishes, 0);
    a.MemberFloat("BoundingSphere", m_State.m_BoundingSphere, 0);
    // The arrays are saved with FISHES entries whatever m_numFishes says, and UpdateFrame moves
    // that many too.
    a.MemberFixedArray("m_Pos", m_State.m_Pos, FISHES, 0);
    a.MemberFixedArray("m_Rot", m_State.m_Rot, FISHES, 0);
    a.MemberFixedArray("xrot", m_State.m_xrot, FISHES, 0);
    a.MemberFixedArray("zrot", m_State.m_zrot, FISHES, 0);
    a.MemberFixedArray("radius", m_State.m_radius, FISHES, 0);
    return true;
}

void CFishSwarmParticle::UpdateFrame(int32_t frameMs)
{
    if (!m_State.m_Visible)
        return;
    // The two angles advance at a ratio of 2 to 3, so each fish swims a looping path within its
    // radius instead of a circle, and comes back to its start after about 63 seconds.
    for (int32_t i = 0; i < FISHES; ++i)
        Circle(m_State.m_Pos[i], m_State.m_Rot[i], m_State.m_xrot[i], m_State.m_zrot[i], m_State.m_Position, float(m_State.m_radius[i]), float(frameMs) * 0.0002f,
               float(frameMs) * 0.0003f);
}

bool CSurfWavesParticle::Serialize(CTextArchive& a)
{
    a.MemberBool("Visible", m_State.m_Visible, 0);
    a.MemberInt("numWaves", m_State.m_numWaves, 0);
    a.MemberInt("Type", m_State.m_WaveType, 0);
    a.MemberInt("m_Guid", m_State.m_Guid, 0);
    a.Member("m_SurfMesh", m_State.m_SurfMesh, 0);
    a.MemberFloat("m_XRot", m_State.m_XRot, 0);
    a.MemberFloat("m_YRot", m_State.m_YRot, 0);
    a.MemberFloat("m_ZRot", m_State.m_ZRot, 0);
    a.MemberVector3("m_Position", m_State.m_Position, 0);
    a.MemberFloat("m_BoundingSphere", m_State.m_BoundingSphere, 0);
    a.MemberVector3("m_CenterPos", m_State.m_CenterPos, 0);
    a.MemberFixedArray("m_Transparency", m_State.m_Transparency, 2, 0);
    a.MemberFixedArray("m_rad", m_State.m_rad, 2, 0);
    a.MemberFixedArray("m_rad2", m_State.m_rad2, 2, 0);
    a.MemberFixedArray("m_Pos", m_State.m_Pos, 2, 0);
    a.MemberFixedArray("m_Scale", m_State.m_Scale, 2, 0);
    a.MemberVector3("m_Direction", m_State.m_Direction, 0);
    // A saved count beyond the two waves the object holds would draw past them.
    if (a.IsLoading() && (m_State.m_numWaves < 0 || m_State.m_numWaves > 2))
        m_State.m_numWaves = m_State.m_numWaves < 0 ? 0 : 2;
    return true;
}

bool CSurfWavesParticle::Tick()
{
    m_State.m_SurfMesh.Fetch(m_Owner);
    // Asks for a higher fog state than eagle and fish, which are content with anything above 0.
    m_State.m_Visible = m_State.m_SurfMesh.HasModel() && FogStateUnder(m_Owner, m_State.m_Position) > 1;
    if (m_State.m_Visible && m_Owner)
        m_Owner->GetEconomy().Feedback().PlayActionSound3D(kWaveSoundAction, kWaveSoundValue, m_State.m_Position, m_State.m_Guid, -1);
    return true;
}

// The phases run on while the waves are out of sight; only scale and transparency are left alone
// then, so a wave coming into view is in the middle of its course.
void CSurfWavesParticle::UpdateFrame(int32_t frameMs)
{
    for (int32_t i = 0; i < m_State.m_numWaves; ++i) {
        // Phase 0 lies at m_Position, phase pi/2 at m_Position plus the whole of m_Direction.
        const auto along = [&](float phase) {
            const float s = std::sin(phase);
            return Vector3(m_State.m_Position.x + s * m_State.m_Direction.x, m_State.m_Position.y + s * m_State.m_Direction.y, m_State.m_Position.z + s * m_State.m_Direction.z);
        };
        if (m_State.m_WaveType == 0) {
            if (m_State.m_Visible) {
                m_State.m_Scale[i] = Vector3(std::sin(m_State.m_rad2[i]) + 0.5f, 1.0f, std::sin(m_State.m_rad[i]) + 0.5f);
                m_State.m_Transparency[i] = std::sin(m_State.m_rad[i]);
            }
            m_State.m_Pos[i] = along(m_State.m_rad2[i]);
            const float e = float(frameMs) * 0.0005f;
            // Held at pi/2, so the wave stays at the end of its way while m_rad runs on to pi and
            // fades it out. It rolls in for about 3.1 seconds, fades for as long again, and then
            // both phases restart together.
            m_State.m_rad2[i] = std::min(m_State.m_rad2[i] + e, kHalfPi);
            m_State.m_rad[i] += e;
            if (m_State.m_rad[i] >= kPi)
                m_State.m_rad[i] = m_State.m_rad2[i] = 0.0f;
        } else {
            if (m_State.m_Visible) {
                m_State.m_Scale[i] = Vector3(std::sin(m_State.m_rad[i]), 1.0f, std::sin(m_State.m_rad[i]));
                m_State.m_Transparency[i] = std::sin(m_State.m_rad2[i]);
            }
            m_State.m_Pos[i] = along(m_State.m_rad[i]);
            m_State.m_rad[i] += float(frameMs) * 0.0004f;
            if (m_State.m_rad[i] >= kHalfPi)
                m_State.m_rad[i] = 0.0f;
            // Computed after the wrap, so that it restarts with m_rad. At double the angle, the
            // transparency value rises and falls once during a single run of about 3.9 seconds.
            m_State.m_rad2[i] = 2.0f * m_State.m_rad[i];
        }
    }
}

CSapperMarkerParticle::CSapperMarkerParticle(CHandleManager* owner, HID sapper, int32_t player, const Vector3& position,
                                             float yaw)
    : m_Owner(owner)
{
    m_State.m_YRot = yaw;
    m_State.m_Pos = position;
    m_State.m_PlayerID = player;
    m_State.m_HID = sapper;
}

bool CSapperMarkerParticle::Serialize(CTextArchive& a)
{
    a.MemberVector3("m_Pos", m_State.m_Pos, 0);
    a.MemberFloat("m_YRot", m_State.m_YRot, 0);
    a.MemberBool("m_Visible", m_State.m_Visible, 0);
    a.MemberInt("m_PlayerID", m_State.m_PlayerID, 0);
    a.MemberInt("m_HID", m_State.m_HID, 0);
    return true;
}

// The marker ends as soon as the sapper is gone or no longer carries the underground bit; without
// an owner it ends at the first tick.
bool CSapperMarkerParticle::Tick()
{
    const CHandle* sapper = m_Owner ? m_Owner->GetHandle(m_State.m_HID, false) : nullptr;
    return sapper && sapper->CheckMatchBits(UNDERGROUND_CODE);
}

void TreadMarkMembers::DropOld(int32_t now)
{
    // Stops at the first point still young enough, so the list must stay ordered oldest first.
    // With a LIFETIME of 20000, a point born at 1000 remains at 21000 and goes at 21001.
    while (!m_TreadMarkList.empty() && now - m_TreadMarkList.front().birthtime > LIFETIME)
        m_TreadMarkList.pop_front();
}

void TreadMarkMembers::Serialize(CTextArchive& a)
{
    // Saved with each track: despite its spelling it is a member that a savegame can set, not a
    // constant.
    a.MemberInt("LIFETIME", LIFETIME, 0);
    a.MemberBool("m_DeleteWhenEmpty", m_DeleteWhenEmpty, 0);
    a.MemberVector3("m_MinVector", m_MinVector, 0);
    a.MemberVector3("m_MaxVector", m_MaxVector, 0);
    a.MemberList("m_TreadMarkList", m_TreadMarkList, 0);
}

int32_t CTreadMarkState::Now() const
{
    const CGameEngine* game = m_Owner ? m_Owner->GetGameEngine() : nullptr;
    // At time 0 no point with a birthtime of 0 or more counts as old, so without a game the track
    // does not age.
    return game ? game->GetTimeElapsed() : 0;
}

bool CTreadMarkState::Tick()
{
    m_Members.DropOld(Now());
    // A single point left makes no stretch of track to show, so the track ends before its list is
    // empty.
    return m_Members.m_TreadMarkList.size() >= 2;
}
