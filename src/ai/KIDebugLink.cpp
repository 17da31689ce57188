/*
 * Carries the AI debugger's text connections over a transport. Each Poll attaches the current
 * control, takes in new connections, and cuts the bytes read into lines for HandleLine, which
 * demands the token first and then turns numbers into a request block. What the control queues in
 * reply goes to the authorised connections through FlushReplies. Closing everything is only
 * flagged while the connections are walked and is carried out near the end of Poll.
 */
#include "ai/KIDebugLink.h"

#include "core/Logger.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

namespace {
constexpr const char* kKIAuth = "AUTH ";
} // namespace

CKIDebugLink::CKIDebugLink(IKIDebugTransport& transport, std::string token)
    : m_Transport(transport), m_Token(std::move(token))
{
}

CKIDebugLink::~CKIDebugLink()
{
    // Detached first, so the control no longer points at this link once the object is gone.
    Attach(nullptr);
    CloseNow();
}

void CKIDebugLink::Attach(CKIControl* control)
{
    // Poll comes here each time; without this return the connections would be announced again on
    // every Poll.
    if (control == m_Control)
        return;
    if (m_Control) {
        m_Control->SetConnections(nullptr);
        m_Control->CollectReplies(false);
    }
    m_Control = control;
    if (m_Control) {
        m_Control->SetConnections(this);
        m_Control->CollectReplies(true);
        // A new control has not heard of connections that gave their token earlier; later ones are
        // announced by HandleLine.
        for (const auto& entry : m_Connections)
            if (entry.second.authorised)
                m_Control->HandleMessage({KI_CONNECTION_ANNOUNCEMENT, 1, entry.first});
    }
}

bool CKIDebugLink::TokenMatches(const std::string& given) const
{
    // Compared over the whole length, so the time does not tell how much matched.
    if (m_Token.empty())
        return false;
    // A wrong length already settles the result, yet the loop still runs. The modulo keeps the
    // index inside a shorter token and relies on the empty check above.
    unsigned char difference = given.size() == m_Token.size() ? 0 : 1;
    for (size_t i = 0; i < given.size(); ++i)
        difference |= static_cast<unsigned char>(given[i] ^ m_Token[i % m_Token.size()]);
    return difference == 0;
}

void CKIDebugLink::FlushReplies()
{
    if (!m_Control)
        return;
    std::string text;
    for (const std::string& line : m_Control->TakeReplies())
        text += line + "\n";
    if (text.empty())
        return;
    for (const auto& entry : m_Connections)
        if (entry.second.authorised)
            m_Transport.Send(entry.first, text);
}

bool CKIDebugLink::HandleLine(int id, Connection& connection, const std::string& line)
{
    if (!connection.authorised) {
        // substr(5) is reached only after the five-character prefix matched, so it cannot start
        // past the end of the line.
        if (line.compare(0, 5, kKIAuth) != 0 || !TokenMatches(line.substr(5))) {
            Logger().Warning("KI-Debugger: Verbindung %d abgewiesen (falsches Token)\n", id);
            m_Transport.Send(id, "ERR token\n");
            return false;
        }
        connection.authorised = true;
        m_Transport.Send(id, "OK AUTH\n");
        if (m_Control)
            m_Control->HandleMessage({KI_CONNECTION_ANNOUNCEMENT, 1, id});
        return true;
    }
    std::vector<int32_t> words;
    const char* p = line.c_str();
    while (*p) {
        while (*p == ' ' || *p == '\t' || *p == '\r')
            ++p;
        if (!*p)
            break;
        char* end = nullptr;
        // strtoll reports overflow through errno and does not clear it on success. "12x" yields 12
        // and then fails at x, where end stays at p.
        errno = 0;
        const long long v = std::strtoll(p, &end, 10);
        if (end == p || errno != 0 || v < INT32_MIN || v > INT32_MAX) {
            m_Transport.Send(id, "ERR syntax\n");
            return true;
        }
        words.push_back(static_cast<int32_t>(v));
        p = end;
    }
    if (words.empty())
        return true;
    if (!m_Control) {
        m_Transport.Send(id, "ERR no game\n");
        return true;
    }
    // "1400 1 195235 0" becomes {0, 1400, 3, 1, 195235, 0}.
    std::vector<int32_t> block{0, words[0], static_cast<int32_t>(words.size() - 1)};
    block.insert(block.end(), words.begin() + 1, words.end());
    const bool done = m_Control->OnLinkRequest(block);
    FlushReplies();
    if (done)
        m_Transport.Send(id, "OK " + std::to_string(words[0]) + "\n");
    return true;
}

void CKIDebugLink::Poll(CKIControl* control)
{
    Attach(control);
    AcceptNew();
    std::vector<int> closed;
    for (auto& [id, connection] : m_Connections) {
        if (!m_Transport.Receive(id, connection.buffer)) {
            closed.push_back(id);
            continue;
        }
        size_t start = 0;
        bool keep = true;
        for (size_t end = connection.buffer.find('\n'); end != std::string::npos && keep;
             end = connection.buffer.find('\n', start)) {
            keep = HandleLine(id, connection, connection.buffer.substr(start, end - start));
            start = end + 1;
        }
        // The rest is an unfinished line that waits for the next Poll; only this remainder is
        // measured against the limit.
        connection.buffer.erase(0, start);
        if (m_CloseRequested)
            break;
        if (!keep || connection.buffer.size() > (connection.authorised ? kLineMax : kAuthLineMax)) {
            m_Transport.Close(id);
            closed.push_back(id);
        }
    }
    // Erased after the walk, since removing the current entry would invalidate the loop's
    // iterator.
    for (int id : closed)
        m_Connections.erase(id);
    if (m_CloseRequested) {
        FlushReplies();
        CloseNow();
    }
    // Events of the game step (breakpoints, started and removed handles).
    FlushReplies();
}

void CKIDebugLink::AcceptNew()
{
    int evicted = 0;
    for (int id = m_Transport.Accept(); id >= 0; id = m_Transport.Accept()) {
        size_t pending = 0;
        auto oldest = m_Connections.end();
        for (auto it = m_Connections.begin(); it != m_Connections.end(); ++it)
            if (!it->second.authorised) {
                ++pending;
                // Ids grow with each connection.
                if (oldest == m_Connections.end())
                    oldest = it;
            }
        // With eight connections waiting for a token, the ninth closes the one with the lowest id;
        // authorised ones are not counted.
        if (pending >= kPendingMax) {
            m_Transport.Close(oldest->first);
            m_Connections.erase(oldest);
            ++evicted;
        }
        m_Connections[id];
    }
    if (evicted > 0)
        Logger().Warning("KI-Debugger: %d Verbindungen ohne Token geschlossen\n", evicted);
}

void CKIDebugLink::CloseAll()
{
    // Asked for by a request inside Poll: carried out once the connections are walked.
    m_CloseRequested = true;
}

void CKIDebugLink::CloseNow()
{
    for (const auto& entry : m_Connections)
        m_Transport.Close(entry.first);
    m_Connections.clear();
    m_CloseRequested = false;
}
