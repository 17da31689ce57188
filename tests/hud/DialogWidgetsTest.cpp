// The dialogue's widgets: the fading label, the monologue box's slide and message routing,
// and the scene element's configuration, slots and fades.
#include "hud/CinemascopeElement.h"
#include "hud/GuiIconTable.h"
#include "hud/HudLabel.h"
#include "hud/MonologueBox.h"

#include "gui/GuiClock.h"
#include "gui/TextManager.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Gives the widgets a clock that moves only when a test moves it. The tick source reads the member
// now, so a test adds milliseconds to now and the next draw sees exactly that much time gone by.
// Nothing here waits for real time.
class DialogWidgets : public ::testing::Test {
protected:
    // The lambda captures this and reads now at each call, so a later change of now needs no new
    // call of SetGuiTickSource.
    void SetUp() override { SetGuiTickSource([this] { return now; }); }
    // The installed source points into this fixture, which dies after the test. Left in place, it
    // would read a destroyed member.
    void TearDown() override { SetGuiTickSource(nullptr); }
    // One frame of a label `ms` after the previous one.
    void Frame(CHudLabel& label, uint32_t ms)
    {
        // The clock has to move before the draw, because the draw is what takes the elapsed time
        // off the label's fade.
        now += ms;
        label.DrawContent(label.GetScreenRect());
    }

    uint32_t now = 5000;
};

// The fade time runs down from 1000 to 0. The old text uses up 1000 to 500 and the new one 500 to
// 0, so at 500 both are invisible. At 750 the old alpha is 250 * 255 / 500 = 127, rounded down. A
// value above the range, such as 1200, is held at 255.
TEST_F(DialogWidgets, TheOldTextFadesOutInTheFirstHalfAndTheNewOneInInTheSecond)
{
    struct Row {
        int32_t fadeTime;
        uint32_t oldAlpha, newAlpha;
    };
    const Row rows[] = {{1000, 255, 0}, {750, 127, 0}, {500, 0, 0}, {250, 0, 127}, {0, 0, 255}, {1200, 255, 0}};
    for (const Row& row : rows) {
        EXPECT_EQ(CHudLabel::OldTextAlpha(row.fadeTime), row.oldAlpha) << row.fadeTime;
        EXPECT_EQ(CHudLabel::NewTextAlpha(row.fadeTime), row.newAlpha) << row.fadeTime;
    }
}

// At 700 the change to 11 is still in its first half. The text that was on its way in becomes the
// old one, and the fade starts over at 1000 with 11 fully opaque.
TEST_F(DialogWidgets, ASecondTextWithinTheFirstHalfRestartsTheChange)
{
    CHudLabel label(GuiRect{0, 0, 400, 100}, "", 1);
    label.SetFadingText(11);
    Frame(label, 300);
    EXPECT_EQ(label.GetFadeTime(), 700);
    label.SetFadingText(12);
    EXPECT_EQ(label.GetOldFadeText(), 11);
    EXPECT_EQ(label.GetFadeText(), 12);
    EXPECT_EQ(label.GetFadeTime(), 1000);
    EXPECT_EQ(CHudLabel::OldTextAlpha(label.GetFadeTime()), 255u);
    // Past the first half the old text is gone.
    Frame(label, 600);
    // The frame before left the fade time at 400, already in the second half. After this one the
    // label must have let go of text 11 and keep only 12.
    Frame(label, 16);
    EXPECT_EQ(label.GetOldFadeText(), 0);
    EXPECT_EQ(label.GetFadeText(), 12);
}

// Unlike a change between two texts, a change to text 0 is a fade-out that a new text may still
// enter. After 200 ms the fade time is 800; text 13 becomes the new text, while the time and the
// old text 11 stay as they are.
TEST_F(DialogWidgets, ATextDuringAFadeOutJoinsItWithoutRestarting)
{
    CHudLabel label(GuiRect{0, 0, 400, 100}, "", 1);
    label.SetFadingText(11);
    // 1200 ms is more than the whole fade, and the fade time stops at 0 instead of going negative.
    Frame(label, 1200);
    ASSERT_EQ(label.GetFadeTime(), 0);
    label.SetFadingText(0);
    EXPECT_EQ(label.GetOldFadeText(), 11);
    Frame(label, 200);
    label.SetFadingText(13);
    EXPECT_EQ(label.GetFadeTime(), 800);
    EXPECT_EQ(label.GetOldFadeText(), 11);
    EXPECT_EQ(label.GetFadeText(), 13);
}

