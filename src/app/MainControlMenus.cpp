// The main control's services for the menu pages: profiles, question boxes, the game set-up
// and its player slots, statistics and the settings by name; and the messages the pages send.
#include "app/MainControl.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "app/DispatcherGameEngine.h"
#include "app/FileList.h"
#include "app/LevelPlayerSlots.h"
#include "app/Settings.h"
#include "core/CodePage.h"
#include "core/CompressedFile.h"
#include "core/DataLines.h"
#include "core/FsName.h"
#include "core/Logger.h"
#include "core/PathFunctions.h"
#include "engine/device/AdapterEnumerator.h"
#include "engine/device/RenderDevice.h"
#include "game/GameEnd.h"
#include "game/GameEngine.h"
#include "game/Player.h"
#include "net/NetComEngine.h"
#include "objects/HandleManager.h"
#include "objects/PlayerCommandIds.h"
#include "gui/MenuListener.h"
#include "gui/MenuManager.h"
#include "gui/TextManager.h"

namespace {
const char* const kProfilesFile = "profiles.ini";
const char* const kMultiplayerLevelFolder = "data/levels/multiplayer";
const char* const kMultiplayerLevelExtension = ".lvl";
constexpr int32_t kTextGameTypeFirst = 15540;
constexpr int32_t kTextPlayTime = 15349;
constexpr int32_t kTextNoName = 15195;
// TODO(world): the game types come from the random-map types with the level lists; until
// then the one type every level is listed under.
constexpr int32_t kGameTypeCount = 1;
// The in-game options page is up (CGameEngine's menu state 1).
constexpr int32_t kMenuStateIngameOptions = 1;
constexpr int32_t kTicksPerMinute = 20 * 60;

struct IntSetting {
    const char* name;
    int CSettings::*member;
};
constexpr IntSetting INT_SETTINGS[] = {
    {"LevelType", &CSettings::LevelType},
    {"GameType", &CSettings::GameType},
    {"UnitLimit", &CSettings::UnitLimit},
    {"Resourcen", &CSettings::Resourcen},
    {"TimeLimit", &CSettings::TimeLimit},
    {"SaveReplay", &CSettings::SaveReplay},
    {"LockTeams", &CSettings::LockTeams},
    {"MapExplored", &CSettings::MapExplored},
    {"ScreenXSize", &CSettings::ScreenXSize},
    {"ScreenYSize", &CSettings::ScreenYSize},
    {"ScreenDepth", &CSettings::ScreenDepth},
    {"TextureQuality", &CSettings::TextureQuality},
    {"TerrainQuality", &CSettings::TerrainQuality},
    {"ParticlesQuality", &CSettings::ParticlesQuality},
    {"ShadowQuality", &CSettings::ShadowQuality},
    {"UnitResponse", &CSettings::UnitResponse},
    {"ShowOccluded", &CSettings::ShowOccluded},
    {"CamMaxDistance", &CSettings::CamMaxDistance},
    {"MouseScroll", &CSettings::MouseScroll},
    {"EnableMouseScroll", &CSettings::EnableMouseScroll},
    {"KeyboardScroll", &CSettings::KeyboardScroll},
    {"GameSpeed", &CSettings::GameSpeed},
    {"EnhancedTooltips", &CSettings::EnhancedTooltips},
    {"MouseSpeed", &CSettings::MouseSpeed},
    {"LockCamera", &CSettings::LockCamera},
    {"EnableZoom", &CSettings::EnableZoom},
    {"RandomMapSize", &CSettings::RandomMapSize},
    {"RandomPlayers", &CSettings::RandomPlayers},
    {"RandomTerrain", &CSettings::RandomTerrain},
    {"RandomLandscape", &CSettings::RandomLandscape},
    {"RandomDaytime", &CSettings::RandomDaytime},
};

struct TextSetting {
    const char* name;
    WideName40 CSettings::*member;
};
constexpr TextSetting TEXT_SETTINGS[] = {
    {"NetName", &CSettings::NetName},
    {"NetSession", &CSettings::NetSession},
    {"RandomMapSeed", &CSettings::RandomMapSeed},
};

std::vector<int32_t> CopyBlock(const int32_t* block)
{
    std::vector<int32_t> copy;
    if (block && block[1] >= 0)
        copy.assign(block, block + block[1] + 2);
    return copy;
}
} // namespace

