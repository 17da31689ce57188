// The page handlers of the menu listener against a fake application: what each click queues,
// what each control is answered.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <set>

#include "game/GameEngine.h"
#include "game/GameServices.h"
#include "game/Player.h"
#include "gui/MenuHost.h"
#include "game/CameraMoveEditor.h"
#include "gui/MenuListener.h"
#include "gui/MenuManager.h"
#include "gui/TextManager.h"
#include "gui/Widget.h"
#include "gui/KeyChord.h"
#include "platform/Audio.h"
#include "sound/PlatformSoundInterface.h"
#include "sound/SoundManager.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/PlayerCommandIds.h"
#include "support/RecordingNetwork.h"
#include "support/TestCamera.h"

namespace {

using Block = std::vector<int32_t>;

// Expected blocks come from the listener's own static builder, so the tests compare which page was
// asked for and in what order, and need not know how a name is packed into the integers.
Block Page(int32_t code, const std::string& name)
{
    return CMenuListener::MakePageRequestBlock(code, name);
}

// A host that records instead of acting. Messages pile up in queued, and the answers come from
// public fields that a test sets beforehand. Several setters write the same field their getter
// reads, for example SelectProfile and GetCurProfileIndex, so what one handler stores is what the
// next query finds.
class FakeHost : public IMenuHost {
public:
    // A block is a code, the count of payload integers, then the payload, so its length is
    // block[1] + 2. {41, 1, 0} gives 1 + 2 = 3 integers and {38, 0} gives 2. The integers are
    // copied, so the test can compare them after the caller's buffer is gone.
    void QueueMessage(const int32_t* block) override { queued.emplace_back(block, block + block[1] + 2); }
    CGameEngine* GetGameEngine() const override { return game; }
    bool IsAutoplayRunning() const override { return autoplay; }
    CGuiDesktop* GetDesktop() const override { return nullptr; }
    int GetCurProfileIndex() const override { return current; }
    void FillProfileNames(std::vector<std::u16string>& names) const override { names = profiles; }
    void SelectProfile(int index) override { current = index; }
    // The new name is read from netName, the buffer SettingText("NetName") hands out, so a test
    // types a name by writing there. A duplicate returns false and leaves index untouched. On
    // success index is the position of the new entry, and current is not changed: creating a
    // profile here does not make it the current one.
    bool CreateProfile(int& index) override
    {
        const std::u16string name(netName);
        if (std::find(profiles.begin(), profiles.end(), name) != profiles.end())
            return false;
        profiles.push_back(name);
        index = int(profiles.size()) - 1;
        return true;
    }
    void CopyProfileNameToSettings() override { copiedName = true; }
    void SetSavegameFolder(int kind) override { folder = kind; }
    // The same list is returned whichever folder is selected. SetSavegameFolder just notes its
    // number, and the tests check that number separately.
    bool FillSavegameList(std::vector<std::string>& texts) override
    {
        texts = savegames;
        return true;
    }
    // Only a range check: false tells the handler that the row does not exist, as when a click
    // lands below the last entry. The index itself is not kept.
    bool SelectSavegame(int index) override { return index >= 0 && index < int(savegames.size()); }
    char16_t* GetSavegameNameBuffer() override { return savegameName; }
    bool SavegameExists() const override { return exists; }
    // Eight units are the seven letters and the terminating zero.
    void MakeDefaultSaveName() override { std::copy_n(u"default", 8, savegameName); }
    // Keeps the question and both answer blocks, then queues the opening of the box, so a test
    // sees where among the other messages the box comes up. The answers are held apart from queued
    // because they go out only once the player decides. A null answer becomes an empty Block,
    // which is how a test recognises a Cancel that sends nothing.
    void OpenInfoFrame(const char16_t* text, const int32_t* ok, const int32_t* cancel, const char16_t*,
                       const char16_t*) override
    {
        question = text ? text : u"";
        okMessage = ok ? Block(ok, ok + ok[1] + 2) : Block();
        cancelMessage = cancel ? Block(cancel, cancel + cancel[1] + 2) : Block();
        queued.push_back(Page(MCMSG_OPEN_DIALOG, "infoframe"));
    }
    // The block for the OK button is ignored here. The tests see the message box by its page in
    // queued alone.
    void OpenMessageBox(const char16_t* text, const int32_t*, const char16_t*) override
    {
        question = text ? text : u"";
        queued.push_back(Page(MCMSG_OPEN_DIALOG, "msgbox"));
    }
    const char16_t* GetRequestText() const override { return question.c_str(); }
    const char16_t* GetRequestLabel(bool) const override { return nullptr; }
    void ConfirmInfoFrame() override {}
    void CancelInfoFrame() override {}
    void FillGameTypes(std::vector<std::u16string>& names) const override { names = {u"Conquest"}; }
    void FillMultiplayerLevels(std::vector<std::u16string>& names, int) override { names = {u"riverford"}; }
    bool SelectMultiplayerLevel(int index) override { return index == 0; }
    bool IsLevelChosen() const override { return true; }
    std::string GetLevelPreviewName() const override { return "riverford.tga"; }
    void PrepareGameSettings(bool) override {}
    int GetLobbyPlayerCount() const override { return int(records.size()); }
    int GetChosenLevelPlayerCount() const override { return chosenLevelPlayers; }
    bool BroadcastGameDescriptor() override
    {
        ++broadcasts;
        return true;
    }
    void ShowLobbyPages(bool show) override { lobbyPages.push_back(show); }
    // Slots are found by their id and not by their position: the host or local player has -1, the
    // next slot 0, and so on. The record is copied out, so a handler's changes take effect only
    // through SetLobbyPlayer. False means that no slot has this id.
    bool GetLobbyPlayer(int id, LobbyPlayerRecord& out) const override
    {
        for (const LobbyPlayerRecord& r : records)
            if (r.netcomId == id) {
                out = r;
                return true;
            }
        return false;
    }
    // Replaces the record with the same id. An unknown id changes nothing, so a handler cannot add
    // a slot this way.
    void SetLobbyPlayer(const LobbyPlayerRecord& record) override
    {
        for (LobbyPlayerRecord& r : records)
            if (r.netcomId == record.netcomId)
                r = record;
    }
    int GetStatisticsRowCount() const override { return 3; }
    // Each cell names its own place: the first letter is the row, the second the column. Row 1,
    // column 11 gives 'A' + 1 and 'a' + 11, which is "Bl", so a handler that reads the wrong cell
    // shows up at once. The colour is simply the row number.
    bool GetStatisticsRow(int row, std::u16string& name, int& colour, std::vector<std::u16string>& cells) const override
    {
        name = u"Player";
        colour = row;
        cells.clear();
        for (int c = 0; c < 12; ++c)
            cells.push_back(std::u16string(1, char16_t(u'A' + row)) + std::u16string(1, char16_t(u'a' + c)));
        return true;
    }
    const char16_t* GetPlayTimeText() const override { return u"0:05"; }
    int GetSessionGameType() const override { return 0; }
    void ChangeDisplayMode(int, int, int) override {}
    // The handler gets a pointer into the map and writes the setting through it, so a test reads
    // the result from ints. Elements of a std::map keep their address, so the pointer stays good
    // when others are added. A name that is not in the map gives null.
    int32_t* SettingInt(const char* name) override
    {
        auto it = ints.find(name);
        return it == ints.end() ? nullptr : &it->second;
    }
    float* SettingFloat(const char* name) override { return std::string(name) == "Gamma" ? &gamma : nullptr; }
    char16_t* SettingText(const char* name) override { return std::string(name) == "NetName" ? netName : nullptr; }
    bool SaveSettings() override { return true; }
    void SetInputBlock(uint32_t bits, bool set) override { inputBlocks.emplace_back(bits, set); }
    // A key counts as held only for a caller that passes forced. A handler that asks without it
    // gets false even when the key is in heldKeys.
    bool IsKeyActive(const char* name, bool forced) const override { return forced && heldKeys.count(name) != 0; }
    bool IsSessionHost() const override { return sessionHost; }
    int GetNetComID() const override { return netComId; }
    char16_t* GetChatInputBuffer() override { return chatInput; }
    void SendGameChat(int kind) override { chatKinds.push_back(kind); }
    void GetKeyFunctionNames(std::vector<std::u16string>& names) override { names = keyFunctions; }
    void SelectKeyFunction(int index) override { selectedKey = index; }
    char16_t* GetKeyNameBuffer() override { return keyName; }
    char16_t* GetKeyBuffer() override { return keyText; }
    // Returning false plays a host that refuses the key. The tests thereby show that the handler's
    // answer does not depend on the host taking it, while assigned records which combinations
    // reached the host.
    bool AssignKey(const CKeyChord& chord) override
    {
        assigned.push_back(chord.GetText());
        return false;
    }

    bool MakeAutosaveName() override { return autosave; }
    bool HasNextCampaignEntry() const override { return nextEntry; }
    int GetCurLevelEntry() const override { return entryKind; }
    int GetCurLevelID() const override { return curLevel; }
    // The call is noted in levelSet as well as curLevel, because curLevel may already hold that
    // index and would not show that a call came. The kind follows the entry only if entryKinds has
    // one for it. With the list empty, the entryKind a test set by hand stays.
    void SetCurLevel(int index) override
    {
        levelSet = index;
        curLevel = index;
        if (index >= 0 && index < int(entryKinds.size()))
            entryKind = entryKinds[size_t(index)];
    }
    std::string GetCurVideoPath() const override { return "v.avi"; }
    int GetCurCampaignID() const override { return campaign; }
    // The range is checked before the array is read, so a campaign number outside 0 to 3 answers
    // false instead of reading past the four flags.
    bool IsCampaignAvailable(int c) const override { return c >= 0 && c < 4 && available[size_t(c)]; }
    void SelectCampaign(int c) override
    {
        campaign = c;
        selectedCampaigns.push_back(c);
    }
    void FillLevelNames(std::vector<std::u16string>& names) const override { names = levelNames; }
    int GetCurLevelTextID() const override { return 17000 + curLevel; }
    int GetCampaignDifficulty() const override { return difficulty; }
    void SetCampaignDifficulty(int value) override { difficulty = value; }

    int curLevel = 4;
    int campaign = -1;
    // By default the first two campaigns have been reached and the last two have not, which gives
    // the campaign menus both cases to show.
    std::array<bool, 4> available{true, true, false, false};
    std::vector<int> selectedCampaigns;
    std::vector<std::u16string> levelNames;
    std::vector<int> entryKinds;
    int difficulty = 1;

    bool sessionHost = false;
    int netComId = -1;
    // Two by default, so a lobby of three occupied slots does not fit until a test raises it.
    int chosenLevelPlayers = 2;
    int broadcasts = 0;
    std::vector<bool> lobbyPages;
    bool autosave = false;
    bool nextEntry = false;
    int entryKind = 0;
    // -1 stands for "SetCurLevel was not called". Tests that run several cases set it back before
    // each one.
    int levelSet = -1;
    // The messages in the order the handlers queued them. Most tests compare the whole vector, so
    // an additional message or a changed order fails them too.
    std::vector<Block> queued;
    std::vector<std::pair<uint32_t, bool>> inputBlocks;
    std::set<std::string> heldKeys;
    CGameEngine* game = nullptr;
    bool autoplay = false;
    std::vector<std::u16string> keyFunctions{u"Select group 1", u"Game menu"};
    int selectedKey = -1;
    char16_t keyName[IMenuHost::KEY_TEXT_SIZE] = {};
    char16_t keyText[IMenuHost::KEY_TEXT_SIZE] = {};
    std::vector<std::string> assigned;
    char16_t chatInput[IMenuHost::CHAT_INPUT_SIZE] = {};
    std::vector<int> chatKinds;
    std::vector<std::u16string> profiles;
    int current = -1;
    bool copiedName = false;
    int folder = 0;
    std::vector<std::string> savegames;
    char16_t savegameName[40] = {};
    bool exists = false;
    std::u16string question;
    Block okMessage, cancelMessage;
    std::vector<LobbyPlayerRecord> records;
    std::map<std::string, int32_t> ints{{"LevelType", 0}, {"GameType", 0}, {"TimeLimit", 20}};
    float gamma = 1.0f;
    char16_t netName[40] = {};
};

// GoogleTest builds a new fixture object for each test, so host and listener start fresh and
// nothing the listener remembers, such as a chosen row or a way back, passes from one test to
// another. The text manager is shared by the program and has to be cleared by hand.
class MenuPages : public ::testing::Test {
protected:
    void SetUp() override { TextManager().Clear(); }
    // Sends one query to the listener and returns its answer. fill puts in the cells a real
    // control would supply before the listener sees the query, such as the chosen row as "int" or
    // the array for a list. Leaving it out tests how a handler treats a missing cell.
    int Ask(const std::string& dialog, const std::string& control, int32_t request,
            const std::function<void(CControlQuery&)>& fill = nullptr, CControlQuery** keep = nullptr)
    {
        // The query is kept after the call so that Int and GetPointer can read what the handler
        // wrote into it. The next Ask destroys it, so results must be read before asking again.
        m_Query = std::make_unique<CControlQuery>(dialog, control, request);
        if (fill)
            fill(*m_Query);
        if (keep)
            *keep = m_Query.get();
        return m_Listener.OnControlQuery(*m_Query);
    }
    // Reads a cell of the last query. The odd starting value keeps a cell that nobody wrote from
    // passing for 0, which is a real answer: the status of a control that can be used.
    int32_t Int(const char* cell) const
    {
        int32_t v = -12345;
        m_Query->GetInt(cell, v);
        return v;
    }

