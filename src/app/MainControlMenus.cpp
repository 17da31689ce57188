// The menu pages' host: profiles, question boxes, the game set-up and its player slots,
// statistics and the settings by name; and the messages the pages send.
#include "app/MainControlMenus.h"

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
#include "input/DIEngine.h"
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
// 1200 ticks make a minute, which is 20 ticks a second.
constexpr int32_t kTicksPerMinute = 20 * 60;

// Ties the name a page uses to a member of CSettings. The pointer to member lets one table serve
// every lookup, whichever settings object is current.
struct IntSetting {
    const char* name;
    int CSettings::*member;
};
// SettingInt finds a setting only through this table, so a new whole-number setting needs a row
// here before a page can reach it. Names are compared exactly, upper and lower case included.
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
// The same scheme for text settings, whose members are fixed-length buffers of UTF-16 units.
constexpr TextSetting TEXT_SETTINGS[] = {
    {"NetName", &CSettings::NetName},
    {"NetSession", &CSettings::NetSession},
    {"RandomMapSeed", &CSettings::RandomMapSeed},
};

// Packs the text table into a function object for the random-map types, so that they can ask for
// texts by id. An id with no text gives an empty string.
CRandomMapTypes::TextLookup GameTexts()
{
    return [](int32_t id) {
        const char16_t* text = TextManager().GetText(id);
        return text ? std::u16string(text) : std::u16string();
    };
}

// Copies a message block of the form id, parameter count, parameters; its length is therefore the
// count plus 2, so {id, 2, a, b} gives four numbers. A null block or a negative count gives an
// empty vector, which the answer methods take as "no message".
std::vector<int32_t> CopyBlock(const int32_t* block)
{
    std::vector<int32_t> copy;
    if (block && block[1] >= 0)
        copy.assign(block, block + block[1] + 2);
    return copy;
}
} // namespace

// Builds the list of screen modes the options can offer: the modes of the adapter chosen in the
// settings, each with its index in the adapter's own list, then the fixed window sizes when the
// device runs in a window. An adapter number outside the enumerated range adds no modes.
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
        // These sizes belong to no adapter mode, so they carry the index -1 and a refresh rate of
        // 0.
        const int sizes[][2] = {{800, 600}, {1024, 768}, {1280, 1024}};
        for (const auto& size : sizes)
            CMenuListener::AddDisplayMode(list, size[0], size[1], DISPLAYFMT_X8R8G8B8, 0, -1);
    }
    return list;
}

// ---- what the main control, its savegames and its network session answer ----

void CMainControlMenus::QueueMessage(const int32_t* block)
{
    m_Main.QueueMessage(block);
}

CGameEngine* CMainControlMenus::GetGameEngine() const
{
    return Game();
}

CGuiDesktop* CMainControlMenus::GetDesktop() const
{
    return m_Main.GetDesktop();
}

bool CMainControlMenus::IsAutoplayRunning() const
{
    return m_Main.IsAutoplayRunning();
}

void CMainControlMenus::ChangeDisplayMode(int width, int height, int depth)
{
    m_Main.ChangeDisplayMode(width, height, depth);
}

void CMainControlMenus::SetSavegameFolder(int kind)
{
    m_Main.m_Savegames.SetSavegameFolder(kind);
}

bool CMainControlMenus::FillSavegameList(std::vector<std::string>& texts)
{
    return m_Main.m_Savegames.FillSavegameList(texts);
}

bool CMainControlMenus::SelectSavegame(int index)
{
    return m_Main.m_Savegames.SelectSavegame(index);
}

char16_t* CMainControlMenus::GetSavegameNameBuffer()
{
    return m_Main.m_Savegames.GetSavegameNameBuffer();
}

bool CMainControlMenus::SavegameExists() const
{
    return m_Main.m_Savegames.SavegameExists();
}

void CMainControlMenus::MakeDefaultSaveName()
{
    m_Main.m_Savegames.MakeDefaultSaveName();
}

bool CMainControlMenus::StartOpenGameSearch()
{
    return m_Main.m_Network.StartOpenGameSearch();
}

void CMainControlMenus::StopOpenGameSearch()
{
    m_Main.m_Network.StopOpenGameSearch();
}

void CMainControlMenus::GetOpenGameNames(std::vector<std::u16string>& names)
{
    m_Main.m_Network.GetOpenGameNames(names);
}

bool CMainControlMenus::SelectOpenGame(int index)
{
    return m_Main.m_Network.SelectOpenGame(index);
}

bool CMainControlMenus::IsSessionHost() const
{
    return m_Main.m_Network.IsSessionHost();
}

int CMainControlMenus::GetNetComID() const
{
    return m_Main.m_Network.GetNetComID();
}

bool CMainControlMenus::IsNetworkGame() const
{
    return m_Main.m_Network.IsNetworkSession();
}

bool CMainControlMenus::UpdateLobbyPlayer(const LobbyPlayerRecord& record)
{
    return m_Main.m_Network.UpdateLobbyPlayer(record);
}

const char16_t* CMainControlMenus::GetLobbyChatText() const
{
    return m_Main.m_Network.GetLobbyChatText();
}

void CMainControlMenus::SendLobbyChat()
{
    m_Main.m_Network.SendLobbyChat();
}

bool CMainControlMenus::BroadcastGameDescriptor()
{
    return m_Main.m_Network.BroadcastGameDescriptor();
}

void CMainControlMenus::ShowLobbyPages(bool show)
{
    ShowLanDialogs(show);
}

