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

// All bits set, the same value the frames use as their text colour.
constexpr int32_t kOpaqueWhite = -1;
constexpr int32_t kDialogSlots = 4;          // positions from here on belong to info frames
constexpr int32_t kInfoSlots = 4;
// Info slots 0 to 3 thus land on the HUD's text slots 2 to 5, and slots 2 and 3 are also dialogue
// positions.
constexpr int32_t kInfoGuiSlotBase = 2;      // info slot 0 is the HUD's text slot 2
constexpr int32_t kCutOffFadeMs = 2000;
constexpr int32_t kEndFadeMs = 1000;

constexpr int32_t kFrameSkin = 0x40;
constexpr int32_t kFrameRightEdge = 0x001;
constexpr int32_t kFrameLeftEdge = 0x002;
constexpr int32_t kFrameCentred = 0x400;
// The value already contains kFrameSkin, so StartInGameDialog does not add it.
constexpr int32_t kFrameDialog = 0x250;      // skin, fixed width, close button
constexpr int32_t kFrameTextFlags = 7;
constexpr int32_t kFrameSize = 100;
constexpr int32_t kDialogFrameSlot = 100500;
constexpr const char* kFrameBackground = "data/gifcon/infoframe.bkg";
// The byte is written as an escape so that the path does not depend on the encoding of the source
// file. The slash ends the escape because it is no hex digit.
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

void CGameEngineDialog::ShowPortrait(int32_t position, int32_t frameGuid, int32_t portraitGuid)
{
    Game().GetHandleManager()->GetEconomy().Feedback().SendGuiMessage(
        {kGuiShowPortrait, position, frameGuid, kOpaqueWhite, portraitGuid, kOpaqueWhite});
}

void CGameEngineDialog::HidePortrait(int32_t position)
{
    Game().GetHandleManager()->GetEconomy().Feedback().SendGuiMessage({kGuiHidePortrait, position});
}

// Reading time in milliseconds: with the default of 88 per character, a text of 20 characters
// takes 1760. A missing front end and an empty text both give -1, which callers must not use as a
// time.
int32_t CGameEngineDialog::GetSpeakingTime(int32_t textId) const
{
    const std::u16string text = Game().GetFrontEnd() ? Game().GetFrontEnd()->GetText(textId) : std::u16string();
    if (text.empty())
        return -1;
    return int32_t(text.size()) * m_TimePerChar;
}

int32_t CGameEngineDialog::GetSpeechLength(int32_t textId)
{
    const int32_t length = Game().GetHandleManager()->GetEconomy().Feedback().GetSpeechFileLength(textId);
    // A known length of 0 is passed on as it is; only a negative one falls back to the text.
    if (length >= 0)
        return length;
    const int32_t speaking = GetSpeakingTime(textId);
    return speaking < 0 ? 0 : speaking;
}

void CGameEngineDialog::ShowDlgText(int32_t textId, int32_t position)
{
    IGameFeedback& feedback = Game().GetHandleManager()->GetEconomy().Feedback();
    // The old state is copied before the members are overwritten, because the early return below
    // still has to clear the old line's slot.
    const bool cutOff = m_IsTextSpeaking;
    const int32_t cutOffPosition = m_CurSpeakingTextPosition;
    if (cutOff) {
        // A line cut off by the next one counts as finished.
        if (m_SpeechSoundId >= 0)
            feedback.FadeOutSound(m_SpeechSoundId, kCutOffFadeMs);
        m_SpeechSoundId = -1;
        // This must come before the new id replaces the old one. If the same text is started
        // again, the removal at the end of this method takes the entry out again.
        m_SpeakingTextEvents.AddTail(m_CurSpeakingTextGuid);
    }
    m_CurSpeakingTextPosition = position;
    m_CurSpeakingTextGuid = textId;
    int32_t length = -1;
    // PlaySpeech gives back a sound id and, through the second argument, a length. With a sound,
    // the counter is that length. Without a sound but with a length, the line stands for one and a
    // half times the length. With neither, the text's speaking time is used.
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
                // Nothing is left running here, so TickSpeaking will not report this text a second
                // time.
                m_CurSpeakingTextCounter = 0;
                ReportFinished(m_SpeakingTextEvents, textId);
                // The cut-off line's text would otherwise stay, with no line left to take it.
                if (cutOff && cutOffPosition < kDialogSlots)
                    feedback.SendGuiMessage({kGuiHideText, cutOffPosition});
                return;
            }
            m_CurSpeakingTextCounter = speaking;
        } else {
            // Multiplied before dividing so that only the final half is lost: a length of 4000
            // gives 6000, one of 3001 gives 4501.
            m_CurSpeakingTextCounter = length * 3 / 2;
        }
    }
    m_IsTextSpeaking = true;
    // From position 4 on no text message is sent, since the line belongs to an info frame that is
    // added separately.
    if (position < kDialogSlots)
        feedback.SendGuiMessage({kGuiShowText, position, textId, kOpaqueWhite});
    // An earlier finish of the same text no longer counts.
    m_SpeakingTextEvents.RemoveValue(textId);
}