    FakeHost m_Host;
    // Declared after m_Host, because its initialiser takes the host's address and members are
    // destroyed in reverse order: the listener goes first and the host is still there while it
    // does.
    CMenuListener m_Listener{&m_Host};
    std::unique_ptr<CControlQuery> m_Query;
};

TEST_F(MenuPages, SinglePlayerLeadsToTheProfilePageUntilOneIsCurrent)
{
    // The host starts with current at -1, so the click leads to the profile choice. With profile 0
    // current the same click goes on to the single-player menu and copies the profile's name into
    // the settings.
    EXPECT_EQ(Ask("start", "singleplayermenu", CQ_ACTIVATED), 1);
    EXPECT_EQ(m_Host.queued, (std::vector<Block>{Page(MCMSG_CLOSE_DIALOG, "start"), Page(MCMSG_OPEN_DIALOG, "selectprofile")}));
    EXPECT_EQ(m_Host.folder, 1);
    m_Host.queued.clear();
    m_Host.current = 0;
    EXPECT_EQ(Ask("start", "singleplayermenu", CQ_ACTIVATED), 1);
    EXPECT_EQ(m_Host.queued, (std::vector<Block>{Page(MCMSG_CLOSE_DIALOG, "start"), Page(MCMSG_OPEN_DIALOG, "singleplayermenu")}));
    EXPECT_TRUE(m_Host.copiedName);
    // Any other button opens the page of its name.
    m_Host.queued.clear();
    EXPECT_EQ(Ask("start", "options", CQ_ACTIVATED), 1);
    EXPECT_EQ(m_Host.queued, (std::vector<Block>{Page(MCMSG_CLOSE_DIALOG, "start"), Page(MCMSG_OPEN_DIALOG, "options")}));
    // -1 leaves the status of an ordinary button to the control itself. The next button is one
    // whose status the page does answer, and it is greyed.
    EXPECT_EQ(Ask("start", "options", CQ_STATUS), -1);
    EXPECT_EQ(Ask("start", "gamespy", CQ_STATUS), 1);
    EXPECT_EQ(Int("status"), int32_t(CONTROL_DISABLED));
}

// The steps build on one another: the profile made in the middle is the duplicate, the row to
// delete and the one-entry list of the later checks.
TEST_F(MenuPages, ProfilesAreCreatedOnlyWithANewName)
{
    EXPECT_EQ(Ask("selectprofile", "profilename", CQ_STATUS), -1); // S = no current profile
    EXPECT_EQ(Ask("selectprofile", "ok", CQ_STATUS), 1);
    EXPECT_EQ(Int("status"), int32_t(CONTROL_HIDDEN));
    EXPECT_EQ(Ask("selectprofile", "create", CQ_ACTIVATED), -1); // empty name
    // Five units are the four letters and the terminating zero. The create handler sees the name
    // because the host gives out this buffer as the "NetName" setting.
    std::copy_n(u"Anna", 5, m_Host.netName);
    EXPECT_EQ(Ask("selectprofile", "create", CQ_ACTIVATED), 1);
    EXPECT_EQ(m_Host.profiles, (std::vector<std::u16string>{u"Anna"}));
    // The delete button can be used now, although the host's current profile is still -1: the
    // listener chose the new row itself. The same difference sends cancel back to the start page
    // further down.
    EXPECT_EQ(Ask("selectprofile", "delete", CQ_STATUS), 1);
    EXPECT_EQ(Int("status"), 0);
    // The same name again: a message, no second profile.
    EXPECT_EQ(Ask("selectprofile", "create", CQ_ACTIVATED), 1);
    EXPECT_EQ(m_Host.profiles.size(), 1u);
    EXPECT_EQ(m_Host.queued.back(), Page(MCMSG_OPEN_DIALOG, "msgbox"));
    // Deleting asks first; the answer carries the index.
    EXPECT_EQ(Ask("selectprofile", "delete", CQ_ACTIVATED), 1);
    // The payload count is 1 and the payload 0, the index of the only profile, so the message
    // knows which one to delete when the player confirms.
    EXPECT_EQ(m_Host.okMessage, (Block{41, 1, 0}));
    // Cancel goes back to the start while no profile is current.
    m_Host.queued.clear();
    EXPECT_EQ(Ask("selectprofile", "cancel", CQ_ACTIVATED), 1);
    EXPECT_EQ(m_Host.queued.back(), Page(MCMSG_OPEN_DIALOG, "start"));
    // A row beyond the list selects nothing.
    EXPECT_EQ(Ask("selectprofile", "profilelist", CQ_SELECTION_CHANGED, [](CControlQuery& q) { q.SetInt("int", 4); }),
              1);
    EXPECT_EQ(m_Listener.GetSelectedProfile(), -1);
}

// A key query lets the page refuse a character before the field inserts it. The savegame name
// rejects the characters that separate folders, drives and extensions in a path, and the time
// limit takes digits only.
TEST_F(MenuPages, TypedCharactersAreCheckedByTheirField)
{
    struct Case {
        const char* dialog;
        const char* control;
        char16_t key;
        int answer; // 1 refused, -1 inserted
    };
    const Case cases[] = {
        {"savegame", "filename", u'.', 1}, {"savegame", "filename", u'/', 1}, {"savegame", "filename", u'\\', 1},
        {"savegame", "filename", u':', 1}, {"savegame", "filename", u'a', -1}, {"savegame", "filename", u'7', -1},
        {"createsingleplayergame", "timelimit", u'a', 1}, {"createsingleplayergame", "timelimit", u'0', -1},
        {"createsingleplayergame", "timelimit", u'9', -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.dialog) + " " + char(c.key));
        EXPECT_EQ(Ask(c.dialog, c.control, CQ_KEY, [&](CControlQuery& q) { q.SetInt("key", c.key); }), c.answer);
    }
}

TEST_F(MenuPages, TheTimeLimitStaysBetweenOneAnd999)
{
    // The setting starts beyond the range. Asking for the field's text already corrects it, and
    // the corrected 999 is written back to the setting, not just shown.
    m_Host.ints["TimeLimit"] = 1500;
    EXPECT_EQ(Ask("createsingleplayergame", "timelimit", CQ_TEXT), 1);
    EXPECT_EQ(m_Host.ints["TimeLimit"], 999);
    // Room for three digits and the terminating zero, enough for the largest value, 999.
    EXPECT_EQ(Int("size"), 4);
    EXPECT_EQ(std::u16string(static_cast<const char16_t*>(m_Query->GetPointer("text"))), u"999");
    // The query holds just the pointer to the text, so the string lives in the test's scope and
    // not inside the lambda. "0" is below the range and is stored as 1.
    std::u16string typed = u"0";
    Ask("createsingleplayergame", "timelimit", CQ_TEXT_CHANGED, [&](CControlQuery& q) { q.SetPointer("text", typed.c_str()); });
    EXPECT_EQ(m_Host.ints["TimeLimit"], 1);
}

TEST_F(MenuPages, SavingOverAnExistingSavegameAsksAndNoReopensThePage)
{
    EXPECT_EQ(Ask("savegame", "save", CQ_ACTIVATED), 1);
    EXPECT_EQ(std::u16string(m_Host.savegameName), u"default"); // an empty name gets the default
    // With no savegame of that name the page closes at once and the save message follows directly,
    // without a question.
    EXPECT_EQ(m_Host.queued, (std::vector<Block>{Page(MCMSG_CLOSE_DIALOG_NOW, "savegame"), Block{38, 0}}));
    m_Host.queued.clear();
    m_Host.exists = true;
    EXPECT_EQ(Ask("savegame", "save", CQ_ACTIVATED), 1);
    // The name is still "default" from the first click, and now the host reports that it exists.
    // The save message that went straight to the queue before now waits behind OK, and Cancel
    // carries the page request that brings the save page back.
    EXPECT_EQ(m_Host.okMessage, (Block{38, 0}));
    EXPECT_EQ(m_Host.cancelMessage, Page(MCMSG_OPEN_DIALOG, "savegame"));
}

TEST_F(MenuPages, TheInGameMenuIsTheWayBackFromSaveAndLoad)
{
    EXPECT_EQ(Ask("ingameoptions", "savegame", CQ_ACTIVATED), 1);
    EXPECT_EQ(m_Host.queued.back(), Page(MCMSG_OPEN_DIALOG, "savegame"));
    m_Host.queued.clear();
    // Opening the save page from the in-game options stored that page as the way back, so leaving
    // it closes one page and opens the other.
    EXPECT_EQ(Ask("savegame", "cancel3", CQ_ACTIVATED), 1);
    EXPECT_EQ(m_Host.queued, (std::vector<Block>{Page(MCMSG_CLOSE_DIALOG, "savegame"), Page(MCMSG_OPEN_DIALOG, "ingameoptions")}));
    // Without a stored way back, cancel3 opens the in-game menu all the same; the in-game load
    // page leaves the menu state instead.
    m_Host.queued.clear();
    EXPECT_EQ(Ask("ingameloadgame", "cancel", CQ_ACTIVATED), 1);
    EXPECT_EQ(m_Host.queued.back(), (Block{55, 0}));
    // From the game end page, leaving the load page reopens it.
    m_Host.queued.clear();
    // The click on the defeat page's load button stores that page as the way back. Without this
    // line the same cancel would end with the block {55, 0}, as it did just before.
    EXPECT_EQ(Ask("gameend_defeat", "load", CQ_ACTIVATED), 1);
    EXPECT_EQ(Ask("ingameloadgame", "cancel", CQ_ACTIVATED), 1);
    EXPECT_EQ(m_Host.queued.back(), Page(MCMSG_OPEN_DIALOG, "gameend_defeat"));
}

// The recorded games page lists the autoplay folder, offers "start" for a chosen recording
// and goes back to the profile's savegames when it is left.
TEST_F(MenuPages, TheRecordedGamesPagePlaysTheChosenRecording)
{
    // One entry, so row 0 is the only valid choice. The check with row 3 below relies on that.
    m_Host.savegames = {"(26/12/17 10:05) 261217-1005"};
    WideStringArray rows;
    EXPECT_EQ(Ask("loadautoplay", "dir", CQ_LIST, [&rows](CControlQuery& q) { q.SetPointer("array", &rows); }), 1);
    // Filling the list is what switches to folder 3. The test does not set it, so the recordings
    // are listed even if another folder was in use before.
    EXPECT_EQ(m_Host.folder, 3);
    EXPECT_EQ(rows.size(), 1u);
    // Asks for the button's status the way a refresh does. 0 means that it is shown, and the
    // answer follows the row the listener last accepted.
    const auto startShown = [this] {
        Ask("loadautoplay", "start", CQ_STATUS);
        return Int("status") == 0;
    };
    EXPECT_FALSE(startShown()) << "nothing chosen yet";
    Ask("loadautoplay", "dir", CQ_SELECTION_CHANGED, [](CControlQuery& q) { q.SetInt("int", 3); });
    EXPECT_FALSE(startShown()) << "a click below the rows";
    Ask("loadautoplay", "dir", CQ_SELECTION_CHANGED, [](CControlQuery& q) { q.SetInt("int", 0); });
    EXPECT_TRUE(startShown());
    m_Host.queued.clear();
    EXPECT_EQ(Ask("loadautoplay", "start", CQ_ACTIVATED), 1);
    // The close request comes first, then a wait for the dialogs, and only then the playback, so
    // the recording does not start while the page is still closing.
    EXPECT_EQ(m_Host.queued, (std::vector<Block>{Page(MCMSG_CLOSE_DIALOG, "loadautoplay"), Block{MCMSG_WAIT_FOR_DIALOGS, 0},
                                                 Block{MCMSG_PLAY_RECORDING, 0}}));
    m_Host.queued.clear();
    EXPECT_EQ(Ask("loadautoplay", "cancel", CQ_ACTIVATED), 1);
    // Leaving the page selects folder 1 again. Without that, the savegame pages opened later would
    // list the recordings.
    EXPECT_EQ(m_Host.folder, 1);
    EXPECT_EQ(m_Host.queued.back(), Page(MCMSG_OPEN_DIALOG, "singleplayermenu"));
}

// The in-game menu's save buttons: a game must run, its GUI may not be paused, and a recorded
// game played back is not saved.
TEST_F(MenuPages, TheSaveButtonsWorkOnlyInARunningGameThatIsNoPlayback)
{
    CGameEngine engine;
    struct Case {
        const char* name;
        bool game, paused, autoplay, disabled;
    };
    // The first row is the case in which saving is allowed. Each of the others changes one
    // condition from it, so a failure names the condition that was missed.
    const Case cases[] = {
        {"a running game", true, false, false, false},
        {"no game", false, false, false, true},
        {"the GUI paused", true, true, false, true},
        {"a recorded game played back", true, false, true, true},
    };
    for (const Case& c : cases) {
        m_Host.game = c.game ? &engine : nullptr;
        m_Host.autoplay = c.autoplay;
        // Set on the engine in every round, even when the host reports no game, so a pause from
        // one row does not carry over into the next.
        engine.SetGUIPaused(c.paused);
        for (const char* button : {"savegame", "savegame2", "savegame3"}) {
            EXPECT_EQ(Ask("ingameoptions", button, CQ_STATUS), 1) << c.name;
            EXPECT_EQ(Int("status") == int32_t(CONTROL_DISABLED), c.disabled) << c.name << " " << button;
        }
    }
    // The engine is local to this test, while the host belongs to the fixture and lives longer.
    // The pointer is cleared so that nothing reaches a destroyed engine. The later tests with an
    // engine of their own do the same.
    m_Host.game = nullptr;
}

