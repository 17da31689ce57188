#include "app/DispatcherGameEngine.h"

#include <cstdio>
#include <filesystem>

#include "app/ButtonCommandGroup.h"
#include "app/GeneralCommandGroup.h"
#include "app/Settings.h"
#include "core/CompressedFile.h"
#include "core/FsName.h"
#include "core/Logger.h"
#include "core/PathFunctions.h"
#include "core/TextArchive.h"
#include "engine/models/ModelManager.h"
#include "game/GameEngine.h"
#include "game/Player.h"
#include "game/GameServices.h"
#include "hud/HudInfo.h"
#include "hud/InfoMessages.h"
#include "hud/IngameGui.h"
#include "input/KICommandGroup.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/PlayerCommandIds.h"
#include "objects/Selection.h"
#include "path/PathPlanner.h"
#include "render/world/WorldRender.h"

namespace {
namespace game_group {

enum GameCommand : int32_t {
    kPause, kResume, kSetSpeed, kSetPlayer, kListPlayers, kShowRaster, kSaveCameraOffset, kSetPpRaster,
    kRenderTerrain, kRenderWater, kRenderEffects, kRenderObjects, kStoreGroup, kSelectGroup, kShowFog,
    kTogglePause, kToggleFog, kPlayNationMusic, kSetPlayerCam, kShowText, kCamKeys, kAddFlowControl,
    kShowAreas, kGetGuidCountInArea, kIsAreaInSight, kGetGuidCount, kCenterCameraOnArea, kSetUnitsToArea,
    kSetGuiPaused, kAddAreaView, kRemoveAreaView, kReColorHandles, kTestBuildable, kGetWaterPart,
    kSetAttackPoints, kToggleShowKISelection, kControlOtherUnits, kCinemaScope, kMoveUnit, kSpecialMove,
    kStopSpecialMove, kShowPortrait, kHidePortrait, kShowDlgText, kHideDlgTxt, kStartDialogTrigger,
    kStopDialogTrigger, kMoveUnitToTempRunningList, kRemoveUnitFromTempRunningList, kShowPtnRaster,
    kBuildBuilding, kSetCamPlanar, kAddInfoFrame, kRemoveInfoFrame, kTrainForward, kTrainBackward, kSetLight,
    kSetCameraToUnit, kToogleAvailableNumbers, kSerialize, kToggleUpdateGrobRaster, kUpdatePPLayers,
    kSaveCamera, kEndGame, kShowInfoText, kSetQuestTask, kSetCameraRotation, kStartInGameDialog, kSetWeather,
    kShowQuestMenu, kShowIngameOptions, kFreeFly, kRandomCounter, kShowChatWindow, kConvertUnit, kScheich,
    kIgMsg, kShowHeightmap, kRenderAreas, kToogleTriggerEngine, kChangeTriggerOffset, kAddToGroup,
    kChangeGameSpeed, kToggleShowBBox, kSelectNextTypeGroup, kAddGroup, kSetLODThreshold, kSetLODMinLevel,
    kQuickSave, kCameraTool, kLinkCameraToSelectedHandle, kUnlinkCamera, kToggleFromProjection, kQuickLoad,
    kToggleAtProjection, kSingleStep, kSetFrameSkipMinLevel, kSetFrameSkipThreshold, kShowBuildmenu,
    kSelectHero, kShowportraitguid, kStartThunderbolt, kShowTipLogMenu, kToggleInterpolation,
    kToggleTriggerEngine, kSetNewChecksumTime, kSetSyncCount, kEnable3DFog, kGameCommandCount,
};

constexpr int32_t I = CCommandGroup::PARAM_INT;
constexpr int32_t F = CCommandGroup::PARAM_FLOAT;
constexpr int32_t S = CCommandGroup::PARAM_STRING;

// Registration order is the command number: keep the rows in the order of the enum above.
const CCommandGroup::CommandRow kGameCommands[] = {
    {"pause", {}},
    {"resume", {}},
    {"setspeed", {{"gamespeed", I}}},
    {"setplayer", {{"playernummer", I}}},
    {"listplayers", {}},
    {"showRaster", {{"show", I}}},
    {"savecameraoffset", {}},
    {"setppraster", {{"ppraster", I}}},
    {"renderterrain", {{"splaton", I}}},
    {"renderwater", {{"wateron", I}}},
    {"rendereffects", {{"effectson", I}}},
    {"renderobjects", {{"objectson", I}}},
    {"storegroup", {{"groupid", I}}},
    {"selectgroup", {{"groupid", I}}},
    {"showfog", {{"show", I}}},
    {"togglepause", {}},
    {"togglefog", {}},
    {"playnationmusic", {{"nation", I}}},
    {"setplayercam", {{"playernummer", I}}},
    {"showText", {{"TextID", I}}},
    {"CamKeys", {{"status", I}}},
    {"addflowcontrol", {{"flowfile", S}}},
    {"ShowAreas", {}},
    {"GetGuidCountInArea", {{"plid", I}, {"guid", I}, {"area", S}}},
    {"IsAreaInSight", {{"plid", I}, {"area", S}}},
    {"GetGuidCount", {{"plid", I}, {"guid", I}}},
    {"CenterCameraOnArea", {{"plid", I}, {"area", S}}},
    {"SetUnitsToArea", {{"plid", I}, {"count", I}, {"guid", I}, {"area", S}}},
    {"SetGUIPaused", {{"set", I}}},
    {"AddAreaView", {{"plid", I}, {"areaname", S}}},
    {"RemoveAreaView", {{"plid", I}, {"areaname", S}}},
    {"ReColorHandles", {{"guid", I}, {"color", I}, {"areaname", S}}},
    {"TestBuildable", {{"plid", I}, {"guid", I}}},
    {"GetWaterPart", {}},
    {"setattackpoints", {{"points", I}}},
    {"ToggleShowKISelection", {}},
    {"ControlOtherUnits", {{"set", I}}},
    {"CinemaScope", {{"set", I}}},
    {"moveUnit", {{"name", S}, {"areaziel", S}, {"areablick", S}}},
    {"specialmove", {{"name", S}, {"animid", I}, {"time", I}}},
    {"stopspecialmove", {{"name", S}}},
    {"showportrait", {{"position", I}, {"frameguid", I}, {"portraitguid", I}}},
    {"hideportrait", {{"position", I}}},
    {"showdlgtext", {{"position", I}, {"guid", I}}},
    {"hidedlgtxt", {}},
    {"startDialogTrigger", {{"filename", S}}},
    {"stopDialogTrigger", {}},
    {"MoveUnitToTempRunningList", {{"unitname", S}}},
    {"RemoveUnitFromTempRunningList", {{"unitname", S}}},
    {"ShowPtnRaster", {{"On", I}}},
    {"BuildBuilding", {{"unit", S}, {"guid", I}, {"rasterxpos", I}, {"rasterypos", I}}},
    {"SetCamPlanar", {}},
    {"addinfoframe", {{"textguid", I}, {"xpos", I}, {"ypos", I}}},
    {"removeinfoframe", {{"textguid", I}}},
    {"trainforward", {{"trainname", S}, {"zielarea", S}}},
    {"trainbackward", {{"trainname", S}, {"zielarea", S}}},
    {"setlight", {{"lightname", S}}},
    {"SetCameraToUnit", {{"unit", S}}},
    {"ToogleAvailableNumbers", {}},
    {"Serialize", {{"filename", S}, {"in/out", I}}},
    {"ToggleUpdateGrobRaster", {}},
    {"UpdatePPLayers", {}},
    {"SaveCamera", {{"filename", S}}},
    {"EndGame", {{"plid", I}, {"success", I}}},
    {"ShowInfoText", {{"position", I}, {"textid", I}}},
    {"SetQuestTask", {{"taskid", I}, {"success", I}}},
    {"SetCameraRotation", {{"winkel", I}, {"time", I}}},
    {"StartInGameDialog", {{"textguid", I}, {"position", I}}},
    {"SetWeather", {{"weatherid", I}}},
    {"ShowQuestMenu", {{"On = 1, Off = 0", I}}},
    {"ShowIngameOptions", {{"On = 1, Off = 0", I}}},
    {"FreeFly", {{"On = 1, Off = 0", I}}},
    {"randomcounter", {}},
    {"showchatwindow", {{"type", I}}},
    {"convertunit", {{"unitname", S}, {"newHL", I}}},
    {"scheich", {}},
    {"igmsg", {{"msgid", I}, {"x-rasterpos", I}, {"y-rasterpos", I}, {"flags", I}}},
    {"ShowHeightmap", {{"0=Hide, 1=Show, -1=Toggle", I}}},
    {"RenderAreas", {{"0=Hide, 1=Show, -1=Toggle", I}}},
    {"ToogleTriggerEngine", {}},
    {"ChangeTriggerOffset", {}},
    {"addtogroup", {{"groupid", I}}},
    {"changegamespeed", {{"add", I}}},
    {"ToggleShowBBox", {}},
    {"SelectNextTypeGroup", {}},
    {"addgroup", {{"groupid", I}}},
    {"SetLODThreshold", {{"Distance", I}}},
    {"SetLODMinLevel", {{"MinLevel", I}}},
    {"quicksave", {}},
    {"CameraTool", {}},
    {"LinkCameraToSelectedHandle", {}},
    {"UnlinkCamera", {}},
    {"ToggleFromProjection", {}},
    {"quickload", {}},
    {"ToggleAtProjection", {}},
    {"SingleStep", {}},
    {"SetFrameSkipMinLevel", {{"MinLevel", I}}},
    {"SetFrameSkipThreshold", {{"Distance", F}}},
    {"ShowBuildmenu", {{"PanelID", I}}},
    {"SelectHero", {{"HeroIndex", I}}},
    {"Showportraitguid", {{"On = 1", I}}},
    {"startthunderbolt", {}},
    {"ShowTipLogMenu", {{"On = 1, Off = 0", I}}},
    {"toggleinterpolation", {}},
    {"toggletriggerengine", {}},
    {"setnewchecksumtime", {{"time", I}}},
    {"setsynccount", {{"count", I}}},
    {"Enable3DFog", {{"0=off/1=on/-1=off+noBackclip", I}}},
};
static_assert(std::size(kGameCommands) == kGameCommandCount, "one row per command number");

constexpr const char* kColourNames[] = {"yellow", "blue", "green", "red", "purple", "pink", "orange", "cyan", "white"};
constexpr int32_t kPlayerSlots = 9;
constexpr int32_t kListedPlayers = 8;
constexpr int32_t kCheatResources = 5;
constexpr int32_t kCheatAmount = 1000;
// The quick save was not asked for: a menu is open, no game runs or its folder cannot be made.
constexpr const char* kQuickSaveRefused = "Schnellspeichern nicht m\xF6glich";
constexpr int32_t kGuiSelectNextTypeGroup = 384;
constexpr int32_t kGuiShowBuildMenu = 298;
constexpr int32_t kBuildMenuPanelBase = 180;
constexpr int32_t kGuiShowPortraitGuid = 385;
constexpr int32_t kConsoleTextKind = 2;
constexpr uint32_t kConsoleTextColour = 0xFFFFFFFFu;
constexpr int32_t kConsoleTextMs = 10000;
// The quest and tip log pages share one menu state.
constexpr int32_t kQuestMenuState = 3;
constexpr const char* kQuestMenuPage = "questmenu";
constexpr const char* kTipLogMenuPage = "tiplogmenu";

// The world's switch bit of each "render..." command.
uint32_t RenderMaskBit(int32_t commandId)
{
    switch (commandId) {
    case kRenderTerrain:
        return RENDERMASK_SPLAT;
    case kRenderWater:
        return RENDERMASK_WATER;
    case kRenderEffects:
        return RENDERMASK_EFFECTS;
    default:
        return RENDERMASK_OBJECTS;
    }
}

const char* InfoMessageAnswer(int32_t shown)
{
    switch (shown) {
    case CInfoMessages::SHOW_NONE:
        return "not exist";
    case CInfoMessages::SHOW_NOW:
        return "Ok";
    case CInfoMessages::SHOW_QUEUED:
        return "cached";
    case CInfoMessages::SHOW_DROPPED:
        return "ignored";
    default:
        return "not defined";
    }
}

std::string Number(int32_t value)
{
    return std::to_string(value);
}

}  // namespace game_group
}  // namespace

