// The AI debugger: requests on the control, and the link over a TCP connection on 127.0.0.1.
#include "ai/KITestModules.h"
#include "ai/KIDebugLink.h"
#include "app/KIDebugService.h"
#include "app/Settings.h"
#include "game/GameEngine.h"
#include "platform/Socket.h"
#include "support/LogCapture.h"
#include "support/RecordingNetwork.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include "support/LoopbackClient.h"

#include <filesystem>
#include <map>
#include <vector>
#include <functional>
#include <thread>

namespace {
// Passes the link's transport calls on to a real TCP listener. The listener is public because the
// test itself starts it and reads its port.
class ListenerTransport : public IKIDebugTransport {
public:
    int Accept() override { return listener.Accept(); }
    bool Receive(int id, std::string& bytes) override { return listener.Receive(id, bytes); }
    void Send(int id, const std::string& text) override { listener.Send(id, text); }
    void Close(int id) override { listener.Close(id); }
    CTcpListener listener;
};

// Connections in memory: what each sent, and which the link closed.
class MemoryTransport : public IKIDebugTransport {
public:
    // Gives out ids counting up from 0, one for each waiting connection, and -1 when none is
    // waiting.
    int Accept() override
    {
        if (waiting == 0)
            return -1;
        --waiting;
        incoming[nextId] = std::string();
        return nextId++;
    }
    // Hands over what was queued for a connection and empties the queue, so a text arrives in one
    // poll only. An id that was closed or never accepted gives false.
    bool Receive(int id, std::string& bytes) override
    {
        auto it = incoming.find(id);
        if (it == incoming.end())
            return false;
        bytes += it->second;
        it->second.clear();
        return true;
    }
    void Send(int id, const std::string& text) override { sent[id] += text; }
    void Close(int id) override
    {
        // Erasing the entry lets a test ask with incoming.count(id) whether a connection is still
        // open; closed keeps the order of the closings.
        incoming.erase(id);
        closed.push_back(id);
    }
    int waiting = 0;
    int nextId = 0;
    std::map<int, std::string> incoming;
    std::map<int, std::string> sent;
    std::vector<int> closed;
};

// Raises count by one in each round of an endless loop. A round is five instructions: two pushes,
// the addition, the store into count and the jump back, so count changes with the fourth.
const char* const kCounter = "module 300 Counter\nvar count\nloop:\npush count\npushc 1\nsyscall add\npopd count\n"
                             "jmp loop\n";
} // namespace

TEST(KIDebugger, RequestsOnTheControl)
{
    KIWorld world;
    world.Add(kCounter);
    ASSERT_TRUE(world.control.StartModule(0, 300));
    CKIControl& c = world.control;
    // 1700 four times and 1250 four times return to the start.
    for (int32_t id : {1700, 1250}) {
        c.Pause(1);
        for (int i = 0; i < 4; ++i)
            c.OnDebuggerMessage({0, id, 0});
        EXPECT_EQ(c.GetState(), 1);
    }
    // A watch request for a slot without engine does nothing and keeps the pause state.
    c.Pause(0);
    // Texts travel as a length followed by one character per value: here 1, 'x' for the variable
    // and 1, '5' for the value. Slot 5 has no engine.
    c.OnDebuggerMessage({0, 1500, 9, 5, 300, 0, 0, 1, 'x', 1, '5'});
    EXPECT_EQ(c.GetState(), 0);
    // Breakpoints: removing at an index equal to the count does nothing.
    c.OnDebuggerMessage({0, 1550, 4, 0, 300, 0, 2});
    // The single breakpoint has index 0, so index 1 is one past the end and the count stays 1; the
    // next request names index 0 and removes it.
    c.OnDebuggerMessage({0, 1600, 4, 0, 300, 0, 1});
    EXPECT_EQ(world.engine->GetHandle(0)->GetBreakpointCount(), 1u);
    c.OnDebuggerMessage({0, 1600, 4, 0, 300, 0, 0});
    EXPECT_EQ(world.engine->GetHandle(0)->GetBreakpointCount(), 0u);
    // The script's pause request.
    c.OnDebuggerMessage({0, 1300, 0});
    EXPECT_EQ(c.GetState(), 1);
    // Wake a sleeping module.
    world.engine->GetHandle(0)->SetPauseCounter(500);
    // The three values after the count are the engine slot, the module id and the handle.
    c.OnDebuggerMessage({0, 1750, 3, 0, 300, 0});
    EXPECT_EQ(world.engine->GetHandle(0)->GetPauseCounter(), 0);
    // Connection announcements fill the two slots.
    for (int32_t n : {4, 5, 6})
        c.OnDebuggerMessage({KI_CONNECTION_ANNOUNCEMENT, 1, n});
    // Three announcements meet two slots: 4 and 5 are kept, and 6 changes neither.
    EXPECT_EQ(c.GetConnection(0), 4);
    EXPECT_EQ(c.GetConnection(1), 5);
}