// The main control owns the engine; this hands out a plain pointer that can be null, so callers
// test it before use.
CNetComEngine* CMainControlMenus::NetCom() const
{
    return m_Main.m_pNetCom.get();
}

// Null while no game exists, which is why the methods here test Game() before they ask it
// anything.
CGameEngine* CMainControlMenus::Game() const
{
    return m_Main.m_GameEngine.get();
}

// ---- the input engine ----

void CMainControlMenus::SetInputBlock(uint32_t bits, bool set)
{
    DIEngine().SetInputBlock(bits, set);
}

bool CMainControlMenus::IsKeyActive(const char* name, bool forced) const
{
    return name && DIEngine().IsKeyActive(name, forced);
}

void CMainControlMenus::SetMouseSpeed(int speed)
{
    DIEngine().SetMouseSpeed(speed);
}

// ---- settings by name ----

int32_t* CMainControlMenus::SettingInt(const char* name)
{
    if (!g_pSettings)
        return nullptr;
    // The result points into the live settings: what the caller writes through it counts at once,
    // but reaches the file only with SaveSettings. An unknown name gives null. The name itself
    // must not be null, since a string is built from it.
    for (const IntSetting& s : INT_SETTINGS)
        if (std::string(name) == s.name)
            return &(g_pSettings->*s.member);
    return nullptr;
}

// Gamma is the one setting kept as a float, so a plain comparison does the work of a table; any
// other name gives null.
float* CMainControlMenus::SettingFloat(const char* name)
{
    if (!g_pSettings || std::string(name) != "Gamma")
        return nullptr;
    return &g_pSettings->Gamma;
}

char16_t* CMainControlMenus::SettingText(const char* name)
{
    if (!g_pSettings)
        return nullptr;
    // Hands out the buffer itself for editing. Whoever writes to it must stay within its length
    // and leave a terminating zero, because CreateProfile and PrepareGameSettings read NetName up
    // to the first zero.
    for (const TextSetting& s : TEXT_SETTINGS)
        if (std::string(name) == s.name)
            return (g_pSettings->*s.member).data();
    return nullptr;
}

bool CMainControlMenus::SaveSettings()
{
    return g_pSettings && g_pSettings->Save();
}

// True when the settings name no level file to start with, and also when there are no settings at
// all.
bool CMainControlMenus::IsMenuStart() const
{
    return !g_pSettings || g_pSettings->LevelFile.empty();
}

// ---- profiles ----

int CMainControlMenus::GetCurProfileIndex() const
{
    return m_Main.m_Campaign.GetCurProfileIndex();
}

void CMainControlMenus::FillProfileNames(std::vector<std::u16string>& names) const
{
    m_Main.m_Campaign.GetProfileNames(names);
}

int32_t CMainControlMenus::GetProfileValue(const std::string& name) const
{
    return m_Main.m_Campaign.GetProfileVar(name);
}

void CMainControlMenus::SetProfileValue(const std::string& name, int32_t value)
{
    m_Main.m_Campaign.SetProfileVar(name, value);
}

// The order matters: the name copied into the settings is that of the current profile, so the
// selection has to come first. The profile file is written last and thus holds the new selection's
// state.
void CMainControlMenus::SelectProfile(int index)
{
    m_Main.m_Campaign.SelectProfile(index);
    CopyProfileNameToSettings();
    m_Main.m_Campaign.SaveProfiles(kProfilesFile);
}

void CMainControlMenus::CopyProfileNameToSettings()
{
    if (!g_pSettings)
        return;
    const std::u16string name = m_Main.m_Campaign.GetCurrentName();
    // Clearing the whole buffer and copying at most its size less one keeps a terminating zero; a
    // longer profile name is cut.
    g_pSettings->NetName.fill(0);
    std::copy_n(name.begin(), std::min(name.size(), g_pSettings->NetName.size() - 1), g_pSettings->NetName.begin());
}

// Makes a profile from the name typed into the NetName setting. It returns false without saving
// when there are no settings, when the name is empty, taken or holds control characters, or when
// the campaign part refuses it; on success index is the new profile's.
bool CMainControlMenus::CreateProfile(int& index)
{
    if (!g_pSettings)
        return false;
    std::u16string name(g_pSettings->NetName.data());
    // "[ZT]" before the name asks for a profile with every campaign level open; the mark leaves
    // the name (and "NetName") whether or not the profile is made.
    constexpr std::u16string_view kUnlockMark = u"[ZT]";
    // "[ZT]Anna" becomes "Anna" in both the local name and the setting. The shortened name fits
    // the buffer again, since it was read from there with four more units.
    const bool unlockAll = name.starts_with(kUnlockMark);
    if (unlockAll) {
        name.erase(0, kUnlockMark.size());
        g_pSettings->NetName.fill(0);
        std::copy(name.begin(), name.end(), g_pSettings->NetName.begin());
    }
    // The name becomes part of nothing on disk, but it must stay printable text.
    if (name.empty() || m_Main.m_Campaign.FindProfile(name) ||
        std::any_of(name.begin(), name.end(), [](char16_t c) { return c < 0x20; }))
        return false;
    // A negative index means that no profile was added, so nothing is unlocked or written.
    index = m_Main.m_Campaign.AddProfile(name);
    if (index < 0)
        return false;
    // The levels are opened before the file is written, so that the saved profile already has
    // them.
    if (unlockAll)
        m_Main.m_Campaign.UnlockAllLevels(index);
    m_Main.m_Campaign.SaveProfiles(kProfilesFile);
    SelectCampaign(0);
    return true;
}

// ---- campaigns ----

int CMainControlMenus::GetCurCampaignID() const
{
    return m_Main.m_Campaign.GetCurCampaignID();
}