CDispatcherGameEngine::CDispatcherGameEngine(const std::string& name, CGameEngine* engine, CIngameGui* gui,
                                             std::string saveFolder)
    : CCommandGroup(name), m_GameEngine(engine), m_Gui(gui), m_SaveFolder(std::move(saveFolder))
{
    using namespace game_group;
    AddCommands(kGameCommands);
}

void CDispatcherGameEngine::Post(std::vector<int32_t> block) const
{
    if (IGameNetwork* network = m_GameEngine->GetNetwork())
        network->PostCommand(block);
}

void CDispatcherGameEngine::SendToGui(std::vector<int32_t> block) const
{
    if (m_Gui)
        m_Gui->OnMessage(block.data());
}

CInfoMessages* CDispatcherGameEngine::InfoMessages() const
{
    CHudInfo* info = m_Gui ? m_Gui->GetHudInfo() : nullptr;
    return info ? info->GetInfoMessages() : nullptr;
}

std::string CDispatcherGameEngine::ListPlayers() const
{
    using namespace game_group;
    // The n-th human player counted over the slots in order.
    std::vector<int32_t> humans;
    for (int32_t slot = 0; slot < kPlayerSlots; ++slot) {
        const CPlayer* player = m_GameEngine->GetPlayer(slot);
        if (player && player->GetType() == PLAYER_TYPE_HUMAN)
            humans.push_back(slot);
    }
    std::string text;
    char line[64];
    for (int32_t n = 0; n < kListedPlayers; ++n) {
        if (n < static_cast<int32_t>(humans.size()))
            std::snprintf(line, sizeof line, "Spieler %d: %s\n", n, kColourNames[humans[static_cast<size_t>(n)]]);
        else
            std::snprintf(line, sizeof line, "Spieler %d: (nicht vorhanden)\n", n);
        text += line;
    }
    return text;
}