void CGameEngineDialog::TickSpeaking(int32_t ms)
{
    if (!m_IsTextSpeaking)
        return;
    // The counter may fall below 0 and goes on falling while the sound still plays.
    m_CurSpeakingTextCounter -= ms;
    if (m_CurSpeakingTextCounter > 0)
        return;
    // A sound that outlasts its counter holds the line open, so the speech is not faded out before
    // its end.
    if (m_SpeechSoundId >= 0 && Game().GetHandleManager()->GetEconomy().Feedback().IsSoundPlaying(m_SpeechSoundId))
        return;
    // EndSpeaking does not touch the event list, so the finish has to be reported here or a script
    // waiting for the text would go on waiting.
    ReportFinished(m_SpeakingTextEvents, m_CurSpeakingTextGuid);
    EndSpeaking();
}

void CGameEngineDialog::EndSpeaking()
{
    m_CurSpeakingTextCounter = 0;
    m_IsTextSpeaking = false;
    IGameFeedback& feedback = Game().GetHandleManager()->GetEconomy().Feedback();
    // Coming from TickSpeaking, the sound has already ended. The fade is for callers that end a
    // line while it is still being spoken.
    if (m_SpeechSoundId >= 0 && feedback.IsSoundPlaying(m_SpeechSoundId))
        feedback.FadeOutSound(m_SpeechSoundId, kEndFadeMs);
    m_SpeechSoundId = -1;
    // The position decides what is taken away: an info frame is found by the text id, a dialogue
    // line by its HUD slot.
    if (m_CurSpeakingTextPosition >= kDialogSlots)
        RemoveInfoFrame(m_CurSpeakingTextGuid);
    else
        feedback.SendGuiMessage({kGuiHideText, m_CurSpeakingTextPosition});
}

// Takes the finish out of the list, so a later question for the same text no longer sees it;
// IsSpeakingTextEvent only looks.
bool CGameEngineDialog::RemoveSpeakingTextEvent(int32_t textId)
{
    return m_SpeakingTextEvents.RemoveValue(textId);
}

bool CGameEngineDialog::IsSpeakingTextEvent(int32_t textId) const
{
    return m_SpeakingTextEvents.Contains(textId);
}

bool CGameEngineDialog::ShowInfoText(int32_t slot, int32_t textId)
{
    if (slot < 0 || slot >= kInfoSlots)
        return false;
    const std::u16string text = Game().GetFrontEnd() ? Game().GetFrontEnd()->GetText(textId) : std::u16string();
    // The checks come before any change, so a refused text neither enters the history nor disturbs
    // the text already in the slot.
    if (text.empty())
        return false;
    Game().m_InfoHistory.AddTail(textId);
    // A text still showing in this slot is replaced and counts as finished. Its id must be
    // reported before the new one overwrites it.
    if (m_ShowInfoTimer[slot] > 0)
        m_SpeakingTextEvents.AddTail(m_ShowInfoTextID[slot]);
    // One and a half times the reading time: 20 characters at 88 give 20 * 88 * 3 = 5280, halved
    // to 2640 milliseconds. The product is formed in unsigned arithmetic.
    m_ShowInfoTimer[slot] = int32_t((uint32_t(text.size()) * uint32_t(m_TimePerChar) * 3u) >> 1);
    m_ShowInfoTextID[slot] = textId;
    IGameFeedback& feedback = Game().GetHandleManager()->GetEconomy().Feedback();
    feedback.PlaySoundEvent("SFX_TEXT");
    feedback.SendGuiMessage({kGuiShowText, slot + kInfoGuiSlotBase, textId, kOpaqueWhite});
    return true;
}

