#pragma once
// CMainControlMenus: what the menu pages ask of the application (IMenuHost): profiles and
// campaigns, the question boxes, the game set-up and its player slots, the statistics, the
// key bindings, the in-game pages and the settings by name; and the messages those pages send.
// A part of CMainControl, which hands it to the menu manager as the pages' host. The state the
// pages edit (question texts, level list, chat line, the binding being edited) is this part's;
// the campaign, the running game and the game being set up stay the control's.
//
// Threads: main thread only.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/KeyFunctionList.h"
#include "gui/MenuHost.h"

class CMainControl;
class CNetComEngine;

class CMainControlMenus final : public IMenuHost {
public:
    explicit CMainControlMenus(CMainControl& main) : m_Main(main) {}
    CMainControlMenus(const CMainControlMenus&) = delete;
    CMainControlMenus& operator=(const CMainControlMenus&) = delete;

    // ---- the application ----
    void QueueMessage(const int32_t* block) override;
    CGameEngine* GetGameEngine() const override;
    CGuiDesktop* GetDesktop() const override;
    bool IsAutoplayRunning() const override;
    bool IsMenuStart() const override;
    void ChangeDisplayMode(int width, int height, int depth) override;
    int32_t* SettingInt(const char* name) override;
    float* SettingFloat(const char* name) override;
    char16_t* SettingText(const char* name) override;
    bool SaveSettings() override;

    // ---- profiles ----
    int GetCurProfileIndex() const override;
    void FillProfileNames(std::vector<std::u16string>& names) const override;
    void SelectProfile(int index) override;
    bool CreateProfile(int& index) override;
    void CopyProfileNameToSettings() override;
    // The profile and its savegames.
    void DeleteProfile(int index);
    // Values of the current profile; names are lower-cased, a missing one reads as 0.
    int32_t GetProfileValue(const std::string& name) const;
    void SetProfileValue(const std::string& name, int32_t value);

    // ---- the campaigns ----
    int GetCurCampaignID() const override;
    int GetCurLevelID() const override;
    // 0 a level, 1 a video, 2 a headline; -1 when the position names no entry.
    int GetCurLevelEntry() const override;
    bool HasNextCampaignEntry() const override;
    void SetCurLevel(int index) override { SelectCampaignLevel(index); }
    // The current entry's file; "sorry for that!" when it has none.
    std::string GetCurVideoPath() const override;
    int GetCurAutosaveTextID() const;
    bool HasCampaignEntry(int campaign) const;
    bool IsCampaignAvailable(int campaign) const override { return HasCampaignEntry(campaign); }
    void FillLevelNames(std::vector<std::u16string>& names) const override { GetCampaignLevelNames(names); }
    int GetCurLevelTextID() const override;
    // The campaign and, as its current entry, the furthest one the current profile reached.
    void SelectCampaign(int campaign) override;
    // The entry becomes current and its file the next level to start.
    void SelectCampaignLevel(int index);
    // The names of the current campaign's entries the current profile has reached.
    void GetCampaignLevelNames(std::vector<std::u16string>& names) const;
    bool IsAutosaveName(const std::u16string& name) const;
    // Records the end of the current level in the profile, moves on and saves the profiles.
    void OnLevelFinished(bool completed);
    // Values of the current profile's current campaign entry: high × 100000 + low.
    void SetCampaignVar(int key, int32_t high, int32_t low);
    // The nearest entry at or before the current one (before it with skipCurrent) that holds
    // the key, back through the earlier campaigns.
    bool GetCampaignVar(int key, int32_t& high, int32_t& low, bool skipCurrent) const;
    void SetCampaignDifficulty(int value) override { m_CampaignDifficulty = value; }
    int GetCampaignDifficulty() const override { return m_CampaignDifficulty; }
    // Makes "<autosave name>-<difficulty>" the savegame name; whether that savegame exists.
    bool MakeAutosaveName() override;
    // A level script's autosave: a campaign level is saved once under its autosave name.
    void RequestAutosave();
    // A level started with game type -1 while the campaign runs on a playable entry.
    bool IsCampaignLevel() const;