TEST_F(MenuPages, RestartingALevelWithAnAutosaveAsksWhichToStart)
{
    for (bool autosave : {false, true}) {
        SCOPED_TRACE(autosave);
        m_Host.queued.clear();
        m_Host.autosave = autosave;
        EXPECT_EQ(Ask("gameend_defeat", "restart", CQ_ACTIVATED), 1);
        // Both runs begin alike. Without an autosave {31, 0} follows directly. With one the box
        // takes its place, and {31, 0} becomes the answer behind Cancel, so declining the autosave
        // does what happens when there is none.
        std::vector<Block> expected{Page(MCMSG_CLOSE_DIALOG_NOW, "gameend_defeat"), Block{21, 0}};
        expected.push_back(autosave ? Page(MCMSG_OPEN_DIALOG, "infoframe") : Block{31, 0});
        EXPECT_EQ(m_Host.queued, expected);
        if (autosave) {
            EXPECT_EQ(m_Host.okMessage, (Block{10, 0}));
            EXPECT_EQ(m_Host.cancelMessage, (Block{31, 0}));
        }
    }
}

TEST_F(MenuPages, LeavingTheStatisticsGoesOnToTheNextCampaignEntry)
{
    // The two closing messages come first in every case, so the table lists just what follows
    // them.
    const std::vector<Block> closing{Page(MCMSG_CLOSE_DIALOG, "accounting"), Page(MCMSG_CLOSE_DIALOG_NOW, "account1")};
    struct Case {
        const char* name;
        bool nextEntry;
        int kind;
        std::vector<Block> then;
        int levelSet;
    };
    // The last column is the index expected in SetCurLevel. Starting a level sets the host's
    // current entry, which is 4 by default. The other two cases leave the marker at -1, since they
    // start no level here.
    const Case cases[] = {
        {"no entry to go on to", false, 0, {Page(MCMSG_OPEN_DIALOG, "start")}, -1},
        {"a level starts", true, 0, {Block{21, 0}, Block{12, 0}}, 4},
        {"a video plays and counts as finished", true, 1,
         {Block{21, 0}, Block{28, 0}, Page(MCMSG_PLAY_VIDEO, "v.avi"), Block{26, 0}, Block{40, 0}}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_Host.nextEntry = c.nextEntry;
        m_Host.entryKind = c.kind;
        m_Host.levelSet = -1;
        // The page is opened first, as in the program. Whatever that queues is cleared on the next
        // line, so only the messages of the quit button are compared.
        Ask("accounting", "accounting", CQ_STATUS);
        m_Host.queued.clear();
        EXPECT_EQ(Ask("accounting", "quit", CQ_ACTIVATED), 1);
        std::vector<Block> expected = closing;
        expected.insert(expected.end(), c.then.begin(), c.then.end());
        EXPECT_EQ(m_Host.queued, expected);
        EXPECT_EQ(m_Host.levelSet, c.levelSet);
    }
}

// The number at the end of a control is the slot's id plus 1: name0 is the local player with -1,
// name2 the slot with id 1, which is records[2] here.
TEST_F(MenuPages, AComputerInAFreeSlotTakesAComputerTeam)
{
    LobbyPlayerRecord local;
    local.netcomId = -1;
    local.kind = LOBBY_HUMAN;
    LobbyPlayerRecord computer;
    computer.netcomId = 0;
    computer.kind = LOBBY_COMPUTER;
    computer.team = 3;
    computer.colour = 1;
    LobbyPlayerRecord free;
    free.netcomId = 1;
    free.colour = 2;
    free.handicap = 4;
    m_Host.records = {local, computer, free};
    // Choosing row 4 in the name list turns the free slot into a computer player. Its handicap of
    // 4 goes back to 0, and it takes team 3, the one the other computer player has.
    EXPECT_EQ(Ask("singleplayerstart", "name2", CQ_SELECTION_CHANGED, [](CControlQuery& q) { q.SetInt("int", 4); }), 1);
    EXPECT_EQ(m_Host.records[2].kind, LOBBY_COMPUTER);
    EXPECT_EQ(m_Host.records[2].handicap, 0);
    EXPECT_EQ(m_Host.records[2].team, 3);
    // A colour another slot has is not offered, the slot's own is.
    std::vector<const char16_t*> rows;
    // The list fills two arrays side by side: the texts to show, and the value each row stands
    // for. The checks look at the values, because rows that are left out move the others up.
    std::vector<int32_t> values;
    Ask("singleplayerstart", "color2", CQ_LIST, [&](CControlQuery& q) {
        q.SetPointer("array", &rows);
        q.SetPointer("indexarray", &values);
    });
    // Colour 1 belongs to the computer in the slot before and is missing. Colour 2 is the asked
    // slot's own colour and has to stay, or the list could not show the present choice.
    EXPECT_EQ(std::count(values.begin(), values.end(), 1), 0);
    EXPECT_EQ(std::count(values.begin(), values.end(), 2), 1);
    // Slots without a record are hidden; the local player's name cannot change.
    EXPECT_EQ(Ask("singleplayerstart", "race4", CQ_STATUS), 1);
    EXPECT_EQ(Int("status"), int32_t(CONTROL_HIDDEN));
    EXPECT_EQ(Ask("singleplayerstart", "name0", CQ_STATUS), 1);
    EXPECT_EQ(Int("status"), int32_t(CONTROL_DISABLED));
    EXPECT_EQ(Ask("singleplayerstart", "start2", CQ_STATUS), 1);
    EXPECT_EQ(Int("status"), 0);
}

TEST_F(MenuPages, EachMachineSetsItsOwnLobbyRowAndTheHostTheFreeAndComputerRows)
{
    // Colour and team follow from the id, so no two slots share either: the host gets 0, this
    // client 1, the other client 2.
    auto slot = [](int32_t id, int32_t kind, int32_t ready) {
        LobbyPlayerRecord r;
        r.netcomId = id;
        r.kind = kind;
        r.ready = ready;
        r.colour = id + 1;
        r.team = id + 1;
        return r;
    };
    // The host, this client (0), another client (1), a computer player (2), a free slot (3).
    const std::vector<LobbyPlayerRecord> lobby = {slot(-1, LOBBY_HUMAN, 0), slot(0, LOBBY_HUMAN, 0),
                                                  slot(1, LOBBY_HUMAN, 0), slot(2, LOBBY_COMPUTER, 1),
                                                  slot(3, LOBBY_FREE, 0)};
    const int32_t H = int32_t(CONTROL_HIDDEN), D = int32_t(CONTROL_DISABLED);
    // Row numbers are ids plus 1, so the client with id 0 owns row 1, row 2 is the other client,
    // row 3 the computer, row 4 the free slot, and row 6 does not exist. The computer is ready in
    // this lobby, and its race and handicap are disabled even for the host. Names stay locked for
    // a client, even its own.
    struct Row {
        bool host;
        const char* control;
        int32_t status;
    } rows[] = {
        {false, "race1", 0},     {false, "color2", D},    {false, "team3", D},      {false, "race6", H},
        {false, "ready1", 0},    {false, "ready2", D},    {false, "ready4", D},     {false, "name1", D},
        {false, "name0", D},     {false, "start", H},     {false, "handicap1", 0},  {true, "ready4", 0},
        {true, "name4", 0},      {true, "name2", 0},      {true, "race3", D},       {true, "handicap3", D},
        {true, "race2", D},      {true, "race0", 0},      {true, "start", H},
    };
    for (const Row& row : rows) {
        // The lobby is copied anew for each row, so that no query can influence the next one
        // through the records.
        m_Host.records = lobby;
        m_Host.sessionHost = row.host;
        // The host has id -1 and the client 0. The id must change together with sessionHost,
        // because one decides which row is the player's own and the other which further rows may
        // be set.
        m_Host.netComId = row.host ? -1 : 0;
        EXPECT_EQ(Ask("lan2", row.control, CQ_STATUS), 1) << row.control;
        EXPECT_EQ(Int("status"), row.status) << (row.host ? "host " : "client ") << row.control;
    }
    // Every occupied slot ready: the host may start.
    m_Host.records = lobby;
    m_Host.sessionHost = true;
    m_Host.netComId = -1;
    // The free slot keeps 0, and the host may start all the same, so a free slot does not hold the
    // game up.
    for (LobbyPlayerRecord& r : m_Host.records)
        r.ready = r.kind == LOBBY_FREE ? 0 : 1;
    EXPECT_EQ(Ask("lan2", "start", CQ_STATUS), 1);
    EXPECT_EQ(Int("status"), 0);
    // Ready: the host's own row reports it through the engine's record.
    m_Host.records = lobby;
    // Row 0 is the slot with id -1, found at records[0]. The handler has to hand the changed
    // record back to the host, because GetLobbyPlayer gave it a copy.
    EXPECT_EQ(Ask("lan2", "ready0", CQ_VALUE_CHANGED, [](CControlQuery& q) { q.SetInt("int", 1); }), 1);
    EXPECT_EQ(m_Host.records[0].ready, 1);
}

TEST_F(MenuPages, TheHostChangesTheLobbysLevelFromTheSetUpAndComesBackToTheLobby)
{
    LobbyPlayerRecord host, client, computer;
    host.netcomId = -1;
    host.kind = LOBBY_HUMAN;
    client.netcomId = 0;
    client.kind = LOBBY_HUMAN;
    computer.netcomId = 1;
    computer.kind = LOBBY_COMPUTER;
    m_Host.records = {host, client, computer};
    // Only the host changes the game.
    m_Host.netComId = 0;
    EXPECT_EQ(Ask("lan2", "changegame", CQ_STATUS), 1);
    EXPECT_EQ(Int("status"), int32_t(CONTROL_HIDDEN));
    // The click is refused by the handler too and not just by hiding the button: a client gets 0
    // and nothing is queued.
    EXPECT_EQ(Ask("lan2", "changegame", CQ_ACTIVATED), 0);
    EXPECT_TRUE(m_Host.queued.empty());
    m_Host.sessionHost = true;
    m_Host.netComId = -1;
    EXPECT_EQ(Ask("lan2", "changegame", CQ_STATUS), 1);
    EXPECT_EQ(Int("status"), 0);
    EXPECT_EQ(Ask("lan2", "changegame", CQ_ACTIVATED), 1);
    // The lobby pages are hidden through the host and not closed by a message, so the queue holds
    // nothing but the opening of the set-up page.
    EXPECT_EQ(m_Host.lobbyPages, std::vector<bool>{false});
    ASSERT_EQ(m_Host.queued.size(), 1u);
    EXPECT_EQ(m_Host.queued[0], Page(MCMSG_OPEN_DIALOG, "lan31"));

    // The session's set-up: a saved game was last chosen, but a running lobby changes levels only.
    m_Host.queued.clear();
    m_Host.ints["LevelType"] = 2;
    // The page's own status query, sent as it opens, does the preparation: it sets LevelType from
    // 2 to 0, chooses folder 2 and opens the level list at once.
    EXPECT_EQ(Ask("lan31", "lan31", CQ_STATUS), 1);
    EXPECT_EQ(m_Host.ints["LevelType"], 0);
    EXPECT_EQ(m_Host.folder, 2);
    ASSERT_EQ(m_Host.queued.size(), 1u);
    EXPECT_EQ(m_Host.queued[0], Page(MCMSG_OPEN_DIALOG_NOW, "loadmultiplayermap"));
    std::vector<const char16_t*> rows;
    std::vector<int32_t> values;
    auto lists = [&](CControlQuery& q) {
        q.SetPointer("array", &rows);
        q.SetPointer("indexarray", &values);
    };
    EXPECT_EQ(Ask("lan31", "leveltype", CQ_LIST, lists), 1);
    // Value 2 is not offered while a lobby is running, but the page lan3, used before there is
    // one, has it. The arrays are used again for the second query, and an exact match shows that
    // each fill starts from an empty list.
    EXPECT_EQ(values, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(Ask("lan3", "leveltype", CQ_LIST, lists), 1);
    EXPECT_EQ(values, (std::vector<int32_t>{0, 1, 2}));

    // Three players in the lobby, a level of two: the box, and nothing else.
    m_Host.queued.clear();
    // Three occupied slots against a level for two: the change is refused before anything is sent,
    // so there is no broadcast and lobbyPages still has its single entry.
    EXPECT_EQ(Ask("lan31", "changegame", CQ_ACTIVATED), 1);
    EXPECT_EQ(m_Host.broadcasts, 0);
    ASSERT_EQ(m_Host.queued.size(), 1u);
    EXPECT_EQ(m_Host.queued[0], Page(MCMSG_OPEN_DIALOG, "msgbox"));
    EXPECT_EQ(m_Host.lobbyPages.size(), 1u);
    // A level with room for them: every client is told and the lobby comes back.
    m_Host.queued.clear();
    // Three players fit a level for three: the limit itself is allowed.
    m_Host.chosenLevelPlayers = 3;
    EXPECT_EQ(Ask("lan31", "changegame", CQ_ACTIVATED), 1);
    EXPECT_EQ(m_Host.broadcasts, 1);
    EXPECT_EQ(m_Host.lobbyPages, (std::vector<bool>{false, true}));
    // Only the presence of this message is checked, not its place. The level list was opened by
    // the set-up page and has to be closed along with it.
    EXPECT_NE(std::find(m_Host.queued.begin(), m_Host.queued.end(), Page(MCMSG_CLOSE_DIALOG_NOW, "loadmultiplayermap")),
              m_Host.queued.end());
    // Back without a change.
    m_Host.queued.clear();
    // Leaving without a change brings the lobby back as well, but the broadcast count stays at 1.
    EXPECT_EQ(Ask("lan31", "exitchange", CQ_ACTIVATED), 1);
    EXPECT_EQ(m_Host.broadcasts, 1);
    EXPECT_EQ(m_Host.lobbyPages, (std::vector<bool>{false, true, true}));
}

TEST_F(MenuPages, AClientWhoseSlotTheHostGivesAwayIsToldOnce)
{
    LobbyPlayerRecord host, own;
    host.netcomId = -1;
    host.kind = LOBBY_HUMAN;
    own.netcomId = 0;
    own.kind = LOBBY_HUMAN;
    own.colour = 1;
    own.team = 1;
    m_Host.records = {host, own};
    m_Host.netComId = 0;
    // Opens the lobby as the program does. The next query then finds the slot still held by a
    // human player, so there is nothing to report yet.
    EXPECT_EQ(Ask("lan2", "lan2", CQ_STATUS), 0);
    EXPECT_EQ(Ask("lan2", "name1", CQ_STATUS), 1);
    EXPECT_TRUE(m_Host.queued.empty());
    // The host makes the slot a computer player's.
    m_Host.records[1].kind = LOBBY_COMPUTER;
    m_Host.records[1].name.clear();
    EXPECT_EQ(Ask("lan2", "name1", CQ_STATUS), 1);
    ASSERT_EQ(m_Host.queued.size(), 1u);
    EXPECT_EQ(m_Host.queued[0], Page(MCMSG_OPEN_DIALOG, "msgbox"));
    Ask("lan2", "name1", CQ_STATUS);
    EXPECT_EQ(m_Host.queued.size(), 1u) << "the box comes once, not at every refresh";
}

TEST_F(MenuPages, TheLobbyChatSendsOnReturnAndRefusesBrackets)
{
    // Counts the calls to send. FakeHost does not override that function, so this test derives a
    // host of its own and needs a second listener bound to it, because the fixture's listener
    // talks to m_Host.
    struct ChatHost : FakeHost {
        int sent = 0;
        void SendLobbyChat() override { ++sent; }
    };
    ChatHost host;
    CMenuListener listener{&host};
    auto key = [&](int32_t k) {
        CControlQuery q("chatframe", "input", CQ_KEY);
        q.SetInt("key", k);
        return listener.OnControlQuery(q);
    };
    EXPECT_EQ(key('['), 1);
    EXPECT_EQ(key(']'), 1);
    EXPECT_EQ(key('a'), -1) << "the field takes other keys itself";
    EXPECT_EQ(host.sent, 0);
    // 13 is the carriage return. It sends the line and is answered with 1, so the field does not
    // insert it. The send button below raises the same counter.
    EXPECT_EQ(key(13), 1);
    EXPECT_EQ(host.sent, 1);
    CControlQuery send("chatframe", "send", CQ_ACTIVATED);
    EXPECT_EQ(listener.OnControlQuery(send), 1);
    EXPECT_EQ(host.sent, 2);
}

TEST_F(MenuPages, StatisticsPagesShowFourColumnsEach)
{
    // The first digit of a value control is the column on its page, the second the row. With four
    // columns a page, page 2 and column 3 give 2 * 4 + 3 = 11, and row 1 makes the cell "Bl".
    EXPECT_EQ(Ask("account2", "value31", CQ_TEXT), 1);
    EXPECT_EQ(std::u16string(static_cast<const char16_t*>(m_Query->GetPointer("text"))), u"Bl"); // value 11 of row 1
    EXPECT_EQ(Ask("account0", "name2", CQ_TEXT), 1);
    // The host gives the row number as the colour, and the page turns index 2 into this ARGB
    // value. The cast avoids comparing a negative number, since the top bit is set.
    EXPECT_EQ(uint32_t(Int("color")), 0xFF17A710u);
    // The host reports three rows, numbered 0 to 2, so row 3 is the first one without a player:
    // its status is hidden and its text is not answered.
    EXPECT_EQ(Ask("account0", "name3", CQ_STATUS), 1);
    EXPECT_EQ(Int("status"), int32_t(CONTROL_HIDDEN));
    EXPECT_EQ(Ask("account0", "name3", CQ_TEXT), -1);
}

TEST_F(MenuPages, GammaMapsToSliderPositions)
{
    Ask("videooptions", "videooptions", CQ_STATUS);
    EXPECT_EQ(Ask("videooptions", "gamma", CQ_VALUE), 1);
    // One step of the slider is 0.02, starting at 0.5. Gamma 1.0 stands at (1.0 - 0.5) / 0.02 =
    // 25, position 99 gives 0.5 + 99 * 0.02 = 2.48, and position 0 gives the lowest value, 0.5.
    EXPECT_EQ(Int("int"), 25);
    Ask("videooptions", "gamma", CQ_VALUE_CHANGED, [](CControlQuery& q) { q.SetInt("int", 99); });
    EXPECT_FLOAT_EQ(m_Host.gamma, 2.48f);
    Ask("videooptions", "gamma", CQ_VALUE_CHANGED, [](CControlQuery& q) { q.SetInt("int", 0); });
    EXPECT_FLOAT_EQ(m_Host.gamma, 0.5f);
}

// The sound page's driver list, 3D switch and channel swap act on the program's sound manager,
// here on the null back end, whose one driver has enough hardware channels for 3D sound.
class SoundPage : public MenuPages {
protected:
    // The sound manager is shared by the program, so each setting the tests rely on is set here
    // explicitly. The back end and its settings are chosen before Init, which brings the output
    // up. The worker thread is off, and the tests run its pass themselves, which keeps the log
    // predictable.
    void SetUp() override
    {
        MenuPages::SetUp();
        m_BackEnd = GetAudioBackEnd();
        SetAudioBackEnd(AudioBackEnd::Null);
        SetNullAudioSettings(NullAudioSettings{8, -1});
        SoundManager().SetWorkerThreadEnabled(false);
        SoundManager().SetRevertChannels(false);
        SoundManager().SetOutput(-1);
        ASSERT_TRUE(SoundManager().Init(0, 1));
    }
    // Also runs when the ASSERT in SetUp failed. The output is shut down before the settings
    // change, and the back end remembered in SetUp comes back, so tests that follow find the sound
    // manager without an output and with its worker thread switched on.
    void TearDown() override
    {
        SoundManager().Shutdown();
        SoundManager().SetRevertChannels(false);
        SoundManager().Init(0, 1); // only the stored wishes: there is no output now
        SetNullAudioSettings(NullAudioSettings{});
        SetAudioBackEnd(m_BackEnd);
        SoundManager().SetWorkerThreadEnabled(true);
    }
    // Needs a running output, and the cast needs the platform's own sound interface behind the
    // manager. The log belongs to the output, so it is fetched again at each call and not kept,
    // because a change of driver brings up another output.
    static const std::vector<std::string>& OutputLog()
    {
        return *static_cast<CPlatformSoundInterface*>(SoundManager().GetInterface())->GetAudioOutput()->GetCallLog();
    }
    // Places the listener; the output logs its up vector, which the channel swap turns over.
    static std::string ListenerLine()
    {
        Vector3 eye(0.0f, 500.0f, 0.0f);
        SoundManager().SetListener(eye, Vector3(0.0f, 0.0f, 640.0f));
        SoundManager().WorkerPass(10); // hands the listener to the output
        const auto& log = OutputLog();
        // Searches from the end, because the newest line counts: a test places the listener
        // several times and the older lines stay in the log. An empty string means that no
        // listener was logged.
        for (auto it = log.rbegin(); it != log.rend(); ++it)
            if (it->rfind("Listener", 0) == 0)
                return *it;
        return {};
    }
    AudioBackEnd m_BackEnd = AudioBackEnd::Null;
};

TEST_F(SoundPage, TheSwitchesAndTheDriverListAnswerFromTheSoundManager)
{
    struct Case {
        const char* control;
        int32_t request;
        std::optional<int32_t> given; // the "int" handed in
        int answer;
        std::optional<int32_t> shown; // the "int" answered
    };
    // The rows run in order on one sound manager, and later ones depend on earlier ones: a switch
    // is read, changed and read again. A change without its "int" is answered 0, and a request the
    // control does not handle -1. At the end both switches are on, which the checks after the loop
    // expect.
    const Case cases[] = {
        {"revertchannels", CQ_VALUE, {}, 1, 0},
        {"revertchannels", CQ_VALUE_CHANGED, 1, 1, {}},
        {"revertchannels", CQ_VALUE, {}, 1, 1},
        {"revertchannels", CQ_VALUE_CHANGED, {}, 0, {}},
        {"revertchannels", CQ_LIST, {}, -1, {}},
        {"3dsound", CQ_VALUE, {}, 1, 1},
        {"3dsound", CQ_VALUE_CHANGED, 0, 1, {}},
        {"3dsound", CQ_VALUE, {}, 1, 0},
        {"3dsound", CQ_VALUE_CHANGED, 1, 1, {}},
        {"3dsound", CQ_VALUE, {}, 1, 1},
        {"3dsound", CQ_VALUE_CHANGED, {}, 0, {}},
        {"3dsound", CQ_SELECTION_CHANGED, 0, -1, {}},
        {"sounddriver", CQ_VALUE, {}, 1, 0},
        {"sounddriver", CQ_LIST, {}, 0, {}},
        {"sounddriver", CQ_DESTROYED, {}, 0, {}},
        {"sounddriver", CQ_SELECTION_CHANGED, {}, 0, {}},
        {"sounddriver", CQ_VALUE_CHANGED, 0, -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.control) + " request " + std::to_string(c.request));
        EXPECT_EQ(Ask("soundoptions", c.control, c.request,
                      [&c](CControlQuery& q) {
                          if (c.given)
                              q.SetInt("int", *c.given);
                      }),
                  c.answer);
        // The "int" is looked at only where the row expects one. Elsewhere the query holds no
        // answer, or just the value handed in.
        if (c.shown) {
            EXPECT_EQ(Int("int"), *c.shown);
        }
    }
    // The switches hold in the sound manager, whose settings element goes to Engine.ini.
    EXPECT_TRUE(SoundManager().GetRevertChannels());
    EXPECT_TRUE(SoundManager().IsHardwareOn());
    // The in-game sound page answers alike.
    EXPECT_EQ(Ask("soundoptions2", "revertchannels", CQ_VALUE), 1);
    EXPECT_EQ(Int("int"), 1);
}

TEST_F(SoundPage, SwappedChannelsTurnTheListenerOver)
{
    // The swap shows in the sign of the up vector: 1 before and -1 after. The call is repeated in
    // the message so that a failure prints the line that was found.
    EXPECT_NE(ListenerLine().find("up 0 1 "), std::string::npos) << ListenerLine();
    Ask("soundoptions", "revertchannels", CQ_VALUE_CHANGED, [](CControlQuery& q) { q.SetInt("int", 1); });
    EXPECT_NE(ListenerLine().find("up 0 -1 "), std::string::npos) << ListenerLine();
}

TEST_F(SoundPage, TheDriverListNamesTheOutputsDriversAndKeepsThemWhenItCloses)
{
    WideStringArray rows;
    const auto withRows = [&rows](CControlQuery& q) { q.SetPointer("array", &rows); };
    EXPECT_EQ(Ask("soundoptions", "sounddriver", CQ_LIST, withRows), 1);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(std::u16string(rows[0]), u"Null");
    // The box still shows its chosen row after its list closed.
    EXPECT_EQ(Ask("soundoptions", "sounddriver", CQ_DESTROYED, withRows), 1);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(std::u16string(rows[0]), u"Null");
}

// Choosing the driver in use keeps the output; another one brings it up anew (a driver the
// output lacks leaves the game silent until a good one is chosen).
TEST_F(SoundPage, ADifferentDriverRestartsTheOutput)
{
    const auto choose = [this](int32_t driver) {
        return Ask("soundoptions", "sounddriver", CQ_SELECTION_CHANGED, [driver](CControlQuery& q) { q.SetInt("int", driver); });
    };
    // Puts a listener line into the log as a mark. As long as it can still be found, the output
    // has not been replaced.
    ASSERT_FALSE(ListenerLine().empty());
    EXPECT_EQ(choose(0), 1);
    EXPECT_TRUE(std::count_if(OutputLog().begin(), OutputLog().end(),
                              [](const std::string& l) { return l.rfind("Listener", 0) == 0; }) > 0)
        << "the output was kept";
    // The back end has a single driver, number 0. Driver 1 is remembered as the wish but leaves
    // the manager without an output, so the log must not be asked for until a valid driver is
    // chosen again.
    EXPECT_EQ(choose(1), 1);
    EXPECT_EQ(SoundManager().GetDriverID(), 1);
    EXPECT_FALSE(SoundManager().IsInitialised());
    EXPECT_EQ(choose(0), 1);
    EXPECT_EQ(SoundManager().GetDriverID(), 0);
    ASSERT_TRUE(SoundManager().IsInitialised());
    EXPECT_EQ(std::count(OutputLog().begin(), OutputLog().end(), "SetDriver 0"), 1);
    // The 3D switch restarts it too, keeping the driver.
    EXPECT_EQ(Ask("soundoptions", "3dsound", CQ_VALUE_CHANGED, [](CControlQuery& q) { q.SetInt("int", 0); }), 1);
    EXPECT_TRUE(SoundManager().IsInitialised());
    EXPECT_FALSE(SoundManager().IsHardwareOn());
    EXPECT_EQ(SoundManager().GetDriverID(), 0);
}

} // namespace