void CGameEngineDialog::TickInfoTexts(int32_t ms)
{
    for (int32_t slot = 0; slot < kInfoSlots; ++slot) {
        // A timer of 0 marks a free slot. Skipping it keeps a finished text from being hidden and
        // reported again in each later step.
        if (m_ShowInfoTimer[slot] <= 0)
            continue;
        m_ShowInfoTimer[slot] -= ms;
        // Cinema mode ends the info texts at once, whatever time they have left, and they are
        // reported like texts that ran out.
        if (m_ShowInfoTimer[slot] > 0 && !Game().IsCinemaScope())
            continue;
        m_ShowInfoTimer[slot] = 0;
        Game().GetHandleManager()->GetEconomy().Feedback().SendGuiMessage({kGuiHideText, slot + kInfoGuiSlotBase});
        ReportFinished(m_SpeakingTextEvents, m_ShowInfoTextID[slot]);
    }
}

void CGameEngineDialog::AddInfoFrame(int32_t x, int32_t y, int32_t textId, int32_t type)
{
    // An older frame with this text id is taken off the HUD first, since the map entry below holds
    // one frame per id.
    RemoveInfoFrame(textId);
    InfoFrameDesc desc;
    desc.Flags = kFrameSkin;
    // A type other than 1, 2 or 3 gets the skin flag alone. Type 2, for example, gives 0x40 + 0x02
    // = 0x42.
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
    // The description is kept so that ShowAllInfoFrames can rebuild the widget and RemoveInfoFrame
    // knows that there is one.
    m_InfoFrames[textId] = desc;
    Game().GetHandleManager()->GetEconomy().Feedback().ShowInfoFrame(desc);
}

void CGameEngineDialog::RemoveInfoFrame(int32_t textId)
{
    // An id without a frame sends nothing to the HUD, so callers may remove without asking first.
    auto it = m_InfoFrames.find(textId);
    if (it == m_InfoFrames.end())
        return;
    m_InfoFrames.erase(it);
    Game().GetHandleManager()->GetEconomy().Feedback().RemoveInfoFrame(textId);
}

void CGameEngineDialog::StartInGameDialog(int32_t textId, int32_t type)
{
    IGameFeedback& feedback = Game().GetHandleManager()->GetEconomy().Feedback();
    RectRecord extent;
    // Asked before anything is changed: without the slot there would be no frame whose closing
    // resumes the game, so the game must not be paused.
    if (!feedback.GetGuiSlotRect(kDialogFrameSlot, extent))
        return;
    RemoveInfoFrame(textId);
    // The frame of the line last spoken goes too. Its sound and counter are left alone, so
    // TickSpeaking still ends and reports that line.
    RemoveInfoFrame(m_CurSpeakingTextGuid);
    Game().m_InfoHistory.AddTail(textId);
    Game().PauseGame();
    InfoFrameDesc desc;
    desc.Extent = extent;
    // Type 1 adds the right-edge flag, giving 0x251; other types keep 0x250.
    desc.Flags = kFrameDialog | (type == 1 ? kFrameRightEdge : 0);
    desc.Background = kDialogBackground;
    desc.TextFlags = kFrameTextFlags;
    desc.TextGuid = textId;
    desc.TextFont = kFrameFont;
    desc.TextColor = 0xFFFFFFFFu;
    // AddInfoFrame puts the size into the extent; here the extent comes from the HUD's slot and
    // the size travels in this field.
    desc.unsavedFrame[0] = kFrameSize;
    desc.unsavedFrame[1] = kFrameSize;
    m_InfoFrames[textId] = desc;
    feedback.ShowInfoFrame(desc);
}

void CGameEngineDialog::ShowAllInfoFrames()
{
    for (const auto& [id, desc] : m_InfoFrames)
        Game().GetHandleManager()->GetEconomy().Feedback().ShowInfoFrame(desc);
}

