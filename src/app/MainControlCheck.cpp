// CMainControl: the handle-list check between the host and one client, started from the
// console. The host sends one list's checksum at a time; where a client's list differs the host
// walks that list's objects one by one and selects each that differs. One message travels each
// way at a time; the check ends after the last list or when a message is lost.
#include "app/MainControl.h"
#include "core/Logger.h"
#include "game/GameEngine.h"
#include "net/NetComEngine.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"

namespace {
// Folds a missing game and a missing handle manager into one null, so callers need a single test.
CHandleManager* HandlesOf(CGameEngine* game) { return game ? game->GetHandleManager() : nullptr; }
}  // namespace

// True means only that the check was started. The results come later, as the client's answers
// reach HandleCheckMessage and each one triggers the next message.
bool CMainControlNetwork::CheckProcedure(int32_t client)
{
    if (!HandlesOf(Game()) || !NetCom() || !NetCom()->IsConnected() || client < 0)
        return false;
    // Kept for the whole check, since the later steps are driven by answers that carry just a list
    // or a handle, not the client to send to.
    m_CheckClient = client;
    Logger().Info("Starte CheckProcedure f\xFCr Client %d...\n", client);
    // -1 as the previous list makes list 0 the first one.
    CheckNextList(-1);
    return true;
}

void CMainControlNetwork::CheckNextList(int32_t previous)
{
    const int32_t list = previous + 1;
    CHandleManager* handles = HandlesOf(Game());
    // Passing the last list ends the check here: nothing more is sent, so no further answer comes.
    if (!handles || list >= HANDLE_LIST_COUNT)
        return;
    Logger().Info("Checking HandleList %d\n", list);
    const MessageBlock check = MakeMessage(NETMSG_CHECK_LIST, {list, handles->GetListChecksum(list)});
    NetCom()->SendToClient(m_CheckClient, check.data(), int32_t(check.size()), true);
}

void CMainControlNetwork::CheckHandleFrom(int32_t list, int32_t slot)
{
    CHandleManager* handles = HandlesOf(Game());
    if (!handles)
        return;
    // Empty slots are skipped and the function returns after one message; the answer resumes the
    // walk. With slots 0 and 3 in use, the answer for 0 continues at slot 1 and sends slot 3.
    for (; slot < handles->Registry().GetCapacity(list); ++slot)
        if (CHandle* h = handles->Registry().InSlot(list, slot)) {
            Logger().Info("Checking Handle %X\n", unsigned(h->GetHID()));
            const MessageBlock check =
                MakeMessage(NETMSG_CHECK_HANDLE, {int32_t(h->GetHID()), handles->GetHandleChecksum(h->GetHID())});
            NetCom()->SendToClient(m_CheckClient, check.data(), int32_t(check.size()), true);
            return;
        }
    // No object is left from this slot on, so the check moves to the following list.
    CheckNextList(list);
}

void CMainControlNetwork::HandleCheckMessage(const int32_t* block)
{
    CHandleManager* handles = HandlesOf(Game());
    if (!handles || !NetCom())
        return;
    // The block holds the message id, the number of values, then the values from block[2] on.
    const int32_t n = block[1];
    // Tells the two roles apart: the host ignores the check requests and a client ignores the
    // answers.
    const bool host = NetCom()->IsConnected();
    auto answer = [&](int32_t id, int32_t value) {
        const MessageBlock reply = MakeMessage(id, {value});
        NetCom()->SendToHost(reply.data(), int32_t(reply.size()), true);
    };
    // The first value is a handle or a list number depending on the message, so it is read both
    // ways, and only if the count says it is there.
    const HID hid = n >= 1 ? HID(block[2]) : HID_NONE;
    const int32_t list = n >= 1 ? block[2] : -1;
    switch (block[0]) {
    case NETMSG_CHECK_LIST:
        // A count of 2 guarantees that block[3] exists, and the range test comes before the list
        // number is used.
        if (host || n != 2 || list < 0 || list >= HANDLE_LIST_COUNT)
            return;
        Logger().Info("Checking HandleList %d\n", list);
        if (handles->GetListChecksum(list) != block[3]) {
            Logger().Info("fehler ist in handlelist %d\n", list);
            answer(NETMSG_CHECK_LIST_DIFFERS, list);
        } else {
            answer(NETMSG_CHECK_LIST_EQUAL, list);
        }
        return;
    case NETMSG_CHECK_HANDLE:
        if (host || n != 2)
            return;
        Logger().Info("Checking Handle %X\n", unsigned(hid));
        // The client compares with its own checksum and sends back only the verdict. The handle
        // goes with it because the host resumes its walk from that value.
        answer(handles->GetHandleChecksum(hid) == block[3] ? NETMSG_CHECK_HANDLE_EQUAL : NETMSG_CHECK_HANDLE_DIFFERS,
               int32_t(hid));
        return;
    case NETMSG_CHECK_LIST_EQUAL:
        // The host stores no position; the list number in the answer says where to go on.
        if (host && n == 1 && list >= 0 && list < HANDLE_LIST_COUNT)
            CheckNextList(list);
        return;
    case NETMSG_CHECK_LIST_DIFFERS:
        if (host && n == 1 && list >= 0 && list < HANDLE_LIST_COUNT)
            CheckHandleFrom(list, 0);
        return;
    case NETMSG_CHECK_HANDLE_DIFFERS:
        if (!host || n != 1 || HIDList(hid) >= HANDLE_LIST_COUNT)
            return;
        // Cleared first, so each differing object replaces the one before it and the last one
        // stays selected. The log names them all.
        handles->GetSelection().ClearSelection();
        handles->GetSelection().SelectHandleByHID(hid);
        Logger().Info("Checksumerror bei Handle %X\n", unsigned(hid));
        // The walk goes on after a difference just as after a match, so one list can report
        // several objects.
        [[fallthrough]];
    case NETMSG_CHECK_HANDLE_EQUAL:
        if (!host || n != 1 || HIDList(hid) >= HANDLE_LIST_COUNT)
            return;
        if (block[0] == NETMSG_CHECK_HANDLE_EQUAL)
            Logger().Info("Checking Handle %X\n", unsigned(hid));
        // List and slot both come out of the handle. Without the + 1 the same object would be sent
        // again and again.
        CheckHandleFrom(HIDList(hid), HIDSlot(hid) + 1);
        return;
    default:
        return;
    }
}
