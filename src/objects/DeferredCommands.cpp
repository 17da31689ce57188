// The deferred player-command queue of a game object: commands the player queued for later,
// one after another or as a repeating cycle. A group command sits in the queue of every member;
// only one member executes it (the order reaches every unit through the manager) and the others
// skip or advance their copies, so the slowest member sets the pace.
#include "core/Logger.h"
#include "objects/FrameTime.h"
#include "objects/GroupCommandMsg.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/VisualProxy.h"

#include <algorithm>
#include <iterator>

namespace {
// Inner command at parameter 0; of a group command the unit count and the unit HIDs follow
// its seven words of order data.
constexpr int32_t kInnerIdParam = 0;
constexpr int32_t kInnerCountParam = 1;
constexpr int32_t kInnerHeaderWords = 2;
constexpr int32_t kGroupUnitCountParam = 9;
constexpr int32_t kGroupFirstUnitParam = 10;

bool IsGroupEntry(const CMessageBlock& entry)
{
    return entry.Param(kInnerIdParam) == PCMD_GROUP_ORDER;
}

// The units a group entry names, bounded by the words it really has.
int32_t GroupUnitCount(const CMessageBlock& entry)
{
    const int32_t claimed = entry.Param(kGroupUnitCountParam);
    const int32_t room = std::max(0, entry.Count() - kGroupFirstUnitParam);
    return std::clamp(claimed, 0, room);
}

std::vector<HID> GroupUnits(const CMessageBlock& entry)
{
    std::vector<HID> units;
    for (int32_t i = 0; i < GroupUnitCount(entry); ++i)
        units.push_back(entry.Param(kGroupFirstUnitParam + i));
    return units;
}

// The inner player command, or nothing when the entry's words do not hold it.
std::optional<CMessageBlock> InnerCommand(const CMessageBlock& entry)
{
    const int32_t innerCount = entry.Param(kInnerCountParam);
    if (entry.Count() < kInnerHeaderWords || innerCount < 0 || innerCount > entry.Count() - kInnerHeaderWords)
        return std::nullopt;
    return CMessageBlock::FromWords(entry.Words() + 2);
}

bool IsKnownKind(const CMessageBlock& entry)
{
    return entry.Id() == PCMD_MSGQUEUE || entry.Id() == PCMD_MSGQUEUE_GROUP;
}
} // namespace

std::vector<CHandle*> CHandle::OtherGroupMembers(const CMessageBlock& entry) const
{
    std::vector<CHandle*> members;
    if (!m_HandleManager || !IsGroupEntry(entry))
        return members;
    for (HID hid : GroupUnits(entry))
        if (hid != m_HID)
            if (CHandle* member = m_HandleManager->GetHandle(hid, false))
                members.push_back(member);
    return members;
}

bool CHandle::AddToMsgQueue(const CMessageBlock& entry)
{
    if (RefusedAtFrameTime(m_HID, entry.Id()))
        return false;
    if (m_MsgQueue.size() >= MSG_QUEUE_MAX) {
        Logger().Info("soll ich wirklich mehr als 25 Nachrichten speichern?\n");
        return false;
    }
    const bool group = IsGroupEntry(entry);
    const std::vector<HID> units = group ? GroupUnits(entry) : std::vector<HID>();
    for (auto it = m_MsgQueue.begin(); it != m_MsgQueue.end();) {
        const bool queuedGroup = IsGroupEntry(*it);
        // A group command keeps only group commands of the same units in the same order; a
        // plain command keeps only plain commands.
        const bool keep = group ? (queuedGroup && GroupUnits(*it) == units) : !queuedGroup;
        if (keep) {
            ++it;
            continue;
        }
        if (queuedGroup)
            ReleaseGroupCommand(*it);
        it = m_MsgQueue.erase(it);
    }
    m_MsgDoneOneTime = false;
    m_MsgQueue.push_back(entry);
    if (m_MsgQueue.size() == 1 && entry.Id() == PCMD_MSGQUEUE_GROUP)
        AbortAllProperties(); // so the cycle starts on the next idle tick
    return true;
}

void CHandle::ClearMsgQueue()
{
    // Taken out first: releasing reaches other members, which may reach back.
    std::list<CMessageBlock> queue;
    queue.swap(m_MsgQueue);
    for (const CMessageBlock& entry : queue)
        if (IsGroupEntry(entry))
            ReleaseGroupCommand(entry);
    m_MsgIndex = 0;
}

void CHandle::ReleaseGroupCommand(const CMessageBlock& entry)
{
    for (CHandle* member : OtherGroupMembers(entry))
        member->RemoveHIDFromGroupCommands(m_HID);
}

void CHandle::RemoveHIDFromGroupCommands(HID hid)
{
    for (CMessageBlock& entry : m_MsgQueue) {
        if (!IsGroupEntry(entry))
            continue;
        for (int32_t i = 0; i < GroupUnitCount(entry); ++i)
            if (entry.Param(kGroupFirstUnitParam + i) == hid) {
                entry.SetParam(kGroupFirstUnitParam + i, HID_NONE);
                break;
            }
    }
}