std::vector<DisplayModeEntry> OfferedDisplayModes()
{
    std::vector<DisplayModeEntry> list;
    const int adapter = g_pSettings ? g_pSettings->Direct3DDriver : 0;
    CAdapterEnumerator modes;
    if (modes.Enumerate() && adapter >= 0 && adapter < modes.GetAdapterCount()) {
        const std::vector<DisplayMode>& all = modes.GetModes(adapter);
        for (size_t i = 0; i < all.size(); ++i)
            CMenuListener::AddDisplayMode(list, int(all[i].Width), int(all[i].Height), all[i].Format,
                                          int(all[i].RefreshRate), int(i));
    }
    // A window may take any of the offered sizes, whatever the screen's modes are.
    if (g_pRenderDevice && g_pRenderDevice->IsWindowed()) {
        const int sizes[][2] = {{800, 600}, {1024, 768}, {1280, 1024}};
        for (const auto& size : sizes)
            CMenuListener::AddDisplayMode(list, size[0], size[1], DISPLAYFMT_X8R8G8B8, 0, -1);
    }
    return list;
}

// ---- settings by name ----

int32_t* CMainControl::SettingInt(const char* name)
{
    if (!g_pSettings)
        return nullptr;
    for (const IntSetting& s : INT_SETTINGS)
        if (std::string(name) == s.name)
            return &(g_pSettings->*s.member);
    return nullptr;
}

float* CMainControl::SettingFloat(const char* name)
{
    if (!g_pSettings || std::string(name) != "Gamma")
        return nullptr;
    return &g_pSettings->Gamma;
}

char16_t* CMainControl::SettingText(const char* name)
{
    if (!g_pSettings)
        return nullptr;
    for (const TextSetting& s : TEXT_SETTINGS)
        if (std::string(name) == s.name)
            return (g_pSettings->*s.member).data();
    return nullptr;
}

bool CMainControl::SaveSettings()
{
    return g_pSettings && g_pSettings->Save();
}

bool CMainControl::IsMenuStart() const
{
    return !g_pSettings || g_pSettings->LevelFile.empty();
}

// ---- profiles ----

void CMainControl::SelectProfile(int index)
{
    m_Campaign.SelectProfile(index);
    CopyProfileNameToSettings();
    m_Campaign.SaveProfiles(kProfilesFile);
}

void CMainControl::CopyProfileNameToSettings()
{
    if (!g_pSettings)
        return;
    const std::u16string name = m_Campaign.GetCurrentName();
    g_pSettings->NetName.fill(0);
    std::copy_n(name.begin(), std::min(name.size(), g_pSettings->NetName.size() - 1), g_pSettings->NetName.begin());
}

bool CMainControl::CreateProfile(int& index)
{
    if (!g_pSettings)
        return false;
    std::u16string name(g_pSettings->NetName.data());
    // "[ZT]" before the name asks for a profile with every campaign level open; the mark leaves
    // the name (and "NetName") whether or not the profile is made.
    constexpr std::u16string_view kUnlockMark = u"[ZT]";
    const bool unlockAll = name.starts_with(kUnlockMark);
    if (unlockAll) {
        name.erase(0, kUnlockMark.size());
        g_pSettings->NetName.fill(0);
        std::copy(name.begin(), name.end(), g_pSettings->NetName.begin());
    }
    // The name becomes part of nothing on disk, but it must stay printable text.
    if (name.empty() || m_Campaign.FindProfile(name) ||
        std::any_of(name.begin(), name.end(), [](char16_t c) { return c < 0x20; }))
        return false;
    index = m_Campaign.AddProfile(name);
    if (index < 0)
        return false;
    if (unlockAll)
        m_Campaign.UnlockAllLevels(index);
    m_Campaign.SaveProfiles(kProfilesFile);
    SelectCampaign(0);
    return true;
}

