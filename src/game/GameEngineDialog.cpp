// Dialogue lines, portraits, info texts and info frames: the timing lives here, the HUD draws
// them on the feedback service's GUI messages. A script waits for a text by its id turning up in
// m_SpeakingTextEvents, so every path that ends a text reports it there exactly once.
#include "game/GameEngine.h"

#include "game/GameFeedback.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerEconomy.h"
#include "script/TriggerEngine.h"

namespace {

enum GuiDialogMessage : int32_t {
    kGuiShowPortrait = 30,
    kGuiHidePortrait = 31,
    kGuiShowText = 32,
    kGuiHideText = 33,
};

constexpr int32_t kOpaqueWhite = -1;
constexpr int32_t kDialogSlots = 4;          // positions from here on belong to info frames
constexpr int32_t kInfoSlots = 4;
constexpr int32_t kInfoGuiSlotBase = 2;      // info slot 0 is the HUD's text slot 2
constexpr int32_t kCutOffFadeMs = 2000;
constexpr int32_t kEndFadeMs = 1000;

constexpr int32_t kFrameSkin = 0x40;
constexpr int32_t kFrameRightEdge = 0x001;
constexpr int32_t kFrameLeftEdge = 0x002;
constexpr int32_t kFrameCentred = 0x400;
constexpr int32_t kFrameDialog = 0x250;      // skin, fixed width, close button
constexpr int32_t kFrameTextFlags = 7;
constexpr int32_t kFrameSize = 100;
constexpr int32_t kDialogFrameSlot = 100500;
constexpr const char* kFrameBackground = "data/gifcon/infoframe.bkg";
constexpr const char* kDialogBackground = "data/men\xFC/menuframe.bkg";
constexpr const char* kFrameFont = "InfoFrame";
constexpr int32_t kDialogTriggerEngineId = -1;
constexpr const char* kQuestMenuKey = "KD_CHECK_QUESTMENU";
constexpr const char* kIngameOptionsPage = "ingameoptions";
constexpr const char* kQuestMenuPage = "questmenu";
constexpr const char* kNetworkWaitPage = "lan4";

// Listed exactly once, at the end.
void ReportFinished(CIntList& events, int32_t textId)
{
    events.RemoveValue(textId);
    events.AddTail(textId);
}

}  // namespace

void CGameEngine::ShowPortrait(int32_t position, int32_t frameGuid, int32_t portraitGuid)
{
    m_HandleManager->GetEconomy().Feedback().SendGuiMessage(
        {kGuiShowPortrait, position, frameGuid, kOpaqueWhite, portraitGuid, kOpaqueWhite});
}

void CGameEngine::HidePortrait(int32_t position)
{
    m_HandleManager->GetEconomy().Feedback().SendGuiMessage({kGuiHidePortrait, position});
}

int32_t CGameEngine::GetSpeakingTime(int32_t textId) const
{
    const std::u16string text = m_FrontEnd ? m_FrontEnd->GetText(textId) : std::u16string();
    if (text.empty())
        return -1;
    return int32_t(text.size()) * m_TimePerChar;
}

int32_t CGameEngine::GetSpeechLength(int32_t textId)
{
    const int32_t length = m_HandleManager->GetEconomy().Feedback().GetSpeechFileLength(textId);
    if (length >= 0)
        return length;
    const int32_t speaking = GetSpeakingTime(textId);
    return speaking < 0 ? 0 : speaking;
}

void CGameEngine::ShowDlgText(int32_t textId, int32_t position)
{
    IGameFeedback& feedback = m_HandleManager->GetEconomy().Feedback();
    const bool cutOff = m_IsTextSpeaking;
    const int32_t cutOffPosition = m_CurSpeakingTextPosition;
    if (cutOff) {
        // A line cut off by the next one counts as finished.
        if (m_SpeechSoundId >= 0)
            feedback.FadeOutSound(m_SpeechSoundId, kCutOffFadeMs);
        m_SpeechSoundId = -1;
        m_SpeakingTextEvents.AddTail(m_CurSpeakingTextGuid);
    }
    m_CurSpeakingTextPosition = position;
    m_CurSpeakingTextGuid = textId;
    int32_t length = -1;
    m_SpeechSoundId = feedback.PlaySpeech(textId, length);
    m_CurSpeakingTextCounter = length;
    if (m_SpeechSoundId < 0) {
        if (length < 0) {
            const int32_t speaking = GetSpeakingTime(textId);
            if (speaking < 0) {
                // Neither speech nor text (a headless game has no text table): nothing to
                // show, and the line is over at once, or the script waiting for it would wait
                // for good.
                m_IsTextSpeaking = false;
                m_CurSpeakingTextCounter = 0;
                ReportFinished(m_SpeakingTextEvents, textId);
                // The cut-off line's text would otherwise stay, with no line left to take it.
                if (cutOff && cutOffPosition < kDialogSlots)
                    feedback.SendGuiMessage({kGuiHideText, cutOffPosition});
                return;
            }
            m_CurSpeakingTextCounter = speaking;
        } else {
            m_CurSpeakingTextCounter = length * 3 / 2;
        }
    }
    m_IsTextSpeaking = true;
    if (position < kDialogSlots)
        feedback.SendGuiMessage({kGuiShowText, position, textId, kOpaqueWhite});
    // An earlier finish of the same text no longer counts.
    m_SpeakingTextEvents.RemoveValue(textId);
}

