// CFlowMsgHandler: level-script actions for what the player sees: texts, portraits, info
// frames, the GUI pause, cinema mode, views of areas, weather and light, the camera. None of
// them changes the simulation, except the area views, which every machine keeps alike.
#include "script/FlowMsgHandler.h"

#include "core/Logger.h"
#include "game/GameChat.h"
#include "game/GameEngine.h"
#include "game/GameFeedback.h"
#include "game/LevelServices.h"
#include "game/ToolbarPermissions.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/PlayerCommandIds.h"

namespace {
// Info messages of scripts: the middle of the screen, white.
constexpr int32_t kScriptTextType = 2;
constexpr uint32_t kScriptTextColour = 0xFFFFFF;
// Modes for the fog's SetShowMode: ActFogOfWarOn passes the first, ActFogOfWarOff the second.
constexpr int32_t kFogShown = 1, kFogAllVisible = 0;
constexpr int32_t kScriptSoundFlags = 68, kScriptSoundFlags2 = 34;
// A script's map signal rings ten times as long as a player's.
constexpr int32_t kScriptSignalRings = 10;
// In-game GUI messages a script may send as they stand.
constexpr int32_t kGuiFlag255 = 255, kGuiMessage298 = 298, kGuiMessage54 = 54;

// A position the level's camera file does not hold would send the camera to the map's corner:
// the script's line is logged and the camera stays.
bool FindNamedCamera(const CGameEngine& engine, const std::string& name, CameraKey& key)
{
    // On false the key is left as the caller made it, so a caller has to test the result before it
    // uses the key.
    if (!engine.HasNamedCamera(name)) {
        Logger().Warning("Kameraposition \"%s\" gibt es nicht\n", name.c_str());
        return false;
    }
    key = engine.GetNamedCamera(name);
    return true;
}
} // namespace

// Word 2 is the text id and word 4 the time in seconds, which the feedback takes in milliseconds.
void CFlowMsgHandler::ActShowInfoMessage(FlowBlock& b)
{
    // The product is formed in 64 bits and then clamped, because a script may give any word.
    // 3,000,000 seconds would be 3,000,000,000 ms, more than an int32_t holds, and become
    // INT32_MAX; -5 seconds become 0.
    const int64_t ms = int64_t(Word(b, 4)) * 1000;
    const int32_t clamped = ms > INT32_MAX ? INT32_MAX : ms < 0 ? 0 : int32_t(ms);
    m_GameEngine->GetHandleManager()->GetEconomy().Feedback().ShowTextOfType(kScriptTextType, Word(b, 2), kScriptTextColour, clamped);
}

void CFlowMsgHandler::ActShowDialogueText(FlowBlock& b)
{
    m_GameEngine->ShowDlgText(Word(b, 2), Word(b, 3));
}

// The engine takes the block's words in another order than they stand in: word 3 first, then 2,
// then 4. Keep that when a parameter is added.
void CFlowMsgHandler::ActShowPortrait(FlowBlock& b)
{
    m_GameEngine->ShowPortrait(Word(b, 3), Word(b, 2), Word(b, 4));
}

void CFlowMsgHandler::ActHidePortrait(FlowBlock& b)
{
    m_GameEngine->HidePortrait(Word(b, 2));
}

// The script gets the engine's result back as a number, 1 for true and 0 for false, and the text's
// words are swapped on the way as in ActShowPortrait.
void CFlowMsgHandler::ActShowInfoText(FlowBlock& b)
{
    SetAnswer(b, m_GameEngine->ShowInfoText(Word(b, 3), Word(b, 2)) ? 1 : 0);
}

// The words go over in the order 3, 4, 2, 5. ActRemoveInfoFrame passes on its own word 2, so that
// word is what ties the two actions together.
void CFlowMsgHandler::ActAddInfoFrame(FlowBlock& b)
{
    m_GameEngine->AddInfoFrame(Word(b, 3), Word(b, 4), Word(b, 2), Word(b, 5));
}

void CFlowMsgHandler::ActRemoveInfoFrame(FlowBlock& b)
{
    m_GameEngine->RemoveInfoFrame(Word(b, 2));
}

