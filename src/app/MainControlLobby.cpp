// CMainControl: the lobby's slot choices and its chat. A slot a page changes is checked for its
// colour and team before it is stored; in a network game the host's lobby is the one that
// counts, so a client's change goes to the host, is checked there again and comes back to every
// machine with the host's lobby.
#include <algorithm>

#include "app/MainControl.h"
#include "core/Logger.h"
#include "gui/ControlQuery.h"
#include "gui/MenuManager.h"
#include "gui/TextManager.h"
#include "net/NetComEngine.h"

namespace {
constexpr int32_t kTextNameStart = 1;
constexpr int32_t kTextNameEnd = 2;
constexpr int32_t kTextLineEnd = 6;

std::string Narrow(const std::u16string& text)
{
    std::string narrow;
    for (char16_t c : text)
        narrow += c < 0x100 ? char(c) : '?';
    return narrow;
}
}  // namespace

int CMainControlNetwork::GetNetComID() const { return NetCom() ? NetCom()->GetNetComID() : -1; }

bool CMainControlNetwork::UpdateLobbyPlayer(const LobbyPlayerRecord& record)
{
    LobbyPlayerRecord checked = record;
    if (!IsNetworkSession()) {
        const bool kept = CheckLobbySlot(m_Main.m_LobbyRecords, checked) == LOBBYCHECK_KEPT;
        m_Main.m_Menus.SetLobbyPlayer(checked);
        return kept;
    }
    const bool kept = CheckLobbySlot(NetCom()->GetLobbyPlayers(), checked) == LOBBYCHECK_KEPT;
    if (NetCom()->IsConnected()) {
        LobbyPlayerRecord stored;
        if (NetCom()->GetLobbyPlayer(checked.netcomId, stored) && stored.kind == LOBBY_HUMAN &&
            checked.kind != LOBBY_HUMAN)
            NetCom()->EvictLobbySlot(checked.netcomId);
        NetCom()->SetLobbyPlayer(checked);
        NetCom()->BroadcastLobbyPlayers();
        return kept;
    }
    // A client speaks only for its own slot; the host checks it again against its lobby.
    if (record.netcomId != NetCom()->GetNetComID())
        return false;
    NetCom()->SetLobbyPlayer(checked);
    NetCom()->SendLobbyPlayer(-1, checked);
    return kept;
}

// The host's side of a client's own record (the network engine has checked that it comes from
// the machine of that slot, as its human player).
void CMainControlNetwork::OnClientLobbyRecord(const int32_t* block)
{
    LobbyPlayerRecord r;
    if (!NetCom()->IsSessionOpen() || !ReadLobbyRecord(block + 3, r))
        return;
    LobbyPlayerRecord stored;
    // A slot the host has given to a computer player is no longer that machine's.
    if (NetCom()->GetLobbyPlayer(r.netcomId, stored) && stored.kind != LOBBY_FREE && stored.kind != LOBBY_HUMAN) {
        Logger().Info("Spieler %d: Platz ist vergeben, Eintrag verworfen\n", r.netcomId);
        return;
    }
    CheckLobbySlot(NetCom()->GetLobbyPlayers(), r);
    NetCom()->SetLobbyPlayer(r);
    NetCom()->BroadcastLobbyPlayers();
    Logger().Info("Lobby: Spieler %d Nation %d Team %d Farbe %d Handicap %d bereit %d\n", r.netcomId, r.nation, r.team,
                  r.colour, r.handicap, r.ready);
    RefreshLobbyPage();
    NetCom()->CheckAutoStart();
}

void CMainControlNetwork::RefreshLobbyPage()
{
    if (!m_Main.m_pMenuManager)
        return;
    // The slot rows ask again for their records.
    for (const char* prefix : {"name", "race", "team", "color", "handicap", "ready"})
        for (int slot = 0; slot < 8; ++slot) {
            CControlQuery query("lan2", prefix + std::to_string(slot), CQ_STATUS);
            m_Main.m_pMenuManager->SendQuery(query);
        }
    for (const char* control : {"start", "changegame"}) {
        CControlQuery query("lan2", control, CQ_STATUS);
        m_Main.m_pMenuManager->SendQuery(query);
    }
}

void CMainControlNetwork::SendLobbyChat()
{
    const std::u16string text = m_Main.m_Menus.TakeChatInput();
    if (text.empty() || !NetCom() || !IsNetworkSession())
        return;
    const MessageBlock block = MakeLobbyChatBlock(NetCom()->GetNetComID(), text);
    if (NetCom()->IsConnected()) {
        NetCom()->SendToClient(-1, block.data(), int32_t(block.size()), true);
        AddLobbyChatLine(-1, text);
    } else {
        NetCom()->SendToHost(block.data(), int32_t(block.size()), true);
    }
}

void CMainControlNetwork::OnLobbyChat(const int32_t* block)
{
    int32_t speaker = 0;
    std::u16string text;
    if (!ReadLobbyChatBlock(block, speaker, text))
        return;
    AddLobbyChatLine(speaker, text);
    if (NetCom()->IsConnected())
        NetCom()->SendToClient(-1, block, block[1] + 2, true);
}

void CMainControlNetwork::AddLobbyChatLine(int32_t netcomId, const std::u16string& text)
{
    LobbyPlayerRecord r;
    if (!m_Main.m_Menus.GetLobbyPlayer(netcomId, r))
        return;
    std::rotate(m_LobbyChat.begin(), m_LobbyChat.begin() + 1, m_LobbyChat.end());
    m_LobbyChat.back() = {text.substr(0, IMenuHost::CHAT_INPUT_SIZE - 2), r.name};
    Logger().Info("Lobby-Chat %s: %s\n", Narrow(r.name).c_str(), Narrow(m_LobbyChat.back().text).c_str());
    ComposeLobbyChat();
}

void CMainControlNetwork::ComposeLobbyChat()
{
    m_LobbyChatText.clear();
    for (const LobbyChatLine& line : m_LobbyChat) {
        if (!line.name.empty())
            m_LobbyChatText += std::u16string(TextManager().GetText(kTextNameStart)) + line.name + u": " +
                               TextManager().GetText(kTextNameEnd);
        m_LobbyChatText += line.text + u" " + TextManager().GetText(kTextLineEnd);
    }
    if (m_Main.m_pMenuManager) {
        CControlQuery query("chatframe", "chat", CQ_STATUS);
        m_Main.m_pMenuManager->SendQuery(query);
    }
}

void CMainControlNetwork::ClearLobbyChat()
{
    m_LobbyChat.fill({});
    m_LobbyChatText.clear();
    m_Main.m_Menus.ClearChatInput();
}
