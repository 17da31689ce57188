#pragma once
// The logic of every menu page. Controls ask it for their state and report the player's
// actions with control queries; a page handler, picked by the query's dialog name, answers by
// control name and request code and acts through the menu host (MenuHost.h), mostly by
// queueing page requests and application messages for the main control.
//
// Handlers return 1 when they handled the query, 0 when they knew the control but had no
// answer (a missing "int" or "array" cell), -1 otherwise. The handlers are grouped by page
// family: MenuPagesStart.cpp, MenuPagesCampaign.cpp, MenuPagesSetup.cpp, MenuPagesSave.cpp, MenuPagesOptions.cpp and
// MenuPagesGameEnd.cpp.
//
// Threads: main thread only.
#include <cstdint>
#include <map>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "core/AppMessages.h"
#include "gui/ControlQuery.h"
#include "gui/MessageReceiver.h"

class CGameEngine;
class CMenuManager;
class IMenuHost;

struct DisplayModeEntry {
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Bits = 0;
    int32_t RefreshRate = 0;
    int32_t ModeIndex = 0;
};


class CMenuListener : public CMessageReceiver {
public:
    explicit CMenuListener(IMenuHost* host);
    ~CMenuListener() override;
    CMenuListener(const CMenuListener&) = delete;
    CMenuListener& operator=(const CMenuListener&) = delete;

    void SetMenuManager(CMenuManager* manager) { m_MenuManager = manager; }
    int OnMessage(int32_t* block) override;
    int OnControlQuery(CControlQuery& query);

    void PostPageRequest(int32_t code, const std::string& page);
    static std::vector<int32_t> MakePageRequestBlock(int32_t code, const std::string& text);
    void SetPendingRequest(const int32_t* block);
    void FlushPendingRequest();
    bool HasPendingRequest() const { return !m_PendingRequest.empty(); }

    // Display modes offered by the video page: widths 800, 1024, 1280, 1400, 1600 at 16 or 32
    // bits, one entry per size and depth, in the adapter's order.
    void SetDisplayModes(std::vector<DisplayModeEntry> modes) { m_DisplayModes = std::move(modes); }
    const std::vector<DisplayModeEntry>& GetDisplayModes() const { return m_DisplayModes; }
    // Adds an adapter mode (width, height, D3D format, refresh rate, index) by the rules above.
    static void AddDisplayMode(std::vector<DisplayModeEntry>& list, int width, int height, uint32_t format, int rate,
                               int index);

    int GetSelectedProfile() const { return m_SelectedProfile; }

private:
    using Handler = int (CMenuListener::*)(CControlQuery&);
    struct PageEntry {
        const char* dialog;
        Handler handler;
    };
    static const PageEntry PAGE_TABLE[];

    // Start, profile and message pages.
    int OnStart(CControlQuery& q);
    int OnSelectProfile(CControlQuery& q);
    int OnSinglePlayerMenu(CControlQuery& q);
    int OnInfoFrame(CControlQuery& q);
    int OnCredits(CControlQuery& q);
    // The in-game chat window: its input line, send and cancel.
    int OnChatWindow(CControlQuery& q);
    int OnLan1(CControlQuery& q);
    int OnLan2(CControlQuery& q);
    // One control of a lobby slot row on "lan2": prefix "ready", "race", "team", "color",
    // "handicap" or "name", N the row (netcom id N - 1).
    int OnLan2Slot(CControlQuery& q, const std::string& prefix, int N);
    int OnLan4(CControlQuery& q);
    // The lobby chat beside the lobby pages.
    int OnChatFrame(CControlQuery& q);
    // Game set-up and player slots.
    int OnGameSetup(CControlQuery& q);
    int OnLoadMultiplayerMap(CControlQuery& q);
    int OnRandomMap(CControlQuery& q);
    int OnSinglePlayerStart(CControlQuery& q);
    // Load and save.
    int OnLoadSaveGame(CControlQuery& q);
    int OnIngameLoadGame(CControlQuery& q);
    int OnLoadAutoplay(CControlQuery& q);
    // Options.
    int OnOptions(CControlQuery& q);
    int OnSoundOptions(CControlQuery& q);
    int OnVideoOptions(CControlQuery& q);
    int OnGameplayOptions(CControlQuery& q);
    int OnIngameOptions(CControlQuery& q);
    int OnControlOptions(CControlQuery& q);
    // Campaigns (MenuPagesCampaign.cpp).
    int OnSelectCampaign(CControlQuery& q);
    int OnKampagne(CControlQuery& q);
    int OnCampaignLevel(CControlQuery& q);
    int OnCampaignVideo(CControlQuery& q);
    int OnKampagnen(CControlQuery& q);
    // The running level's quests and the history of its tips (MenuPagesIngameInfo.cpp).
    int OnQuestMenu(CControlQuery& q);
    int OnTipLogMenu(CControlQuery& q);
    int OnDiplomatie(CControlQuery& q);
    // Opens or closes the page of an entry kind (none for a headline).
    void PostEntryPage(int32_t code, int kind);
    // The camera tool: the level's camera moves, the points of one, and the page over a
    // playing move (MenuPagesCameraTool.cpp).
    int OnCameraTool(CControlQuery& q);
    int OnCameraTool2(CControlQuery& q);
    int OnCameraTool3(CControlQuery& q);
    // "add" on the moves page; false when the name is empty, taken or not one the camera move
    // file can hold.
    bool AddCameraMove(CGameEngine& game);
    void AddCameraPoint(CGameEngine& game);
    // Game end and statistics.
    int OnGameEnd(CControlQuery& q);
    int OnAccounting(CControlQuery& q);
    int OnAccountPage(CControlQuery& q);