void CFlowMsgHandler::ActStartIngameDialog(FlowBlock& b)
{
    m_GameEngine->StartInGameDialog(Word(b, 2), Word(b, 3));
}

void CFlowMsgHandler::ActPauseGui(FlowBlock&) { m_GameEngine->SetGUIPaused(true); }
void CFlowMsgHandler::ActResumeGui(FlowBlock&) { m_GameEngine->SetGUIPaused(false); }
void CFlowMsgHandler::ActCinemascopeOn(FlowBlock&) { m_GameEngine->SetCinemaScope(true); }
void CFlowMsgHandler::ActCinemascopeOff(FlowBlock&) { m_GameEngine->SetCinemaScope(false); }

void CFlowMsgHandler::ActAddAreaView(FlowBlock& b)
{
    // The string begins behind word 2. ReadString takes the cursor by reference and leaves it
    // behind the string, which is how other actions find the words that follow a name.
    size_t cursor = 3;
    m_GameEngine->AddAreaView(Word(b, 2), ReadString(b, cursor));
}

void CFlowMsgHandler::ActRemoveAreaView(FlowBlock& b)
{
    size_t cursor = 3;
    m_GameEngine->RemoveAreaView(Word(b, 2), ReadString(b, cursor));
}

void CFlowMsgHandler::ActSetWeather(FlowBlock& b) { m_GameEngine->SetWeather(Word(b, 2)); }
// Clearing is the same call as setting, with weather 0.
void CFlowMsgHandler::ActClearWeather(FlowBlock&) { m_GameEngine->SetWeather(0); }

void CFlowMsgHandler::ActSetLight(FlowBlock& b)
{
    size_t cursor = 2;
    m_GameEngine->SetLight(ReadString(b, cursor));
}

void CFlowMsgHandler::ActFogOfWarOn(FlowBlock&) { m_GameEngine->GetHandleManager()->GetFog().SetShowMode(kFogShown); }
void CFlowMsgHandler::ActFogOfWarOff(FlowBlock&) { m_GameEngine->GetHandleManager()->GetFog().SetShowMode(kFogAllVisible); }

// Puts the camera over the middle of an area, without a change when the area is unknown. The
// result is in world units, so each axis is scaled by its own tile size.
void CFlowMsgHandler::ActCenterCameraOnArea(FlowBlock& b)
{
    size_t cursor = 3;
    const SArea* area = m_GameEngine->FindArea(ReadString(b, cursor));
    CHandleManager* handles = m_GameEngine->GetHandleManager();
    if (!area || !handles)
        return;
    // Both edges belong to the area, so half a cell is added to the mean of the two. Cells 10 to
    // 13 cover the span from 10 to 14: (10 + 13) / 2 + 0.5 = 12.0 tiles, the true middle. A single
    // cell 10 gives 10.5.
    const float x = float(handles->GetTileSize(0)) * (float(area->left + area->right) / 2.0f + 0.5f);
    const float z = float(handles->GetTileSize(2)) * (float(area->top + area->bottom) / 2.0f + 0.5f);
    m_GameEngine->CenterCamera(x, z, false);
}

// Goes by the first unit of the name and its position at this moment; the camera does not stay
// with the unit as in ActCameraFollowUnit. A name without a unit leaves the camera where it is.
void CFlowMsgHandler::ActCenterCameraOnUnit(FlowBlock& b)
{
    size_t cursor = 2;
    if (const CHandle* unit = FirstNamedUnit(ReadString(b, cursor))) {
        const Vector3 world = unit->GetWorldPos(unit->GetPos());
        m_GameEngine->CenterCamera(world.x, world.z, false);
    }
}

void CFlowMsgHandler::ActCameraFollowUnit(FlowBlock& b)
{
    size_t cursor = 2;
    const CHandle* unit = FirstNamedUnit(ReadString(b, cursor));
    // A name without a unit is not ignored here: HID_NONE ends the following of an earlier unit,
    // just as ActCameraFollowNone does.
    m_GameEngine->SetCameraHID(unit ? unit->GetHID() : HID_NONE);
}

void CFlowMsgHandler::ActCameraFollowNone(FlowBlock&) { m_GameEngine->SetCameraHID(HID_NONE); }

