// The status bar: its configuration lines and the texts it shows for the local player, which
// follow the player's stock after gathering and paying.
#include "hud/StatusBar.h"

#include "game/Player.h"
#include "objects/ObjectTestWorld.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>
#include "support/TestPaths.h"

namespace {

// Widens char by char, which is right for ASCII; the callers pass digits, a minus sign or a slash.
std::u16string Utf16Of(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Each call overwrites the same file but builds a new bar, so entries and colours of one row can't
// leak into the next. The load is checked with EXPECT because a fatal ASSERT can't be used in a
// function that returns a value.
std::unique_ptr<CStatusBarElement> LoadBar(const ScratchFolder& folder, const std::string& text)
{
    folder.Write("statusbar.ini", text);
    auto bar = std::make_unique<CStatusBarElement>(nullptr, nullptr, 0, nullptr);
    EXPECT_TRUE(bar->LoadConfig(folder.File("statusbar.ini")));
    return bar;
}

TEST(StatusBarConfig, LinesAreKnownByTheirFirstCharactersAndCutOneCharacterAfterTheKeyword)
{
    ScratchFolder folder("statusbar_config");
    struct Row {
        const char* name;
        std::string text;
        std::vector<StatusEntry> entries;
        uint32_t fontColour;
    };
    // An entry holds the kind, the icon and two positions, first the icon's and then the number's.
    // A name line has no kind or icon, so both become -1. The colour stays opaque white unless a
    // line sets it; 257 2 259 keeps the low bytes 1, 2 and 3, which gives 0xFF030201.
    const std::vector<Row> rows = {
        {"resource and name lines in file order",
         "RESOURCE 1 17 10 20 30 40\nPLAYERNAME 5 6 7 8\nRESOURCE 5 12 1 2 3 4\n",
         {{1, 17, 10, 20, 30, 40}, {-1, -1, 5, 6, 7, 8}, {5, 12, 1, 2, 3, 4}},
         0xFFFFFFFF},
        // The first number lands in the lowest byte: 255 0 0 is blue.
        {"font colour", "STATUSFONTCOLOR 255 0 0\n", {}, 0xFF0000FF},
        {"font colour keeps each number's low byte", "STATUSFONTCOLOR 257 2 259\n", {}, 0xFF030201},
        // Without a blank the value's first character is lost: "RESOURCE12 ..." reads "2 ...".
        {"no blank after the keyword", "RESOURCE12 3 4 5 6 7\n", {{2, 3, 4, 5, 6, 7}}, 0xFFFFFFFF},
        {"lower case and unknown lines are ignored", "resource 1 2 3 4 5 6\nXRESOURCE 1 2 3 4 5 6\n", {},
         0xFFFFFFFF},
        {"a line with too few numbers adds nothing", "RESOURCE 1 2 3\nPLAYERNAME 1 2\n", {}, 0xFFFFFFFF},
        {"size and colour lines change nothing", "STATUSSIZE 40\nSTATUSCOLOR 1 2 3\n", {}, 0xFFFFFFFF},
    };
    for (const Row& row : rows) {
        const auto bar = LoadBar(folder, row.text);
        EXPECT_EQ(bar->GetEntries(), row.entries) << row.name;
        EXPECT_EQ(bar->GetFontColor(), row.fontColour) << row.name;
    }
}

TEST(StatusBarConfig, IconSizeAndAMissingFile)
{
    ScratchFolder folder("statusbar_icons");
    const auto sized = LoadBar(folder, "ICONSIZE 24 20\n");
    EXPECT_EQ(sized->GetIconWidth(), 24);
    EXPECT_EQ(sized->GetIconHeight(), 20);
    CStatusBarElement missing(nullptr, nullptr, 0, nullptr);
    // A failed load returns false and leaves the bar empty, without entries or icons.
    EXPECT_FALSE(missing.LoadConfig(folder.File("none.ini")));
    EXPECT_TRUE(missing.GetEntries().empty());
    EXPECT_EQ(missing.GetIcons(), nullptr);
}

TEST(StatusBarConfig, TheDemoBarShowsEveryResourceAndTheName)
{
    CStatusBarElement bar(nullptr, nullptr, 0, nullptr);
    // LoadConfig without an argument depends on the working folder, so the switch has to come
    // first and last until the load is done.
    const ScopedWorkingFolder sourceFolder(KORVANTH_SOURCE_DIR);
    ASSERT_TRUE(bar.LoadConfig());
    std::vector<int32_t> kinds;
    for (const StatusEntry& e : bar.GetEntries())
        kinds.push_back(e.kind);
    // The kinds come in file order; -1 is the name.
    EXPECT_EQ(kinds, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, -1}));
}

