#include "hud/HudInfo.h"

#include "game/GameEngine.h"
#include "gui/GuiClock.h"
#include "gui/Widget.h"
#include "hud/HudFeedback.h"
#include "hud/InfoMessages.h"
#include "hud/MinimapWidget.h"
#include "hud/StatusBar.h"
#include "hud/Tooltips.h"
#include "objects/HandleManager.h"
#include "sound/SoundManager.h"

#include <memory>

namespace {

constexpr int32_t kMessageSoundFlags = 18;
constexpr int32_t kMessageSoundGroup = 1;

// The info messages over the whole screen, behind the other HUD widgets; takes no input.
class CInfoMessagesLayer : public CWidget {
public:
    explicit CInfoMessagesLayer(CInfoMessages& messages)
        : CWidget(GuiRect{0, 0, GUI_DESIGN_WIDTH, GUI_DESIGN_HEIGHT}, 1), m_Messages(messages)
    {
        SetDisabled(true);
        SetMouseEnabled(false);
    }
    void Update() override
    {
        const uint32_t now = GuiTickCount();
        if (m_LastMs != 0)
            m_Messages.Tick(int32_t(now - m_LastMs));
        m_LastMs = now;
    }
    void DrawContent(const GuiRect&) override { m_Messages.Render(GetScreenWidth(), GetScreenHeight(), false); }

private:
    CInfoMessages& m_Messages;
    uint32_t m_LastMs = 0;
};

}  // namespace

CHudInfo::CHudInfo(CGameEngine* engine, CWidget& root, CWidget* after, CMessageReceiver* listener)
    : m_GameEngine(engine), m_Root(root)
{
    m_InfoMessages = std::make_unique<CInfoMessages>(engine);
    m_InfoMessages->m_PlaySound = [](int32_t guid) {
        SoundManager().PlaySoundGUID(guid, kMessageSoundFlags, kMessageSoundGroup, false);
    };
    if (CHandleManager* hm = engine ? engine->GetHandleManager() : nullptr) {
        m_Feedback = std::make_unique<CHudFeedback>(hm->Feedback(), *m_InfoMessages);
        hm->SetGameFeedback(m_Feedback.get());
    }
    m_MessageLayer = m_Root.Add(std::make_unique<CInfoMessagesLayer>(*m_InfoMessages), after);
    const GuiRect& s = STATUS_BAR_RECT;
    m_StatusBar = m_Root.Add(std::make_unique<CStatusBarWidget>(s.left, s.top, s.right, s.bottom, engine), after);
    const GuiRect& m = MINIMAP_RECT;
    m_Minimap = m_Root.Add(std::make_unique<CMinimapWidget>(m.left, m.top, m.right, m.bottom, engine), after);
    if (listener)
        m_Minimap->AddListener(listener);
    // In front of everything, hidden until a button asks for it.
    const GuiRect& t = CTooltipWindow::STANDARD_RECT;
    m_Tooltip = m_Root.Add(std::make_unique<CTooltipWindow>(t.left, t.top, t.right, t.bottom,
                                                            engine ? engine->GetHandleManager() : nullptr, 0));
    for (CWidget* w : {static_cast<CWidget*>(m_StatusBar), static_cast<CWidget*>(m_Minimap),
                       static_cast<CWidget*>(m_Tooltip), m_MessageLayer})
        if (m_Root.GetScreenWidth() > 0)
            w->SetScreenSize(m_Root.GetScreenWidth(), m_Root.GetScreenHeight());
}

CHudInfo::~CHudInfo()
{
    m_Root.DeleteChild(m_StatusBar);
    m_Root.DeleteChild(m_Minimap);
    m_Root.DeleteChild(m_Tooltip);
    m_Root.DeleteChild(m_MessageLayer);
    CHandleManager* hm = m_GameEngine ? m_GameEngine->GetHandleManager() : nullptr;
    if (hm && m_Feedback && &hm->Feedback() == m_Feedback.get())
        hm->SetGameFeedback(&m_Feedback->GetInner());
}

bool CHudInfo::OnMessage(const int32_t* block)
{
    if (!block)
        return false;
    const int32_t count = block[1];
    if (block[0] == TOOLTIP_SHOW && count >= 2) {
        const int32_t percent = count >= 3 ? block[4] : 0;
        const bool placed = count >= 5;
        m_Tooltip->ShowTooltip(block[2], uint32_t(block[3]), percent, placed ? block[5] : -1, placed ? block[6] : -1);
        return true;
    }
    if (block[0] == TOOLTIP_HIDE && count >= 1) {
        m_Tooltip->HideTooltip(block[2]);
        return true;
    }
    return false;
}

void CHudInfo::SetVisible(bool visible)
{
    m_StatusBar->SetVisible(visible && m_StatusBarWanted ? 1 : 0);
    m_Minimap->SetVisible(visible ? 1 : 0);
    if (!visible)
        m_Tooltip->SetVisible(0);
}

void CHudInfo::ApplySettings(bool statusBar, bool enhancedTooltips, int32_t timePerChar)
{
    m_InfoMessages->SetTimePerChar(timePerChar);
    m_StatusBarWanted = statusBar;
    m_StatusBar->SetVisible(statusBar ? 1 : 0);
    m_Tooltip->GetTextElement().m_EnhancedTooltips = enhancedTooltips;
}