// ---- campaigns ----

void CMainControl::SelectCampaign(int campaign)
{
    // A campaign no list has leaves the current one where it stands.
    if (campaign < 0 || campaign >= PROFILE_CAMPAIGN_COUNT)
        return;
    m_Campaign.SelectCampaign(campaign);
    m_Campaign.SetCurLevel(m_Campaign.GetHighestLevel());
}

void CMainControl::SelectCampaignLevel(int index)
{
    m_Campaign.SetCurLevel(index);
    m_Campaign.GetCurLevelPath(m_NextLevelFile);
}

void CMainControl::GetCampaignLevelNames(std::vector<std::u16string>& names) const
{
    names.clear();
    std::vector<int32_t> ids;
    m_Campaign.GetLevelNames(ids);
    for (int32_t id : ids)
        names.emplace_back(TextManager().GetText(id));
}

std::string CMainControl::GetCurVideoPath() const
{
    std::string path;
    m_Campaign.GetCurLevelPath(path);
    return path.empty() ? "sorry for that!" : path;
}

bool CMainControl::IsAutosaveName(const std::u16string& name) const
{
    return m_Campaign.IsAutoSaveName(name, [](int32_t id) { return std::u16string(TextManager().GetText(id)); });
}

void CMainControl::OnLevelFinished(bool completed)
{
    m_Campaign.OnLevelFinished(completed);
    m_Campaign.SaveProfiles(kProfilesFile);
}

void CMainControl::SetCampaignVar(int key, int32_t high, int32_t low)
{
    m_Campaign.SetCurLevelState(key, high, low);
}

bool CMainControl::GetCampaignVar(int key, int32_t& high, int32_t& low, bool skipCurrent) const
{
    return m_Campaign.FindLevelState(key, high, low, skipCurrent);
}

bool CMainControl::MakeAutosaveName()
{
    char prefix[64];
    std::snprintf(prefix, sizeof prefix, "-%d", m_CampaignDifficulty);
    std::u16string name = TextManager().GetText(GetCurAutosaveTextID());
    name += MultiByteToWideNew(prefix);
    SetSavegameName(name);
    return SavegameExists();
}

void CMainControl::RequestAutosave()
{
    if (!m_GameEngine || m_GameEngine->GetGameType() != GAMETYPE_SINGLE_LEVEL)
        return;
    // The level keeps the autosave it made first (a replay of the level would overwrite it).
    if (MakeAutosaveName()) {
        SetSavegameName(u"");
        return;
    }
    QueueMessage(MessageBlock{MCMSG_SEND_SAVE_COMMAND, 0});
}

bool CMainControl::IsCampaignLevel() const
{
    return m_DescriptorGameType == GAMETYPE_SINGLE_LEVEL && m_Campaign.IsCurEntryPlayable();
}

void CMainControl::DeleteProfile(int index)
{
    const int guid = m_Campaign.GetProfileGUID(index);
    if (guid < 0)
        return;
    m_Campaign.DeleteProfile(index);
    DeleteProfileSavegames(guid);
    m_Campaign.SaveProfiles(kProfilesFile);
}

void CMainControl::DeleteProfileSavegames(int profileGuid)
{
    Logger().Info("deleting all savegames width %03X ...\n", static_cast<unsigned>(profileGuid));
    m_SavegameList.clear();
    char pattern[16];
    std::snprintf(pattern, sizeof pattern, "*.%03X", static_cast<unsigned>(profileGuid));
    CFileList files("savegame", pattern, CFileList::LIST_FILES);
    FileListPosition pos = nullptr;
    FileListEntry entry;
    files.GetFirst(pos, entry);
    while (files.GetNext(pos, entry)) {
        const std::string name = WideToMultiByteNew(entry.name);
        if (name == "." || name == "..")
            continue;
        const std::string path = std::string("savegame/") + name;
        Logger().Info("try to delete file: %s\n", path.c_str());
        std::error_code error;
        std::filesystem::remove(FsPathFromGame(path), error);
    }
}

// ---- savegame names ----