// The way from 1024 to 854 is 170 pixels. After 250 ms only 24 are covered, where an even motion
// would have 42, and after 500 ms it is 84 in either direction. Times past one second stay on the
// target, and equal ends give no motion.
TEST_F(DialogWidgets, TheFrameEasesToItsTargetWithinOneSecond)
{
    struct Row {
        int32_t from, to;
        uint32_t t;
        int32_t top;
    };
    const Row rows[] = {
        {1024, 854, 0, 1024}, {1024, 854, 500, 940}, {1024, 854, 250, 1024 - 24}, {1024, 854, 999, 854},
        {1024, 854, 5000, 854}, {854, 1024, 500, 938}, {854, 1024, 1000, 1024}, {900, 900, 300, 900},
    };
    for (const Row& row : rows)
        EXPECT_EQ(CMonologueBox::SlideTop(row.from, row.to, row.t), row.top) << row.from << "->" << row.to << " " << row.t;
}

// No icon table and no text are given. The first draw sets the target to 1024, the bottom of the
// box, and a second later the label's top has arrived there.
TEST_F(DialogWidgets, WithoutTextTheFrameSlidesBelowTheScreen)
{
    CMonologueBox box(GuiRect{0, 0, 1280, 1024}, nullptr, nullptr);
    box.DrawContent(box.GetScreenRect());
    EXPECT_EQ(box.GetSlideTarget(), 1024);
    now += 1000;
    box.DrawContent(box.GetScreenRect());
    EXPECT_EQ(box.GetLabel()->GetRect().top, 1024);
}

TEST_F(DialogWidgets, TheEmptyFrameStaysBelowTheScreenFromTheFirstFrameOn)
{
    CGuiIconTable icons;
    // The slot's four numbers are left, top, right and bottom: the top is 880 and the width 1040 -
    // 240 = 800. A label that began at its slot would be seen at 880 in the loop below.
    icons.LoadSlotsText("SLOT 100504 240 880 1040 1014\n");
    ASSERT_EQ(icons.GetSlotRect(CMonologueBox::LABEL_SLOT).top, 880);
    CMonologueBox box(GuiRect{0, 0, 1280, 1024}, &icons, nullptr);
    for (uint32_t t : {0u, 16u, 250u, 500u, 1000u}) {
        SCOPED_TRACE(t);
        // The steps add up, so the draws happen 0, 16, 266, 766 and 1766 ms after the start. That
        // covers the time a slide would take and the time after it.
        now += t;
        box.DrawContent(box.GetScreenRect());
        EXPECT_EQ(box.GetLabel()->GetRect().top, 1024) << "never over the toolbar";
        EXPECT_EQ(box.GetLabel()->GetRect().Width(), 800) << "the slot's width, for the next text";
    }
}

// Message 32 shows a text in the slot given by its second number, and 33 hides that slot. Slots 0
// and 1 share the one label, so hiding slot 1 fades out the text that came through slot 0. Slot 2
// is kept as a text slot of the scene and leaves the label alone.
TEST_F(DialogWidgets, DialogueSlotsGoToTheLabelAndEverythingElseToTheScene)
{
    CMonologueBox box(GuiRect{0, 0, 1280, 1024}, nullptr, nullptr);
    int32_t show0[] = {32, 0, 77, -1, 0, 0};
    EXPECT_TRUE(box.OnMessage(show0));
    EXPECT_EQ(box.GetLabel()->GetFadeText(), 77);
    // The label took the text, so the scene's own slot 0 must stay empty, or the line would be
    // held twice.
    EXPECT_EQ(box.GetTextSlot(0).flags, 0);
    int32_t show2[] = {32, 2, 78, -1, 0, 0};
    EXPECT_TRUE(box.OnMessage(show2));
    EXPECT_EQ(box.GetLabel()->GetFadeText(), 77);
    EXPECT_EQ(box.GetTextSlot(2).text, 78);
    int32_t hide1[] = {33, 1, 0, 0, 0, 0};
    EXPECT_TRUE(box.OnMessage(hide1));
    EXPECT_EQ(box.GetLabel()->GetFadeText(), 0);
    EXPECT_EQ(box.GetLabel()->GetOldFadeText(), 77);
    int32_t other[] = {28, 1, 0, 0, 0, 0};
    EXPECT_FALSE(box.OnMessage(other));
}