// The unnamed namespace ended above, but its names stay visible in this file, so the fixture can
// still be used here.
TEST_F(MenuPages, EachChatWindowSendsItsKindOfLineAndCloses)
{
    // The field edits the host's input line in place.
    EXPECT_EQ(Ask("chatwindow", "chattext", CQ_TEXT), 1);
    // Compares addresses and not texts: the field has to write into the host's own buffer, because
    // the host sends the line from there and is given just the kind.
    EXPECT_EQ(m_Query->GetPointer("text"), static_cast<const void*>(m_Host.chatInput));
    EXPECT_EQ(Int("size"), IMenuHost::CHAT_INPUT_SIZE);
    EXPECT_EQ(Int("inputbuffer"), 1);
    struct Case {
        const char* page;
        int kind;
    };
    // The page decides the kind: no suffix gives 1, and the suffixes 2 and 3 give their own
    // number. Each round clears both records, so exactly one line and one closing message are
    // expected.
    for (const Case& c : {Case{"chatwindow", 1}, Case{"chatwindow2", 2}, Case{"chatwindow3", 3}}) {
        SCOPED_TRACE(c.page);
        m_Host.chatKinds.clear();
        m_Host.queued.clear();
        EXPECT_EQ(Ask(c.page, "send", CQ_ACTIVATED), 1);
        EXPECT_EQ(m_Host.chatKinds, (std::vector<int>{c.kind}));
        EXPECT_EQ(m_Host.queued, (std::vector<Block>{Page(MCMSG_CLOSE_DIALOG, c.page)}));
    }
    // Cancel closes without sending.
    m_Host.chatKinds.clear();
    m_Host.queued.clear();
    EXPECT_EQ(Ask("chatwindow2", "cancel", CQ_ACTIVATED), 1);
    EXPECT_TRUE(m_Host.chatKinds.empty());
    EXPECT_EQ(m_Host.queued, (std::vector<Block>{Page(MCMSG_CLOSE_DIALOG, "chatwindow2")}));
}