int CMainControlMenus::GetCurLevelID() const
{
    return m_Main.m_Campaign.GetCurLevelID();
}

int CMainControlMenus::GetCurLevelEntry() const
{
    return m_Main.m_Campaign.GetCurEntryKind();
}

bool CMainControlMenus::HasNextCampaignEntry() const
{
    return m_Main.m_Campaign.ShouldContinue();
}

// Gives the same text id as GetCurLevelTextID: an autosave is named after the current campaign
// entry, and MakeAutosaveName adds the difficulty to it.
int CMainControlMenus::GetCurAutosaveTextID() const
{
    return m_Main.m_Campaign.GetCurEntryText();
}

bool CMainControlMenus::HasCampaignEntry(int campaign) const
{
    return m_Main.m_Campaign.IsCampaignUnlocked(campaign);
}

int CMainControlMenus::GetCurLevelTextID() const
{
    return m_Main.m_Campaign.GetCurEntryText();
}

void CMainControlMenus::SelectCampaign(int campaign)
{
    // A campaign no list has leaves the current one where it stands.
    if (campaign < 0 || campaign >= PROFILE_CAMPAIGN_COUNT)
        return;
    // The campaign must be selected before its level is set, because the highest level is asked
    // for without naming a campaign. The selection thus lands on the furthest level of the new
    // campaign.
    m_Main.m_Campaign.SelectCampaign(campaign);
    m_Main.m_Campaign.SetCurLevel(m_Main.m_Campaign.GetHighestLevel());
}

// Besides moving the campaign on to this entry, it stores the entry's path in the control's
// m_NextLevelFile.
void CMainControlMenus::SelectCampaignLevel(int index)
{
    m_Main.m_Campaign.SetCurLevel(index);
    m_Main.m_Campaign.GetCurLevelPath(m_Main.m_NextLevelFile);
}

void CMainControlMenus::GetCampaignLevelNames(std::vector<std::u16string>& names) const
{
    names.clear();
    std::vector<int32_t> ids;
    m_Main.m_Campaign.GetLevelNames(ids);
    for (int32_t id : ids)
        names.emplace_back(TextManager().GetText(id));
}

// Uses the same path lookup as SelectCampaignLevel, but leaves m_NextLevelFile alone. With no path
// the caller gets a fixed text instead of an empty string.
std::string CMainControlMenus::GetCurVideoPath() const
{
    std::string path;
    m_Main.m_Campaign.GetCurLevelPath(path);
    return path.empty() ? "sorry for that!" : path;
}

bool CMainControlMenus::IsAutosaveName(const std::u16string& name) const
{
    return m_Main.m_Campaign.IsAutoSaveName(name, [](int32_t id) { return std::u16string(TextManager().GetText(id)); });
}

// Records the result and writes the profiles at once, so the progress does not depend on a later
// save. OpenGameEndPage and the level-finished message both end here.
void CMainControlMenus::OnLevelFinished(bool completed)
{
    m_Main.m_Campaign.OnLevelFinished(completed);
    m_Main.m_Campaign.SaveProfiles(kProfilesFile);
}

void CMainControlMenus::SetCampaignVar(int key, int32_t high, int32_t low)
{
    m_Main.m_Campaign.SetCurLevelState(key, high, low);
}

bool CMainControlMenus::GetCampaignVar(int key, int32_t& high, int32_t& low, bool skipCurrent) const
{
    return m_Main.m_Campaign.FindLevelState(key, high, low, skipCurrent);
}

// Sets the savegame name to the current entry's text plus a dash and the difficulty, so difficulty
// 1 adds "-1". The name stays set as a side effect; the result tells whether a savegame of that
// name already exists.
bool CMainControlMenus::MakeAutosaveName()
{
    char prefix[64];
    std::snprintf(prefix, sizeof prefix, "-%d", m_CampaignDifficulty);
    std::u16string name = TextManager().GetText(GetCurAutosaveTextID());
    name += MultiByteToWideNew(prefix);
    m_Main.m_Savegames.SetSavegameName(name);
    return m_Main.m_Savegames.SavegameExists();
}

void CMainControlMenus::RequestAutosave()
{
    if (!Game() || Game()->GetGameType() != GAMETYPE_SINGLE_LEVEL)
        return;
    // The level keeps the autosave it made first (a replay of the level would overwrite it).
    if (MakeAutosaveName()) {
        // MakeAutosaveName has just set the name of the existing autosave; it is emptied again
        // because no save is to follow.
        m_Main.m_Savegames.SetSavegameName(u"");
        return;
    }
    // The save is not made here: the message, which has no parameters, asks for it, and the name
    // set by MakeAutosaveName stays in place until then.
    m_Main.QueueMessage(MessageBlock{MCMSG_SEND_SAVE_COMMAND, 0});
}

// Both parts are needed: the campaign keeps a current entry even while another type of game runs,
// and that entry need not be a level that can be played.
bool CMainControlMenus::IsCampaignLevel() const
{
    return m_Main.m_DescriptorGameType == GAMETYPE_SINGLE_LEVEL && m_Main.m_Campaign.IsCurEntryPlayable();
}

void CMainControlMenus::DeleteProfile(int index)
{
    // The GUID has to be read before the profile is deleted, since the index no longer stands for
    // it afterwards; the savegames are found by GUID. A negative GUID ends the call with nothing
    // deleted.
    const int guid = m_Main.m_Campaign.GetProfileGUID(index);
    if (guid < 0)
        return;
    m_Main.m_Campaign.DeleteProfile(index);
    m_Main.m_Savegames.DeleteProfileSavegames(guid);
    m_Main.m_Campaign.SaveProfiles(kProfilesFile);
}

