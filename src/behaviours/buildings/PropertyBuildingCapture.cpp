// CPropertyBuilding: capture of a multi-part building. An area over the building and its parts
// watches for hostile objects; the first one turns the building neutral. From then on the area
// counts the players' objects every second, and the player whose objects alone stand in it takes
// the building, which then watches for that player's enemies in turn.
#include "behaviours/buildings/PropertyBuilding.h"

#include "core/Logger.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/MessageBlock.h"
#include "objects/MessageIds.h"
#include "objects/PropertyIds.h"
#include "world/Area.h"
#include "world/SectorGrid.h"

#include <algorithm>
#include <memory>

namespace {
constexpr uint32_t kIntruderMode = MM_ANDALL | MM_HL_ENEMYLIST | MM_CHECKNOTSTATUS | MM_CHECKNOTPROPERTY;
constexpr uint32_t kTakerMode = MM_ANDALL | MM_HL_PLAYERLIST | MM_CHECKNOTSTATUS | MM_CHECKNOTPROPERTY;
// Sleeping objects and ghosts neither intrude nor take.
constexpr uint32_t kCaptureIgnoredStatus = 0x40000;
constexpr int32_t kCaptureTimerGroup = 128;
constexpr int32_t kCaptureCheckMs = 1000;
} // namespace

int32_t CPropertyBuilding::OnCaptureMessage(CMessageBlock& msg)
{
    switch (msg.Id()) {
    case PMSG_BUILDING_BECOMENEUTRAL:
        BecomeNeutral();
        return 0;
    case PMSG_BUILDING_CHECKCAPTURE:
        CheckCapture();
        return 0;
    case PMSG_BUILDING_WATCHCAPTURE:
        WatchCapture();
        return 0;
    case PMSG_BUILDING_WATCHINTRUDERS:
        WatchIntruders();
        return 0;
    default:
        return -1;
    }
}

void CPropertyBuilding::SetUpCaptureWatch()
{
    if (m_SlaveBuildings.GetCount() == 0 || m_CheckAreaID != -1)
        return;
    CHandle* owner = GetHandle();
    CHandleManager* hm = owner->GetHandleManager();
    BuildingRect rect{owner->GetRasterPos().x, owner->GetRasterPos().y, owner->GetRasterPos().x,
                      owner->GetRasterPos().y};
    for (HID hid : m_SlaveBuildings)
        if (const CHandle* part = hm ? hm->GetHandle(hid, false) : nullptr) {
            rect.left = std::min(rect.left, part->GetRasterPos().x);
            rect.top = std::min(rect.top, part->GetRasterPos().y);
            rect.right = std::max(rect.right, part->GetRasterPos().x);
            rect.bottom = std::max(rect.bottom, part->GetRasterPos().y);
        }
    m_CheckAreaRect = rect;
    WatchIntruders();
}

void CPropertyBuilding::RegisterCheckArea()
{
    // A new watch replaces the old one rather than leaving it registered without a key.
    RemoveCheckArea();
    CSectorGrid* grid = GetHandle()->GetSectorGrid();
    if (!grid || !grid->IsInitialized())
        return;
    // The rectangle holds its last column and row; the area's right and bottom edges lie outside.
    const CellRect cells{m_CheckAreaRect.left, m_CheckAreaRect.top, m_CheckAreaRect.right + 1,
                         m_CheckAreaRect.bottom + 1};
    m_CheckAreaID = grid->RegisterArea(std::make_unique<CArea>(cells, m_CheckAreaMatch, GetHandle()->GetHandleList()));
    if (m_CheckAreaID == 0)
        m_CheckAreaID = -1;
}

void CPropertyBuilding::RemoveCheckArea()
{
    if (m_CheckAreaID == -1)
        return;
    if (CSectorGrid* grid = GetHandle() ? GetHandle()->GetSectorGrid() : nullptr)
        grid->UnregisterArea(m_CheckAreaID);
    m_CheckAreaID = -1;
}

