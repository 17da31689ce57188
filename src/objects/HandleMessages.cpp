// CHandle: message dispatch, the message queue and the object tick.
#include "objects/Handle.h"

#include "behaviours/Property.h"
#include "core/Logger.h"
#include "objects/HandleManager.h"
#include "objects/MessageIds.h"
#include "objects/OwnMessages.h"

#include <algorithm>
#include <string>

namespace {
constexpr int32_t kTriggerFlagSpecialTimeOver = 3;
constexpr int32_t kOrderAnimStep = 100;
constexpr uint32_t kLinkBits = STATUS_ISMOUNTED | STATUS_CARRIING | STATUS_ISMOUNTEDONBOAT;
} // namespace

int32_t CHandle::SendMessage(CMessageBlock& msg)
{
    const int32_t index = msg.PropertyIndex();
    if (index == PROPERTY_HANDLE)
        return HandleOwnMessage(msg);
    CProperty* property = GetProperty(index);
    if (!property || !property->m_Enabled)
        return -1;
    return property->HandleMessage(msg);
}

bool CHandle::PostMessage(const CMessageBlock& msg, bool interrupting)
{
    if (!AcceptsQueued(msg.Id()))
        return false;
    m_MessageQueue.Append(CMessageQueueEntry(msg, interrupting));
    return true;
}

bool CHandle::QueueOrder(const COrder& order, bool interrupting)
{
    if (!AcceptsQueued(order.m_Msg.Id()))
        return false;
    m_MessageQueue.Append(CMessageQueueEntry(order, interrupting));
    return true;
}

bool CHandle::PostOutsideMessage(const CMessageBlock& msg, bool interrupting)
{
    if (IsAddressCarryingMessage(msg.Id())) {
        Logger().WarningObject(m_HID, "Nachricht 0x%X von au\xdf" "en abgewiesen.\n", static_cast<unsigned>(msg.Id()));
        return false;
    }
    return PostMessage(msg, interrupting);
}

bool CHandle::IssueOrder(const COrder& order)
{
    TraceOrder(order.m_Msg);
    const int32_t index = order.m_Msg.PropertyIndex();
    if (index == PROPERTY_HANDLE) {
        CMessageBlock msg = order.m_Msg;
        HandleOwnMessage(msg);
        return true;
    }
    CProperty* property = GetProperty(index);
    return property ? property->OnOrder(order) : false;
}

int32_t CHandle::HandleOwnMessage(CMessageBlock& msg)
{
    return COwnMessages::Handle(*this, msg);
}

void CHandle::TraceOrder(const CMessageBlock& msg) const
{
    if (!m_HandleManager || !m_HandleManager->IsDebugMessages())
        return;
    char buffer[16];
    std::string text = GetMsgName(msg.Id(), buffer);
    text += "(";
    for (int32_t i = 0; i < msg.Count(); ++i) {
        if (i > 0)
            text += ", ";
        text += std::to_string(msg.Param(i));
    }
    text += ")";
    Logger().InfoObject(m_HID, "%s\n", text.c_str());
}

void CHandle::RunMessageQueue()
{
    while (!m_MessageQueue.IsEmpty() && !IsAnyPropertyBusy()) {
        CMessageQueueEntry entry = m_MessageQueue.PopFront();
        if (entry.IsInterrupting()) {
            AbortAllProperties();
            if (IsAnyPropertyBusy()) {
                entry.ClearInterrupting();
                m_MessageQueue.PushFront(std::move(entry));
                return;
            }
        }
        if (entry.IsMessage()) {
            SendMessage(*entry.m_Message);
        } else if (entry.IsOrder()) {
            // A behaviour switched off or gone meanwhile drops the order without a reply.
            const int32_t index = entry.m_Order->m_Msg.PropertyIndex();
            if (IsPropertySlot(index) && HasProperty(index, false))
                IssueOrder(*entry.m_Order);
        }
    }
}

bool CHandle::DoGameTick(int32_t ms)
{
    if (HasStatus(STATUS_QUARTERED) && !HasStatus(STATUS_DIED) && m_HandleManager &&
        !m_HandleManager->GetHandle(m_QuarterParent, false))
        m_HandleManager->KillHandle(m_HID);
    if (m_OrderAnimCount < 1) {
        // The path-search bit is cleared only after the test, so an object whose search ended
        // in the last step starts its next deferred command one tick later.
        const bool deferred = m_MessageQueue.IsEmpty() && !m_MsgQueue.empty();
        if (deferred && WaitsForNothing())
            RunMsgQueue();
        m_Status &= ~STATUS_PATHSEARCH_ENDED;
        if (!deferred)
            RunMessageQueue();
    }
    if (m_BlinkTime > 0)
        m_BlinkTime = std::max(0, m_BlinkTime - ms);

    if (m_OrderAnimCount > 0) {
        m_OrderAnimCount = std::max(0, m_OrderAnimCount - kOrderAnimStep);
        if (m_OrderAnimCount < kOrderAnimStep)
            SetStatus(STATUS_DONTCHANGEANIM, false);
    } else if (m_SpecialTimeCounter > 0) {
        m_SpecialTimeCounter -= ms;
        if (m_SpecialTimeCounter <= 0) {
            m_SpecialTimeCounter = 0;
            SetStatus(STATUS_DONTCHANGEANIM, false);
            if (m_HandleManager)
                m_HandleManager->SetHIDTriggerFlag(m_HID, kTriggerFlagSpecialTimeOver);
        }
    } else if (m_SpecialTimeCounter == 0) {
        // Walking first; the rest in the order they were switched on.
        CProperty* walking = GetProperty(PROPERTY_WALKING);
        if (walking && walking->m_Enabled)
            walking->DoGameTick(ms);
        // Copy: a behaviour's tick may ask for switches, which wait for the request pass.
        const CIntList active = GetEnabledProperties();
        for (int32_t id : active)
            if (id != PROPERTY_WALKING)
                if (CProperty* p = GetProperty(id))
                    p->DoGameTick(ms);
        if (m_Properties.HasRequests())
            ApplyPropertyRequests();
    }
    // TODO: animation start, collapse dust, timed upgrades, fire, camera shake, the quartered
    // position and linked effects come with their subsystems.
    m_HandleValues.ApplyCurAdd(ms);
    if (m_LastAttackerHID != HID_INVALID && m_NumTicksSinceLastAttack < INT32_MAX)
        ++m_NumTicksSinceLastAttack;
    if (HasStatus(kLinkBits) && !GetLinkedHandle())
        m_Status &= ~kLinkBits;
    return true;
}
