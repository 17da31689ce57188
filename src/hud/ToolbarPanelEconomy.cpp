// CToolbarPanel: the economy section, shown without a selection: how many workers stay free and
// how many gather resources (the worker slider and its two numbers), and how the resource
// workers divide among the three jobs (the worker-pool triangle), and the order of the work
// priority (the priority panel).
#include "game/WorkerPool.h"
#include "gui/ControlQuery.h"
#include "gui/MenuSlider.h"
#include "hud/GuiIconTable.h"
#include "hud/PriorityPanel.h"
#include "hud/ToolbarButton.h"
#include "hud/ToolbarInfo.h"
#include "hud/ToolbarPanel.h"
#include "hud/WorkerPoolPanel.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerEconomy.h"

#include <memory>
#include <string>

namespace {

constexpr int32_t kRightNumberSlot = 309;
constexpr int32_t kLeftNumberSlot = 310;
constexpr int32_t kWorkersButton = 311;
constexpr int32_t kWorkerSliderSlot = 314;
// The slider starts in the middle of its 101 positions, 0 to 100, so that a position can be read
// directly as a percentage.
constexpr int32_t kWorkerSliderStart = 50;
constexpr int32_t kWorkerSliderPositions = 101;
constexpr const char* kNumberSkin = "data/gifcon/editfield.bkg";
// \xFC is a single byte, not a UTF-8 sequence. The escape ends at the slash because that is not a
// hex digit; a hex digit there would be taken into it.
constexpr const char* kWorkerSliderSkin = "data/men\xFC/slider_horz.bkg";

// std::to_string yields only ASCII digits and a minus sign, so widening char by char gives correct
// UTF-16.
std::u16string Number(int32_t n)
{
    const std::string text = std::to_string(n);
    return std::u16string(text.begin(), text.end());
}

}  // namespace

// Creates the widgets once and keeps pointers to those FillEconomySection updates. That method
// uses them without null tests, so this one has to run first.
void CToolbarPanel::BuildEconomySection(CWidget& section)
{
    auto slot = [this](int32_t id) { return m_IconTable ? m_IconTable->GetSlotRect(id) : GuiRect{0, 0, 10, 10}; };
    m_WorkerPoolPanel = section.Add(std::make_unique<CWorkerPoolPanel>(m_IconTable));
    auto number = [&](int32_t slotId, const char16_t* placeholder) {
        CToolbarLabel* label = section.Add(std::make_unique<CToolbarLabel>(slot(slotId), 1));
        label->LoadSkin(kNumberSkin);
        // The placeholder stays visible until the first fill that finds a handle manager.
        label->SetText(placeholder);
        return label;
    };
    m_LeftNumber = number(kLeftNumberSlot, u"12345");
    m_RightNumber = number(kRightNumberSlot, u"67890");
    const ButtonDef workers = MakeButtonDef(kWorkersButton, 0);
    section.Add(std::make_unique<CToolbarButton>(m_IconTable, &workers, 1, false));
    MenuSliderDesc desc;
    desc.skinFile = kWorkerSliderSkin;
    desc.extent = slot(kWorkerSliderSlot);
    desc.value = kWorkerSliderStart;
    desc.resolution = kWorkerSliderPositions;
    desc.directReporting = true;
    m_WorkerSlider = section.Add(std::make_unique<CMenuSlider>(desc));
    m_PriorityPanel = section.Add(std::make_unique<CPriorityPanel>(slot(CPriorityPanel::PANEL_SLOT), m_IconTable));
}

// Copies the player's worker figures into the widgets. Without a handle manager it returns early
// and the old values stay.
void CToolbarPanel::FillEconomySection()
{
    CHandleManager* hm = Handles();
    if (!hm)
        return;
    const int32_t player = Player();
    int32_t builders = 0, resourceWorkers = 0;
    const int32_t ratio = hm->Services().GetWorkerCounts(player, builders, resourceWorkers);
    const int32_t workers = hm->GetEconomy().WorkerPool().GetWorkerCount(player);
    // ratio is the percentage of workers that gather. The division rounds down and the free
    // workers are the remainder, so both numbers add up to the total: 7 workers at 50 give 350 /
    // 100 = 3 gathering and 4 free.
    const int32_t gathering = workers * ratio / 100;
    m_LeftNumber->SetText(Number(workers - gathering));
    m_RightNumber->SetText(Number(gathering));
    // The block holds the message, the parameter count and the position. The slider gets the ratio
    // itself, not one recomputed from the rounded number, which would be 42 instead of 50 in that
    // example.
    int32_t set[] = {GUIMSG_SLIDER_SET, 1, ratio};
    m_WorkerSlider->OnMessage(set);
    int32_t lumbering = 0, stone = 0, ore = 0;
    hm->GetEconomy().WorkerPool().GetRates(player, lumbering, stone, ore);
    m_WorkerPoolPanel->SetValues(lumbering, stone, ore);
    int32_t priorities[WORKER_PRIORITY_COUNT] = {};
    hm->Services().GetWorkerPriorities(player, priorities);
    m_PriorityPanel->SetPriorities(priorities);
}
