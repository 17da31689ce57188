// The window's message queue and the message box fallback.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstring>

#include "platform/MessageBox.h"
#include "platform/Window.h"

namespace {

TEST(Window, QueueDeliversSystemEventsAndPostedMessagesInOrder)
{
    CPlatformWindow window;
    if (!window.Create("Pr\xfc" "fung", 128, 96, false)) GTEST_SKIP() << "no display";
    WindowMessage m;
    ASSERT_TRUE(window.PeekMessage(m));
    EXPECT_EQ(m.message, WM_CREATE);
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
    EXPECT_FALSE(window.IsOpen());
    EXPECT_FALSE(window.PeekMessage(m));
}

TEST(MessageBox, SuppressedBoxesAnswerWithTheFirstButton)
{
    SetMessageBoxesSuppressed(true);
    EXPECT_EQ(ShowMessageBox(nullptr, "Datei fehlt", "ERROR", MB_OK), IDOK);
    EXPECT_STREQ(GetLastMessageBoxCaption(), "ERROR");
    EXPECT_STREQ(GetLastMessageBoxText(), "Datei fehlt");
    EXPECT_EQ(ShowMessageBox(nullptr, "Beenden?", "Frage", MB_YESNO), IDYES);
    EXPECT_EQ(ShowMessageBox(nullptr, nullptr, nullptr, MB_OKCANCEL), IDOK);
    EXPECT_STREQ(GetLastMessageBoxText(), "");
}

TEST(MessageBox, Latin1TextsBecomeUtf8)
{
    char out[16];
    Latin1ToUtf8("Gr\xfc\xdf" "e", out, sizeof out);
    EXPECT_STREQ(out, "Gr\xc3\xbc\xc3\x9f" "e");
    // A character that would not fit whole is left out, never cut in half.
    char tiny[4];
    Latin1ToUtf8("ab\xe4", tiny, sizeof tiny);
    EXPECT_STREQ(tiny, "ab");
    Latin1ToUtf8(nullptr, out, sizeof out);
    EXPECT_STREQ(out, "");
}

} // namespace
