// The window's message queue and the message box fallback.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstring>

#include "platform/MessageBox.h"
#include "platform/Window.h"
#include "support/TestLabels.h"

namespace {

// Runs CPlatformWindow against a real display: its message queue, the scaling between window and
// picture, and the text sent to the system as UTF-8. Tests that open a window skip themselves
// where Create fails. FitPicture and the message boxes need no display, the latter because
// suppressed boxes answer by themselves. A new window's queue already holds messages, so tests
// empty it with PeekMessage before sending anything of their own.
KORVANTH_GL_SUITE(Window);
TEST(Window, QueueDeliversSystemEventsAndPostedMessagesInOrder)
{
    CPlatformWindow window;
    // The literal is split because a hex escape takes every hex digit that follows: without the
    // break, the f of "fung" would become part of \xfc.
    if (!window.Create("Pr\xfc" "fung", 128, 96, false)) GTEST_SKIP() << "no display";
    WindowMessage m;
    ASSERT_TRUE(window.PeekMessage(m));
    EXPECT_EQ(m.message, WM_CREATE);
    // Titles are game text: the window system gets their UTF-8.
    SDL_Window* native = static_cast<SDL_Window*>(window.GetNativeWindow());
    EXPECT_STREQ(SDL_GetWindowTitle(native), "Pr\xc3\xbc" "fung");
    window.SetTitle("Preis 5 \x80");
    EXPECT_STREQ(SDL_GetWindowTitle(native), "Preis 5 \xe2\x82\xac");
    // Leftover focus or exposure messages would otherwise be taken for the Escape key expected
    // next.
    while (window.PeekMessage(m)) {
    } // whatever the window system said on its own (focus, exposure)

    // A key arriving through the system queue comes out with its character.
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_ESCAPE;
    key.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
    ASSERT_EQ(SDL_PushEvent(&key), 1);
    ASSERT_TRUE(window.PeekMessage(m));
    EXPECT_EQ(m.message, WM_KEYDOWN);
    EXPECT_EQ(m.wParam, VK_ESCAPE);
    ASSERT_TRUE(window.PeekMessage(m));
    EXPECT_EQ(m.message, WM_CHAR);
    EXPECT_EQ(m.wParam, 27u);

    WindowMessage posted;
    posted.message = WM_USER + 5;
    posted.wParam = 77;
    window.PostMessage(posted);
    // The same variable is changed and posted again, yet the first message must still come out as
    // WM_USER + 5: the queue keeps the values as they were when posted. WM_QUIT is delivered like
    // any other message, with PeekMessage returning true.
    posted.message = WM_QUIT;
    window.PostMessage(posted);
    ASSERT_TRUE(window.PeekMessage(m));
    EXPECT_EQ(m.message, WM_USER + 5);
    EXPECT_EQ(m.wParam, 77u);
    ASSERT_TRUE(window.PeekMessage(m));
    EXPECT_EQ(m.message, WM_QUIT);

    int w = 0, h = 0;
    window.GetClientSize(w, h);
    EXPECT_EQ(w, 128);
    EXPECT_EQ(h, 96);
    EXPECT_NE(window.GetNativeWindow(), nullptr);
    window.Destroy();
    // After Destroy the window can still be asked; it reports itself closed and has no messages.
    EXPECT_FALSE(window.IsOpen());
    EXPECT_FALSE(window.PeekMessage(m));
}

TEST(Window, WarpedCursorArrivesAsAMouseMove)
{
    CPlatformWindow window;
    if (!window.Create("Maus", 128, 96, false)) GTEST_SKIP() << "no display";
    WindowMessage m;
    while (window.PeekMessage(m)) {
    }
    window.WarpMouse(40, 30);
    bool moved = false;
    // The window system may deliver the move late, so the queue is polled for up to 100 rounds of
    // 10 ms, about a second, and the loop ends as soon as the move is seen.
    for (int tries = 0; tries < 100 && !moved; ++tries) {
        while (window.PeekMessage(m))
            if (m.message == WM_MOUSEMOVE && (m.lParam & 0xFFFF) == 40 && (m.lParam >> 16) == 30)
                moved = true;
        if (!moved)
            SDL_Delay(10);
    }
    EXPECT_TRUE(moved) << "the game's mouse follows the system cursor put back by mouse look";
    window.Destroy();
}

TEST(Window, ThePictureFillsTheWindowWithItsAspectKept)
{
    struct Row {
        const char* name;
        int pictureW, pictureH, windowW, windowH;
        PictureRect want;
    };
    // The smaller of the two scale factors decides. For 800 x 600 on 1280 x 1024 they are 1.6 and
    // about 1.71, so the picture becomes 1280 x 960 and the remaining 64 rows are split into 32
    // above and 32 below. Fractions are dropped: on the large desktop the height is 21333 and the
    // offset 1333. A picture without a size gets the whole window.
    const Row rows[] = {
        {"same size", 800, 600, 800, 600, {0, 0, 800, 600}},
        {"4:3 on a 5:4 screen: bars above and below", 800, 600, 1280, 1024, {0, 32, 1280, 960}},
        {"4:3 on a 16:9 screen: bars left and right", 800, 600, 1920, 1080, {240, 0, 1440, 1080}},
        {"a smaller screen", 1280, 1024, 800, 600, {25, 0, 750, 600}},
        {"no picture size yet", 0, 0, 640, 480, {0, 0, 640, 480}},
        {"a large desktop", 30000, 20000, 32000, 24000, {0, 1333, 32000, 21333}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const PictureRect got = FitPicture(r.pictureW, r.pictureH, r.windowW, r.windowH);
        EXPECT_EQ(got.x, r.want.x);
        EXPECT_EQ(got.y, r.want.y);
        EXPECT_EQ(got.width, r.want.width);
        EXPECT_EQ(got.height, r.want.height);
    }
}

// The mouse's window positions reach the game as positions in its picture, and the positions
// the game puts the cursor at come back unchanged.
TEST(Window, MousePositionsAreThePicturesWhereverItShows)
{
    CPlatformWindow window;
    if (!window.Create("Bild", 64, 48, false)) GTEST_SKIP() << "no display";
    // Twice the picture's height and wider: the picture is 128 x 96 at x 16.
    SDL_SetWindowSize(static_cast<SDL_Window*>(window.GetNativeWindow()), 160, 96);
    int w = 0, h = 0;
    window.GetClientSize(w, h);
    ASSERT_EQ(w, 160);
    ASSERT_EQ(h, 96);
    // With a scale of 2 and a left bar of 16, x becomes 10 * 2 + 16 = 36 and y becomes 20 * 2 =
    // 40.
    int x = 10, y = 20;
    window.PictureToWindow(x, y);
    EXPECT_EQ(x, 36);
    EXPECT_EQ(y, 40);
    x = 17, y = 95;
    window.WindowToPicture(x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 47);
    // One pixel into the bar must give -1. Plain integer division of -1 by 2 would give 0 and make
    // the bar look like the picture's first column, so the conversion has to round down.
    x = 15, y = 0; // on the bar left of the picture
    window.WindowToPicture(x, y);
    EXPECT_EQ(x, -1);
    // Going to the window and back must return each picture position unchanged, or a cursor placed
    // by the game would drift.
    for (int py = 0; py < 48; ++py)
        for (int px = 0; px < 64; ++px) {
            int wx = px, wy = py;
            window.PictureToWindow(wx, wy);
            window.WindowToPicture(wx, wy);
            ASSERT_EQ(wx, px) << py;
            ASSERT_EQ(wy, py) << px;
        }
    window.Destroy();
}

TEST(MessageBox, SuppressedBoxesAnswerWithTheFirstButton)
{
    SetMessageBoxesSuppressed(true);
    EXPECT_EQ(ShowMessageBox(nullptr, "Datei fehlt", "ERROR", MB_OK), IDOK);
    EXPECT_STREQ(GetLastMessageBoxCaption(), "ERROR");
    EXPECT_STREQ(GetLastMessageBoxText(), "Datei fehlt");
    EXPECT_EQ(ShowMessageBox(nullptr, "Beenden?", "Frage", MB_YESNO), IDYES);
    // Null text and caption are accepted, and the remembered text is then an empty string, not a
    // null pointer.
    EXPECT_EQ(ShowMessageBox(nullptr, nullptr, nullptr, MB_OKCANCEL), IDOK);
    EXPECT_STREQ(GetLastMessageBoxText(), "");
}

TEST(MessageBox, TextsReachTheDisplayAsUtf8OfWindows1252)
{
    // A suppressed box writes what it would have shown to stderr.
    struct Case {
        const char* name;
        const char* text;
        const char* caption;
        const char* printed;
    };
    const Case cases[] = {
        {"umlauts", "Gr\xfc\xdf" "e", "Fehler", "Fehler: Gr\xc3\xbc\xc3\x9f" "e\n"},
        {"euro sign in text and caption", "Preis 5 \x80", "Kasse \x80", "Kasse \xe2\x82\xac: Preis 5 \xe2\x82\xac\n"},
        {"quotes and dash", "\x84" "a\x93 \x96", "x", "x: \xe2\x80\x9e" "a\xe2\x80\x9c \xe2\x80\x93\n"},
        {"no text", nullptr, nullptr, ": \n"},
    };
    SetMessageBoxesSuppressed(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Capturing has to start before the box is shown. Fetching the text also ends the capture,
        // so each case sees its own output.
        testing::internal::CaptureStderr();
        ShowMessageBox(nullptr, c.text, c.caption, MB_OK);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.printed);
        // The box keeps the game's own bytes.
        EXPECT_STREQ(GetLastMessageBoxText(), c.text ? c.text : "");
    }
}

} // namespace
