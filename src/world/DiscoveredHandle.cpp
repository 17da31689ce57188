/*
 * Keeps a remembered copy of an object's look and values, which Update refreshes only while the
 * fog lets the player see the place. Each Update may copy the live object again, queue the
 * snapshot for deletion because the object is gone, or register it as hidden but in view. Draw
 * uses the stored matrix and show status, and Match tests the stored values through a small
 * adapter handed to the shared rule evaluator. The render handle is borrowed until
 * TakeRenderHandle makes the snapshot its owner.
 */
#include "world/DiscoveredHandle.h"

#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerWorld.h"
#include "objects/MatchEvaluation.h"
#include "objects/MatchRule.h"
#include "objects/VisualProxy.h"

namespace {
constexpr int32_t kValueHitPoints = 14;
constexpr int32_t kValueExtraEnergy = 15;
} // namespace

// A static snapshot counts as valid at once, a dynamic one only after Update has seen its object.
// Matrix, position and render handle are copied even when no snapshot is taken, but m_ShowStatus
// then stays 0 and Draw shows nothing.
CDiscoveredHandle::CDiscoveredHandle(CHandle& object, CHandleManager* manager, bool dynamic, bool force)
    : m_HID(object.GetHID()), m_CellX(object.GetRasterPos().x), m_CellZ(object.GetRasterPos().y),
      m_HandleManager(manager), m_Dynamic(dynamic), m_WorldPos(object.GetPosition()), m_Valid(!dynamic),
      m_Matrix(object.GetWorldMatrix()), m_RenderHandle(object.GetRenderHandle())
{
    const int32_t local = manager ? manager->GetLocalPlayer() : 0;
    if (force || (manager && manager->FogQueries().IsPositionVisible(object.GetPosition(), local, false)))
        TakeSnapshot(object);
}

CDiscoveredHandle::~CDiscoveredHandle() = default;

void CDiscoveredHandle::TakeRenderHandle(std::unique_ptr<IVisualProxy> handle)
{
    if (!handle)
        return;
    // The proxy is about to outlive its object, so its link to the owner is cleared first.
    handle->SetOwner(nullptr);
    // The raw pointer must be read before the move, which leaves handle empty. Draw goes through
    // m_RenderHandle whether the proxy is borrowed or owned.
    m_RenderHandle = handle.get();
    m_OwnedRenderHandle = std::move(handle);
}

void CDiscoveredHandle::Draw(uint32_t passBits)
{
    if (!m_RenderHandle)
        return;
    // The proxy may still be shared with the live object, so the remembered matrix is set again
    // before each draw.
    RefreshPlacement();
    if (m_HandleManager)
        m_RenderHandle->SetFogColor(m_HandleManager->FogDisplay().GetFogBrightness(m_CellX, m_CellZ));
    // Only passes the object showed when last copied are drawn: passBits 6 with m_ShowStatus 3
    // leaves 2.
    if (const uint32_t bits = passBits & m_ShowStatus)
        m_RenderHandle->Draw(bits);
}

void CDiscoveredHandle::RefreshPlacement()
{
    if (m_RenderHandle)
        m_RenderHandle->SetWorldMatrix(m_Matrix);
}

void CDiscoveredHandle::TakeSnapshot(const CHandle& object)
{
    m_HasSnapshot = true;
    m_Matrix = object.GetWorldMatrix();
    m_Direction = object.GetYRot();
    m_WorldPos = object.GetPosition();
    m_ShowStatus = object.GetShowStatusWord();
    m_BuildProgress = object.GetBuildProgress();
    m_Status = object.GetStatus();
    m_GUID = object.GetTypeGUID();
    m_Selectable = object.GetSelectable() && !object.HasStatus(STATUS_QUARTERED | STATUS_ISCREW);
    const CHandleValues& values = const_cast<CHandle&>(object).GetValues();
    m_HitPoints = values.GetCurrent(kValueHitPoints);
    // An object without this value counts as undamaged, hence the HasValue test before IsFull; the
    // next line follows the same rule.
    m_Damaged = values.HasValue(kValueHitPoints) && !values.IsFull(kValueHitPoints);
    m_EnergyLost = values.HasValue(kValueExtraEnergy) && !values.IsFull(kValueExtraEnergy);
    object.GetLoad(m_Load, m_LoadKind);
    m_OwnMatchInt = object.GetMatchInt(0);
    for (int32_t id = 0; id < PROPERTY_SLOT_COUNT; ++id) {
        m_Behaviours[static_cast<size_t>(id)] = object.HasProperty(id, false);
        m_AllBehaviours[static_cast<size_t>(id)] = object.HasProperty(id, true);
        m_MatchInts[id] = object.GetPropertyMatchInt(id);
    }
}

