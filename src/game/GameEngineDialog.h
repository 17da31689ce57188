#pragma once
// CGameEngineDialog: dialogue lines, portraits, info texts and info frames, and the in-game
// pages the running game opens (GameEngineDialog.cpp). The HUD shows them on the feedback
// service's GUI messages; a level script waits for a text by its id turning up among the
// speaking-text events, which the savegame keeps.
//
// Threads: main thread only.
#include "game/GameEngineTypes.h"
#include "core/IntList.h"
#include "game/GameRecords.h"

#include <map>
#include <string>

class CTriggerEngine;

class CGameEngineDialog : public CGameEnginePart<CGameEngineDialog> {
    friend class CGameEngine;
    friend struct CGameEngineProbe;
    friend class CGameEngineCamera;
    friend class CGameEngineClock;
    friend class CGameEngineCountDowns;
    friend class CGameEngineDebugDisplays;
    friend class CGameEngineFrameState;
    friend class CGameEngineKIServices;
    friend class CGameEngineLevel;
    friend class CGameEngineLighting;
    friend class CGameEngineMarkers;
    friend class CGameEngineQueries;
    friend class CGameEngineQuests;
    friend class CGameEngineTextHooks;
    friend class CGameEngineUnits;

public:
    // ---- dialogue lines, portraits, info texts and info frames (GameEngineDialog.cpp) ----
    // The HUD shows them on the feedback service's GUI messages; a script waits for a text by
    // its id turning up in m_SpeakingTextEvents.
    void ShowPortrait(int32_t position, int32_t frameGuid, int32_t portraitGuid);
    void HidePortrait(int32_t position);
    // Positions 0..3 are dialogue slots of the HUD; from 4 on the line belongs to an info frame.
    void ShowDlgText(int32_t textId, int32_t position);
    void EndSpeaking();
    void TickSpeaking(int32_t ms);
    bool RemoveSpeakingTextEvent(int32_t textId);
    bool IsSpeakingTextEvent(int32_t textId) const;
    // The speech stream's length, else the text's speaking time, else 0.
    int32_t GetSpeechLength(int32_t textId);
    // Characters of the text times "TimePerChar"; -1 when the text table has no such text.
    int32_t GetSpeakingTime(int32_t textId) const;
    // False for a slot outside 0..3 or a text id without text.
    bool ShowInfoText(int32_t slot, int32_t textId);
    void TickInfoTexts(int32_t ms);
    // Type 1 right edge, 2 left edge, 3 centred; one frame per text id.
    void AddInfoFrame(int32_t x, int32_t y, int32_t textId, int32_t type);
    void RemoveInfoFrame(int32_t textId);
    // A framed dialogue text in the menu-frame style; pauses the game (the frame's closer
    // resumes it). Nothing without a HUD.
    void StartInGameDialog(int32_t textId, int32_t type);
    void SetTimePerChar(int32_t ms) { m_TimePerChar = ms; }
    const std::map<int32_t, InfoFrameDesc>& GetInfoFrames() const { return m_InfoFrames; }
    std::map<int32_t, InfoFrameDesc>& InfoFrames() { return m_InfoFrames; }
    // Builds the HUD's widgets of the frames anew (after a load).
    void ShowAllInfoFrames();
    // A dialogue script (trigger engine -1) beside the level's; the level's scripts wait while
    // it runs. A running one is replaced; false when the file cannot be loaded.
    bool StartDialogTrigger(const std::string& file);
    void StopDialogTrigger() { m_IsDialogTriggerRunning = false; }
    bool IsDialogTriggerRunning() const { return m_IsDialogTriggerRunning; }
    // Per step: the in-game options asked for, the quest-menu key and the dialogue script.
    void CheckQuestMenuKey(int32_t ms);
    // The next CheckQuestMenuKey opens the in-game options.
    void RequestIngameOptions(bool request) { m_IsIngameOptionsRequested = request; }
    bool IsIngameOptionsRequested() const { return m_IsIngameOptionsRequested; }
    void ShowIngameOptions();
    void ShowQuestMenu();
    // The chat window of type 1 (to all), 2 (to friends) or 3 (to the chat mask); nothing while
    // a page is open, in cinema mode or without a controlling player.
    void ShowChatWindow(int32_t type);
    // The wait of a loaded network game for its players: the game stands still (menu state 5)
    // behind "lan4" until the host starts it; nothing when another page is open.
    void OpenNetworkWaitDialog();
    void CloseNetworkWaitDialog();
    // Players 0 to 7 of the human type.
    int32_t GetHumanPlayerCount() const;

protected:
    int32_t m_SpeechSoundId = -1;
    int32_t m_TimePerChar = 88;
    std::map<int32_t, InfoFrameDesc> m_InfoFrames;
    bool m_IsDialogTriggerRunning = false;
    bool m_IsIngameOptionsRequested = false;
    bool m_QuestMenuKeyLatch = false;
    CIntList m_SpeakingTextEvents;
    bool m_IsTextSpeaking = false;
    int32_t m_ShowInfoTimer[4] = {};
    int32_t m_ShowInfoTextID[4] = {};
    int32_t m_CurSpeakingTextGuid = 0;
    int32_t m_CurSpeakingTextCounter = 0;
    int32_t m_CurSpeakingTextPosition = 0;
};
