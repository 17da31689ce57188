// Menu frames slide in and out on the GUI clock and report the end; the credits label scrolls
// with the music and announces background changes; the menu background animation's file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GuiTestSupport.h"
#include "gui/FontResource.h"
#include "gui/GuiDesktop.h"
#include "gui/GuiSound.h"
#include "gui/MenuAnimation.h"
#include "gui/MenuFrame.h"
#include "gui/MenuLabel.h"
#include "gui/MenuSlider.h"
#include "support/ScratchFolder.h"

namespace {


// The frame starts where it slides out to, at y = -800, is 300 high and comes to rest at y = 100
// after 1000 ms.
MenuFrameDesc SlidingFrame()
{
    MenuFrameDesc d;
    d.dialogName = d.controlName = "start";
    d.flags = MenuFrameDesc::MENUFRAME_MOVE | MenuFrameDesc::MENUFRAME_NOFRAME;
    d.extent = GuiRect{0, -800, 400, -500};
    d.targetIn = GuiPoint{0, 100};
    d.targetOut = GuiPoint{0, -800};
    d.duration = 1000;
    return d;
}

TEST(MenuFrame, SlideInAndOutFollowTheirCurves)
{
    guitest::DeviceScope scope;
    guitest::Listener listener;
    CGuiDesktop root(nullptr, 1280, 1024, true);
    root.AddListener(&listener);
    auto* frame = root.Add(std::make_unique<CMenuFrame>(SlidingFrame()));
    struct Step {
        uint32_t at; // ms since the start
        int y;
    };
    // Step times count from the start of the transition. The frame moves only when the desktop
    // renders, so each step sets the clock and then draws.
    auto run = [&](int32_t kind, const std::vector<Step>& steps) {
        const uint32_t start = scope.now;
        frame->BeginTransition(kind);
        for (const Step& s : steps) {
            scope.now = start + s.at;
            root.Render(GuiRect{0, 0, 1280, 1024});
            EXPECT_EQ(frame->GetRect().top, s.y) << "at " << s.at << " ms";
            // A slide shifts the frame and must never stretch it.
            EXPECT_EQ(frame->GetRect().Height(), 300);
        }
    };
    // The way in is no straight line: the frame reaches 100 at 250 ms, overshoots to 156, returns
    // to 100 at 750 ms and dips to 93 before it settles.
    run(CMenuFrame::TRANSITION_IN, {{16, -116}, {250, 100}, {500, 156}, {750, 100}, {900, 93}});
    EXPECT_TRUE(listener.Blocks(GUIMSG_FRAME_DONE).empty());
    EXPECT_TRUE(frame->IsMoving());
    // Now 1100 ms after the start, past the duration of 1000: the frame is put exactly on its
    // target, and the end is reported once.
    scope.now += 200;
    root.Render(GuiRect{0, 0, 1280, 1024});
    EXPECT_EQ(frame->GetRect().top, 100);
    EXPECT_FALSE(frame->IsMoving());
    ASSERT_EQ(listener.Blocks(GUIMSG_FRAME_DONE).size(), 1u);
    // The message carries the key of the frame, so a listener can tell which one has arrived.
    EXPECT_EQ(listener.Blocks(GUIMSG_FRAME_DONE)[0].params, std::vector<int32_t>{frame->GetRefKey()});
    // The last step falls exactly on the duration, and that is enough to end the slide and send
    // the second report.
    run(CMenuFrame::TRANSITION_OUT, {{500, 156}, {750, 100}, {900, -489}, {1000, -800}});
    EXPECT_EQ(listener.Blocks(GUIMSG_FRAME_DONE).size(), 2u);
}

// Without MENUFRAME_MOVE both reports arrive from BeginTransition itself, with no render in
// between, and the frame stays where its extent put it.
TEST(MenuFrame, WithoutMoveTheTransitionEndsAtOnce)
{
    guitest::DeviceScope scope;
    guitest::Listener listener;
    CGuiDesktop root(nullptr, 1280, 1024, true);
    root.AddListener(&listener);
    MenuFrameDesc d = SlidingFrame();
    d.flags = MenuFrameDesc::MENUFRAME_NOFRAME | MenuFrameDesc::MENUFRAME_BACKGROUND;
    auto* frame = root.Add(std::make_unique<CMenuFrame>(d));
    frame->BeginTransition(CMenuFrame::TRANSITION_IN);
    frame->BeginTransition(CMenuFrame::TRANSITION_OUT);
    EXPECT_EQ(listener.Blocks(GUIMSG_FRAME_DONE).size(), 2u);
    EXPECT_EQ(frame->GetRect().top, -800);
    // Another kind with MOVE starts nothing and reports nothing.
    d.flags = MenuFrameDesc::MENUFRAME_MOVE | MenuFrameDesc::MENUFRAME_NOFRAME;
    auto* moving = root.Add(std::make_unique<CMenuFrame>(d));
    moving->BeginTransition(0x30000);
    EXPECT_FALSE(moving->IsMoving());
    EXPECT_EQ(listener.Blocks(GUIMSG_FRAME_DONE).size(), 2u);
}

TEST(MenuFrame, AttachingStartsTheMusicThroughTheDesktop)
{
    guitest::DeviceScope scope;
    struct Sound : CGuiSound {
        int PlayMusicStream(const std::string& file, uint32_t, int, bool loop) override
        {
            played.push_back(file + (loop ? " loop" : " once"));
            return 3;
        }
        std::vector<std::string> played;
    } sound;
    // Set before the frame is added, because adding it is what starts the music.
    SetGuiSound(&sound);
    CGuiDesktop root(nullptr, 1280, 1024, true);
    MenuFrameDesc d = SlidingFrame();
    d.flags = MenuFrameDesc::MENUFRAME_NOFRAME | MenuFrameDesc::MENUFRAME_MUSIC | MenuFrameDesc::MENUFRAME_DONOTLOOPMUSIC;
    d.musicFile = "data/music/titel.ogg";
    root.Add(std::make_unique<CMenuFrame>(d));
    // The global pointer must not outlast the local object it points to.
    SetGuiSound(nullptr);
    // "once" shows that MENUFRAME_DONOTLOOPMUSIC reached the player as loop = false.
    EXPECT_EQ(sound.played, std::vector<std::string>{"data/music/titel.ogg once"});
    EXPECT_EQ(root.GetMusicFile(), "data/music/titel.ogg");
}

class Credits : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A Font line opens an entry and the lines after it fill that entry in, so their order
        // matters.
        for (const char* line : {"Font Credits", "FontSize 20", "FontName Arial", "Font MenuButton", "FontName Arial"})
            TextManager().ParseLocalisationLine(line);
        root.AddListener(&listener);
        listener.onBlock = nullptr;
    }
    // Background names announced to the desktop, as "in A" / "out A".
    std::vector<std::string> Announcements()
    {
        std::vector<std::string> out;
        for (const auto& [id, name] : seen)
            out.push_back(std::string(id == GUIMSG_BACKGROUND_IN ? "in " : "out ") + name);
        return out;
    }
    guitest::DeviceScope scope;
    ScratchFolder folder{"gui_credits"};
    guitest::Listener listener;
    // The desktop hears the announcements; a child before the label records them.
    struct Recorder : CWidget {
        explicit Recorder(std::vector<std::pair<int32_t, std::string>>& s) : CWidget(GuiRect{0, 0, 1, 1}, 1), seen(s) {}
        // Returning false lets the message travel on, so recording does not change who else
        // receives it.
        bool OnMessage(int32_t* block) override
        {
            if (block[0] == GUIMSG_BACKGROUND_IN || block[0] == GUIMSG_BACKGROUND_OUT) {
                // The block carries only a key; the name behind it is looked up and copied while
                // the message is being handled.
                const auto* name = CGuiRef::FindAs<std::string>(block[3], GuiRefKind::Text);
                seen.emplace_back(block[0], name ? *name : "?");
            }
            if (block[0] == GUIMSG_ESCAPE)
                ++escapes;
            return false;
        }
        std::vector<std::pair<int32_t, std::string>>& seen;
        int escapes = 0;
    };
    std::vector<std::pair<int32_t, std::string>> seen;
    // Declared last and so destroyed first: the recorder inside it refers to seen, and the
    // listener must still exist as well.
    CGuiDesktop root{nullptr, 1280, 1024, true};
};