// At each draw the box asks its listeners with block 294. The answer 0 sets the margin to 0 and
// another value sets it to 250. The sequence 0, 1, 0 shows that the answer is asked for anew and
// not remembered.
TEST_F(DialogWidgets, TheBuildMenuMovesTheLeftInfoTextsAside)
{
    struct Answer : CMessageReceiver {
        int value = 0;
        int OnMessage(int32_t* block) override { return block[0] == 294 ? value : -1; }
    };
    CMonologueBox box(GuiRect{0, 0, 1280, 1024}, nullptr, nullptr);
    // No listener counts as an answer (-1).
    box.DrawContent(box.GetScreenRect());
    EXPECT_EQ(box.m_InfoTextMargin, 250);
    Answer answer;
    box.AddListener(&answer);
    for (int value : {0, 1, 0}) {
        answer.value = value;
        box.DrawContent(box.GetScreenRect());
        EXPECT_EQ(box.m_InfoTextMargin, value ? 250 : 0);
    }
}

// Adds a scene element without any configuration. The derived SetUp has to run the base one first,
// since the first Render already reads the test's clock.
class Scene : public DialogWidgets {
protected:
    void Render(uint32_t ms)
    {
        now += ms;
        scene.Render();
    }
    void SetUp() override
    {
        DialogWidgets::SetUp();
        scene.ClearConfig();
        // Starts the scene's clock on the test's.
        scene.Render();
    }
    CCinemascopeElement scene{nullptr, nullptr, 0};
};

// A block begins with the values of the one before, so area 3 sets only its text position and
// keeps the font and the portrait size of area 0. Keywords are case-sensitive, so "barsize 7"
// changes nothing. A closing line with more words on it does not close the block, so area 4 is not
// stored and two areas remain.
TEST_F(Scene, ConfigurationBlocksKeepWhatTheyOmit)
{
    scene.ParseConfig("BARSIZE 90\n"
                      "  DIALOGAREA 0\n"
                      "PORTRAITPOS 10 900\nPORTRAITSIZE 80 80\nTEXTPOS 100 910\nTEXTSIZE 1000 90\n"
                      "TEXTFONT DialogText\nTEXTCOLOR FF00FF00\n/DIALOGAREA\n"
                      "DIALOGAREA 3\nTEXTPOS 5 6\n/DIALOGAREA\n"
                      "barsize 7\nDIALOGAREA 4\n/DIALOGAREA trailing\n");
    EXPECT_EQ(scene.GetBarSize(), 90);
    const auto& areas = scene.GetDialogAreas();
    ASSERT_EQ(areas.size(), 2u);
    EXPECT_EQ(areas.at(0).font, "DialogText");
    EXPECT_EQ(areas.at(0).colour, 0xFF00FF00u);
    EXPECT_EQ(areas.at(3).font, "DialogText");
    EXPECT_EQ(areas.at(3).textX, 5);
    EXPECT_EQ(areas.at(3).portraitWidth, 80);
}

// Any non-zero value in message 27, even -1, switches the bars on at the configured height at
// once, and 0 switches them off. The value is not a height. Messages 28, 29 and 34 are refused
// with false.
TEST_F(Scene, BarsAreExactlyTheirSizeAndEmptyThePortraits)
{
    scene.ParseConfig("BARSIZE 120\n");
    int32_t portrait[] = {30, 0, 1, -1, 2, -1};
    scene.PreHandleMessage(portrait);
    EXPECT_EQ(scene.GetPortraitSlot(0).flags, 3);
    for (int32_t p1 : {5, -1, 1}) {
        int32_t on[] = {27, p1, 0, 0, 0, 0};
        EXPECT_TRUE(scene.PreHandleMessage(on));
        EXPECT_EQ(scene.GetBarHeight(), 120) << p1;
        EXPECT_EQ(scene.GetPortraitSlot(0).flags, 0);
    }
    int32_t off[] = {27, 0, 0, 0, 0, 0};
    scene.PreHandleMessage(off);
    EXPECT_EQ(scene.GetBarHeight(), 0);
    for (int32_t id : {28, 29, 34}) {
        int32_t block[] = {id, 1, 0, 0, 0, 0};
        EXPECT_FALSE(scene.PreHandleMessage(block)) << id;
    }
}

