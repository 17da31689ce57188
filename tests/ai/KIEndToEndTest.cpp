// The real program on the demo level: its computer player's modules run in the game step, which a
// debugger sees over the link on 127.0.0.1 when the settings turn the link on.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <thread>

#include "support/RealGame.h"
#include "support/ScratchFolder.h"

namespace fs = std::filesystem;

namespace {
uint16_t FreePort()
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    inet_pton(AF_INET, "127.0.0.1", &addr.sin_addr);
    bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t length = sizeof addr;
    getsockname(s, reinterpret_cast<sockaddr*>(&addr), &length);
    close(s);
    return ntohs(addr.sin_port);
}

// Connects (retrying while the game starts) and talks lines.
class Debugger {
public:
    bool Connect(uint16_t port, std::chrono::seconds timeout)
    {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end) {
            m_Socket = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in addr{};
            addr.sin_family = AF_INET;
            addr.sin_port = htons(port);
            inet_pton(AF_INET, "127.0.0.1", &addr.sin_addr);
            if (connect(m_Socket, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
                timeval wait{0, 100000};
                setsockopt(m_Socket, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
                return true;
            }
            close(m_Socket);
            m_Socket = -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
    ~Debugger()
    {
        if (m_Socket >= 0)
            close(m_Socket);
    }
    void Send(const std::string& line) { ::send(m_Socket, line.data(), line.size(), MSG_NOSIGNAL); }
    // Everything received until the text holds part (or the time is up).
    std::string WaitFor(const std::string& part, std::chrono::seconds timeout)
    {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (m_Received.find(part) == std::string::npos && std::chrono::steady_clock::now() < end) {
            char buffer[4096];
            const ssize_t n = recv(m_Socket, buffer, sizeof buffer, 0);
            if (n == 0)
                break;
            if (n > 0)
                m_Received.append(buffer, static_cast<size_t>(n));
        }
        return m_Received;
    }
    void Forget() { m_Received.clear(); }

private:
    int m_Socket = -1;
    std::string m_Received;
};

int Rounds(const std::string& text)
{
    std::smatch m;
    int last = -1;
    std::string rest = text;
    const std::regex rounds("VAR rounds ([0-9]+)");
    while (std::regex_search(rest, m, rounds)) {
        last = std::stoi(m[1]);
        rest = m.suffix();
    }
    return last;
}
} // namespace

TEST(KIEndToEnd, TheComputerPlayersModuleRunsInTheRealGame)
{
    REQUIRE_REAL_GAME();
    ASSERT_FALSE(DemoArchive().empty()) << "the demo_data target was not built";
    ScratchFolder folder("ki_end_to_end");
    LinkDemoData(folder.Absolute());
    const uint16_t port = FreePort();
    folder.Write("Engine.ini", "<InitFile><ScreenFormat>1</><ScreenXSize>640</><ScreenYSize>480</><IsLogFileOn>1</>"
                               "<KIServerPort>" + std::to_string(port) +
                                   "</><KIDebugger>1</><KIDebuggerToken>e2e-token</></>");
    const pid_t game = StartRealGame(folder.Absolute(), Undrawn({{"-level", "multiplayer/riverford"}, 1800, {}}));
    ASSERT_GT(game, 0);
    Debugger debugger;
    // The socket opens once the game has started: long under a sanitizer on a loaded machine.
    ASSERT_TRUE(debugger.Connect(port, std::chrono::seconds(180)));
    debugger.Send("AUTH e2e-token\n1100\n");
    std::string text = debugger.WaitFor("OK 1100", std::chrono::seconds(30));
    EXPECT_NE(text.find("ENGINES 0 1 -1"), std::string::npos) << text;
    // The start module ran to its end as handle 0 and started the main module as handle 1.
    debugger.Send("1400 1 195235 1\n");
    text = debugger.WaitFor("OK 1400", std::chrono::seconds(30));
    EXPECT_NE(text.find("HANDLE 1 195235 1"), std::string::npos) << text;
    const int first = Rounds(text);
    EXPECT_GE(first, 0) << text;
    // The game steps on: the module's round counter grows (asked again until it has, as a
    // loaded machine runs the game slower).
    int later = first;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (later <= first && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        debugger.Forget();
        debugger.Send("1400 1 195235 1\n");
        text = debugger.WaitFor("OK 1400", std::chrono::seconds(30));
        later = Rounds(text);
    }
    EXPECT_GT(later, first) << text;
    kill(game, SIGTERM);
    WaitForRealGame(game, std::chrono::seconds(60));
    const std::string log = RealGameLog(folder.Absolute());
    EXPECT_NE(log.find("Starte Singleplayerkimodul f\xC3\xBCr Spieler 1"), std::string::npos) << log.substr(0, 4000);
    EXPECT_NE(log.find("KI-Debugger wartet auf 127.0.0.1:" + std::to_string(port)), std::string::npos);
    EXPECT_EQ(log.find("e2e-token"), std::string::npos);
}
