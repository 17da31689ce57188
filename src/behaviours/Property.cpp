/*
 * Carries what behaviours share: saving, default answers to the owner's calls, tagged log lines,
 * the replies to an order and delayed messages. An order's replies are stored by the two setters
 * and leave through SendReply, which empties its slot before sending. Timers wait in m_TimersWS
 * until a pass of RunEvents moves them to m_Events, where later passes count them and send their
 * messages through the owning handle. Handlers may call back into the behaviour while a message is
 * being sent, and much of the order of steps here exists for that.
 */
#include "behaviours/Property.h"

#include "core/Logger.h"
#include "core/TextArchive.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "game/GameContext.h"
#include "objects/MessageIds.h"
#include "objects/Order.h"
#include "objects/SavegameChecks.h"
#include "world/SectorGrid.h"

#include <cstdarg>
#include <cstdio>

namespace {
// Longest text of a behaviour's log line; longer text is cut.
constexpr size_t kLogTextMax = 200;
} // namespace

// The owner may be null; the engine pointer is then null too, which is why the methods below test
// m_Handle before using it.
CProperty::CProperty(CHandle* owner)
    : m_Handle(owner), m_GameEngine(owner ? GameContextOf(owner) : nullptr)
{
}

CProperty::~CProperty() = default;

bool CProperty::SerializeBase(CTextArchive& archive)
{
    archive.MemberInt("m_PropBits", m_PropBits, 0);
    archive.MemberInt("m_MatchInt", m_MatchInt, 0);
    // Loaded into a record of their own, kept only when one came; saved from none as empty.
    Replies none;
    if (archive.IsLoading() && !m_Replies)
        m_Replies = std::make_unique<Replies>();
    Replies& replies = m_Replies ? *m_Replies : none;
    SerializeMessage(archive, "m_SuccessMsg", replies.success, 0);
    archive.MemberInt("m_SuccessMsgTargetHID", m_SuccessMsgTargetHID, 0);
    SerializeMessage(archive, "m_FaultMsg", replies.fault, 0);
    archive.MemberInt("m_FaultMsgTargetHID", m_FaultMsgTargetHID, 0);
    archive.MemberInt("m_CurPropTime", m_CurPropTime, 0);
    archive.MemberBool("m_Enabled", m_Enabled, 0);
    archive.MemberBool("m_IsIdle", m_IsIdle, 0);
    archive.MemberInt("m_ClearEvents", m_ClearEvents, 0);
    archive.MemberObject("m_TimersWS", m_TimersWS, 0);
    archive.MemberObject("m_Events", m_Events, 0);
    if (archive.IsLoading()) {
        // An address read from a file means nothing in this run, so a reply whose message carries
        // one is dropped instead of being sent later.
        for (OptionalBlock* reply : {&replies.success, &replies.fault})
            if (*reply && IsAddressCarryingMessage((*reply)->Id())) {
                Logger().Warning("CProperty: gespeicherte Antwort 0x%X verworfen.\n", static_cast<unsigned>((*reply)->Id()));
                reply->reset();
            }
        // Gives back the record made above for loading when no usable reply came.
        if (!replies.success && !replies.fault)
            m_Replies.reset();
    }
    return true;
}

void CProperty::SerializeTimers(CTextArchive& archive, const char* time, const char* timers, const char* events,
                                int flags)
{
    archive.MemberInt(time, m_CurPropTime, flags);
    archive.MemberObject(timers, m_TimersWS, flags);
    archive.MemberObject(events, m_Events, flags);
}

bool CProperty::Serialize(CTextArchive& archive)
{
    SerializeBase(archive);
    SerializeMembers(archive);
    return true;
}

void CProperty::OnEnable(bool) {}

bool CProperty::SerializeChecksum(CTextArchive& archive)
{
    SerializeBase(archive);
    return SerializeChecksumMembers(archive);
}

int32_t CProperty::GetChecksum() { return 0; }
void CProperty::ReadTypeValues(const CValueArray*) {}
void CProperty::OnOwnerChange(HID, HID) {}
std::string CProperty::toString() { return "(toString() wurde nicht \xfc" "berladen)"; }
int32_t CProperty::HandleMessage(CMessageBlock&) { return -1; }
void CProperty::ApplyUpgrades(const std::vector<GUID>&) {}
bool CProperty::IsBusy() { return false; }
bool CProperty::Abort() { return true; }
bool CProperty::OnOrder(const COrder&) { return true; }
// An override has to call ProcessEvents itself, otherwise the behaviour's timers and events stand
// still.
void CProperty::DoGameTick(int32_t ms) { ProcessEvents(ms); }
void CProperty::DoFrameTick(int32_t) {}
bool CProperty::SerializeChecksumMembers(CTextArchive&) { return true; }
bool CProperty::SerializeMembers(CTextArchive&) { return true; }

