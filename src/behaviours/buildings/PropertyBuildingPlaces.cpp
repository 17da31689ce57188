// CPropertyBuilding: what gatherers ask of the places around a building. A farm has four places
// at its edge where farmers stand to harvest (the model's dummies "farmer01".."farmer04"); a
// place is free or held by one farmer's HID, and the first farmer ever to take one makes the
// field grow. And a gatherer looking for a headquarters asks whether one of its parking lots lies
// in a region the gatherer can walk to. A mine draws the gold its miners bring out from a vein
// near it, a farm the food its farmers harvest from the fertile land it stands on.
#include "behaviours/buildings/PropertyBuilding.h"

#include "game/GameFeedback.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/MatchRule.h"
#include "objects/MessageBlock.h"
#include "objects/MessageIds.h"
#include "objects/PropertyIds.h"
#include "world/SectorGrid.h"

#include <cstdio>

namespace {
constexpr int32_t kHarvestPlaces = 4;
// Query slots: the next free place in turn, the first free place.
constexpr int32_t kPlaceInTurn = -1;
constexpr int32_t kFirstFreePlace = -2;
constexpr float kFieldGrowSpeed = 128.0f;
// The region of a cell in no region.
constexpr int32_t kNoPathRegion = 0xFFFF;

bool IsHarvestPlace(int32_t slot) { return slot >= 0 && slot < kHarvestPlaces; }

// A gold vein: the deposit behaviour's gold bit, the gold in value 26.
constexpr int32_t kGoldVeinMatch = 0x0106;
constexpr int32_t kVeinGoldValue = 26;
// A vein farther than this many whole cells from the mine's outline is not the mine's.
constexpr int32_t kVeinReachCells = 9;
// Wide enough around the mine's centre to hold every vein within reach of its outline.
constexpr Fixed kVeinSearchRadius = 24 * 4096;
constexpr int32_t kNoGoldLeftMessage = 5;
constexpr uint32_t kNoGoldLeftFlags = 0x3010000;

// Fertile land and gold deposits: the resources' types a farm or a mine takes up; land farther
// than this many whole cells from the building's centre is not its own.
constexpr GUID kFertileLandGuid = 3503;
constexpr GUID kGoldDepositGuid = 3500;
constexpr int32_t kLandReachCells = 9;
constexpr int32_t kFarmMatch = 0x200, kMineMatch = 0x100;
constexpr int32_t kNoFoodLeftMessage = 4;

// The nearest resource of the type, however far (null when there is none).
CHandle* NearestResourceOfType(const CHandle& owner, GUID guid)
{
    CHandleManager* hm = owner.GetHandleManager();
    const CSectorGrid* grid = hm ? hm->GetSectorGrid() : nullptr;
    if (!grid)
        return nullptr;
    MatchRule rule;
    rule.m_Mode = MM_CHECKGUID | MM_ANDALL;
    rule.m_MatchGUID = guid;
    return grid->FindNearest(CPoint2D(owner.GetPosX(), owner.GetPosZ()), rule, -1, HANDLE_LIST_RESOURCES, -1);
}

// Whole cells between the centres.
int32_t CentreCells(const CHandle& a, const CHandle& b)
{
    return FixedToInt(PointDistance(CPoint2D(a.GetPosX(), a.GetPosZ()), CPoint2D(b.GetPosX(), b.GetPosZ())));
}
} // namespace

int32_t CPropertyBuilding::OnGetFood(CMessageBlock& msg)
{
    if (msg.Count() < 1)
        return -1;
    const int32_t amount = msg.Param(0);
    CHandleManager* hm = m_Handle->GetHandleManager();
    CHandle* land = hm ? hm->GetHandle(m_Target, false) : nullptr;
    if (!land) {
        land = NearestResourceOfType(*m_Handle, kFertileLandGuid);
        if (!land)
            return 1;
        if (CentreCells(*m_Handle, *land) > kLandReachCells) {
            // Without land of its own the farm gives what it is asked for one unit at a time.
            m_Target = 0;
            return 1;
        }
        m_Target = land->GetHID();
        LogDebug("CPropertyBuilding::GetFood - neues fruchtbares Land allokiert\n");
    }
    const int32_t given = land->SendMessage(CMessageBlock(PMSG_RESOURCE_GETFOOD, {amount}));
    if (given != amount && !m_NoResourcenAnnounced) {
        if (m_Handle->GetHandleList() == hm->GetLocalPlayer())
            hm->GetEconomy().Feedback().ShowInfoMessageAtCell(kNoFoodLeftMessage, FixedToInt(m_Handle->GetPosX()),
                                                              FixedToInt(m_Handle->GetPosZ()), kNoGoldLeftFlags);
        m_NoResourcenAnnounced = true;
    }
    return given;
}