void CFlowMsgHandler::ActCameraLookAtArea(FlowBlock& b)
{
    size_t cursor = 3;
    // The stop has to come before the move. The other way round it would be called when the new
    // movement had already been asked for.
    m_GameEngine->StopCameraFlight();
    m_GameEngine->MoveCameraToArea(Word(b, 2), ReadString(b, cursor));
}

void CFlowMsgHandler::ActCameraLookAtUnit(FlowBlock& b)
{
    size_t cursor = 3;
    m_GameEngine->StopCameraFlight();
    m_GameEngine->MoveCameraToUnit(Word(b, 2), ReadString(b, cursor));
}

void CFlowMsgHandler::ActRotateCamera(FlowBlock& b) { m_GameEngine->SetCameraRotation(Word(b, 2), Word(b, 3)); }

void CFlowMsgHandler::ActSaveCamera(FlowBlock&)
{
    m_GameEngine->BackupCamera();
}

void CFlowMsgHandler::ActRestoreCamera(FlowBlock&)
{
    m_GameEngine->RestoreBackupCamera();
}

// Uses the position and field of view of the named camera; the key's duration plays no part here.
// The name begins at word 3, and word 2 is not read.
void CFlowMsgHandler::ActSetCamera(FlowBlock& b)
{
    size_t cursor = 3;
    CameraKey key;
    if (FindNamedCamera(*m_GameEngine, ReadString(b, cursor), key))
        m_GameEngine->SetNextCamera(key.from, key.at, key.FOV);
}

// Adds one key to the flight per action, so a script builds a longer flight by several of these
// blocks, in the order in which they run. An unknown camera adds nothing and is logged by
// FindNamedCamera.
void CFlowMsgHandler::ActQueueCameraFlight(FlowBlock& b)
{
    size_t cursor = 3;
    CameraKey key;
    if (!FindNamedCamera(*m_GameEngine, ReadString(b, cursor), key))
        return;
    // The lookup above has moved the cursor behind the name, so this reads the word that follows
    // it. It must not be read before the name.
    key.duration = Word(b, cursor);
    m_GameEngine->AddCameraKeyRecord(key);
}

// Queues a key like ActQueueCameraFlight, but takes the view from the engine's backup key instead
// of a named camera. Just the duration comes from the block.
void CFlowMsgHandler::ActQueueCameraHold(FlowBlock& b)
{
    CameraKey key = m_GameEngine->GetBackupCameraKey();
    key.duration = Word(b, 2);
    m_GameEngine->AddCameraKeyRecord(key);
}

void CFlowMsgHandler::ActStartCameraMove(FlowBlock& b)
{
    size_t cursor = 2;
    // The name is read in a statement of its own, since the word behind it can be found only when
    // the cursor has passed it. Inside one call the order of the two reads would not be fixed.
    const std::string name = ReadString(b, cursor);
    if (m_GameEngine->SelectCameraMove(name))
        m_GameEngine->StartCameraMove(Word(b, cursor), false);
    else
        Logger().Warning("Kamerafahrt \"%s\" gibt es nicht\n", name.c_str());
}

void CFlowMsgHandler::ActCameraMoveTime(FlowBlock& b) { SetAnswer(b, m_GameEngine->GetCurCameraMoveTime()); }

void CFlowMsgHandler::ActPreloadModel(FlowBlock& b)
{
    // Word 0 of a posted block is the command and word 1 the number of words behind it, here 1 for
    // the model.
    Post({PCMD_PRELOAD_MODEL, 1, Word(b, 2)});
}

// Fading out covers the screen with black; fading in uncovers it.
void CFlowMsgHandler::ActFadeOut(FlowBlock& b)
{
    // The front end may be absent; then the fade is left out. The last argument tells the two
    // directions apart: true here, false in ActFadeIn.
    if (IGameFrontEnd* frontEnd = m_GameEngine->GetFrontEnd())
        frontEnd->StartScreenFade(Word(b, 2), true);
}

