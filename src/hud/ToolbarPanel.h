#pragma once
// CToolbarPanel: the command area of the running game. Eleven sections, each shown while its
// bit is set in the section mask the in-game GUI chooses (ToolbarSections.h), filled from the
// current selection: the info section (portrait and name of the shown type), the command
// buttons of that type's toolbar, the selection list with one entry per selected object, the
// fight-status buttons, the banner formations, the castle tool's pattern buttons, the tax
// slider of a tax building, and without a selection the economy (how the worker pool divides
// the workers). Buttons report their clicks to the panel's listeners (the in-game
// GUI); the panel itself posts only the selection list's orders to a building or siege engine.
//
// Threads: main thread only.
#include "gui/Widget.h"
#include "objects/HID.h"
#include "objects/ToolbarDefs.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class CGameEngine;
class CGuiIconTable;
class CHandle;
class CHandleManager;
class CToolbarButton;
class CToolbarLabel;
class CToolbarPortrait;
class CMenuSlider;
class CWorkerPoolPanel;
class CPriorityPanel;

class CToolbarPanel : public CWidget {
public:
    enum : int32_t {
        SECTION_COUNT = 11,
        SECTION_INFO = 0x001,
        SECTION_VALUES = 0x002,
        SECTION_COMMANDS = 0x004,
        SECTION_BANNER = 0x010,
        SECTION_LIST = 0x020,
        SECTION_ECONOMY = 0x040,
        SECTION_PATTERN = 0x080,
        SECTION_MINIMAP = 0x100,
        SECTION_STATUS = 0x200,
        SECTION_TAX = 0x400,
        COMMAND_BUTTONS = 18,
        LIST_ENTRIES = 30,
    };
    // Blocks the panel answers and notifies (block[0]).
    enum : int32_t {
        MSG_SET_MODE = 290,
        NOTIFY_SELECT_ONLY = 102,
        NOTIFY_DESELECT = 103,
        NOTIFY_POINTER = 130,
        MSG_OVERLAY_MODE = 100011,
        // {385, 1, on}: a number over the portrait naming its icon (from the console).
        MSG_PORTRAIT_NUMBER = 385,
    };
    static constexpr int32_t START_MODE = 0x100;
    static constexpr int32_t PANEL_SLOT = 100000;

    CToolbarPanel(const GuiRect& rect, const CGuiIconTable* icons, CGameEngine* engine, int visible);
    ~CToolbarPanel() override;

    bool OnMessage(int32_t* block) override;
    void DrawContent(const GuiRect&) override {}

    void SetMode(int32_t mask);
    int32_t GetMode() const { return m_Mode; }
    void Refresh(int32_t mask);
    void SetMinimapAllowed(bool allowed);
    void SetEconomyAllowed(bool allowed);
    void ClickButtonByMsg(int32_t message);
    void ClickStatusButton(int32_t message);
    void ClearListState();
    void ClickListEntry(int32_t message, int32_t position, int32_t kind, bool rightClick);
    bool SelectListType(GUID guid);
    void SelectNextListType();
    void SortSelectionList();
    static bool IsSortedLast(int32_t message);

    // Buttons the command controller offers in place of the shown type's commands (a trader's
    // partners, a head hunter's targets): shown until closed, or until the selection's first
    // object is another than the one they were offered for.
    void BeginOffer();
    void OfferButton(int32_t slot, uint32_t flags, int32_t message);
    void EndOffer();
    bool IsOffering() const { return m_Offering; }

    // The toolbar hold of the in-game GUI (the command section then shows one button only).
    void SetToolbarHoldQuery(std::function<bool()> query) { m_ToolbarHold = std::move(query); }

