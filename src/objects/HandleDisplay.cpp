// CHandle: its render handle, display type, player colour, show status, hit zones and the
// animation helpers that forward to the render handle.
#include <array>
#include <cstdio>

#include "core/Assert.h"
#include "core/Fixed.h"
#include "engine/models/ModelShape.h"
#include "engine/models/ModelGeometry.h"
#include "engine/object3d/ModelInstance.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleStatus.h"
#include "objects/PlayerColours.h"
#include "objects/MessageBlock.h"
#include "objects/MessageIds.h"
#include "objects/PropertyIds.h"
#include "objects/VisualProxy.h"
#include "world/DiscoveredHandle.h"

namespace {

constexpr std::array<uint32_t, 8> kPlayerColours = {0xFFFFCE0Du, 0xFF0073E6u, 0xFF17A710u, 0xFFC41800u,
                                                    0xFF8201D8u, 0xFFB90066u, 0xFFFF9F14u,
                                                    0xFF00A8A8u};
constexpr uint32_t kNoPlayerColour = 0xFFACACACu;

// Types that show another type (m_ShowGUID) instead of their own.
constexpr std::array<GUID, 9> kShowGuidTypes = {1000, 1005, 1685, 2000, 2005, 2685, 3000, 3005, 3685};
// Own match bits (code: bits << 8 | 0xFF) that choose how the object is picked.
constexpr int32_t MATCH_OWN_PICK_BY_DISTANCE = 0x800FF;
constexpr int32_t MATCH_OWN_HITBOX_ONLY = 0x1000FF;
// The siege carrier shows what it carries.
constexpr GUID kCarrierGuid = 1290;
// Castle-pattern pieces get a pattern render handle.
constexpr GUID kPatternGuidFirst = 6000;
constexpr GUID kPatternGuidLast = 6999;

// Match bits of the object itself (code: bits << 8 | 0xFF).
constexpr int32_t MATCH_OWN_SHARED_MODEL = 0x400FF;
// Tested directly against m_MatchInt, so these are plain bits and not the shifted codes that
// CheckMatchBits takes.
constexpr uint32_t MATCHINT_CLEARING_UP = 0x1000;
constexpr uint32_t MATCHINT_NO_BLENDING = 0x20000;

// Fog state bits (CHandleManager::GetFogState).
constexpr int32_t FOGSTATE_DISCOVERED = 1;
constexpr int32_t FOGSTATE_VISIBLE = 2;
constexpr int32_t FOGSTATE_CLEARED = 4;
constexpr uint32_t SHOW_MASKED_FOREIGN = 128;
constexpr int kSnapshotShowShift = 11;

constexpr int32_t kLabelEnd = 1;
constexpr float kNormalAnimationSpeed = 128.0f;
constexpr int32_t kSpecialTicksPerSecond = 25;

// Dummies of the hit zones: "tzone01", "tzone02", ..., then "tzone %02d" going on counting.
std::string ZoneName(const char* format, int number)
{
    // The longer format with the widest int needs 17 characters and the terminator, so no name is
    // cut.
    char name[32];
    std::snprintf(name, sizeof name, format, number);
    return name;
}

// The turn of the world matrix about the vertical axis (row vectors, as Mat4RotationY turns).
void TurnByYaw(float yaw, float x, float z, float& outX, float& outZ)
{
    const Fixed degrees = RadToFixedDegrees(yaw);
    const float s = FixedToFloat(FixedSin(degrees));
    const float c = FixedToFloat(FixedCos(degrees));
    outX = x * c - z * s;
    outZ = x * s + z * c;
}

}  // namespace

uint32_t PlayerColourOfIndex(int32_t color)
{
    // The sign is tested before the cast to size_t; -1 or 8 gives the grey.
    return color >= 0 && color < int32_t(kPlayerColours.size()) ? kPlayerColours[size_t(color)] : kNoPlayerColour;
}

MarkerColour MarkerColourOfIndex(int32_t color)
{
    static constexpr std::array<MarkerColour, 8> kMarkerColours = {{{1.0f, 0.805f, 0.081f},
                                                                    {0.0f, 0.451f, 0.902f},
                                                                    {0.09f, 0.655f, 0.063f},
                                                                    {0.769f, 0.094f, 0.0f},
                                                                    {0.51f, 0.004f, 0.847f},
                                                                    {0.725f, 0.0f, 0.4f},
                                                                    {1.0f, 0.623f, 0.078f},
                                                                    {0.0f, 0.659f, 0.659f}}};
    // An index outside the table gives white here, not the grey of PlayerColourOfIndex.
    return color >= 0 && color < int32_t(kMarkerColours.size()) ? kMarkerColours[size_t(color)]
                                                                 : MarkerColour{1.0f, 1.0f, 1.0f};
}

