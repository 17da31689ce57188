#pragma once
// CDiscoveredHandle: the local player's memory of one building, wall, tower, tree or resource
// seen under the fog of war: its look, place, status and the data match rules test, as it was
// when last in sight. It lasts until the player sees the place again, also when the object is
// gone by then, so the remembered image stays in the world.
//
// Snapshots of objects that do not move live in the manager's CDiscoveredHandleList by cell;
// dynamic ones (tents) in the manager's own list. A snapshot whose object vanished is deleted
// through the manager's queue, never during the walk that found it.
//
// The snapshot shares its object's render handle and draws it with the remembered placement;
// when the object is deleted the snapshot takes the render handle over, so the remembered image
// outlives the object until the player sees the place again.
//
// TODO: the castle-pattern copy of wall pieces, and a dot per part of a multi-part object on
// the minimap, come with the pattern engine and the multi-part objects.
#include "engine/maths/Matrix4.h"
#include "engine/maths/Vector3.h"
#include "objects/HID.h"
#include "objects/PropertyIds.h"

#include <bitset>
#include <cstdint>
#include <memory>

class CHandle;
class CHandleManager;
class IVisualProxy;
struct MatchRule;

class CDiscoveredHandle {
public:
    CDiscoveredHandle(CHandle& object, CHandleManager* manager, bool dynamic, bool force);
    virtual ~CDiscoveredHandle();
    CDiscoveredHandle(const CDiscoveredHandle&) = delete;
    CDiscoveredHandle& operator=(const CDiscoveredHandle&) = delete;

    void TakeSnapshot(const CHandle& object);
    void Update(int32_t player);
    // The rule chain against the remembered values (h < 0: the snapshot's own list).
    bool Match(const MatchRule& rule, int32_t handleList) const;
    bool CheckMatchBits(int32_t code, uint32_t mode2) const;

    HID GetHID() const { return m_HID; }
    // The object changed owner: the snapshot goes on naming it.
    void SetHID(HID hid) { m_HID = hid; }
    bool IsDynamic() const { return m_Dynamic; }
    int32_t GetCellX() const { return m_CellX; }
    int32_t GetCellZ() const { return m_CellZ; }
    const Vector3& GetWorldPos() const { return m_WorldPos; }
    bool HasSnapshot() const { return m_HasSnapshot; }
    bool IsValid() const { return m_Valid; }
    bool IsHiddenNow() const { return m_HiddenNow; }
    int32_t GetHandleList() const { return HIDList(m_HID); }
    GUID GetGUID() const { return m_GUID; }
    uint32_t GetStatus() const { return m_Status; }
    int32_t GetHitPoints() const { return m_HitPoints; }
    float GetBuildProgress() const { return m_BuildProgress; }
    uint32_t GetShowStatus() const { return m_ShowStatus; }
    int32_t GetPlayerColor() const;

    // The object's render handle (shared while the object lives).
    void SetRenderHandle(IVisualProxy* handle) { m_RenderHandle = handle; }
    IVisualProxy* GetRenderHandle() const { return m_RenderHandle; }
    // The object is deleted: its render handle stays with the snapshot.
    void TakeRenderHandle(std::unique_ptr<IVisualProxy> handle);
    bool OwnsRenderHandle() const { return m_OwnedRenderHandle != nullptr; }
    const Matrix4& GetMatrix() const { return m_Matrix; }
    // Shown in the current frame (ShowSnapshot); cleared at the start of the next.
    virtual void SetShown(bool shown) { m_Shown = shown; }
    bool IsShown() const { return m_Shown; }
    // The remembered image in one render pass, and its placement handed back to the render handle.
    void Draw(uint32_t passBits);
    void RefreshPlacement();

private:
    bool IsInView() const;

    HID m_HID;
    int32_t m_CellX;
    int32_t m_CellZ;
    CHandleManager* m_HandleManager;
    bool m_Dynamic;
    float m_Direction = 0.0f;
    Vector3 m_WorldPos;
    uint32_t m_ShowStatus = 0;
    float m_BuildProgress = 0.0f;
    uint32_t m_Status = 0;
    GUID m_GUID = 0;
    bool m_Selectable = false;
    int32_t m_HitPoints = 0;
    bool m_Damaged = false;
    bool m_EnergyLost = false;
    int32_t m_Load = 0;
    int32_t m_LoadKind = -1;
    friend class CSnapshotMatchSubject;
    // Enabled behaviours, and all of them (the enemy-list test asks for walking in any state).
    std::bitset<PROPERTY_SLOT_COUNT> m_Behaviours;
    std::bitset<PROPERTY_SLOT_COUNT> m_AllBehaviours;
    uint32_t m_MatchInts[PROPERTY_SLOT_COUNT] = {};
    uint32_t m_OwnMatchInt = 0;
    bool m_HasSnapshot = false;
    bool m_Valid = false;
    bool m_HiddenNow = false;
    bool m_Shown = false;
    Matrix4 m_Matrix;
    IVisualProxy* m_RenderHandle = nullptr;
    std::unique_ptr<IVisualProxy> m_OwnedRenderHandle;
};
