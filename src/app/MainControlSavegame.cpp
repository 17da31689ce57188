// Saving and loading: savegames and checksum dumps, and the savegame root.
#include "app/MainControl.h"

#include "app/DispatcherGameEngine.h"
#include "game/GameSavegame.h"
#include "app/GameSoundHooks.h"
#include "app/Settings.h"
#include "core/Clock.h"
#include "core/CodePage.h"
#include "core/CompressedFile.h"
#include "core/FsName.h"
#include "core/Logger.h"
#include "core/PathFunctions.h"
#include "game/GameEngine.h"
#include "gui/GuiDesktop.h"
#include "gui/MenuManager.h"
#include "gui/TextManager.h"
#include "net/NetComEngine.h"
#include "objects/CommandRecorder.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/PlayerCommandIds.h"

#include <algorithm>
#include <ctime>
#include <filesystem>

namespace {
// Saves, checksum dumps and camera moves are no part of a recorded game.
const std::vector<int32_t> kUnrecordedInReplays = {PCMD_CHECKSUM, PCMD_CAMERA, PCMD_SAVE_GAME};
constexpr int32_t kReplayFlushMode = 2;
const char* const kSavingDialog = "savingmessage";
constexpr int32_t kCommandSaveGame = 0x50000054;
constexpr int32_t kCommandChecksumDump = 0x5000006D;
constexpr int32_t kTextSavegameNotLoaded = 15995;
} // namespace

void CMainControl::StartAutoRecording()
{
    // A recorded game played back is not recorded again.
    if (!m_GameEngine || m_GameEngine->GetGameType() < 0 || !g_pSettings || !g_pSettings->SaveReplay ||
        m_bPlaybackActive)
        return;
    g_pSettings->IsAutoRecord = 0;
    CHandleManager* handles = m_GameEngine->GetHandleManager();
    for (int32_t id : kUnrecordedInReplays)
        if (std::find(m_UnrecordedCommands.begin(), m_UnrecordedCommands.end(), id) == m_UnrecordedCommands.end())
            m_UnrecordedCommands.push_back(id);
    PushUnrecordedCommands();
    // The folder is made on the way; the menus' current folder stays.
    const int autoplay = CMainControlSavegames::kAutoplayFolder;
    m_Savegames.MakeSavegameFolderOf(autoplay);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char name[32];
    std::strftime(name, sizeof name, "%y%m%d-%H%M", &local);
    const std::string path = std::string(CMainControlSavegames::FolderName(autoplay)) + "/" + name;
    if (handles->Recording().StartRecording(path, kReplayFlushMode, SessionRecordHeader()))
        Logger().Info("Aufnahme nach %s\n", path.c_str());
    else
        Logger().Warning("Aufnahme \"%s\" kann nicht angelegt werden.\n", path.c_str());
}

bool CMainControl::SaveGame(bool checksumDump)
{
    const std::string name = WideToMultiByteNew(m_Savegames.GetSavegameName());
    const std::string path = m_Savegames.GetSavegamePath(checksumDump);
    m_Savegames.SetSavegameName(u"");
    if (!m_GameEngine) {
        Logger().Warning("Spielstand \"%s\": kein laufendes Spiel.\n", path.c_str());
        return false;
    }
    // The game stands still from the save command until the save has ended, written or not.
    struct ResumeAfterSave {
        CGameEngine& game;
        ~ResumeAfterSave() { game.SetSaveHalt(false); }
    } resume{*m_GameEngine};
    if (!IsBareFileName(name)) {
        Logger().Warning("Spielstand \"%s\" hat keinen g\xFCltigen Namen, nicht gespeichert.\n", name.c_str());
        return false;
    }
    CCompressedFile file;
    if (!MakeSavegameFolder(m_Savegames.GetSavegameFolder()) ||
        !file.Open(path, CCompressedFile::MODE_COMPRESS | CFile::modeCreate | CFile::modeWrite)) {
        Logger().Warning("Spielstand \"%s\" kann nicht angelegt werden.\n", path.c_str());
        return false;
    }
    CTextArchive archive;
    archive.Attach(&file, false, checksumDump);
    archive.WriteInBlocks();
    if (checksumDump) {
        if (CHandleManager* manager = m_GameEngine->GetHandleManager())
            manager->SerializeHandleSet(archive, CGameSavegame::BuildCounter());
    } else {
        Serialize(archive);
    }
    if (archive.HasWriteFailed()) {
        file.Abort();
        Logger().Warning("Spielstand \"%s\" konnte nicht geschrieben werden, der alte bleibt.\n", path.c_str());
        return false;
    }
    if (!file.Close()) {
        Logger().Warning("Spielstand \"%s\" konnte nicht geschrieben werden, der alte bleibt.\n", path.c_str());
        return false;
    }
    Logger().Info("Spielstand \"%s\" geschrieben\n", path.c_str());
    if (m_pMenuManager)
        m_pMenuManager->CloseDialog(kSavingDialog, false);
    // The time spent writing is not played as game time; a dump stops the game for the
    // developers to compare.
    m_GameEngine->ResetTimeCounter();
    if (checksumDump)
        m_GameEngine->PauseGame();
    return true;
}