    GUID GetShownGuid() const { return m_ShownGuid; }
    bool IsListActive() const { return m_ListActive; }
    CWidget* GetSection(int32_t bit) const;
    CToolbarButton* GetCommandButton(int index) const { return m_CommandButtons[size_t(index)]; }
    CToolbarButton* GetListEntry(int index) const { return m_ListEntries[size_t(index)].button; }
    HID GetListHID(int index) const { return m_ListEntries[size_t(index)].hid; }
    CToolbarButton* GetStatusButton(int index) const { return m_StatusButtons[size_t(index)]; }
    CToolbarPortrait* GetPortrait() const { return m_Info; }
    CToolbarLabel* GetTitle() const { return m_Title; }
    CToolbarLabel* GetOverlayLabel() const { return m_OverlayLabel; }
    CWorkerPoolPanel* GetWorkerPoolPanel() const { return m_WorkerPoolPanel; }
    // The numbers beside the worker slider: free workers and resource workers.
    CToolbarLabel* GetLeftNumber() const { return m_LeftNumber; }
    CToolbarLabel* GetRightNumber() const { return m_RightNumber; }
    CMenuSlider* GetWorkerSlider() const { return m_WorkerSlider; }
    CMenuSlider* GetTaxSlider() const { return m_TaxSlider; }
    // 332 (next plot), 6802, 6803, 6804 of the pattern section.
    CToolbarButton* GetPatternButton(int index) const { return m_PatternButtons[size_t(index)]; }
    const std::vector<CToolbarButton*>& GetMinimapButtons() const { return m_MinimapButtons; }
    // The first minimap button shows the overlay display mode (message 100011).
    void SetOverlayMode(int32_t mode);
    CPriorityPanel* GetPriorityPanel() const { return m_PriorityPanel; }

private:
    struct ListEntry {
        CToolbarButton* button = nullptr;
        HID hid = HID_NONE;
    };

    void BuildSections();
    void BuildEconomySection(CWidget& section);
    // ToolbarPanelSections.cpp.
    void BuildPatternSection(CWidget& section);
    void BuildBannerSection(CWidget& section);
    void BuildTaxSection(CWidget& section);
    void BuildMinimapButtons();
    void FillPatternSection();
    void FillBannerSection();
    void FillTaxSection();
    CHandleManager* Handles() const;
    int32_t Player() const;
    CHandle* First() const;
    bool ToolbarHold() const { return m_ToolbarHold && m_ToolbarHold(); }
    void Post(const std::vector<int32_t>& block);
    // Section fillers (ToolbarPanelFill.cpp).
    void FillCommandSection();
    bool FillOfferedButtons();
    void FillSelectionList();
    void FillInfoSection();
    void FillStatusSection();
    void FillEconomySection();
    void ShowCommand(int32_t position, const ButtonDef& def, int32_t state);
    bool ShowsCommandRecord(const ButtonDef& r, GUID g, int32_t& state, bool& toggle);
    void ShowStoredCount(const ButtonDef& r, CHandle* first);
    void SetListEntry(int32_t position, const CHandle& h, bool healthBar);

    std::array<CWidget*, SECTION_COUNT> m_Sections{};
    std::array<CToolbarButton*, 3> m_StatusButtons{};
    CToolbarLabel* m_Title = nullptr;
    CToolbarPortrait* m_Info = nullptr;
    CToolbarLabel* m_OverlayLabel = nullptr;
    std::array<CToolbarLabel*, 3> m_GroupLabels{};
    CWorkerPoolPanel* m_WorkerPoolPanel = nullptr;
    CToolbarLabel* m_LeftNumber = nullptr;
    CMenuSlider* m_WorkerSlider = nullptr;
    CToolbarLabel* m_RightNumber = nullptr;
    CPriorityPanel* m_PriorityPanel = nullptr;
    const CGuiIconTable* m_IconTable;
    CGameEngine* m_GameEngine;
    bool m_ListActive = false;
    int32_t m_Mode = START_MODE;
    std::vector<ListEntry> m_ListEntries;
    std::vector<CToolbarButton*> m_CommandButtons;
    std::array<CToolbarButton*, 4> m_PatternButtons{};
    CMenuSlider* m_TaxSlider = nullptr;
    std::vector<CToolbarButton*> m_MinimapButtons;
    GUID m_ShownGuid = 0;
    bool m_MinimapAllowed = true;
    bool m_EconomyAllowed = true;
    std::function<bool()> m_ToolbarHold;
    bool m_Offering = false;
    HID m_OfferedFor = HID_NONE;
    std::vector<ButtonDef> m_Offered;
};