// ---- savegame names ----

// ---- question and message boxes ----

void CMainControlMenus::OpenInfoFrame(const char16_t* text, const int32_t* okMessage, const int32_t* cancelMessage,
                                 const char16_t* okLabel, const char16_t* cancelLabel)
{
    // There is one set of request fields for all boxes, so opening a box replaces the text, labels
    // and messages of the one before. Each field is written, also for null arguments, so that
    // nothing of an earlier box shows through.
    m_RequestText = text ? text : u"";
    m_RequestMessages[0] = CopyBlock(okMessage);
    m_RequestMessages[1] = CopyBlock(cancelMessage);
    // The flag keeps a missing label apart from an empty one: GetRequestLabel returns null for the
    // first and an empty text for the second.
    m_HasRequestLabel[0] = okLabel != nullptr;
    m_HasRequestLabel[1] = cancelLabel != nullptr;
    m_RequestLabels[0] = okLabel ? okLabel : u"";
    m_RequestLabels[1] = cancelLabel ? cancelLabel : u"";
    QueueDialogMessage(MCMSG_OPEN_DIALOG, "infoframe");
}

void CMainControlMenus::OpenMessageBox(const char16_t* text, const int32_t* okMessage, const char16_t* okLabel)
{
    m_RequestText = text ? text : u"";
    m_RequestMessages[0] = CopyBlock(okMessage);
    // This box has a single answer; clearing the second message keeps one left by an earlier
    // question box from being sent.
    m_RequestMessages[1].clear();
    m_HasRequestLabel[0] = okLabel != nullptr;
    m_HasRequestLabel[1] = false;
    m_RequestLabels[0] = okLabel ? okLabel : u"";
    m_RequestLabels[1].clear();
    QueueDialogMessage(MCMSG_OPEN_DIALOG, "msgbox");
}

// The pointer goes into m_RequestText and is good only until the next box is opened.
const char16_t* CMainControlMenus::GetRequestText() const
{
    return m_RequestText.c_str();
}

const char16_t* CMainControlMenus::GetRequestLabel(bool second) const
{
    const int i = second ? 1 : 0;
    return m_HasRequestLabel[i] ? m_RequestLabels[i].c_str() : nullptr;
}

// Sends the message stored for the first button, if there is one, then drops both. A box therefore
// gives one answer: a second press of either button finds nothing to send.
void CMainControlMenus::AnswerFirst()
{
    if (!m_RequestMessages[0].empty())
        QueueMessage(m_RequestMessages[0].data());
    m_RequestMessages[0].clear();
    m_RequestMessages[1].clear();
}

void CMainControlMenus::AnswerSecond()
{
    if (!m_RequestMessages[1].empty())
        QueueMessage(m_RequestMessages[1].data());
    m_RequestMessages[0].clear();
    m_RequestMessages[1].clear();
}

void CMainControlMenus::ResetMenus()
{
    if (m_Main.GetMenuManager())
        m_Main.GetMenuManager()->Reset();
}

bool CMainControlMenus::IsLockTeams() const
{
    return Game() && Game()->IsLockTeams();
}

// ---- game set-up ----

bool CMainControlMenus::IsLevelChosen() const
{
    return !m_Main.m_ChosenLevelFile.empty();
}

int CMainControlMenus::GetChosenLevelPlayerCount() const
{
    // Without a chosen level file the count is 0, whatever m_CurLevel still describes.
    return IsLevelChosen() ? m_Main.m_CurLevel.SpielerCount : 0;
}

int CMainControlMenus::GetSessionGameType() const
{
    return m_Main.m_SessionGameType;
}

void CMainControlMenus::FillRandomTerrainNames(std::vector<std::u16string>& names) const
{
    m_Main.m_RandomMapTypes.GetMapTexts(names, GameTexts());
}

void CMainControlMenus::FillRandomLandscapeNames(std::vector<std::u16string>& names) const
{
    m_Main.m_RandomMapTypes.GetLTexts(names, GameTexts());
}

void CMainControlMenus::FillRandomDaytimeNames(std::vector<std::u16string>& names) const
{
    m_Main.m_RandomMapTypes.GetDTexts(names, GameTexts());
}

void CMainControlMenus::FillGameTypes(std::vector<std::u16string>& names) const
{
    // Names are added behind what the vector already holds. Type 0 takes text 15540, the same run
    // that BuildCurLevelInfos uses for the game type.
    for (int32_t type = 0; type < kGameTypeCount; ++type)
        names.emplace_back(TextManager().GetText(kTextGameTypeFirst + type));
}

// Reads the folder again and adds the names found. SelectMultiplayerLevel takes an index into
// m_MultiplayerLevels, so a page's row numbers agree with it only if the vector came in empty and
// no other call has rebuilt the list since.
void CMainControlMenus::FillMultiplayerLevels(std::vector<std::u16string>& names, int gameType)
{
    SelectLevelType(gameType);
    for (const std::string& name : m_MultiplayerLevels)
        names.push_back(MultiByteToWideNew(name));
}