void CFlowMsgHandler::ActFadeIn(FlowBlock& b)
{
    if (IGameFrontEnd* frontEnd = m_GameEngine->GetFrontEnd())
        frontEnd->StartScreenFade(Word(b, 2), false);
}

// An ambient sound of the whole map, kept in the game's list of them.
void CFlowMsgHandler::ActStartAmbient(FlowBlock& b)
{
    size_t cursor = 2;
    const std::string name = ReadString(b, cursor);
    // The name enters the engine's list before the services are looked up, so it is kept even when
    // there is nothing to play it at the moment.
    m_GameEngine->AddGlobalAmbient(name);
    Logger().Info("Starte Ambient %s\n", name.c_str());
    const CHandleManager* handles = m_GameEngine->GetHandleManager();
    ILevelServices* services = m_GameEngine->GetLevelServices();
    if (!services || !handles)
        return;
    // The rectangle includes its last cells, hence the - 1: a level of 128 by 128 cells gives {0,
    // 0, 127, 127}.
    const int32_t wholeMap[4] = {0, 0, handles->GetLevelXSize() - 1, handles->GetLevelZSize() - 1};
    services->StartAmbient(name, wholeMap);
}

// The two sounds of the scripts differ in their play flags only.
void CFlowMsgHandler::ActPlaySound(FlowBlock& b)
{
    m_GameEngine->GetHandleManager()->GetEconomy().Feedback().PlaySoundGUID(Word(b, 2), kScriptSoundFlags);
}

void CFlowMsgHandler::ActPlaySound2(FlowBlock& b)
{
    m_GameEngine->GetHandleManager()->GetEconomy().Feedback().PlaySoundGUID(Word(b, 2), kScriptSoundFlags2);
}

void CFlowMsgHandler::ActMapSignal(FlowBlock& b)
{
    const int32_t player = Word(b, 2);
    size_t cursor = 3;
    const SArea* area = m_GameEngine->FindArea(ReadString(b, cursor));
    // The range check comes before PlayerColourOf, which is given the player's number. An unknown
    // area or a number outside 0..MAX_PLAYERS - 1 gives neither sound nor signal.
    if (!area || player < 0 || player >= MAX_PLAYERS)
        return;
    CHandleManager* handles = m_GameEngine->GetHandleManager();
    handles->GetEconomy().Feedback().PlaySoundEvent("SFX_SIGNAL");
    // The signal is placed by cell, so the centre is a whole number and no tile size is applied.
    // Cells 10 to 13 give 23 / 2 = 11.
    handles->GetEconomy().AddMapSignal((area->left + area->right) / 2, (area->top + area->bottom) / 2,
                                       PlayerColourOf(*m_GameEngine, player), kScriptSignalRings);
}

// Takes the discovered state of the area's cells away from one player. Nothing happens for an
// unknown area or a player number outside the range.
void CFlowMsgHandler::ActUndiscoverArea(FlowBlock& b)
{
    const int32_t player = Word(b, 2);
    size_t cursor = 3;
    const SArea* area = m_GameEngine->FindArea(ReadString(b, cursor));
    CHandleManager* handles = m_GameEngine->GetHandleManager();
    if (!area || !handles || player < 0 || player >= MAX_PLAYERS)
        return;
    handles->FogQueries().ClearDiscoveredRect(player, {area->left, area->top, area->right, area->bottom});
}

void CFlowMsgHandler::ActRestoreLight(FlowBlock&) { m_GameEngine->RestoreLight(); }

// Three words follow the name, and the call takes the second of them first, then the first, then
// the third. The name must be read beforehand, as all three are counted from the cursor behind it.
void CFlowMsgHandler::ActShakeCamera(FlowBlock& b)
{
    size_t cursor = 2;
    CHandle* unit = FirstNamedUnit(ReadString(b, cursor));
    if (unit)
        unit->StartCameraShake(Word(b, cursor + 1), Word(b, cursor), Word(b, cursor + 2));
}

// This is the front end's fog, switched apart from the fog of war, whose show mode ActFogOfWarOn
// and ActFogOfWarOff set through the handle manager.
void CFlowMsgHandler::ActFogOn(FlowBlock&)
{
    if (IGameFrontEnd* frontEnd = m_GameEngine->GetFrontEnd())
        frontEnd->EnableFog(true);
}