bool CMainControl::SavegameExists() const
{
    std::error_code error;
    return std::filesystem::is_regular_file(FsPathFromGame(GetSavegamePath(false)), error);
}

void CMainControl::MakeDefaultSaveName()
{
    std::array<char16_t, 40> name{};
    MakeDatedSavegameName(name.data(), name.size());
    SetSavegameName(name.data());
}

void CMainControl::MakeDatedSavegameName(char16_t* buffer, size_t size, const std::tm& local)
{
    if (!buffer || size == 0)
        return;
    char name[64];
    std::snprintf(name, sizeof name, "savegame_%04d_%02d_%02d_%02d%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min);
    const std::u16string wide = MultiByteToWideNew(name);
    const size_t n = std::min(wide.size(), size - 1);
    std::copy_n(wide.begin(), n, buffer);
    buffer[n] = 0;
}

void CMainControl::MakeDatedSavegameName(char16_t* buffer, size_t size)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    MakeDatedSavegameName(buffer, size, local);
}

void CMainControl::DeleteSavegame()
{
    const std::string name = WideToMultiByteNew(std::u16string(m_SavegameName.data()));
    const std::string path = GetSavegamePath(false);
    Logger().Info("try to delete file: %s\n", path.c_str());
    // A typed name stays inside its folder.
    if (!IsBareFileName(name))
        return;
    std::error_code error;
    std::filesystem::remove(FsPathFromGame(path), error);
}

// ---- question and message boxes ----

void CMainControl::OpenInfoFrame(const char16_t* text, const int32_t* okMessage, const int32_t* cancelMessage,
                                 const char16_t* okLabel, const char16_t* cancelLabel)
{
    m_RequestText = text ? text : u"";
    m_RequestMessages[0] = CopyBlock(okMessage);
    m_RequestMessages[1] = CopyBlock(cancelMessage);
    m_HasRequestLabel[0] = okLabel != nullptr;
    m_HasRequestLabel[1] = cancelLabel != nullptr;
    m_RequestLabels[0] = okLabel ? okLabel : u"";
    m_RequestLabels[1] = cancelLabel ? cancelLabel : u"";
    QueueDialogMessage(MCMSG_OPEN_DIALOG, "infoframe");
}

void CMainControl::OpenMessageBox(const char16_t* text, const int32_t* okMessage, const char16_t* okLabel)
{
    m_RequestText = text ? text : u"";
    m_RequestMessages[0] = CopyBlock(okMessage);
    m_RequestMessages[1].clear();
    m_HasRequestLabel[0] = okLabel != nullptr;
    m_HasRequestLabel[1] = false;
    m_RequestLabels[0] = okLabel ? okLabel : u"";
    m_RequestLabels[1].clear();
    QueueDialogMessage(MCMSG_OPEN_DIALOG, "msgbox");
}

const char16_t* CMainControl::GetRequestText() const
{
    return m_RequestText.c_str();
}

const char16_t* CMainControl::GetRequestLabel(bool second) const
{
    const int i = second ? 1 : 0;
    return m_HasRequestLabel[i] ? m_RequestLabels[i].c_str() : nullptr;
}

void CMainControl::ConfirmInfoFrame()
{
    AnswerFirst();
}

void CMainControl::CancelInfoFrame()
{
    AnswerSecond();
}

void CMainControl::AnswerFirst()
{
    if (!m_RequestMessages[0].empty())
        QueueMessage(m_RequestMessages[0].data());
    m_RequestMessages[0].clear();
    m_RequestMessages[1].clear();
}

void CMainControl::AnswerSecond()
{
    if (!m_RequestMessages[1].empty())
        QueueMessage(m_RequestMessages[1].data());
    m_RequestMessages[0].clear();
    m_RequestMessages[1].clear();
}

void CMainControl::ResetMenus()
{
    if (m_pMenuManager)
        m_pMenuManager->Reset();
}

bool CMainControl::IsLockTeams() const
{
    return m_GameEngine && m_GameEngine->IsLockTeams();
}

// ---- game set-up ----

