// CMainControl: the report of a network game that drifted apart. A client whose checksum of a
// turn differs from the host's tells the host; the host has every machine write its checksum
// dump at one turn (which also halts the game there), then compares its handle lists with that
// client's, the objects of the first differing list and the checksum record of the first
// differing object, and names turn, object and member on every machine, on screen and in the log.
#include <cstdlib>

#include "app/MainControl.h"
#include "core/ArchiveDifference.h"
#include "core/Logger.h"
#include "core/MemFile.h"
#include "core/TextArchive.h"
#include "game/GameEngine.h"
#include "gui/TextManager.h"
#include "hud/HudInfo.h"
#include "hud/InfoMessages.h"
#include "hud/IngameGui.h"
#include "net/NetComEngine.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"

namespace {
// Pairs of a list a client sends at most: a block holds MESSAGE_MAX_PARAMS words.
constexpr int32_t kMaxReportedHandles = (MESSAGE_MAX_PARAMS - 3) / 2;
constexpr int32_t kMaxRecordWords = MESSAGE_MAX_PARAMS - 2;
constexpr int32_t kTextDesyncReport = 17401;
constexpr uint32_t kReportColour = 0xFFFF6040;
constexpr int32_t kReportMs = 60000;

// Texts travel four bytes a word, low byte first, each text ended by a zero byte.
void AppendTexts(MessageBlock& block, const std::vector<std::string>& texts)
{
    std::string bytes;
    for (const std::string& t : texts)
        bytes += t + '\0';
    for (size_t i = 0; i < bytes.size(); i += 4) {
        uint32_t w = 0;
        for (size_t b = 0; b < 4 && i + b < bytes.size(); ++b)
            w |= uint32_t(uint8_t(bytes[i + b])) << (8 * b);
        block.push_back(int32_t(w));
    }
}

// The texts of words [from, n + 2); false when fewer than count of them are ended inside.
bool ReadTexts(const int32_t* block, int32_t from, size_t count, std::vector<std::string>& texts)
{
    texts.assign(1, std::string());
    for (int32_t i = from; i < block[1] + 2 && texts.size() <= count; ++i)
        for (int b = 0; b < 4; ++b) {
            const char c = char(uint32_t(block[i]) >> (8 * b));
            if (c != 0) {
                texts.back().push_back(c);
            } else {
                texts.emplace_back();
                if (texts.size() > count)
                    break;
            }
        }
    if (texts.size() <= count)
        return false;
    texts.resize(count);
    return true;
}

std::string HidText(int32_t hid)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", unsigned(hid));
    return text;
}

std::string ChecksumRecord(CHandle& handle)
{
    CMemFile file;
    CTextArchive archive;
    archive.Attach(&file, false);
    handle.SerializeForChecksum(archive);
    return std::string(reinterpret_cast<const char*>(file.GetData()), size_t(file.GetLength()));
}
}  // namespace

int32_t CMainControlNetwork::GetStateChecksum()
{
    CHandleManager* handles = Game() ? Game()->GetHandleManager() : nullptr;
    if (!handles || !IsNetworkSession())
        return 0;
    ApplyTestDesync(*handles);
    int32_t sum = 0;
    for (int32_t l = 0; l < HANDLE_LIST_COUNT; ++l)
        sum += handles->GetListChecksum(l) * (l + 1);
    return sum;
}

// For the tests of the report only: KORVANTH_TEST_DESYNC=<tick> makes this machine's game
// differ from the others' at that network tick, in one member of its first object.
void CMainControlNetwork::ApplyTestDesync(CHandleManager& handles)
{
    static const char* const tick = std::getenv("KORVANTH_TEST_DESYNC");
    if (!tick || m_bTestDesyncDone || NetCom()->GetTickCount() < std::atoi(tick))
        return;
    for (int32_t l = 0; l < HANDLE_LIST_COUNT; ++l)
        for (int32_t slot = 0; slot < handles.Registry().GetCapacity(l); ++slot)
            if (CHandle* h = handles.Registry().InSlot(l, slot)) {
                h->SetInvulnerable(!h->IsInvulnerable());
                m_bTestDesyncDone = true;
                Logger().Warning("Test: Objekt %s weicht ab Tick %d ab\n", HidText(h->GetHID()).c_str(),
                                 NetCom()->GetTickCount());
                return;
            }
}

void CMainControlNetwork::OnChecksumError(int32_t turn)
{
    Logger().Error("Asynchron ab Runde %d, der Host wird gefragt\n", turn);
    m_DesyncTurn = turn;
    const MessageBlock seen = MakeMessage(NETMSG_DESYNC_SEEN, {NetCom()->GetNetComID(), turn});
    NetCom()->SendToHost(seen.data(), int32_t(seen.size()), true);
}