void CFlowMsgHandler::ActAutosave(FlowBlock&)
{
    // Only a campaign's levels keep autosaves; a skirmish or network game saves nothing.
    if (m_GameEngine->GetGameType() != GAMETYPE_SINGLE_LEVEL)
        return;
    if (IGameFrontEnd* frontEnd = m_GameEngine->GetFrontEnd())
        frontEnd->RequestAutosave();
}

void CFlowMsgHandler::ActFogOff(FlowBlock&)
{
    if (IGameFrontEnd* frontEnd = m_GameEngine->GetFrontEnd())
        frontEnd->EnableFog(false);
}

// The same call as in ActFadeFog with 0 as its first argument. As the block has no word for it,
// the colour and the two distances stand one place earlier: words 2, 3, 4 instead of 3, 4, 5.
void CFlowMsgHandler::ActSetFog(FlowBlock& b)
{
    if (IGameCamera* camera = m_GameEngine->GetCamera())
        camera->FadeFog(0, uint32_t(Word(b, 2)), float(Word(b, 3)), float(Word(b, 4)));
}

void CFlowMsgHandler::ActFadeFog(FlowBlock& b)
{
    if (IGameCamera* camera = m_GameEngine->GetCamera())
        camera->FadeFog(Word(b, 2), uint32_t(Word(b, 3)), float(Word(b, 4)), float(Word(b, 5)));
}

void CFlowMsgHandler::ActGuiMessage255Off(FlowBlock&)
{
    // GUI messages are built like commands: id, number of words behind it, words. Message 255
    // carries one word, 0 here and 1 in ActGuiMessage255On.
    m_GameEngine->GetHandleManager()->GetEconomy().Feedback().SendGuiMessage({kGuiFlag255, 1, 0});
}

void CFlowMsgHandler::ActGuiMessage255On(FlowBlock&)
{
    m_GameEngine->GetHandleManager()->GetEconomy().Feedback().SendGuiMessage({kGuiFlag255, 1, 1});
}

void CFlowMsgHandler::ActGuiMessage298(FlowBlock& b)
{
    m_GameEngine->GetHandleManager()->GetEconomy().Feedback().SendGuiMessage({kGuiMessage298, 1, Word(b, 2)});
}

void CFlowMsgHandler::ActGuiMessage54(FlowBlock& b)
{
    // Two words follow this message's id and count: the script's word and a fixed -1. The count of
    // 2 has to match.
    m_GameEngine->GetHandleManager()->GetEconomy().Feedback().SendGuiMessage({kGuiMessage54, 2, Word(b, 2), -1});
}

// 465/466 switch the minimap section, 467/468 the toolbar's slots with the economy section; the
// local player's GUI applies its mode again either way.
void CFlowMsgHandler::SendToolbarPermission(int32_t section, bool on)
{
    m_GameEngine->GetHandleManager()->GetEconomy().Feedback().SendToolbarMessage(
        {TOOLBAR_PERMISSION_MESSAGE, TOOLBAR_PERMISSION_WORDS, section, on ? 1 : 0});
}

void CFlowMsgHandler::ActAllowMinimap(FlowBlock&) { SendToolbarPermission(TOOLBAR_PERMISSION_MINIMAP, true); }

void CFlowMsgHandler::ActForbidMinimap(FlowBlock&) { SendToolbarPermission(TOOLBAR_PERMISSION_MINIMAP, false); }

void CFlowMsgHandler::ActShowToolbar(FlowBlock&) { SendToolbarPermission(TOOLBAR_PERMISSION_ECONOMY, true); }

void CFlowMsgHandler::ActHideToolbar(FlowBlock&) { SendToolbarPermission(TOOLBAR_PERMISSION_ECONOMY, false); }

// Button message, type, button id: the type's toolbar gains the button, which from now on
// requires that type.
void CFlowMsgHandler::ActSetToolbarButton(FlowBlock& b)
{
    m_GameEngine->GetHandleManager()->GetEconomy().Toolbar().AddToolbarButton(Word(b, 2), GUID(Word(b, 3)), Word(b, 4));
}