    // Helpers shared by the handlers.
    // Page requests are the messages MCMSG_CLOSE_DIALOG(_NOW) and MCMSG_OPEN_DIALOG(_NOW) with the
    // page name as text.
    void ClosePage(const CControlQuery& q) { PostPageRequest(MCMSG_CLOSE_DIALOG, q.GetDialogName()); }
    void Refresh(const CControlQuery& q, const std::string& control, int32_t request = CQ_STATUS);
    void QueuePlain(int32_t id);
    // Replaces the texts of a list control by these and points "array" at them; false without "array".
    bool AnswerList(CControlQuery& q, const std::vector<std::u16string>& texts,
                    const std::vector<int32_t>* values = nullptr);
    bool AnswerTextIds(CControlQuery& q, std::initializer_list<int32_t> ids);
    // Brings the sound output up again with a driver and hardware wish (-1 keeps the stored one)
    // and restarts the menu music on it.
    void RestartSound(int32_t driver, int32_t hardware);
    const char16_t* KeepText(const std::string& key, const std::u16string& text);
    // The slot number after a control-name prefix, or -1 when the name does not start with it.
    static int SlotOf(const std::string& control, const std::string& prefix);

    IMenuHost* m_Host;
    CMenuManager* m_MenuManager = nullptr;
    std::vector<DisplayModeEntry> m_DisplayModes;
    std::vector<int32_t> m_PendingRequest;
    std::u16string m_TimeLimitText;
    // Texts handed to list controls, by dialog + control name; they live until refilled.
    std::map<std::string, std::vector<std::u16string>> m_ListTexts;
    std::map<std::string, std::u16string> m_Texts;

    // Values some pages keep for the whole run.
    int m_SelectedProfile = 0;
    std::string m_OptionsSubPage;
    struct VideoWorkingCopy {
        int32_t width = 0, height = 0, depth = 0;
        int32_t texture = 0, terrain = 0, particles = 0, shadow = 0;
        float gamma = 1.0f;
    } m_Video;
    bool m_IngameLoadSelected = false;
    bool m_AutoplaySelected = false;
    bool m_LoadSelected = false;
    std::string m_AccountSubPage;
    // The campaign page the older campaign menu opened last.
    std::string m_LastCampaignPage;
    std::string m_PreviewName;
    // The open-game browser: the chosen game (-1 none) and whether a join was asked for since
    // the page opened.
    int32_t m_OpenGame = -1;
    bool m_Joining = false;
    // The lobby has once shown this machine's own slot as its player's: when it stops being so,
    // the host has given the slot away.
    bool m_LobbyJoined = false;
    int32_t m_SpeechTestId = -1;
    // The camera tool's edit fields (CAMERA_TEXT_SIZE units each, made by the first query of
    // its page and kept, texts and all, for the listener's life), its selected point (-1 none)
    // and that point's mode.
    static constexpr int CAMERA_TEXT_SIZE = 100;
    std::unique_ptr<char16_t[]> m_CameraTimeText, m_CameraAccTimeText, m_CameraBreakTimeText, m_CameraNameText;
    int32_t m_SelectedCameraPoint = -1;
    int32_t m_CameraPointMode = 0;
};
