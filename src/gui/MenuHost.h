#pragma once
// What the menu pages need from the application: its message queue, the running game, the
// profiles, the savegame folder, the local player slots, the question boxes and the settings.
// The main control fills it in; page tests use a small fake. The pages never reach the
// application any other way, so that the GUI folder stays below the application.
//
// Threads: main thread only.
#include <cstdint>
#include <string>
#include <vector>

class CGameEngine;
class CGuiDesktop;
class CKeyChord;

// One player slot of a game being set up. Kinds: 0 free, 1 to 4 a computer player, 999 a human.
struct LobbyPlayerRecord {
    int32_t netcomId = -1;
    std::u16string name;
    int32_t kind = 0;
    int32_t nation = 0;
    int32_t team = 0;
    int32_t handicap = 0;
    int32_t colour = 0;
    int32_t ready = 0;
};

enum ELobbyKind : int32_t {
    LOBBY_FREE = 0,
    LOBBY_COMPUTER = 4,
    LOBBY_HUMAN = 999,
};

class IMenuHost {
public:
    virtual ~IMenuHost() = default;

    // Copies the block.
    virtual void QueueMessage(const int32_t* block) = 0;
    virtual CGameEngine* GetGameEngine() const = 0;
    virtual CGuiDesktop* GetDesktop() const = 0;
    virtual bool IsLobbyLaunch() const { return false; }
    // A recorded game is being played back: it may not be saved.
    virtual bool IsAutoplayRunning() const { return false; }

    // ---- profiles ----
    virtual int GetCurProfileIndex() const = 0;
    virtual void FillProfileNames(std::vector<std::u16string>& names) const = 0;
    // Makes the profile current and copies its name into "NetName".
    virtual void SelectProfile(int index) = 0;
    // A profile named by "NetName"; false when that name exists already.
    virtual bool CreateProfile(int& index) = 0;
    virtual void CopyProfileNameToSettings() = 0;

    // ---- savegames: the current folder (1 savegame, 2 multiplayer, 3 autoplay) and name ----
    virtual void SetSavegameFolder(int kind) = 0;
    virtual bool FillSavegameList(std::vector<std::string>& texts) = 0;
    virtual bool SelectSavegame(int index) = 0;
    // The current savegame name: 40 UTF-16 units, edited in place by the name field.
    virtual char16_t* GetSavegameNameBuffer() = 0;
    // The chat window's input line: CHAT_INPUT_SIZE UTF-16 units with its terminating zero,
    // edited in place by the chat field; none where no game can be chatted in.
    static constexpr int CHAT_INPUT_SIZE = 81;
    virtual char16_t* GetChatInputBuffer() { return nullptr; }
    // Sends the input line as a chat line (kind 1 to all, 2 to friends, 3 to the chat mask)
    // and empties it; nothing for an empty line.
    virtual void SendGameChat(int kind) { (void)kind; }
    // ---- open network games: the search runs while the browser is open ----
    virtual bool StartOpenGameSearch() { return false; }
    virtual void StopOpenGameSearch() {}
    // One line per open game found, in the search's order; expired ones are gone.
    virtual void GetOpenGameNames(std::vector<std::u16string>& names) { names.clear(); }
    // The game to join; false for an index outside the list.
    virtual bool SelectOpenGame(int index) { return index < 0 && false; }
    // Whether this machine hosts the network session of the lobby.
    virtual bool IsSessionHost() const { return false; }
    // ---- the lobby of a network game ----
    // This machine's netcom id: -1 the host's (or the single player's) slot, 0 and up a client's.
    virtual int GetNetComID() const { return -1; }
    virtual bool IsNetworkGame() const { return false; }
    // Stores a slot a player changed on a lobby page after its colour and team check; in a
    // network game the host sends it on to every machine, a client sends only its own slot to
    // the host, which checks it again. False when the check took the change back.
    virtual bool UpdateLobbyPlayer(const LobbyPlayerRecord& record)
    {
        SetLobbyPlayer(record);
        return true;
    }
    // The lobby chat: the last lines with their senders' names, as the chat label shows them,
    // and the sending of the input line (GetChatInputBuffer), which empties it.
    virtual const char16_t* GetLobbyChatText() const { return u""; }
    virtual void SendLobbyChat() {}
    // ---- key bindings: the bindable functions and the one being edited ----
    static constexpr int KEY_TEXT_SIZE = 40;
    virtual void GetKeyFunctionNames(std::vector<std::u16string>& names) { names.clear(); }
    virtual void SelectKeyFunction(int index) { (void)index; }
    // Name and keys of the function being edited: KEY_TEXT_SIZE UTF-16 units each.
    virtual char16_t* GetKeyNameBuffer() { return nullptr; }
    virtual char16_t* GetKeyBuffer() { return nullptr; }
    // Binds the chord to the function being edited unless another binding uses it.
    virtual bool AssignKey(const CKeyChord& chord) { (void)chord; return false; }
    // ---- the input engine ----
    // While any bit of the block mask is set, key-bound game actions are not reported.
    virtual void SetInputBlock(uint32_t bits, bool set) { (void)bits; (void)set; }
    // Whether the keys bound to the name are held; while an input block is set only when forced.
    virtual bool IsKeyActive(const char* name, bool forced) const
    {
        (void)name;
        (void)forced;
        return false;
    }
    virtual void SetMouseSpeed(int speed) { (void)speed; }
    virtual bool SavegameExists() const = 0;
    virtual void MakeDefaultSaveName() = 0;