// The index is kept even without a render handle; CreateRenderHandle calls this again with
// m_ColorID, so a handle made later still gets the colour.
void CHandle::SetColorID(int32_t color)
{
    m_ColorID = color;
    if (m_RenderHandle)
        m_RenderHandle->SetPackedColor(PlayerColourOfIndex(color));
}

// Chooses the type whose model is drawn. CreateRenderHandle writes its guid back to m_ShowGUID, so
// for the listed types the next call gives the same answer.
GUID CHandle::GetDisplayGUID()
{
    for (GUID guid : kShowGuidTypes)
        if (m_GUID == guid)
            return m_ShowGUID;
    if (m_GUID == kCarrierGuid) {
        CMessageBlock msg(PMSG_SIEGEENGINE_GET_CREW, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        // Param(0) is read only after a positive answer, and its handle may no longer resolve; in
        // either failing case the carrier shows its own type.
        if (SendMessage(msg) > 0)
            if (CHandle* carried = m_HandleManager ? m_HandleManager->GetHandle(msg.Param(0), false) : nullptr)
                return carried->m_GUID;
    }
    return m_GUID;
}

// The match bits only switch these flags one way: a missing bit leaves the flag as it was.
void CHandle::InitRenderHandle(IModelInstance* object)
{
    if (m_MatchInt & MATCHINT_CLEARING_UP)
        m_IsClearingUp = true;
    if (m_MatchInt & MATCHINT_NO_BLENDING)
        m_BlendingEnabled = false;
    CreateRenderHandle(GetDisplayGUID(), object, false);
}

void CHandle::SetRenderHandle(std::unique_ptr<IVisualProxy> handle)
{
    // The move destroys the previous proxy, so the discovered handle, which works with a raw
    // pointer, has to be given the new one right after.
    m_RenderHandle = std::move(handle);
    if (m_DiscoveredHandle)
        m_DiscoveredHandle->SetRenderHandle(m_RenderHandle.get());
}

// Takes one of three ways: a pattern visual, a changed look on the existing handle, or a new
// handle. A swap without a handle falls through to making one. Every early exit on failure comes
// before m_ShowGUID is written, so that field keeps naming the type last shown.
void CHandle::CreateRenderHandle(GUID guid, IModelInstance* object, bool swap)
{
    IVisualServices* visuals = m_HandleManager ? m_HandleManager->Visuals().GetVisualServices() : nullptr;
    if (!visuals)
        return;
    if (guid >= kPatternGuidFirst && guid <= kPatternGuidLast) {
        // The pattern is looked up by this object's HID, so a pattern handle already made
        // keeps drawing whatever pattern the object shows.
        if (!m_RenderHandle || swap || m_ShowGUID != guid) {
            m_RenderHandle = visuals->CreatePatternVisual(*this);
            if (m_DiscoveredHandle)
                m_DiscoveredHandle->SetRenderHandle(m_RenderHandle.get());
        }
        // A repeated call with the same guid and no swap does only this much. The pattern way
        // returns before the geometry step below, so it leaves m_Geometry alone.
        SetColorID(m_ColorID);
        m_ShowGUID = guid;
        return;
    }
    const bool building = HasProperty(PROPERTY_BUILDING, true) || HasProperty(PROPERTY_PATTERN, true) ||
                          HasProperty(PROPERTY_TOWER, true);
    const bool shared = CheckMatchBits(MATCH_OWN_SHARED_MODEL);
    if (swap && m_RenderHandle) {
        // Only the look changes: the object keeps its handle and running animation.
        if (!visuals->SwapVisual(*m_RenderHandle, *this, guid, building, shared))
            return;
    } else {
        std::unique_ptr<IVisualProxy> made = visuals->CreateVisual(*this, guid, object, building, shared);
        KORVANTH_ASSERT(made);
        // The result stays in a local until it is known to exist, so a failed creation leaves the
        // old handle in place.
        if (!made)
            return;
        m_RenderHandle = std::move(made);
        if (m_DiscoveredHandle)
            m_DiscoveredHandle->SetRenderHandle(m_RenderHandle.get());
        // An instance passed in by the caller, or a type of this GUID group, is marked as not
        // owned by the render handle.
        if (object || CHandleManagerGuids::IsGuidGroup1810(guid))
            m_RenderHandle->SetOwnsObject(false);
        m_RenderHandle->SetWorldMatrix(m_WorldMatrix);
    }
    // The simulation's bounds and dummies come from the model file, never from a pose.
    if (!m_Geometry)
        if (IModelInstance* mesh = m_RenderHandle->GetObject(nullptr))
            if (mesh->GetModel())
                m_Geometry = mesh->GetModel()->GetGeometry();
    // A new handle has not been told the player colour yet, and a swapped look gets it again.
    SetColorID(m_ColorID);
    m_ShowGUID = guid;
}

bool CHandle::IsSelectable() const
{
    // The status overrules m_Selectable without changing it, so the stored choice counts again
    // once the status is gone.
    if (HasStatus(STATUS_QUARTERED | STATUS_CREW_A | STATUS_CREW_B))
        return false;
    return m_Selectable;
}

// Fixed kinds are judged at the cell of their discovered handle, and any fog state but 0 will do;
// the rest need their own cell in view. With state 1 (discovered only) a building is shown, while
// a walker is not, as 1 & 2 is 0.
bool CHandle::IsShownToLocalPlayer() const
{
    if (!m_HandleManager)
        return false;
    const int32_t local = m_HandleManager->GetLocalPlayer();
    const bool fixedKind = HasProperty(PROPERTY_BUILDING, true) || HasProperty(PROPERTY_TREE, true) ||
                           HasProperty(PROPERTY_PATTERN, true) || HasProperty(PROPERTY_TOWER, true);
    if (!fixedKind)
        return (m_HandleManager->FogQueries().GetFogStateAround(m_RasterPos.x, m_RasterPos.y, local, 0) & FOGSTATE_VISIBLE) != 0;
    return m_DiscoveredHandle &&
           m_HandleManager->FogQueries().GetFogStateAround(m_DiscoveredHandle->GetCellX(), m_DiscoveredHandle->GetCellZ(), local, 0) != 0;
}

// Gives the pass bits the player may see of this object; Render masks its passes with such a
// value. A negative player means the local one, and without a manager the cell counts as visible
// and the view as shared.
uint32_t CHandle::GetShowStatusFor(int32_t player, bool force) const
{
    const int32_t who = player < 0 && m_HandleManager ? m_HandleManager->GetLocalPlayer() : player;
    const int32_t f = m_HandleManager ? m_HandleManager->FogQueries().GetFogStateAround(m_RasterPos.x, m_RasterPos.y, who, 0)
                                        : FOGSTATE_VISIBLE;
    if (f == 0 && !force)
        return 0;
    // Force only lets an unknown cell through to the snapshot rule: what lies under the fog is
    // never drawn live.
    if (!(f & FOGSTATE_VISIBLE)) {
        // Bit 2 of the show status moves to the snapshot's bit: 2 << 11 is 4096. Without bit 2 the
        // result is 0 and nothing of the object is drawn.
        if (m_DiscoveredHandle && m_DiscoveredHandle->IsValid() && m_DiscoveredHandle->HasSnapshot())
            return (m_ShowStatus & 2u) << kSnapshotShowShift;
        // Without a snapshot, only PROPERTY_NATUR objects on discovered ground remain. A forced
        // call on an unknown cell has f = 0 and so ends in 0 here.
        return (f & FOGSTATE_DISCOVERED) && HasProperty(PROPERTY_NATUR, true) ? m_ShowStatus : 0;
    }
    const bool sharesView = m_HandleManager ? m_HandleManager->GetFog().HasSharedView(who, GetHandleList()) : true;
    const bool fixedKind = HasProperty(PROPERTY_BUILDING, true) || HasProperty(PROPERTY_PATTERN, true) ||
                           HasProperty(PROPERTY_TOWER, true);
    // Masking does not apply to fixed kinds. A diving object is hidden completely from a player
    // who does not share its owner's view.
    if (!HasStatus(STATUS_MASKED) || fixedKind)
        return HasStatus(STATUS_DIVING) && !sharesView ? 0 : m_ShowStatus;
    if (sharesView)
        return m_ShowStatus;
    if ((f & FOGSTATE_CLEARED) && HasStatus(STATUS_WAITING4KILLING))
        return m_ShowStatus;
    return SHOW_MASKED_FOREIGN;
}

// Needs m_Geometry, which CreateRenderHandle fills; without it the list ends up empty. The
// positions are stored in the model's frame and turned only in GetHitZoneWorldPos.
void CHandle::InitHitZones()
{
    m_HitZones.clear();
    m_TrefferZonenCounter = 0;
    if (!m_Geometry)
        return;
    int number = 1;
    for (const char* format : {"tzone%02d", "tzone %02d"}) {
        // The number carries over between the formats. After tzone01 and tzone02 the missing
        // tzone03 ends the first run, and the second begins at "tzone 03". A gap in the numbering
        // therefore ends a run.
        for (;; ++number) {
            const SubObject* dummy = m_Geometry->FindSubObject(ZoneName(format, number));
            if (!dummy)
                break;
            m_HitZones.push_back(Vector3(dummy->m_Position));
        }
    }
}

// Sized from m_HitZones, so it has to run after InitHitZones, and again whenever the zones change;
// each entry starts at -1.
void CHandle::InitFireArray()
{
    m_FireArray.assign(m_HitZones.size(), -1);
}

// Starts from the shown position and applies only the yaw, no tilt. At (10, 0, 20) with a yaw of
// 90 degrees, a zone at (2, 5, 0) lands on (10, 5, 22). An unknown zone gives the object's
// position.
Vector3 CHandle::GetHitZoneWorldPos(int32_t zone) const
{
    if (zone < 0 || zone >= int32_t(m_HitZones.size()))
        return m_Shown.position;
    const Vector3& local = m_HitZones[size_t(zone)];
    float x = 0.0f, z = 0.0f;
    TurnByYaw(m_Shown.yRot, local.x, local.z, x, z);
    return Vector3(m_Shown.position.x + x, m_Shown.position.y + local.y, m_Shown.position.z + z);
}

int32_t CHandle::GetAnimationLabelTime(int32_t animation, int32_t label)
{
    return m_RenderHandle ? m_RenderHandle->GetAnimationTimeLabel(animation, label) : 0;
}

bool CHandle::GetDummyPosition(const std::string& name, Vector3& out)
{
    return m_RenderHandle && m_RenderHandle->GetDummyPosition(name, out);
}

// Unlike the overload without a hit point, this one picks at the shown position, not at
// m_Position, and hands the hit back to the caller.
bool CHandle::PickTest(int32_t x, int32_t y, float& best, float& bestCentre, Vector3& hit)
{
    if (!m_RenderHandle)
        return false;
    int32_t flags = 0;
    // Objects that cannot walk are always picked by distance, walkers only if their match bit asks
    // for it.
    if (CheckMatchBits(MATCH_OWN_PICK_BY_DISTANCE) || !HasProperty(PROPERTY_WALKING, true))
        flags |= PICK_BY_DISTANCE;
    if (CheckMatchBits(MATCH_OWN_HITBOX_ONLY))
        flags |= PICK_HITBOX_ONLY;
    return m_RenderHandle->PickAtScreenPoint(x, y, best, bestCentre, hit, m_Shown.position, flags);
}

// Ends the running behaviours first, then starts the animation and locks it with
// STATUS_DONTCHANGEANIM until StopSpecialAnimation. Without a render handle the number and the
// lock are still set.
int32_t CHandle::PlaySpecialAnimation(int32_t animation, int32_t seconds)
{
    AbortAllProperties();
    if (m_RenderHandle)
        m_RenderHandle->StartAnimation(animation, kNormalAnimationSpeed, false, 0);
    m_lastAnimNr = m_ShownAnimNr = animation;
    SetStatus(STATUS_DONTCHANGEANIM, true);
    if (seconds > 0) {
        // The counter and the result use different units: 3 seconds set the counter to 3000 and
        // return 75 ticks.
        m_SpecialTimeCounter = seconds * 1000;
        return seconds * kSpecialTicksPerSecond;
    }
    // With no duration given, the animation's end label supplies both the counter and the result,
    // which are 0 without a render handle.
    m_SpecialTimeCounter = GetAnimationLabelTime(animation, kLabelEnd);
    return m_SpecialTimeCounter;
}

// Releases the lock and the counter only; the animation itself and the aborted behaviours are not
// touched here.
void CHandle::StopSpecialAnimation()
{
    m_SpecialTimeCounter = 0;
    SetStatus(STATUS_DONTCHANGEANIM, false);
}