std::string CDispatcherGameEngine::SerializeEngine()
{
    std::string file;
    int32_t out = 0;
    GetStringParam(0, file);
    GetIntParam(1, out);
    if (file.empty() || !IsBareFileName(file))
        return "Nur ein Name ohne Ordner ist erlaubt.";
    if (out == 0) {
        // Reading an engine over the running one would leave a half-loaded game behind on a bad
        // file; whole games load through the savegame loader (the root's "Serialize").
        return CGeneralCommandGroup::NotAvailable("Serialize");
    }
    CCompressedFile stream;
    if (!MakeSavegameFolder(m_SaveFolder) || !stream.Open(m_SaveFolder + "/" + file, CCompressedFile::MODE_COMPRESS | CFile::modeCreate | CFile::modeWrite))
        return "error couldn\xB4t open file";
    CTextArchive archive;
    archive.Attach(&stream, false);
    archive.MemberObject("m_GameEngine", *m_GameEngine, 0);
    stream.Close();
    return "ok";
}

std::string CDispatcherGameEngine::ChangeUnits(int32_t commandId)
{
    using namespace game_group;
    CGameEngine& game = *m_GameEngine;
    // These change objects at once on this machine only: in a network game the others would
    // go on without the change.
    if (game.GetNetwork() && game.GetNetwork()->IsNetworkGame())
        return std::string(kGameCommands[commandId].name) + ": im Netzwerkspiel nicht verf\xfcgbar";
    int32_t a = 0, b = 0, c = 0;
    std::string text;
    GetIntParam(0, a);
    GetIntParam(1, b);
    switch (commandId) {
    case kSetUnitsToArea:
        GetIntParam(2, c);
        GetStringParam(3, text);
        game.SetUnitsToArea(a, b, c, text, std::string());
        break;
    case kReColorHandles:
        GetStringParam(2, text);
        game.ReColorHandles(a, b, text);
        break;
    default:
        GetStringParam(0, text);
        game.ConvertUnit(text, b, true);
        break;
    }
    return "ok";
}

