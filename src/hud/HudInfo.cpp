/*
 * Builds the HUD's widgets under a root that owns them, and routes game messages to them for as
 * long as the object lives. The constructor wraps the economy's feedback service in its own, so
 * that the game's calls arrive here, and the destructor puts the former service back. Info frames
 * are also kept in a map by text id, which must stay in step with the widgets under the root. The
 * visibility methods combine the caller's wish with the player's setting in m_StatusBarWanted.
 */
#include "hud/HudInfo.h"

#include "game/GameEngine.h"
#include "gui/GuiClock.h"
#include "gui/Widget.h"
#include "hud/CountDownLayer.h"
#include "hud/DebugTextLayer.h"
#include "hud/GuiIconTable.h"
#include "hud/HudFeedback.h"
#include "hud/InfoFrame.h"
#include "hud/InfoMessages.h"
#include "hud/MonologueBox.h"
#include "hud/ToolbarButton.h"
#include "hud/StatusBar.h"
#include "hud/Tooltips.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerEconomy.h"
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
        // The first call just stores the time, as there is no earlier tick to measure from. The
        // unsigned difference stays right when the tick counter wraps.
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

// The lower 24 bits of a close button's word hold the text id.
constexpr uint32_t kFrameTextBits = 0x00FFFFFFu;
// Scene blocks are filled up to at least this many words before the monologue box gets them.
constexpr size_t kSceneBlockWords = 6;

// Hears the close buttons of the info frames.
class CInfoFrameCloser : public CMessageReceiver {
public:
    explicit CInfoFrameCloser(CHudInfo& info) : m_Info(info) {}
    int OnMessage(int32_t* block) override
    {
        // A count of at least 2 guarantees that words 2 and 3 exist before they are read. -1 tells
        // the sender that the block was not handled here.
        if (!block || block[0] != TOOLBAR_CLICK || block[1] < 2 || block[2] != CInfoFrame::CLOSE_MESSAGE)
            return -1;
        // The top byte is stripped before the lookup: 0x05000123 becomes text id 0x123.
        m_Info.OnInfoFrameClosed(int32_t(uint32_t(block[3]) & kFrameTextBits));
        return 0;
    }

private:
    CHudInfo& m_Info;
};

}  // namespace