TEST_F(Credits, ScrollWithTheMusicAndChangeBackgrounds)
{
    std::string text = "[CHANGEBACKGROUND A]\n";
    for (int i = 0; i < 30; ++i)
        text += "Zeile " + std::to_string(i) + "\n";
    text += "[CHANGEBACKGROUND B]\nEnde\n";
    ASSERT_TRUE(folder.Write("credits.txt", text));
    // Added before the label, since the label announces background A as soon as it is attached.
    auto* recorder = root.Add(std::make_unique<Recorder>(seen));
    MenuLabelDesc d;
    d.flags = MenuLabelDesc::MENULABEL_CREDITS;
    d.extent = GuiRect{0, 0, 1280, 1024};
    d.creditsFile = folder.File("credits.txt");
    auto* label = root.Add(std::make_unique<CMenuLabel>(d));
    const int height = label->GetCreditsLayout().m_Height;
    ASSERT_GT(height, 0);
    EXPECT_EQ(Announcements(), std::vector<std::string>{"in A"});
    // No music: the text takes 120 s to scroll by its whole height.
    EXPECT_DOUBLE_EQ(label->GetScrollSpeed(), double(height) / 120000.0);
    // The last piece of the layout marks where background B is due; its position divided by the
    // speed gives the time.
    const double bAt = double(label->GetCreditsLayout().m_Pieces.back()->m_Y);
    uint32_t start = scope.now;
    // Drawn 50 ms before that moment and then 50 ms after it, a margin that also absorbs the
    // fraction lost in the cast.
    scope.now = start + uint32_t(bAt / label->GetScrollSpeed()) - 50;
    root.Render(GuiRect{0, 0, 1280, 1024});
    EXPECT_EQ(Announcements().size(), 1u);
    scope.now += 100;
    root.Render(GuiRect{0, 0, 1280, 1024});
    EXPECT_EQ(Announcements(), (std::vector<std::string>{"in A", "out A", "in B"}));
    // Past the whole height the page closes as if ESCAPE was pressed, once.
    scope.now = start + 121000;
    root.Render(GuiRect{0, 0, 1280, 1024});
    scope.now += 1000;
    root.Render(GuiRect{0, 0, 1280, 1024});
    // The second render past the end must not send ESCAPE again.
    EXPECT_EQ(recorder->escapes, 1);
}

