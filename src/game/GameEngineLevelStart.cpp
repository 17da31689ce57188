// CGameEngine: opening a level, the players from the lobby, model preloading and the start of
// the level.
#include "game/GameEngine.h"

#include "core/DataLines.h"
#include "core/EngineFile.h"
#include "core/Logger.h"
#include "ai/KIControl.h"
#include "engine/models/ModelService.h"
#include "game/LevelServices.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/LevelFileName.h"
#include "objects/MessageBlock.h"
#include "objects/MessageIds.h"
#include "script/TriggerEngine.h"

#include <chrono>
#include <cstring>

namespace {

// A line counts only if it starts with this key; the value is whatever stands between its first
// and last quote.
constexpr const char* kProjectFileKey = "PROJECT_FILE";
// Text-table entries of the computer player's name and of the colour names.
constexpr int32_t kTextComputerName = 15195;
// Base id of the colour names: the lobby colour is added to it, so colour 3 reads entry 15153.
constexpr int32_t kTextColorNames = 15150;
// Object types whose models are loaded before the level starts.
constexpr GUID kPreloadedGuids[] = {1500, 2500, 3500, 1005, 2005, 3005, 1000, 2000, 3000, 1080, 2080, 3080};
// A model's variant lies in the same folder under this prefix: a/tower.x has a/lod_tower.x.
constexpr const char* kLodPrefix = "lod_";
// Together with kLastGameType the range -2..2 that StartLevel accepts without a warning.
constexpr int32_t kFirstGameType = -2;
constexpr const char* kModuleDatabase = "data/KIModules/kvt.db";
// First parameter of the multiplayer module's block.
constexpr int32_t kMultiplayerModuleParams = 3;
constexpr int32_t kLastGameType = 2;

std::u16string Compose(const std::u16string& name, const std::u16string& color)
{
    return name + u" (" + color + u")";
}

// Uses the steady clock, so a change of the system time during loading cannot distort the load
// profile.
float MillisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

// Only opens the level. The caller then drives LoadNextWldSection step by step, which lets a
// loading screen show progress, while LoadLevel runs the same steps in one call. The name is
// stored first because StartLevelScript later derives the script's file name from it.
bool CGameEngineLevel::StartLoadingLevel(const std::string& levelFile, bool screenSaver)
{
    Logger().Info("Loading Level %s\n", levelFile.c_str());
    m_LevelName = levelFile;
    return OpenLevel(levelFile, screenSaver);
}

// Fills the project catalogue from the level file, then opens the .wld of the same base name. A
// missing level file returns before FailLevel is reached, so callers must test the return value.
bool CGameEngineLevel::OpenLevel(const std::string& levelFile, bool screenSaver)
{
    // Clears the refusal of an earlier level; otherwise LoadNextWldSection would report the end at
    // once.
    m_LevelFailed = false;
    CDataLines lines("");
    if (!CDataLines::FromFile(levelFile, lines)) {
        Logger().Error("Leveldatei %s nicht gefunden\n", levelFile.c_str());
        return false;
    }
    std::string line;
    while (lines.Next(line)) {
        if (line.compare(0, std::strlen(kProjectFileKey), kProjectFileKey) != 0)
            continue;
        // First and last quote bound the name: in PROJECT_FILE "ab" they stand at 13 and 16, which
        // gives 2 characters from 14. With no quote, or a single one where both searches meet, the
        // name is empty.
        const size_t open = line.find('"');
        const size_t close = line.rfind('"');
        const std::string project = open != std::string::npos && close > open
                                        ? line.substr(open + 1, close - open - 1)
                                        : std::string();
        // The name is checked before Load sees it. A refused or unreadable project file only
        // warns, and the .wld is opened all the same.
        if (!IsSafeLevelFileName(project))
            Logger().Warning("%s: PROJECT_FILE \"%s\" liegt au\xdf" "erhalb von data, abgewiesen\n", levelFile.c_str(),
                             project.c_str());
        else if (!m_ProjectCatalog.Load(project))
            Logger().Warning("%s: Projektdatei %s nicht gefunden\n", levelFile.c_str(), project.c_str());
        // Only the first PROJECT_FILE line counts, even when its file was refused.
        break;
    }
    const std::string wld = ReplaceExtension(levelFile, ".wld");
    if (!OpenWldFile(wld, screenSaver)) {
        FailLevel("die .wld-Datei fehlt");
        return false;
    }
    return true;
}

bool CGameEngineLevel::LoadLevel(const std::string& levelFile)
{
    Logger().Info("Loading Level %s\n", levelFile.c_str());
    m_LevelName = levelFile;
    if (!OpenLevel(levelFile, Game().IsScreenSaverActive()))
        return false;
    // The loop ends on -1, which stands for the end of the file as well as for a refused level, so
    // m_LevelFailed has to decide the result below.
    while (LoadNextWldSection(true) >= 0) {
    }
    return !m_LevelFailed;
}

// Finds the player by the slot SetupPlayers stored. Since -1 is itself a valid network id, it may
// be passed in, but as a result it means that no player has the slot.
int32_t CGameEngineLevel::GetPlayerIndexByNetId(int32_t netId) const
{
    for (int32_t i = 0; i < MAX_PLAYERS; ++i)
        if (Game().m_Player[static_cast<size_t>(i)].GetNetSlot() == netId)
            return i;
    return -1;
}

// Deals the lobby's records out to the level's active players: records in order of network id,
// players in order of index. All players are reset first, and start resources and team diplomacy
// follow once everyone is assigned.
void CGameEngineLevel::SetupPlayers(bool force)
{
    // Game types of -1 and below keep the players they have unless the caller forces the set-up.
    if (Game().GetGameType() <= -1 && !force)
        return;
    int32_t active = 0;
    for (int32_t i = 0; i < MAX_PLAYERS; ++i)
        active += Game().m_Player[static_cast<size_t>(i)].IsPlayerActive() ? 1 : 0;
    // Limits the renaming below to the slots that can get a player. Network ids start at -1, so
    // the last one is n - 2: with 3 active players and 5 records n is 3 and ids -1, 0 and 1
    // qualify.
    const int32_t n = std::min<int32_t>(active, static_cast<int32_t>(m_LobbyRecords.size()));
    // Without the text table the lobby's names stay as they are.
    const std::u16string computerName = Game().GetFrontEnd() ? Game().GetFrontEnd()->GetText(kTextComputerName) : std::u16string();
    if (!computerName.empty())
        for (SLobbyRecord& record : m_LobbyRecords)
            if (record.m_NetId >= -1 && record.m_NetId <= n - 2 && record.m_Kind >= LOBBY_KIND_COMPUTER_FIRST &&
                record.m_Kind <= LOBBY_KIND_COMPUTER_LAST)
                record.m_Name = Compose(computerName, Game().GetFrontEnd()->GetText(kTextColorNames + record.m_Color));
    bool assigned[MAX_PLAYERS] = {};
    // Players that get no lobby record below stay in this state, without a type and not playing.
    for (int32_t i = 0; i < MAX_PLAYERS; ++i) {
        Game().m_Player[static_cast<size_t>(i)].SetType(PLAYER_TYPE_NONE);
        Game().m_Player[static_cast<size_t>(i)].SetGameEndStatus(GAMEEND_NOT_PLAYING);
    }
    int32_t next = 0;
    // Going by network id makes the assignment independent of the order of the lobby list. Ids
    // without a record are skipped and use up no player; of two records with the same id the first
    // wins.
    for (int32_t netId = -1; netId < MAX_PLAYERS - 1; ++netId) {
        const SLobbyRecord* record = nullptr;
        for (const SLobbyRecord& r : m_LobbyRecords)
            if (r.m_NetId == netId) {
                record = &r;
                break;
            }
        if (!record)
            continue;
        // The next active record not given to another slot; a lobby larger than the level's
        // players ends the assignment instead of handing a record out twice.
        int32_t index = -1;
        // Searches from the player after the last one assigned and wraps around. With players 0, 2
        // and 5 active, the first three records get 0, 2 and 5.
        for (int32_t step = 0; step < MAX_PLAYERS && index < 0; ++step) {
            const int32_t candidate = (next + step) % MAX_PLAYERS;
            if (Game().m_Player[static_cast<size_t>(candidate)].IsPlayerActive() && !assigned[candidate])
                index = candidate;
        }
        if (index < 0) {
            Logger().Error("error! count stimmt nicht mit players \xfc" "berein!\n");
            break;
        }
        assigned[index] = true;
        next = (index + 1) % MAX_PLAYERS;
        CPlayer& player = Game().m_Player[static_cast<size_t>(index)];
        // From here on GetPlayerIndexByNetId finds this player.
        player.SetNetSlot(record->m_NetId);
        player.SetNationID(record->m_Nation);
        // An empty slot still takes up a player and passes on nation, colour and team, so the
        // players of later slots do not move up. A kind that matches none of the branches keeps
        // the type set by the reset.
        if (record->m_Kind == LOBBY_KIND_EMPTY) {
            player.SetType(PLAYER_TYPE_NONE);
            player.SetGameEndStatus(GAMEEND_NOT_PLAYING);
        } else if (record->m_Kind >= LOBBY_KIND_COMPUTER_FIRST && record->m_Kind <= LOBBY_KIND_COMPUTER_LAST) {
            player.SetType(PLAYER_TYPE_COMPUTER);
            player.SetGameEndStatus(GAMEEND_PLAYING);
        } else if (record->m_Kind == LOBBY_KIND_HUMAN) {
            player.SetType(PLAYER_TYPE_HUMAN);
            player.SetGameEndStatus(GAMEEND_PLAYING);
        }
        player.SetColor(record->m_Color);
        player.SetTeam(record->m_Team);
        player.SetHandicap(record->m_Handicap);
        player.SetName(record->m_Name);
        // Reads the values back from the player, so it has to come after the setters above.
        if (m_LevelServices)
            m_LevelServices->SetAccountPlayer(index, player.GetName(), player.GetColor(), player.GetNationID(),
                                              player.GetTeam());
    }
    // The diplomacy compares the teams set in the loop, so it cannot run before the last player is
    // assigned.
    Game().ApplyStartResources();
    ApplyTeamDiplomacy();
}

// Each pass sets only the direction from a to b; two active team mates get both directions because
// each takes a turn as a. Nothing is taken back: relations between different teams stay as they
// were.
void CGameEngineLevel::ApplyTeamDiplomacy()
{
    // Team mates are friends, never enemies, and see what the other sees; the partner need not
    // be active.
    for (int32_t a = 0; a < MAX_PLAYERS; ++a) {
        const CPlayer& pa = Game().m_Player[static_cast<size_t>(a)];
        if (!pa.IsPlayerActive())
            continue;
        for (int32_t b = 0; b < MAX_PLAYERS; ++b) {
            if (b == a || Game().m_Player[static_cast<size_t>(b)].GetTeam() != pa.GetTeam())
                continue;
            Game().GetHandleManager()->GetFog().SetFriend(a, b, true);
            Game().GetHandleManager()->GetFog().SetEnemy(a, b, false);
            Game().GetHandleManager()->GetFog().SetSharedView(a, b, true);
        }
    }
}

const ProjectObjectEntry* CGameEngineLevel::FindObjectType(GUID guid) const
{
    return m_ProjectCatalog.GetObjectEntry(guid);
}

IModelService& CGameEngineLevel::GetModels() const
{
    return m_pModels ? *m_pModels : ProgramModels();
}

// Loads an instance and, beside it, the model's lod_ variant. Until StartLevel sets
// m_LevelStarted, every load is logged whatever the flag says and all animations are read at once;
// afterwards neither happens unasked.
CModelInstanceRef CGameEngineLevel::LoadModel(const std::string& file, bool log)
{
    if (file.empty() || !GetModels().HasModels())
        return CModelInstanceRef();
    const bool logging = log || !m_LevelStarted;
    if (logging)
        Logger().Info("try to load %s\n", file.c_str());
    const auto start = std::chrono::steady_clock::now();
    CModelInstanceRef object = GetModels().CreateObject(file, m_ModelMipShift, m_ModelTextureLevels);
    // Added before the result is tested, so failed attempts count too. A variant adds its own time
    // in its nested call, outside this measurement.
    m_LoadProfile.m_ModelTime += MillisecondsSince(start);
    if (!object)
        return CModelInstanceRef();
    if (!m_LevelStarted) {
        const auto animations = std::chrono::steady_clock::now();
        object->LoadAllAnimations();
        m_LoadProfile.m_AnimationTime += MillisecondsSince(animations);
    }
    LoadLodVariant(file);
    return object;
}

// Calls LoadModel again for the variant, which leads back here with a name that already has the
// prefix. The test for the prefix ends this recursion after one step.
void CGameEngineLevel::LoadLodVariant(const std::string& file)
{
    // Accepts both kinds of slash. The folder keeps its separator, so the parts can simply be
    // joined; a name without a folder gives an empty one.
    const size_t slash = file.find_last_of("/\\");
    const std::string folder = slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
    if (name.compare(0, std::strlen(kLodPrefix), kLodPrefix) == 0)
        return;
    const std::string lod = folder + kLodPrefix + name;
    // Most callers cannot know whether a variant exists, so a missing one is passed over without a
    // load attempt or a log line.
    if (!FileExists(lod))
        return;
    // Only the model stays, in the manager's cache; the instance goes with the ref.
    (void)LoadModel(lod, false);
}

// Unlike LoadModel this returns a plain pointer to a shared instance and loads neither animations
// nor the lod_ variant.
IModelInstance* CGameEngineLevel::LoadSharedModel(const std::string& file, bool log)
{
    if (file.empty() || !GetModels().HasModels())
        return nullptr;
    if (log || !m_LevelStarted)
        Logger().Info("try to load %s\n", file.c_str());
    const auto start = std::chrono::steady_clock::now();
    IModelInstance* object = GetModels().GetSharedObject(file, m_ModelMipShift, m_ModelTextureLevels);
    m_LoadProfile.m_ModelTime += MillisecondsSince(start);
    return object;
}

// The instances are dropped at once; what counts is that the models stay in the service's cache.
// Needs the catalogue that OpenLevel fills, and types it does not list are skipped.
void CGameEngineLevel::PreloadModels()
{
    for (GUID guid : kPreloadedGuids)
        if (const ProjectObjectEntry* entry = m_ProjectCatalog.GetObjectEntry(guid)) {
            (void)LoadModel(entry->m_FileName, true);
        }
}

namespace {
// The level's camera block names the view a game starts with.
constexpr const char* kStartCamera = "start";
}  // namespace

void CGameEngineLevel::StartLevel(bool fromSavegame, bool noAI)
{
    // Set before anything else because LoadModel reads it: models loaded from here on no longer
    // get all their animations in advance.
    m_LevelStarted = true;
    // Time starts now: the loading time is not played as game time.
    Game().InitTimeCounters();
    Game().PrepareWorldDrawing();
    // The game may run without a camera, and a level without a camera of that name leaves the view
    // unchanged.
    if (Game().GetCamera()) {
        const auto start = m_Cameras.find(kStartCamera);
        if (start != m_Cameras.end()) {
            Game().GetCamera()->SetView(start->second.m_From, start->second.m_At);
        }
    }
    // A savegame does not run the level script or start the AI modules again; only the AI's pause
    // state is set.
    if (!fromSavegame) {
        Game().GetHandleManager()->InitPlayerFactors();
        StartLevelScript();
        StartKI(noAI);
    } else {
        Game().GetKIEngine()->Pause(KI_STATE_HALTED);
        Game().GetKIEngine()->Pause(m_KIStartState);
    }
    // The list's number, 0 or 1, travels with the message. Objects that no longer exist yield null
    // and are passed over.
    for (int32_t list = 0; list < 2; ++list)
        for (HID hid : m_WallStartLists[list])
            if (CHandle* handle = Game().GetHandleManager()->GetHandle(hid, false))
                handle->SendMessage(CMessageBlock(PMSG_PATTERNWALKING_PLACE_ON_WALL, {list}));
    ReadCastleTemplates();
    Game().GetHandleManager()->FogDisplay().UpdateFogDisplay(true);
    // The slot list was rebuilt while the objects came in, before the HUD was there to show it.
    Game().GetHandleManager()->Guids().ShowEliteSlots();
    // Only a warning: by now the level has been started.
    if (!fromSavegame && (Game().GetGameType() < kFirstGameType || Game().GetGameType() > kLastGameType))
        Logger().Warning("unknown gametype %d\n", Game().GetGameType());
}

// Runs the .ini file beside the level: maps/a.lvl gives maps/a.ini. The comparison is
// case-sensitive, so a name ending in .LVL starts no script. The length is tested first because
// the subtraction would wrap around for a shorter name.
void CGameEngineLevel::StartLevelScript()
{
    constexpr std::string_view kLevelExtension = ".lvl";
    if (m_LevelName.size() < kLevelExtension.size() ||
        m_LevelName.compare(m_LevelName.size() - kLevelExtension.size(), kLevelExtension.size(), kLevelExtension) != 0)
        return;
    const std::string script = m_LevelName.substr(0, m_LevelName.size() - kLevelExtension.size()) + ".ini";
    Logger().Info("Versuche, LevelScript %s zu starten...\n", script.c_str());
    if (m_LevelServices)
        m_LevelServices->ExecuteScript(script);
}

// False without a network object and in a local game; only a network game that is no longer
// connected counts as lost.
bool CGameEngineLevel::IsNetworkConnectionLost() const
{
    return Game().GetNetwork() && Game().GetNetwork()->IsNetworkGame() && !Game().GetNetwork()->IsConnected();
}

// Every player passed in gets an engine, humans included, but modules run for computer players
// only. The single-player module runs to its end first; a multiplayer game then starts its own
// module on top.
void CGameEngineLevel::StartComputerModules(int32_t index, bool multiplayer)
{
    const CPlayer& player = Game().m_Player[static_cast<size_t>(index)];
    Game().GetKIEngine()->CreateEngine(index);
    if (player.GetType() != PLAYER_TYPE_COMPUTER)
        return;
    Game().GetKIEngine()->RunModuleToEnd(index, KI_MODULE_SINGLEPLAYER, {});
    if (!multiplayer) {
        Logger().Info("Starte Singleplayerkimodul f\xfcr Spieler %d\n", index);
        return;
    }
    // The last value falls as the handicap rises: a handicap of 2 passes 3.
    Game().GetKIEngine()->StartModuleWithParams(index, KI_MODULE_MULTIPLAYER,
                                      {kMultiplayerModuleParams, index, player.GetNationID(), 5 - player.GetHandicap()});
    Logger().Info("Starte Multiplayer KI f\xfcr Spieler %d\n", index);
}

// Relies on the player types, so SetupPlayers must have run where the lobby decides them.
void CGameEngineLevel::StartKI(bool noAI)
{
    Game().GetKIEngine()->Pause(KI_STATE_HALTED);
    Game().GetKIEngine()->Pause(m_KIStartState);
    // Leaves after the pause state is set but before any engine is created, so in these cases no
    // player gets one here.
    if (IsNetworkConnectionLost() || noAI)
        return;
    // A missing database is only logged; the engines are created regardless.
    if (!Game().GetKIEngine()->LoadModuleDatabase(kModuleDatabase))
        Logger().Warning("KI-Moduldatenbank %s fehlt\n", kModuleDatabase);
    for (int32_t index = 0; index < MAX_PLAYERS; ++index)
        if (Game().m_Player[static_cast<size_t>(index)].GetType() != PLAYER_TYPE_NONE)
            StartComputerModules(index, Game().GetGameType() > GAMETYPE_SINGLE_LEVEL);
}

// Starts the modules as for a multiplayer game whatever the game type, and leaves the pause state
// alone.
void CGameEngineLevel::RestartMultiplayerKI()
{
    if (!Game().GetKIEngine()->LoadModuleDatabase(kModuleDatabase))
        Logger().Warning("KI-Moduldatenbank %s fehlt\n", kModuleDatabase);
    for (int32_t index = 0; index < MAX_PLAYERS; ++index)
        if (Game().m_Player[static_cast<size_t>(index)].GetType() != PLAYER_TYPE_NONE)
            StartComputerModules(index, true);
    // Walks every slot of every handle list, empty ones skipped, so that no object keeps a
    // selection flag from before the restart.
    for (int32_t list = 0; list < HANDLE_LIST_COUNT; ++list)
        for (int32_t slot = 0; slot < Game().GetHandleManager()->Registry().GetCapacity(list); ++slot)
            if (CHandle* handle = Game().GetHandleManager()->Registry().InSlot(list, slot))
                handle->ClearKISelectionFlags();
}

// The engine is built with the next free id and enters the map only after its file has loaded. A
// failed load discards it and leaves the id for the next attempt.
bool CGameEngineLevel::AddFlowControl(const std::string& file)
{
    auto engine = std::make_unique<CTriggerEngine>(&Game(), Game().m_LastTriggerEngineID);
    if (!engine->LoadTriggerFile(file))
        return false;
    // Scripts wait with the AI when the settings make it wait for its debugger.
    engine->SetKiPaused(m_KIStartState != 0);
    Game().m_TriggerEngineMap[Game().m_LastTriggerEngineID] = std::move(engine);
    // Raised only after the insertion, because the map's key must equal the id the engine was
    // constructed with.
    ++Game().m_LastTriggerEngineID;
    return true;
}

// Asks the trigger engines which object types they need and loads those models, keeping no
// instance. Types missing from the catalogue are skipped.
void CGameEngineLevel::StartTriggerEngines()
{
    std::vector<int32_t> guids;
    for (auto& [id, engine] : Game().GetTriggerEngineMap()) {
        if (!engine)
            continue;
        engine->CollectNeededGuids(guids);
        for (GUID guid : guids)
            if (const ProjectObjectEntry* entry = m_ProjectCatalog.GetObjectEntry(guid)) {
                (void)LoadModel(entry->m_FileName, false);
            }
    }
}
