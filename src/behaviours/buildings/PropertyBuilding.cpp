#include "behaviours/buildings/PropertyBuilding.h"

#include "game/Accounting.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/MessageIds.h"

namespace {
constexpr int32_t MADE = 0;
constexpr int32_t NOT_MADE = 1;
// The new unit stands two cells beside the building; the production queue counts its housing.
constexpr float UNIT_OFFSET_CELLS = 2.0f;
constexpr uint32_t kBuildingShowStatus = 3;
} // namespace

bool CPropertyBuilding::Init(const CValueArray* values, int32_t, bool)
{
    // TODO: the footprint, the construction site and the rest of the building's start.
    m_Handle->AddShowStatus(kBuildingShowStatus);
    return InitFromValues(values);
}

int32_t CPropertyBuilding::HandleMessage(CMessageBlock& msg)
{
    if (msg.Id() != PMSG_BUILDING_CREATEUNIT)
        return CProperty::HandleMessage(msg);
    CHandle* building = GetHandle();
    CHandleManager* hm = building ? building->GetHandleManager() : nullptr;
    if (!hm)
        return NOT_MADE;
    CreateHandleRequest request;
    request.flags = CREATE_VALID | CREATE_HAS_POSITION | CREATE_LIST_CHOSEN;
    request.guid = msg.Param(0);
    request.handleList = msg.Param(1);
    request.position = building->m_Position;
    request.position.z += UNIT_OFFSET_CELLS * static_cast<float>(hm->GetTileSize(2));
    CHandle* unit = hm->CreateHandle(request, "");
    if (!unit)
        return NOT_MADE;
    hm->AddAccountingEvent(request.handleList, ACCOUNT_UNIT_PRODUCED, request.guid);
    return MADE;
}
