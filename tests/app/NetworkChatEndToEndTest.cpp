// Chat in a running network game: a line typed into the chat window on one machine shows on
// the other machine's screen in the sender's name and colour, in both directions.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "NetworkGames.h"
#include "support/RealGame.h"
#include "support/ScratchFolder.h"
#include "support/Screenshot.h"

namespace fs = std::filesystem;

namespace network_chat_e2e {

// Opens the chat window to all players from the console, types the line and sends it.
void SayToAll(StepScript& s, const std::string& line)
{
    s.After(1, "key F12");
    s.Typed(5, "game/showchatwindow(1)");
    s.After(1, "keydown Left Ctrl");
    s.After(1, "key F12");
    s.After(1, "keyup Left Ctrl");
    s.After(70, "screenshot window.bmp");
    s.Typed(1, line);
}

// The log's chat lines "Chat AARRGGBB: <name>: <text>" that end in ": text".
std::vector<std::string> ChatLines(const std::string& log, const std::string& text)
{
    std::vector<std::string> found;
    std::istringstream lines(log);
    const std::string tail = ": " + text;
    for (std::string l; std::getline(lines, l);) {
        if (!l.empty() && l.back() == '\r')
            l.pop_back();
        const size_t chat = l.find("Chat ");
        if (chat != std::string::npos && l.size() >= tail.size() && l.compare(l.size() - tail.size(), tail.size(), tail) == 0)
            found.push_back(l.substr(chat));
    }
    return found;
}

// Pixels of the picture's left half, between a third and three quarters of its height, near
// the colour AARRGGBB.
int PixelsOfColour(const Picture& p, uint32_t colour)
{
    const int r = int((colour >> 16) & 0xFF), g = int((colour >> 8) & 0xFF), b = int(colour & 0xFF);
    auto near = [](int x, int y) { return std::abs(x - y) < 40; };
    int count = 0;
    for (int y = p.height / 3; y < p.height * 3 / 4; ++y)
        for (int x = 0; x < p.width / 2; ++x) {
            const uint8_t* c = p.At(x, y);
            count += near(c[0], r) && near(c[1], g) && near(c[2], b) ? 1 : 0;
        }
    return count;
}

TEST(NetworkChatEndToEnd, ALineTypedOnOneMachineShowsOnTheOtherInTheSendersNameAndColour)
{
    REQUIRE_REAL_GAME_AND_ARCHIVE();
    const int port = FreeUdpPort();
    ASSERT_GT(port, 0);
    ScratchFolder hostFolder("net_chat_host");
    ScratchFolder clientFolder("net_chat_client");
    const fs::path host = hostFolder.Absolute(), client = clientFolder.Absolute();
    for (const fs::path& dir : {host, client})
        PrepareNetworkFolder(dir, port);

    StepScript h;
    h.After(0, "waitlog 300 das Spiel beginnt");
    h.After(100, "screenshot before.bmp");
    SayToAll(h, "hallo");
    h.After(1, "waitlog 120 Alma: hallo");
    h.After(1, "waitlog 300 Bert: servus");
    h.After(3, "screenshot heard.bmp");
    h.After(30, "quit");
    std::ofstream(host / "input.txt") << h.Text();
    StepScript c;
    c.After(0, "waitlog 300 das Spiel beginnt");
    c.After(1, "waitlog 300 Alma: hallo");
    c.After(3, "screenshot heard.bmp");
    SayToAll(c, "servus");
    c.After(1, "waitlog 120 Bert: servus");
    c.After(1, "waitlog 300 Host migrated");
    c.After(10, "quit");
    std::ofstream(client / "input.txt") << c.Text();

    const HostAndClient played = PlayHostAndClient(
        host, NetworkRun(host, {"-host", "2", "-level", "multiplayer/riverford", "-name", "Alma"}), "Host wartet", client,
        NetworkRun(client, {"-client", "-hostname", "127.0.0.1:" + std::to_string(port), "-name", "Bert"}), "chat_");
    ASSERT_TRUE(played.hostReady) << played.hostLog;
    ASSERT_EQ(played.clientExit, 0) << played.clientLog;
    ASSERT_EQ(played.hostExit, 0) << played.hostLog;
    const std::string& hostLog = played.hostLog;
    const std::string& clientLog = played.clientLog;
    ExpectOneGameBeganOnBoth(hostLog, clientLog);
    // Each line once on each machine, in its sender's name and in the same colour on both.
    for (const auto& [text, sender] : {std::pair{"hallo", "Alma"}, std::pair{"servus", "Bert"}}) {
        const std::vector<std::string> atHost = ChatLines(hostLog, text), atClient = ChatLines(clientLog, text);
        ASSERT_EQ(atHost.size(), 1u) << hostLog;
        ASSERT_EQ(atClient.size(), 1u) << clientLog;
        EXPECT_EQ(atHost.front(), atClient.front());
        EXPECT_EQ(atHost.front().substr(13), std::string(": ") + sender + ": " + text) << atHost.front();
    }
    // The line from the other machine stands on each screen in its sender's colour.
    for (const auto& [dir, text] : {std::pair{host, "servus"}, std::pair{client, "hallo"}}) {
        const std::string line = ChatLines(dir == host ? hostLog : clientLog, text).front();
        const uint32_t colour = static_cast<uint32_t>(std::stoul(line.substr(5, 8), nullptr, 16));
        const Picture heard = ReadBmp(dir / "heard.bmp");
        ASSERT_TRUE(heard.Ok()) << dir;
        EXPECT_GT(PixelsOfColour(heard, colour), 10) << "no letters of colour " << line.substr(5, 8) << " on " << dir;
    }
}

}  // namespace network_chat_e2e
