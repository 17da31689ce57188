#pragma once
// CToolbarButton: the one button class of the in-game HUD. It shows one toolbar record
// (ButtonDef) as an icon with progress shade, counter, health bar, toggle and blink state,
// reports clicks and hovering to its listeners, and is driven by broadcast blocks (50..55)
// whose parameter 0 is its button message or -1 for every button of a tree.
//
// A button whose button message is 0 is empty: it draws nothing, reports nothing and answers
// no block.
//
// Threads: main thread only.
#include "gui/Widget.h"
#include "objects/ToolbarDefs.h"

#include <cstdint>
#include <functional>

class CGuiIconTable;
class CHandleManager;

// Blocks a toolbar button notifies (block[0]).
enum ToolbarNotifyId : int32_t {
    TOOLBAR_CLICK = 110,
    TOOLBAR_CANCEL = 111,
    TOOLBAR_RIGHT_CLICK = 112,
    TOOLBAR_TOGGLE_ON = 150,
    TOOLBAR_TOGGLE_OFF = 160,
    TOOLBAR_TOOLTIP = 200,
    TOOLBAR_TOOLTIP_OFF = 210,
};

// Blocks a toolbar button answers (block[0]).
enum ToolbarButtonMessage : int32_t {
    BUTTON_SET_TOGGLED = 50,
    BUTTON_GET_TOGGLED = 51,
    BUTTON_SET_PROGRESS = 52,
    BUTTON_SET_STATE = 53,
    BUTTON_BLINK = 54,
    BUTTON_PRESS = 55,
};

// The kinds a button itself treats specially (top byte of the flags word).
enum ToolbarButtonKind : int32_t {
    KIND_BUILD = 0x01,
    KIND_MAKE = 0x02,
    KIND_UPGRADE = 0x03,
    KIND_DO = 0x04,
    KIND_LIST_ENTRY = 0x05,
    KIND_CANCEL = 0x06,
    KIND_TARGET = 0x07,
    KIND_TARGET_DO = 0x08,
    KIND_DIRECT = 0x0A,
    KIND_HUNTED_COLOUR = 0x0C,
    KIND_ONLYONCE = 0x0D,
    KIND_COUNTER_UPGRADE = 0x10,
    KIND_MAKEONLY_ONCE = 0x11,
    KIND_SLOT = 0x14,
    KIND_SHORTCUT = 0x15,
    KIND_STORE_COUNT = 0x18,
    KIND_INFO_FRAME = 0x19,
};

inline int32_t ButtonKind(uint32_t flags)
{
    return int32_t(flags >> 24);
}
inline ButtonDef MakeButtonDef(int32_t message, int32_t kind)
{
    ButtonDef def;
    def.buttonMsg = message;
    def.flags = uint32_t(kind) << 24;
    return def;
}

class CToolbarButton : public CWidget {
public:
    enum : int32_t { STATE_ACTIVE = 1, STATE_IN_PROGRESS = 2, STATE_UNAVAILABLE = 3, STATE_HIDDEN = 4 };
    static constexpr uint32_t TINT_NORMAL = 0xFFBBBBBB;
    static constexpr uint32_t TINT_HOVER = 0xFFFFFFFF;
    static constexpr uint32_t TINT_GREYED = 0xFF777777;
    static constexpr int32_t BLINK_PHASE_MS = 300;
    // Overlay icons of the icon table.
    static constexpr int32_t ICON_TOGGLED = 3;
    static constexpr int32_t ICON_IN_PROGRESS = 4;
    static constexpr int32_t ICON_PROGRESS_FRAME = 5;
    static constexpr int32_t ICON_PROGRESS_SHADE = 6;

    // Placed by the icon table's rect of the button message (10 x 10 at the origin without).
    CToolbarButton(const CGuiIconTable* icons, const ButtonDef* def, int visible, bool toggleable);
    CToolbarButton(const GuiRect& rect, const CGuiIconTable* icons, const ButtonDef* def, int visible,
                   bool toggleable, CHandleManager* handles);
    ~CToolbarButton() override;

    bool OnRButtonDblClk(const GuiPoint& pos) override;
    bool OnLButtonDblClk(const GuiPoint& pos) override;
    bool OnLClick(const GuiPoint& pos) override;
    bool OnRClick(const GuiPoint& pos) override;
    bool OnMouseEnter() override;
    bool OnMouseLeave() override;
    bool OnMessage(int32_t* block) override;
    void DrawContent(const GuiRect& clip) override;

    void SetDef(const ButtonDef* def);
    const ButtonDef* GetDef() const { return &m_Def; }
    void SetEnabled(bool enabled);
    void SetToggleable(bool toggleable);
    void SetToggled(bool on);
    bool IsToggled() const { return m_Toggleable && m_Toggled; }
    bool IsToggleable() const { return m_Toggleable; }
    void SetHighlight(int32_t value);
    int32_t GetHighlight() const { return m_Highlight; }
    void SetHandleManager(CHandleManager* handles) { m_HandleManager = handles; }
    void SetHealthHandle(int32_t hid) { m_HealthHandle = hid; }
    int32_t GetHealthHandle() const { return m_HealthHandle; }

    int32_t GetState() const { return m_State; }
    float GetProgress() const { return m_Progress; }
    int32_t GetCounter() const { return m_Counter; }
    int32_t GetBlinkTime() const { return m_BlinkTime; }
    bool IsEmpty() const { return m_Def.buttonMsg == 0; }
    // The tint of the icon this frame would get (drawing rules 2 and 3), for tests.
    uint32_t IconTint() const;
    // Counts the upgrades still open for a type; a shortcut to a type without one is drawn
    // darker.
    void SetUpgradeCounter(std::function<int32_t(int32_t)> count) { m_CountUpgrades = std::move(count); }
    // The tint of the darker shade over an available shortcut without open upgrades; 0 when
    // the button draws none.
    uint32_t ShortcutShadeTint(uint32_t tint);
    // The picture the button shows: the message's own, or the type behind it (a portrait's
    // handle, a tournament prize of the local player's offer).
    int32_t IconId();

private:
    void RefreshTooltip();
    void DrawOverlay(int32_t icon, const GuiRect& rect, const GuiRect& clip, uint32_t colour, float fraction) const;
    void DrawHealthBar(int32_t kind);

    ButtonDef m_Def;
    const CGuiIconTable* m_IconTable;
    CHandleManager* m_HandleManager = nullptr;
    bool m_Toggleable;
    bool m_Toggled = false;
    float m_Progress = 1.0f;
    int32_t m_Counter = 0;
    int32_t m_State = STATE_ACTIVE;
    int32_t m_Highlight = 0;
    int32_t m_HealthHandle = 0;
    int32_t m_BlinkTime = 0;
    uint32_t m_BlinkTick = 0;
    std::function<int32_t(int32_t)> m_CountUpgrades;
};
