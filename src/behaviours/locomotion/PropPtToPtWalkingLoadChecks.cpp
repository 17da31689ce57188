// What a loaded walker carries must be something a game makes: a savegame is outside input.
#include "behaviours/locomotion/PropPtToPtWalking.h"

#include "core/Logger.h"
#include "objects/Banners.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/SavegameChecks.h"
#include "path/PathPlanner.h"

namespace {
// Type values give formation numbers; none lies beyond the banner formations.
bool IsFormationNumber(int32_t number) { return number >= -1 && number <= BANNER_FORMATION_LAST; }
bool IsWalkerPlane(int32_t plane) { return plane >= 0 && plane < PATH_PLANE_COUNT; }
} // namespace

bool CPropPtToPtWalking::CheckLoaded(const CHandleManager& manager) const
{
    const HID own = m_Handle->GetHID();
    bool ok = true;
    const auto range = [&](const char* field, int32_t value, bool fits) {
        if (!fits) {
            Logger().Warning("CPropPtToPtWalking: %s %d von 0x%08X au\xDF" "erhalb des Bereichs.\n", field, value,
                             static_cast<unsigned>(own));
            ok = false;
        }
    };
    range("m_PPHandle1x1", m_PPHandle1x1, IsWalkerPlane(m_PPHandle1x1));
    range("m_PPHandleNxN", m_PPHandleNxN, IsWalkerPlane(m_PPHandleNxN));
    range("m_FormationNum", m_FormationNum, IsFormationNumber(m_FormationNum));
    range("m_FormationNumMounted", m_FormationNumMounted, IsFormationNumber(m_FormationNumMounted));

    // Walk and attack targets are any object a player named, and may be gone since: only a HID
    // no object can carry is wrong. A unit waited for walked into this one's way: never a tree
    // or a resource.
    const auto reference = [&](const char* field, HID named, SavedKind kind) {
        ok = CheckLoadedHID(manager, own, field, named, kind) && ok;
    };
    reference("m_DestHID", m_DestHID, SavedKind::Any);
    reference("m_QuarryHID", m_QuarryBeliefs.m_QuarryHID, SavedKind::Any);
    reference("m_HIDToEscape", m_HIDToEscape, SavedKind::Any);
    reference("m_WaitForHID", m_WaitForHID, SavedKind::OnMap);
    // The kept order answers any object (-1 the unit itself).
    reference("m_BackupMsg.SuccessMsgTargetHID", m_BackupMsg.m_SuccessMsgTargetHID, SavedKind::Any);
    reference("m_BackupMsg.FaultMsgTargetHID", m_BackupMsg.m_FaultMsgTargetHID, SavedKind::Any);
    ok = CProperty::CheckLoaded(manager) && ok;
    return ok;
}
