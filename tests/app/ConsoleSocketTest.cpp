// The console over TCP on 127.0.0.1: the token first, commands after it, one peer that a
// newcomer cannot turn out, over-long lines dropped; the game listening only when its setting
// says so; and the listener's message blocks.
#include <gtest/gtest.h>

#include "app/ConsoleSocket.h"
#include "app/ListenSocket.h"
#include "app/MainControl.h"
#include "app/Settings.h"
#include "input/CommandGroup.h"
#include "input/Console.h"
#include "support/LogCapture.h"
#include "support/LoopbackClient.h"
#include "support/ScratchFolder.h"

#include <chrono>
#include <memory>
#include <thread>

namespace {

// A command group with a single command, so Execute can ignore the command number it is handed. It
// returns the text without a line end; the "\n" in the expected replies is added on the way to the
// client.
class EchoCommands : public CCommandGroup {
public:
    EchoCommands() : CCommandGroup("")
    {
        AddCommand("echo", 1);
        AddParam("text", PARAM_STRING);
    }

protected:
    std::string Execute(int32_t) override
    {
        std::string text;
        GetStringParam(0, text);
        return "echo " + text;
    }
};

// m_Socket is built from m_Console, so it is declared after it. Members are destroyed in reverse
// order: the socket goes first, then the console, then the commands the console was given as its
// root.
class ConsoleSocketTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_Console.Init(640, 240);
        m_Console.SetRootGroup(&m_Commands);
        // Port 0 lets the system pick a free port, which the tests read back with GetPort. A
        // failed start here keeps the test body from running.
        ASSERT_TRUE(m_Socket.Start("127.0.0.1", 0, "geheim"));
    }
    // Polls the way the frame step does until the client sees a whole reply line.
    std::string Exchange(LoopbackClient& client, const std::string& text, bool* closed = nullptr)
    {
        // An empty text sends nothing and only waits, which lets a test look for what comes after
        // an earlier reply.
        if (!text.empty())
            client.Send(text);
        // Client and socket share this thread, so the socket is polled from inside the client's
        // wait; without that nobody would answer.
        client.WaitFor("\n", [this] { m_Socket.Poll(); });
        if (closed)
            *closed = client.Closed();
        return client.Take();
    }

    EchoCommands m_Commands;
    CConsole m_Console;
    CConsoleSocket m_Socket{m_Console};
};

TEST_F(ConsoleSocketTest, TheTokenComesFirstAndThenEachLineIsACommand)
{
    LogCapture log;
    LoopbackClient wrong(m_Socket.GetPort());
    ASSERT_TRUE(wrong.Connected());
    bool closed = false;
    // The wait ends at the reply's line end, and the close may arrive later. A second exchange
    // that sends nothing waits for it.
    EXPECT_EQ(Exchange(wrong, "falsch\n"), "Falsches Token\n");
    Exchange(wrong, "", &closed);
    EXPECT_TRUE(closed);

    LoopbackClient right(m_Socket.GetPort());
    // This token line ends in "\r\n", the other tests' in "\n". Both must match, so the "\r" may
    // not count as part of the token.
    EXPECT_EQ(Exchange(right, "geheim\r\n"), "OK\n");
    EXPECT_EQ(Exchange(right, "echo(\"hallo\")\n"), "echo hallo\n");
    // An unknown method costs the peer only an error reply; it stays authenticated.
    EXPECT_EQ(Exchange(right, "nichts\n"), "Methode nicht vorhanden\n");
    EXPECT_TRUE(m_Socket.IsAuthenticated());
    // The token is never written to the log; the peers' addresses are.
    bool peerLogged = false;
    for (const std::string& line : log.Texts(LOG_INFO | LOG_WARNING)) {
        EXPECT_EQ(line.find("geheim"), std::string::npos) << line;
        peerLogged = peerLogged || line.find("Verbindung von 127.0.0.1:") != std::string::npos;
    }
    EXPECT_TRUE(peerLogged);
}

TEST_F(ConsoleSocketTest, ASecondPeerCannotTurnOutTheFirst)
{
    LoopbackClient first(m_Socket.GetPort());
    ASSERT_EQ(Exchange(first, "geheim\n"), "OK\n");
    LoopbackClient second(m_Socket.GetPort());
    bool closed = false;
    // Even the right token does not help the second peer: its connection is closed while the first
    // one holds the place.
    EXPECT_EQ(Exchange(second, "geheim\n", &closed), "");
    EXPECT_TRUE(closed);
    EXPECT_EQ(Exchange(first, "echo(\"noch da\")\n"), "echo noch da\n");
}

TEST_F(ConsoleSocketTest, AnOverLongLineIsDroppedAndTheNextOneRuns)
{
    LoopbackClient client(m_Socket.GetPort());
    ASSERT_EQ(Exchange(client, "geheim\n"), "OK\n");
    // 1 << 20 is 1,048,576 characters before the line end. The next exchange shows that the whole
    // line went: a leftover tail would spoil the echo command, and a second refusal would be read
    // in place of its reply.
    EXPECT_EQ(Exchange(client, std::string(1 << 20, 'x') + "\n"), "Zeile zu lang, verworfen\n");
    EXPECT_EQ(Exchange(client, "echo(\"kurz\")\n"), "echo kurz\n");
}

