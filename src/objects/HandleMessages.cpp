// CHandle: message dispatch and the message queue.
#include "objects/Handle.h"

#include "behaviours/Property.h"
#include "core/Logger.h"
#include "objects/FrameTime.h"
#include "objects/HandleManager.h"
#include "objects/MessageIds.h"
#include "objects/OwnMessages.h"

#include <algorithm>
#include <string>

// Routes each message by its property index, either to the object's own handler or to the property
// in that slot. SendMessage and IssueOrder act at once, while PostMessage and QueueOrder apply two
// acceptance checks and append to the shared queue. RunMessageQueue later takes entries from the
// front and feeds them to the same two direct functions, as long as no property is busy.
// SendMessage answers -1 when the property is absent or disabled.
int32_t CHandle::SendMessage(CMessageBlock& msg)
{
    const int32_t index = msg.PropertyIndex();
    if (index == PROPERTY_HANDLE)
        return HandleOwnMessage(msg);
    CProperty* property = GetProperty(index);
    if (!property || !property->IsEnabled())
        return -1;
    return property->HandleMessage(msg);
}

bool CHandle::PostMessage(const CMessageBlock& msg, bool interrupting)
{
    if (RefusedAtFrameTime(m_HID, msg.Id()) || !AcceptsQueued(msg.Id()))
        return false;
    m_MessageQueue.Append(CMessageQueueEntry(msg, interrupting));
    return true;
}

bool CHandle::QueueOrder(const COrder& order, bool interrupting)
{
    if (RefusedAtFrameTime(m_HID, order.m_Msg.Id()) || !AcceptsQueued(order.m_Msg.Id()))
        return false;
    m_MessageQueue.Append(CMessageQueueEntry(order, interrupting));
    return true;
}

bool CHandle::PostOutsideMessage(const CMessageBlock& msg, bool interrupting)
{
    // Checks id and parameter count first; PostMessage can still refuse the message afterwards.
    if (!IsOutsideMessageAccepted(msg.Id(), msg.Count())) {
        Logger().WarningObject(m_HID, "Nachricht 0x%X von au\xdf" "en abgewiesen.\n", static_cast<unsigned>(msg.Id()));
        return false;
    }
    return PostMessage(msg, interrupting);
}

bool CHandle::IssueOrder(const COrder& order)
{
    if (RefusedAtFrameTime(m_HID, order.m_Msg.Id()))
        return false;
    TraceOrder(order.m_Msg);
    const int32_t index = order.m_Msg.PropertyIndex();
    if (index == PROPERTY_HANDLE) {
        // The own handler takes a mutable block and the order is const, so it works on a copy. Its
        // result is dropped and the order counts as taken.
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
        // Parameters 3 and 7 give the message name followed by (3, 7).
        if (i > 0)
            text += ", ";
        text += std::to_string(msg.Param(i));
    }
    text += ")";
    Logger().InfoObject(m_HID, "%s\n", text.c_str());
}

void CHandle::RunMessageQueue()
{
    // Busy is tested again before each entry, because the one just run may have occupied a
    // property; the rest then wait for a later call.
    while (!m_MessageQueue.IsEmpty() && !IsAnyPropertyBusy()) {
        CMessageQueueEntry entry = m_MessageQueue.PopFront();
        if (entry.IsInterrupting()) {
            AbortAllProperties();
            if (IsAnyPropertyBusy()) {
                // A property is still busy after the abort, so the entry returns to the front to
                // keep its turn. Without its interrupting mark it won't abort again on the next
                // run.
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