TEST_F(MenuPages, TheControlsPageListsTheKeyFunctionsAndBindsOnlyFreeKeys)
{
    // Without the "array" cell there is nowhere to put the rows, so the handler answers 0 and not
    // 1.
    EXPECT_EQ(Ask("controloptions", "keylist", CQ_LIST), 0) << "no array to fill";
    WideStringArray rows;
    EXPECT_EQ(Ask("controloptions", "keylist", CQ_LIST, [&rows](CControlQuery& q) { q.SetPointer("array", &rows); }), 1);
    EXPECT_EQ(std::vector<std::u16string>(rows.begin(), rows.end()), m_Host.keyFunctions);
    EXPECT_EQ(Ask("controloptions", "keylist", CQ_SELECTION_CHANGED), 0) << "no row chosen";
    EXPECT_EQ(Ask("controloptions", "keylist", CQ_SELECTION_CHANGED, [](CControlQuery& q) { q.SetInt("int", 1); }), 1);
    EXPECT_EQ(m_Host.selectedKey, 1);
    // Both fields show the host's buffers; the key field edits its buffer in place.
    EXPECT_EQ(Ask("controloptions", "keyname", CQ_TEXT), 1);
    EXPECT_EQ(m_Query->GetPointer("text"), static_cast<const void*>(m_Host.keyName));
    EXPECT_EQ(Ask("controloptions", "key", CQ_TEXT), 1);
    EXPECT_EQ(m_Query->GetPointer("text"), static_cast<const void*>(m_Host.keyText));
    EXPECT_EQ(Int("size"), IMenuHost::KEY_TEXT_SIZE);
    EXPECT_EQ(Int("inputbuffer"), 1);
    // Arrows, escape and digits are kept; any other combination goes to the host, and the field
    // shows it whether the host took it or not.
    struct KeyCase {
        const char* keys;
        int answer;
    };
    // A plain digit is left alone, but the same digit with CONTROL goes to the host: the whole
    // combination is judged and not just its last key. The fake host refuses each key, and the
    // answer is still 1 for those passed on.
    for (const KeyCase& c : {KeyCase{"UP", -1}, KeyCase{"ESCAPE", -1}, KeyCase{"5", -1}, KeyCase{"0", -1},
                             KeyCase{"F5", 1}, KeyCase{"CONTROL 5", 1}, KeyCase{"A", 1}}) {
        const CKeyChord chord(std::string(c.keys));
        m_Host.assigned.clear();
        EXPECT_EQ(Ask("controloptions", "key", CQ_KEY, [&chord](CControlQuery& q) { q.SetPointer("keydef", &chord); }),
                  c.answer)
            << c.keys;
        EXPECT_EQ(m_Host.assigned.size(), c.answer == 1 ? 1u : 0u) << c.keys;
    }
    // Reset asks first; only its OK reloads the default keys.
    m_Host.queued.clear();
    EXPECT_EQ(Ask("controloptions", "reset", CQ_ACTIVATED), 1);
    EXPECT_EQ(m_Host.okMessage, (Block{MCMSG_RESET_KEYS, 0}));
    // The box was given no message for Cancel, which the fake host stores as an empty block:
    // declining changes nothing.
    EXPECT_TRUE(m_Host.cancelMessage.empty());
    EXPECT_EQ(m_Host.queued, (std::vector<Block>{Page(MCMSG_OPEN_DIALOG, "infoframe")}));
    EXPECT_EQ(Ask("controloptions", "keyname", CQ_ACTIVATED), -1);
}

// ---- the campaign pages ----

TEST_F(MenuPages, TheCampaignMenuOpensTheCurrentCampaignsPageAndOffersOnlyReachedCampaigns)
{
    m_Host.campaign = 1;
    // The page's own status query is what opens the sub-page, and it takes the campaign from the
    // host, so campaign 1 leads to "kampagne1". The rows then follow the host's four flags.
    EXPECT_EQ(Ask("selectcampaign", "selectcampaign", CQ_STATUS), 1);
    EXPECT_EQ(m_Host.queued, (std::vector<Block>{Page(MCMSG_OPEN_DIALOG_NOW, "kampagne1")}));
    const struct {
        const char* button;
        int32_t status;
    } rows[] = {{"kampagne0", 0}, {"kampagne1", 0}, {"kampagne2", int32_t(CONTROL_DISABLED)},
                {"kampagne3", int32_t(CONTROL_DISABLED)}};
    for (const auto& row : rows) {
        EXPECT_EQ(Ask("selectcampaign", row.button, CQ_STATUS), 1) << row.button;
        EXPECT_EQ(Int("status"), row.status) << row.button;
    }
    // No campaign yet: the menu opens alone.
    m_Host.queued.clear();
    m_Host.campaign = -1;
    EXPECT_EQ(Ask("selectcampaign", "selectcampaign", CQ_STATUS), 1);
    EXPECT_TRUE(m_Host.queued.empty());
    // The button's number is outside the four campaigns, so the click is not answered, and no
    // message goes out for a page that does not exist.
    EXPECT_EQ(Ask("selectcampaign", "kampagne7", CQ_ACTIVATED), -1);
}

TEST_F(MenuPages, ClickingTheCurrentCampaignDoesNothingAndAnotherSwapsTheSubPages)
{
    // The click on the campaign already shown counts as handled, but it must not select the
    // campaign again or close and reopen its page.
    m_Host.campaign = 0;
    EXPECT_EQ(Ask("selectcampaign", "kampagne0", CQ_ACTIVATED), 1);
    EXPECT_TRUE(m_Host.queued.empty());
    EXPECT_TRUE(m_Host.selectedCampaigns.empty());
    const struct {
        int kind;
        const char* entryPage;
    } rows[] = {{0, "campaignlevel"}, {1, "campaignvideo"}, {2, "campaignlevel"}};
    // The kind of the current entry decides which entry page has to go: kind 1 closes the video
    // page, while kinds 0 and 2 both close the level page. The campaign is set back in each round
    // because the click changes it to 1, and a second click on the current one would do nothing.
    for (const auto& row : rows) {
        m_Host.queued.clear();
        m_Host.campaign = 0;
        m_Host.entryKind = row.kind;
        EXPECT_EQ(Ask("selectcampaign", "kampagne1", CQ_ACTIVATED), 1);
        EXPECT_EQ(m_Host.queued, (std::vector<Block>{Page(MCMSG_CLOSE_DIALOG, "kampagne0"),
                                                     Page(MCMSG_CLOSE_DIALOG_NOW, row.entryPage),
                                                     Page(MCMSG_OPEN_DIALOG, "kampagne1")}))
            << row.kind;
        EXPECT_EQ(m_Host.campaign, 1);
    }
    // Cancel closes the sub-pages and goes back to the single-player menu.
    m_Host.queued.clear();
    // The loop left campaign 1 selected, so it is "kampagne1" that cancel closes, along with the
    // video page for entry kind 1.
    m_Host.entryKind = 1;
    EXPECT_EQ(Ask("selectcampaign", "cancel", CQ_ACTIVATED), 1);
    EXPECT_EQ(m_Host.queued, (std::vector<Block>{Page(MCMSG_CLOSE_DIALOG, "selectcampaign"),
                                                 Page(MCMSG_CLOSE_DIALOG_NOW, "kampagne1"),
                                                 Page(MCMSG_CLOSE_DIALOG_NOW, "campaignvideo"),
                                                 Page(MCMSG_OPEN_DIALOG, "singleplayermenu")}));
}

TEST_F(MenuPages, TheSinglePlayerMenusCampaignButtonOpensTheCampaignMenu)
{
    EXPECT_EQ(Ask("singleplayermenu", "selectcampaign", CQ_ACTIVATED), 1);
    EXPECT_EQ(m_Host.queued, (std::vector<Block>{Page(MCMSG_CLOSE_DIALOG, "singleplayermenu"),
                                                 Page(MCMSG_OPEN_DIALOG, "selectcampaign")}));
}

TEST_F(MenuPages, ACampaignPageListsTheReachedEntriesAndShowsThePageOfTheChosenOnesKind)
{
    m_Host.campaign = 0;
    m_Host.levelNames = {u"Die Grenzmark", u"Das Dorf", u"Das Intro"};
    // A headline, a level and a video, in the order of the names. SetCurLevel in the fake host
    // copies the kind from here, so choosing a row changes what the page finds as the current
    // kind.
    m_Host.entryKinds = {2, 0, 1};
    m_Host.curLevel = 1;
    m_Host.entryKind = 0;
    EXPECT_EQ(Ask("kampagne0", "kampagne0", CQ_STATUS), 1);
    // Opening the page sets the current entry again, although it was already 1. The marker shows
    // that this call was made.
    EXPECT_EQ(m_Host.levelSet, 1);
    EXPECT_EQ(m_Host.queued, (std::vector<Block>{Page(MCMSG_OPEN_DIALOG_NOW, "campaignlevel")}));
    EXPECT_EQ(Ask("kampagne0", "dir", CQ_VALUE), 1);
    EXPECT_EQ(Int("int"), 1);
    WideStringArray names;
    EXPECT_EQ(Ask("kampagne0", "dir", CQ_LIST, [&](CControlQuery& q) { q.SetPointer("array", &names); }), 1);
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(std::u16string(names[1]), u"Das Dorf");
    EXPECT_EQ(Ask("kampagne0", "dir", CQ_LIST), 0) << "no array cell";
    // Choosing the video closes the level page first.
    m_Host.queued.clear();
    // Row 2 is the video. The page that closes belongs to the entry shown before and the one that
    // opens to the new entry, so the handler has to know the old kind before it sets the new
    // entry.
    EXPECT_EQ(Ask("kampagne0", "dir", CQ_SELECTION_CHANGED, [](CControlQuery& q) { q.SetInt("int", 2); }), 1);
    EXPECT_EQ(m_Host.queued, (std::vector<Block>{Page(MCMSG_CLOSE_DIALOG_NOW, "campaignlevel"),
                                                 Page(MCMSG_OPEN_DIALOG, "campaignvideo")}));
    EXPECT_EQ(m_Host.curLevel, 2);
    // A headline has no page of its own.
    m_Host.queued.clear();
    // Row 0 is the headline: the video page closes and nothing opens in its place.
    EXPECT_EQ(Ask("kampagne0", "dir", CQ_SELECTION_CHANGED, [](CControlQuery& q) { q.SetInt("int", 0); }), 1);
    EXPECT_EQ(m_Host.queued, (std::vector<Block>{Page(MCMSG_CLOSE_DIALOG_NOW, "campaignvideo")}));
    EXPECT_EQ(Ask("kampagne0", "dir", CQ_SELECTION_CHANGED), 0) << "no int cell";
    EXPECT_EQ(Ask("kampagne0", "other", CQ_ACTIVATED), 0);
}

TEST_F(MenuPages, TheLevelPageSetsTheDifficultyAndStartsTheLevelOrAsksForItsAutosave)
{
    WideStringArray rows;
    // The same array is handed in three times. Appending would give nine rows, so the handler has
    // to empty it first.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Ask("campaignlevel", "levellevel", CQ_LIST, [&](CControlQuery& q) { q.SetPointer("array", &rows); }), 1);
    ASSERT_EQ(rows.size(), 3u) << "three rows however often it opens";
    EXPECT_EQ(std::u16string(rows[2]), std::u16string(TextManager().GetText(15772)));
    // The answers run in order on one host: 5 and -1 lie outside the three rows and leave the
    // difficulty at the 1 chosen just before them.
    const struct {
        int32_t answer, difficulty;
    } answers[] = {{0, 0}, {2, 2}, {1, 1}, {5, 1}, {-1, 1}};
    for (const auto& a : answers) {
        EXPECT_EQ(Ask("campaignlevel", "levellevel", CQ_SELECTION_CHANGED,
                      [&](CControlQuery& q) { q.SetInt("int", a.answer); }),
                  1);
        EXPECT_EQ(m_Host.difficulty, a.difficulty) << a.answer;
        EXPECT_EQ(Ask("campaignlevel", "levellevel", CQ_VALUE), 1);
        EXPECT_EQ(Int("int"), a.difficulty);
    }
    EXPECT_EQ(Ask("campaignlevel", "campaignlevel", CQ_STATUS), -1);

    m_Host.campaign = 0;
    // All three campaign pages close before the wait, and the level or the question comes only
    // after it. The same list serves both halves of the test, which differ in the last block
    // alone.
    const Block pagesClosed[] = {Page(MCMSG_CLOSE_DIALOG_NOW, "selectcampaign"), Page(MCMSG_CLOSE_DIALOG_NOW, "kampagne0"),
                                 Page(MCMSG_CLOSE_DIALOG_NOW, "campaignlevel"), Block{MCMSG_WAIT_FOR_DIALOGS, 0}};
    std::vector<Block> expected(std::begin(pagesClosed), std::end(pagesClosed));
    EXPECT_EQ(Ask("campaignlevel", "levelstart", CQ_ACTIVATED), 1);
    expected.push_back(Block{MCMSG_START_NEXT_LEVEL, 0});
    EXPECT_EQ(m_Host.queued, expected);
    // With an autosave it asks: OK loads it, Cancel starts afresh.
    m_Host.queued.clear();
    m_Host.autosave = true;
    EXPECT_EQ(Ask("campaignlevel", "levelstart", CQ_ACTIVATED), 1);
    // Exchanges the last block: instead of the start message the box is queued, and the start
    // message is now the answer behind Cancel.
    expected.pop_back();
    expected.push_back(Page(MCMSG_OPEN_DIALOG, "infoframe"));
    EXPECT_EQ(m_Host.queued, expected);
    EXPECT_EQ(m_Host.okMessage, (Block{MCMSG_LOAD_SAVEGAME, 0}));
    EXPECT_EQ(m_Host.cancelMessage, (Block{MCMSG_START_NEXT_LEVEL, 0}));
}