bool CProperty::CheckLoaded(const CHandleManager& manager) const
{
    // A reply goes to any object (-1: the owner itself), gone since too.
    const HID own = m_Handle ? m_Handle->GetHID() : HID_NONE;
    // Both results are stored before they are combined, so a bad success target does not keep the
    // fault target from being checked and logged.
    const bool success = CheckLoadedHID(manager, own, "m_SuccessMsgTargetHID", m_SuccessMsgTargetHID, SavedKind::Any);
    const bool fault = CheckLoadedHID(manager, own, "m_FaultMsgTargetHID", m_FaultMsgTargetHID, SavedKind::Any);
    return success && fault;
}

bool CProperty::InitFromValues(const CValueArray* values)
{
    ReadTypeValues(values);
    return true;
}

void CProperty::LogTagged(bool warning, HID hid, const char* format, va_list args)
{
    char text[kLogTextMax + 1];
    std::vsnprintf(text, sizeof text, format, args);
    if (warning)
        Logger().WarningTagged(hid, m_PropertyId, text);
    else
        Logger().DebugTagged(hid, m_PropertyId, text);
}

void CProperty::LogDebug(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    LogTagged(false, m_Handle ? m_Handle->GetHID() : HID_NONE, format, args);
    va_end(args);
}

void CProperty::LogWarning(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    LogTagged(true, m_Handle ? m_Handle->GetHID() : HID_NONE, format, args);
    va_end(args);
}

void CProperty::LogDebugFor(HID hid, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    LogTagged(false, hid, format, args);
    va_end(args);
}

void CProperty::LogWarningFor(HID hid, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    LogTagged(true, hid, format, args);
    va_end(args);
}

// One shared empty reply lets the getters return a reference even when no Replies record exists.
const OptionalBlock& CProperty::NoReply()
{
    static const OptionalBlock none;
    return none;
}

// The order decides completely: without a success message, one left from an earlier order is
// dropped. The stored target may then stay, as it is read only together with a message.
void CProperty::SetSuccessMessage(const COrder& order)
{
    const OptionalBlock& current = GetSuccessMessage();
    // Compares addresses, not contents: the order may carry the very message held here, and then
    // there is nothing to copy.
    if (order.m_SuccessMsg && current && &*order.m_SuccessMsg == &*current)
        return;
    if (order.m_SuccessMsg) {
        if (!m_Replies)
            m_Replies = std::make_unique<Replies>();
        m_Replies->success = order.m_SuccessMsg;
        m_SuccessMsgTargetHID = order.m_SuccessMsgTargetHID;
    } else if (m_Replies) {
        m_Replies->success.reset();
    }
}

void CProperty::SetFaultMessage(const COrder& order)
{
    const OptionalBlock& current = GetFaultMessage();
    if (order.m_FaultMsg && current && &*order.m_FaultMsg == &*current)
        return;
    if (order.m_FaultMsg) {
        if (!m_Replies)
            m_Replies = std::make_unique<Replies>();
        m_Replies->fault = order.m_FaultMsg;
        m_FaultMsgTargetHID = order.m_FaultMsgTargetHID;
    } else if (m_Replies) {
        m_Replies->fault.reset();
    }
}

void CProperty::SendReply(bool success)
{
    if (!m_Replies || !m_Handle)
        return;
    OptionalBlock& message = success ? m_Replies->success : m_Replies->fault;
    if (!message)
        return;
    // Copied before sending, because an order given by the receiver may overwrite the member.
    const HID target = success ? m_SuccessMsgTargetHID : m_FaultMsgTargetHID;
    // Cleared before sending: the receiver may give this behaviour its next order at once.
    CMessageBlock reply = std::move(*message);
    message.reset();
    // The reference message points into this record and must not be used after the reset; the
    // reply has already been moved out.
    if (!m_Replies->success && !m_Replies->fault)
        m_Replies.reset();
    // HID_INVALID sends the reply to the owner itself. Other targets are looked up only now, and a
    // reply to an object that no longer exists is silently dropped.
    if (target == HID_INVALID) {
        m_Handle->SendMessage(reply);
        return;
    }
    if (CHandle* receiver = m_Handle->GetHandleManager()->GetHandle(target, false))
        receiver->SendMessage(reply);
}

void CProperty::SendSuccessMessage()
{
    // Dropped before sending, not after: by then the slot could already hold the fault message of
    // a new order given by the receiver.
    if (m_Replies)
        m_Replies->fault.reset();
    SendReply(true);
}

void CProperty::SendFaultMessage()
{
    if (m_Replies)
        m_Replies->success.reset();
    SendReply(false);
}

void CProperty::SetEnabled(bool on)
{
    if (on == m_Enabled)
        return;
    // Stored before the owner is asked, so a repeated call with the same value returns above
    // without a second request.
    m_Enabled = on;
    if (m_Handle)
        m_Handle->RequestPropertyEnable(m_PropertyId, on);
}