// Portrait slot 4 and text slot 6 lie just past the end, and -1 lies before the start. The blocks
// still count as handled, but no slot may be written.
TEST_F(Scene, SlotsOutsideTheirRangeAreIgnored)
{
    int32_t blocks[][6] = {{30, 4, 1, -1, 1, -1}, {30, -1, 1, -1, 1, -1}, {32, 6, 9, -1, 0, 0}, {32, -1, 9, -1, 0, 0}};
    for (auto& block : blocks)
        EXPECT_TRUE(scene.PreHandleMessage(block));
    for (int i = 0; i < CCinemascopeElement::PORTRAIT_SLOTS; ++i)
        EXPECT_EQ(scene.GetPortraitSlot(i).flags, 0);
    for (int i = 0; i < CCinemascopeElement::TEXT_SLOTS; ++i)
        EXPECT_EQ(scene.GetTextSlot(i).flags, 0);
}

// The flags go from 3 while fading in to 1 when fully shown, then 5 while fading out and 0 when
// empty. After 250 of 500 ms the alpha is 127.
TEST_F(Scene, FadesClampTheirAlphaAndEndAfterHalfASecond)
{
    int32_t show[] = {32, 2, 9, -1, 0, 0};
    scene.PreHandleMessage(show);
    Render(250);
    EXPECT_EQ(scene.GetTextSlot(2).colour >> 24, 127u);
    EXPECT_EQ(scene.GetTextSlot(2).flags, 3);
    // A long frame reaches full alpha at once.
    Render(600);
    EXPECT_EQ(scene.GetTextSlot(2).colour >> 24, 255u);
    EXPECT_EQ(scene.GetTextSlot(2).flags, 1);
    int32_t hide[] = {33, 2, 0, 0, 0, 0};
    scene.PreHandleMessage(hide);
    EXPECT_EQ(scene.GetTextSlot(2).flags, 5);
    Render(500);
    EXPECT_EQ(scene.GetTextSlot(2).flags, 0);
}

// The slot has no text to fade, yet it goes through the full 500 ms: after 300 ms it is still
// marked, after 600 ms it is empty.
TEST_F(Scene, HidingANeverShownTextStartsAFadeThatLeavesItEmpty)
{
    int32_t hide[] = {33, 4, 0, 0, 0, 0};
    scene.PreHandleMessage(hide);
    EXPECT_EQ(scene.GetTextSlot(4).flags, CCinemascopeElement::SLOT_REMOVE);
    Render(300);
    EXPECT_EQ(scene.GetTextSlot(4).flags, CCinemascopeElement::SLOT_REMOVE);
    Render(300);
    EXPECT_EQ(scene.GetTextSlot(4).flags, 0);
}

// An empty portrait slot gets flags 5, just like one that was shown, and its alpha falls to 127
// halfway through.
TEST_F(Scene, HidingAnEmptyPortraitFadesItsLastPicturesOutWhileTheBarsAreOn)
{
    scene.ParseConfig("BARSIZE 100\n");
    int32_t on[] = {27, 1, 0, 0, 0, 0};
    scene.PreHandleMessage(on);
    int32_t hide[] = {31, 2, 0, 0, 0, 0};
    scene.PreHandleMessage(hide);
    EXPECT_EQ(scene.GetPortraitSlot(2).flags, 5);
    Render(250);
    EXPECT_EQ(scene.GetPortraitSlot(2).portraitColour >> 24, 127u);
    Render(250);
    EXPECT_EQ(scene.GetPortraitSlot(2).flags, 0);
    // With the bars off nothing of a portrait moves.
    int32_t off[] = {27, 0, 0, 0, 0, 0};
    scene.PreHandleMessage(off);
    int32_t show[] = {30, 1, 1, -1, 1, -1};
    scene.PreHandleMessage(show);
    Render(400);
    // The 400 ms did not count, so the whole 500 ms fade is still to come once the bars are on.
    EXPECT_EQ(scene.GetPortraitSlot(1).remaining, 500);
}

// With no dialogue area the portrait is a square of the bar size in the corner. Once an area
// exists, its place wins: 20 + 100 = 120 and 900 + 100 = 1000.
TEST_F(Scene, PortraitsShareTheAreasPlaceElseASquareOfTheBarSize)
{
    scene.ParseConfig("BARSIZE 64\n");
    EXPECT_EQ(scene.GetPortraitRect(), (GuiRect{0, 0, 64, 64}));
    scene.ParseConfig("DIALOGAREA 0\nPORTRAITPOS 20 900\nPORTRAITSIZE 100 100\n/DIALOGAREA\n");
    // Design units scaled to the screen (1280 x 1024 without a device).
    EXPECT_EQ(scene.GetPortraitRect(), (GuiRect{20, 900, 120, 1000}));
}

}  // namespace