TEST_F(MenuPages, TheVideoPageCountsTheEntryAsFinishedAndPlaysIt)
{
    m_Host.campaign = 2;
    EXPECT_EQ(Ask("campaignvideo", "videostart", CQ_ACTIVATED), 1);
    // The entry is counted as finished before its video plays. The campaign menu is asked for
    // last, so the player comes back to it after the video. "v.avi" is the path the host gives for
    // the current entry.
    EXPECT_EQ(m_Host.queued,
              (std::vector<Block>{Page(MCMSG_CLOSE_DIALOG_NOW, "selectcampaign"), Page(MCMSG_CLOSE_DIALOG_NOW, "kampagne2"),
                                  Page(MCMSG_CLOSE_DIALOG_NOW, "campaignvideo"), Block{MCMSG_WAIT_FOR_DIALOGS, 0},
                                  Block{MCMSG_LEVEL_FINISHED, 0}, Page(MCMSG_PLAY_VIDEO, "v.avi"),
                                  Block{MCMSG_SKIP_FRAME, 0}, Block{MCMSG_LEAVE_VIDEO_CONTINUE, 0},
                                  Page(MCMSG_OPEN_DIALOG, "selectcampaign")}));
    EXPECT_EQ(Ask("campaignvideo", "videotitel", CQ_ACTIVATED), -1);
}

TEST_F(MenuPages, TheOlderCampaignMenuRemembersThePageItOpenedLast)
{
    // The first click closes nothing.
    EXPECT_EQ(Ask("kampagnen", "kampagne1", CQ_ACTIVATED), 1);
    EXPECT_EQ(m_Host.queued, (std::vector<Block>{Page(MCMSG_OPEN_DIALOG, "kampagne1")}));
    EXPECT_EQ(m_Host.selectedCampaigns, (std::vector<int>{1}));
    EXPECT_EQ(Ask("kampagnen", "kampagne1", CQ_ACTIVATED), 0) << "the page already open";
    m_Host.queued.clear();
    EXPECT_EQ(Ask("kampagnen", "kampagne0", CQ_ACTIVATED), 1);
    EXPECT_EQ(m_Host.queued, (std::vector<Block>{Page(MCMSG_CLOSE_DIALOG, "kampagne1"), Page(MCMSG_OPEN_DIALOG, "kampagne0")}));
    // The answer is 0, yet the status cell is filled. The newer campaign menu answers the same
    // question with 1, so both the answer and the cell are checked.
    EXPECT_EQ(Ask("kampagnen", "kampagne3", CQ_STATUS), 0);
    EXPECT_EQ(Int("status"), int32_t(CONTROL_DISABLED));
    m_Host.queued.clear();
    // Cancel closes the page remembered from the last click, "kampagne0" here, before it opens the
    // start page.
    EXPECT_EQ(Ask("kampagnen", "cancel", CQ_ACTIVATED), 1);
    EXPECT_EQ(m_Host.queued, (std::vector<Block>{Page(MCMSG_CLOSE_DIALOG, "kampagnen"), Page(MCMSG_CLOSE_DIALOG_NOW, "kampagne0"),
                                                 Page(MCMSG_OPEN_DIALOG, "start")}));
}

// ---- the quest and tip log pages ----

TEST_F(MenuPages, TheQuestPageListsOpenAndSolvedQuestsInSlotOrderAndClosesAsOpened)
{
    EXPECT_EQ(Ask("questmenu", "questtext", CQ_LIST), 0) << "no game";
    CGameEngine game;
    m_Host.game = &game;
    // Slots 0 and 2 open, 5 solved, 7 neither (a failed quest): three lines of four texts.
    game.SetMainQuest(0, QuestEntry{3, 17630});
    game.SetMainQuest(2, QuestEntry{1, 17631});
    game.SetMainQuest(5, QuestEntry{6, 17632});
    game.SetMainQuest(7, QuestEntry{10, 17633});
    std::vector<int32_t> ids;
    game.FillQuestList(ids);
    // Each line has four text ids, and its first shows the state: 2 for the open quests, 11 for
    // the solved one. The solved quest starts at index 2 * 4 = 8, which is the text compared
    // below.
    EXPECT_EQ(ids, (std::vector<int32_t>{2, 17630, 2, 12, 2, 17631, 2, 12, 11, 17632, 2, 12}));
    WideStringArray texts;
    EXPECT_EQ(Ask("questmenu2", "questtext", CQ_LIST, [&](CControlQuery& q) { q.SetPointer("array", &texts); }), 1);
    ASSERT_EQ(texts.size(), ids.size());
    EXPECT_EQ(std::u16string(texts[8]), std::u16string(TextManager().GetText(11)));
    EXPECT_EQ(Ask("questmenu2", "questtext", CQ_LIST), 0) << "no array cell";
    EXPECT_EQ(Ask("questmenu", "questmenu", CQ_STATUS), 1);
    EXPECT_EQ(Ask("questmenu", "questtext", CQ_TEXT), 0);
    EXPECT_EQ(Ask("questmenu", "questtext", CQ_TIMEOUT), 1);
    EXPECT_EQ(Ask("questmenu", "ok", CQ_ACTIVATED), 1);
    // The queue was not cleared before, so this also shows that the status, text and timeout
    // requests above queued nothing. Here OK sends a message to hide the menu, while the same log
    // opened from the options closes its page and goes back to them.
    EXPECT_EQ(m_Host.queued, (std::vector<Block>{Block{MCMSG_HIDE_QUEST_MENU, 0}}));
    m_Host.queued.clear();
    EXPECT_EQ(Ask("questmenu2", "ok2", CQ_ACTIVATED), 1);
    EXPECT_EQ(m_Host.queued, (std::vector<Block>{Page(MCMSG_CLOSE_DIALOG, "questmenu2"), Page(MCMSG_OPEN_DIALOG, "ingameoptions")}));
    // The in-game options lead to it.
    m_Host.queued.clear();
    EXPECT_EQ(Ask("ingameoptions", "questmenu", CQ_ACTIVATED), 1);
    EXPECT_EQ(m_Host.queued, (std::vector<Block>{Page(MCMSG_CLOSE_DIALOG, "ingameoptions"), Page(MCMSG_OPEN_DIALOG, "questmenu2")}));
    m_Host.game = nullptr;
}

TEST_F(MenuPages, AnEmptyTipLogListsNothingAndItsOkGoesBackToTheOptions)
{
    EXPECT_EQ(Ask("tiplogmenu", "tiplog", CQ_LIST), 0) << "no game";
    CGameEngine game;
    m_Host.game = &game;
    // Starts with an old entry: an empty result shows that the handler clears the array even when
    // it has nothing to add.
    WideStringArray texts{u"old"};
    EXPECT_EQ(Ask("tiplogmenu", "tiplog", CQ_LIST, [&](CControlQuery& q) { q.SetPointer("array", &texts); }), 1);
    EXPECT_TRUE(texts.empty());
    EXPECT_EQ(Ask("tiplogmenu", "tiplog", CQ_TIMEOUT), 1);
    EXPECT_EQ(Ask("tiplogmenu", "ok", CQ_ACTIVATED), 1);
    EXPECT_EQ(m_Host.queued, (std::vector<Block>{Page(MCMSG_CLOSE_DIALOG, "tiplogmenu"), Page(MCMSG_OPEN_DIALOG, "ingameoptions")}));
    m_Host.game = nullptr;
}

// ---- the diplomacy page ----

TEST_F(MenuPages, TheDiplomacyPageShowsEachPlayersRelationAndPostsItsChanges)
{
    EXPECT_EQ(Ask("diplomatie", "status1", CQ_VALUE), -1) << "no game";
    CGameEngine game;
    RecordingNetwork network;
    // Commands the game posts end up in the recording network, where the test can compare them
    // integer by integer.
    game.SetNetwork(&network);
    m_Host.game = &game;
    // A player needs both settings to count as in the game. Without them its row would be hidden,
    // and the checks of the status further down would fail.
    for (int32_t p : {0, 1, 2}) {
        game.GetPlayer(p)->SetActive(true);
        game.GetPlayer(p)->SetGameEndStatus(0);
    }
    CHandleManager& handles = *game.GetHandleManager();
    handles.GetEconomy().SetDiplomacy(0, 1, 1);
    handles.GetEconomy().SetDiplomacy(0, 2, 0);
    // The local player 0's relation to each: enemy 1, friend 0, neutral 2 (after a change).
    const struct {
        const char* control;
        int32_t relation;
    } relations[] = {{"status1", 1}, {"status2", 0}};
    for (const auto& r : relations) {
        EXPECT_EQ(Ask("diplomatie", r.control, CQ_VALUE), 1) << r.control;
        EXPECT_EQ(Int("int"), r.relation) << r.control;
    }
    // Changes the relation behind the page's back: the value is read from the game at each query
    // and not remembered by the page.
    handles.GetEconomy().SetDiplomacy(0, 2, 2);
    EXPECT_EQ(Ask("diplomatie", "status2", CQ_VALUE), 1);
    EXPECT_EQ(Int("int"), 2);
    WideStringArray rows;
    // Filled twice with the same array, and still three rows: the list is emptied before each
    // fill.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(Ask("diplomatie", "status1", CQ_LIST, [&](CControlQuery& q) { q.SetPointer("array", &rows); }), 1);
    EXPECT_EQ(rows.size(), 3u);
    // A change goes out as a game command; the relation itself waits for its turn.
    EXPECT_EQ(Ask("diplomatie", "status1", CQ_SELECTION_CHANGED, [](CControlQuery& q) { q.SetInt("int", 2); }), 1);
    EXPECT_EQ(Ask("diplomatie", "view2", CQ_VALUE_CHANGED, [](CControlQuery& q) { q.SetInt("int", 1); }), 1);
    // After the command come the payload count 3 and the payload. For the relation it is the local
    // player 0, the other player 1 and the new relation 2. For the shared view the other player 2
    // comes first and the local player 0 second.
    EXPECT_EQ(network.posted, (std::vector<std::vector<int32_t>>{{PCMD_SET_DIPLOMACY, 3, 0, 1, 2},
                                                                 {PCMD_SET_SHARED_VIEW, 3, 2, 0, 1}}));
    // Player 1 is still an enemy although relation 2 was chosen. The handler posts the command and
    // leaves the game's state alone, so that the change takes effect when the command is carried
    // out.
    EXPECT_TRUE(handles.GetFog().IsEnemy(0, 1));
    // The local player's own row hides its switches; a player out of the game hides its row;
    // locked teams grey the relations only.
    const struct {
        const char* control;
        int32_t status;
    } statuses[] = {{"status0", int32_t(CONTROL_HIDDEN)}, {"view0", int32_t(CONTROL_HIDDEN)},
                    {"chat0", int32_t(CONTROL_HIDDEN)},   {"tribut0", int32_t(CONTROL_HIDDEN)},
                    {"name0", 0},                         {"status1", 0},
                    {"view1", 0},                         {"chat1", 0},
                    {"tribut1", 0}};
    for (const auto& s : statuses) {
        EXPECT_EQ(Ask("diplomatie", s.control, CQ_STATUS), 1) << s.control;
        EXPECT_EQ(Int("status"), s.status) << s.control;
    }
    // Any row that is hidden from here on is hidden because of this end status: player 1 is still
    // active, and its controls were all usable in the loop before.
    game.GetPlayer(1)->SetGameEndStatus(1);
    for (const char* c : {"name1", "status1", "view1", "chat1", "tribut1"}) {
        EXPECT_EQ(Ask("diplomatie", c, CQ_STATUS), 1) << c;
        EXPECT_EQ(Int("status"), int32_t(CONTROL_HIDDEN)) << c;
    }
    EXPECT_EQ(Ask("diplomatie", "status5", CQ_STATUS), -1) << "no such player";
    EXPECT_EQ(Ask("diplomatie", "status2", CQ_TIMEOUT), 1);
    EXPECT_EQ(Int("timeout"), 500);
    m_Host.game = nullptr;
}