CHudInfo::CHudInfo(CGameEngine* engine, CWidget& root, CWidget* after, CMessageReceiver* listener,
                   CGuiIconTable* icons)
    : m_GameEngine(engine), m_Root(root), m_IconTable(icons), m_FrameAfter(after)
{
    // The closer and the info messages are created before the widgets because frames get a pointer
    // to the one and the message layer holds a reference to the other.
    m_FrameCloser = std::make_unique<CInfoFrameCloser>(*this);
    m_InfoMessages = std::make_unique<CInfoMessages>(engine);
    m_InfoMessages->m_PlaySound = [](int32_t guid) {
        SoundManager().PlaySoundGUID(guid, kMessageSoundFlags, kMessageSoundGroup, false);
    };
    // Without a listener the callback stays unset. With one, an answer of exactly 1 counts as an
    // open build menu.
    if (listener)
        m_InfoMessages->m_BuildMenuOpen = [listener]() {
            int32_t query[2] = {CMonologueBox::MSG_BUILD_MENU_VISIBLE, 0};
            return listener->OnMessage(query) == 1;
        };
    if (CHandleManager* hm = engine ? engine->GetHandleManager() : nullptr) {
        // The service now in place has to be taken as the inner one before SetFeedback replaces
        // it; in the other order there would be nothing left to forward to or restore.
        m_Feedback = std::make_unique<CHudFeedback>(hm->GetEconomy().Feedback(), *m_InfoMessages);
        hm->GetEconomy().SetFeedback(m_Feedback.get());
        m_Feedback->SetHudInfo(this);
        m_Feedback->SetRefreshListener(listener);
    }
    m_MessageLayer = m_Root.Add(std::make_unique<CInfoMessagesLayer>(*m_InfoMessages), after);
    m_CountDownLayer = m_Root.Add(std::make_unique<CCountDownLayer>(engine), after);
    m_DebugTextLayer = m_Root.Add(std::make_unique<CDebugTextLayer>(engine), after);
    const GuiRect& s = STATUS_BAR_RECT;
    m_StatusBar = m_Root.Add(std::make_unique<CStatusBarWidget>(s.left, s.top, s.right, s.bottom, engine), after);
    if (listener)
        m_StatusBar->AddListener(listener);
    // Over the game view and its panels, behind the status bar and the menus.
    m_Monologue = m_Root.Add(
        std::make_unique<CMonologueBox>(GuiRect{0, 0, GUI_DESIGN_WIDTH, GUI_DESIGN_HEIGHT}, icons, engine), after);
    if (listener)
        m_Monologue->AddListener(listener);
    // In front of everything, hidden until a button asks for it.
    const GuiRect& t = CTooltipWindow::STANDARD_RECT;
    m_Tooltip = m_Root.Add(std::make_unique<CTooltipWindow>(t.left, t.top, t.right, t.bottom,
                                                            engine ? engine->GetHandleManager() : nullptr, 0));
    for (CWidget* w : {static_cast<CWidget*>(m_StatusBar), static_cast<CWidget*>(m_Tooltip), static_cast<CWidget*>(m_Monologue), m_MessageLayer,
                       m_CountDownLayer, m_DebugTextLayer})
        if (m_Root.GetScreenWidth() > 0)
            w->SetScreenSize(m_Root.GetScreenWidth(), m_Root.GetScreenHeight());
    // The tooltip of an upgrade button counts the upgrades still open.
    if (engine)
        m_Tooltip->GetTextElement().m_CountUpgrades = [engine](int32_t guid, int32_t player) {
            // The engine is captured as a plain pointer, so it must outlive the tooltip window.
            return engine->CountAvailableUpgrades(GUID(guid), player);
        };
    // A loaded game brings its frames along; the widgets are built anew from their descriptions.
    if (engine)
        engine->ShowAllInfoFrames();
}

CHudInfo::~CHudInfo()
{
    // The widgets go first, while the info messages still exist: the message layer refers to them,
    // and members are destroyed after this body. The engine must still be alive here, since its
    // handle manager is asked below.
    m_Root.DeleteChild(m_StatusBar);
    m_Root.DeleteChild(m_Tooltip);
    m_Root.DeleteChild(m_MessageLayer);
    m_Root.DeleteChild(m_CountDownLayer);
    m_Root.DeleteChild(m_DebugTextLayer);
    m_Root.DeleteChild(m_Monologue);
    for (auto& [id, frame] : m_InfoFrames)
        if (CWidget* parent = frame->GetParent())
            parent->DeleteChild(frame);
    CHandleManager* hm = m_GameEngine ? m_GameEngine->GetHandleManager() : nullptr;
    // From here on, scene blocks and info frames are dropped instead of reaching an object that is
    // being destroyed.
    if (m_Feedback)
        m_Feedback->SetHudInfo(nullptr);
    // The former service returns only if this HUD's service is still the installed one, so a
    // service set by someone else in the meantime is not overwritten. It must happen before
    // m_Feedback is destroyed.
    if (hm && m_Feedback && &hm->GetEconomy().Feedback() == m_Feedback.get())
        hm->GetEconomy().SetFeedback(&m_Feedback->GetInner());
}