TEST(ConsoleSocketStart, NoTokenNoListener)
{
    CConsole console;
    CConsoleSocket socket(console);
    LogCapture log;
    EXPECT_FALSE(socket.Start("127.0.0.1", 0, ""));
    // 70000 is above 65535, the highest port. Cut to 16 bits it would become 4464 and listen
    // there, so it has to be refused before any such conversion.
    EXPECT_FALSE(socket.Start("127.0.0.1", 70000, "x"));
    EXPECT_FALSE(socket.Start("not an address", 0, "x"));
    EXPECT_EQ(log.Texts(LOG_WARNING).size(), 3u);
}

// The game's own start-up: the setting alone decides whether anything listens.
TEST(ConsoleSocketStart, TheGameListensOnlyWhenTheSettingIsOn)
{
    // The settings need a fixed port number. A probe takes a free one from the system and gives it
    // back at the end of its scope, so the game can use it.
    uint16_t port = 0;
    {
        CConsole console;
        CConsoleSocket probe(console);
        ASSERT_TRUE(probe.Start("127.0.0.1", 0, "x"));
        port = probe.GetPort();
    }
    ScratchFolder folder("console_socket_setting");
    ScopedWorkingFolder inFolder(folder.Absolute());
    for (const int setting : {0, 1}) {
        SCOPED_TRACE(setting);
        auto settings = std::make_unique<CSettings>();
        settings->ConsoleSocket = setting;
        settings->ConsoleSocketPort = port;
        settings->ConsoleSocketToken = "geheim";
        // The global only borrows the settings: it is set before the control is made and cleared
        // after the control is gone, while the settings object still lives.
        g_pSettings = settings.get();
        auto control = std::make_unique<CMainControl>();
        control->Init(nullptr);
        {
            // The system completes a TCP connection for a listening port by itself, so no poll is
            // needed to see whether the game listens.
            LoopbackClient client(port);
            EXPECT_EQ(client.Connected(), setting != 0);
        }
        control->EndMainControl();
        control.reset();
        g_pSettings = nullptr;
    }
}

TEST(ListenSocketBlocks, DataBlocksCarryTheBytesAndAPeersBlockPassesAsItCame)
{
    const std::vector<int32_t> hello = CListenSocket::MakeDataBlock("hello");
    // Two header numbers, then the body: 5 bytes take 5 / 4 + 1 = 2 numbers, which makes 4 in all.
    ASSERT_EQ(hello.size(), 4u);
    EXPECT_EQ(hello[0], 0);
    EXPECT_EQ(hello[1], 2);  // 5 / 4 + 1
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&hello[2]), 5), "hello");
    // The length is given because the text holds zero bytes. Read as little-endian numbers it is 0
    // and 2, already a block header, so it passes unchanged; wrapped as data it would grow to 2 +
    // 8 / 4 + 1 = 5 numbers.
    const std::string own("\0\0\0\0\x02\0\0\0", 8);
    const std::vector<int32_t> passed = CListenSocket::MakeDataBlock(own);
    EXPECT_EQ(passed, (std::vector<int32_t>{0, 2}));
}

TEST(ListenSocketBlocks, ANewPeerReplacesTheOldOneAndBothAreNumberZero)
{
    CListenSocket socket;
    std::string error;
    ASSERT_TRUE(socket.Open("127.0.0.1", 0, error)) << error;
    std::vector<int32_t> opened;
    socket.SetReceiver([&](const std::vector<int32_t>& block, std::string_view) {
        if (block[0] == CListenSocket::BLOCK_OPENED)
            opened.push_back(block[2]);
    });
    LoopbackClient a(socket.GetPort());
    // At most 50 polls with 2 ms between them, ending as soon as the opening is reported. If it
    // never is, the comparison below fails instead of the test hanging.
    for (int i = 0; i < 50 && opened.empty(); ++i) {
        socket.Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    LoopbackClient b(socket.GetPort());
    for (int i = 0; i < 50 && opened.size() < 2; ++i) {
        socket.Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(opened, (std::vector<int32_t>{0, 0}));
    // This wait polls nothing, so the polls that let b in must already have closed a.
    a.WaitFor("never", [] {});
    EXPECT_TRUE(a.Closed());
}

}  // namespace

TEST(ConsoleConnectionLog, OneLineASecondAndTheCountOfTheOthers)
{
    struct Step {
        uint32_t now;
        bool allowed;
        int skipped;
    };
    // The clock wraps between the last two steps.
    const Step steps[] = {{5000, true, 0},      {5001, false, 0},     {5999, false, 0},
                          {6000, true, 2},      {6000, false, 0},     {9000, true, 1},
                          {0xFFFFFF00u, true, 0}, {0x000000F0u, false, 0}, {0x00000300u, true, 1}};
    CLogRateLimit limit;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.now);
        int skipped = -1;
        // A refused call does not restart the second: 5999 is refused, yet 6000 passes, 1000 ms
        // after 5000, and reports the 2 skipped. Across the wrap the unsigned difference counts:
        // 0xF0 is 496 ms after 0xFFFFFF00 and is refused, 0x300 is 1024 ms after it and passes.
        EXPECT_EQ(limit.Allow(s.now, skipped), s.allowed);
        if (s.allowed) {
            EXPECT_EQ(skipped, s.skipped);
        }
    }
}