void CDiscoveredHandle::Update(int32_t player)
{
    m_HiddenNow = false;
    if (!m_HandleManager)
        return;
    CHandle* object = m_HandleManager->GetHandle(m_HID, false);
    if (m_Dynamic) {
        // A dynamic object may have changed cell since the last copy, so the cell is updated along
        // with the contents.
        if (object && m_HandleManager->FogQueries().IsPositionVisible(object->GetPosition(), player, true)) {
            TakeSnapshot(*object);
            m_CellX = object->GetRasterPos().x;
            m_CellZ = object->GetRasterPos().y;
            m_Valid = true;
        }
        if (!m_Valid)
            return;
        // With the object gone, the remembered place is tested instead; seeing that place again is
        // what ends the memory.
        const Vector3& place = object ? object->GetPosition() : m_WorldPos;
        if (m_HandleManager->FogQueries().IsPositionVisible(place, player, true)) {
            if (!object) {
                m_HandleManager->World().QueueDiscoveredDelete(this);
                return;
            }
            if (object->GetRasterPos().x == m_CellX && object->GetRasterPos().y == m_CellZ)
                TakeSnapshot(*object);
            else
                m_Valid = false;
        }
    } else if (m_HandleManager->FogQueries().IsPositionVisible(m_WorldPos, player, true)) {
        if (!object) {
            m_HandleManager->World().QueueDiscoveredDelete(this);
            return;
        }
        TakeSnapshot(*object);
    }
    // Discovered, out of sight now and inside the view: only then is the snapshot registered as
    // hidden. The early returns above keep out snapshots queued for deletion and dynamic ones that
    // are not valid.
    if (m_HandleManager->FogQueries().IsPositionDiscovered(m_WorldPos, player, true) &&
        !m_HandleManager->FogQueries().IsPositionVisible(m_WorldPos, player, false) && IsInView()) {
        m_HandleManager->World().AddHiddenNow(this);
        m_HiddenNow = true;
    }
}

bool CDiscoveredHandle::IsInView() const
{
    // Needs a manager; Update has already returned when there is none.
    return m_HandleManager->World().IsCellInView(m_CellX, m_CellZ);
}

int32_t CDiscoveredHandle::GetPlayerColor() const
{
    // The list comes from m_HID, so after SetHID the colour follows the new HID.
    return m_HandleManager ? m_HandleManager->Services().GetPlayerColor(GetHandleList()) : 0;
}

bool CDiscoveredHandle::CheckMatchBits(int32_t code, uint32_t mode2) const
{
    MatchRule rule;
    rule.m_Mode = MM_CHECKHANDLETYPE;
    rule.m_Mode2 = mode2;
    rule.m_MatchCode = code;
    return Match(rule, -1);
}

// What a snapshot answers to the evaluator: the remembered values. It has no live object, so
// the tests that need one (messages, questioner, positions) fail on it.
class CSnapshotMatchSubject {
public:
    explicit CSnapshotMatchSubject(const CDiscoveredHandle& d) : m_D(d) {}
    int32_t List() const { return m_D.GetHandleList(); }
    uint32_t Status() const { return m_D.m_Status; }
    uint32_t StatusWithMount() const { return m_D.m_Status; }
    int32_t HitPoints() const { return m_D.m_HitPoints; }
    const CHandle* Live() const { return nullptr; }
    const CHandleManager* Manager() const { return m_D.m_HandleManager; }
    bool MatchInt(int32_t id, uint32_t& m) const
    {
        // The object's own match int needs no property. For other ids a property that was not
        // enabled gives false and leaves m untouched.
        if (id == MATCH_OWN_INT_ID) {
            m = m_D.m_OwnMatchInt;
            return true;
        }
        if (!HasProperty(id))
            return false;
        m = m_D.m_MatchInts[id];
        return true;
    }
    // The slot test must come first, because the bitset's operator[] does not check its index.
    bool HasProperty(int32_t id) const { return IsPropertySlot(id) && m_D.m_Behaviours[static_cast<size_t>(id)]; }
    bool HasAnyProperty(int32_t id) const
    {
        return IsPropertySlot(id) && m_D.m_AllBehaviours[static_cast<size_t>(id)];
    }
    GUID Guid() const { return m_D.m_GUID; }
    void Load(int32_t& amount, int32_t& kind) const
    {
        amount = m_D.m_Load;
        kind = m_D.m_LoadKind;
    }
    // The names cross over here: EnergyLost reads m_Damaged, which comes from the hit points,
    // while m_EnergyLost holds the extra energy and answers ExtraEnergyLost.
    bool EnergyLost() const { return m_D.m_Damaged; }
    bool ExtraEnergyLost() const { return m_D.m_EnergyLost; }
    int32_t CellX() const { return m_D.m_CellX; }
    int32_t CellZ() const { return m_D.m_CellZ; }

private:
    const CDiscoveredHandle& m_D;
};

bool CDiscoveredHandle::Match(const MatchRule& rule, int32_t handleList) const
{
    return match_detail::EvaluateMatch(CSnapshotMatchSubject(*this), rule, handleList, nullptr);
}