TEST(KIDebugger, BreakpointsAndWatchesHoldEveryEngine)
{
    KIWorld world;
    CKIControl debugControl(nullptr, true);
    debugControl.InsertTemplate(AssembleTemplate(kCounter));
    // Module 301 stores 5 in x[3], then 9 in y, and then idles in its loop.
    debugControl.InsertTemplate(AssembleTemplate("module 301 W\narray x\nvar y\n"
                                                 "pushc x\npushc 3\npushc 5\nsyscall array_set\npushc 9\npopd y\n"
                                                 "loop:\njmp loop\n"));
    debugControl.CreateEngine(0);
    debugControl.CreateEngine(1);
    ASSERT_TRUE(debugControl.StartModule(0, 301));
    ASSERT_TRUE(debugControl.StartModule(1, 300));
    // The first watch waits for x[3] to be 5, which the module does store. The second waits for y
    // to be 8, but y is only given 9, so this watch must still be there after the tick.
    debugControl.OnDebuggerMessage({0, 1500, 9, 0, 301, 0, 0, 4, 'x', '[', '3', ']', 1, '5'});
    debugControl.OnDebuggerMessage({0, 1500, 6, 0, 301, 0, 0, 1, 'y', 1, '8'});
    CKIModuleObject* watched = debugControl.GetEngine(0)->GetHandle(0);
    ASSERT_EQ(watched->GetWatchCount(), 2u);
    debugControl.Tick();
    // The array watch fired first and is gone; the hold stops both engines.
    EXPECT_EQ(debugControl.GetDebugHold(), 1);
    EXPECT_EQ(watched->GetWatchCount(), 1u);
    // Engine 1 runs the counter, which would go on counting if the hold stopped only the engine
    // whose watch fired.
    const int32_t counted = debugControl.GetEngine(1)->GetHandle(0)->GetData().GetItem(0);
    debugControl.Tick();
    EXPECT_EQ(debugControl.GetEngine(1)->GetHandle(0)->GetData().GetItem(0), counted);
    // Stepping still runs one turn per handle.
    debugControl.OnDebuggerMessage({0, 1200, 0});
    EXPECT_NE(debugControl.GetEngine(1)->GetHandle(0)->GetCode().GetCodePt(), -1);
    // A breakpoint on a line-table index fires when the next instruction is on that line.
    debugControl.SetDebugHold(0);
    // The hold was cleared before, so a new one can only come from this breakpoint. From code
    // point 0 one instruction leads to code point 1, which is on line index 1, and the slice has
    // to stop there.
    debugControl.OnDebuggerMessage({0, 1550, 4, 1, 300, 0, 1});
    debugControl.GetEngine(1)->GetHandle(0)->GetCode().SetCodePt(0);
    debugControl.GetEngine(1)->RunSlice(6);
    EXPECT_EQ(debugControl.GetDebugHold(), 1);
    EXPECT_EQ(debugControl.GetEngine(1)->GetHandle(0)->GetCode().GetCodePt(), 1);
}

TEST(KIDebugger, TheServiceIsOffByDefault)
{
    CSettings settings;
    settings.SetDefaults();
    EXPECT_EQ(settings.KIDebugger, 0);
    EXPECT_EQ(settings.KIDebuggerAddress, "127.0.0.1");
    CKIDebugService service;
    EXPECT_FALSE(service.Start(settings));
    EXPECT_EQ(service.GetPort(), 0);
    // Turned on without a token it stays off too.
    settings.KIDebugger = 1;
    // Captured only from here on, so the message belongs to the start without a token and not to
    // the one with the debugger turned off.
    LogCapture log;
    EXPECT_FALSE(service.Start(settings));
    EXPECT_TRUE(log.Contains("kein Token")) << log.All();
}

