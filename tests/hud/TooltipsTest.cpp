// Tooltips: the kind of tooltip a button's flags ask for, the lines it lays out, where it
// stands, and how it stays 150 ms after the pointer left its button.
#include "hud/Tooltips.h"

#include "gui/GuiClock.h"
#include "gui/TextManager.h"
#include "objects/ObjectTestWorld.h"
#include "support/ScratchFolder.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Gives the text the byte form that ParseTextTable is handed here: a two-byte order mark, then
// each 16-bit unit with its low byte first.
std::vector<uint8_t> TooltipTextBytes(const std::u16string& text)
{
    // FF FE marks little-endian UTF-16 and so has to agree with the byte order of the loop below.
    std::vector<uint8_t> out{0xFF, 0xFE};
    for (char16_t c : text) {
        // Low byte before high byte: 'B' (0x0042) goes out as 42 00.
        out.push_back(uint8_t(c & 0xFF));
        out.push_back(uint8_t(c >> 8));
    }
    return out;
}

// The kind sits in the top byte of the flags, so 0x1A becomes 0x1A000000 and the lower 24 bits
// stay zero.
uint32_t KindFlags(uint32_t kindByte) { return kindByte << 24; }

class TooltipTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.ready);
        // The clock reads the fixture's own counter, so a test moves time by adding to now and
        // nothing waits for real time.
        SetGuiTickSource([this] { return now; });
        TextManager().Clear();
        // The second id is the first plus 200000 (700 and 200700); the enhanced tooltip test
        // relies on this pair for its extra line.
        const std::vector<uint8_t> table = TooltipTextBytes(u"700=Barracks\r\n200700=Trains soldiers\r\n");
        ASSERT_TRUE(TextManager().ParseTextTable(table.data(), table.size(), "tooltips.txt"));
    }
    void TearDown() override
    {
        // The tick source holds a pointer to this fixture, so it has to go before the fixture is
        // destroyed.
        SetGuiTickSource(nullptr);
        TextManager().Clear();
    }
    // Draws one frame of the window as the widget tree would.
    void Frame() { window.DrawContent(window.GetScreenRect()); }

    // Declared before the window, because the window's initialiser takes the address of this
    // world's handle manager; members are built in this order and destroyed in reverse.
    ObjectTestWorld world;
    uint32_t now = 1000;
    CTooltipWindow window{1022, 700, 1280, 768, &world.hm(), 0};
};

// Checks the mapping from the flags' top byte to the kind, and which number is kept for
// formatting. Kind 5 alone does not decide that number: 0x1A keeps the 40 passed in, while 0x00,
// 0x0A and 0xFF share its kind but give 1.
TEST_F(TooltipTest, TheButtonKindChoosesTheTooltipKind)
{
    CTooltipTextElement& e = window.GetTextElement();
    struct Row {
        uint32_t kindByte;
        int32_t kind;
    };
    const Row rows[] = {{0x01, 1}, {0x02, 1}, {0x03, 1}, {0x0D, 1}, {0x11, 1}, {0x04, 9}, {0x07, 9},
                        {0x08, 9}, {0x06, 4}, {0x09, 2}, {0x0F, 7}, {0x16, 7}, {0x10, 8}, {0x15, 10},
                        {0x1A, 5}, {0x00, 5}, {0x0A, 5}, {0xFF, 5}};
    for (const Row& row : rows) {
        // The low bits 0x1234 are noise: they must not change the kind.
        e.SetTooltip(700, KindFlags(row.kindByte) | 0x1234, 40);
        EXPECT_EQ(e.GetKind(), row.kind) << std::hex << row.kindByte;
        EXPECT_EQ(e.GetTextId(), 700);
        EXPECT_EQ(e.GetFormatValue(), row.kindByte == 0x1A ? 40 : 1) << std::hex << row.kindByte;
    }
    // Portraits and list entries name an object: its type gives the text; a gone one none.
    CHandle* soldier = world.Create(GUID_SOLDIER, 0);
    ASSERT_NE(soldier, nullptr);
    for (uint32_t kindByte : {0x05u, 0x0Bu, 0x14u}) {
        // For these kind bytes the id is an object's HID instead of a text id, and the text id is
        // then looked up from the object's type.
        e.SetTooltip(int32_t(soldier->GetHID()), KindFlags(kindByte), 0);
        EXPECT_EQ(e.GetKind(), 3);
        EXPECT_EQ(e.GetTextId(), int32_t(GUID_SOLDIER));
        e.SetTooltip(int32_t(soldier->GetHID()) + 1, KindFlags(kindByte), 0);
        EXPECT_EQ(e.GetKind(), 0);
    }
}

