/*
 * Serves console commands to a network peer. Poll drives the socket, whose receiver OnBlock feeds
 * the bytes to the single CConsoleSession and sends back the replies. The session cuts the bytes
 * into lines, takes the first as the token and hands later ones to the console. That session is
 * reused from peer to peer, so it has to be reset between them, or one would inherit the login of
 * another. Poll does nothing until Start has succeeded in making the session.
 */
#include "app/ConsoleSocket.h"

#include "core/Clock.h"
#include "core/Logger.h"
#include "input/Console.h"

namespace {

// Compares without stopping at the first difference, so the time taken tells nothing.
bool SameToken(const std::string& given, const std::string& token)
{
    // An empty token matches nothing, and the modulo below needs a length above 0.
    if (token.empty())
        return false;
    unsigned char diff = given.size() == token.size() ? 0 : 1;
    // Runs over all of given even when the lengths differ, wrapping round in token: for "abcd"
    // against "ab" the third byte is compared with 'a'.
    for (size_t i = 0; i < given.size(); ++i)
        diff |= static_cast<unsigned char>(given[i] ^ token[i % token.size()]);
    return diff == 0;
}

}  // namespace

// The first call passes whatever the clock says. After a pass at 5000, calls at 5200 and 5900 are
// refused and counted, and one at 6000 passes with skipped set to 2. A refused call leaves skipped
// untouched.
bool CLogRateLimit::Allow(uint32_t now, int& skipped)
{
    // Unsigned difference: right across the clock's wrap.
    if (m_Logged && now - m_LastMs < INTERVAL_MS) {
        ++m_Skipped;
        return false;
    }
    skipped = m_Skipped;
    m_Skipped = 0;
    m_Logged = true;
    m_LastMs = now;
    return true;
}

// m_TokenLog keeps its state, so reconnecting does not lift the limit on wrong token messages.
void CConsoleSession::Reset()
{
    m_Authenticated = false;
    m_Line.clear();
    m_Cutting = false;
}

// A line may arrive in pieces: the unfinished rest waits in m_Line until a later call brings its
// '\n'.
std::string CConsoleSession::Feed(std::string_view bytes, const std::string& peer, bool& close)
{
    std::string replies;
    close = false;
    for (char c : bytes) {
        if (c == '\n') {
            // End of an overlong line: it gets one reply, is not executed, and the next line
            // starts afresh.
            if (m_Cutting) {
                replies += "Zeile zu lang, verworfen\n";
            } else {
                if (!m_Line.empty() && m_Line.back() == '\r')
                    m_Line.pop_back();
                replies += OnLine(m_Line, peer, close);
            }
            m_Line.clear();
            m_Cutting = false;
            // The remaining bytes are dropped, so a refused peer gets no second try from the same
            // block.
            if (close)
                return replies;
            continue;
        }
        if (m_Cutting)
            continue;
        // m_Line holds at most 4096 bytes, a trailing '\r' included; the next byte discards the
        // whole line.
        if (m_Line.size() >= MAX_LINE_BYTES) {
            Logger().Warning("Konsole: Zeile von %s l\xE4nger als %zu Zeichen, verworfen\n", peer.c_str(), MAX_LINE_BYTES);
            m_Cutting = true;
            m_Line.clear();
            continue;
        }
        m_Line += c;
    }
    return replies;
}

std::string CConsoleSession::OnLine(const std::string& line, const std::string& peer, bool& close)
{
    if (!m_Authenticated) {
        if (!SameToken(line, m_Token)) {
            int skipped = 0;
            if (m_TokenLog.Allow(CClock::GetTickCount(), skipped))
                Logger().Warning("Konsole: falsches Token von %s (%d weitere seit der letzten Meldung)\n", peer.c_str(),
                                 skipped);
            close = true;
            return "Falsches Token\n";
        }
        m_Authenticated = true;
        return "OK\n";
    }
    std::string reply = m_Console.ExecuteLine(line);
    // Even a command without output answers with a newline.
    if (reply.empty() || reply.back() != '\n')
        reply += '\n';
    return reply;
}

bool CConsoleSocket::Start(const std::string& address, int port, const std::string& token)
{
    if (token.empty()) {
        Logger().Warning("Konsole: kein Token gesetzt, der Zugang \xFC" "ber das Netz bleibt aus\n");
        return false;
    }
    // Must come before the cast to uint16_t, which would turn 65536 into 0.
    if (port < 0 || port > 65535) {
        Logger().Warning("Konsole: Port %d ung\xFCltig\n", port);
        return false;
    }
    const std::string where = address.empty() ? "127.0.0.1" : address;
    std::string error;
    if (!m_Socket.Open(where, static_cast<uint16_t>(port), error)) {
        Logger().Warning("Konsole: %s:%d nicht m\xF6glich (%s)\n", where.c_str(), port, error.c_str());
        return false;
    }
    // Made before the callbacks are set, as both use m_Session without a null test.
    m_Session = std::make_unique<CConsoleSession>(m_Console, token);
    m_Socket.SetAcceptPolicy([this](const std::string& peer) {
        if (!m_Session->IsAuthenticated())
            return true;
        Logger().Warning("Konsole: Verbindung von %s abgewiesen, eine angemeldete besteht\n", peer.c_str());
        return false;
    });
    m_Socket.SetReceiver([this](const std::vector<int32_t>& block, std::string_view bytes) { OnBlock(block, bytes); });
    Logger().Info("Konsole wartet auf %s:%d\n", where.c_str(), m_Socket.GetPort());
    return true;
}

void CConsoleSocket::Poll()
{
    if (!m_Session)
        return;
    const bool had = m_Socket.HasPeer();
    m_Socket.Poll();
    // The peer went away during this call, and its login and half line go with it.
    if (had && !m_Socket.HasPeer())
        m_Session->Reset();
}

void CConsoleSocket::OnBlock(const std::vector<int32_t>& block, std::string_view bytes)
{
    if (!block.empty() && block[0] == CListenSocket::BLOCK_OPENED) {
        int skipped = 0;
        if (m_ConnectionLog.Allow(CClock::GetTickCount(), skipped)) {
            if (skipped > 0)
                Logger().Info("Konsole: Verbindung von %s (und %d weitere)\n", m_Socket.GetPeer().c_str(), skipped);
            else
                Logger().Info("Konsole: Verbindung von %s\n", m_Socket.GetPeer().c_str());
        }
        m_Session->Reset();
        return;
    }
    // Text lines: the bytes themselves, whatever block they came in.
    bool close = false;
    const std::string replies = m_Session->Feed(bytes, m_Socket.GetPeer(), close);
    if (!replies.empty())
        m_Socket.Send(replies);
    // Tested after Send, so the refusal is handed over before the connection is closed.
    if (close) {
        m_Socket.CloseAll();
        m_Session->Reset();
    }
}
