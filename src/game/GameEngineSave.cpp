// CGameEngine: the savegame root. The members are written and read in one fixed order; a
// member missing from a file keeps its construction value.
#include "ai/KIControl.h"
#include "core/Logger.h"
#include "core/TextArchive.h"
#include "game/GameEngine.h"
#include "game/LevelServices.h"
#include "objects/HandleManager.h"
#include "objects/SavedMembers.h"
#include "objects/SavegameChecks.h"
#include "script/TriggerEngine.h"

#include <algorithm>
#include <cstdio>

namespace {
// The value is 0, the same as the literal flags the two cut scene members pass in Serialize, so
// this constant by itself does not tell a needed member from an optional one. Which members a
// savegame has to hold is settled by the tables below and CheckSavedMembers; a new member needs a
// row there if its absence is to count.
constexpr int kRequired = 0;

// What every savegame of this game holds (the music box and the camera are there only with a
// sound system and a view).
constexpr SavedMember kSavedMembers[] = {
    {"m_GameType", SavedForm::Int},
    {"m_IsLockTeams", SavedForm::Int},
    {"m_IsSaveReplay", SavedForm::Int},
    {"m_IsMapExplored", SavedForm::Int},
    {"m_GameSpeed", SavedForm::Int},
    {"m_TimeLimit", SavedForm::Int},
    {"m_CameraHID", SavedForm::Int},
    {"m_IsEgoShooterCam", SavedForm::Int},
    {"m_BackupFrom", SavedForm::Element},
    {"m_BackupAt", SavedForm::Element},
    {"m_IsShowKISelection", SavedForm::Int},
    {"m_MaxLivingSpace", SavedForm::Int},
    {"m_DifficultyLevel", SavedForm::Int},
    {"m_LastTriggerEngineID", SavedForm::Int},
    {"m_CountDown", SavedForm::Int},
    {"m_IsScreenSaverActive", SavedForm::Int},
    {"m_ScreenSaverTimeOut", SavedForm::Int},
    {"m_IsGameSpeedControl", SavedForm::Int},
    {"m_GameSpeedControl", SavedForm::Int},
    {"m_IsNewCamera", SavedForm::Int},
    {"m_IsUpdateTerrain", SavedForm::Int},
    {"m_IsRenderPath", SavedForm::Int},
    {"m_Player", SavedForm::Element},
    {"m_AktPlayer", SavedForm::Int},
    {"m_LastMouseX", SavedForm::Int},
    {"m_LastMouseY", SavedForm::Int},
    {"m_RandomIndex", SavedForm::Int},
    {"m_FromSpeed", SavedForm::Element},
    {"m_AtSpeed", SavedForm::Element},
    {"m_RollSpeed", SavedForm::Float},
    {"m_CameraTime", SavedForm::Int},
    {"m_UnitNames", SavedForm::Element},
    {"m_SpeakingTextEvents", SavedForm::Element},
    {"m_CurSpeakingTextGuid", SavedForm::Int},
    {"m_CurSpeakingTextCounter", SavedForm::Int},
    {"m_CurSpeakingTextPosition", SavedForm::Int},
    {"m_IsTextSpeaking", SavedForm::Int},
    {"m_ShowArrow", SavedForm::Int},
    {"m_ArrowPosition", SavedForm::Element},
    {"m_ArrowRotation", SavedForm::Float},
    {"m_ArrowFaktor", SavedForm::Float},
    {"m_ShowInfoTimer", SavedForm::Element},
    {"m_ShowInfoTextID", SavedForm::Element},
    {"m_MainQuest", SavedForm::Element},
    {"m_SubQuest", SavedForm::Element},
    {"m_TaskMap", SavedForm::Element},
    {"m_TriggerEngineMap", SavedForm::Element},
    {"m_CountDownTriggerEngineID", SavedForm::Int},
    {"m_KIEngine", SavedForm::Element},
    {"m_HandleManager", SavedForm::Element},
    {"m_CamRotCounter", SavedForm::Int},
    {"m_CamRotWinkelSpeed", SavedForm::Float},
    {"m_LastWeatherType", SavedForm::Int},
    {"m_Light", SavedForm::Element},
    {"m_Terrain.Light", SavedForm::Element},
    {"m_CheckEndGameStatusCounter", SavedForm::Int},
    {"m_FlagOwner", SavedForm::Int},
    {"m_InfoHistory", SavedForm::Element},
    {"m_IsCinemascopeAutosave", SavedForm::Int},
    {"m_TimeElapsed", SavedForm::Int},
    {"m_CheckSumEnabled", SavedForm::Int},
    {"m_CheckSumTime", SavedForm::Int},
    {"m_IsIslandMap", SavedForm::Int},
    {"m_NextAt", SavedForm::Element},
    {"m_NextFrom", SavedForm::Element},
    {"m_NextFOV", SavedForm::Float},
    {"m_IsNextCamSet", SavedForm::Int},
    {"m_GlobalAmbientList", SavedForm::Element},
};

// What the builds since the oldest stored savegames add; those savegames hold none of it. The
// info frames stay optional: savegames written before they were saved load without frames.
constexpr SavedMember kLaterMembers[] = {
    {"m_CameraMoveList", SavedForm::Element},
    {"m_CountDownList", SavedForm::Element},
};

// The oldest stored savegames count no living space in a player's record; the later ones do.
constexpr SavedMember kLaterPlayerMembers[] = {
    {"m_LivingSpace", SavedForm::Element},
};

// A map of n entries holds a key and a value for each besides its size.
bool IsLoadedMapSize(CTextArchive& archive, const char* name, int32_t count)
{
    // The current node is the section the caller has just opened, so this has to run between
    // BeginSection and EndSection.
    const CTextArchiveNode* element = archive.GetCurrent();
    const int32_t children = element ? element->GetChildCount() : 0;
    // One child is the "mapsize" itself and two belong to an entry. Seven children allow (7 - 1) /
    // 2 = 3 entries; six allow 2, so a size of 3 is refused there. With no children the division
    // gives 0, and an empty map still passes. The bound keeps a damaged size from driving the
    // loading loop.
    if (count >= 0 && count <= (children - 1) / 2)
        return true;
    // The text is Latin-1: \xE4 is one byte, and the "g" behind it ends the escape. A letter from
    // a to f there would be read as part of the number.
    Logger().Warning("CGameEngine: %s nennt %d Eintr\xE4ge, gespeichert sind weniger.\n", name, count);
    // The failure is noted in the archive, while the caller goes on with a count of 0, so the rest
    // of the file is still read in its order.
    archive.SetLoadFailed();
    return false;
}

// Builds the name of a map item, at least four digits wide: 'k' and 7 give "k0007", 'v' and 12345
// give "v12345". The array reference fixes the buffer at 24 characters, which holds the letter and
// the longest int32_t.
void ItemName(char (&out)[24], char letter, int32_t n)
{
    std::snprintf(out, sizeof out, "%c%04d", letter, n);
}
} // namespace

