// CPropertyBuilding: what gatherers ask of the places around a building. A farm has four places
// at its edge where farmers stand to harvest (the model's dummies "farmer01".."farmer04"); a
// place is free or held by one farmer's HID, and the first farmer ever to take one makes the
// field grow. And a gatherer looking for a headquarters asks whether one of its parking lots lies
// in a region the gatherer can walk to.
#include "behaviours/buildings/PropertyBuilding.h"

#include "objects/Handle.h"
#include "objects/MessageBlock.h"
#include "objects/MessageIds.h"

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
} // namespace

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
    case PMSG_BUILDING_REPLACEHARVESTER:
        for (int32_t& held : m_RegisteredHandles)
            if (hid != -1 && held == hid)
                held = msg.Param(1);
        return 0;
    default:
        return -1;
    }
}
