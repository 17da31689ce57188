// Info frames: how a frame sizes and places itself from its description when it is added, its
// blinking close button, and that it leaves every click to the widgets below.
#include "hud/InfoFrame.h"

#include "hud/ToolbarButton.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr const char* kSkin = "CLIENTAREA 10 8 12 6\n";

InfoFrameDesc Desc(int32_t flags, RectRecord extent)
{
    InfoFrameDesc d;
    d.Flags = flags;
    d.Extent = extent;
    d.TextGuid = 42;
    d.TextFlags = 7;
    d.TextFont = "InfoFrame";
    d.TextColor = 0xFFFFFFFFu;
    return d;
}

// Adds the frame to a full-screen parent, as the game view takes it; its skin (when asked)
// comes from text instead of a file.
CInfoFrame* Attach(CWidget& parent, const InfoFrameDesc& desc, bool skin)
{
    auto frame = std::make_unique<CInfoFrame>(desc, nullptr);
    if (skin)
        frame->LoadSkinText(kSkin);
    return parent.Add(std::move(frame));
}

TEST(InfoFrame, FixedSizesPlaceTheFrameByItsEdgeFlags)
{
    struct Row {
        const char* name;
        int32_t flags;
        bool skin;
        GuiRect rect;
    };
    // Fixed width: the extent's whole width; fixed height: its client height; with a skin the insets (22 x 14) count
    // twice, and an edge is found before the second count.
    const Row rows[] = {
        {"plain", 0x30, false, {100, 200, 400, 300}},
        {"skin: insets twice", 0x30, true, {100, 200, 100 + 300 + 44, 200 + 86 + 28}},
        {"right edge", 0x31, false, {980, 200, 1280, 300}},
        {"right edge with skin reaches past the screen", 0x31, true, {1280 - 322, 200, 1280 + 22, 200 + 114}},
        {"left edge", 0x32, false, {0, 200, 300, 300}},
        {"origin", 0xB0, false, {0, 0, 300, 100}},
        {"centred", 0x430, false, {490, 200, 790, 300}},
        {"close button: 60 more", 0x230, false, {100, 200, 400, 360}},
    };
    for (const Row& row : rows) {
        CWidget parent(GuiRect{0, 0, 1280, 1024}, 1);
        CInfoFrame* frame = Attach(parent, Desc(row.flags, RectRecord{100, 200, 400, 300}), row.skin);
        EXPECT_EQ(frame->GetRect(), row.rect) << row.name;
        EXPECT_EQ(frame->GetCloseButton() != nullptr, (row.flags & 0x200) != 0) << row.name;
    }
}

TEST(InfoFrame, APortraitAreaWidensTheFrameAndSetsItsLeastHeight)
{
    CWidget parent(GuiRect{0, 0, 1280, 1024}, 1);
    InfoFrameDesc d = Desc(0x34, RectRecord{0, 0, 300, 50});
    d.unsavedFrame[0] = 80;
    d.unsavedFrame[1] = 120;
    CInfoFrame* frame = Attach(parent, d, false);
    // The fixed width holds the portrait; the height grows to the portrait's.
    EXPECT_EQ(frame->GetRect(), (GuiRect{0, 0, 300, 120}));
}

TEST(InfoFrame, TheCloseButtonBlinksFromTheStartAndNamesTheText)
{
    CWidget parent(GuiRect{0, 0, 1280, 1024}, 1);
    CInfoFrame* frame = Attach(parent, Desc(0x230, RectRecord{100, 200, 400, 300}), false);
    CToolbarButton* button = frame->GetCloseButton();
    ASSERT_NE(button, nullptr);
    EXPECT_NE(button->GetBlinkTime(), 0);
    EXPECT_EQ(button->GetDef()->buttonMsg, CInfoFrame::CLOSE_MESSAGE);
    EXPECT_EQ(button->GetDef()->flags, 0x19000000u | 42u);
    EXPECT_EQ(button->GetRect(), (GuiRect{120, 100, 180, 160}));
}

TEST(InfoFrame, ClicksReachTheWidgetsBelow)
{
    CWidget parent(GuiRect{0, 0, 1280, 1024}, 1);
    CInfoFrame* frame = Attach(parent, Desc(0x30, RectRecord{100, 200, 400, 300}), false);
    const GuiPoint inside{150, 250};
    EXPECT_FALSE(frame->OnLClick(inside));
    EXPECT_FALSE(frame->OnRClick(inside));
    EXPECT_FALSE(frame->OnLButtonDown(inside));
    EXPECT_FALSE(frame->OnMouseMove(inside));
    EXPECT_FALSE(frame->OnKey(nullptr, u'x'));
}

}  // namespace