TEST_F(MenuPages, TheInGameOptionsOpenTheDiplomacyPageOverTheGame)
{
    EXPECT_EQ(Ask("ingameoptions", "diplomatie", CQ_ACTIVATED), -1) << "no game";
    // A front end that just notes which menus the game asks for. It is declared before the engine
    // that points to it, so it is destroyed after it.
    struct Menus : IGameFrontEnd {
        std::u16string GetText(int32_t) const override { return u""; }
        bool IsKeyHeld(const char*) const override { return false; }
        void OpenGameMenu(const char* page) override { opened.push_back(page); }
        std::vector<std::string> opened;
    } menus;
    CGameEngine game;
    game.SetFrontEnd(&menus);
    m_Host.game = &game;
    m_Host.queued.clear();
    // Puts the game in a menu state, as it is while the options are open. The handler has to
    // release it before it asks for the new page.
    game.SetMenuState(9);
    EXPECT_EQ(Ask("ingameoptions", "diplomatie", CQ_ACTIVATED), 1);
    EXPECT_EQ(game.GetMenuState(), MENUSTATE_NONE) << "free for the page to take";
    // Only the closing of the options goes through the queue. The diplomacy page is opened by the
    // game through its front end, so no open request may appear here.
    EXPECT_EQ(m_Host.queued, (std::vector<Block>{Page(MCMSG_CLOSE_DIALOG, "ingameoptions")}));
    EXPECT_EQ(menus.opened, (std::vector<std::string>{"diplomatie"}));
    game.SetFrontEnd(nullptr);
    m_Host.game = nullptr;
}

TEST_F(MenuPages, TheTributeSwitchSetsTheLocalMaskAtOnceWithoutACommand)
{
    CGameEngine game;
    RecordingNetwork network;
    game.SetNetwork(&network);
    m_Host.game = &game;
    for (int32_t p : {0, 3}) {
        game.GetPlayer(p)->SetActive(true);
        game.GetPlayer(p)->SetGameEndStatus(0);
    }
    // The number in the control is the player itself, here 3. The mask belongs to the local player
    // 0, and it changes during the click.
    EXPECT_EQ(Ask("diplomatie", "tribut3", CQ_VALUE_CHANGED, [](CControlQuery& q) { q.SetInt("int", 1); }), 1);
    EXPECT_TRUE(game.GetPlayer(0)->IsInTributMask(3));
    EXPECT_EQ(Ask("diplomatie", "tribut3", CQ_VALUE), 1);
    EXPECT_EQ(Int("int"), 1);
    EXPECT_EQ(Ask("diplomatie", "chat3", CQ_VALUE_CHANGED, [](CControlQuery& q) { q.SetInt("int", 1); }), 1);
    EXPECT_TRUE(game.GetPlayer(0)->IsInChatMask(3));
    // Neither switch posts a command. That sets them apart from the relation and the shared view,
    // which do go out over the network.
    EXPECT_TRUE(network.posted.empty());
    m_Host.game = nullptr;
}

// ---- the camera tool ----

// A camera the tool can fly: a field of view, and what it was asked to do.
class ToolCamera : public TestCamera {
public:
    float GetFov() const override { return fov; }
    void SetFov(float f) override { fov = f; }
    // Counts the call and puts the look-at point at height 0. Tests start it at 40, so a changed
    // height shows that the handler called this before it read the view.
    void LookAtTerrain() override
    {
        ++snaps;
        at.y = 0.0f;
    }
    void SetFreeFly(bool on) override { freeFly = on; }
    bool IsFreeFly() const override { return freeFly; }
    // Keeps the number of points and the time, and does not move the camera. StopFlight sets just
    // the time to 0, so flownPoints still tells which move was flown last.
    void StartPathFlight(const std::vector<PathPoint>& points, int32_t ms, int32_t) override
    {
        flownPoints = int(points.size());
        flightMs = ms;
    }
    void StopFlight() override { flightMs = 0; }
    float fov = 0.75f;
    int snaps = 0;
    bool freeFly = false;
    int flownPoints = 0;
    int32_t flightMs = 0;
};

class CameraToolPages : public MenuPages {
protected:
    void SetUp() override
    {
        MenuPages::SetUp();
        // The engine takes ownership of the camera. m_Camera is a plain pointer to the same
        // object, for looking at it and changing it, and holds as long as the engine keeps this
        // camera.
        auto camera = std::make_unique<ToolCamera>();
        m_Camera = camera.get();
        m_Game.SetCamera(std::move(camera));
        m_Host.game = &m_Game;
        m_Listener.SetMenuManager(&m_Menus);
    }
    // The host belongs to the base fixture and outlives m_Game, which is destroyed with the
    // derived part. The pointer is cleared before that.
    void TearDown() override { m_Host.game = nullptr; }
    // What the player typed into an edit field of the moves page.
    void Type(const char* field, const std::u16string& text)
    {
        // Works like the edit field itself: it asks for the text, takes the buffer from the answer
        // and writes into it with a terminating zero. The text has to fit the 100 units of the
        // buffer, because nothing here checks the length.
        ASSERT_EQ(Ask("cameratool", field, CQ_TEXT), 1) << field;
        auto* buffer = static_cast<char16_t*>(const_cast<void*>(m_Query->GetPointer("text")));
        ASSERT_NE(buffer, nullptr);
        std::copy(text.begin(), text.end(), buffer);
        buffer[text.size()] = 0;
    }
    // Reads a field the way the page shows it. "(none)" marks a query that was not answered, so it
    // cannot be mistaken for an empty field.
    std::u16string Field(const char* field)
    {
        if (Ask("cameratool", field, CQ_TEXT) != 1)
            return u"(none)";
        return static_cast<const char16_t*>(m_Query->GetPointer("text"));
    }
    int Press(const char* dialog, const char* button) { return Ask(dialog, button, CQ_ACTIVATED); }
    int Select(const char* dialog, const char* list, int32_t row)
    {
        return Ask(dialog, list, CQ_SELECTION_CHANGED, [row](CControlQuery& q) { q.SetInt("int", row); });
    }
    // Starts with an empty array at each call. An unanswered query gives a text of its own, which
    // tells it apart from a list without rows.
    std::vector<std::u16string> Rows(const char* dialog, const char* list)
    {
        WideStringArray rows;
        if (Ask(dialog, list, CQ_LIST, [&](CControlQuery& q) { q.SetPointer("array", &rows); }) != 1)
            return {u"(not answered)"};
        return std::vector<std::u16string>(rows.begin(), rows.end());
    }
    // Types just the name and the time. The two other times keep what is in their buffers, so a
    // test that needs certain values types them before.
    void AddMove(const std::u16string& name, const std::u16string& time = u"1000")
    {
        Type("name", name);
        Type("time", time);
        Press("cameratool", "add");
    }
    // The look-at point lies 300 units further along z and at height 40, above the ground, so that
    // a test can see whether it was brought down to the terrain.
    void ViewFrom(float x, float z)
    {
        m_Camera->eye = Vector3(x, 500.0f, z);
        m_Camera->at = Vector3(x, 40.0f, z + 300.0f);
    }
    // A new editor made for the purpose sees the same moves, because they are kept in the game and
    // not in the editor. The tests use this throughout to check what the pages did.
    std::vector<std::string> PointNames(size_t move) { return CCameraMoveEditor(m_Game).Moves()[move].cameraNames; }

    CGameEngine m_Game;
    ToolCamera* m_Camera = nullptr;
    CMenuManager m_Menus{&m_Host, nullptr, "no such map"};
};

TEST_F(CameraToolPages, TheEditFieldsTypeIntoBuffersOfTheListenerThatKeepTheirText)
{
    std::set<const void*> buffers;
    for (const char* field : {"time", "acctime", "breaktime", "name"}) {
        EXPECT_EQ(Ask("cameratool", field, CQ_TEXT), 1) << field;
        EXPECT_EQ(Int("inputbuffer"), 1) << field;
        // 100 units with the terminating zero: at most 99 characters.
        EXPECT_EQ(Int("size"), 100) << field;
        // Collecting the addresses in a set shows two things afterwards: four entries mean that no
        // two fields share a buffer, and none of them may be null.
        buffers.insert(m_Query->GetPointer("text"));
        EXPECT_EQ(Ask("cameratool", field, CQ_STATUS), -1) << field;
    }
    EXPECT_EQ(buffers.size(), 4u) << "a buffer each";
    EXPECT_EQ(buffers.count(nullptr), 0u);
    Type("name", u"rundflug");
    EXPECT_EQ(Field("name"), u"rundflug") << "kept between openings";
}

TEST_F(CameraToolPages, AddTakesATrimmedNewNameOnceAndTheTimesAsTheCLibraryReadsThem)
{
    // These two fields are typed once and used for each move added below. "x7" does not start with
    // a number and gives 0, "-40" is taken with its sign, and "12abc" gives 12, because reading
    // stops at the first letter.
    Type("acctime", u"x7");
    Type("breaktime", u"-40");
    const struct {
        const char16_t* name;
        int answer;
        size_t moves;
    } adds[] = {
        {u"  flug\t", -1, 1}, // added as "flug"
        {u"flug", 1, 1},      // the name is taken
        {u"Flug", -1, 2},     // another name: the case counts
        {u"", 1, 2},
        {u"   ", 1, 2},
        {u"zwei worte", 1, 2}, // the camera move file could not read it back
    };
    for (const auto& a : adds) {
        Type("name", a.name);
        Type("time", u"12abc");
        EXPECT_EQ(Press("cameratool", "add"), a.answer) << std::string(a.name, a.name + std::char_traits<char16_t>::length(a.name));
        EXPECT_EQ(CCameraMoveEditor(m_Game).Moves().size(), a.moves);
    }
    const CameraPath& flug = CCameraMoveEditor(m_Game).Moves()[0];
    EXPECT_EQ(flug.Name, "flug");
    EXPECT_EQ(flug.Duration, 12);
    EXPECT_EQ(flug.AccTime, 0);
    EXPECT_EQ(flug.BreakTime, -40);
    EXPECT_EQ(flug.MoveType, 0);
    EXPECT_TRUE(flug.cameraNames.empty());
    EXPECT_EQ(Rows("cameratool", "cameras"), (std::vector<std::u16string>{u"flug", u"Flug"}));
    // A new move shows no move type.
    EXPECT_EQ(Select("cameratool", "cameras", 0), 1);
    // The type is stored counting from 1, and the list shows the stored value minus 1. A new move
    // has type 0, so the list gets -1, which is no row.
    EXPECT_EQ(Ask("cameratool", "movetype", CQ_VALUE), 1);
    EXPECT_EQ(Int("int"), -1);
}

TEST_F(CameraToolPages, ChoosingAMoveFillsTheFieldsAndStoreWritesThemBack)
{
    AddMove(u"eins", u"1000");
    AddMove(u"zwei", u"2500");
    EXPECT_EQ(Ask("cameratool", "cameras", CQ_VALUE), 1);
    EXPECT_EQ(Int("int"), -1) << "no move chosen yet";
    EXPECT_EQ(Ask("cameratool", "movetype", CQ_VALUE), 0) << "nothing to show without a move";
    EXPECT_EQ(Select("cameratool", "movetype", 1), 0);
    // Store answers -1 with or without a move, so the answer does not tell whether anything was
    // written. The name is compared for that reason.
    EXPECT_EQ(Press("cameratool", "store"), -1);
    EXPECT_EQ(CCameraMoveEditor(m_Game).Moves()[0].Name, "eins") << "store without a move";

    // Leaves 300 in the field for the acceleration time, while the second move gets 77 directly.
    // Choosing that move must show 77, which proves that the fields are filled from the move and
    // do not keep what was typed.
    Type("acctime", u"300");
    Type("name", u"eins");
    Type("time", u"1000");
    Press("cameratool", "add"); // taken: nothing
    CCameraMoveEditor(m_Game).Moves()[1].AccTime = 77;
    EXPECT_EQ(Select("cameratool", "cameras", 1), 1);
    EXPECT_EQ(CCameraMoveEditor(m_Game).GetCurrentIndex(), 1);
    EXPECT_EQ(Field("name"), u"zwei");
    EXPECT_EQ(Field("time"), u"2500");
    EXPECT_EQ(Field("acctime"), u"77");
    EXPECT_EQ(Field("breaktime"), u"0");
    // A row outside the list changes nothing.
    for (int32_t row : {-1, 2, 40}) {
        EXPECT_EQ(Select("cameratool", "cameras", row), 1) << row;
        EXPECT_EQ(CCameraMoveEditor(m_Game).GetCurrentIndex(), 1) << row;
    }
    Type("name", u"zwo");
    Type("time", u"4000ms");
    EXPECT_EQ(Press("cameratool", "store"), -1);
    // The reference is kept for the rest of the test: store changes the move in place, and no move
    // is added or removed from here on.
    const CameraPath& zwei = CCameraMoveEditor(m_Game).Moves()[1];
    EXPECT_EQ(zwei.Name, "zwo");
    EXPECT_EQ(zwei.Duration, 4000);
    EXPECT_EQ(zwei.AccTime, 77);
    // A name the file cannot hold keeps the old one; the times are still taken.
    Type("name", u"  ");
    // The name is refused but the time is not, so the handler has to treat the fields one by one
    // and must not give up at the first bad one.
    Type("time", u"9");
    Press("cameratool", "store");
    EXPECT_EQ(zwei.Name, "zwo");
    EXPECT_EQ(zwei.Duration, 9);
    Type("name", u" drei\t");
    Press("cameratool", "store");
    EXPECT_EQ(zwei.Name, "drei");
    // The move type list: rows 0..2 are types 1..3.
    EXPECT_EQ(Rows("cameratool", "movetype"), (std::vector<std::u16string>{u"Linear", u"Spline", u" "}));
    // The stored type is the row plus 1, and the query turns it back into the row. The third row,
    // a blank text, is type 3, and row 3 is refused, so the type stays at 3.
    for (int32_t row : {0, 1, 2}) {
        EXPECT_EQ(Select("cameratool", "movetype", row), 1);
        EXPECT_EQ(zwei.MoveType, row + 1);
        EXPECT_EQ(Ask("cameratool", "movetype", CQ_VALUE), 1);
        EXPECT_EQ(Int("int"), row);
    }
    EXPECT_EQ(Select("cameratool", "movetype", 3), 1);
    EXPECT_EQ(zwei.MoveType, 3) << "outside the list";
}

