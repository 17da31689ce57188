// Starts the real game in a scratch folder under a display, lets it run, and checks what
// it leaves behind: exit code, settings file, log, the refused second copy and the pace.
#include <gtest/gtest.h>

#include <algorithm>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <signal.h>
#include <thread>

#include "support/RealGame.h"
#include "support/ScratchFolder.h"

namespace fs = std::filesystem;

namespace {

pid_t StartGame(const ScratchFolder& folder, int frameLimit, const std::vector<std::string>& args = {})
{
    return StartRealGame(folder.Absolute(), {args, frameLimit, {}});
}

int WaitForExit(pid_t pid, std::chrono::seconds timeout)
{
    return WaitForRealGame(pid, timeout);
}

// The text of the log file in folder that holds text; empty when none does (each copy of the
// game writes a file of its own).
std::string LogHolding(const fs::path& folder, const std::string& text)
{
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".log") {
            std::ifstream in(entry.path(), std::ios::binary);
            std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (log.find(text) != std::string::npos)
                return log;
        }
    return std::string();
}

class ShellEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_REAL_GAME();
        // Archives stay out: a test writes one of its own.
        LinkDemoData(m_Folder.Absolute(), false);
    }

    ScratchFolder m_Folder{"shell"};
    ScopedWorkingFolder m_InFolder{m_Folder.Absolute()};
};

TEST_F(ShellEndToEnd, RunsPacesAndShutsDownInOrder)
{
    // An older keyword file: imported at start, written back in the new format at exit.
    m_Folder.Write("Engine.ini", "INITFILE V1.0\nLOG_FILE 1\nSCREEN_FORMAT 1\nSCREEN_XSIZE 640\nSCREEN_YSIZE 480\n");
    const int frames = 240;
    pid_t first = StartGame(m_Folder, frames);
    ASSERT_GT(first, 0);

    // Once the first copy holds the lock (its settings are rewritten right after it took
    // it), a second one must end at once without touching anything but a log of its own that
    // says why.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (m_Folder.Read("Engine.ini").rfind("<InitFile>", 0) != 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(RealGameRunning(first)) << "the first copy ended before the second could start";
    std::string settingsBefore = m_Folder.Read("Engine.ini");
    pid_t second = StartGame(m_Folder, 100000);
    EXPECT_EQ(WaitForExit(second, std::chrono::seconds(20)), 0);
    EXPECT_TRUE(RealGameRunning(first)) << "the second copy outlived the first";

    EXPECT_EQ(WaitForExit(first, std::chrono::seconds(60)), 0);

    std::string settings = m_Folder.Read("Engine.ini");
    EXPECT_EQ(settings.rfind("<InitFile>", 0), 0u) << settings.substr(0, 80);
    EXPECT_NE(settings.find("<ScreenXSize>640</>"), std::string::npos);
    EXPECT_NE(settings.find("<ScreenFormat>1</>"), std::string::npos);
    EXPECT_NE(settings.find("<IsLogFileOn>1</>"), std::string::npos);
    EXPECT_NE(settings.find("<Version>1.000000</>"), std::string::npos);

    const std::string refused = LogHolding(m_Folder.Absolute(), "Korvanth l\xC3\xA4uft bereits, ein zweites Mal startet es nicht.");
    EXPECT_FALSE(refused.empty()) << "the second copy did not say why it ended";
    EXPECT_EQ(refused.find("EndMainControl"), std::string::npos) << "the refusal is in the first copy's log";

    std::string log = LogHolding(m_Folder.Absolute(), "EndMainControl");
    ASSERT_FALSE(log.empty()) << "no log file of the first copy";
    EXPECT_NE(log.find("Logdatei vom "), std::string::npos);
    // The log file is UTF-8.
    EXPECT_NE(log.find("EndMainControl wurde ausgef\xC3\xBChrt"), std::string::npos);
    std::smatch m;
    std::regex pace("Hauptschleife beendet: ([0-9]+) Durchl\xC3\xA4ufe in ([0-9.]+) s \\(([0-9.]+) pro Sekunde, ([0-9.]+) ms Arbeit");
    ASSERT_TRUE(std::regex_search(log, m, pace)) << log;
    // The pass after the last counted one takes the close request.
    EXPECT_EQ(std::stoi(m[1]), frames + 1);
    double rate = std::stod(m[3]);
    double workMs = std::stod(m[4]);
    // Loosely: the machine is shared and software rendering (or a sanitizer build) can make
    // a pass's own work longer than a frame. The limiter must never race past 60, and it
    // must not sleep far beyond what the work leaves of each 16.7 ms pass.
    EXPECT_LT(rate, 62.0);
    EXPECT_GT(rate, 0.5 * 1000.0 / std::max(1000.0 / 60.0, workMs)) << "work per pass " << workMs << " ms";
    // The logo sequence's first wait has begun.
    EXPECT_EQ(log.find("no valid StopProcessMsgStatus"), std::string::npos);
}