void CMainControl::SendSaveCommand(bool checksumDump)
{
    if (checksumDump) {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        char name[64];
        std::snprintf(name, sizeof name, "checksumerror_%04d_%02d_%02d_%02d%02d", local.tm_year + 1900,
                      local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min);
        m_Savegames.SetSavegameName(MultiByteToWideNew(name));
    }
    if (m_GameEngine)
        m_GameEngine->SetMenuState(MENUSTATE_NONE);
    const std::u16string name = m_Savegames.GetSavegameName();
    MessageBlock command = MakeMessage(checksumDump ? kCommandChecksumDump : kCommandSaveGame,
                                       {static_cast<int32_t>(name.size())});
    for (char16_t c : name)
        command.push_back(static_cast<int32_t>(c));
    command[1] = static_cast<int32_t>(command.size() - 2);
    if (m_pNetCom)
        m_pNetCom->PostCommand(command.data());
}

bool CMainControl::LoadSelectedSavegame()
{
    m_bPlaybackActive = false;
    const std::string name = WideToMultiByteNew(m_Savegames.GetSavegameName());
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%03X", static_cast<unsigned>(m_Savegames.GetProfileId()));
    if (!IsBareFileName(name)) {
        Logger().Warning("Spielstand \"%s\" hat keinen g\xFCltigen Namen.\n", name.c_str());
        return false;
    }
    return LoadGame(m_Savegames.GetSavegameFolder() + "/" + name + suffix);
}

bool CMainControl::LoadGame(const std::string& path)
{
    if (m_pDesktop)
        m_pDesktop->StopMenuMusic();
    const uint32_t start = CClock::GetTickCount();
    CCompressedFile file;
    if (!file.Open(path, 0)) {
        Logger().Warning("Spielstand \"%s\" kann nicht ge\xF6" "ffnet werden.\n", path.c_str());
        return false;
    }
    CTextArchive archive;
    // The whole file is parsed before anything of the running game changes.
    const bool parsed = archive.Attach(&file, true);
    if (!parsed || archive.HasLoadFailed() || file.Failed()) {
        Logger().Warning("Spielstand \"%s\" ist besch\xE4" "digt und wird nicht geladen.\n", path.c_str());
        return false;
    }
    Logger().Info("Ladezeit: %d ms\n", static_cast<int>(CClock::GetTickCount() - start));
    archive.BeginProgress(this);
    const bool loaded = Serialize(archive);
    std::unique_ptr<CGameEngine> game = std::move(m_LoadingGame);
    file.Close();
    EndLoadingScreen();
    m_Savegames.SetSavegameName(u"");
    if (!loaded || !game || archive.HasLoadFailed()) {
        m_LoadingAccounting.reset();
        // The game built from it goes; the running game was never touched.
        Logger().Warning("Spielstand \"%s\" konnte nicht vollst\xE4ndig geladen werden.\n", path.c_str());
        return false;
    }
    Logger().Info("Gesamt Ladezeit: %d ms\n", static_cast<int>(CClock::GetTickCount() - start));
    InstallLoadedGame(std::move(game));
    return true;
}

void CMainControl::InstallLoadedGame(std::unique_ptr<CGameEngine> game)
{
    EndGame();
    m_GameEngine = std::move(game);
    ConnectLoadedGame();
    DefineRenderStates();
    m_DescriptorGameType = m_GameEngine->GetGameType();
    if (m_LoadingAccounting)
        m_Accounting = *m_LoadingAccounting;
    m_LoadingAccounting.reset();
    m_GameEngine->GetHandleManager()->GetEconomy().SetAccounting(&m_Accounting);
    m_GameEngine->StartTriggerEngines();
    m_GameLogClock.SetGame(m_GameEngine.get());
    Logger().SetClockSource(&m_GameLogClock);
    // A saved network game keeps its players' names: every machine loads the same.
    if (g_pSettings && !m_bLoadingNetworkSavegame)
        if (CPlayer* player = m_GameEngine->GetAktPlayer())
            player->SetName(LocalPlayerName(player->GetName()));
    // The player takes the loaded game over with the same controls a new game gives.
    OpenGameControls();
    m_GameEngine->StartLevel(true, false);
    m_GameEngine->GetHandleManager()->Guids().UpdateHeadHunterButtons();
    m_bGameActive = true;
    m_StateFlags |= MCSTATE_GAME;
    m_ScreenCover.ResetScreenFade();
    StartGameSound(*m_GameEngine);
}