void CMainControlMenus::SelectLevelType(int typeIndex)
{
    // Cleared before the type is checked, so an unknown type leaves an empty list and not that of
    // the previous type.
    m_MultiplayerLevels.clear();
    // A type the list does not have names no levels.
    if (typeIndex < 0 || typeIndex >= kGameTypeCount)
        return;
    std::error_code error;
    // With the error code a folder that cannot be opened gives an empty range instead of an
    // exception, and the list simply stays empty.
    for (const auto& entry : std::filesystem::directory_iterator(FsPathFromGame(kMultiplayerLevelFolder), error)) {
        const std::string file = entry.path().filename().string();
        // The list holds bare names, so "island.lvl" becomes "island". A file called just ".lvl"
        // is left out, as nothing would remain of it.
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
                // Reduces the entry to the form used in m_MultiplayerLevels: "PATH
                // data/levels/multiplayer/demo.lvl" gives "demo.lvl" here and "demo" after the
                // extension is cut. A path without a slash is taken whole.
                std::string base = path.substr(slash == std::string::npos ? 0 : slash + 1);
                if (base.size() > 4)
                    listed.push_back(base.substr(0, base.size() - 4));
            }
    // A level's rank is its place in the listed names. One that is not listed gets the list's
    // size, which is higher than any listed rank, and so sorts behind them.
    const auto rank = [&listed](const std::string& level) {
        return static_cast<size_t>(std::find(listed.begin(), listed.end(), level) - listed.begin());
    };
    std::sort(m_MultiplayerLevels.begin(), m_MultiplayerLevels.end(), [&](const std::string& a, const std::string& b) {
        const size_t ra = rank(a), rb = rank(b);
        // With "demo" and "coast" listed, the files "bay", "coast" and "demo" come out as demo
        // (0), coast (1), bay (2). Levels of equal rank are ordered by name.
        return ra != rb ? ra < rb : a < b;
    });
}

// The index refers to the list as SelectLevelType last built it. An index outside it returns false
// and keeps the earlier choice.
bool CMainControlMenus::SelectMultiplayerLevel(int index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_MultiplayerLevels.size())
        return false;
    m_Main.m_ChosenLevelFile = std::string(kMultiplayerLevelFolder) + "/" + m_MultiplayerLevels[size_t(index)] + kMultiplayerLevelExtension;
    Logger().Info("Level gew\xE4hlt: %s\n", m_Main.m_ChosenLevelFile.c_str());
    // The set-up page shows the chosen level's name, size and players.
    m_Main.m_CurLevel = LevelInfo{};
    // The result is not used: a level whose .wld cannot be read is still chosen, and keeps the
    // default map size. The lobby is left alone here, since PrepareGameSettings reads the slots
    // when they are needed.
    m_Main.FillLevelInfos(m_Main.m_ChosenLevelFile, m_Main.m_CurLevel, false);
    const std::string& name = m_MultiplayerLevels[size_t(index)];
    // The loop stops one unit short of the buffer's length, so the last unit stays as the fresh
    // LevelInfo had it. Going through unsigned char keeps bytes above 0x7F from being
    // sign-extended: 0xE4 becomes 0x00E4, not 0xFFE4.
    for (size_t i = 0; i < name.size() && i + 1 < size_t(LEVELINFO_NAME_LENGTH); ++i)
        m_Main.m_CurLevel.LevelName[i] = static_cast<char16_t>(static_cast<unsigned char>(name[i]));
    return true;
}

std::string CMainControlMenus::GetLevelPreviewName() const
{
    // Only the three letters of the extension are exchanged and the dot stays: "island.lvl" gives
    // "island.tga". The length test keeps the subtraction below from wrapping around for an empty
    // choice.
    if (m_Main.m_ChosenLevelFile.size() < 3)
        return std::string();
    return m_Main.m_ChosenLevelFile.substr(0, m_Main.m_ChosenLevelFile.size() - 3) + "tga";
}

// Fills the lobby for the game about to be set up. With keepRecords an existing lobby is left as
// the player arranged it, but an empty one is still built from the chosen level; without it the
// slots are made anew, from the random-map choices or from the level file.
void CMainControlMenus::PrepareGameSettings(bool keepRecords)
{
    if (g_pSettings && g_pSettings->LevelType == LEVELTYPE_RANDOM && !keepRecords) {
        // The map is made when the game starts, from these choices.
        m_Main.SetupRandomMapLevel();
        return;
    }
    if (keepRecords && !m_Main.m_LobbyRecords.empty())
        return;
    // TODO(net): the records live in the network engine once sessions exist.
    // The chosen level's player sections are the slots, all free; the local player takes the
    // first one.
    m_Main.m_LobbyRecords.clear();
    CDataLines lines{std::string()};
    // The records have been cleared by now, so a missing or unreadable level leaves an empty lobby
    // and not the slots of the level before.
    if (m_Main.m_ChosenLevelFile.empty() || !CDataLines::FromFile(m_Main.m_ChosenLevelFile, lines))
        return;
    m_Main.m_LobbyRecords = ReadLevelPlayerSlots(lines);
    // The local player's slot is known by the id -1, the same id that GetNetComID gives without a
    // network engine. The other slots stay as they were read.
    for (LobbyPlayerRecord& r : m_Main.m_LobbyRecords)
        if (r.netcomId == -1) {
            r.kind = LOBBY_HUMAN;
            r.name = g_pSettings ? std::u16string(g_pSettings->NetName.data()) : u"";
            r.handicap = g_pSettings ? g_pSettings->Handicap : 0;
        }
}

int CMainControlMenus::GetLobbyPlayerCount() const
{
    // A network session's lobby is the network engine's, kept equal on every machine.
    if (m_Main.m_Network.IsNetworkSession())
        return NetCom()->GetLobbyPlayerCount();
    return static_cast<int>(m_Main.m_LobbyRecords.size());
}