// A counter reaches from its icon to the next entry on its right; the name has no tooltip.
TEST(StatusBarTooltips, ThePointerFindsTheCounterItRestsOnAndItsName)
{
    ScratchFolder folder("statusbar_tooltips");
    // The lines are deliberately not in left-to-right order: entry 0 starts at x 374 and entry 1
    // at x 14. The neighbour that ends a counter is therefore found by position, not by index.
    const auto bar = LoadBar(folder, "ICONSIZE 16 16\nRESOURCE 3 3 374 6 394 6\nRESOURCE 0 7 14 6 34 6\n"
                                     "RESOURCE 5 6 614 6 634 6\nPLAYERNAME 0 0 1000 6\nRESOURCE 9 1 1100 6 1120 6\n");
    struct Row {
        const char* name;
        int32_t x, y;
        // Index into the entries in file order, or -1 when the pointer rests on no counter.
        int32_t entry;
    };
    // x 300 lies between entry 1 at 14 and entry 0 at 374, so it still belongs to entry 1. Living
    // space runs from 614 to the name's text at 1000, where 1000 itself is already outside.
    const Row rows[] = {
        {"on the first counter's icon", 14, 10, 1},
        {"between the first counter's number and the next icon", 300, 10, 1},
        {"on the next counter's icon", 374, 6, 0},
        {"left of every counter", 13, 10, -1},
        {"below the bar", 100, 40, -1},
        {"living space", 700, 10, 2},
        {"it ends where the name starts", 1000, 10, -1},
        {"the name itself", 1050, 10, -1},
        {"a kind that names no resource", 1110, 10, -1},
    };
    for (const Row& row : rows)
        EXPECT_EQ(bar->EntryAt(row.x, row.y), row.entry) << row.name;
    // Gold, wood, stone, ore and the fifth resource in order, then living space.
    const std::vector<int32_t> texts = {CStatusBarElement::ResourceNameText(0), CStatusBarElement::ResourceNameText(3),
                                        CStatusBarElement::ResourceNameText(4), CStatusBarElement::ResourceNameText(5),
                                        CStatusBarElement::ResourceNameText(6), CStatusBarElement::ResourceNameText(-1)};
    // For the four kinds with a text here, the id is 15983 plus the kind, such as 15983 + 3 =
    // 15986. Kinds 6 and -1 yield -1.
    EXPECT_EQ(texts, (std::vector<int32_t>{15983, 15986, 15987, 15988, -1, -1}));
}

// Loads a bar with one line per resource and the name last, so the index of a composed text equals
// its resource kind and index 6 is the name. The texts are composed from the world's current
// player, which the tests change directly.
class StatusBarTexts : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.ready);
        folder.Write("statusbar.ini", "STATUSFONTCOLOR 10 20 30\n"
                                      "RESOURCE 0 16 0 0 100 1\nRESOURCE 1 17 0 0 200 1\nRESOURCE 2 18 0 0 300 1\n"
                                      "RESOURCE 3 19 0 0 400 1\nRESOURCE 4 20 0 0 500 1\nRESOURCE 5 12 0 0 600 1\n"
                                      "PLAYERNAME 0 0 700 1\n");
        ASSERT_TRUE(bar.LoadConfig(folder.File("statusbar.ini")));
        // Borrowed from the engine inside world, so the fixture must not delete it.
        player = world.engine.GetAktPlayer();
        ASSERT_NE(player, nullptr);
        player->SetName(u"Alda");
    }
    // The numbers the bar shows, in entry order.
    std::vector<std::u16string> Shown() const
    {
        std::vector<std::u16string> out;
        for (const StatusText& t : bar.ComposeTexts(*player))
            out.push_back(t.text);
        return out;
    }
    // The configured 10 20 30 with the first number in the lowest byte: 0x0A, 0x14, 0x1E, under an
    // opaque top byte.
    static constexpr uint32_t kFont = 0xFF1E140A;

    ObjectTestWorld world;
    ScratchFolder folder{"statusbar_texts"};
    CStatusBarElement bar{nullptr, nullptr, 0, nullptr};
    CPlayer* player = nullptr;
};