int32_t CPropertyBuilding::OnRefreshFood()
{
    CHandleManager* hm = m_Handle->GetHandleManager();
    if (!hm || hm->GetHandle(m_Target, false))
        return 1;
    const GUID guid = m_Handle->CheckMatchBits(kFarmMatch | int32_t(PROPERTY_BUILDING))  ? kFertileLandGuid
                      : m_Handle->CheckMatchBits(kMineMatch | int32_t(PROPERTY_BUILDING)) ? kGoldDepositGuid
                                                                                      : 0;
    if (guid == 0)
        return 1;
    if (CHandle* found = NearestResourceOfType(*m_Handle, guid)) {
        m_Target = CentreCells(*m_Handle, *found) > kLandReachCells ? 0 : found->GetHID();
        if (m_Target != 0)
            LogDebug("CPropertyBuilding::GetFood - neues fruchtbares Land allokiert\n");
    }
    return 1;
}

CHandle* CPropertyBuilding::FindGoldVein(CHandle* held) const
{
    CHandleManager* hm = m_Handle->GetHandleManager();
    const CSectorGrid* grid = hm ? hm->GetSectorGrid() : nullptr;
    if (!grid)
        return nullptr;
    MatchRule rule;
    rule.m_Mode = MM_ANDALL | MM_CHECKPROPERTY | MM_CHECKHANDLETYPE;
    rule.m_PropertyId = PROPERTY_RESOURCE;
    rule.m_MatchCode = kGoldVeinMatch;
    HandlePtrList veins;
    grid->CollectInRange(veins, CPoint2D(m_Handle->GetPosX(), m_Handle->GetPosZ()), rule, kVeinSearchRadius,
                         HANDLE_LIST_RESOURCES, false);
    // The nearest vein that still holds gold; a spent one only when no other is in reach, so
    // that a mine between two veins goes on with the second once the first is spent.
    CHandle* best = nullptr;
    int32_t bestCells = 0;
    bool bestHolds = false;
    for (CHandle* vein : veins) {
        if (vein->GetHandleList() != HANDLE_LIST_RESOURCES)
            continue;
        const int32_t cells = FixedToInt(m_Handle->GetDistanceToHandle(*vein));
        const bool holds = vein->GetValues().GetCurrent(kVeinGoldValue) > 0;
        if (cells > kVeinReachCells)
            continue;
        if (!best || (holds && !bestHolds) || (holds == bestHolds && cells < bestCells)) {
            best = vein;
            bestCells = cells;
            bestHolds = holds;
        }
    }
    return best && (bestHolds || !held) ? best : held;
}

int32_t CPropertyBuilding::OnGetGold(int32_t amount)
{
    CHandleManager* hm = m_Handle->GetHandleManager();
    CHandle* vein = hm ? hm->GetHandle(m_Target, false) : nullptr;
    if (!vein || vein->GetValues().GetCurrent(kVeinGoldValue) <= 0) {
        CHandle* next = FindGoldVein(vein);
        if (!next) {
            // No vein in reach: the mine gives what it is asked for one unit at a time.
            m_Target = 0;
            return 1;
        }
        if (next != vein)
            LogDebug("CPropertyBuilding::GetGold - neues Goldvorkommen allokiert\n");
        vein = next;
        m_Target = vein->GetHID();
    }
    const int32_t given = vein->SendMessage(CMessageBlock(PMSG_RESOURCE_GETGOLD, {amount}));
    if (given != amount && !m_NoResourcenAnnounced) {
        if (m_Handle->GetHandleList() == hm->GetLocalPlayer())
            hm->GetEconomy().Feedback().ShowInfoMessageAtCell(kNoGoldLeftMessage, FixedToInt(m_Handle->GetPosX()),
                                                              FixedToInt(m_Handle->GetPosZ()), kNoGoldLeftFlags);
        m_NoResourcenAnnounced = true;
    }
    return given;
}

