// The injected-input script: its lines, its refusals, and what a window receives from it.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/InputScript.h"
#include "support/ScratchFolder.h"
#include "platform/Window.h"
#include "support/LogCapture.h"

namespace {

TEST(InputScript, LinesBecomeCommandsInPassOrder)
{
    CInputScript script;
    EXPECT_TRUE(script.Parse("# a comment\n"
                             "\n"
                             "20 screenshot after.bmp\n"
                             "5 keydown Left\n"
                             "5 mousemove 10 20\n"
                             "8 wheel -2\n"
                             "9 click right 3 4\n"
                             "9 text Hallo Welt\n"
                             "30 quit\n"));
    const auto& commands = script.GetCommands();
    ASSERT_EQ(commands.size(), 7u);
    EXPECT_EQ(commands.front().pass, 5u);
    EXPECT_EQ(commands[1].b, 10);
    EXPECT_EQ(commands[1].c, 20);
    EXPECT_EQ(commands[2].a, -2);
    EXPECT_EQ(commands[4].text, "Hallo Welt");
    EXPECT_EQ(script.ScreenshotsAt(20), std::vector<std::string>{"after.bmp"});
    EXPECT_TRUE(script.ScreenshotsAt(21).empty());
    EXPECT_EQ(script.LastPass(), 30u);
}

TEST(InputScript, BadLinesAreRefusedWithALogLineAndTheRestRuns)
{
    LogCapture log;
    CInputScript script;
    const char* bad[] = {
        "x keydown Left",        // no pass
        "-1 keydown Left",       // negative pass
        "3 keydown NoSuchKey",   // unknown key
        "3 fly 1 2",             // unknown command
        "3 mousemove 10",        // missing coordinate
        "3 mousemove 10 99999",  // outside any window
        "3 click sideways 1 1",  // unknown button
        "3 wheel 0",             // no turn
        "3 wheel 1 2",           // trailing word
        "3 screenshot",          // no file
        "3 quit now",            // trailing word
        "3 waitlog 5",           // no text
        "3 waitlog 0 fertig",    // no time cap
        "3 waitlog x fertig",    // cap not a number
        "3 waitfile 5",          // no file
        "3 waitfile 0 a.xwd",    // no time cap
    };
    std::string text;
    for (const char* line : bad)
        text += std::string(line) + "\n";
    text += "4 key Escape\n";
    EXPECT_FALSE(script.Parse(text));
    ASSERT_EQ(script.GetCommands().size(), 1u);
    EXPECT_EQ(script.GetCommands()[0].pass, 4u);
    EXPECT_EQ(log.Count(LOG_ERROR), std::size(bad)) << log.All();
    EXPECT_FALSE(script.Load("no/such/script.txt"));
}

// A wait holds the script, and so every later pass of it, until its text is logged or its cap
// runs out; the main loop's passes go on meanwhile.
TEST(InputScript, AWaitHoldsTheScriptUntilItsLogLineOrItsCap)
{
    LogCapture log;
    double now = 0.0;
    CInputScript script;
    script.SetClock([&now] { return now; });
    ASSERT_TRUE(script.Parse("2 screenshot before.bmp\n"
                             "3 waitlog 60 Geb\xE4ude 7 fertig\n"
                             "3 screenshot built.bmp\n"
                             "5 waitlog 10 never written\n"
                             "6 screenshot late.bmp\n"));
    EXPECT_EQ(script.GetCommands()[1].text, "Geb\xE4ude 7 fertig");
    for (uint32_t pass = 0; pass < 3; ++pass)
        EXPECT_EQ(script.BeginPass(pass), pass);
    EXPECT_EQ(script.BeginPass(3), CInputScript::HELD);
    Logger().Info("Geb\xE4ude 6 fertig\n");
    now = 59.0;
    EXPECT_EQ(script.BeginPass(4), CInputScript::HELD) << "another text does not end the wait";
    Logger().Info("CPropertyBuilding: Geb\xE4ude 7 fertig gebaut\n");
    EXPECT_EQ(script.BeginPass(5), 3u);
    EXPECT_EQ(script.ScreenshotsAt(3), std::vector<std::string>{"built.bmp"});
    EXPECT_EQ(script.BeginPass(6), 4u);
    EXPECT_EQ(script.BeginPass(7), CInputScript::HELD);
    now = 68.0;
    EXPECT_EQ(script.BeginPass(8), CInputScript::HELD);
    EXPECT_EQ(log.Count(LOG_WARNING), 0u);
    now = 69.5;
    EXPECT_EQ(script.BeginPass(9), 5u) << "the cap ends the wait";
    EXPECT_EQ(log.Count(LOG_WARNING), 1u);
    EXPECT_TRUE(log.Contains("never written")) << log.All();
    EXPECT_EQ(script.BeginPass(10), 6u);
    EXPECT_EQ(script.BeginPass(11), 7u);
}

// A file wait holds the script until another process has made the file, or its cap runs out.
// The other process runs on the wall clock: a paced program's cheap passes must not run its
// cap out before the grabber has had its time.
TEST(InputScript, AFileWaitHoldsTheScriptUntilTheFileExistsOrItsCap)
{
    LogCapture log;
    ScratchFolder folder("inputscript_waitfile");
    const std::string shown = (folder.Absolute() / "shown.xwd").string();
    double now = 0.0;
    double paced = 0.0;
    CInputScript script;
    script.SetWallClock([&now] { return now; });
    script.SetClock([&paced] { return paced; });
    ASSERT_TRUE(script.Parse("1 waitfile 30 " + shown + "\n1 screenshot next.bmp\n2 waitfile 5 " + shown +
                             ".never\n3 quit\n"));
    EXPECT_EQ(script.BeginPass(0), 0u);
    EXPECT_EQ(script.BeginPass(1), CInputScript::HELD);
    paced = 1000.0;
    EXPECT_EQ(script.BeginPass(2), CInputScript::HELD) << "paced time does not end a file wait";
    now = 20.0;
    EXPECT_EQ(script.BeginPass(3), CInputScript::HELD);
    ASSERT_TRUE(folder.Write("shown.xwd", "x"));
    EXPECT_EQ(script.BeginPass(4), 1u) << "the file ends the wait";
    EXPECT_EQ(script.ScreenshotsAt(1), std::vector<std::string>{"next.bmp"});
    EXPECT_EQ(script.BeginPass(5), CInputScript::HELD);
    now = 26.0;
    EXPECT_EQ(script.BeginPass(6), 2u) << "the cap ends the wait";
    EXPECT_EQ(log.Count(LOG_WARNING), 1u) << log.All();
    EXPECT_EQ(script.BeginPass(7), 3u);
}

// A line written before the script reaches its wait counts: the wait is for something to have
// happened, not for it to happen later.
TEST(InputScript, ALineLoggedBeforeTheWaitIsReachedEndsItAtOnce)
{
    LogCapture log;
    CInputScript script;
    script.SetClock([] { return 0.0; });
    ASSERT_TRUE(script.Parse("4 waitlog 30 Einheit 5104 hergestellt\n4 key a\n"));
    Logger().Info("Einheit 5104 hergestellt\n");
    for (uint32_t pass = 0; pass < 6; ++pass)
        EXPECT_EQ(script.BeginPass(pass), pass);
}

// Injected input reaches the window as the messages of a real key, button and wheel, and
// counts as held for the key-state query.
TEST(Window, InjectedInputArrivesAsWindowMessages)
{
    CPlatformWindow window;
    if (!window.Create("Eingabe", 160, 120, false))
        GTEST_SKIP() << "no display";
    WindowMessage m;
    while (window.PeekMessage(m)) {
    }
    CInputScript script;
    ASSERT_TRUE(script.Parse("0 keydown Left\n0 key a\n0 mousemove 40 30\n0 buttondown left 40 30\n0 wheel 1\n"
                             "1 keyup Left\n1 buttonup left 40 30\n"));
    script.Inject(0, window);
    std::vector<WindowMessage> got;
    while (window.PeekMessage(m))
        got.push_back(m);
    auto find = [&](uint32_t message, uint32_t wParam) {
        for (const WindowMessage& w : got)
            if (w.message == message && (wParam == 0xFFFFFFFFu || w.wParam == wParam))
                return true;
        return false;
    };
    EXPECT_TRUE(find(WM_KEYDOWN, VK_LEFT));
    EXPECT_TRUE(find(WM_KEYDOWN, 'A'));
    EXPECT_TRUE(find(WM_CHAR, 'a'));
    EXPECT_TRUE(find(WM_KEYUP, 'A'));
    EXPECT_TRUE(find(WM_MOUSEMOVE, 0xFFFFFFFFu));
    EXPECT_TRUE(find(WM_LBUTTONDOWN, 0xFFFFFFFFu));
    EXPECT_TRUE(find(WM_MOUSEWHEEL, 0xFFFFFFFFu));
    EXPECT_TRUE(window.IsKeyDown(VK_LEFT));
    EXPECT_FALSE(window.IsKeyDown('A'));
    EXPECT_TRUE(window.IsKeyDown(VK_LBUTTON));
    script.Inject(1, window);
    while (window.PeekMessage(m)) {
    }
    EXPECT_FALSE(window.IsKeyDown(VK_LEFT));
    EXPECT_FALSE(window.IsKeyDown(VK_LBUTTON));
    window.Destroy();
}

// Mouse look puts the cursor back with a warp whose echo the system sends later. A script's
// move and middle button of the next pass come after that echo, as a real mouse's would, so
// the game sees the pointer where the script moved it, with the middle button held.
TEST(Window, InjectedMovesComeAfterTheEchoOfAWarpedCursor)
{
    CPlatformWindow window;
    if (!window.Create("Mausblick", 160, 120, false))
        GTEST_SKIP() << "no display";
    WindowMessage m;
    while (window.PeekMessage(m)) {
    }
    window.WarpMouse(20, 15);
    // Time for the display to answer the warp; a late answer only makes this test weaker.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    CInputScript script;
    ASSERT_TRUE(script.Parse("0 buttondown middle 20 15\n0 mousemove 70 30\n"));
    script.Inject(0, window);
    int lastX = -1, lastY = -1;
    bool middleDown = false;
    while (window.PeekMessage(m)) {
        if (m.message == WM_MOUSEMOVE) {
            lastX = int(m.lParam & 0xFFFF);
            lastY = int(m.lParam >> 16);
        }
        middleDown = middleDown || (m.message == WM_MBUTTONDOWN && (m.wParam & MK_MBUTTON) != 0);
    }
    EXPECT_EQ(lastX, 70);
    EXPECT_EQ(lastY, 30);
    EXPECT_TRUE(middleDown);
    EXPECT_TRUE(window.IsKeyDown(VK_MBUTTON));
    window.Destroy();
}

}  // namespace