void CGameEngine::TickSpeaking(int32_t ms)
{
    if (!m_IsTextSpeaking)
        return;
    m_CurSpeakingTextCounter -= ms;
    if (m_CurSpeakingTextCounter > 0)
        return;
    if (m_SpeechSoundId >= 0 && m_HandleManager->GetEconomy().Feedback().IsSoundPlaying(m_SpeechSoundId))
        return;
    ReportFinished(m_SpeakingTextEvents, m_CurSpeakingTextGuid);
    EndSpeaking();
}

void CGameEngine::EndSpeaking()
{
    m_CurSpeakingTextCounter = 0;
    m_IsTextSpeaking = false;
    IGameFeedback& feedback = m_HandleManager->GetEconomy().Feedback();
    if (m_SpeechSoundId >= 0 && feedback.IsSoundPlaying(m_SpeechSoundId))
        feedback.FadeOutSound(m_SpeechSoundId, kEndFadeMs);
    m_SpeechSoundId = -1;
    if (m_CurSpeakingTextPosition >= kDialogSlots)
        RemoveInfoFrame(m_CurSpeakingTextGuid);
    else
        feedback.SendGuiMessage({kGuiHideText, m_CurSpeakingTextPosition});
}

bool CGameEngine::RemoveSpeakingTextEvent(int32_t textId)
{
    return m_SpeakingTextEvents.RemoveValue(textId);
}

bool CGameEngine::IsSpeakingTextEvent(int32_t textId) const
{
    return m_SpeakingTextEvents.Contains(textId);
}

bool CGameEngine::ShowInfoText(int32_t slot, int32_t textId)
{
    if (slot < 0 || slot >= kInfoSlots)
        return false;
    const std::u16string text = m_FrontEnd ? m_FrontEnd->GetText(textId) : std::u16string();
    if (text.empty())
        return false;
    m_InfoHistory.AddTail(textId);
    if (m_ShowInfoTimer[slot] > 0)
        m_SpeakingTextEvents.AddTail(m_ShowInfoTextID[slot]);
    m_ShowInfoTimer[slot] = int32_t((uint32_t(text.size()) * uint32_t(m_TimePerChar) * 3u) >> 1);
    m_ShowInfoTextID[slot] = textId;
    IGameFeedback& feedback = m_HandleManager->GetEconomy().Feedback();
    feedback.PlaySoundEvent("SFX_TEXT");
    feedback.SendGuiMessage({kGuiShowText, slot + kInfoGuiSlotBase, textId, kOpaqueWhite});
    return true;
}

void CGameEngine::TickInfoTexts(int32_t ms)
{
    for (int32_t slot = 0; slot < kInfoSlots; ++slot) {
        if (m_ShowInfoTimer[slot] <= 0)
            continue;
        m_ShowInfoTimer[slot] -= ms;
        if (m_ShowInfoTimer[slot] > 0 && !m_IsCinemaScope)
            continue;
        m_ShowInfoTimer[slot] = 0;
        m_HandleManager->GetEconomy().Feedback().SendGuiMessage({kGuiHideText, slot + kInfoGuiSlotBase});
        ReportFinished(m_SpeakingTextEvents, m_ShowInfoTextID[slot]);
    }
}

void CGameEngine::AddInfoFrame(int32_t x, int32_t y, int32_t textId, int32_t type)
{
    RemoveInfoFrame(textId);
    InfoFrameDesc desc;
    desc.Flags = kFrameSkin;
    if (type == 2)
        desc.Flags |= kFrameLeftEdge;
    else if (type == 1)
        desc.Flags |= kFrameRightEdge;
    else if (type == 3)
        desc.Flags |= kFrameCentred;
    desc.Extent = RectRecord{x, y, x + kFrameSize, y + kFrameSize};
    desc.Background = kFrameBackground;
    desc.TextFlags = kFrameTextFlags;
    desc.TextGuid = textId;
    desc.TextFont = kFrameFont;
    desc.TextColor = 0xFFFFFFFFu;
    m_InfoFrames[textId] = desc;
    m_HandleManager->GetEconomy().Feedback().ShowInfoFrame(desc);
}

