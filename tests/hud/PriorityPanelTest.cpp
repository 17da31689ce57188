// The priority panel: where a given order puts the items, how a drag swaps them, and what the
// panel tells its listeners (tooltips while over an item, the order on every release).
#include "hud/PriorityPanel.h"

#include "gui/Widget.h"
#include "hud/GuiIconTable.h"
#include "hud/HudLabel.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace hud_priority_panel_test {

using Block = std::vector<int32_t>;
using Order = std::array<int32_t, CPriorityPanel::ITEMS>;

class Heard : public CMessageReceiver {
public:
    int OnMessage(int32_t* block) override
    {
        blocks.emplace_back(block, block + 2 + block[1]);
        return 0;
    }
    std::vector<Block> blocks;
};

// Places 0..4 of 30 x 30 design units, 40 apart, the panel at (100, 200).
class PriorityPanel : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string slots;
        for (int k = 0; k < CPriorityPanel::ITEMS; ++k)
            slots += "SLOT " + std::to_string(315 + k) + " " + std::to_string(40 * k) + " 0 " +
                     std::to_string(40 * k + 30) + " 30\n";
        icons.LoadSlotsText(slots);
        panel = std::make_unique<CPriorityPanel>(GuiRect{100, 200, 300, 230}, &icons);
        panel->AddListener(&heard);
    }
    // The middle of place p, absolute.
    GuiPoint Place(int p) const { return GuiPoint{100 + 40 * p + 15, 215}; }
    std::array<int32_t, CPriorityPanel::ITEMS> Positions() const
    {
        std::array<int32_t, CPriorityPanel::ITEMS> out{};
        for (int k = 0; k < CPriorityPanel::ITEMS; ++k)
            out[size_t(k)] = panel->GetPosition(k);
        return out;
    }

    CGuiIconTable icons;
    std::unique_ptr<CPriorityPanel> panel;
    Heard heard;
};

TEST_F(PriorityPanel, AGivenOrderPlacesTheItemsOfItsKinds)
{
    struct Case {
        const char* name;
        Order kinds;
        std::array<int32_t, 5> positions;  // of items 0..4 (kinds 5, 6, 7, 8, 4)
    };
    const Case cases[] = {
        {"the items' own order", {5, 6, 7, 8, 4}, {0, 1, 2, 3, 4}},
        {"idle first", {4, 5, 6, 7, 8}, {1, 2, 3, 4, 0}},
        {"reversed", {4, 8, 7, 6, 5}, {4, 3, 2, 1, 0}},
        // A kind of no item counts as the last item's: its place is the last one written.
        {"an unknown kind", {5, 6, 7, 8, 1}, {0, 1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        panel->SetPriorities(c.kinds.data());
        EXPECT_EQ(Positions(), c.positions);
        for (int k = 0; k < CPriorityPanel::ITEMS; ++k) {
            const GuiRect r = panel->GetItem(k)->GetAbsoluteRect();
            EXPECT_EQ(r.left, 100 + 40 * c.positions[size_t(k)]) << "item " << k;
        }
    }
    panel->SetPriorities(Order{4, 5, 6, 7, 8}.data());
    EXPECT_EQ(panel->GetOrder(), (Order{4, 5, 6, 7, 8}));
}

TEST_F(PriorityPanel, AReleaseWithoutADragReportsTheUnchangedOrder)
{
    panel->OnLButtonDown(Place(2));
    EXPECT_EQ(panel->GetDragged(), 2);
    panel->OnLButtonUp(Place(2));
    EXPECT_EQ(panel->GetDragged(), -1);
    ASSERT_EQ(heard.blocks.size(), 1u);
    EXPECT_EQ(heard.blocks[0], (Block{272, 5, 5, 6, 7, 8, 4}));
}

TEST_F(PriorityPanel, DraggingAnItemOverAnotherSwapsThemAtOnceAndBack)
{
    panel->OnLButtonDown(Place(0));
    panel->OnMouseMove(Place(3));
    EXPECT_EQ(Positions(), (std::array<int32_t, 5>{3, 1, 2, 0, 4}));
    // Over its own item now: nothing changes.
    panel->OnMouseMove(Place(3));
    EXPECT_EQ(Positions(), (std::array<int32_t, 5>{3, 1, 2, 0, 4}));
    // An order from the game during the drag is ignored.
    panel->SetPriorities(Order{4, 8, 7, 6, 5}.data());
    EXPECT_EQ(Positions(), (std::array<int32_t, 5>{3, 1, 2, 0, 4}));
    panel->OnMouseMove(Place(0));
    EXPECT_EQ(Positions(), (std::array<int32_t, 5>{0, 1, 2, 3, 4}));
    panel->OnMouseMove(Place(4));
    EXPECT_EQ(Positions(), (std::array<int32_t, 5>{4, 1, 2, 3, 0}));
    heard.blocks.clear();
    panel->OnLButtonUp(Place(4));
    ASSERT_EQ(heard.blocks.size(), 1u);
    EXPECT_EQ(heard.blocks[0], (Block{272, 5, 4, 6, 7, 8, 5}));
    // Moving without a drag swaps nothing.
    panel->OnMouseMove(Place(0));
    EXPECT_EQ(Positions(), (std::array<int32_t, 5>{4, 1, 2, 3, 0}));
}

TEST_F(PriorityPanel, TheTooltipFollowsTheItemUnderThePointer)
{
    panel->SetPriorities(Order{4, 5, 6, 7, 8}.data());
    panel->OnMouseMove(Place(0));
    ASSERT_EQ(heard.blocks.size(), 1u);
    // Place 0 holds item 4 now: its tooltip.
    EXPECT_EQ(heard.blocks[0], (Block{200, 2, 324, 0}));
    heard.blocks.clear();
    // Between two items: every item's tooltip goes.
    panel->OnMouseMove(GuiPoint{100 + 35, 215});
    EXPECT_EQ(heard.blocks, (std::vector<Block>{{210, 1, 320}, {210, 1, 321}, {210, 1, 322}, {210, 1, 323}, {210, 1, 324}}));
}

}  // namespace hud_priority_panel_test