std::vector<int32_t> CMainControlNetwork::DesyncListSums() const
{
    std::vector<int32_t> sums;
    const CHandleManager* handles = Game() ? Game()->GetHandleManager() : nullptr;
    for (int32_t l = 0; l < HANDLE_LIST_COUNT; ++l)
        sums.push_back(handles ? handles->GetListChecksum(l) : 0);
    return sums;
}

std::vector<std::pair<int32_t, int32_t>> CMainControlNetwork::DesyncListHandles(int32_t list) const
{
    std::vector<std::pair<int32_t, int32_t>> pairs;
    const CHandleManager* handles = Game() ? Game()->GetHandleManager() : nullptr;
    if (!handles)
        return pairs;
    // Slot order: the order of a consistency search, alike on machines that agree.
    for (int32_t slot = 0; slot < handles->Registry().GetCapacity(list) && int32_t(pairs.size()) < kMaxReportedHandles;
         ++slot)
        if (CHandle* h = handles->Registry().InSlot(list, slot))
            pairs.emplace_back(int32_t(h->GetHID()), h->ComputeChecksum());
    return pairs;
}

// After this machine's checksum dump: the client that saw the drift sends its lists; the host
// answers what has come already.
void CMainControlNetwork::OnDesyncDumpWritten()
{
    if (!IsNetworkSession() || m_DesyncTurn < 0)
        return;
    if (!NetCom()->IsConnected()) {
        MessageBlock lists = MakeMessage(NETMSG_DESYNC_LISTS, {NetCom()->GetNetComID(), NetCom()->GetTickCount()});
        for (int32_t s : DesyncListSums())
            lists.push_back(s);
        lists[1] = int32_t(lists.size() - 2);
        NetCom()->SendToHost(lists.data(), int32_t(lists.size()), true);
        return;
    }
    m_bDesyncDumped = true;
    if (!m_DesyncClientLists.empty())
        HandleDesyncMessage(m_DesyncClientLists.data());
}

void CMainControlNetwork::ReportDesync(int32_t turn, int32_t hid, const std::string& member, const std::string& client,
                                const std::string& host)
{
    const std::string object = hid ? HidText(hid) : std::string("-");
    Logger().Error("Asynchron: Runde %d Objekt %s Element %s Client %s Host %s\n", turn, object.c_str(),
                   member.c_str(), client.c_str(), host.c_str());
    CInfoMessages* messages =
        m_Main.m_pIngameGui && m_Main.m_pIngameGui->GetHudInfo() ? m_Main.m_pIngameGui->GetHudInfo()->GetInfoMessages() : nullptr;
    if (!messages)
        return;
    // The text table's line with its five places; what goes into them comes from the games'
    // records and is put in as text, never read as a format.
    const std::vector<std::string> parts = {std::to_string(turn), object, member.substr(0, 120), client.substr(0, 60),
                                            host.substr(0, 60)};
    std::string line;
    size_t next = 0;
    for (const char16_t* t = TextManager().GetText(kTextDesyncReport); t && *t; ++t) {
        if (*t == u'%' && (t[1] == u'd' || t[1] == u's') && next < parts.size()) {
            line += parts[next++];
            ++t;
        } else {
            line.push_back(*t < 0x100 ? char(*t) : '?');
        }
    }
    std::u16string wide;
    for (char c : line)
        wide.push_back(char16_t(uint8_t(c)));
    messages->AddChatLine(wide, kReportColour, kReportMs);
}