TEST_F(TooltipTest, ProgressLinesOnlyWhileSomethingIsUnderWay)
{
    CTooltipTextElement& e = window.GetTextElement();
    struct Row {
        uint32_t kindByte;
        int32_t percent;
        std::vector<int32_t> lines;
    };
    const std::vector<Row> rows = {
        {0x01, 0, {700, 4}},        {0x01, 1, {700, 4, 301}},  {0x01, 99, {700, 4, 301}},
        {0x01, 100, {700, 4}},      {0x06, 50, {700, 301}},    {0x06, 0, {700}},
        {0x09, 50, {700, 5}},       {0x0F, 50, {700, 9}},      {0x1A, 50, {700}},
        {0x15, 50, {700, 304}},
    };
    for (const Row& row : rows) {
        e.SetTooltip(700, KindFlags(row.kindByte), row.percent);
        e.FormatTooltip(0xFFFFFFFF);
        EXPECT_EQ(e.GetLines(), row.lines) << std::hex << row.kindByte << std::dec << " " << row.percent;
    }
    // Upgrades left: their count, and the progress of the running one.
    e.m_CountUpgrades = [](int32_t guid, int32_t) { return guid == 700 ? 2 : 0; };
    e.SetTooltip(700, KindFlags(0x15), 30);
    e.FormatTooltip(0xFFFFFFFF);
    EXPECT_EQ(e.GetLines(), (std::vector<int32_t>{700, 303, 302}));
}

TEST_F(TooltipTest, TheExtraLineOnlyWithEnhancedTooltips)
{
    CTooltipTextElement& e = window.GetTextElement();
    e.SetTooltip(700, KindFlags(0x1A), 0);
    e.FormatTooltip(0xFFFFFFFF);
    EXPECT_EQ(e.GetLines(), std::vector<int32_t>{700});
    e.m_EnhancedTooltips = true;
    // The switch is read while formatting, so a second FormatTooltip is enough and SetTooltip need
    // not be repeated.
    e.FormatTooltip(0xFFFFFFFF);
    EXPECT_EQ(e.GetLines(), (std::vector<int32_t>{700, 200700}));
    e.SetTooltip(701, KindFlags(0x1A), 0);
    e.FormatTooltip(0xFFFFFFFF);
    EXPECT_EQ(e.GetLines(), std::vector<int32_t>{701}) << "no extra text for 701";
}

// A coordinate of -1 means not given, and a single missing one discards the other: (100, -1)
// leaves the left edge at 1022, while (100, 200) is taken as it stands.
TEST_F(TooltipTest, StandsAboveTheToolbarUnlessBothCoordinatesAreGiven)
{
    window.ShowTooltip(700, KindFlags(0x1A), 0, -1, -1);
    EXPECT_EQ(window.GetRect().right, GUI_DESIGN_WIDTH);
    EXPECT_EQ(window.GetRect().bottom, 768);
    EXPECT_EQ(window.GetRect().left, 1022);
    window.ShowTooltip(700, KindFlags(0x1A), 0, 100, -1);
    EXPECT_EQ(window.GetRect().left, 1022) << "only x given";
    const int height = window.GetRect().Height();
    window.ShowTooltip(700, KindFlags(0x1A), 0, 100, 200);
    EXPECT_EQ(window.GetRect().left, 100);
    EXPECT_EQ(window.GetRect().top, 200);
    EXPECT_EQ(window.GetRect().Height(), height);
}