TEST_F(Credits, MissingFileIsLoggedAndShowsNothing)
{
    MenuLabelDesc d;
    d.flags = MenuLabelDesc::MENULABEL_CREDITS;
    d.extent = GuiRect{0, 0, 1280, 1024};
    d.creditsFile = "data/gibt_es_nicht.txt";
    auto* label = root.Add(std::make_unique<CMenuLabel>(d));
    EXPECT_TRUE(label->GetCreditsLayout().m_Pieces.empty());
    // Far longer than a full run of 120 s, yet with no pieces the offset stays at exactly 0.
    scope.now += 500000;
    root.Render(GuiRect{0, 0, 1280, 1024});
    EXPECT_EQ(label->GetScrollOffset(), 0.0);
}

TEST_F(Credits, AutoScrollLabelGetsAScrollBarOfItsLineCount)
{
    listener.onQuery = [](CControlQuery& q) {
        if (q.GetRequest() == CQ_TEXT) {
            // Nine [CR] marks separate ten lines, which is the resolution expected of the scroll
            // bar.
            q.SetPointer("text", u"1[CR]2[CR]3[CR]4[CR]5[CR]6[CR]7[CR]8[CR]9[CR]10");
            return 1;
        }
        return -1;
    };
    MenuLabelDesc d;
    d.flags = MenuLabelDesc::MENULABEL_AUTOHSCROLL;
    d.dialogName = "quest";
    d.controlName = "text";
    d.extent = GuiRect{100, 100, 600, 200};
    auto* label = root.Add(std::make_unique<CMenuLabel>(d));
    ASSERT_EQ(label->GetChildCount(), 1);
    auto* bar = static_cast<CMenuSlider*>(label->GetChild(0));
    EXPECT_EQ(bar->GetResolution(), 10);
    // A message block by hand: the id, one parameter, and the line to scroll to.
    int32_t scroll[3] = {GUIMSG_SCROLL_TO, 1, 3};
    EXPECT_TRUE(label->OnMessage(scroll));
    EXPECT_EQ(label->GetView().top, 3 * TextManager().GetFont("MenuButton")->GetTextExtentW(u"O").y);
    listener.onQuery = nullptr;
}

TEST(MenuAnimation, LayersFromTheFile)
{
    guitest::DeviceScope scope;
    CMenuAnimation animation;
    // A tag opens a block and "}" closes it. "LEVEL 5" stands between two blocks and belongs to
    // neither; numbers may be decimal or hexadecimal.
    animation.Parse({"; comment", "[LAYER] ; a comment after the tag", "LEVEL 0x10", "FILENAME \"a;b.tga\"",
                     "SCROLLSPEED 0.1", "COLOR 128 255 255 255", "}", "LEVEL 5", "[LAYER]", "COLOR 255 0x10 0 0",
                     "}", "[LAYER]", "COLOR 1 2 3 4"});
    const auto& layers = animation.GetLayers();
    ASSERT_EQ(layers.size(), 2u); // the last block never closes
    EXPECT_EQ(layers[0].level, 16);
    EXPECT_EQ(layers[0].file, "a;b.tga"); // ";" inside a block is text
    // The order is alpha, red, green, blue: 128 becomes the leading 0x80.
    EXPECT_EQ(layers[0].colour, 0x80FFFFFFu);
    EXPECT_EQ(layers[1].colour, 0xFF100000u);
    EXPECT_EQ(layers[1].file, "");
    animation.Draw(GuiRect{0, 0, 640, 480}, 500.0f);
    // The speed counts per second and the step is in milliseconds: 0.1 * 500 / 1000 = 0.05.
    EXPECT_FLOAT_EQ(animation.GetLayers()[0].scrollPosition, 0.05f);
}

TEST(GuiDesktop, MenuBackgroundOnlyOnTheMenuScreen)
{
    guitest::DeviceScope scope;
    bool menu = true;
    CGuiDesktop root(nullptr, 1280, 1024, true);
    // The query captures the flag by reference, so changing menu below takes effect at the next
    // render.
    root.SetHostQueries([&] { return menu; }, [] { return true; });
    root.Render(GuiRect{0, 0, 1280, 1024});
    EXPECT_NE(root.GetMenuAnimation(), nullptr); // made on the first menu frame
    menu = false;
    root.Render(GuiRect{0, 0, 1280, 1024});
    EXPECT_EQ(root.GetMenuAnimation(), nullptr); // and gone once a game is loaded
}

}  // namespace