void CHandle::RemoveCurrentMsg()
{
    m_IsWaiting = false;
    if (m_MsgIndex < 0 || m_MsgIndex >= static_cast<int32_t>(m_MsgQueue.size())) {
        Logger().Error("sollte nicht vorkommen!\n");
        m_MsgIndex = 0;
        return;
    }
    m_MsgQueue.erase(std::next(m_MsgQueue.begin(), m_MsgIndex));
    if (m_MsgIndex >= static_cast<int32_t>(m_MsgQueue.size()))
        m_MsgIndex = 0;
}

void CHandle::NextMsg()
{
    m_IsWaiting = false;
    m_MsgIndex = m_MsgIndex >= static_cast<int32_t>(m_MsgQueue.size()) ? 1 : m_MsgIndex + 1;
}

void CHandle::StopGroupCommand()
{
    if (!HasStatus(STATUS_MOVE) || HasStatus(STATUS_FIGHTING))
        return;
    m_IsWaiting = false;
    m_MsgDoneOneTime = false;
    if (m_MsgQueue.empty())
        return;
    const int32_t size = static_cast<int32_t>(m_MsgQueue.size());
    const int32_t running = m_MsgIndex <= 0 ? size - 1 : std::min(m_MsgIndex - 1, size - 1);
    const CMessageBlock& entry = *std::next(m_MsgQueue.begin(), running);
    for (CHandle* member : OtherGroupMembers(entry)) {
        member->m_MsgDoneOneTime = false;
        if (member->HasStatus(STATUS_MOVE) && !member->HasStatus(STATUS_FIGHTING))
            member->AbortAllProperties();
    }
}

bool CHandle::RunMsgQueue()
{
    m_IsWaiting = true;
    if (m_MsgQueue.empty())
        return false;
    const int32_t size = static_cast<int32_t>(m_MsgQueue.size());
    const int32_t running = m_MsgIndex <= 0 ? size - 1 : (m_MsgIndex > size ? 0 : m_MsgIndex - 1);
    const CMessageBlock& current = *std::next(m_MsgQueue.begin(), running);
    if (IsGroupEntry(current)) {
        const std::vector<CHandle*> members = OtherGroupMembers(current);
        if (std::any_of(members.begin(), members.end(), [](const CHandle* m) { return !m->m_IsWaiting; }))
            return false;
        if (size == 1 && m_MsgDoneOneTime) {
            for (CHandle* member : members)
                member->ClearMsgQueue();
            ClearMsgQueue();
            return false;
        }
    }
    if (m_MsgIndex >= size || m_MsgIndex < 0)
        m_MsgIndex = 0;
    auto it = std::next(m_MsgQueue.begin(), m_MsgIndex);
    const std::optional<CMessageBlock> inner = InnerCommand(*it);
    if (!IsKnownKind(*it) || !inner) {
        Logger().Error("wrong msg in msgqueue gespeichert...\n");
        m_MsgQueue.erase(it);
        return false;
    }
    // Copied out: executing may change this queue and the members' queues.
    const CMessageBlock entry = *it;
    const std::vector<CHandle*> members = OtherGroupMembers(entry);
    if (entry.Id() == PCMD_MSGQUEUE) {
        m_MsgQueue.erase(it);
        if (m_HandleManager)
            m_HandleManager->Commands().ExecuteCommand(*inner, false, false);
        m_IsWaiting = false;
        for (CHandle* member : members)
            member->RemoveCurrentMsg();
        return true;
    }
    if (m_HandleManager)
        m_HandleManager->Commands().ExecuteCommand(*inner, false, false);
    m_MsgDoneOneTime = true;
    m_IsWaiting = false;
    for (CHandle* member : members)
        member->NextMsg();
    ++m_MsgIndex;
    return true;
}

bool CHandle::WaitsForNothing() const
{
    if (HasStatus(STATUS_NOTWAITING_MASK) || !m_MessageQueue.IsEmpty() || IsAnyPropertyBusy())
        return false;
    const CHandle* linked = GetLinkedHandle();
    return !linked || !linked->HasStatus(STATUS_NOTWAITING_MASK);
}

std::vector<CPoint3D> CHandle::GetGroupCommandTargets() const
{
    // Of the inner group command: its id, its count, then the target x and z.
    constexpr int32_t kTargetXParam = 2;
    constexpr int32_t kTargetZParam = 3;
    std::vector<CPoint3D> targets;
    for (const CMessageBlock& entry : m_MsgQueue)
        if (IsGroupEntry(entry) && entry.Count() > kTargetZParam && entry.Param(kInnerCountParam) >= 2)
            targets.emplace_back(CPoint2D(entry.Param(kTargetXParam), entry.Param(kTargetZParam)), 0);
    return targets;
}

void CHandle::DrawGroupCommandMarkers()
{
    IHandleDrawing* drawing = m_HandleManager ? m_HandleManager->Visuals().GetHandleDrawing() : nullptr;
    if (!drawing)
        return;
    for (const CPoint3D& target : GetGroupCommandTargets())
        drawing->DrawMarkerModel(target, m_ColorID);
}