void CMainControl::FillGameTypes(std::vector<std::u16string>& names) const
{
    for (int32_t type = 0; type < kGameTypeCount; ++type)
        names.emplace_back(TextManager().GetText(kTextGameTypeFirst + type));
}

void CMainControl::FillMultiplayerLevels(std::vector<std::u16string>& names, int gameType)
{
    SelectLevelType(gameType);
    for (const std::string& name : m_MultiplayerLevels)
        names.push_back(MultiByteToWideNew(name));
}

void CMainControl::SelectLevelType(int typeIndex)
{
    m_MultiplayerLevels.clear();
    // A type the list does not have names no levels.
    if (typeIndex < 0 || typeIndex >= kGameTypeCount)
        return;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(FsPathFromGame(kMultiplayerLevelFolder), error)) {
        const std::string file = entry.path().filename().string();
        if (file.size() > 4 && file.compare(file.size() - 4, 4, kMultiplayerLevelExtension) == 0)
            m_MultiplayerLevels.push_back(file.substr(0, file.size() - 4));
    }
    // The levels the folder's list names come first, in its order (the demo map leads); the
    // others follow by name.
    std::vector<std::string> listed;
    CDataLines lines("");
    if (CDataLines::FromFile(std::string(kMultiplayerLevelFolder) + "/levels0000.ini", lines))
        for (std::string line; lines.Next(line);)
            if (const std::string_view text = TrimText(line); StartsWithText(text, "PATH ")) {
                std::string path(TrimText(text.substr(5)));
                const size_t slash = path.find_last_of('/');
                std::string base = path.substr(slash == std::string::npos ? 0 : slash + 1);
                if (base.size() > 4)
                    listed.push_back(base.substr(0, base.size() - 4));
            }
    const auto rank = [&listed](const std::string& level) {
        return static_cast<size_t>(std::find(listed.begin(), listed.end(), level) - listed.begin());
    };
    std::sort(m_MultiplayerLevels.begin(), m_MultiplayerLevels.end(), [&](const std::string& a, const std::string& b) {
        const size_t ra = rank(a), rb = rank(b);
        return ra != rb ? ra < rb : a < b;
    });
}

bool CMainControl::SelectMultiplayerLevel(int index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_MultiplayerLevels.size())
        return false;
    m_ChosenLevelFile = std::string(kMultiplayerLevelFolder) + "/" + m_MultiplayerLevels[size_t(index)] + kMultiplayerLevelExtension;
    Logger().Info("Level gew\xE4hlt: %s\n", m_ChosenLevelFile.c_str());
    // The set-up page shows the chosen level's name, size and players.
    m_CurLevel = LevelInfo{};
    FillLevelInfos(m_ChosenLevelFile, m_CurLevel, false);
    const std::string& name = m_MultiplayerLevels[size_t(index)];
    for (size_t i = 0; i < name.size() && i + 1 < size_t(LEVELINFO_NAME_LENGTH); ++i)
        m_CurLevel.LevelName[i] = static_cast<char16_t>(static_cast<unsigned char>(name[i]));
    return true;
}

std::string CMainControl::GetLevelPreviewName() const
{
    if (m_ChosenLevelFile.size() < 3)
        return std::string();
    return m_ChosenLevelFile.substr(0, m_ChosenLevelFile.size() - 3) + "tga";
}

void CMainControl::PrepareGameSettings(bool keepRecords)
{
    if (g_pSettings && g_pSettings->LevelType == LEVELTYPE_RANDOM && !keepRecords) {
        // The map is made when the game starts, from these choices.
        SetupRandomMapLevel();
        return;
    }
    if (keepRecords && !m_LobbyRecords.empty())
        return;
    // TODO(net): the records live in the network engine once sessions exist.
    // The chosen level's player sections are the slots, all free; the local player takes the
    // first one.
    m_LobbyRecords.clear();
    CDataLines lines{std::string()};
    if (m_ChosenLevelFile.empty() || !CDataLines::FromFile(m_ChosenLevelFile, lines))
        return;
    m_LobbyRecords = ReadLevelPlayerSlots(lines);
    for (LobbyPlayerRecord& r : m_LobbyRecords)
        if (r.netcomId == -1) {
            r.kind = LOBBY_HUMAN;
            r.name = g_pSettings ? std::u16string(g_pSettings->NetName.data()) : u"";
            r.handicap = g_pSettings ? g_pSettings->Handicap : 0;
        }
}

