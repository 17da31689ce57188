#pragma once
// The building behaviour as it stands, with the one answer the headquarters search asks of a
// reachable building: its approach points lie in the asker's first region.
#include "behaviours/buildings/PropertyBuilding.h"
#include "objects/MessageIds.h"

namespace gather_test {

class CKeepDouble : public CPropertyBuilding {
public:
    using CPropertyBuilding::CPropertyBuilding;
    int32_t HandleMessage(CMessageBlock& msg) override
    {
        return msg.Id() == PMSG_BUILDING_FINDLOTREGION ? 0 : CPropertyBuilding::HandleMessage(msg);
    }
};

}  // namespace gather_test