int32_t CPropertyBuilding::OnPlacesMessage(CMessageBlock& msg)
{
    const int32_t hid = msg.Param(0);
    auto usable = [&](int32_t slot) { return m_RegisteredHandles[slot] == -1 || m_RegisteredHandles[slot] == hid; };
    switch (msg.Id()) {
    case PMSG_BUILDING_FINDLOTREGION:
        // {plane, r1 .. rn}: the index among r1 .. rn of the first region a lot lies in.
        for (const BuildingParkingLot& lot : m_ParkingLots) {
            const int32_t region = m_Handle->GetPathRegion(msg.Param(0), FixedToInt(lot.m_x), FixedToInt(lot.m_z));
            if (region == kNoPathRegion)
                continue;
            for (int32_t j = 1; j < msg.Count(); ++j)
                if (msg.Param(j) == region)
                    return j - 1;
        }
        return -1;
    case PMSG_BUILDING_GETHARVESTINGPOS: {
        const int32_t slot = msg.Param(0);
        if (!IsHarvestPlace(slot) || msg.Count() < 4)
            return -1;
        char dummy[16];
        std::snprintf(dummy, sizeof dummy, "farmer%02d", slot + 1);
        Fixed x = 0, z = 0, y = 0;
        if (!m_Handle->GetDummyMapPos(dummy, x, z, y))
            return -1;
        msg.SetParam(1, x);
        msg.SetParam(2, y);
        msg.SetParam(3, z);
        return 0;
    }
    case PMSG_BUILDING_IS_HARVESTINGPOS_FREE: {
        const int32_t slot = msg.Param(1);
        if (slot == kPlaceInTurn) {
            for (int32_t tries = 0; tries < kHarvestPlaces; ++tries) {
                m_RequestPos = m_RequestPos >= kHarvestPlaces - 1 || m_RequestPos < 0 ? 0 : m_RequestPos + 1;
                if (usable(m_RequestPos))
                    return m_RequestPos;
            }
            return -1;
        }
        if (slot == kFirstFreePlace) {
            for (int32_t i = 0; i < kHarvestPlaces; ++i)
                if (usable(i))
                    return i;
            return -1;
        }
        return IsHarvestPlace(slot) && usable(slot) ? slot : -1;
    }
    case PMSG_BUILDING_REG_HARVESTINGPOS_HANDLE: {
        const int32_t slot = msg.Param(1);
        if (!IsHarvestPlace(slot) || !usable(slot))
            return -1;
        m_RegisteredHandles[slot] = hid;
        if (!m_growed) {
            m_growed = true;
            m_Handle->SetAnimation(0, kFieldGrowSpeed, false, false, false);
        }
        return slot;
    }
    case PMSG_BUILDING_UNREG_HARVESTINGPOS_HANDLE:
        // -1 names a free place, never a farmer.
        for (int32_t i = 0; i < kHarvestPlaces && hid != -1; ++i)
            if (m_RegisteredHandles[i] == hid) {
                m_RegisteredHandles[i] = -1;
                return i;
            }
        return -1;
    case PMSG_BUILDING_GETGOLD:
        return msg.Count() < 1 ? -1 : OnGetGold(msg.Param(0));
    case PMSG_BUILDING_GETFOOD:
        return OnGetFood(msg);
    case PMSG_BUILDING_REFRESHFOOD:
        return OnRefreshFood();
    case PMSG_BUILDING_REPLACEHARVESTER:
        for (int32_t& held : m_RegisteredHandles)
            if (hid != -1 && held == hid)
                held = msg.Param(1);
        return 0;
    default:
        return -1;
    }
}