TEST_F(CameraToolPages, ListQueriesWithoutTheirCellsAnswerNothingAndOtherRequestsAreNotTheirs)
{
    // 0 means that the control knows the request but its cell is missing, and -1 that the request
    // is left to others or has its normal answer. There is no move in this test, so the rows for
    // remove, add and store also show that these buttons do nothing without one.
    const struct {
        const char* dialog;
        const char* control;
        int32_t request;
        int answer;
    } cases[] = {
        {"cameratool", "cameras", CQ_LIST, 0},          {"cameratool", "movetype", CQ_LIST, 0},
        {"cameratool", "cameras", CQ_DESTROYED, 0},     {"cameratool", "cameras", CQ_SELECTION_CHANGED, 0},
        {"cameratool", "cameras", CQ_STATUS, -1},       {"cameratool", "movetype", CQ_TEXT, -1},
        {"cameratool", "remove", CQ_ACTIVATED, -1},     {"cameratool", "play", CQ_STATUS, -1},
        {"cameratool2", "cameras", CQ_LIST, 0},         {"cameratool2", "mode", CQ_LIST, 0},
        {"cameratool2", "mode", CQ_SELECTION_CHANGED, 0}, {"cameratool2", "mode", CQ_STATUS, -1},
        {"cameratool2", "add", CQ_ACTIVATED, -1},       {"cameratool2", "store", CQ_ACTIVATED, -1},
        {"cameratool3", "abort", CQ_STATUS, -1},        {"cameratool3", "cameras", CQ_LIST, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Ask(c.dialog, c.control, c.request), c.answer) << c.dialog << " " << c.control << " " << c.request;
    EXPECT_TRUE(m_Host.queued.empty());
    EXPECT_TRUE(CCameraMoveEditor(m_Game).Moves().empty());
}

TEST_F(CameraToolPages, PointsAreNamedAfterTheMoveWithTheFirstFreeNumber)
{
    // The capital letter is intended: the point names below come out in small letters, while the
    // move itself keeps the name as typed.
    AddMove(u"Flug");
    Select("cameratool", "cameras", 0);
    EXPECT_EQ(Press("cameratool2", "add"), -1);
    ViewFrom(100.0f, 200.0f);
    Press("cameratool2", "add");
    // The point names are stored as the camera move file reads them back.
    EXPECT_EQ(PointNames(0), (std::vector<std::string>{"flug01", "flug02"}));
    EXPECT_EQ(Rows("cameratool2", "cameras"), (std::vector<std::u16string>{u"flug01", u"flug02"}));
    EXPECT_EQ(Ask("cameratool2", "cameras", CQ_VALUE), 1);
    EXPECT_EQ(Int("int"), 1) << "the new point is selected";
    const CameraKey second = m_Game.GetNamedCamera("flug02");
    EXPECT_EQ(second.from, Vector3(100.0f, 500.0f, 200.0f));
    // ViewFrom put the look-at point at z 200 + 300 = 500 and height 40. The height is 0 in the
    // record, so the view was brought to the terrain before it was stored, once for each of the
    // two points.
    EXPECT_EQ(second.at, Vector3(100.0f, 0.0f, 500.0f)) << "the look-at point on the ground";
    EXPECT_FLOAT_EQ(second.FOV, 0.75f);
    EXPECT_EQ(second.mode, 1);
    EXPECT_EQ(m_Camera->snaps, 2);
    // The first point, chosen, is where the camera goes at the next update.
    EXPECT_EQ(Select("cameratool2", "cameras", 0), 1);
    // Choosing a point just hands its view to the game, and the camera takes it at this update.
    // The first point was stored with the camera still at its starting position, the origin.
    m_Game.UpdateCameraFlight(0);
    EXPECT_EQ(m_Camera->eye, Vector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(Press("cameratool2", "remove"), -1);
    // Removing takes away both the name in the move and the record in the game. That is what makes
    // the number 01 free again.
    EXPECT_FALSE(m_Game.HasNamedCamera("flug01"));
    EXPECT_EQ(PointNames(0), (std::vector<std::string>{"flug02"}));
    EXPECT_EQ(Ask("cameratool2", "cameras", CQ_VALUE), 1);
    EXPECT_EQ(Int("int"), -1);
    // The freed name comes again, at the end of the move.
    Press("cameratool2", "add");
    EXPECT_EQ(PointNames(0), (std::vector<std::string>{"flug02", "flug01"}));
    // Both 01 and 02 are taken now, so the next number is 03. The number comes from the names in
    // use and not from the count of points or their place in the move.
    Press("cameratool2", "add");
    EXPECT_EQ(PointNames(0), (std::vector<std::string>{"flug02", "flug01", "flug03"}));
    // A row outside the list changes nothing.
    EXPECT_EQ(Select("cameratool2", "cameras", 7), 1);
    EXPECT_EQ(Ask("cameratool2", "cameras", CQ_VALUE), 1);
    // Still the last point added, at index 2 of three: row 7 did not change the selection.
    EXPECT_EQ(Int("int"), 2);
}

TEST_F(CameraToolPages, TwoMovesShareOnePointAndStoringItChangesBoth)
{
    AddMove(u"a");
    AddMove(u"b");
    Select("cameratool", "cameras", 0);
    Press("cameratool2", "add");
    // The second move is given the first one's point by name. A move holds names alone and the
    // view belongs to the game, so both now refer to one record.
    CCameraMoveEditor(m_Game).Moves()[1].cameraNames = {"a01"};
    Select("cameratool", "cameras", 1);
    EXPECT_EQ(Select("cameratool2", "cameras", 0), 1);
    ViewFrom(-300.0f, 900.0f);
    m_Camera->fov = 0.5f;
    // Overwrites the record of the selected point with the present camera view and its field of
    // view, and the name stays the same.
    EXPECT_EQ(Press("cameratool2", "store"), -1);
    EXPECT_EQ(m_Game.GetNamedCamera("a01").from, Vector3(-300.0f, 500.0f, 900.0f));
    EXPECT_FLOAT_EQ(m_Game.GetNamedCamera("a01").FOV, 0.5f);
    EXPECT_FALSE(m_Game.IsCamKeys()) << "the preview owns the camera";
    // The mode of the selected point is written back; a row outside the list changes nothing.
    EXPECT_EQ(Rows("cameratool2", "mode"), (std::vector<std::u16string>{u"Auto", u"From", u"At", u" "}));
    EXPECT_EQ(Select("cameratool2", "mode", 2), 1);
    EXPECT_EQ(m_Game.GetNamedCamera("a01").mode, 2);
    EXPECT_EQ(Select("cameratool2", "mode", 9), 1);
    EXPECT_EQ(m_Game.GetNamedCamera("a01").mode, 2);
    // Goes back to the first move and chooses its point again. The mode was set while the second
    // move was chosen, so reading 2 here shows that nothing was copied.
    Select("cameratool", "cameras", 0);
    Select("cameratool2", "cameras", 0);
    EXPECT_EQ(Ask("cameratool2", "mode", CQ_VALUE), 1);
    EXPECT_EQ(Int("int"), 2) << "the other move reads the same record";
}

TEST_F(CameraToolPages, APointWithoutARecordShowsTheZeroViewWithTheCamerasFieldOfView)
{
    AddMove(u"leer");
    // The move names a point for which the game has no record. Choosing it must still work, with
    // default values taking the place of the record.
    CCameraMoveEditor(m_Game).Moves()[0].cameraNames = {"verloren"};
    Select("cameratool", "cameras", 0);
    ViewFrom(50.0f, 60.0f);
    m_Camera->fov = 0.6f;
    EXPECT_EQ(Select("cameratool2", "cameras", 0), 1);
    EXPECT_EQ(Ask("cameratool2", "mode", CQ_VALUE), 1);
    EXPECT_EQ(Int("int"), 1);
    // The view given on choosing is applied here. The camera goes to the origin although it stood
    // elsewhere, while the field of view stays at the camera's own 0.6, so the picture does not
    // collapse to a zero angle.
    m_Game.UpdateCameraFlight(0);
    EXPECT_EQ(m_Camera->eye, Vector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(m_Camera->at, Vector3(0.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(m_Camera->fov, 0.6f);
}

TEST_F(CameraToolPages, ThePagesLeadIntoOneAnotherAndHandTheCameraOver)
{
    AddMove(u"flug", u"2000");
    Select("cameratool", "cameras", 0);
    Press("cameratool2", "add");
    ViewFrom(100.0f, 100.0f);
    Press("cameratool2", "add");
    CWidget* panel = m_Menus.GetMenuPanel();
    // The steps form one walk through the pages, and each depends on the one before: edit opens
    // the points page, its close comes back, play starts the flight that abort ends. The last
    // column tells whether the menu panel takes clicks after the step, which is not the case while
    // points are edited.
    const struct {
        const char* dialog;
        const char* button;
        std::vector<Block> queued;
        bool panelTakesClicks;
    } steps[] = {
        {"cameratool", "edit", {Page(MCMSG_CLOSE_DIALOG, "cameratool"), Page(MCMSG_OPEN_DIALOG, "cameratool2")}, false},
        {"cameratool2", "close", {Page(MCMSG_CLOSE_DIALOG, "cameratool2"), Page(MCMSG_OPEN_DIALOG, "cameratool")}, true},
        {"cameratool", "play", {Page(MCMSG_CLOSE_DIALOG, "cameratool"), Page(MCMSG_OPEN_DIALOG, "cameratool3")}, true},
        {"cameratool3", "abort", {Page(MCMSG_CLOSE_DIALOG, "cameratool3"), Page(MCMSG_OPEN_DIALOG, "cameratool")}, true},
        {"cameratool", "close", {Page(MCMSG_CLOSE_DIALOG, "cameratool")}, true},
    };
    for (const auto& step : steps) {
        m_Host.queued.clear();
        // This step comes right after play, so the flight is checked here, before the abort stops
        // it. Two points were stored, and 2000 is the time typed for the move.
        if (std::string(step.button) == "abort") {
            EXPECT_EQ(m_Camera->flownPoints, 2) << "play flies the current move";
            EXPECT_EQ(m_Camera->flightMs, 2000);
            EXPECT_GT(m_Game.GetCameraTime(), 0);
            EXPECT_FALSE(m_Game.IsCamKeys());
        }
        // Switched on by hand, so that the check after the loop can tell whether closing the page
        // really ends it.
        if (std::string(step.dialog) == "cameratool2")
            m_Camera->freeFly = true;
        EXPECT_EQ(Press(step.dialog, step.button), -1) << step.button;
        EXPECT_EQ(m_Host.queued, step.queued) << step.dialog << " " << step.button;
        EXPECT_EQ(panel->OnLClick(GuiPoint{}), step.panelTakesClicks) << step.button;
    }
    EXPECT_EQ(m_Camera->flightMs, 0) << "abort stopped the flight";
    EXPECT_EQ(m_Game.GetCameraTime(), 0);
    EXPECT_TRUE(m_Game.IsCamKeys()) << "the player steers again";
    EXPECT_FALSE(m_Camera->freeFly) << "closing the points page ends free flight";
    // Over the whole walk the input block is changed a single time. Pages that do not touch it
    // must not add entries.
    EXPECT_EQ(m_Host.inputBlocks, (std::vector<std::pair<uint32_t, bool>>{{0x2, true}}));
}

TEST_F(CameraToolPages, EveryHalfSecondThePagesTakeTheCameraBackAndTheSwitchKeyFliesFreely)
{
    AddMove(u"flug");
    Select("cameratool", "cameras", 0);
    // Gives the camera keys back to the player before each query, so that a false afterwards is
    // the work of the timeout.
    m_Game.SetCamKeys(true);
    EXPECT_EQ(Ask("cameratool", "movetype", CQ_TIMEOUT), 1);
    // The handler writes the time until the next call into the query, so the page goes on asking
    // every 500 milliseconds.
    EXPECT_EQ(Int("timeout"), 500);
    EXPECT_FALSE(m_Game.IsCamKeys());
    EXPECT_EQ(Ask("cameratool", "cameras", CQ_TIMEOUT), 1);
    EXPECT_EQ(Int("timeout"), 500);
    // First held, then released: the second round starts with free flight still on, so it shows
    // that letting go of the key ends it at the next timeout.
    for (bool held : {true, false}) {
        m_Host.heldKeys = held ? std::set<std::string>{"KD_CAMERASWITCH"} : std::set<std::string>{};
        m_Game.SetCamKeys(true);
        EXPECT_EQ(Ask("cameratool2", "cameras", CQ_TIMEOUT), 1);
        EXPECT_EQ(Int("timeout"), 500);
        EXPECT_FALSE(m_Game.IsCamKeys());
        EXPECT_EQ(m_Camera->freeFly, held);
    }
    EXPECT_EQ(Ask("cameratool2", "mode", CQ_TIMEOUT), 1);
    EXPECT_EQ(Int("timeout"), 500);
    // While the points page is up, key-bound game actions work.
    m_Host.inputBlocks.clear();
    EXPECT_EQ(Ask("cameratool2", "cameras", CQ_VALUE), 1);
    EXPECT_EQ(m_Host.inputBlocks, (std::vector<std::pair<uint32_t, bool>>{{0x2, false}}));
}