TEST_F(ShellEndToEnd, IniFlagImportsAKeywordFileAndRewritesIt)
{
    m_Folder.Write("old.ini", "SCREEN_FORMAT 1\nSCREEN_XSIZE 720\nSCREEN_YSIZE 540\nTIMEPERCHAR 50\n");
    pid_t game = StartGame(m_Folder, 30, {"-ini", "old.ini"});
    ASSERT_GT(game, 0);
    EXPECT_EQ(WaitForExit(game, std::chrono::seconds(60)), 0);
    std::string old = m_Folder.Read("old.ini");
    EXPECT_EQ(old.rfind("<InitFile>", 0), 0u) << old.substr(0, 80);
    EXPECT_NE(old.find("<ScreenXSize>720</>"), std::string::npos);
    EXPECT_NE(old.find("<TimePerChar>50</>"), std::string::npos);
    // Engine.ini was made from the defaults at start and is left as it was.
    std::string engine = m_Folder.Read("Engine.ini");
    EXPECT_EQ(engine.rfind("<InitFile>", 0), 0u);
    EXPECT_EQ(engine.find("<ScreenXSize>720</>"), std::string::npos);
    EXPECT_EQ(engine.find("<TimePerChar>50</>"), std::string::npos);
}

TEST_F(ShellEndToEnd, SettingsThatCannotBeWrittenEndTheStartWithAnError)
{
    // A folder where the settings file should be: it can be neither read nor replaced.
    fs::create_directory(fs::path(m_Folder.Absolute().string()) / "Engine.ini");
    pid_t game = StartGame(m_Folder, 30);
    ASSERT_GT(game, 0);
    int code = WaitForExit(game, std::chrono::seconds(60));
    EXPECT_NE(code, 0);
    EXPECT_NE(code, -1);
}

TEST_F(ShellEndToEnd, ArchiveOfAnotherVersionIsLoggedFromTheFirstStep)
{
    // Refused before the settings are read, so before the log mode is known: the lines kept
    // since the first step still reach a log file.
    std::string archive = "Resource File V0.9";
    archive.resize(300, '\0');
    m_Folder.Write("kvt0.qma", archive);
    pid_t game = StartGame(m_Folder, 30);
    ASSERT_GT(game, 0);
    EXPECT_EQ(WaitForExit(game, std::chrono::seconds(60)), 2);
    const std::string log = RealGameLog(m_Folder.Absolute());
    ASSERT_FALSE(log.empty()) << "no log file written";
    EXPECT_EQ(log.find("INFO   :Logdatei vom "), 0u) << log;
    EXPECT_NE(log.find("kvt0.qma"), std::string::npos) << log;
    EXPECT_NE(log.find("Falsche QMA-Versionen gefunden"), std::string::npos) << log;
    EXPECT_FALSE(fs::exists(m_Folder.Absolute() / "Engine.ini"));
}

TEST_F(ShellEndToEnd, TerminationSignalClosesTheWindowCleanly)
{
    if (!getenv("DISPLAY") || !*getenv("DISPLAY"))
        GTEST_SKIP() << "needs a display of its own (a wrapper would take the signal)";
    m_Folder.Write("Engine.ini", "SCREEN_FORMAT 1\nSCREEN_XSIZE 640\nSCREEN_YSIZE 480\n");
    pid_t game = StartGame(m_Folder, 100000);
    ASSERT_GT(game, 0);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (m_Folder.Read("Engine.ini").rfind("<InitFile>", 0) != 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(RealGameRunning(game));
    kill(game, SIGTERM);
    int code = WaitForExit(game, std::chrono::seconds(30));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(m_Folder.Read("Engine.ini").rfind("<InitFile>", 0), 0u);
}

}  // namespace