void CGameEngine::RemoveInfoFrame(int32_t textId)
{
    auto it = m_InfoFrames.find(textId);
    if (it == m_InfoFrames.end())
        return;
    m_InfoFrames.erase(it);
    m_HandleManager->GetEconomy().Feedback().RemoveInfoFrame(textId);
}

void CGameEngine::StartInGameDialog(int32_t textId, int32_t type)
{
    IGameFeedback& feedback = m_HandleManager->GetEconomy().Feedback();
    RectRecord extent;
    if (!feedback.GetGuiSlotRect(kDialogFrameSlot, extent))
        return;
    RemoveInfoFrame(textId);
    RemoveInfoFrame(m_CurSpeakingTextGuid);
    m_InfoHistory.AddTail(textId);
    PauseGame();
    InfoFrameDesc desc;
    desc.Extent = extent;
    desc.Flags = kFrameDialog | (type == 1 ? kFrameRightEdge : 0);
    desc.Background = kDialogBackground;
    desc.TextFlags = kFrameTextFlags;
    desc.TextGuid = textId;
    desc.TextFont = kFrameFont;
    desc.TextColor = 0xFFFFFFFFu;
    desc.unsavedFrame[0] = kFrameSize;
    desc.unsavedFrame[1] = kFrameSize;
    m_InfoFrames[textId] = desc;
    feedback.ShowInfoFrame(desc);
}

void CGameEngine::ShowAllInfoFrames()
{
    for (const auto& [id, desc] : m_InfoFrames)
        m_HandleManager->GetEconomy().Feedback().ShowInfoFrame(desc);
}

bool CGameEngine::StartDialogTrigger(const std::string& file)
{
    m_DialogTriggerEngine.reset();
    m_IsDialogTriggerRunning = false;
    auto engine = std::make_unique<CTriggerEngine>(this, kDialogTriggerEngineId);
    if (!engine->LoadTriggerFile(file))
        return false;
    engine->SetKiPaused(m_KIStartState != 0);
    m_DialogTriggerEngine = std::move(engine);
    m_IsDialogTriggerRunning = true;
    return true;
}

void CGameEngine::ShowIngameOptions()
{
    if (m_FrontEnd)
        m_FrontEnd->OpenGameMenu(kIngameOptionsPage);
}

void CGameEngine::ShowChatWindow(int32_t type)
{
    static constexpr const char* kChatPages[] = {"chatwindow", "chatwindow2", "chatwindow3"};
    if (type < 1 || type > 3 || m_MenuState != MENUSTATE_NONE || m_IsCinemaScope || m_GameType == GAMETYPE_NO_CONTROL)
        return;
    // The page's opener empties the chat input line first.
    if (m_FrontEnd)
        m_FrontEnd->OpenGameMenu(kChatPages[type - 1]);
}

void CGameEngine::OpenNetworkWaitDialog()
{
    if (m_MenuState != MENUSTATE_NONE)
        return;
    m_MenuState = MENUSTATE_STOPS_NETWORK_GAME;
    if (m_FrontEnd)
        m_FrontEnd->OpenGameMenu(kNetworkWaitPage);
}

void CGameEngine::CloseNetworkWaitDialog()
{
    m_MenuState = MENUSTATE_NONE;
    if (m_FrontEnd)
        m_FrontEnd->CloseGameMenu(kNetworkWaitPage);
}

int32_t CGameEngine::GetHumanPlayerCount() const
{
    int32_t count = 0;
    for (int32_t i = 0; i < MAX_PLAYERS; ++i)
        count += m_Player[static_cast<size_t>(i)].GetType() == PLAYER_TYPE_HUMAN ? 1 : 0;
    return count;
}

void CGameEngine::ShowQuestMenu()
{
    if (m_FrontEnd)
        m_FrontEnd->OpenGameMenu(kQuestMenuPage);
}

void CGameEngine::CheckQuestMenuKey(int32_t ms)
{
    if (m_IsIngameOptionsRequested) {
        m_IsIngameOptionsRequested = false;
        ShowIngameOptions();
    }
    if (!m_IsDialogTriggerRunning) {
        // A stopped script goes here; it may be the one running this very call.
        m_DialogTriggerEngine.reset();
        // Held over several steps, the key opens the menu once.
        if (m_FrontEnd && m_FrontEnd->IsKeyHeld(kQuestMenuKey) && !m_QuestMenuKeyLatch) {
            m_QuestMenuKeyLatch = true;
            ShowQuestMenu();
        }
        return;
    }
    if (IsPaused() || !m_DialogTriggerEngine)
        return;
    if (m_DialogTriggerEngine->Tick(ms) > 0 && m_IsDialogTriggerRunning)
        return;
    m_DialogTriggerEngine.reset();
    m_IsDialogTriggerRunning = false;
}