    // ---- savegames ----
    void SetSavegameFolder(int kind) override;
    bool FillSavegameList(std::vector<std::string>& texts) override;
    bool SelectSavegame(int index) override;
    char16_t* GetSavegameNameBuffer() override;
    bool SavegameExists() const override;
    void MakeDefaultSaveName() override;
    // Saves the running game under the name as the save page does; false while no game runs
    // or a recorded game plays.
    bool RequestQuickSave(const std::u16string& name);

    // ---- question and message boxes ----
    void OpenInfoFrame(const char16_t* text, const int32_t* okMessage, const int32_t* cancelMessage,
                       const char16_t* okLabel, const char16_t* cancelLabel) override;
    void OpenMessageBox(const char16_t* text, const int32_t* okMessage, const char16_t* okLabel) override;
    const char16_t* GetRequestText() const override;
    const char16_t* GetRequestLabel(bool second) const override;
    void ConfirmInfoFrame() override { AnswerFirst(); }
    void CancelInfoFrame() override { AnswerSecond(); }
    // Dialog answers: the first (or second) stored message is queued, both are forgotten.
    void AnswerFirst();
    void AnswerSecond();
    // Resets the menu manager and removes all its dialogs.
    void ResetMenus();

    // ---- the game set-up and its lobby ----
    void FillGameTypes(std::vector<std::u16string>& names) const override;
    void FillMultiplayerLevels(std::vector<std::u16string>& names, int gameType) override;
    void FillRandomTerrainNames(std::vector<std::u16string>& names) const override;
    void FillRandomLandscapeNames(std::vector<std::u16string>& names) const override;
    void FillRandomDaytimeNames(std::vector<std::u16string>& names) const override;
    bool SelectMultiplayerLevel(int index) override;
    // The multiplayer levels of game type typeIndex become the list SelectMultiplayerLevel
    // picks from; a type out of the list's range selects none.
    void SelectLevelType(int typeIndex);
    size_t GetSelectedLevelCount() const { return m_MultiplayerLevels.size(); }
    bool IsLevelChosen() const override;
    std::string GetLevelPreviewName() const override;
    void PrepareGameSettings(bool keepRecords) override;
    int GetLobbyPlayerCount() const override;
    int GetChosenLevelPlayerCount() const override;
    bool GetLobbyPlayer(int netcomId, LobbyPlayerRecord& out) const override;
    // Replaces the record of the same netcom id, or adds it.
    void SetLobbyPlayer(const LobbyPlayerRecord& record) override;
    bool UpdateLobbyPlayer(const LobbyPlayerRecord& record) override;
    void ShowLobbyPages(bool show) override;
    bool BroadcastGameDescriptor() override;
    int GetSessionGameType() const override;
    // The running game's teams-locked flag; false without a game.
    bool IsLockTeams() const;

    // ---- the network games ----
    bool StartOpenGameSearch() override;
    void StopOpenGameSearch() override;
    void GetOpenGameNames(std::vector<std::u16string>& names) override;
    bool SelectOpenGame(int index) override;
    bool IsSessionHost() const override;
    int GetNetComID() const override;
    bool IsNetworkGame() const override;
    const char16_t* GetLobbyChatText() const override;
    void SendLobbyChat() override;

    // ---- statistics ----
    int GetStatisticsRowCount() const override;
    bool GetStatisticsRow(int row, std::u16string& name, int& colour, std::vector<std::u16string>& cells) const override;
    const char16_t* GetPlayTimeText() const override { return m_PlayTimeText.c_str(); }