int CMainControl::GetLobbyPlayerCount() const
{
    // A network session's lobby is the network engine's, kept equal on every machine.
    if (IsNetworkSession())
        return m_pNetCom->GetLobbyPlayerCount();
    return static_cast<int>(m_LobbyRecords.size());
}

bool CMainControl::GetLobbyPlayer(int netcomId, LobbyPlayerRecord& out) const
{
    if (IsNetworkSession())
        return m_pNetCom->GetLobbyPlayer(netcomId, out);
    for (const LobbyPlayerRecord& r : m_LobbyRecords)
        if (r.netcomId == netcomId) {
            out = r;
            return true;
        }
    return false;
}

void CMainControl::SetLobbyPlayer(const LobbyPlayerRecord& record)
{
    for (LobbyPlayerRecord& r : m_LobbyRecords)
        if (r.netcomId == record.netcomId) {
            r = record;
            return;
        }
    m_LobbyRecords.push_back(record);
}

bool CMainControl::GetStatisticsRow(int row, std::u16string& name, int& colour, std::vector<std::u16string>& cells) const
{
    if (row < 0 || row >= m_Accounting.GetRowCount())
        return false;
    name = m_Accounting.GetRowName(row);
    colour = m_Accounting.GetRowColor(row);
    cells.clear();
    for (int32_t column = 0; column < 12; ++column)
        cells.push_back(m_Accounting.GetCell(row, column));
    return true;
}

void CMainControl::SaveGameFromCommand(const int32_t* block)
{
    const int32_t count = block[1];
    const int32_t length = count >= 1 ? block[2] : -1;
    if (length < 0 || length > count - 1 || static_cast<size_t>(length) >= m_SavegameName.size()) {
        Logger().Warning("Speicherbefehl ohne g\xFCltigen Namen.\n");
        return;
    }
    std::u16string name;
    for (int32_t i = 0; i < length; ++i)
        name.push_back(static_cast<char16_t>(block[3 + i]));
    SetSavegameName(name);
    const std::string path = GetSavegamePath(false);
    if (SaveGame(false))
        Logger().Info("Spielstand %s geschrieben\n", path.c_str());
}

void CMainControl::ApplyGameEndStatus(const int32_t* block)
{
    if (block[1] < 2 || !m_GameEngine)
        return;
    const int32_t player = block[2];
    const int32_t status = block[3];
    if (!m_GameEngine->GetPlayer(player) || status < GAMEEND_PLAYING || status > GAMEEND_NOT_PLAYING)
        return;
    // The game decides the others' outcome and, for the local player, opens the page.
    m_GameEngine->SetGameEndStatus(player, status);
}

void CMainControl::OpenGameEndPage()
{
    const int32_t state = m_GameEngine ? m_GameEngine->GetMenuState() : MENUSTATE_NONE;
    if (state != MENUSTATE_VICTORY && state != MENUSTATE_DEFEAT) {
        m_GameEndPageState = 0;
        return;
    }
    if (state == m_GameEndPageState)
        return;
    m_GameEndPageState = state;
    // A single-player level is a campaign entry: its result moves the profile on.
    if (m_GameEngine->GetGameType() == GAMETYPE_SINGLE_LEVEL)
        OnLevelFinished(state == MENUSTATE_VICTORY);
    QueueDialogMessage(MCMSG_OPEN_DIALOG, state == MENUSTATE_VICTORY ? "gameend_victory" : "gameend_defeat");
}

bool CMainControl::IsReadableSavegame(const std::string& path)
{
    CCompressedFile file;
    if (!file.Open(path, 0))
        return false;
    CTextArchive archive;
    const bool parsed = archive.Attach(&file, true);
    // A savegame holds a game: a text without one is as damaged as one that does not parse.
    const bool ok = parsed && !archive.HasLoadFailed() && !file.Failed() && archive.HasMember("m_GameEngine");
    file.Close();
    return ok;
}