TEST(KIDebugger, TheServiceRefusesAWrongTokenWithoutLoggingTheRightOne)
{
    CSettings settings;
    settings.SetDefaults();
    settings.KIDebugger = 1;
    settings.KIDebuggerToken = "geheim-4711";
    // With port 0 the system picks a free port, so tests running side by side do not collide;
    // GetPort then tells the real one.
    settings.KIServerPort = 0;
    LogCapture log;
    CKIDebugService service;
    ASSERT_TRUE(service.Start(settings)) << log.All();
    ASSERT_NE(service.GetPort(), 0);
    LoopbackClient client(static_cast<uint16_t>(service.GetPort()));
    ASSERT_TRUE(client.Connected());
    client.Send("AUTH falsch\n");
    // The service works only when it is polled, so the client is given the poll to run while it
    // waits for the answer.
    const std::string answer = client.WaitFor("ERR token", [&] { service.Poll(nullptr); });
    EXPECT_NE(answer.find("ERR token"), std::string::npos) << answer;
    // No answer with this text is expected; the wait just keeps the service polled until the
    // client has noticed the closing.
    client.WaitFor("never", [&] { service.Poll(nullptr); });
    EXPECT_TRUE(client.Closed());
    EXPECT_FALSE(log.Contains("geheim-4711"));
    EXPECT_TRUE(log.Contains("abgewiesen")) << log.All();
}

TEST(KIDebugger, StepsAndReadsVariablesOverTheLink)
{
    KIWorld world;
    world.Add(kCounter);
    ASSERT_TRUE(world.control.StartModule(0, 300));
    ListenerTransport transport;
    std::string error;
    ASSERT_TRUE(transport.listener.Listen("127.0.0.1", 0, error)) << error;
    CKIDebugLink link(transport, "sesam");
    LoopbackClient client(transport.listener.GetPort());
    ASSERT_TRUE(client.Connected());
    auto poll = [&] { link.Poll(&world.control); };
    client.Send("1100\n");
    client.Send("AUTH sesam\n");
    // A request before the token was no token: the connection is refused.
    EXPECT_NE(client.WaitFor("ERR token", poll).find("ERR token"), std::string::npos);

    LoopbackClient debugger(transport.listener.GetPort());
    // Token and request go out in one send, so the link has to split the bytes into lines and
    // accept the request right after the sign-in.
    debugger.Send("AUTH sesam\n1100\n");
    std::string text = debugger.WaitFor("OK 1100", poll);
    // One entry for each of eight slots: 0 for the world's engine in the first, -1 for the empty
    // ones.
    EXPECT_NE(text.find("ENGINES 0 -1 -1 -1 -1 -1 -1 -1"), std::string::npos) << text;
    // Pause, select the handle, step: each step runs one instruction and shows the state.
    world.control.Pause(1);
    debugger.Send("1400 0 300 0\n");
    text = debugger.WaitFor("OK 1400", poll);
    EXPECT_NE(text.find("HANDLE 0 300 0 status 1 code 0"), std::string::npos) << text;
    EXPECT_NE(text.find("VAR count 0"), std::string::npos) << text;
    // Four steps run push, pushc, add and popd: the code point goes from 0 to 4 and count from 0
    // to 1. A fifth would be the jump back to the loop's start.
    for (int step = 0; step < 4; ++step)
        debugger.Send("1200\n");
    text = debugger.WaitFor("VAR count 1", poll);
    EXPECT_NE(text.find("HANDLE 0 300 0 status 1 code 4"), std::string::npos) << text;
    EXPECT_NE(text.find("VAR count 1"), std::string::npos) << text;
    EXPECT_EQ(world.engine->GetHandle(0)->GetData().GetItem(0), 1);
}

TEST(KIDebugger, StateChangesAreRefusedInANetworkGame)
{
    RecordingNetwork network{true};
    CGameEngine game;
    game.SetNetwork(&network);
    CKIControl& control = *game.GetKIEngine();
    control.Pause(0);
    control.CollectReplies(true);
    // 1300 would set the pause state to 1, which a network game must not allow from one side; 1100
    // only reports, so it is still answered.
    EXPECT_FALSE(control.OnLinkRequest({0, 1300, 0}));
    EXPECT_EQ(control.GetState(), 0);
    EXPECT_TRUE(control.OnLinkRequest({0, 1100, 0}));
    const std::vector<std::string> replies = control.TakeReplies();
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(replies[0].rfind("REFUSED 1300", 0), 0u);
    game.SetNetwork(nullptr);
}