    // ---- the running game's pages ----
    // ESCAPE in a running game opens the in-game menu; true when it did.
    bool OpenIngameMenu();
    // The quest or diplomacy page over the running game, in the in-game options' menu state.
    bool OpenPageOverGame(const std::string& page);
    static constexpr int32_t kMenuStatePageOverGame = 1;
    // The in-game load page over the running game (the console's quick load).
    bool OpenIngameLoadPage();
    // A chat window page ("chatwindow", "chatwindow2", "chatwindow3") with an empty input line.
    bool OpenChatWindow(const std::string& page);
    // Once the running game has ended for the local player (its menu state is a game-end
    // page's), that page opens; called after the game's steps.
    void OpenGameEndPage();
    char16_t* GetChatInputBuffer() override { return m_ChatInput.data(); }
    // The input line as typed; the line is emptied (the lobby chat sends it too).
    std::u16string TakeChatInput();
    void ClearChatInput() { m_ChatInput.fill(0); }
    void SendGameChat(int kind) override;
    void SendTribute(int resource, int amount) override;

    // ---- key bindings and input ----
    void GetKeyFunctionNames(std::vector<std::u16string>& names) override;
    void SelectKeyFunction(int index) override;
    char16_t* GetKeyNameBuffer() override { return m_KeyFunctions.GetNameBuffer(); }
    char16_t* GetKeyBuffer() override { return m_KeyFunctions.GetKeyBuffer(); }
    bool AssignKey(const CKeyChord& chord) override;
    void SetInputBlock(uint32_t bits, bool set) override;
    bool IsKeyActive(const char* name, bool forced) const override;
    void SetMouseSpeed(int speed) override;

    // The messages of the menu pages; false for a message that is none of theirs.
    bool HandleMessage(const int32_t* block);
    // A message {id, dialog name} for the queue (MCMSG_OPEN_DIALOG and the like).
    void QueueDialogMessage(int32_t id, const char* dialog);
    // Queues the opening (show) or closing of the LAN lobby's three dialogs.
    void ShowLanDialogs(bool show);

    // The set-up page's start: the chosen level (or random map) with the set-up's slots.
    void OnStartSetUpGame(const int32_t* block);

private:
    // The dialog flow (MainControlDialogs.cpp).
    void OnCloseDialog(const int32_t* block);
    void OnCloseDialogNow(const int32_t* block);
    void OnOpenDialog(const int32_t* block);
    void OnOpenDialogNow(const int32_t* block);
    void OnHideIngameOptions(const int32_t* block);
    void OnHideQuestMenu(const int32_t* block);
    void OnCloseOptionsPage2(const int32_t* block);
    void OnWaitForDialogs(const int32_t* block);
    void OnLobbyOpening(const int32_t* block);
    void OnCloseLanDialogs(const int32_t* block);
    void OnCloseAllDialogs(const int32_t* block);
    void OnGameStatistics(const int32_t* block);
    void OnDeleteProfile(const int32_t* block);
    void OnLevelCompleted(const int32_t* block);
    void OnDeleteSavegame(const int32_t* block);
    void OnCloseGameEndPage(const int32_t* block);
    void OnLeaveMenuState(const int32_t* block);

    // The control's network engine and running game; either may be null.
    CNetComEngine* NetCom() const;
    CGameEngine* Game() const;

    CMainControl& m_Main;
    // The question box's texts and answers.
    std::u16string m_RequestText;
    std::u16string m_RequestLabels[2];
    bool m_HasRequestLabel[2] = {false, false};
    std::vector<int32_t> m_RequestMessages[2];
    // The levels of the game type chosen on the set-up page.
    std::vector<std::string> m_MultiplayerLevels;
    // The statistics' play time.
    std::u16string m_PlayTimeText;
    int m_CampaignDifficulty = 1;
    // The game-end page opened for the running game's menu state (0: none).
    int32_t m_GameEndPageState = 0;
    std::array<char16_t, IMenuHost::CHAT_INPUT_SIZE> m_ChatInput{};
    CKeyFunctionList m_KeyFunctions;
};