// The session messages of the report (their senders are checked by the network engine; their
// counts here).
void CMainControlNetwork::HandleDesyncMessage(const int32_t* block)
{
    const int32_t n = block[1];
    CHandleManager* handles = Game() ? Game()->GetHandleManager() : nullptr;
    if (!handles)
        return;
    const bool host = NetCom()->IsConnected();
    switch (block[0]) {
    case NETMSG_DESYNC_SEEN:
        if (!host || n != 2 || m_DesyncTurn >= 0)
            return;
        m_DesyncTurn = block[3];
        m_DesyncClient = block[2];
        Logger().Error("Client %d meldet Asynchronit\xE4t ab Runde %d, alle schreiben ihren Dump\n", block[2], block[3]);
        m_Main.SendSaveCommand(true);
        return;
    case NETMSG_DESYNC_LISTS: {
        if (!host || n != 2 + HANDLE_LIST_COUNT || block[2] != m_DesyncClient)
            return;
        if (!m_bDesyncDumped) {
            m_DesyncClientLists.assign(block, block + n + 2);
            return;
        }
        m_DesyncClientLists.clear();
        if (block[3] != NetCom()->GetTickCount())
            Logger().Warning("Dump des Clients bei Tick %d, hier %d\n", block[3], NetCom()->GetTickCount());
        const std::vector<int32_t> own = DesyncListSums();
        for (int32_t l = 0; l < HANDLE_LIST_COUNT; ++l)
            if (own[size_t(l)] != block[4 + l]) {
                const MessageBlock query = MakeMessage(NETMSG_DESYNC_LIST_QUERY, {l});
                NetCom()->SendToClient(m_DesyncClient, query.data(), int32_t(query.size()), true);
                return;
            }
        SendDesyncReport(0, "-", "-", "-");
        return;
    }
    case NETMSG_DESYNC_LIST_QUERY: {
        if (host || n != 1 || block[2] < 0 || block[2] >= HANDLE_LIST_COUNT)
            return;
        const auto pairs = DesyncListHandles(block[2]);
        MessageBlock answer = MakeMessage(NETMSG_DESYNC_HANDLES, {NetCom()->GetNetComID(), block[2], int32_t(pairs.size())});
        for (const auto& [hid, sum] : pairs)
            answer.insert(answer.end(), {hid, sum});
        answer[1] = int32_t(answer.size() - 2);
        NetCom()->SendToHost(answer.data(), int32_t(answer.size()), true);
        return;
    }
    case NETMSG_DESYNC_HANDLES: {
        const int32_t list = block[3], k = block[4];
        if (!host || n < 3 || list < 0 || list >= HANDLE_LIST_COUNT || k < 0 || k > kMaxReportedHandles ||
            n != 3 + 2 * k || block[2] != m_DesyncClient)
            return;
        const auto own = DesyncListHandles(list);
        for (size_t i = 0; i < std::max(own.size(), size_t(k)); ++i) {
            const bool mine = i < own.size(), theirs = int32_t(i) < k;
            const int32_t theirHid = theirs ? block[5 + 2 * i] : 0, theirSum = theirs ? block[6 + 2 * i] : 0;
            if (mine && theirs && own[i].first == theirHid && own[i].second == theirSum)
                continue;
            if (mine && theirs && own[i].first == theirHid) {
                const MessageBlock query = MakeMessage(NETMSG_DESYNC_HANDLE_QUERY, {theirHid});
                NetCom()->SendToClient(m_DesyncClient, query.data(), int32_t(query.size()), true);
                return;
            }
            // One machine has an object where the other has another or none.
            const int32_t hid = mine ? own[i].first : theirHid;
            SendDesyncReport(hid, "exists", theirs && theirHid == hid ? "1" : "0", mine ? "1" : "0");
            return;
        }
        SendDesyncReport(0, "-", "-", "-");
        return;
    }
    case NETMSG_DESYNC_HANDLE_QUERY: {
        if (host || n != 1)
            return;
        CHandle* h = handles->GetHandle(HID(block[2]), false);
        MessageBlock answer = MakeMessage(NETMSG_DESYNC_RECORD, {NetCom()->GetNetComID(), block[2]});
        std::string record = h ? ChecksumRecord(*h) : std::string();
        record.resize(std::min(record.size(), size_t(4 * (kMaxRecordWords - 2) - 1)));
        AppendTexts(answer, {record});
        answer[1] = int32_t(answer.size() - 2);
        NetCom()->SendToHost(answer.data(), int32_t(answer.size()), true);
        return;
    }
    case NETMSG_DESYNC_RECORD: {
        std::vector<std::string> texts;
        if (!host || n < 2 || block[2] != m_DesyncClient || !ReadTexts(block, 4, 1, texts))
            return;
        CHandle* h = handles->GetHandle(HID(block[3]), false);
        const std::string own = h ? ChecksumRecord(*h) : std::string();
        std::string member = "-", theirs = "-", mine = "-";
        FirstArchiveDifference(texts[0], own, member, theirs, mine);
        SendDesyncReport(block[3], member, theirs, mine);
        return;
    }
    case NETMSG_DESYNC_REPORT: {
        std::vector<std::string> texts;
        if (host || n < 2 || !ReadTexts(block, 4, 3, texts))
            return;
        ReportDesync(block[2], block[3], texts[0], texts[1], texts[2]);
        return;
    }
    default:
        return;
    }
}

void CMainControlNetwork::SendDesyncReport(int32_t hid, const std::string& member, const std::string& client,
                                    const std::string& host)
{
    MessageBlock report = MakeMessage(NETMSG_DESYNC_REPORT, {m_DesyncTurn, hid});
    AppendTexts(report, {member, client, host});
    report[1] = int32_t(report.size() - 2);
    NetCom()->SendToClient(-1, report.data(), int32_t(report.size()), true);
    ReportDesync(m_DesyncTurn, hid, member, client, host);
}