// One quest slot, as the quest arrays in CGameEngine::Serialize store it. The quoted names belong
// to the file format: after a rename, stored savegames would no longer deliver the value.
bool SerializeRecord(CTextArchive& archive, QuestEntry& entry, int flags)
{
    archive.MemberInt("Flag", entry.Flag, flags);
    archive.MemberInt("TextID", entry.TextID, flags);
    return true;
}

// Used for both m_Light and m_Terrain.Light, so a change of these fields alters two sections of
// the savegame.
bool SerializeRecord(CTextArchive& archive, GameLight& light, int flags)
{
    archive.MemberVector3("Pos", light.Pos, flags);
    archive.MemberDword("Color", light.Color, flags);
    archive.MemberInt("Intensity", light.Intensity, flags);
    return true;
}

// Text-keyed map of texts in the archive's map form ("mapsize", "k%04d", "v%04d"); loading
// empties it first.
static void SerializeTextMap(CTextArchive& archive, const char* name, COrderedHashMap<std::string, std::string>& map)
{
    // Without the section the function leaves before the clear, so the map keeps what it held.
    if (!archive.BeginSection(name, kRequired))
        return;
    char key[24];
    char value[24];
    if (!archive.IsLoading()) {
        int32_t count = static_cast<int32_t>(map.size());
        archive.MemberInt("mapsize", count, kRequired);
        // Sorted by key: the hash map's own order depends on the order the entries came in,
        // which a loaded game does not share with the game that was saved.
        std::vector<std::pair<std::string, std::string*>> entries;
        // The list copies the keys but points at the values inside the map, so the map must not
        // change until the writing loop is through.
        for (auto& [k, v] : map)
            entries.emplace_back(k, &v);
        std::sort(entries.begin(), entries.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        // Numbers the items from 0 without gaps; loading counts the same way and stops at the
        // first number it does not find.
        int32_t n = 0;
        for (auto& [k, v] : entries) {
            std::string text = k;
            ItemName(key, 'k', n);
            archive.SerializeString(key, text, kRequired);
            ItemName(value, 'v', n);
            archive.SerializeString(value, *v, kRequired);
            ++n;
        }
    } else {
        // Names of the game that ran before must not mix with the loaded ones.
        map.clear();
        int32_t count = 0;
        archive.MemberInt("mapsize", count, kRequired);
        // A refused size becomes 0: the map ends up empty and the section is still closed properly
        // below.
        if (!IsLoadedMapSize(archive, name, count))
            count = 0;
        for (int32_t n = 0; n < count; ++n) {
            ItemName(key, 'k', n);
            ItemName(value, 'v', n);
            // Both halves must be there before either is read. At the first gap the loop ends, and
            // the entries read up to then stay.
            if (!archive.HasMember(key) || !archive.HasMember(value))
                break;
            std::string k;
            std::string v;
            archive.SerializeString(key, k, kRequired);
            archive.SerializeString(value, v, kRequired);
            // A key that occurs twice keeps the later text.
            map.insert_or_assign(k, v);
        }
    }
    archive.EndSection(name);
}

// Writes and reads the script engines in the same "mapsize", key and value form as the text maps,
// with the engine's id as key and the engine as a nested object. Loading builds new engines, so
// pointers to the former ones are void afterwards.
void CGameEngine::SerializeTriggerEngines(CTextArchive& archive)
{
    const char* name = "m_TriggerEngineMap";
    if (!archive.BeginSection(name, kRequired))
        return;
    char key[24];
    char value[24];
    if (!archive.IsLoading()) {
        int32_t count = static_cast<int32_t>(m_TriggerEngineMap.size());
        archive.MemberInt("mapsize", count, kRequired);
        int32_t n = 0;
        for (auto& [id, engine] : m_TriggerEngineMap) {
            int32_t k = id;
            ItemName(key, 'k', n);
            archive.MemberInt(key, k, kRequired);
            ItemName(value, 'v', n);
            if (engine)
                archive.MemberObject(value, *engine, kRequired);
            ++n;
        }
    } else {
        // Drops the engines of the running game before the size is known, so a refused size leaves
        // no engine at all.
        m_TriggerEngineMap.clear();
        int32_t count = 0;
        archive.MemberInt("mapsize", count, kRequired);
        if (!IsLoadedMapSize(archive, name, count))
            count = 0;
        for (int32_t n = 0; n < count; ++n) {
            ItemName(key, 'k', n);
            ItemName(value, 'v', n);
            if (!archive.HasMember(key) || !archive.HasMember(value))
                break;
            int32_t id = 0;
            archive.MemberInt(key, id, kRequired);
            // The engine has to exist before its members can be read into it, and it is built with
            // the id from the key. The map takes it over once it is filled; if an id comes twice,
            // the later engine replaces the earlier one.
            auto engine = std::make_unique<CTriggerEngine>(this, id);
            archive.MemberObject(value, *engine, kRequired);
            m_TriggerEngineMap.insert_or_assign(id, std::move(engine));
        }
    }
    archive.EndSection(name);
}

// Handles both directions with one list of calls: each archive call writes the member or reads it,
// depending on IsLoading. The steps marked by "loading" are the places where the two differ, such
// as corrections of read values and state that must be refreshed before it is written. Later
// members rely on earlier ones, so the order is part of the logic as well as of the file.
bool CGameEngine::Serialize(CTextArchive& archive)
{
    const bool loading = archive.IsLoading();
    CheckSavedMembers(archive, "CGameEngine", kSavedMembers);
    // A file that holds either m_CameraMoveList or m_CountDownList counts as one of the later
    // builds. It is then checked for both, and the player records for m_LivingSpace; a file with
    // neither skips this whole block.
    if (HoldsAnySavedMember(archive, kLaterMembers)) {
        CheckSavedMembers(archive, "CGameEngine", kLaterMembers);
        if (archive.BeginSection("m_Player", kRequired)) {
            char item[24];
            for (int32_t p = 0; p < MAX_PLAYERS; ++p) {
                // The player sections are opened by their array names, "i0000" for player 0,
                // "i0001" for player 1 and so on. This pass only checks them; the records are read
                // by MemberFixedArray further down.
                std::snprintf(item, sizeof item, "i%04d", p);
                if (archive.BeginSection(item, kRequired)) {
                    CheckSavedMembers(archive, "CPlayer", kLaterPlayerMembers);
                    archive.EndSection(item);
                }
            }
            archive.EndSection("m_Player");
        }
    }
    archive.MemberInt("m_GameType", m_GameType, kRequired);
    archive.MemberBool("m_IsLockTeams", m_IsLockTeams, kRequired);
    archive.MemberBool("m_IsSaveReplay", m_IsSaveReplay, kRequired);
    archive.MemberBool("m_IsMapExplored", m_IsMapExplored, kRequired);
    archive.MemberInt("m_GameSpeed", m_GameSpeed, kRequired);
    // Brings a speed outside the limits to the nearer one, so the game does not go on with a speed
    // its controls cannot set.
    m_GameSpeed = std::clamp(m_GameSpeed, GAME_SPEED_MIN, GAME_SPEED_MAX);
    archive.MemberInt("m_TimeLimit", m_TimeLimit, kRequired);
    archive.MemberInt("m_CameraHID", m_CameraHID, kRequired);
    archive.MemberBool("m_IsEgoShooterCam", m_IsEgoShooterCam, kRequired);
    archive.MemberVector3("m_BackupFrom", m_BackupFrom, kRequired);
    archive.MemberVector3("m_BackupAt", m_BackupAt, kRequired);
    archive.MemberBool("m_IsShowKISelection", m_IsShowKISelection, kRequired);
    archive.MemberInt("m_MaxLivingSpace", m_MaxLivingSpace, kRequired);
    archive.MemberInt("m_DifficultyLevel", m_DifficultyLevel, kRequired);
    archive.MemberInt("m_LastTriggerEngineID", m_LastTriggerEngineID, kRequired);
    archive.MemberInt("m_CountDown", m_CountDown, kRequired);
    archive.MemberBool("m_IsScreenSaverActive", m_IsScreenSaverActive, kRequired);
    archive.MemberInt("m_ScreenSaverTimeOut", m_ScreenSaverTimeOut, kRequired);
    archive.MemberBool("m_IsGameSpeedControl", m_IsGameSpeedControl, kRequired);
    archive.MemberInt("m_GameSpeedControl", m_GameSpeedControl, kRequired);
    archive.MemberBool("m_IsNewCamera", m_IsNewCamera, kRequired);
    archive.MemberBool("m_IsUpdateTerrain", m_IsUpdateTerrain, kRequired);
    archive.MemberBool("m_IsRenderPath", m_IsRenderPath, kRequired);
    archive.MemberFixedArray("m_Player", m_Player.data(), MAX_PLAYERS, kRequired);
    archive.MemberInt("m_AktPlayer", m_AktPlayer, kRequired);
    // The number serves as an index into the players, so anything outside 0 to MAX_PLAYERS - 1
    // falls back to player 0. This has to come before the handle manager is told.
    if (m_AktPlayer < 0 || m_AktPlayer >= MAX_PLAYERS)
        m_AktPlayer = 0;
    // The handle manager learns the local player before its own members are read further down.
    if (archive.IsLoading() && m_HandleManager)
        m_HandleManager->SetLocalPlayer(m_AktPlayer);
    archive.MemberInt("m_LastMouseX", m_LastMouseX, kRequired);
    archive.MemberInt("m_LastMouseY", m_LastMouseY, kRequired);
    archive.MemberInt("m_RandomIndex", m_RandomIndex, kRequired);
    // The index must lie within the random table, from 0 to GAME_RANDOM_TABLE_SIZE - 1; any other
    // value starts again at the front.
    if (m_RandomIndex < 0 || m_RandomIndex >= GAME_RANDOM_TABLE_SIZE)
        m_RandomIndex = 0;
    // Stands before the speeds and the camera time are written, so that what it stores still
    // reaches the file. When loading, those members come from the file instead.
    if (!loading)
        StoreFlightAsStraightMove();
    archive.MemberVector3("m_FromSpeed", m_FromSpeed, kRequired);
    archive.MemberVector3("m_AtSpeed", m_AtSpeed, kRequired);
    archive.MemberFloat("m_RollSpeed", m_RollSpeed, kRequired);
    archive.MemberInt("m_CameraTime", m_CameraTime, kRequired);
    SerializeTextMap(archive, "m_UnitNames", m_UnitNames);
    archive.MemberList("m_CameraMoveList", m_CameraMoveList, kRequired);
    archive.MemberIntList("m_SpeakingTextEvents", m_SpeakingTextEvents, kRequired);
    archive.MemberInt("m_CurSpeakingTextGuid", m_CurSpeakingTextGuid, kRequired);
    archive.MemberInt("m_CurSpeakingTextCounter", m_CurSpeakingTextCounter, kRequired);
    archive.MemberInt("m_CurSpeakingTextPosition", m_CurSpeakingTextPosition, kRequired);
    archive.MemberBool("m_IsTextSpeaking", m_IsTextSpeaking, kRequired);
    archive.MemberBool("m_ShowArrow", m_ShowArrow, kRequired);
    archive.MemberVector3("m_ArrowPosition", m_ArrowPosition, kRequired);
    archive.MemberFloat("m_ArrowRotation", m_ArrowRotation, kRequired);
    archive.MemberFloat("m_ArrowFaktor", m_ArrowFaktor, kRequired);
    archive.MemberIntArray("m_ShowInfoTimer", m_ShowInfoTimer, 4, kRequired);
    archive.MemberIntArray("m_ShowInfoTextID", m_ShowInfoTextID, 4, kRequired);
    // The 10 here and in the next line is CGameEngineQuests::QUEST_COUNT. If that count grows,
    // these must follow, or the added slots are left out of the savegame.
    archive.MemberFixedArray("m_MainQuest", m_MainQuest, 10, kRequired);
    archive.MemberFixedArray("m_SubQuest", m_SubQuest, 10, kRequired);
    archive.MemberIntBoolMap("m_TaskMap", m_TaskMap, kRequired);
    SerializeTriggerEngines(archive);
    archive.MemberInt("m_CountDownTriggerEngineID", m_CountDownTriggerEngineID, kRequired);
    // The KI engine and the handle manager are dereferenced without a test, so both must have been
    // created before this function is called. Camera, music box and level services may be missing.
    archive.MemberObject("m_KIEngine", *m_KIEngine, kRequired);
    archive.Member("m_HandleManager", *m_HandleManager, kRequired);
    // The object the camera was placed on may be gone since; a HID no object can carry is noise.
    if (loading && !IsNoHID(m_CameraHID) && !IsPossibleHID(*m_HandleManager, m_CameraHID)) {
        // This waits until the handle manager is read, since that is what decides which HIDs are
        // possible. HID_NONE itself is a valid value and passes untouched.
        RefuseReference(HID_NONE, "m_CameraHID", m_CameraHID);
        m_CameraHID = HID_NONE;
    }
    archive.MemberInt("m_CamRotCounter", m_CamRotCounter, kRequired);
    archive.MemberFloat("m_CamRotWinkelSpeed", m_CamRotWinkelSpeed, kRequired);
    archive.MemberInt("m_LastWeatherType", m_LastWeatherType, kRequired);
    archive.Member("m_Light", m_Light, kRequired);
    // Refreshes m_TerrainLight before it is written, as SetLight and RestoreLight do before they
    // rely on it. When loading, the file supplies it.
    if (!loading)
        StoreTerrainLight();
    archive.Member("m_Terrain.Light", m_TerrainLight, kRequired);
    archive.MemberInt("m_CheckEndGameStatusCounter", m_CheckEndGameStatusCounter, kRequired);
    archive.MemberList("m_CountDownList", m_CountDownList, kRequired);
    archive.MemberInt("m_FlagOwner", m_FlagOwner, kRequired);
    // Savegames from before the frames were saved have no such member and load without frames.
    if (loading)
        m_InfoFrames.clear();
    // The map was emptied by hand because a member missing from the file leaves its variable as it
    // was; the running game's frames would otherwise live on in the loaded one.
    archive.MemberMap("m_InfoFrames", m_InfoFrames, kRequired);
    // A game without a music box neither writes nor reads this section, which is why kSavedMembers
    // does not list it.
    if (m_MusicBox)
        archive.MemberObject("m_MusicBox", *m_MusicBox, kRequired);
    archive.MemberIntList("m_InfoHistory", m_InfoHistory, kRequired);
    archive.MemberBool("m_IsCinemascopeAutosave", m_IsCinemascopeAutosave, kRequired);
    // A game saved in a cut scene ends it later: without the mode its end would leave the fog
    // lifted and the game at normal speed. Savegames from before hold neither member and load
    // as saved outside a scene.
    bool cinemaScope = m_IsCinemaScope;
    // Read into a local, not into m_IsCinemaScope: the end of this function compares the two and
    // switches the mode through SetCinemaScope. Writing the member directly would hide the change
    // and leave the scene's bars and toolbar as they were.
    archive.MemberBool("m_IsCinemaScope", cinemaScope, 0);
    archive.MemberInt("m_SavedGameSpeed", m_SavedGameSpeed, 0);
    // A file without the member leaves the present value in place, and that one is clamped too.
    if (loading)
        m_SavedGameSpeed = std::clamp(m_SavedGameSpeed, GAME_SPEED_MIN, GAME_SPEED_MAX);
    archive.MemberInt("m_TimeElapsed", m_TimeElapsed, kRequired);
    if (loading && m_TimeElapsed < 0) {
        // The game's clock never runs back; a step count from it would run for days.
        Logger().Warning("CGameEngine: Spielzeit %d ms ist negativ.\n", m_TimeElapsed);
        archive.SetLoadFailed();
        m_TimeElapsed = 0;
    }
    archive.MemberInt("m_CheckSumEnabled", m_CheckSumEnabled, kRequired);
    archive.MemberInt("m_CheckSumTime", m_CheckSumTime, kRequired);
    archive.MemberBool("m_IsIslandMap", m_IsIslandMap, kRequired);

    // A loaded game puts the camera back where it was, or takes the jump that was waiting; the
    // running game's flag stays.
    const bool nextCamSet = m_IsNextCamSet;
    // When saving with no jump waiting, the camera's present place is written as if it were one,
    // with the flag set, so loading leads back to it. If a jump is waiting, its own target is
    // written instead.
    if (!loading && m_Camera && !m_IsNextCamSet) {
        m_NextAt = m_Camera->GetLookAt();
        m_NextFrom = m_Camera->GetEye();
        m_NextFOV = m_Camera->GetFov();
        m_IsNextCamSet = true;
    }
    archive.MemberVector3("m_NextAt", m_NextAt, kRequired);
    archive.MemberVector3("m_NextFrom", m_NextFrom, kRequired);
    archive.MemberFloat("m_NextFOV", m_NextFOV, kRequired);
    archive.MemberBool("m_IsNextCamSet", m_IsNextCamSet, kRequired);
    // Takes back the flag set for the file. Otherwise the running game would carry out a camera
    // jump merely because it was saved.
    if (!loading)
        m_IsNextCamSet = nextCamSet;
    // Both lights and the weather type have been read by now, and the handle manager is loaded;
    // moved further up, this would work with values of the former game.
    if (loading)
        ApplySavedLightAndWeather();
    if (m_Camera)
        m_Camera->Serialize(archive);
    archive.MemberStringList("m_GlobalAmbientList", m_GlobalAmbientList, kRequired);
    if (loading && m_LevelServices && m_HandleManager) {
        // The whole map's ambient sounds were running when the game was saved.
        const int32_t wholeMap[4] = {0, 0, m_HandleManager->GetLevelXSize() - 1, m_HandleManager->GetLevelZSize() - 1};
        for (const std::string& name : m_GlobalAmbientList)
            m_LevelServices->StartAmbient(name, wholeMap);
    }
    // Stands at the end so that the switch meets a game that is read completely. It works both
    // ways: a saved scene is opened, and a scene still running is closed if the file holds none.
    if (loading && cinemaScope != m_IsCinemaScope) {
        // The scene's bars and hidden toolbar come back; its speed to return to is the saved one.
        const int32_t speedAfterScene = m_SavedGameSpeed;
        SetCinemaScope(cinemaScope);
        m_SavedGameSpeed = speedAfterScene;
    }
    // The result is true even if a size or the clock was refused above; a caller learns of that
    // from the archive's load state.
    return true;
}

// A short form of the savegame: the game's basic rules, the players' resources and the random
// index. The sections are named "Player0", "Player1" and so on, unlike the "i0000" items of the
// full savegame, so the two layouts cannot be read for one another.
bool CGameEngine::SerializeStartSettings(CTextArchive& archive)
{
    archive.MemberInt("m_GameType", m_GameType, kRequired);
    archive.MemberBool("m_IsLockTeams", m_IsLockTeams, kRequired);
    archive.MemberBool("m_IsMapExplored", m_IsMapExplored, kRequired);
    archive.MemberInt("m_MaxLivingSpace", m_MaxLivingSpace, kRequired);
    if (archive.BeginSection("m_Player", kRequired)) {
        char name[16];
        for (int32_t p = 0; p < MAX_PLAYERS; ++p) {
            std::snprintf(name, sizeof name, "Player%d", p);
            if (archive.BeginSection(name, kRequired)) {
                // Takes the resources alone, not the whole player record that Serialize stores.
                m_Player[static_cast<size_t>(p)].SerializeResources(archive);
                archive.EndSection(name);
            }
        }
        archive.EndSection("m_Player");
    }
    // Goes along so that draws from the random table go on from the same place.
    archive.MemberInt("m_RandomIndex", m_RandomIndex, kRequired);
    return true;
}
