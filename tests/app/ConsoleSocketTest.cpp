// The console over TCP on 127.0.0.1: the token first, commands after it, one peer that a
// newcomer cannot turn out, over-long lines dropped; and the listener's message blocks.
#include <gtest/gtest.h>

#include "app/ConsoleSocket.h"
#include "app/ListenSocket.h"
#include "input/CommandGroup.h"
#include "input/Console.h"
#include "support/LogCapture.h"

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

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

// A blocking client with a short receive timeout.
class Client {
public:
    explicit Client(uint16_t port)
    {
        m_Socket = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        timeval timeout{0, 50000};
        setsockopt(m_Socket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        m_Connected = connect(m_Socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~Client() { close(m_Socket); }
    bool Connected() const { return m_Connected; }
    void Send(const std::string& text)
    {
        size_t sent = 0;
        while (sent < text.size()) {
            const ssize_t n = send(m_Socket, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            sent += static_cast<size_t>(n);
        }
    }
    // What arrived; closed tells whether the server ended the connection.
    std::string Receive(bool* closed = nullptr)
    {
        std::string text;
        char buffer[4096];
        const ssize_t n = recv(m_Socket, buffer, sizeof buffer, 0);
        if (n > 0)
            text.assign(buffer, static_cast<size_t>(n));
        if (closed)
            *closed = n == 0;
        return text;
    }

private:
    int m_Socket = -1;
    bool m_Connected = false;
};

class ConsoleSocketTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_Console.Init(640, 240);
        m_Console.SetRootGroup(&m_Commands);
        ASSERT_TRUE(m_Socket.Start("127.0.0.1", 0, "geheim"));
    }
    // Polls the way the frame step does until the client sees a reply.
    std::string Exchange(Client& client, const std::string& text, bool* closed = nullptr)
    {
        if (!text.empty())
            client.Send(text);
        std::string reply;
        for (int i = 0; i < 100 && reply.empty(); ++i) {
            m_Socket.Poll();
            reply = client.Receive(closed);
            if (closed && *closed)
                break;
        }
        return reply;
    }

    EchoCommands m_Commands;
    CConsole m_Console;
    CConsoleSocket m_Socket{m_Console};
};

TEST_F(ConsoleSocketTest, TheTokenComesFirstAndThenEachLineIsACommand)
{
    LogCapture log;
    Client wrong(m_Socket.GetPort());
    ASSERT_TRUE(wrong.Connected());
    bool closed = false;
    EXPECT_EQ(Exchange(wrong, "falsch\n"), "Falsches Token\n");
    Exchange(wrong, "", &closed);
    EXPECT_TRUE(closed);

    Client right(m_Socket.GetPort());
    EXPECT_EQ(Exchange(right, "geheim\r\n"), "OK\n");
    EXPECT_EQ(Exchange(right, "echo(\"hallo\")\n"), "echo hallo\n");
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
    Client first(m_Socket.GetPort());
    ASSERT_EQ(Exchange(first, "geheim\n"), "OK\n");
    Client second(m_Socket.GetPort());
    bool closed = false;
    EXPECT_EQ(Exchange(second, "geheim\n", &closed), "");
    EXPECT_TRUE(closed);
    EXPECT_EQ(Exchange(first, "echo(\"noch da\")\n"), "echo noch da\n");
}

TEST_F(ConsoleSocketTest, AnOverLongLineIsDroppedAndTheNextOneRuns)
{
    Client client(m_Socket.GetPort());
    ASSERT_EQ(Exchange(client, "geheim\n"), "OK\n");
    client.Send(std::string(1 << 20, 'x') + "\n");
    std::string replies;
    for (int i = 0; i < 200 && replies.find('\n') == std::string::npos; ++i) {
        m_Socket.Poll();
        replies += client.Receive();
    }
    EXPECT_EQ(replies, "Zeile zu lang, verworfen\n");
    EXPECT_EQ(Exchange(client, "echo(\"kurz\")\n"), "echo kurz\n");
}

TEST(ConsoleSocketStart, NoTokenNoListener)
{
    CConsole console;
    CConsoleSocket socket(console);
    LogCapture log;
    EXPECT_FALSE(socket.Start("127.0.0.1", 0, ""));
    EXPECT_FALSE(socket.Start("127.0.0.1", 70000, "x"));
    EXPECT_FALSE(socket.Start("not an address", 0, "x"));
    EXPECT_EQ(log.Texts(LOG_WARNING).size(), 3u);
}

TEST(ListenSocketBlocks, DataBlocksCarryTheBytesAndAPeersBlockPassesAsItCame)
{
    const std::vector<int32_t> hello = CListenSocket::MakeDataBlock("hello");
    ASSERT_EQ(hello.size(), 4u);
    EXPECT_EQ(hello[0], 0);
    EXPECT_EQ(hello[1], 2);  // 5 / 4 + 1
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&hello[2]), 5), "hello");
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
    Client a(socket.GetPort());
    for (int i = 0; i < 50 && opened.empty(); ++i) {
        socket.Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    Client b(socket.GetPort());
    for (int i = 0; i < 50 && opened.size() < 2; ++i) {
        socket.Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(opened, (std::vector<int32_t>{0, 0}));
    bool closed = false;
    a.Receive(&closed);
    EXPECT_TRUE(closed);
}

}  // namespace