void CPropertyBuilding::WatchIntruders()
{
    m_CheckAreaMatch.m_Mode = kIntruderMode;
    m_CheckAreaMatch.m_Mode2 = 0;
    m_CheckAreaMatch.m_StatusMask = kCaptureIgnoredStatus;
    m_CheckAreaMatch.m_PropertyId = PROPERTY_GHOST;
    RegisterCheckArea();
    if (m_CheckAreaID == -1)
        return;
    AddEvent(EVENT_COMPARE | EVENT_GREATER, m_CheckAreaID, 0, CMessageBlock(PMSG_BUILDING_BECOMENEUTRAL, {}),
             kCaptureTimerGroup);
}

void CPropertyBuilding::MoveWithParts(int32_t list)
{
    CHandle* owner = GetHandle();
    CHandleManager* hm = owner->GetHandleManager();
    if (!hm)
        return;
    hm->ChangeHandleList(owner->GetHID(), list);
    for (HID hid : m_SlaveBuildings)
        if (hm->GetHandle(hid, false))
            hm->ChangeHandleList(hid, list);
}

void CPropertyBuilding::BecomeNeutral()
{
    Logger().InfoObject(GetHandle()->GetHID(), "CPropertyBuilding: Eindringlinge, Geb\xe4ude wird neutral\n");
    MoveWithParts(HANDLE_LIST_NEUTRAL);
    RemoveCheckArea();
    AddTimer(kCaptureCheckMs, CMessageBlock(PMSG_BUILDING_WATCHCAPTURE, {}), false, kCaptureTimerGroup);
}

void CPropertyBuilding::WatchCapture()
{
    m_CheckAreaMatch.m_Mode = kTakerMode;
    m_CheckAreaMatch.m_Mode2 = 0;
    m_CheckAreaMatch.m_StatusMask = kCaptureIgnoredStatus;
    m_CheckAreaMatch.m_PropertyId = PROPERTY_GHOST;
    RegisterCheckArea();
    AddTimer(kCaptureCheckMs, CMessageBlock(PMSG_BUILDING_CHECKCAPTURE, {}), false, kCaptureTimerGroup);
}

void CPropertyBuilding::CheckCapture()
{
    const CSectorGrid* grid = GetHandle()->GetSectorGrid();
    const HandlePtrList* inside = grid && m_CheckAreaID != -1 ? grid->GetAreaHandles(m_CheckAreaID) : nullptr;
    int32_t taker = -1;
    if (inside && !inside->empty()) {
        taker = inside->front()->GetHandleList();
        for (const CHandle* h : *inside)
            if (h->GetHandleList() != taker)
                taker = -1;
    }
    // Only a player takes a building; an object that changed to another list since it entered
    // does not hand it to that list.
    if (taker < 0 || taker >= HANDLE_LIST_PLAYER_COUNT) {
        AddTimer(kCaptureCheckMs, CMessageBlock(PMSG_BUILDING_CHECKCAPTURE, {}), false, kCaptureTimerGroup);
        return;
    }
    Logger().InfoObject(GetHandle()->GetHID(), "CPropertyBuilding: Geb\xe4ude erobert von Liste %d\n", taker);
    RemoveCheckArea();
    MoveWithParts(taker);
    AddTimer(kCaptureCheckMs, CMessageBlock(PMSG_BUILDING_WATCHINTRUDERS, {}), false, kCaptureTimerGroup);
}

void CPropertyBuilding::RestoreCheckArea()
{
    if (m_CheckAreaID == -1)
        return;
    // The grid keeps its areas in the savegame too: the saved one is still there under its key.
    CSectorGrid* grid = GetHandle()->GetSectorGrid();
    if (grid && grid->GetArea(m_CheckAreaID))
        return;
    Logger().WarningObject(GetHandle()->GetHID(), "CPropertyBuilding: Eroberungsbereich %d fehlt, neu angelegt\n",
                           m_CheckAreaID);
    m_CheckAreaID = -1;
    if (m_CheckAreaMatch.m_Mode == kIntruderMode)
        WatchIntruders();
    else
        RegisterCheckArea();
}