bool CProperty::AddTimer(int32_t delayMs, const CMessageBlock& msg, bool repeat, int32_t group)
{
    // A repeating timer of group 128 gets 0x80000007: the group in the top byte, then the live,
    // time and repeat bits.
    const uint32_t flags = (static_cast<uint32_t>(group & 0xFF) << EVENT_GROUP_SHIFT) | EVENT_LIVE | EVENT_TIME |
                           (repeat ? EVENT_REPEAT : 0u);
    // Timers go to a list of their own, so a handler can add one while RunEvents walks m_Events.
    // As each goes to the head, the one added last is handled first among those taken over
    // together.
    m_TimersWS.AddHead(PropertyEvent(flags, 0, delayMs, msg));
    return true;
}

int32_t CProperty::AddEvent(int32_t flags, int32_t key, int32_t threshold, const CMessageBlock& msg, int32_t group)
{
    // The caller chooses the kind: without EVENT_TIME or EVENT_COMPARE in flags, the record never
    // fires.
    const uint32_t all = static_cast<uint32_t>(flags) | (static_cast<uint32_t>(group & 0xFF) << EVENT_GROUP_SHIFT) |
                         EVENT_LIVE;
    return AppendEvent(PropertyEvent(all, key, threshold, msg));
}

int32_t CProperty::AppendEvent(PropertyEvent event)
{
    m_Events.AddTail(std::move(event));
    return m_Events.GetCount();
}

void CProperty::RemoveEvents(uint32_t group)
{
    m_TimersWS.RemoveGroupsUpTo(group);
}

// Waiting timers go at once, but m_Events may be in the middle of a walk, so only the group is
// noted and RunEvents removes the records. A timer added after this call survives, since that
// removal leaves m_TimersWS alone. Group 0 equals "no request" and clears nothing in m_Events.
void CProperty::ClearEvents(int32_t group)
{
    RemoveEvents(static_cast<uint32_t>(group));
    m_ClearEvents = group;
}

int32_t CProperty::ReadEventCounter(int32_t key) const
{
    const CSectorGrid* grid = m_Handle ? m_Handle->GetSectorGrid() : nullptr;
    // Without a grid the counter reads 0, so a "less than 5" event would fire.
    return grid ? grid->GetAreaCount(key) : 0;
}

void CProperty::RunEvents(int32_t ms)
{
    if (m_ClearEvents != 0) {
        m_Events.RemoveGroupsUpTo(static_cast<uint32_t>(m_ClearEvents));
        m_ClearEvents = 0;
    }
    for (auto it = m_Events.begin(); it != m_Events.end();) {
        // Taken first, because the current record may be erased at the end of this round.
        auto next = std::next(it);
        PropertyEvent& e = *it;
        if (!(e.flags & EVENT_LIVE) || !e.msg) {
            it = next;
            continue;
        }
        bool fire = false;
        if (e.flags & EVENT_TIME) {
            e.eventparm1 += ms;
            // The limit must be exceeded, not just reached. With a period of 100 and steps of 40,
            // the timer fires at 120, on the third step.
            fire = e.eventparm1 > e.eventparm2;
            if (fire)
                m_CurPropTime = e.eventparm1;
        } else if (e.flags & EVENT_COMPARE) {
            const int32_t counter = ReadEventCounter(e.eventparm1);
            // The comparison bits combine: EVENT_GREATER with EVENT_EQUAL fires from the threshold
            // upwards.
            fire = ((e.flags & EVENT_GREATER) && counter > e.eventparm2) ||
                   ((e.flags & EVENT_LESS) && counter < e.eventparm2) ||
                   ((e.flags & EVENT_EQUAL) && counter == e.eventparm2);
        }
        if (fire) {
            // The handler may add or clear events; the record stays where it is meanwhile.
            CMessageBlock message = *e.msg;
            if (m_Handle)
                m_Handle->SendMessage(message);
            if (e.flags & EVENT_REPEAT) {
                // Keeps the overshoot so that the period does not drift: 120 - 100 leaves 20. A
                // record fires at most once per pass, so after a long step the remaining periods
                // follow in later passes. A repeating compare event has nothing to reduce and
                // fires in each pass while its condition holds.
                if (e.flags & EVENT_TIME)
                    e.eventparm1 -= e.eventparm2;
            } else {
                e.msg.reset();
                e.flags = 0;
            }
        }
        if (e.flags == 0)
            m_Events.Erase(it);
        it = next;
    }
    // A handler may have called ClearEvents during the walk; no iterator is in use any more, so
    // the records can go now.
    if (m_ClearEvents != 0) {
        m_Events.RemoveGroupsUpTo(static_cast<uint32_t>(m_ClearEvents));
        m_ClearEvents = 0;
    }
    // Comes last, so new timers start counting with the next pass and escape the removal above.
    m_Events.TakeAll(m_TimersWS);
}
