// CWorkerPool: which of the player's order buildings a builder goes to.
#include "game/WorkerPool.h"

#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/MessageIds.h"
#include "objects/PropertyIds.h"

namespace {
// A kitchen that still cooks; a finished building that may be repaired.
constexpr int32_t kCookingBuildingCode = 0x117;
constexpr int32_t kRepairableBuildingCode = 0x403;
constexpr int32_t kUnreachable = -1;
} // namespace

HID CWorkerPool::FindNearestOrder(HID worker, EWorkerOrderList orders)
{
    CHandle* w = m_Manager->GetHandle(worker, false);
    if (!w)
        return HID_INVALID;
    const int32_t player = w->GetHandleList();
    if (!Valid(player))
        return HID_INVALID;
    // The rows follow the values of EWorkerOrderList, since the list kind is used directly as the
    // index below; a new kind needs its row at the matching place.
    const HidList* lists[] = {m_ConstructingOrders, m_RepairingOrders, m_FireguardingOrders, m_CookingOrders};
    if (orders < ORDERS_CONSTRUCTING || orders > ORDERS_COOKING)
        return HID_INVALID;
    const HidList& list = lists[orders][player];
    // Sent before the list is looked at, so the worker leaves its quarter even when the search
    // then finds no building.
    if (CHandle* quarter = w->GetQuarterParent())
        quarter->SendMessage(CMessageBlock(PMSG_QUARTER_DISQUARTER, {static_cast<int32_t>(worker)}));
    CHandle* nearest = nullptr;
    Fixed best = 0;
    for (const int32_t hid : list) {
        CHandle* b = m_Manager->GetHandle(hid, false);
        if (!b || (orders == ORDERS_COOKING && !b->CheckMatchBits(kCookingBuildingCode)))
            return HID_INVALID;
        // A burning or unrepairable building is only passed over, while a missing one, or a
        // cooking order that fails its match bits, ends the whole search.
        if (orders == ORDERS_REPAIRING && (b->GetFireStatus() > 0 || !b->CheckMatchBits(kRepairableBuildingCode)))
            continue;
        bool reachable;
        if (b->HasProperty(PROPERTY_BUILDING, false) || b->HasProperty(PROPERTY_TOWER, false)) {
            // For buildings and towers the building itself looks for a lot in the worker's region;
            // other targets must lie in the worker's own path region.
            const int32_t plane = w->SendMessage(CMessageBlock(PMSG_PTTOPT_GETPPHANDLE_NXN, {}));
            const int32_t region = w->GetPathRegion(plane, -1, -1);
            reachable = b->SendMessage(CMessageBlock(PMSG_BUILDING_FINDLOTREGION, {plane, region})) != kUnreachable;
        } else {
            reachable = w->GetPathRegion(-1, -1, -1) == w->GetPathRegion(-1, b->GetPosX(), b->GetPosZ());
        }
        if (!reachable)
            continue;
        const Fixed d = w->GetDistanceToHandle(*b);
        // The strict comparison keeps the earlier order on a tie: distances 7, 4, 4 pick the
        // second.
        if (!nearest || d < best) {
            nearest = b;
            best = d;
        }
    }
    return nearest ? nearest->GetHID() : HID_INVALID;
}