TEST(KIDebugger, UploadsNeedTheirSettingAValidIdAndAModule)
{
    ScratchFolder folder("ki_upload");
    KIWorld world;
    world.control.CollectReplies(true);
    const std::vector<uint8_t> file = AssembleFile("module 5 U\npushc 1\n");
    // Builds an upload request: the number of values that follow (the id plus the data), the id,
    // then the bytes packed four to a value with the lowest first. The bytes 1, 2, 0, 0 become
    // 513. The cast keeps a high byte of 0x80 or more from overflowing a signed shift.
    auto block = [&](int32_t id, const std::vector<uint8_t>& bytes) {
        std::vector<int32_t> b{0, 1350, static_cast<int32_t>(bytes.size() / 4 + 1), id};
        for (size_t i = 0; i + 3 < bytes.size(); i += 4)
            b.push_back(static_cast<int32_t>(bytes[i] | bytes[i + 1] << 8 | bytes[i + 2] << 16 |
                                             static_cast<uint32_t>(bytes[i + 3]) << 24));
        return b;
    };
    std::vector<uint8_t> padded = file;
    // Rounded up to whole values, since block drops a rest of one to three bytes: 13 bytes become
    // 16.
    padded.resize((padded.size() + 3) / 4 * 4, 0);
    // Sent before an upload folder is set, so this valid module meets the refusal for uploads
    // being off.
    world.control.OnLinkRequest(block(5, padded));
    const std::string target = folder.Path() + "/uploads";
    world.control.SetUploadFolder(target, 4096);
    world.control.OnLinkRequest(block(-3, padded));
    // 8192 bytes exceed the limit of 4096 set above, while the id is a valid one.
    world.control.OnLinkRequest(block(5, std::vector<uint8_t>(8192, 0)));
    std::vector<uint8_t> garbage(64, 0);
    garbage[0] = 'V';
    std::memcpy(garbage.data(), "VARIABLE\0\0\0\0\xFF\xFF\xFF\x7F", 16);
    // Id and size are acceptable here, so only the content can be the reason for the refusal.
    world.control.OnLinkRequest(block(6, garbage));
    world.control.OnLinkRequest(block(5, padded));
    // The same upload again: the first one has written 5.mod, and a second under that id is
    // refused.
    world.control.OnLinkRequest(block(5, padded));
    const std::vector<std::string> replies = world.control.TakeReplies();
    ASSERT_EQ(replies.size(), 6u);
    EXPECT_EQ(replies[0], "REFUSED 1350 uploads off");
    EXPECT_EQ(replies[1], "REFUSED 1350 id or size");
    EXPECT_EQ(replies[2], "REFUSED 1350 id or size");
    EXPECT_EQ(replies[3], "REFUSED 1350 not a module");
    EXPECT_EQ(replies[4], "UPLOADED 5");
    EXPECT_EQ(replies[5], "REFUSED 1350 exists");
    EXPECT_TRUE(std::filesystem::exists(target + "/5.mod"));
    EXPECT_FALSE(std::filesystem::exists(target + "/6.mod"));
}

TEST(KIDebugger, ConnectionsWithoutTheirTokenHoldLittle)
{
    MemoryTransport transport;
    CKIDebugLink link(transport, "secret");
    // One debugger signs in; then a crowd of connections that never do.
    transport.waiting = 1;
    link.Poll(nullptr);
    transport.incoming[0] = "AUTH secret\n";
    link.Poll(nullptr);
    EXPECT_EQ(transport.sent[0], "OK AUTH\n");
    LogCapture log;
    // The newcomers get the ids 1 to 250. The log's 242 closings leave eight waiting, 243 to 250,
    // beside the signed-in connection 0.
    transport.waiting = 250;
    link.Poll(nullptr);
    EXPECT_EQ(link.GetConnectionCount(), 1 + CKIDebugLink::kPendingMax);
    EXPECT_EQ(transport.closed.size(), 250 - CKIDebugLink::kPendingMax);
    EXPECT_EQ(transport.closed.front(), 1) << "the longest waiting goes first";
    EXPECT_TRUE(log.Contains("242 Verbindungen ohne Token geschlossen"));
    EXPECT_TRUE(transport.incoming.count(0)) << "the signed-in debugger stays";

    // The newest waiting connection may still sign in.
    const int newest = transport.nextId - 1;
    // The newest id is 250; 249 is still open without a token and serves for the length check
    // below.
    transport.incoming[newest] = "AUTH secret\n";
    link.Poll(nullptr);
    EXPECT_EQ(transport.sent[newest], "OK AUTH\n");

    // Bytes before the token: a short line is fine, more than a token line closes.
    const int waiting = newest - 1;
    // Exactly the permitted length and no line end, so the link keeps the bytes and waits. The
    // single byte sent next adds to them and passes the limit.
    transport.incoming[waiting] = std::string(CKIDebugLink::kAuthLineMax, 'A');
    link.Poll(nullptr);
    EXPECT_TRUE(transport.incoming.count(waiting));
    transport.incoming[waiting] = "A";
    link.Poll(nullptr);
    EXPECT_FALSE(transport.incoming.count(waiting));
    // A signed-in connection may send long requests.
    transport.incoming[0] = std::string(100000, '1');
    link.Poll(nullptr);
    EXPECT_TRUE(transport.incoming.count(0));
}