bool CGameEngineDialog::StartDialogTrigger(const std::string& file)
{
    // The old script goes before the new file is read, so after a failed load no dialogue script
    // is running.
    Game().m_DialogTriggerEngine.reset();
    m_IsDialogTriggerRunning = false;
    auto engine = std::make_unique<CTriggerEngine>(&Game(), kDialogTriggerEngineId);
    if (!engine->LoadTriggerFile(file))
        return false;
    // The new engine takes over the pause state before it becomes the active one, ahead of its
    // first Tick.
    engine->SetKiPaused(Game().m_KIStartState != 0);
    Game().m_DialogTriggerEngine = std::move(engine);
    m_IsDialogTriggerRunning = true;
    return true;
}

void CGameEngineDialog::ShowIngameOptions()
{
    if (Game().GetFrontEnd())
        Game().GetFrontEnd()->OpenGameMenu(kIngameOptionsPage);
}

void CGameEngineDialog::ShowChatWindow(int32_t type)
{
    static constexpr const char* kChatPages[] = {"chatwindow", "chatwindow2", "chatwindow3"};
    // The range check also guards the index into the page table: types 1 to 3 become entries 0 to
    // 2.
    if (type < 1 || type > 3 || Game().GetMenuState() != MENUSTATE_NONE || Game().IsCinemaScope() || Game().GetGameType() == GAMETYPE_NO_CONTROL)
        return;
    // The page's opener empties the chat input line first.
    if (Game().GetFrontEnd())
        Game().GetFrontEnd()->OpenGameMenu(kChatPages[type - 1]);
}

void CGameEngineDialog::OpenNetworkWaitDialog()
{
    if (Game().GetMenuState() != MENUSTATE_NONE)
        return;
    // Set even without a front end, so a game without a window stands still as well.
    Game().m_MenuState = MENUSTATE_STOPS_NETWORK_GAME;
    if (Game().GetFrontEnd())
        Game().GetFrontEnd()->OpenGameMenu(kNetworkWaitPage);
}

void CGameEngineDialog::CloseNetworkWaitDialog()
{
    // The state is reset without a look at what it was, so this belongs only to the end of a wait
    // that OpenNetworkWaitDialog began.
    Game().m_MenuState = MENUSTATE_NONE;
    if (Game().GetFrontEnd())
        Game().GetFrontEnd()->CloseGameMenu(kNetworkWaitPage);
}

int32_t CGameEngineDialog::GetHumanPlayerCount() const
{
    int32_t count = 0;
    for (int32_t i = 0; i < MAX_PLAYERS; ++i)
        count += Game().m_Player[static_cast<size_t>(i)].GetType() == PLAYER_TYPE_HUMAN ? 1 : 0;
    return count;
}

void CGameEngineDialog::ShowQuestMenu()
{
    if (Game().GetFrontEnd())
        Game().GetFrontEnd()->OpenGameMenu(kQuestMenuPage);
}

void CGameEngineDialog::CheckQuestMenuKey(int32_t ms)
{
    if (m_IsIngameOptionsRequested) {
        // Cleared before the page opens, so one request opens it once.
        m_IsIngameOptionsRequested = false;
        ShowIngameOptions();
    }
    // StopDialogTrigger only clears the flag. The engine is destroyed here or after its Tick has
    // returned, never by the stop itself.
    if (!m_IsDialogTriggerRunning) {
        // A stopped script goes here; it may be the one running this very call.
        Game().m_DialogTriggerEngine.reset();
        // Held over several steps, the key opens the menu once.
        if (Game().GetFrontEnd() && Game().GetFrontEnd()->IsKeyHeld(kQuestMenuKey) && !m_QuestMenuKeyLatch) {
            m_QuestMenuKeyLatch = true;
            ShowQuestMenu();
        }
        return;
    }
    // While the game is paused, the dialogue script gets no time but stays loaded.
    if (Game().IsPaused() || !Game().m_DialogTriggerEngine)
        return;
    // The script goes on only when Tick returns more than 0 and the script did not stop itself
    // during that call. Otherwise it is dropped below and the level's scripts may run again.
    if (Game().m_DialogTriggerEngine->Tick(ms) > 0 && m_IsDialogTriggerRunning)
        return;
    Game().m_DialogTriggerEngine.reset();
    m_IsDialogTriggerRunning = false;
}