TEST_F(StatusBarTexts, FollowTheStockAfterGatheringAndPaying)
{
    // Stocks 0 to 4 start at 100, 200, 300, 400 and 500. Kind 5 is the living space in use and
    // kind 6 the space available; the bar joins the two into one text.
    for (int32_t r = 0; r < 5; ++r)
        player->SetResource(r, 100 * (r + 1));
    player->SetResource(5, 3);
    player->SetResource(6, 8);
    struct Step {
        const char* name;
        void (*change)(CPlayer&);
    };
    // The steps build on each other, so their order matters for the final numbers. In the ore step
    // 4096 is one whole unit: 4096 * 7 + 4095 adds 7 and a fraction just below 1, which the bar
    // doesn't show.
    const Step steps[] = {
        {"start", [](CPlayer&) {}},
        {"wood delivered", [](CPlayer& p) { p.AddResource(1, 25); }},
        {"a fraction of ore stays hidden", [](CPlayer& p) { p.AddResourceFixed(3, 4096 * 7 + 4095); }},
        {"costs paid", [](CPlayer& p) {
             const int32_t costs[PLAYER_COST_COUNT] = {50, 20, 300, 0, 1};
             p.PayCosts(costs);
         }},
        {"a house built", [](CPlayer& p) { p.AddResource(6, 6); }},
        {"a unit housed", [](CPlayer& p) { p.AddResource(5, 1); }},
    };
    for (const Step& step : steps) {
        step.change(*player);
        // Taken from the player's getters, this shows that the bar agrees with the player after a
        // step; the literal numbers further down check the amounts themselves.
        const std::vector<std::u16string> expected = {
            Utf16Of(std::to_string(player->GetResource(0))), Utf16Of(std::to_string(player->GetResource(1))),
            Utf16Of(std::to_string(player->GetResource(2))), Utf16Of(std::to_string(player->GetResource(3))),
            Utf16Of(std::to_string(player->GetResource(4))),
            Utf16Of(std::to_string(player->GetResource(5)) + "/" + std::to_string(player->GetResource(6))), u"Alda"};
        EXPECT_EQ(Shown(), expected) << step.name;
    }
    // The same stock written out independently of the player's getters.
    EXPECT_EQ(Shown(), (std::vector<std::u16string>{u"50", u"205", u"0", u"407", u"499", u"4/14", u"Alda"}));
    // Paying more than the stock shows the debt.
    const int32_t costs[PLAYER_COST_COUNT] = {60, 0, 0, 0, 0};
    // The first stock stands at 50 here, so a cost of 60 leaves -10: it is not stopped at 0.
    player->PayCosts(costs);
    EXPECT_EQ(Shown().front(), u"-10");
}

TEST_F(StatusBarTexts, LivingSpaceTurnsRedWhenOvercrowded)
{
    struct Row {
        int32_t used, available;
        std::u16string text;
        uint32_t colour;
    };
    // Red needs more used than available; 10/10 and 0/0 keep the configured colour.
    const Row rows[] = {
        {12, 10, u"12/10", CStatusBarElement::OVERCROWDED_COLOUR},
        {10, 12, u"10/12", kFont},
        {10, 10, u"10/10", kFont},
        {0, 0, u"0/0", kFont},
    };
    for (const Row& row : rows) {
        player->SetResource(5, row.used);
        player->SetResource(6, row.available);
        const std::vector<StatusText> texts = bar.ComposeTexts(*player);
        ASSERT_EQ(texts.size(), 7u);
        EXPECT_EQ(texts[5].text, row.text);
        EXPECT_EQ(texts[5].colour, row.colour) << row.used << "/" << row.available;
        // The warning colour stays with the living space text and doesn't spill over to the first
        // counter.
        EXPECT_EQ(texts[0].colour, kFont);
        EXPECT_EQ(texts[5].x, 600);
    }
}

TEST_F(StatusBarTexts, AvailableLivingSpaceIsShownCappedLikeThePlayerReportsIt)
{
    player->SetResource(5, 100);
    // 50 above the engine's maximum, so an uncapped display would show a larger number than the
    // one expected. The used part, 100, is shown as it is.
    player->SetResource(6, world.engine.GetMaxLivingSpace() + 50);
    const std::u16string expected = Utf16Of("100/" + std::to_string(world.engine.GetMaxLivingSpace()));
    EXPECT_EQ(bar.ComposeTexts(*player)[5].text, expected);
}

}  // namespace