TEST_F(TooltipTest, AtAButtonNearAnEdgeItStaysOnTheScreen)
{
    // With its skin, so that the window has a height even without a font.
    std::unique_ptr<CTooltipWindow> skinned;
    {
        // The working folder is changed only inside these braces, while the window is constructed;
        // the pointer is declared outside so that the window outlives them.
        const ScopedWorkingFolder sourceFolder(KORVANTH_SOURCE_DIR);
        skinned = std::make_unique<CTooltipWindow>(1022, 700, 1280, 768, &world.hm(), 0);
    }
    CTooltipWindow& tip = *skinned;
    // Shown once at its default place to measure it; the expected positions below are worked out
    // from this width and height.
    tip.ShowTooltip(700, KindFlags(0x1A), 0, -1, -1);
    const int width = tip.GetRect().Width(), height = tip.GetRect().Height();
    // With a zero size, a tooltip pushed back from the edge could not be told from one starting on
    // it.
    ASSERT_GT(width, 0);
    ASSERT_GT(height, 0);
    // The requested top-left is the button's bottom-left corner.
    const struct {
        const char* where;
        int32_t x, y, left, top;
    } cases[] = {
        {"middle", 500, 400, 500, 400},
        {"left edge", 0, 400, 0, 400},
        {"right edge", 1200, 400, GUI_DESIGN_WIDTH - width, 400},
        {"past the right edge", 1500, 400, GUI_DESIGN_WIDTH - width, 400},
        {"bottom edge", 500, GUI_DESIGN_HEIGHT - 2, 500, GUI_DESIGN_HEIGHT - height},
        {"bottom right corner", 1270, 1020, GUI_DESIGN_WIDTH - width, GUI_DESIGN_HEIGHT - height},
        {"just fits", GUI_DESIGN_WIDTH - width, GUI_DESIGN_HEIGHT - height, GUI_DESIGN_WIDTH - width,
         GUI_DESIGN_HEIGHT - height},
        {"above the top", 500, -20, 500, 0},
    };
    // Each axis is limited separately: the bottom edge case keeps x at 500 and only moves up until
    // the window ends at GUI_DESIGN_HEIGHT. A y of -20 is a real coordinate, unlike -1, and is
    // limited to 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        tip.ShowTooltip(700, KindFlags(0x1A), 0, c.x, c.y);
        EXPECT_EQ(tip.GetRect().left, c.left);
        EXPECT_EQ(tip.GetRect().top, c.top);
        EXPECT_EQ(tip.GetRect().Width(), width);
        EXPECT_EQ(tip.GetRect().Height(), height);
        // Laid out again each frame, it keeps its place.
        tip.DrawContent(tip.GetScreenRect());
        EXPECT_EQ(tip.GetRect().left, c.left);
    }
}

// Follows one tooltip through show, leave, re-entry and final hiding. HideTooltip only makes it
// inactive; it stays visible until a frame is drawn more than 150 ms later.
TEST_F(TooltipTest, ShowsAtOnceAndGoes150MsAfterThePointerLeft)
{
    EXPECT_FALSE(window.IsVisible());
    window.ShowTooltip(700, KindFlags(0x01), 0, -1, -1);
    EXPECT_TRUE(window.IsVisible());
    // A leave carrying another id is ignored, so a late leave from one button cannot close the
    // tooltip of the next.
    window.HideTooltip(701);
    EXPECT_TRUE(window.IsActive()) << "another button's leave";
    window.HideTooltip(700);
    EXPECT_FALSE(window.IsActive());
    // Exactly 150 ms after the leave is still within the delay; the limit has to be exceeded.
    now += 150;
    Frame();
    EXPECT_TRUE(window.IsVisible()) << "not yet past the delay";
    // The pointer reached the next button in time: the tooltip never went.
    window.ShowTooltip(702, KindFlags(0x01), 0, -1, -1);
    // Far beyond the old deadline, which shows that the second ShowTooltip cancelled the pending
    // hide and did not merely postpone it.
    now += 1000;
    Frame();
    EXPECT_TRUE(window.IsVisible());
    EXPECT_EQ(window.GetCurrentId(), 702);
    // An id of -1 matches whichever button is current, here 702.
    window.HideTooltip(-1);
    now += 151;
    Frame();
    EXPECT_FALSE(window.IsVisible());
}

}  // namespace