bool CMainControlMenus::GetLobbyPlayer(int netcomId, LobbyPlayerRecord& out) const
{
    if (m_Main.m_Network.IsNetworkSession())
        return NetCom()->GetLobbyPlayer(netcomId, out);
    // Outside a session the control's own records are searched. If the id is not found, out is
    // left untouched, so the result must be checked before it is used.
    for (const LobbyPlayerRecord& r : m_Main.m_LobbyRecords)
        if (r.netcomId == netcomId) {
            out = r;
            return true;
        }
    return false;
}

// Replaces the record with the same id or appends a new one, so that an id is not entered twice.
// It writes to the control's own records even though the two getters above switch to the network
// engine during a session; UpdateLobbyPlayer calls it only outside one.
void CMainControlMenus::SetLobbyPlayer(const LobbyPlayerRecord& record)
{
    for (LobbyPlayerRecord& r : m_Main.m_LobbyRecords)
        if (r.netcomId == record.netcomId) {
            r = record;
            return;
        }
    m_Main.m_LobbyRecords.push_back(record);
}

int CMainControlMenus::GetStatisticsRowCount() const
{
    return m_Main.m_Accounting.GetRowCount();
}

// Fills one line of the statistics page with its twelve columns. A row outside the table returns
// false and leaves the outputs as they were.
bool CMainControlMenus::GetStatisticsRow(int row, std::u16string& name, int& colour, std::vector<std::u16string>& cells) const
{
    if (row < 0 || row >= m_Main.m_Accounting.GetRowCount())
        return false;
    name = m_Main.m_Accounting.GetRowName(row);
    colour = m_Main.m_Accounting.GetRowColor(row);
    cells.clear();
    for (int32_t column = 0; column < 12; ++column)
        cells.push_back(m_Main.m_Accounting.GetCell(row, column));
    return true;
}

// Opens the victory or defeat page once for each end of a game. m_GameEndPageState remembers the
// state already dealt with, so repeated calls in the same state do nothing; it goes back to 0 when
// the game leaves that state or is gone.
void CMainControlMenus::OpenGameEndPage()
{
    const int32_t state = Game() ? Game()->GetMenuState() : MENUSTATE_NONE;
    if (state != MENUSTATE_VICTORY && state != MENUSTATE_DEFEAT) {
        m_GameEndPageState = 0;
        return;
    }
    if (state == m_GameEndPageState)
        return;
    // Remembered before the result is recorded, so that a later call cannot move the campaign on a
    // second time for the same ending.
    m_GameEndPageState = state;
    // A single-player level is a campaign entry: its result moves the profile on.
    if (Game()->GetGameType() == GAMETYPE_SINGLE_LEVEL)
        OnLevelFinished(state == MENUSTATE_VICTORY);
    QueueDialogMessage(MCMSG_OPEN_DIALOG, state == MENUSTATE_VICTORY ? "gameend_victory" : "gameend_defeat");
}

// Opens the options only while a game runs and no other page holds its menu state. The state is
// taken before the dialog is queued, so a second request is refused even while the dialog is still
// waiting to open.
bool CMainControlMenus::OpenIngameMenu()
{
    if (!Game() || !(m_Main.m_StateFlags & MCSTATE_GAME) || Game()->GetMenuState() != MENUSTATE_NONE)
        return false;
    Game()->SetMenuState(kMenuStateIngameOptions);
    QueueDialogMessage(MCMSG_OPEN_DIALOG_NOW, "ingameoptions");
    return true;
}

bool CMainControlMenus::OpenPageOverGame(const std::string& page)
{
    // As the in-game options: the page holds the game's menu state while it is open.
    if (!Game() || !(m_Main.m_StateFlags & MCSTATE_GAME) || Game()->GetMenuState() != MENUSTATE_NONE)
        return false;
    // A state of its own, unlike the load page's, which shares the value of the in-game options.
    // OnLeaveMenuState gives either of them back.
    Game()->SetMenuState(kMenuStatePageOverGame);
    QueueDialogMessage(MCMSG_OPEN_DIALOG_NOW, page.c_str());
    return true;
}

// The tribute is posted as a player command and not applied here. It carries the local player's
// id, the mask of receivers that player has chosen, the resource and the amount; without a local
// player or a network engine nothing is sent.
void CMainControlMenus::SendTribute(int resource, int amount)
{
    const CPlayer* local = Game() ? Game()->GetAktPlayer() : nullptr;
    if (!local || !NetCom())
        return;
    const MessageBlock command =
        MakeMessage(PCMD_SEND_TRIBUTE, {local->GetPlayerID(), local->GetTributMask(), resource, amount});
    NetCom()->PostCommand(command.data());
}

bool CMainControlMenus::OpenIngameLoadPage()
{
    if (!Game() || !(m_Main.m_StateFlags & MCSTATE_GAME) || Game()->GetMenuState() != MENUSTATE_NONE)
        return false;
    Game()->SetMenuState(kMenuStateIngameOptions);
    QueueDialogMessage(MCMSG_OPEN_DIALOG_NOW, "ingameloadgame");
    return true;
}

bool CMainControlMenus::OpenChatWindow(const std::string& page)
{
    if (!Game() || !(m_Main.m_StateFlags & MCSTATE_GAME) || Game()->GetMenuState() != MENUSTATE_NONE)
        return false;
    // The page name comes from the caller, so only the three chat windows are let through. Unlike
    // the in-game options, a chat window does not take the game's menu state.
    if (page != "chatwindow" && page != "chatwindow2" && page != "chatwindow3")
        return false;
    m_ChatInput.fill(0);
    QueueDialogMessage(MCMSG_OPEN_DIALOG_NOW, page.c_str());
    return true;
}