bool CMainControl::OpenIngameMenu()
{
    if (!m_GameEngine || !(m_StateFlags & MCSTATE_GAME) || m_GameEngine->GetMenuState() != MENUSTATE_NONE)
        return false;
    m_GameEngine->SetMenuState(kMenuStateIngameOptions);
    QueueDialogMessage(MCMSG_OPEN_DIALOG_NOW, "ingameoptions");
    return true;
}

bool CMainControl::OpenPageOverGame(const std::string& page)
{
    // As the in-game options: the page holds the game's menu state while it is open.
    if (!m_GameEngine || !(m_StateFlags & MCSTATE_GAME) || m_GameEngine->GetMenuState() != MENUSTATE_NONE)
        return false;
    m_GameEngine->SetMenuState(kMenuStatePageOverGame);
    QueueDialogMessage(MCMSG_OPEN_DIALOG_NOW, page.c_str());
    return true;
}

void CMainControl::SendTribute(int resource, int amount)
{
    const CPlayer* local = m_GameEngine ? m_GameEngine->GetAktPlayer() : nullptr;
    if (!local || !m_pNetCom)
        return;
    const MessageBlock command =
        MakeMessage(PCMD_SEND_TRIBUTE, {local->GetPlayerID(), local->GetTributMask(), resource, amount});
    m_pNetCom->PostCommand(command.data());
}

bool CMainControl::OpenIngameLoadPage()
{
    if (!m_GameEngine || !(m_StateFlags & MCSTATE_GAME) || m_GameEngine->GetMenuState() != MENUSTATE_NONE)
        return false;
    m_GameEngine->SetMenuState(kMenuStateIngameOptions);
    QueueDialogMessage(MCMSG_OPEN_DIALOG_NOW, "ingameloadgame");
    return true;
}

bool CMainControl::OpenChatWindow(const std::string& page)
{
    if (!m_GameEngine || !(m_StateFlags & MCSTATE_GAME) || m_GameEngine->GetMenuState() != MENUSTATE_NONE)
        return false;
    if (page != "chatwindow" && page != "chatwindow2" && page != "chatwindow3")
        return false;
    m_ChatInput.fill(0);
    QueueDialogMessage(MCMSG_OPEN_DIALOG_NOW, page.c_str());
    return true;
}

void CMainControl::SendGameChat(int kind)
{
    const std::u16string text(m_ChatInput.data());
    const CPlayer* local = m_GameEngine ? m_GameEngine->GetAktPlayer() : nullptr;
    const CHandleManager* hm = m_GameEngine ? m_GameEngine->GetHandleManager() : nullptr;
    if (text.empty() || !local || !hm || kind < 1 || kind > 3)
        return;
    const int32_t me = m_GameEngine->GetAktPlayerIndex();
    int32_t mask = -1;
    if (kind == 2) {
        mask = 0;
        for (int32_t p = 0; p < 8; ++p)
            mask |= hm->GetFog().IsFriend(me, p) ? 1 << p : 0;
    } else if (kind == 3) {
        mask = local->GetChatMask();
    }
    MessageBlock command = MakeMessage(PCMD_CHAT, {me, mask, static_cast<int32_t>(text.size())});
    for (char16_t c : text)
        command.push_back(static_cast<int32_t>(c));
    command[1] = static_cast<int32_t>(command.size() - 2);
    if (m_pNetCom)
        m_pNetCom->PostCommand(command.data());
    m_ChatInput.fill(0);
}

bool CMainControl::RequestQuickSave(const std::u16string& name)
{
    if (!m_GameEngine || !(m_StateFlags & MCSTATE_GAME) || m_bPlaybackActive || name.empty())
        return false;
    // The save itself runs later, on the command's turn: a folder that cannot be made is told now.
    if (!MakeSavegameFolder(m_SavegameFolder))
        return false;
    SetSavegameName(name);
    QueueMessage(MessageBlock{MCMSG_SEND_SAVE_COMMAND, 0});
    return true;
}

// ---- messages of the menu pages ----