bool CMainControl::Serialize(CTextArchive& a)
{
    SavegameRoot root{m_curLevelfile, m_CurLevel, m_EnableFog != 0};
    if (!a.IsLoading()) {
        if (!m_GameEngine)
            return false;
        CGameSavegame::WriteRoot(a, root, *m_GameEngine, [this](CTextArchive& archive) {
            archive.MemberObject("m_Campaign", m_Campaign, 0);
            archive.MemberObject("m_Accounting", m_Accounting, 0);
        });
        DefineRenderStates();
        return true;
    }
    // The accounts too are read aside and taken over only with the game.
    m_LoadingAccounting = std::make_unique<CAccounting>();
    // Loading: into a root of its own and a game built aside, so that a savegame that turns out
    // damaged leaves this control and the running game as they were.
    // The campaign's position too comes back only with the game.
    const int campaignBefore = m_Campaign.GetCurCampaignID();
    const int levelBefore = m_Campaign.GetCurLevelID();
    std::unique_ptr<CGameEngine> game = CGameSavegame::ReadRoot(
        a, root,
        [this](CTextArchive& archive) {
            archive.MemberObject("m_Campaign", m_Campaign, 0);
            archive.MemberObject("m_Accounting", *m_LoadingAccounting, 0);
        },
        [this](const SavegameRoot& r) { LoadLevelLoadingScreen(r.levelFile, m_pNetCom && m_pNetCom->IsNetworkGame()); },
        [](CGameEngine& g) { PrepareGameDrawing(g); });
    if (!game) {
        m_Campaign.SelectCampaign(campaignBefore);
        m_Campaign.SetCurLevel(levelBefore);
        Logger().SetClockSource(nullptr);
        return false;
    }
    m_curLevelfile = root.levelFile;
    m_CurLevel = root.level;
    m_EnableFog = root.enableFog ? 1 : 0;
    m_LoadingGame = std::move(game);
    return true;
}

void CMainControl::SaveGameFromCommand(const int32_t* block)
{
    const int32_t count = block[1];
    const int32_t length = count >= 1 ? block[2] : -1;
    if (length < 0 || length > count - 1 || static_cast<size_t>(length) >= CMainControlSavegames::kNameSize) {
        Logger().Warning("Speicherbefehl ohne g\xFCltigen Namen.\n");
        return;
    }
    std::u16string name;
    for (int32_t i = 0; i < length; ++i)
        name.push_back(static_cast<char16_t>(block[3 + i]));
    m_Savegames.SetSavegameName(name);
    const std::string path = m_Savegames.GetSavegamePath(false);
    if (SaveGame(false))
        Logger().Info("Spielstand %s geschrieben\n", path.c_str());
}

// ---- messages ----

void CMainControl::OnLoadSavegame(const int32_t*)
{
    // The running game ends only when the savegame has loaded. A load that fails says so on
    // screen (the log names why); without a running game the box leads back to the start page.
    if (LoadSelectedSavegame())
        return;
    MessageBlock backToStart = MakeMessage(MCMSG_OPEN_DIALOG);
    AppendTextParam(backToStart, "start");
    // Over a running game the load page held the game's menu state: the box's OK gives it
    // back, or the in-game menu would never open again.
    const MessageBlock backToGame = MakeMessage(MCMSG_LEAVE_MENU_STATE);
    m_Menus.OpenMessageBox(TextManager().GetText(kTextSavegameNotLoaded), m_GameEngine ? backToGame.data() : backToStart.data(),
                   nullptr);
}

void CMainControl::OnSaveGame(const int32_t*)
{
    SaveGame(false);
}

// A save or dump command of a network turn has halted the game on every machine; each writes
// its file under the name the command gave.
void CMainControl::OnGameAppMessage(int32_t id, const std::string& name)
{
    if (id == MCMSG_OPEN_DIALOG_NOW) {
        m_Menus.QueueDialogMessage(MCMSG_OPEN_DIALOG_NOW, kSavingDialog);
        return;
    }
    if (id != MCMSG_SAVE_GAME && id != MCMSG_CHECKSUM_DUMP)
        return;
    m_Savegames.SetSavegameName(MultiByteToWideNew(name));
    QueueMessage(MessageBlock{id, 0});
}

void CMainControl::OnChecksumDump(const int32_t*)
{
    if (SaveGame(true))
        m_Network.OnDesyncDumpWritten();
}

void CMainControl::OnSendSaveCommand(const int32_t*)
{
    SendSaveCommand(false);
}
