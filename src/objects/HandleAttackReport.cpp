// What the local player is told when one of its objects is hit: a burning structure hit by its
// own side, then the message of the object's own type, or else a general one for castle
// pieces, other buildings and everything else; each at the object's cell, so the minimap is
// pinged there. Presentation only: nothing here changes the game.
#include "objects/HandleAttackReport.h"

#include "game/GameFeedback.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/PropertyIds.h"

namespace {

constexpr int32_t kBurningOwnStructureMessage = 103;
constexpr int32_t kCastleAttackedMessage = 101;
constexpr int32_t kBuildingAttackedMessage = 102;
constexpr int32_t kUnitAttackedMessage = 100;
constexpr uint32_t kAttackReportFlags = 0x1000000;
constexpr int32_t kCastleBuildingMatch = 0x10000003;
constexpr int32_t kShownMessage = 1;

}  // namespace

void ReportAttack(CHandle& h, HID attacker)
{
    CHandleManager* hm = h.GetHandleManager();
    if (!hm || h.GetHandleList() != hm->GetLocalPlayer())
        return;
    IGameFeedback& feedback = hm->GetEconomy().Feedback();
    const int32_t x = h.GetRasterPos().x, z = h.GetRasterPos().y;
    const bool building = h.HasProperty(PROPERTY_BUILDING, true);
    const bool castlePiece = h.HasProperty(PROPERTY_PATTERN, true) || h.HasProperty(PROPERTY_TOWER, true);
    if (!IsNoHID(attacker) && HIDList(attacker) == h.GetHandleList() && h.GetFireStatusHundredths() > 0 && (building || castlePiece))
        feedback.ShowInfoMessageAtCell(kBurningOwnStructureMessage, x, z, kAttackReportFlags);
    if (feedback.ShowInfoMessageAtCell(int32_t(h.GetTypeGUID()), x, z, kAttackReportFlags) == kShownMessage)
        return;
    int32_t message = kUnitAttackedMessage;
    if ((building && h.CheckMatchBits(kCastleBuildingMatch)) || castlePiece)
        message = kCastleAttackedMessage;
    else if (building)
        message = kBuildingAttackedMessage;
    feedback.ShowInfoMessageAtCell(message, x, z, kAttackReportFlags);
}