void CMainControl::OnStartSetUpGame(const int32_t*)
{
    m_bPlaybackActive = false;
    const bool randomMap = m_CurLevel.LevelType == LEVELTYPE_RANDOM;
    if (m_ChosenLevelFile.empty() && !randomMap) {
        Logger().Warning("Kein Level gew\xE4hlt, das Spiel startet nicht.\n");
        QueueDialogMessage(MCMSG_OPEN_DIALOG, "createsingleplayergame");
        return;
    }
    for (const LobbyPlayerRecord& r : m_LobbyRecords)
        Logger().Info("Spieler %d: Art %d, Team %d, Farbe %d\n", r.netcomId, r.kind, r.team, r.colour);
    // A game type of 0 or more makes the game hand the lobby's slots to the level's players; a
    // level started from the command line (type -1) keeps the players of its level data.
    m_SessionGameType = g_pSettings ? std::max(0, g_pSettings->GameType) : 0;
    // The skirmish's descriptor is the set-up's: it runs at the speed the gameplay options chose.
    const int32_t speed = g_pSettings ? g_pSettings->GameSpeed : GAME_SPEED_NORMAL;
    if (randomMap) {
        // The level description and the lobby are the random-map page's.
        m_DescriptorGameType = m_SessionGameType;
        m_DescriptorGameSpeed = speed;
        if (!StartGame())
            QueueDialogMessage(MCMSG_OPEN_DIALOG, "start");
        return;
    }
    if (!StartLevel(m_ChosenLevelFile, m_SessionGameType, true, speed)) {
        Logger().Warning("Level %s kann nicht gestartet werden\n", m_ChosenLevelFile.c_str());
        QueueDialogMessage(MCMSG_OPEN_DIALOG, "start");
    }
}

void CMainControl::OnGameStatistics(const int32_t*)
{
    if (m_pNetCom)
        m_pNetCom->CloseSession();
    m_Accounting.BuildTable(TextManager().GetText(kTextNoName));
    const int32_t ticks = m_GameEngine && m_GameEngine->GetHandleManager()
                              ? m_GameEngine->GetHandleManager()->Tick().GetGameTickCounter()
                              : 0;
    const int32_t minutes = ticks / kTicksPerMinute;
    char text[32];
    std::snprintf(text, sizeof text, " %d:%02d", minutes / 60, minutes % 60);
    m_PlayTimeText = std::u16string(TextManager().GetText(kTextPlayTime)) + MultiByteToWideNew(text);
    EndGame();
    if (m_pMenuManager)
        m_pMenuManager->Reset();
    QueueDialogMessage(MCMSG_OPEN_DIALOG_NOW, "accounting");
}

void CMainControl::OnLevelCompleted(const int32_t*)
{
    OnLevelFinished(true);
}

void CMainControl::OnDeleteProfile(const int32_t* block)
{
    if (block[1] < 1)
        return;
    DeleteProfile(block[2]);
    QueueDialogMessage(MCMSG_CLOSE_DIALOG, "selectprofile");
    QueueDialogMessage(MCMSG_OPEN_DIALOG, "selectprofile");
}

void CMainControl::OnDeleteSavegame(const int32_t* block)
{
    std::string page;
    if (!ReadTextParam(block, 0, page))
        return;
    DeleteSavegame();
    QueueDialogMessage(MCMSG_CLOSE_DIALOG, page.c_str());
    QueueDialogMessage(MCMSG_OPEN_DIALOG, page.c_str());
}

void CMainControl::OnCloseGameEndPage(const int32_t*)
{
    // The main control opened the page (OpenGameEndPage), so it closes it, whichever it was.
    if (m_GameEngine)
        m_GameEngine->SetMenuState(MENUSTATE_NONE);
    if (m_pMenuManager) {
        m_pMenuManager->CloseDialog("gameend_victory", false);
        m_pMenuManager->CloseDialog("gameend_defeat", false);
    }
}

void CMainControl::OnLeaveMenuState(const int32_t*)
{
    if (m_GameEngine)
        m_GameEngine->SetMenuState(MENUSTATE_NONE);
}
