#pragma once
// The HUD's information widgets of a running game: the status bar along the top, the button
// tooltips and the info messages, put under the root the in-game GUI is given. While it lives,
// the game's info messages come to it, and so do its dialogue lines, portraits and info texts
// (the monologue box) and its info frames.
//
// Threads: main thread only.
#include "gui/GuiTypes.h"

#include "game/GameRecords.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class CGameEngine;
class CGuiIconTable;
class CHudFeedback;
class CInfoFrame;
class CMonologueBox;
class CInfoMessages;
class CMessageReceiver;
class CStatusBarWidget;
class CTooltipWindow;
class CWidget;

class CHudInfo {
public:
    static constexpr GuiRect STATUS_BAR_RECT{0, 0, GUI_DESIGN_WIDTH, 28};

    // The widgets go under the root, which owns them, right after `after` (the game view, so
    // that menus stay in front of them; null: at the end); listener answers the monologue box.
    // Info frames go right after `after` (the game view) too, in front of it.
    CHudInfo(CGameEngine* engine, CWidget& root, CWidget* after, CMessageReceiver* listener,
             CGuiIconTable* icons = nullptr);
    ~CHudInfo();
    CHudInfo(const CHudInfo&) = delete;
    CHudInfo& operator=(const CHudInfo&) = delete;

    // Messages for the tooltip: TOOLTIP_SHOW {message, flags, percent, x, y} (the last three may
    // be left out) and TOOLTIP_HIDE {message}. False for other ids.
    enum : int32_t { TOOLTIP_SHOW = 200, TOOLTIP_HIDE = 210 };
    bool OnMessage(const int32_t* block);
    void SetVisible(bool visible);
    // Message 28 of the game: the status bar shown (when the player's setting allows it) or not.
    void ShowStatusBar(bool on);
    // The player's settings: the status bar switch, the tooltips' extra lines and the time a
    // message shows per character.
    void ApplySettings(bool statusBar, bool enhancedTooltips, int32_t timePerChar);
    CStatusBarWidget* GetStatusBar() const { return m_StatusBar; }
    CTooltipWindow* GetTooltip() const { return m_Tooltip; }
    CInfoMessages* GetInfoMessages() const { return m_InfoMessages.get(); }
    CMonologueBox* GetMonologueBox() const { return m_Monologue; }

    // The game's dialogue and scene blocks (no count word).
    void OnGameMessage(const std::vector<int32_t>& block);
    // One frame per text id: a second one replaces the first.
    void ShowInfoFrame(const InfoFrameDesc& desc);
    void RemoveInfoFrame(int32_t textId);
    CInfoFrame* FindInfoFrame(int32_t textId) const;
    bool GetSlotRect(int32_t slot, RectRecord& rect) const;
    // The close button of a frame: the game removes the frame and a paused dialogue goes on.
    void OnInfoFrameClosed(int32_t textId);

    CGameEngine* GetGameEngine() const { return m_GameEngine; }

private:
    CGameEngine* m_GameEngine;
    CWidget& m_Root;
    std::unique_ptr<CInfoMessages> m_InfoMessages;
    std::unique_ptr<CHudFeedback> m_Feedback;
    CWidget* m_MessageLayer = nullptr;
    CWidget* m_CountDownLayer = nullptr;
    CWidget* m_DebugTextLayer = nullptr;
    CStatusBarWidget* m_StatusBar = nullptr;
    CTooltipWindow* m_Tooltip = nullptr;
    CMonologueBox* m_Monologue = nullptr;
    CGuiIconTable* m_IconTable = nullptr;
    CWidget* m_FrameAfter = nullptr;
    std::map<int32_t, CInfoFrame*> m_InfoFrames;
    std::unique_ptr<CMessageReceiver> m_FrameCloser;
    bool m_StatusBarWanted = true;
};