bool CHudInfo::OnMessage(const int32_t* block)
{
    if (!block)
        return false;
    // The count leaves out the id and itself, so a count of n makes words 2 to n + 1 readable. For
    // example, the y position in word 6 needs a count of 5.
    const int32_t count = block[1];
    if (block[0] == TOOLTIP_SHOW && count >= 2) {
        const int32_t percent = count >= 3 ? block[4] : 0;
        // The position is taken as a pair: with a count of 4 the x value is ignored and both
        // coordinates become -1. A known id whose count is too small falls through to false.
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

void CHudInfo::OnGameMessage(const std::vector<int32_t>& block)
{
    if (block.empty())
        return;
    // The box takes a writable block without a length, so it gets a copy filled with zeros to six
    // words. A block of two words gains four zeros; longer ones keep their size.
    std::vector<int32_t> padded(block);
    if (padded.size() < kSceneBlockWords)
        padded.resize(kSceneBlockWords, 0);
    m_Monologue->OnMessage(padded.data());
}

void CHudInfo::ShowInfoFrame(const InfoFrameDesc& desc)
{
    // The old frame must leave before the map entry is overwritten below, or its widget would stay
    // under the root with no way to find it by id.
    RemoveInfoFrame(desc.TextGuid);
    auto frame = std::make_unique<CInfoFrame>(desc, m_IconTable, m_FrameCloser.get());
    frame->SetName("Ingame Text");
    if (m_Root.GetScreenWidth() > 0)
        frame->SetScreenSize(m_Root.GetScreenWidth(), m_Root.GetScreenHeight());
    // Beside the game view rather than in it: a paused game view takes no input, and the
    // frame of a paused dialogue must still take the click on its close button.
    m_InfoFrames[desc.TextGuid] = m_Root.Add(std::move(frame), m_FrameAfter);
}

void CHudInfo::RemoveInfoFrame(int32_t textId)
{
    auto it = m_InfoFrames.find(textId);
    if (it == m_InfoFrames.end())
        return;
    // The frame's own close button may be running: it goes after the current event.
    if (CWidget* parent = it->second->GetParent())
        parent->DeleteLater(it->second);
    // The entry goes at once although the widget may linger, so a new frame can take the same text
    // id immediately.
    m_InfoFrames.erase(it);
}

CInfoFrame* CHudInfo::FindInfoFrame(int32_t textId) const
{
    auto it = m_InfoFrames.find(textId);
    return it == m_InfoFrames.end() ? nullptr : it->second;
}

bool CHudInfo::GetSlotRect(int32_t slot, RectRecord& rect) const
{
    // Without an icon table the caller's rect stays untouched.
    if (!m_IconTable)
        return false;
    const GuiRect r = m_IconTable->GetSlotRect(slot);
    rect = RectRecord{r.left, r.top, r.right, r.bottom};
    return true;
}

void CHudInfo::OnInfoFrameClosed(int32_t textId)
{
    const CInfoFrame* frame = FindInfoFrame(textId);
    // Worked out before the engine removes the frame, because the pointer must not be relied on
    // afterwards. A frame with a close button counts as a dialogue.
    const bool dialog = frame && (frame->GetDesc().Flags & CInfoFrame::CLOSE_BUTTON);
    if (m_GameEngine) {
        m_GameEngine->RemoveInfoFrame(textId);
        // Closing a frame of another sort leaves a paused game paused.
        if (dialog && m_GameEngine->GetPauseState())
            m_GameEngine->ResumeGame();
    }
    // Covers the case without an engine, and does nothing if the frame has already left the map.
    RemoveInfoFrame(textId);
}

void CHudInfo::SetVisible(bool visible)
{
    // Showing the HUD again brings back the status bar if the setting allows it, but not the
    // tooltip, which waits for its next TOOLTIP_SHOW.
    m_StatusBar->SetVisible(visible && m_StatusBarWanted ? 1 : 0);
    if (!visible)
        m_Tooltip->SetVisible(0);
}

void CHudInfo::ShowStatusBar(bool on)
{
    // The switch is not stored; a later SetVisible or ApplySettings decides afresh.
    m_StatusBar->SetVisible(on && m_StatusBarWanted ? 1 : 0);
}

void CHudInfo::ApplySettings(bool statusBar, bool enhancedTooltips, int32_t timePerChar)
{
    // The info messages and the engine each hold this time, so both have to be told.
    m_InfoMessages->SetTimePerChar(timePerChar);
    if (m_GameEngine)
        m_GameEngine->SetTimePerChar(timePerChar);
    // Stored as well as applied, since SetVisible and ShowStatusBar consult it later.
    m_StatusBarWanted = statusBar;
    m_StatusBar->SetVisible(statusBar ? 1 : 0);
    m_Tooltip->GetTextElement().m_EnhancedTooltips = enhancedTooltips;
}