void CDispatcherGameEngine::ShowMenuPage(const char* page, bool show)
{
    using namespace game_group;
    CGameEngine& game = *m_GameEngine;
    IGameFrontEnd* front = game.GetFrontEnd();
    if (!front)
        return;
    if (show) {
        if (game.GetMenuState() != MENUSTATE_NONE || game.IsGUIPaused())
            return;
        game.SetMenuState(kQuestMenuState);
        front->OpenGameMenu(page);
    } else if (game.GetMenuState() == kQuestMenuState) {
        game.SetMenuState(MENUSTATE_NONE);
        front->CloseGameMenu(page);
    }
}

std::string CDispatcherGameEngine::Execute(int32_t commandId)
{
    using namespace game_group;
    CGameEngine& game = *m_GameEngine;
    CPlayer* player = game.GetAktPlayer();
    CHandleManager* handles = game.GetHandleManager();
    int32_t a = 0, b = 0;
    float f = 0;
    std::string s;
    GetIntParam(0, a);
    GetIntParam(1, b);
    GetFloatParam(0, f);
    GetStringParam(0, s);
    if (commandId < 0 || commandId >= kGameCommandCount)
        return "Fehler in CDispatcherGameEngine";
    switch (commandId) {
    case kPause:
        game.PauseGame();
        return "Spiel angehalten";
    case kResume:
        game.ResumeGame();
        return "Spiel fortgesetzt";
    case kSetSpeed:
        if (g_pSettings)
            g_pSettings->GameSpeed = a;
        return std::string();
    case kSetPlayer:
        Post({PCMD_SET_AKT_PLAYER, 1, a});
        return std::string();
    case kListPlayers:
        return ListPlayers();
    case kSaveCameraOffset:
        return game.SaveCameraOffset() ? std::string() : "camera.ini writeprotected!";
    case kStoreGroup:
        if (player)
            player->StoreGroup(a);
        return std::string();
    case kSelectGroup:
        if (player)
            player->SelectGroup(a);
        return std::string();
    case kTogglePause:
        game.TogglePause();
        return std::string();
    case kToggleFog:
        if (handles)
            handles->SetFogShowMode(-1);
        return std::string();
    case kRenderTerrain:
    case kRenderWater:
    case kRenderEffects:
    case kRenderObjects:
        if (CWorldRender* world = game.GetWorldRender()) {
            const uint32_t bit = RenderMaskBit(commandId);
            world->m_RenderMask = a != 0 ? world->m_RenderMask | bit : world->m_RenderMask & ~bit;
        }
        return std::string();
    case kPlayNationMusic:
        game.PlayNationMusic(a);
        return std::string();
    case kShowText:
        if (CInfoMessages* messages = InfoMessages())
            messages->ShowTextById(kConsoleTextKind, a, kConsoleTextColour, kConsoleTextMs);
        return std::string();
    case kSetPlayerCam:
        Post({PCMD_SET_AKT_PLAYER, 1, a});
        Post({PCMD_SET_AKT_PLAYER, 1, a});
        return std::string();
    case kCamKeys:
        game.SetCamKeys(a != 0);
        return std::string();
    case kAddFlowControl:
        // Flow files are level files: a bare name, looked up where the level's own are.
        if (!IsBareFileName(s) || s.empty())
            return "error loading " + s + "!";
        return game.AddFlowControl(s) ? "ok" : "error loading " + s + "!";
    case kGetGuidCountInArea: {
        std::string area;
        GetStringParam(2, area);
        return Number(game.GetGuidCountInArea(a, b, area));
    }
    case kIsAreaInSight: {
        std::string area;
        GetStringParam(1, area);
        return game.IsAreaInSight(a, area, 0) ? "inSight" : "not inSight";
    }
    case kGetGuidCount:
        return Number(game.CountUnits(a, b));
    case kCenterCameraOnArea:
        GetStringParam(1, s);
        game.MoveCameraToArea(0, s);
        return "ok";
    case kAddAreaView:
    case kRemoveAreaView: {
        std::string area;
        GetStringParam(1, area);
        if (commandId == kAddAreaView)
            game.AddAreaView(a, area);
        else
            game.RemoveAreaView(a, area);
        return "ok";
    }
    case kTestBuildable:
        return game.TestBuildable(a, static_cast<GUID>(b)) ? "buildable" : "not buildable";
    case kGetWaterPart:
        return Number(game.GetWaterPart());
    case kSetAttackPoints:
        if (IGameMusic* music = game.GetMusicBox())
            music->SetAttackPoints(a);
        return std::string();
    case kToggleShowKISelection:
        game.ToggleShowKISelection();
        return std::string();
    case kCinemaScope:
        game.SetCinemaScope(a != 0);
        return std::string();
    case kBuildBuilding: {
        int32_t x = 0, z = 0;
        GetIntParam(2, x);
        GetIntParam(3, z);
        game.BuildBuildingByName(s, b, x, z);
        return std::string();
    }
    case kSetCameraToUnit: {
        unsigned hid = 0;
        if (std::sscanf(s.c_str(), "%x", &hid) == 1)
            game.SetCameraHID(static_cast<HID>(hid));
        return std::string();
    }
    case kSerialize:
        return SerializeEngine();
    case kEndGame:
        Post({PCMD_SET_GAME_END_STATUS, 2, a, b});
        return "ok";
    case kFreeFly:
        if (IGameCamera* camera = game.GetCamera())
            camera->SetFreeFly(a != 0);
        return a != 0 ? "Freefly on." : "Freefly off";
    case kIgMsg: {
        CInfoMessages* messages = InfoMessages();
        int32_t y = 0, flags = 0;
        GetIntParam(2, y);
        GetIntParam(3, flags);
        return InfoMessageAnswer(messages ? messages->ShowMessage(a, b, y, static_cast<uint32_t>(flags)) : CInfoMessages::SHOW_NONE);
    }
    case kShowHeightmap:
        if (CWorldRender* world = game.GetWorldRender())
            world->m_IsShowHeightmap = a < 0 ? !world->m_IsShowHeightmap : a != 0;
        return std::string();
    case kToggleShowBBox:
        if (CWorldRender* world = game.GetWorldRender())
            world->m_IsShowBBox = !world->m_IsShowBBox;
        return std::string();
    case kToggleFromProjection:
    case kToggleAtProjection:
        if (CWorldRender* world = game.GetWorldRender()) {
            bool& shown = world->m_IsShowSplines[commandId == kToggleFromProjection ? 0 : 1];
            shown = !shown;
        }
        return "ok";
    case kRandomCounter:
        return Number(game.GetRandomIndex());
    case kScheich:
        // Through the command executor, which gives resources from nothing only where cheats
        // count (single player, or a network game whose host allows them).
        if (player && !(game.GetNetwork() && game.GetNetwork()->IsNetworkGame())) {
            for (int32_t resource = 0; resource < kCheatResources; ++resource)
                Post({PCMD_ADD_RESOURCE, 3, game.GetAktPlayerIndex(), resource, kCheatAmount});
        }
        return "ok";
    case kAddToGroup:
    case kAddGroup:
        if (player)
            player->AddSelectionToGroup(a);
        return std::string();
    case kChangeGameSpeed:
        // The settings keep the chosen speed for the next game and the options page.
        if (const int32_t speed = game.ChangeGameSpeed(a, false); speed >= 0 && g_pSettings)
            g_pSettings->GameSpeed = speed;
        return std::string();
    case kSelectNextTypeGroup:
        SendToGui({kGuiSelectNextTypeGroup, 0});
        return "TAB sent - OK";
    case kSetLODThreshold:
        if (g_pSettings)
            g_pSettings->LODThreshold = static_cast<float>(a);
        return std::string();
    case kSetLODMinLevel:
        if (g_pSettings)
            g_pSettings->LODMinLevel = a;
        return std::string();
    case kLinkCameraToSelectedHandle: {
        if (!handles || handles->GetSelection().GetSelectionCount() == 0)
            return "Kein Handle selektiert.";
        game.SetCameraHID(handles->GetSelection().GetSelected().front()->GetHID());
        return "ok";
    }
    case kUnlinkCamera:
        game.SetCameraHID(0);
        return "ok";
    case kSingleStep:
        game.SetSingleStep();
        return std::string();
    case kSetFrameSkipMinLevel:
        if (g_pSettings)
            g_pSettings->SkipFrames = a;
        return "ok";
    case kSetFrameSkipThreshold:
        if (g_pSettings)
            g_pSettings->SkipThreshold = static_cast<int>(f);
        return "ok";
    case kShowPortrait: {
        int32_t portrait = 0;
        GetIntParam(2, portrait);
        game.ShowPortrait(a, b, portrait);
        return "ok";
    }
    case kHidePortrait:
        game.HidePortrait(a);
        return "ok";
    case kShowDlgText:
        game.ShowDlgText(b, a);
        return "ok";
    case kHideDlgTxt:
        game.EndSpeaking();
        return "ok";
    case kStartDialogTrigger:
        return game.StartDialogTrigger(s) ? "ok" : "error loading " + s + "!";
    case kStopDialogTrigger:
        game.StopDialogTrigger();
        return "ok";
    case kAddInfoFrame: {
        int32_t y = 0;
        GetIntParam(2, y);
        game.AddInfoFrame(b, y, a, 0);
        return "ok";
    }
    case kRemoveInfoFrame:
        game.RemoveInfoFrame(a);
        return "ok";
    case kShowInfoText:
        return game.ShowInfoText(a, b) ? "ok" : "Fehler: kein Text oder falsche Position";
    case kStartInGameDialog:
        game.StartInGameDialog(a, b);
        return "ok";
    case kShowBuildmenu:
        SendToGui({kGuiShowBuildMenu, 1, a + kBuildMenuPanelBase});
        return "ok";
    case kShowportraitguid:
        SendToGui({kGuiShowPortraitGuid, 1, a});
        return "ok";
    case kShowFog:
        if (handles)
            handles->SetFogDebugMode(a);
        return std::string();
    case kSetLight:
        if (!game.SetLight(s))
            Logger().Warning("Licht \"%s\" gibt es nicht.\n", s.c_str());
        return std::string();
    case kSetWeather:
        game.SetWeather(a);
        return "ok";
    case kShowIngameOptions:
        if (a != 0)
            game.ShowIngameOptions();
        else if (IGameFrontEnd* front = game.GetFrontEnd())
            front->CloseGameMenu("ingameoptions");
        return "ok";
    case kShowChatWindow:
        game.ShowChatWindow(a);
        return "ok";
    case kQuickSave:
        return game.QuickSave() ? "ok" : kQuickSaveRefused;
    case kQuickLoad:
        game.QuickLoad();
        return "ok";
    case kSaveCamera:
        // Camera files are written beside the savegames, under a bare name only.
        if (s.empty() || !IsBareFileName(s) || !MakeSavegameFolder(m_SaveFolder))
            return "error";
        return game.SaveCamera(m_SaveFolder + "/" + s) ? "ok" : "error";
    case kSetCameraRotation:
        game.SetCameraRotation(a, b);
        return "ok";
    case kSetCamPlanar:
        game.SetCamPlanar();
        return std::string();
    case kMoveUnitToTempRunningList:
        game.MoveUnitToTempRunningList(s);
        return std::string();
    case kRemoveUnitFromTempRunningList:
        game.RemoveUnitFromTempRunningList(s);
        return std::string();
    case kEnable3DFog:
        // -1 does not move the camera's back clip out as well: the clip follows the fog's end
        // at every frame anyway.
        if (IGameFrontEnd* front = game.GetFrontEnd())
            front->EnableFog(a > 0);
        return std::string("3D-Fog ") + (a > 0 ? "eingeschaltet\n" : "ausgeschaltet\n");
    case kToggleInterpolation: {
        CModelManager* models = g_pModelManager;
        if (!models)
            return CGeneralCommandGroup::NotAvailable(kGameCommands[commandId].name);
        models->SetInterpolation(!models->IsInterpolating());
        return models->IsInterpolating() ? "interpolation on" : "interpolation off";
    }
    case kSetNewChecksumTime:
        Post({PCMD_SET_CHECKSUM_TIME, 1, a});
        return "ok";
    case kSetSyncCount:
        Post({PCMD_SET_SYNC_COUNT, 1, a});
        return "ok";
    case kStartThunderbolt:
        game.StartThunderbolt();
        return "ok";
    case kSetUnitsToArea:
    case kReColorHandles:
    case kConvertUnit:
        return ChangeUnits(commandId);
    case kMoveUnit: {
        std::string target, view;
        GetStringParam(1, target);
        GetStringParam(2, view);
        game.MoveUnit(s, target, view, 0);
        return std::string();
    }
    case kSetGuiPaused:
        game.SetGUIPaused(a != 0);
        return "ok";
    case kSetQuestTask:
        game.SetQuestTask(a, b);
        return "ok";
    case kUpdatePPLayers:
        if (PathPlanner* planner = game.GetPathPlanner())
            planner->MergePlaneRegions(PATH_MASK_ALL);
        return "ok";
    case kToggleUpdateGrobRaster: {
        PathPlanner* planner = game.GetPathPlanner();
        if (!planner)
            return CGeneralCommandGroup::NotAvailable(kGameCommands[commandId].name);
        return planner->ToggleCoarseUpdate() ? "UpdateGrobRaster - on" : "UpdateGrobRaster - off";
    }
    case kShowAreas:
        // Walking the named areas shows nothing: the answer is all a player sees.
        return "ok";
    case kRenderAreas:
        game.SetRenderAreas(a);
        return std::string();
    case kToogleTriggerEngine:
        game.ToggleTriggerEngineDisplay();
        return std::string();
    case kChangeTriggerOffset:
        game.ChangeTriggerOffset();
        return std::string();
    case kToggleTriggerEngine:
        // Held on one machine only, the level scripts would part the network game's machines.
        if (game.GetNetwork() && game.GetNetwork()->IsNetworkGame())
            return std::string(kGameCommands[commandId].name) + ": im Netzwerkspiel nicht verf\xfcgbar";
        game.ToggleTriggerEnginesHalted();
        return "ok";
    case kShowQuestMenu:
    case kShowTipLogMenu:
        ShowMenuPage(commandId == kShowQuestMenu ? kQuestMenuPage : kTipLogMenuPage, a != 0);
        return "ok";
    case kSpecialMove:
    case kStopSpecialMove: {
        int32_t time = 0;
        GetIntParam(2, time);
        // Every object of that name, as its owner's command on every machine.
        for (HID hid : game.FindHandlesByName(s)) {
            if (commandId == kSpecialMove)
                Post({PCMD_PLAY_ANIMATION, 3, hid, b, time});
            else
                Post({PCMD_STOP_ANIMATION, 1, hid});
        }
        return std::string();
    }
    default:
        // The display switches, dialogues, portraits, areas and trains these commands reach
        // are not part of this engine yet.
        return CGeneralCommandGroup::NotAvailable(kGameCommands[commandId].name);
    }
}