// Sends the typed line as a command with a bit mask of receivers: kind 1 reaches everyone, kind 2
// the friends and kind 3 the players in the local player's chat mask. When a check fails, the
// typed text stays in the input.
void CMainControlMenus::SendGameChat(int kind)
{
    const std::u16string text(m_ChatInput.data());
    const CPlayer* local = Game() ? Game()->GetAktPlayer() : nullptr;
    const CHandleManager* hm = Game() ? Game()->GetHandleManager() : nullptr;
    if (text.empty() || !local || !hm || kind < 1 || kind > 3)
        return;
    const int32_t me = Game()->GetAktPlayerIndex();
    int32_t mask = -1;
    if (kind == 2) {
        mask = 0;
        // One bit for each of the eight player numbers: if players 0 and 3 count as friends, the
        // mask is 1 + 8 = 9.
        for (int32_t p = 0; p < 8; ++p)
            mask |= hm->GetFog().IsFriend(me, p) ? 1 << p : 0;
    } else if (kind == 3) {
        mask = local->GetChatMask();
    }
    MessageBlock command = MakeMessage(PCMD_CHAT, {me, mask, static_cast<int32_t>(text.size())});
    for (char16_t c : text)
        command.push_back(static_cast<int32_t>(c));
    // The characters were added after the block was made, so the count must be set again: "gg"
    // gives 2 header numbers, 3 parameters and 2 characters, 7 in all, and a count of 5. A reader
    // that trusts the count would otherwise miss the text.
    command[1] = static_cast<int32_t>(command.size() - 2);
    if (NetCom())
        NetCom()->PostCommand(command.data());
    m_ChatInput.fill(0);
}

// Reading also empties the input. SendLobbyChat calls this before it looks for a session, so a
// line typed without one is gone as well.
std::u16string CMainControlMenus::TakeChatInput()
{
    const std::u16string text(m_ChatInput.data());
    m_ChatInput.fill(0);
    return text;
}

// Asks for a save under the given name. It is refused outside a running game, during a playback
// and for an empty name; true means that the save was requested, not that it has been written.
bool CMainControlMenus::RequestQuickSave(const std::u16string& name)
{
    if (!Game() || !(m_Main.m_StateFlags & MCSTATE_GAME) || m_Main.m_bPlaybackActive || name.empty())
        return false;
    // The save itself runs later, on the command's turn: a folder that cannot be made is told now.
    if (!MakeSavegameFolder(m_Main.m_Savegames.GetSavegameFolder()))
        return false;
    // The name must be in place before the message is queued, because the message itself carries
    // none.
    m_Main.m_Savegames.SetSavegameName(name);
    m_Main.QueueMessage(MessageBlock{MCMSG_SEND_SAVE_COMMAND, 0});
    return true;
}

// ---- messages of the menu pages ----

bool CMainControlMenus::HandleMessage(const int32_t* block)
{
    using Handler = void (CMainControlMenus::*)(const int32_t* block);
    // Maps a message id to the method that handles it. The table is built once; a new page message
    // needs a row here, and its handler must take the whole block, even if it ignores it.
    static const struct {
        int32_t id;
        Handler handler;
    } kMessages[] = {
        {MCMSG_CLOSE_DIALOG, &CMainControlMenus::OnCloseDialog},
        {MCMSG_CLOSE_DIALOG_NOW, &CMainControlMenus::OnCloseDialogNow},
        {MCMSG_OPEN_DIALOG, &CMainControlMenus::OnOpenDialog},
        {MCMSG_OPEN_DIALOG_NOW, &CMainControlMenus::OnOpenDialogNow},
        {MCMSG_HIDE_INGAME_OPTIONS, &CMainControlMenus::OnHideIngameOptions},
        {MCMSG_HIDE_QUEST_MENU, &CMainControlMenus::OnHideQuestMenu},
        {MCMSG_CLOSE_OPTIONS_PAGE2, &CMainControlMenus::OnCloseOptionsPage2},
        {MCMSG_WAIT_FOR_DIALOGS, &CMainControlMenus::OnWaitForDialogs},
        {MCMSG_LOBBY_OPENING, &CMainControlMenus::OnLobbyOpening},
        {MCMSG_CLOSE_LAN_DIALOGS, &CMainControlMenus::OnCloseLanDialogs},
        {MCMSG_CLOSE_ALL_DIALOGS, &CMainControlMenus::OnCloseAllDialogs},
        {MCMSG_GAME_STATISTICS, &CMainControlMenus::OnGameStatistics},
        {MCMSG_CLOSE_GAME_END_PAGE, &CMainControlMenus::OnCloseGameEndPage},
        {MCMSG_DELETE_PROFILE, &CMainControlMenus::OnDeleteProfile},
        {MCMSG_DELETE_SAVEGAME, &CMainControlMenus::OnDeleteSavegame},
        {MCMSG_LEAVE_MENU_STATE, &CMainControlMenus::OnLeaveMenuState},
        {MCMSG_LEVEL_FINISHED, &CMainControlMenus::OnLevelCompleted},
    };
    for (const auto& entry : kMessages)
        if (entry.id == block[0]) {
            (this->*entry.handler)(block);
            return true;
        }
    // Tells the caller that the id is not one of this table's, so that the message can be offered
    // elsewhere.
    return false;
}

