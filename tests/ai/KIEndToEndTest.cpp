// The real program on the demo level: its computer player's modules run in the game step, which a
// debugger sees over the link on 127.0.0.1 when the settings turn the link on.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <thread>

#include "support/ScratchFolder.h"

namespace fs = std::filesystem;

namespace {
const char* const kGame = KORVANTH_BINARY_DIR "/korvanth";

pid_t StartGame(const std::string& folder, int frameLimit, const std::vector<std::string>& args)
{
    const bool ownDisplay = getenv("DISPLAY") && *getenv("DISPLAY");
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    if (chdir(folder.c_str()) != 0)
        _exit(120);
    setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    setenv("KORVANTH_FRAME_LIMIT", std::to_string(frameLimit).c_str(), 1);
    std::string asan = getenv("ASAN_OPTIONS") ? getenv("ASAN_OPTIONS") : "";
    setenv("ASAN_OPTIONS", (asan.empty() ? "detect_leaks=0" : asan + ":detect_leaks=0").c_str(), 1);
    std::vector<std::string> argv;
    if (!ownDisplay)
        argv = {"xvfb-run", "-a", "-s", "-screen 0 1280x1024x24"};
    argv.push_back(kGame);
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> raw;
    for (std::string& a : argv)
        raw.push_back(a.data());
    raw.push_back(nullptr);
    execvp(raw[0], raw.data());
    _exit(121);
}

int WaitForExit(pid_t pid, std::chrono::seconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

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
    ASSERT_TRUE(fs::exists(kGame)) << "build the korvanth target first";
    const bool display = getenv("DISPLAY") && *getenv("DISPLAY");
    if (!display && system("command -v xvfb-run >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no display and no xvfb-run";
    const fs::path archive = fs::path(KORVANTH_BINARY_DIR) / "data" / "kvt0.qma";
    ASSERT_TRUE(fs::exists(archive)) << "the demo_data target was not built";
    ScratchFolder folder("ki_end_to_end");
    fs::create_directory_symlink(fs::path(KORVANTH_SOURCE_DIR) / "data", folder.Absolute() / "data");
    fs::create_symlink(archive, folder.Absolute() / "kvt0.qma");
    const uint16_t port = FreePort();
    folder.Write("Engine.ini", "<InitFile><ScreenFormat>1</><ScreenXSize>640</><ScreenYSize>480</><IsLogFileOn>1</>"
                               "<KIServerPort>" + std::to_string(port) +
                                   "</><KIDebugger>1</><KIDebuggerToken>e2e-token</></>");
    const pid_t game = StartGame(folder.Absolute().string(), 1800, {"-level", "multiplayer/riverford"});
    ASSERT_GT(game, 0);
    Debugger debugger;
    ASSERT_TRUE(debugger.Connect(port, std::chrono::seconds(60)));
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
    WaitForExit(game, std::chrono::seconds(60));
    std::string log;
    for (const auto& entry : fs::directory_iterator(folder.Absolute()))
        if (entry.path().extension() == ".log")
            log = folder.Read(entry.path().filename().string());
    EXPECT_NE(log.find("Starte Singleplayerkimodul f\xC3\xBCr Spieler 1"), std::string::npos) << log.substr(0, 4000);
    EXPECT_NE(log.find("KI-Debugger wartet auf 127.0.0.1:" + std::to_string(port)), std::string::npos);
    EXPECT_EQ(log.find("e2e-token"), std::string::npos);
}