    // ---- question and message boxes ----
    // Blocks may be null; labels null keep the buttons' own texts.
    virtual void OpenInfoFrame(const char16_t* text, const int32_t* okMessage, const int32_t* cancelMessage,
                               const char16_t* okLabel, const char16_t* cancelLabel) = 0;
    virtual void OpenMessageBox(const char16_t* text, const int32_t* okMessage, const char16_t* okLabel) = 0;
    virtual const char16_t* GetRequestText() const = 0;
    virtual const char16_t* GetRequestLabel(bool second) const = 0;
    virtual void ConfirmInfoFrame() = 0;
    virtual void CancelInfoFrame() = 0;

    // ---- game set-up ----
    virtual void FillGameTypes(std::vector<std::u16string>& names) const = 0;
    virtual void FillMultiplayerLevels(std::vector<std::u16string>& names, int gameType) = 0;
    virtual bool SelectMultiplayerLevel(int index) = 0;
    // The display texts of the random-map options, in their order (none without options).
    virtual void FillRandomTerrainNames(std::vector<std::u16string>& names) const { (void)names; }
    virtual void FillRandomLandscapeNames(std::vector<std::u16string>& names) const { (void)names; }
    virtual void FillRandomDaytimeNames(std::vector<std::u16string>& names) const { (void)names; }
    virtual bool IsLevelChosen() const = 0;
    virtual std::string GetLevelPreviewName() const = 0;
    // Copies the set-up into the game to start and fills the player slots from the level.
    virtual void PrepareGameSettings(bool keepRecords) = 0;
    virtual int GetLobbyPlayerCount() const = 0;
    // The players the chosen level has room for (0 without a chosen level).
    virtual int GetChosenLevelPlayerCount() const { return 0; }
    // A hosting machine's lobby plays the chosen level from now on and tells every client so;
    // false when the level cannot be described.
    virtual bool BroadcastGameDescriptor() { return false; }
    // The lobby's pages: the slots, the level and the chat, opened or closed together.
    virtual void ShowLobbyPages(bool show) { (void)show; }
    virtual bool GetLobbyPlayer(int netcomId, LobbyPlayerRecord& out) const = 0;
    virtual void SetLobbyPlayer(const LobbyPlayerRecord& record) = 0;

    // ---- statistics of the last game ----
    virtual int GetStatisticsRowCount() const = 0;
    virtual bool GetStatisticsRow(int row, std::u16string& name, int& colour, std::vector<std::u16string>& cells) const = 0;
    virtual const char16_t* GetPlayTimeText() const = 0;
    // -1 for a campaign game.
    virtual int GetSessionGameType() const = 0;

    // ---- the campaign ----
    // Makes the current level's autosave name for the difficulty the savegame name; whether
    // that savegame exists.
    virtual bool MakeAutosaveName() { return false; }
    // The last finished level opened an entry the game goes on to by itself.
    virtual bool HasNextCampaignEntry() const { return false; }
    // 0 a level, 1 a video, 2 a headline.
    virtual int GetCurLevelEntry() const { return 0; }
    virtual int GetCurLevelID() const { return 0; }
    // The entry becomes current and its file the next to start.
    virtual void SetCurLevel(int index) { (void)index; }
    virtual std::string GetCurVideoPath() const { return {}; }
    // The current campaign 0..3, and whether the current profile has reached a campaign.
    virtual int GetCurCampaignID() const { return -1; }
    virtual bool IsCampaignAvailable(int campaign) const { (void)campaign; return false; }
    // Makes the campaign current at the furthest entry the profile has reached in it.
    virtual void SelectCampaign(int campaign) { (void)campaign; }
    // The names of the current campaign's entries the profile has reached, in entry order.
    virtual void FillLevelNames(std::vector<std::u16string>& names) const { names.clear(); }
    // The text id of the current entry's title.
    virtual int GetCurLevelTextID() const { return 0; }
    // 0, 1 or 2.
    virtual int GetCampaignDifficulty() const { return 1; }
    virtual void SetCampaignDifficulty(int value) { (void)value; }

    // ---- the diplomacy page ----
    // A tribute of the resource (0 gold, 1 wood, 2 stone, 3 ore) to every player in the local
    // player's tribute mask, posted as a game command; nothing without a local player.
    virtual void SendTribute(int resource, int amount) { (void)resource; (void)amount; }

    // ---- display and settings ----
    virtual void ChangeDisplayMode(int width, int height, int depth) = 0;
    // The settings member of that name, null when there is none of that type.
    virtual int32_t* SettingInt(const char* name) = 0;
    virtual float* SettingFloat(const char* name) = 0;
    // A 40-unit UTF-16 buffer ("NetName", "NetSession", "RandomMapSeed").
    virtual char16_t* SettingText(const char* name) = 0;
    // Written whole to a temporary file that replaces the settings file only when complete.
    virtual bool SaveSettings() = 0;
    // The menu flag: false when the program was started straight into a level.
    virtual bool IsMenuStart() const { return true; }
};