bool MakeSavegameFolder(const std::string& folder)
{
    std::error_code error;
    const std::filesystem::path path = FsPathFromGame(folder);
    if (std::filesystem::is_directory(path, error) || std::filesystem::create_directories(path, error))
        return true;
    Logger().Warning("Ordner \"%s\" kann nicht angelegt werden.\n", folder.c_str());
    return false;
}

std::unique_ptr<CCommandGroup> MakeGameCommandGroups(CGameEngine* engine, CIngameGui* gui, const std::string& saveFolder,
                                                     CHandleCommandGroup::Services handleServices)
{
    auto game = std::make_unique<CDispatcherGameEngine>(kGameGroupName, engine, gui, saveFolder);
    if (engine->GetHandleManager()) {
        handleServices.fileFolder = saveFolder;
        if (gui && !handleServices.infoMessages)
            handleServices.infoMessages = [gui] {
                CHudInfo* info = gui->GetHudInfo();
                return info ? info->GetInfoMessages() : nullptr;
            };
        game->AddSubGroup(std::make_unique<CHandleCommandGroup>(kHandleGroupName, engine, std::move(handleServices)));
    }
    if (engine->GetKIEngine())
        game->AddSubGroup(std::make_unique<CKICommandGroup>("KI", engine->GetKIEngine()));
    if (gui)
        game->AddSubGroup(std::make_unique<CButtonCommandGroup>("TOOLBAR", gui));
    return game;
}