// Starts the game the set-up pages describe. A random map needs no level file and goes through
// StartGame, a chosen level through StartLevel; if either fails, the player is sent back to the
// start page.
void CMainControlMenus::OnStartSetUpGame(const int32_t*)
{
    m_Main.m_bPlaybackActive = false;
    // The level description decides here, not the LevelType setting, so it must have been filled
    // before this message arrives.
    const bool randomMap = m_Main.m_CurLevel.LevelType == LEVELTYPE_RANDOM;
    if (m_Main.m_ChosenLevelFile.empty() && !randomMap) {
        Logger().Warning("Kein Level gew\xE4hlt, das Spiel startet nicht.\n");
        QueueDialogMessage(MCMSG_OPEN_DIALOG, "createsingleplayergame");
        return;
    }
    for (const LobbyPlayerRecord& r : m_Main.m_LobbyRecords)
        Logger().Info("Spieler %d: Art %d, Team %d, Farbe %d\n", r.netcomId, r.kind, r.team, r.colour);
    // A game type of 0 or more makes the game hand the lobby's slots to the level's players; a
    // level started from the command line (type -1) keeps the players of its level data.
    m_Main.m_SessionGameType = g_pSettings ? std::max(0, g_pSettings->GameType) : 0;
    // The skirmish's descriptor is the set-up's: it runs at the speed the gameplay options chose.
    const int32_t speed = g_pSettings ? g_pSettings->GameSpeed : GAME_SPEED_NORMAL;
    if (randomMap) {
        // The level description and the lobby are the random-map page's.
        m_Main.m_DescriptorGameType = m_Main.m_SessionGameType;
        // StartGame takes no arguments, so game type and speed have to be in the descriptor fields
        // before the call; StartLevel below is given the same two as arguments.
        m_Main.m_DescriptorGameSpeed = speed;
        if (!m_Main.StartGame())
            QueueDialogMessage(MCMSG_OPEN_DIALOG, "start");
        return;
    }
    if (!m_Main.StartLevel(m_Main.m_ChosenLevelFile, m_Main.m_SessionGameType, true, speed)) {
        Logger().Warning("Level %s kann nicht gestartet werden\n", m_Main.m_ChosenLevelFile.c_str());
        QueueDialogMessage(MCMSG_OPEN_DIALOG, "start");
    }
}

// Ends the game and shows its statistics. The table and the play time are taken while the game
// still exists, so both must stay ahead of EndGame; the page then shows the stored results.
void CMainControlMenus::OnGameStatistics(const int32_t*)
{
    if (NetCom())
        NetCom()->CloseSession();
    m_Main.m_Accounting.BuildTable(TextManager().GetText(kTextNoName));
    // Without a game or its handle manager the time is shown as 0:00.
    const int32_t ticks = Game() && Game()->GetHandleManager()
                              ? Game()->GetHandleManager()->Tick().GetGameTickCounter()
                              : 0;
    const int32_t minutes = ticks / kTicksPerMinute;
    char text[32];
    // Hours and two-digit minutes: 90000 ticks are 75 minutes and give " 1:15". The leading blank
    // parts the time from the label in front of it.
    std::snprintf(text, sizeof text, " %d:%02d", minutes / 60, minutes % 60);
    m_PlayTimeText = std::u16string(TextManager().GetText(kTextPlayTime)) + MultiByteToWideNew(text);
    m_Main.EndGame();
    // The open pages are reset before the statistics page is queued; the other way round the reset
    // could take the new page with it.
    if (m_Main.GetMenuManager())
        m_Main.GetMenuManager()->Reset();
    QueueDialogMessage(MCMSG_OPEN_DIALOG_NOW, "accounting");
}

// The message stands for a completed level, so its parameters are not looked at.
void CMainControlMenus::OnLevelCompleted(const int32_t*)
{
    OnLevelFinished(true);
}

void CMainControlMenus::OnDeleteProfile(const int32_t* block)
{
    // The profile's index is the first parameter, and block[2] exists only if the count is at
    // least 1.
    if (block[1] < 1)
        return;
    DeleteProfile(block[2]);
    // Closing and opening the page again makes it start over without the deleted profile; the two
    // messages must be queued in this order.
    QueueDialogMessage(MCMSG_CLOSE_DIALOG, "selectprofile");
    QueueDialogMessage(MCMSG_OPEN_DIALOG, "selectprofile");
}

void CMainControlMenus::OnDeleteSavegame(const int32_t* block)
{
    std::string page;
    // The first parameter names the page to open again. If it cannot be read, the savegame is not
    // deleted either.
    if (!ReadTextParam(block, 0, page))
        return;
    // No index is passed: what is deleted is up to the savegame part's own current choice, so the
    // page has to select the entry before it sends this message.
    m_Main.m_Savegames.DeleteSavegame();
    QueueDialogMessage(MCMSG_CLOSE_DIALOG, page.c_str());
    QueueDialogMessage(MCMSG_OPEN_DIALOG, page.c_str());
}

void CMainControlMenus::OnCloseGameEndPage(const int32_t*)
{
    // The main control opened the page (OpenGameEndPage), so it closes it, whichever it was.
    if (Game())
        Game()->SetMenuState(MENUSTATE_NONE);
    // Closing both names spares a record of which page was opened. The menu state given back above
    // also lets OpenGameEndPage reset its memory at its next call.
    if (m_Main.GetMenuManager()) {
        m_Main.GetMenuManager()->CloseDialog("gameend_victory", false);
        m_Main.GetMenuManager()->CloseDialog("gameend_defeat", false);
    }
}

// Gives back the menu state that the in-game pages take when they open. Until this happens,
// OpenIngameMenu, OpenPageOverGame, OpenIngameLoadPage and OpenChatWindow refuse to open anything.
void CMainControlMenus::OnLeaveMenuState(const int32_t*)
{
    if (Game())
        Game()->SetMenuState(MENUSTATE_NONE);
}
