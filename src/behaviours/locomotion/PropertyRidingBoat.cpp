/*
 * Answers the boat's message ids and hands the work to the inherited riding code. HandleMessage
 * serves animation queries and the timed animation itself, and turns the remaining ids into orders
 * for OnOrder, which starts the inherited walk, arrival, dismount or abort. GetConstants gives
 * that shared code the boat's status bit and ids, while Init fills the inherited animation lists.
 */
#include "behaviours/locomotion/PropertyRidingBoat.h"

#include "core/ValueArray.h"
#include "objects/Handle.h"
#include "objects/HandleStatus.h"
#include "objects/MessageIds.h"
#include "objects/Order.h"

namespace boat {
constexpr int32_t kTimerGroup = 128;
constexpr float kAnimSpeed = 128.0f;
} // namespace boat

const CPropertyRiding::Constants& CPropertyRidingBoat::GetConstants() const
{
    static constexpr Constants kBoat{STATUS_ISMOUNTEDONBOAT, PMSG_RIDINGBOAT_MOUNT_ABORT, PMSG_RIDINGBOAT_MOUNT_DESTREACHED};
    return kBoat;
}

// Does not call the riding Init. Null values leave the lists as they are and still count as
// success.
bool CPropertyRidingBoat::Init(const CValueArray* values, int32_t, bool)
{
    if (!values)
        return true;
    const std::pair<int32_t, CAnimList*> keys[] = {
        {150002, &m_MountedWalkAnim}, {150003, &m_MountedStandAnim}, {150004, &m_MountedDieAnim},
        {150005, &m_FightNearAnim},   {150006, &m_FightFarAnim},     {150007, &m_PresentAnim},
        {150008, &m_ReloadAnim},      {150009, &m_BanishAnim},
    };
    // A list whose key is absent from the type values is not parsed, so it keeps its content.
    for (const auto& [key, list] : keys)
        if (values->Lookup(static_cast<uint32_t>(key)))
            list->Parse(values->GetString(static_cast<uint32_t>(key)));
    return true;
}

bool CPropertyRidingBoat::OnOrder(const COrder& order)
{
    const CMessageBlock& m = order.m_Msg;
    switch (m.Id()) {
    case PMSG_RIDINGBOAT_MOUNT:
        LogDebug("Habe Nachricht PMSG_RIDINGBOAT_MOUNT empfangen.\n");
        SetSuccessMessage(order);
        SetFaultMessage(order);
        // A message without parameters passes HID_INVALID on as the mount.
        GoToMount(m.Count() > 0 ? m.Param(0) : HID_INVALID);
        return true;
    case PMSG_RIDINGBOAT_DISMOUNT:
        LogDebug("Habe Nachricht PMSG_RIDINGBOAT_DISMOUNT empfangen.\n");
        SetSuccessMessage(order);
        SetFaultMessage(order);
        Dismount();
        return true;
    case PMSG_RIDINGBOAT_MOUNT_ABORT:
        Abort();
        return true;
    case PMSG_RIDINGBOAT_MOUNT_DESTREACHED:
        OnArrival(m.Count() > 0 ? m.Param(0) : HID_INVALID);
        return true;
    default:
        return true;
    }
}

int32_t CPropertyRidingBoat::HandleMessage(CMessageBlock& msg)
{
    switch (msg.Id()) {
    case PMSG_RIDINGBOAT_GETANIM: {
        const CAnimList* list = GetAnimListOfKind(msg.Count() > 0 ? msg.Param(0) : 0);
        // The second parameter is an index that wraps within the list; a kind without a list
        // answers 0.
        return list ? list->GetWrapped(msg.Count() > 1 ? msg.Param(1) : 0) : 0;
    }
    case PMSG_RIDINGBOAT_PLAY_ANIM: {
        if (m_Handle->HasStatus(STATUS_DIED))
            return 0;
        const int32_t anim = m_MountedDieAnim.Get(0);
        m_Handle->SetAnimation(anim, boat::kAnimSpeed, true, true, false);
        // Status and busy flag stay set until the timer, started with the animation's label-1
        // time, brings PMSG_RIDINGBOAT_ANIM_DONE, which clears both.
        m_Handle->SetStatus(STATUS_DONTCHANGEANIM, true);
        m_isBusy = true;
        AddTimer(m_Handle->GetAnimationLabelTime(anim, 1), CMessageBlock(PMSG_RIDINGBOAT_ANIM_DONE, {}), false, boat::kTimerGroup);
        return 1;
    }
    case PMSG_RIDINGBOAT_ANIM_DONE:
        m_Handle->SetStatus(STATUS_DONTCHANGEANIM, false);
        m_isBusy = false;
        return 1;
    default:
        // The answer is 0 whatever OnOrder returns.
        OnOrder(COrder(msg));
        return 0;
    }
}
