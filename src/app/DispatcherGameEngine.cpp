/*
 * Carries out the console commands that act on a running game. The table in Commands() ties each
 * command's number, name and typed parameters to a small function; the constructor registers the
 * table, and Execute finds a row by its number, runs it and returns its text answer. Some
 * functions act directly on the engine, the renderer or the settings, others hand a number block
 * to the network through Post or to the GUI through SendToGui. The free functions at the end make
 * the savegame folder and put the command group together with its sub groups.
 */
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
#include "render/world/GameView.h"
#include "render/world/WorldRender.h"

namespace {
namespace game_group {

// The command numbers: a row's place in the table.
enum GameCommand : int32_t {
    // A new command needs its name here and its row in Commands() at the same position, before
    // kGameCommandCount, which holds the number of commands.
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

// One-letter names for the parameter types, so that a table row with several parameters still fits
// on a line.
constexpr int32_t I = CCommandGroup::PARAM_INT;
constexpr int32_t F = CCommandGroup::PARAM_FLOAT;
constexpr int32_t S = CCommandGroup::PARAM_STRING;

// Indexed by player slot, so it needs one name for each of the kPlayerSlots slots.
constexpr const char* kColourNames[] = {"yellow", "blue", "green", "red", "purple", "pink", "orange", "cyan", "white"};
constexpr int32_t kPlayerSlots = 9;
// ListPlayers writes this many lines, however many humans it finds in the slots.
constexpr int32_t kListedPlayers = 8;
constexpr int32_t kCheatResources = 5;
constexpr int32_t kCheatAmount = 1000;
// The quick save was not asked for: a menu is open, no game runs or its folder cannot be made.
constexpr const char* kQuickSaveRefused = "Schnellspeichern nicht m\xF6glich";
// The kGui... numbers up to kGuiShowPortraitGuid, apart from the flags and the panel base, are
// message numbers and stand first in a block for SendToGui. The parameter count follows, then the
// parameters.
constexpr int32_t kGuiSelectNextTypeGroup = 384;
constexpr int32_t kGuiShowBuildMenu = 298;
// A right click on a slot button ({112, 2, HID, slot kind}) selects that object alone.
constexpr int32_t kGuiSelectHandle = 112;
constexpr int32_t kGuiSelectHeroFlags = 0x14000000;
// Added to the panel number typed at the console: panel 3 is sent to the GUI as 183.
constexpr int32_t kBuildMenuPanelBase = 180;
constexpr int32_t kGuiShowPortraitGuid = 385;
constexpr int32_t kConsoleTextKind = 2;
constexpr uint32_t kConsoleTextColour = 0xFFFFFFFFu;
// Ten seconds on the screen.
constexpr int32_t kConsoleTextMs = 10000;
// The quest and tip log pages share one menu state.
constexpr int32_t kQuestMenuState = 3;
constexpr const char* kQuestMenuPage = "questmenu";
constexpr const char* kTipLogMenuPage = "tiplogmenu";

// The world's switch bit of each "render..." command.
uint32_t RenderMaskBit(int32_t commandId)
{
    // Objects are the default, so a further "render..." command needs its own case here; without
    // one it would switch the objects.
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
    // Turns the result of CInfoMessages::ShowMessage into the console's answer for "igmsg". A
    // result without a case of its own still gets an answer through the default.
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

// The engine and the GUI are kept as plain pointers and are not owned, so both must outlive the
// group. The GUI may be null, and the functions using it check for that; the engine is used
// unchecked and must be there.
CDispatcherGameEngine::CDispatcherGameEngine(const std::string& name, CGameEngine* engine, CIngameGui* gui,
                                             std::string saveFolder)
    : CCommandGroup(name), m_GameEngine(engine), m_Gui(gui), m_SaveFolder(std::move(saveFolder))
{
    AddCommandTable(Commands());
}

void CDispatcherGameEngine::Post(std::vector<int32_t> block) const
{
    // A block holds the command number, the count of its parameters and then the parameters, as in
    // {PCMD_SET_AKT_PLAYER, 1, 4} for player 4. Without a network object the block is dropped and
    // the caller is not told.
    if (IGameNetwork* network = m_GameEngine->GetNetwork())
        network->PostCommand(block);
}

void CDispatcherGameEngine::SendToGui(std::vector<int32_t> block) const
{
    // The GUI gets just the address of the first number, without a length. The count in the second
    // place must therefore match the parameters behind it.
    if (m_Gui)
        m_Gui->OnMessage(block.data());
}

CInfoMessages* CDispatcherGameEngine::InfoMessages() const
{
    // Null when there is no GUI or the GUI has no HUD info yet, so callers test the result before
    // they show a message.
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
    // The longest line, "Spieler 7: (nicht vorhanden)" with its line break, has 29 characters and
    // fits well; snprintf would cut a longer one instead of writing past the end.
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
    // Starts at 0, the value that asks for reading, so nothing is written unless the second
    // parameter asks for it.
    int32_t out = 0;
    GetStringParam(0, file);
    GetIntParam(1, out);
    // Tested before the name is joined to the save folder, so that the command cannot write to
    // another folder.
    if (file.empty() || !IsBareFileName(file))
        return "Nur ein Name ohne Ordner ist erlaubt.";
    if (out == 0) {
        // Reading an engine over the running one would leave a half-loaded game behind on a bad
        // file; whole games load through the savegame loader (the root's "Serialize").
        return CGeneralCommandGroup::NotAvailable("Serialize");
    }
    CCompressedFile stream;
    // The folder comes first, since opening a file for writing does not create the folders above
    // it. If the folder cannot be made, the open is not tried, and both failures give the same
    // answer.
    if (!MakeSavegameFolder(m_SaveFolder) || !stream.Open(m_SaveFolder + "/" + file, CCompressedFile::MODE_COMPRESS | CFile::modeCreate | CFile::modeWrite))
        return "error couldn\xB4t open file";
    CTextArchive archive;
    archive.Attach(&stream, false);
    // The whole engine goes through the archive into the compressed stream as one named member.
    // The stream must stay open until this call is back.
    archive.MemberObject("m_GameEngine", *m_GameEngine, 0);
    stream.Close();
    return "ok";
}

// Shared by "SetUnitsToArea", "ReColorHandles" and "convertunit", told apart by the row's number,
// so that one test for a network game covers all three. The refusal starts with the command's name
// from the row. Its \xfc is a single byte for the umlaut; a hex escape swallows each hex digit
// that follows, and the "g" ends it here.
std::string CDispatcherGameEngine::ChangeUnits(const Command& row)
{
    using namespace game_group;
    CGameEngine& game = *m_GameEngine;
    // These change objects at once on this machine only: in a network game the others would
    // go on without the change.
    if (game.GetNetwork() && game.GetNetwork()->IsNetworkGame())
        return std::string(row.name) + ": im Netzwerkspiel nicht verf\xfcgbar";
    int32_t a = 0, b = 0, c = 0;
    std::string text;
    // Read before the command is known. For "convertunit" the first parameter is the unit's name,
    // so a is not used there and b holds the new owner value from the second place.
    GetIntParam(0, a);
    GetIntParam(1, b);
    switch (row.id) {
    case kSetUnitsToArea:
        GetIntParam(2, c);
        GetStringParam(3, text);
        // The order is that of the table row: player, count, guid, area name.
        game.SetUnitsToArea(a, b, c, text, std::string());
        break;
    case kReColorHandles:
        GetStringParam(2, text);
        game.ReColorHandles(a, b, text);
        break;
    // Serves "convertunit". A further command sent here needs its own case, or it would be carried
    // out as a conversion.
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
    // Without a front end no page could open, so the menu state is left alone too; otherwise the
    // game would believe in a menu that nobody can close.
    if (!front)
        return;
    if (show) {
        // A page opens only over the plain game: with a menu already there or the GUI paused, the
        // request is dropped and the command still answers "ok".
        if (game.GetMenuState() != MENUSTATE_NONE || game.IsGUIPaused())
            return;
        // The state is set before the page opens, so that code running while it opens already
        // finds the menu state in place.
        game.SetMenuState(kQuestMenuState);
        front->OpenGameMenu(page);
    } else if (game.GetMenuState() == kQuestMenuState) {
        // Reached only while the shared log page state is set, so a hide command leaves the state
        // of other menus as it is.
        game.SetMenuState(MENUSTATE_NONE);
        front->CloseGameMenu(page);
    }
}

std::string CDispatcherGameEngine::Execute(int32_t commandId)
{
    // The row itself is handed to the executor, so functions shared by several commands can read
    // its number and name. A number without a row gives the error text.
    const Command* row = FindTableRow(Commands(), commandId);
    return row ? row->executor(*this, *row) : "Fehler in CDispatcherGameEngine";
}

// Each row gives the number, the console name, the parameters with their labels and types, and the
// executor. The executors capture nothing and get the group as g, so one static table serves every
// instance. Parameters are read by their place in the row: a change in a row's parameter list must
// be followed in the indexes of its executor.
std::span<const CDispatcherGameEngine::Command> CDispatcherGameEngine::Commands()
{
    using namespace game_group;
    using Self = CDispatcherGameEngine;
    // Shared by the four "render..." rows; the row's number chooses the bit. Other bits keep their
    // value: with a mask of 7 and a bit worth 2, parameter 0 gives 5 and parameter 1 gives 7
    // again. Without a world renderer nothing happens.
    static constexpr auto renderSwitch = [](Self& g, const Command& row) -> std::string {
        if (CWorldRender* world = CGameView(*g.m_GameEngine).GetWorldRender()) {
            const uint32_t bit = RenderMaskBit(row.id);
            world->m_RenderMask = g.IntParam(0) != 0 ? world->m_RenderMask | bit : world->m_RenderMask & ~bit;
        }
        return std::string();
    };
    // Behind both "addtogroup" and "addgroup", which are two names for the same action. Without a
    // current player it does nothing.
    static constexpr auto addToGroup = [](Self& g, const Command&) -> std::string {
        if (CPlayer* player = g.m_GameEngine->GetAktPlayer())
            player->AddSelectionToGroup(g.IntParam(0));
        return std::string();
    };
    // Passes the row on, since ChangeUnits needs its number to choose the action and its name for
    // the refusal.
    static constexpr auto changeUnits = [](Self& g, const Command& row) { return g.ChangeUnits(row); };
    // Built on the first call and kept until the program ends. The rows stand in the order of
    // GameCommand.
    static const Command commands[] = {
        {kPause, "pause", {}, [](Self& g, const Command&) -> std::string {
             g.m_GameEngine->PauseGame();
             return "Spiel angehalten";
         }},
        {kResume, "resume", {}, [](Self& g, const Command&) -> std::string {
             g.m_GameEngine->ResumeGame();
             return "Spiel fortgesetzt";
         }},
        {kSetSpeed, "setspeed", {{"gamespeed", I}}, [](Self& g, const Command&) -> std::string {
             // Writes the setting and does not call the engine; "changegamespeed" further down
             // changes the engine's speed and then stores the result here.
             if (g_pSettings)
                 g_pSettings->GameSpeed = g.IntParam(0);
             return std::string();
         }},
        {kSetPlayer, "setplayer", {{"playernummer", I}}, [](Self& g, const Command&) -> std::string {
             // The change of player is posted as a command instead of being set on the engine
             // here, so it takes the same way as other player commands.
             g.Post({PCMD_SET_AKT_PLAYER, 1, g.IntParam(0)});
             return std::string();
         }},
        {kListPlayers, "listplayers", {}, [](Self& g, const Command&) { return g.ListPlayers(); }},
        {kShowRaster, "showRaster", {{"show", I}}, [](Self& g, const Command&) -> std::string {
             g.m_GameEngine->SetShowRaster(g.IntParam(0));
             return std::string();
         }},
        {kSaveCameraOffset, "savecameraoffset", {}, [](Self& g, const Command&) -> std::string {
             // An empty answer means success; a refusal by the engine is reported as a
             // write-protected camera.ini.
             return g.m_GameEngine->SaveCameraOffset() ? std::string() : "camera.ini writeprotected!";
         }},
        {kSetPpRaster, "setppraster", {{"ppraster", I}}, [](Self& g, const Command&) -> std::string {
             g.m_GameEngine->SetPathPlaneDisplay(g.IntParam(0));
             return std::string();
         }},
        {kRenderTerrain, "renderterrain", {{"splaton", I}}, renderSwitch},
        {kRenderWater, "renderwater", {{"wateron", I}}, renderSwitch},
        {kRenderEffects, "rendereffects", {{"effectson", I}}, renderSwitch},
        {kRenderObjects, "renderobjects", {{"objectson", I}}, renderSwitch},
        {kStoreGroup, "storegroup", {{"groupid", I}}, [](Self& g, const Command&) -> std::string {
             // The group belongs to the current player, and there may be none, for example before
             // a game has set one.
             if (CPlayer* player = g.m_GameEngine->GetAktPlayer())
                 player->StoreGroup(g.IntParam(0));
             return std::string();
         }},
        {kSelectGroup, "selectgroup", {{"groupid", I}}, [](Self& g, const Command&) -> std::string {
             if (CPlayer* player = g.m_GameEngine->GetAktPlayer())
                 player->SelectGroup(g.IntParam(0));
             return std::string();
         }},
        {kShowFog, "showfog", {{"show", I}}, [](Self& g, const Command&) -> std::string {
             // Sets the fog's debug mode, while "togglefog" below goes through SetShowMode. The
             // two commands use different calls, so one is not simply the other with a fixed
             // parameter.
             if (CHandleManager* handles = g.m_GameEngine->GetHandleManager())
                 handles->GetFog().SetDebugShowMode(g.IntParam(0));
             return std::string();
         }},
        {kTogglePause, "togglepause", {}, [](Self& g, const Command&) -> std::string {
             g.m_GameEngine->TogglePause();
             return std::string();
         }},
        {kToggleFog, "togglefog", {}, [](Self& g, const Command&) -> std::string {
             if (CHandleManager* handles = g.m_GameEngine->GetHandleManager())
                 handles->GetFog().SetShowMode(-1);
             return std::string();
         }},
        {kPlayNationMusic, "playnationmusic", {{"nation", I}}, [](Self& g, const Command&) -> std::string {
             g.m_GameEngine->PlayNationMusic(g.IntParam(0));
             return std::string();
         }},
        {kSetPlayerCam, "setplayercam", {{"playernummer", I}}, [](Self& g, const Command&) -> std::string {
             // The same block goes out twice, which is the only difference from "setplayer".
             // Dropping one of them would make the two commands equal.
             g.Post({PCMD_SET_AKT_PLAYER, 1, g.IntParam(0)});
             g.Post({PCMD_SET_AKT_PLAYER, 1, g.IntParam(0)});
             return std::string();
         }},
        {kShowText, "showText", {{"TextID", I}}, [](Self& g, const Command&) -> std::string {
             // The text is looked up by its ID and shown in white for ten seconds. Without a HUD
             // the command does nothing and still gives an empty answer.
             if (CInfoMessages* messages = g.InfoMessages())
                 messages->ShowTextById(kConsoleTextKind, g.IntParam(0), kConsoleTextColour, kConsoleTextMs);
             return std::string();
         }},
        {kCamKeys, "CamKeys", {{"status", I}}, [](Self& g, const Command&) -> std::string {
             g.m_GameEngine->SetCamKeys(g.IntParam(0) != 0);
             return std::string();
         }},
        {kAddFlowControl, "addflowcontrol", {{"flowfile", S}}, [](Self& g, const Command&) -> std::string {
             // Flow files are level files: a bare name, looked up where the level's own are.
             const std::string file = g.StringParam(0);
             if (!IsBareFileName(file) || file.empty())
                 return "error loading " + file + "!";
             // The name has passed the test above by now, so a failure here comes from the engine;
             // both cases give the same answer.
             return g.m_GameEngine->AddFlowControl(file) ? "ok" : "error loading " + file + "!";
         }},
        // The named areas, each with its cells, into the log.
        {kShowAreas, "ShowAreas", {}, [](Self& g, const Command&) -> std::string {
             for (const auto& [name, area] : g.m_GameEngine->GetAreas())
                 Logger().Info("Gebiet %s: %d,%d - %d,%d\n", name.c_str(), area.left, area.top, area.right,
                               area.bottom);
             return "ok";
         }},
        {kGetGuidCountInArea, "GetGuidCountInArea", {{"plid", I}, {"guid", I}, {"area", S}},
         [](Self& g, const Command&) -> std::string {
             // The counting commands return the bare number as text, without any words around it.
             return Number(g.m_GameEngine->GetGuidCountInArea(g.IntParam(0), g.IntParam(1), g.StringParam(2)));
         }},
        {kIsAreaInSight, "IsAreaInSight", {{"plid", I}, {"area", S}}, [](Self& g, const Command&) -> std::string {
             return g.m_GameEngine->IsAreaInSight(g.IntParam(0), g.StringParam(1), 0) ? "inSight" : "not inSight";
         }},
        {kGetGuidCount, "GetGuidCount", {{"plid", I}, {"guid", I}}, [](Self& g, const Command&) -> std::string {
             return Number(g.m_GameEngine->CountUnits(g.IntParam(0), g.IntParam(1)));
         }},
        {kCenterCameraOnArea, "CenterCameraOnArea", {{"plid", I}, {"area", S}},
         [](Self& g, const Command&) -> std::string {
             g.m_GameEngine->MoveCameraToArea(0, g.StringParam(1));
             return "ok";
         }},
        {kSetUnitsToArea, "SetUnitsToArea", {{"plid", I}, {"count", I}, {"guid", I}, {"area", S}}, changeUnits},
        {kSetGuiPaused, "SetGUIPaused", {{"set", I}}, [](Self& g, const Command&) -> std::string {
             g.m_GameEngine->SetGUIPaused(g.IntParam(0) != 0);
             return "ok";
         }},
        {kAddAreaView, "AddAreaView", {{"plid", I}, {"areaname", S}}, [](Self& g, const Command&) -> std::string {
             g.m_GameEngine->AddAreaView(g.IntParam(0), g.StringParam(1));
             return "ok";
         }},
        {kRemoveAreaView, "RemoveAreaView", {{"plid", I}, {"areaname", S}}, [](Self& g, const Command&) -> std::string {
             g.m_GameEngine->RemoveAreaView(g.IntParam(0), g.StringParam(1));
             return "ok";
         }},
        {kReColorHandles, "ReColorHandles", {{"guid", I}, {"color", I}, {"areaname", S}}, changeUnits},
        {kTestBuildable, "TestBuildable", {{"plid", I}, {"guid", I}}, [](Self& g, const Command&) -> std::string {
             return g.m_GameEngine->TestBuildable(g.IntParam(0), static_cast<GUID>(g.IntParam(1))) ? "buildable"
                                                                                                    : "not buildable";
         }},
        {kGetWaterPart, "GetWaterPart", {},
         [](Self& g, const Command&) -> std::string { return Number(g.m_GameEngine->GetWaterPart()); }},
        {kSetAttackPoints, "setattackpoints", {{"points", I}}, [](Self& g, const Command&) -> std::string {
             // The music box is optional, so without one the points are dropped silently.
             if (IGameMusic* music = g.m_GameEngine->GetMusicBox())
                 music->SetAttackPoints(g.IntParam(0));
             return std::string();
         }},
        {kToggleShowKISelection, "ToggleShowKISelection", {}, [](Self& g, const Command&) -> std::string {
             g.m_GameEngine->ToggleShowKISelection();
             return std::string();
         }},
        {kControlOtherUnits, "ControlOtherUnits", {{"set", I}}, [](Self& g, const Command& row) -> std::string {
             // The other machines of a network game would refuse such orders and part from this one.
             CGameEngine& game = *g.m_GameEngine;
             if (game.GetNetwork() && game.GetNetwork()->IsNetworkGame())
                 return std::string(row.name) + ": im Netzwerkspiel nicht verf\xfcgbar";
             // Any value but 0 switches it on, negative ones too.
             game.SetControlOtherUnits(g.IntParam(0) != 0);
             return std::string();
         }},
        {kCinemaScope, "CinemaScope", {{"set", I}}, [](Self& g, const Command&) -> std::string {
             g.m_GameEngine->SetCinemaScope(g.IntParam(0) != 0);
             return std::string();
         }},
        {kMoveUnit, "moveUnit", {{"name", S}, {"areaziel", S}, {"areablick", S}},
         [](Self& g, const Command&) -> std::string {
             g.m_GameEngine->MoveUnit(g.StringParam(0), g.StringParam(1), g.StringParam(2), 0);
             return std::string();
         }},
        {kSpecialMove, "specialmove", {{"name", S}, {"animid", I}, {"time", I}},
         [](Self& g, const Command&) -> std::string {
             // Every object of that name, as its owner's command on every machine.
             for (HID hid : g.m_GameEngine->FindHandlesByName(g.StringParam(0)))
                 g.Post({PCMD_PLAY_ANIMATION, 3, hid, g.IntParam(1), g.IntParam(2)});
             return std::string();
         }},
        {kStopSpecialMove, "stopspecialmove", {{"name", S}}, [](Self& g, const Command&) -> std::string {
             // One block per object of that name; if several share it, all of them stop. With no
             // match the loop posts nothing, and the empty answer does not show it.
             for (HID hid : g.m_GameEngine->FindHandlesByName(g.StringParam(0)))
                 g.Post({PCMD_STOP_ANIMATION, 1, hid});
             return std::string();
         }},
        {kShowPortrait, "showportrait", {{"position", I}, {"frameguid", I}, {"portraitguid", I}},
         [](Self& g, const Command&) -> std::string {
             g.m_GameEngine->ShowPortrait(g.IntParam(0), g.IntParam(1), g.IntParam(2));
             return "ok";
         }},
        {kHidePortrait, "hideportrait", {{"position", I}}, [](Self& g, const Command&) -> std::string {
             g.m_GameEngine->HidePortrait(g.IntParam(0));
             return "ok";
         }},
        {kShowDlgText, "showdlgtext", {{"position", I}, {"guid", I}}, [](Self& g, const Command&) -> std::string {
             // The console takes the position first, the engine the text's guid first, so the two
             // indexes are crossed on purpose of the call.
             g.m_GameEngine->ShowDlgText(g.IntParam(1), g.IntParam(0));
             return "ok";
         }},
        {kHideDlgTxt, "hidedlgtxt", {}, [](Self& g, const Command&) -> std::string {
             // There is no position to give: the command ends the speaking as a whole instead of
             // hiding one text.
             g.m_GameEngine->EndSpeaking();
             return "ok";
         }},
        {kStartDialogTrigger, "startDialogTrigger", {{"filename", S}}, [](Self& g, const Command&) -> std::string {
             const std::string file = g.StringParam(0);
             // The name is kept in a local because the failure answer repeats it.
             return g.m_GameEngine->StartDialogTrigger(file) ? "ok" : "error loading " + file + "!";
         }},
        {kStopDialogTrigger, "stopDialogTrigger", {}, [](Self& g, const Command&) -> std::string {
             g.m_GameEngine->StopDialogTrigger();
             return "ok";
         }},
        {kMoveUnitToTempRunningList, "MoveUnitToTempRunningList", {{"unitname", S}},
         [](Self& g, const Command&) -> std::string {
             g.m_GameEngine->MoveUnitToTempRunningList(g.StringParam(0));
             return std::string();
         }},
        {kRemoveUnitFromTempRunningList, "RemoveUnitFromTempRunningList", {{"unitname", S}},
         [](Self& g, const Command&) -> std::string {
             g.m_GameEngine->RemoveUnitFromTempRunningList(g.StringParam(0));
             return std::string();
         }},
        {kShowPtnRaster, "ShowPtnRaster", {{"On", I}}, [](Self& g, const Command& row) -> std::string {
             CWorldRender* world = CGameView(*g.m_GameEngine).GetWorldRender();
             if (!world)
                 return CGeneralCommandGroup::NotAvailable(row.name);
             // Below 0 toggles, 0 hides, above 0 shows: with the raster shown, -1 and 0 both hide
             // it and 1 leaves it shown. The answer below reads the flag after the change, so it
             // tells the new state after a toggle as well.
             world->m_IsShowPatternRaster = g.IntParam(0) < 0 ? !world->m_IsShowPatternRaster : g.IntParam(0) != 0;
             return world->m_IsShowPatternRaster ? "Patternraster wird angezeigt." : "Patternraster ist ausgeblendet.";
         }},
        {kBuildBuilding, "BuildBuilding", {{"unit", S}, {"guid", I}, {"rasterxpos", I}, {"rasterypos", I}},
         [](Self& g, const Command&) -> std::string {
             g.m_GameEngine->BuildBuildingByName(g.StringParam(0), g.IntParam(1), g.IntParam(2), g.IntParam(3));
             return std::string();
         }},
        {kSetCamPlanar, "SetCamPlanar", {}, [](Self& g, const Command&) -> std::string {
             g.m_GameEngine->SetCamPlanar();
             return std::string();
         }},
        {kAddInfoFrame, "addinfoframe", {{"textguid", I}, {"xpos", I}, {"ypos", I}},
         [](Self& g, const Command&) -> std::string {
             // The console names the text first and then the place; the engine wants x, y and then
             // the text, hence the indexes 1, 2, 0.
             g.m_GameEngine->AddInfoFrame(g.IntParam(1), g.IntParam(2), g.IntParam(0), 0);
             return "ok";
         }},
        {kRemoveInfoFrame, "removeinfoframe", {{"textguid", I}}, [](Self& g, const Command&) -> std::string {
             g.m_GameEngine->RemoveInfoFrame(g.IntParam(0));
             return "ok";
         }},
        {kTrainForward, "trainforward", {{"trainname", S}, {"zielarea", S}},
         [](Self& g, const Command&) -> std::string {
             // Both train commands use the same engine call; its first argument is true for
             // forward and false for backward.
             g.m_GameEngine->MoveTrain(true, g.StringParam(0), g.StringParam(1));
             return std::string();
         }},
        {kTrainBackward, "trainbackward", {{"trainname", S}, {"zielarea", S}},
         [](Self& g, const Command&) -> std::string {
             g.m_GameEngine->MoveTrain(false, g.StringParam(0), g.StringParam(1));
             return std::string();
         }},
        {kSetLight, "setlight", {{"lightname", S}}, [](Self& g, const Command&) -> std::string {
             const std::string light = g.StringParam(0);
             // An unknown light is reported in the log alone; the console answer stays empty
             // either way.
             if (!g.m_GameEngine->SetLight(light))
                 Logger().Warning("Licht \"%s\" gibt es nicht.\n", light.c_str());
             return std::string();
         }},
        {kSetCameraToUnit, "SetCameraToUnit", {{"unit", S}}, [](Self& g, const Command&) -> std::string {
             unsigned hid = 0;
             // The parameter is a string because the object's number is read as hexadecimal: "1F"
             // means 31, and a leading "0x" is accepted too. If no number can be read, as with
             // "xyz", the camera stays as it was.
             if (std::sscanf(g.StringParam(0).c_str(), "%x", &hid) == 1)
                 g.m_GameEngine->SetCameraHID(static_cast<HID>(hid));
             return std::string();
         }},
        {kToogleAvailableNumbers, "ToogleAvailableNumbers", {}, [](Self& g, const Command&) -> std::string {
             g.m_GameEngine->ToggleAvailableNumbers();
             return std::string();
         }},
        {kSerialize, "Serialize", {{"filename", S}, {"in/out", I}},
         [](Self& g, const Command&) { return g.SerializeEngine(); }},
        {kToggleUpdateGrobRaster, "ToggleUpdateGrobRaster", {}, [](Self& g, const Command& row) -> std::string {
             PathPlanner* planner = g.m_GameEngine->GetPathPlanner();
             if (!planner)
                 return CGeneralCommandGroup::NotAvailable(row.name);
             // ToggleCoarseUpdate flips the switch and returns a value that picks the answer, so
             // there is no second query.
             return planner->ToggleCoarseUpdate() ? "UpdateGrobRaster - on" : "UpdateGrobRaster - off";
         }},
        {kUpdatePPLayers, "UpdatePPLayers", {}, [](Self& g, const Command&) -> std::string {
             // Asks for all planes at once through the mask. Without a planner there is nothing to
             // merge, and the answer is still "ok".
             if (PathPlanner* planner = g.m_GameEngine->GetPathPlanner())
                 planner->MergePlaneRegions(PATH_MASK_ALL);
             return "ok";
         }},
        {kSaveCamera, "SaveCamera", {{"filename", S}}, [](Self& g, const Command&) -> std::string {
             // Camera files are written beside the savegames, under a bare name only.
             const std::string file = g.StringParam(0);
             // The tests run from left to right, so a refused name does not leave a newly made
             // folder behind.
             if (file.empty() || !IsBareFileName(file) || !MakeSavegameFolder(g.m_SaveFolder))
                 return "error";
             return g.m_GameEngine->SaveCamera(g.m_SaveFolder + "/" + file) ? "ok" : "error";
         }},
        {kEndGame, "EndGame", {{"plid", I}, {"success", I}}, [](Self& g, const Command&) -> std::string {
             // Carries the player and the success value. The "ok" says that the command was handed
             // to Post, not that the game has ended.
             g.Post({PCMD_SET_GAME_END_STATUS, 2, g.IntParam(0), g.IntParam(1)});
             return "ok";
         }},
        {kShowInfoText, "ShowInfoText", {{"position", I}, {"textid", I}}, [](Self& g, const Command&) -> std::string {
             // The engine refuses with false, and the answer names both possible reasons because
             // the result does not tell them apart.
             return g.m_GameEngine->ShowInfoText(g.IntParam(0), g.IntParam(1)) ? "ok"
                                                                                 : "Fehler: kein Text oder falsche Position";
         }},
        {kSetQuestTask, "SetQuestTask", {{"taskid", I}, {"success", I}}, [](Self& g, const Command&) -> std::string {
             g.m_GameEngine->SetQuestTask(g.IntParam(0), g.IntParam(1));
             return "ok";
         }},
        {kSetCameraRotation, "SetCameraRotation", {{"winkel", I}, {"time", I}},
         [](Self& g, const Command&) -> std::string {
             g.m_GameEngine->SetCameraRotation(g.IntParam(0), g.IntParam(1));
             return "ok";
         }},
        {kStartInGameDialog, "StartInGameDialog", {{"textguid", I}, {"position", I}},
         [](Self& g, const Command&) -> std::string {
             // Here the text comes before the position, the reverse of "showdlgtext"; the engine
             // call takes them in the same order.
             g.m_GameEngine->StartInGameDialog(g.IntParam(0), g.IntParam(1));
             return "ok";
         }},
        {kSetWeather, "SetWeather", {{"weatherid", I}}, [](Self& g, const Command&) -> std::string {
             g.m_GameEngine->SetWeather(g.IntParam(0));
             return "ok";
         }},
        {kShowQuestMenu, "ShowQuestMenu", {{"On = 1, Off = 0", I}}, [](Self& g, const Command&) -> std::string {
             g.ShowMenuPage(kQuestMenuPage, g.IntParam(0) != 0);
             return "ok";
         }},
        {kShowIngameOptions, "ShowIngameOptions", {{"On = 1, Off = 0", I}}, [](Self& g, const Command&) -> std::string {
             // Opening goes through the engine, closing straight to the front end by the page's
             // name, so the string here must stay equal to the name under which that page opens.
             if (g.IntParam(0) != 0)
                 g.m_GameEngine->ShowIngameOptions();
             else if (IGameFrontEnd* front = g.m_GameEngine->GetFrontEnd())
                 front->CloseGameMenu("ingameoptions");
             return "ok";
         }},
        {kFreeFly, "FreeFly", {{"On = 1, Off = 0", I}}, [](Self& g, const Command&) -> std::string {
             // The answer follows this parameter and is not read back from the camera.
             const bool on = g.IntParam(0) != 0;
             if (IGameCamera* camera = g.m_GameEngine->GetCamera())
                 camera->SetFreeFly(on);
             return on ? "Freefly on." : "Freefly off";
         }},
        {kRandomCounter, "randomcounter", {},
         [](Self& g, const Command&) -> std::string { return Number(g.m_GameEngine->GetRandomIndex()); }},
        {kShowChatWindow, "showchatwindow", {{"type", I}}, [](Self& g, const Command&) -> std::string {
             g.m_GameEngine->ShowChatWindow(g.IntParam(0));
             return "ok";
         }},
        {kConvertUnit, "convertunit", {{"unitname", S}, {"newHL", I}}, changeUnits},
        {kScheich, "scheich", {}, [](Self& g, const Command&) -> std::string {
             // Through the command executor, which gives resources from nothing only where cheats
             // count (single player, or a network game whose host allows them).
             CGameEngine& game = *g.m_GameEngine;
             // Narrower than the executor's own rule: in a network game nothing is posted from
             // here at all, whether or not its host allows cheats. A current player is needed as
             // the receiver.
             if (game.GetAktPlayer() && !(game.GetNetwork() && game.GetNetwork()->IsNetworkGame())) {
                 // One block for each of the resources 0 to 4, with 1000 units each, so a full run
                 // posts five commands.
                 for (int32_t resource = 0; resource < kCheatResources; ++resource)
                     g.Post({PCMD_ADD_RESOURCE, 3, game.GetAktPlayerIndex(), resource, kCheatAmount});
             }
             return "ok";
         }},
        {kIgMsg, "igmsg", {{"msgid", I}, {"x-rasterpos", I}, {"y-rasterpos", I}, {"flags", I}},
         [](Self& g, const Command&) -> std::string {
             // Without a HUD there are no messages to ask, and the answer is the one for
             // SHOW_NONE, "not exist".
             CInfoMessages* messages = g.InfoMessages();
             return InfoMessageAnswer(messages ? messages->ShowMessage(g.IntParam(0), g.IntParam(1), g.IntParam(2),
                                                                        static_cast<uint32_t>(g.IntParam(3)))
                                               : CInfoMessages::SHOW_NONE);
         }},
        {kShowHeightmap, "ShowHeightmap", {{"0=Hide, 1=Show, -1=Toggle", I}},
         [](Self& g, const Command&) -> std::string {
             // Read once into a local, as it is tested twice below. The rule is that of
             // "ShowPtnRaster": below 0 toggles, 0 hides, above 0 shows.
             const int32_t show = g.IntParam(0);
             if (CWorldRender* world = CGameView(*g.m_GameEngine).GetWorldRender())
                 world->m_IsShowHeightmap = show < 0 ? !world->m_IsShowHeightmap : show != 0;
             return std::string();
         }},
        {kRenderAreas, "RenderAreas", {{"0=Hide, 1=Show, -1=Toggle", I}}, [](Self& g, const Command&) -> std::string {
             // The number goes on unchanged, so the toggle for -1 named in the label is up to the
             // engine and not worked out here.
             g.m_GameEngine->SetRenderAreas(g.IntParam(0));
             return std::string();
         }},
        {kToogleTriggerEngine, "ToogleTriggerEngine", {}, [](Self& g, const Command&) -> std::string {
             // Switches the display of the trigger engine. The similarly spelled
             // "toggletriggerengine" near the end of the table halts the level scripts instead, so
             // the two must not be mixed up or merged.
             g.m_GameEngine->ToggleTriggerEngineDisplay();
             return std::string();
         }},
        {kChangeTriggerOffset, "ChangeTriggerOffset", {}, [](Self& g, const Command&) -> std::string {
             g.m_GameEngine->ChangeTriggerOffset();
             return std::string();
         }},
        {kAddToGroup, "addtogroup", {{"groupid", I}}, addToGroup},
        {kChangeGameSpeed, "changegamespeed", {{"add", I}}, [](Self& g, const Command&) -> std::string {
             // The settings keep the chosen speed for the next game and the options page.
             if (const int32_t speed = g.m_GameEngine->ChangeGameSpeed(g.IntParam(0), false); speed >= 0 && g_pSettings)
                 g_pSettings->GameSpeed = speed;
             return std::string();
         }},
        {kToggleShowBBox, "ToggleShowBBox", {}, [](Self& g, const Command&) -> std::string {
             // The flag lives in the world renderer, so it is lost with it; there is no copy in
             // the settings.
             if (CWorldRender* world = CGameView(*g.m_GameEngine).GetWorldRender())
                 world->m_IsShowBBox = !world->m_IsShowBBox;
             return std::string();
         }},
        {kSelectNextTypeGroup, "SelectNextTypeGroup", {}, [](Self& g, const Command&) -> std::string {
             // A message without parameters still carries its count of 0. The answer does not
             // depend on whether a GUI was there to receive it.
             g.SendToGui({kGuiSelectNextTypeGroup, 0});
             return "TAB sent - OK";
         }},
        {kAddGroup, "addgroup", {{"groupid", I}}, addToGroup},
        {kSetLODThreshold, "SetLODThreshold", {{"Distance", I}}, [](Self& g, const Command&) -> std::string {
             // The console takes whole numbers here, while the setting is a float. Without
             // settings the value is dropped.
             if (g_pSettings)
                 g_pSettings->LODThreshold = static_cast<float>(g.IntParam(0));
             return std::string();
         }},
        {kSetLODMinLevel, "SetLODMinLevel", {{"MinLevel", I}}, [](Self& g, const Command&) -> std::string {
             if (g_pSettings)
                 g_pSettings->LODMinLevel = g.IntParam(0);
             return std::string();
         }},
        {kQuickSave, "quicksave", {}, [](Self& g, const Command&) -> std::string {
             return g.m_GameEngine->QuickSave() ? "ok" : kQuickSaveRefused;
         }},
        {kCameraTool, "CameraTool", {}, [](Self& g, const Command&) -> std::string {
             // The two further pages of the tool are closed before its first page opens, so that
             // they do not stay on the screen beside it.
             if (IGameFrontEnd* front = g.m_GameEngine->GetFrontEnd()) {
                 front->CloseGameMenu("CameraTool2");
                 front->CloseGameMenu("CameraTool3");
                 front->OpenGameMenu("CameraTool");
             }
             return "ok";
         }},
        {kLinkCameraToSelectedHandle, "LinkCameraToSelectedHandle", {}, [](Self& g, const Command&) -> std::string {
             CHandleManager* handles = g.m_GameEngine->GetHandleManager();
             // The count must be tested before front() is used below, since front() of an empty
             // list is undefined.
             if (!handles || handles->GetSelection().GetSelectionCount() == 0)
                 return "Kein Handle selektiert.";
             // With several objects selected, the camera follows the first in the selection's
             // order.
             g.m_GameEngine->SetCameraHID(handles->GetSelection().GetSelected().front()->GetHID());
             return "ok";
         }},
        {kUnlinkCamera, "UnlinkCamera", {}, [](Self& g, const Command&) -> std::string {
             // Object number 0 stands for no object and releases the camera, whether it was linked
             // by selection or by "SetCameraToUnit".
             g.m_GameEngine->SetCameraHID(0);
             return "ok";
         }},
        {kToggleFromProjection, "ToggleFromProjection", {}, [](Self& g, const Command&) -> std::string {
             // Index 0 belongs to the "from" line and index 1 to the "at" line, which
             // "ToggleAtProjection" flips below. Each can be shown without the other.
             if (CWorldRender* world = CGameView(*g.m_GameEngine).GetWorldRender())
                 world->m_IsShowSplines[0] = !world->m_IsShowSplines[0];
             return "ok";
         }},
        {kQuickLoad, "quickload", {}, [](Self& g, const Command&) -> std::string {
             g.m_GameEngine->QuickLoad();
             return "ok";
         }},
        {kToggleAtProjection, "ToggleAtProjection", {}, [](Self& g, const Command&) -> std::string {
             if (CWorldRender* world = CGameView(*g.m_GameEngine).GetWorldRender())
                 world->m_IsShowSplines[1] = !world->m_IsShowSplines[1];
             return "ok";
         }},
        {kSingleStep, "SingleStep", {}, [](Self& g, const Command&) -> std::string {
             g.m_GameEngine->SetSingleStep();
             return std::string();
         }},
        {kSetFrameSkipMinLevel, "SetFrameSkipMinLevel", {{"MinLevel", I}}, [](Self& g, const Command&) -> std::string {
             // Despite the command's name this is stored as SkipFrames; "SetFrameSkipThreshold"
             // below sets SkipThreshold.
             if (g_pSettings)
                 g_pSettings->SkipFrames = g.IntParam(0);
             return "ok";
         }},
        {kSetFrameSkipThreshold, "SetFrameSkipThreshold", {{"Distance", F}},
         [](Self& g, const Command&) -> std::string {
             // The console takes a decimal number, but the setting is whole: the cast cuts toward
             // zero, so 12.9 is stored as 12.
             if (g_pSettings)
                 g_pSettings->SkipThreshold = static_cast<int>(g.FloatParam(0));
             return "ok";
         }},
        {kShowBuildmenu, "ShowBuildmenu", {{"PanelID", I}}, [](Self& g, const Command&) -> std::string {
             // For parameter 3 the message is {298, 1, 183}.
             g.SendToGui({kGuiShowBuildMenu, 1, g.IntParam(0) + kBuildMenuPanelBase});
             return "ok";
         }},
        {kSelectHero, "SelectHero", {{"HeroIndex", I}}, [](Self& g, const Command&) -> std::string {
             // The hero list comes from the GUI, so this test must stand before the list is
             // fetched.
             if (!g.m_Gui)
                 return "ok";
             const std::vector<HID> heroes = g.m_Gui->HeroList();
             const int32_t index = g.IntParam(0);
             // Indexes count from 0: with three heroes, 0 to 2 select one, while -1 or 3 send
             // nothing and still answer "ok". The negative case is tested before the conversion to
             // an unsigned size. The message is the one of a click on a slot button, so the
             // selection takes the GUI's usual way.
             if (index >= 0 && size_t(index) < heroes.size())
                 g.SendToGui({kGuiSelectHandle, 2, int32_t(heroes[size_t(index)]), kGuiSelectHeroFlags});
             return "ok";
         }},
        {kShowportraitguid, "Showportraitguid", {{"On = 1", I}}, [](Self& g, const Command&) -> std::string {
             g.SendToGui({kGuiShowPortraitGuid, 1, g.IntParam(0)});
             return "ok";
         }},
        {kStartThunderbolt, "startthunderbolt", {}, [](Self& g, const Command&) -> std::string {
             g.m_GameEngine->StartThunderbolt();
             return "ok";
         }},
        {kShowTipLogMenu, "ShowTipLogMenu", {{"On = 1, Off = 0", I}}, [](Self& g, const Command&) -> std::string {
             // Uses the same function as "ShowQuestMenu" with another page, so the same conditions
             // for opening and closing hold.
             g.ShowMenuPage(kTipLogMenuPage, g.IntParam(0) != 0);
             return "ok";
         }},
        {kToggleInterpolation, "toggleinterpolation", {}, [](Self&, const Command& row) -> std::string {
             // The model manager is a global and not part of the engine, which is why the group
             // parameter has no name in this row.
             CModelManager* models = g_pModelManager;
             if (!models)
                 return CGeneralCommandGroup::NotAvailable(row.name);
             models->SetInterpolation(!models->IsInterpolating());
             // Asked again after the change, so the answer tells the state now in force.
             return models->IsInterpolating() ? "interpolation on" : "interpolation off";
         }},
        {kToggleTriggerEngine, "toggletriggerengine", {}, [](Self& g, const Command& row) -> std::string {
             // Held on one machine only, the level scripts would part the network game's machines.
             CGameEngine& game = *g.m_GameEngine;
             if (game.GetNetwork() && game.GetNetwork()->IsNetworkGame())
                 return std::string(row.name) + ": im Netzwerkspiel nicht verf\xfcgbar";
             // Flips between halted and running, so a second call lets the scripts go on.
             game.ToggleTriggerEnginesHalted();
             return "ok";
         }},
        {kSetNewChecksumTime, "setnewchecksumtime", {{"time", I}}, [](Self& g, const Command&) -> std::string {
             // Posted like an order instead of being set here, as is the sync count below.
             g.Post({PCMD_SET_CHECKSUM_TIME, 1, g.IntParam(0)});
             return "ok";
         }},
        {kSetSyncCount, "setsynccount", {{"count", I}}, [](Self& g, const Command&) -> std::string {
             g.Post({PCMD_SET_SYNC_COUNT, 1, g.IntParam(0)});
             return "ok";
         }},
        {kEnable3DFog, "Enable3DFog", {{"0=off/1=on/-1=off+noBackclip", I}},
         [](Self& g, const Command&) -> std::string {
             // -1 does not move the camera's back clip out as well: the clip follows the fog's end
             // at every frame anyway.
             const bool on = g.IntParam(0) > 0;
             // The switch belongs to the front end; without one nothing is changed, and the answer
             // still repeats the request.
             if (IGameFrontEnd* front = g.m_GameEngine->GetFrontEnd())
                 front->EnableFog(on);
             return std::string("3D-Fog ") + (on ? "eingeschaltet\n" : "ausgeschaltet\n");
         }},
    };
    // The span points into the static table, so callers may keep it and its rows beyond this call.
    return commands;
}

// Returns true if the folder is there afterwards, whether it was found or made now, so callers can
// run it before each write. Missing parent folders are made too.
bool MakeSavegameFolder(const std::string& folder)
{
    // With an error_code passed in, the filesystem functions report a failure through their result
    // instead of throwing, and the console command can answer with its own text.
    std::error_code error;
    const std::filesystem::path path = FsPathFromGame(folder);
    // The test for an existing folder must come first: create_directories returns false when it
    // had nothing to create, and an existing folder would then count as a failure.
    if (std::filesystem::is_directory(path, error) || std::filesystem::create_directories(path, error))
        return true;
    Logger().Warning("Ordner \"%s\" kann nicht angelegt werden.\n", folder.c_str());
    return false;
}

// Builds the game group and hangs the sub groups below it, each only if the part it works on
// exists at this moment. Parts that appear later get no group until this runs again. The caller
// owns the result, and the group owns its sub groups; the engine must not be null.
std::unique_ptr<CCommandGroup> MakeGameCommandGroups(CGameEngine* engine, CIngameGui* gui, const std::string& saveFolder,
                                                     CHandleCommandGroup::Services handleServices)
{
    auto game = std::make_unique<CDispatcherGameEngine>(kGameGroupName, engine, gui, saveFolder);
    if (engine->GetHandleManager()) {
        // The objects' commands use the same folder as this group; a folder already set by the
        // caller is replaced.
        handleServices.fileFolder = saveFolder;
        // A source of messages given by the caller is kept; the GUI's own is filled in only where
        // none was set.
        if (gui && !handleServices.infoMessages)
            handleServices.infoMessages = [gui] {
                // Asked at each call instead of once here, so a HUD that is made or replaced later
                // is still found. The lambda keeps the GUI's plain pointer, which must stay valid
                // as long as the handle group uses it.
                CHudInfo* info = gui->GetHudInfo();
                return info ? info->GetInfoMessages() : nullptr;
            };
        // The services are moved away here, so they must be complete before this line and may not
        // be read after it.
        game->AddSubGroup(std::make_unique<CHandleCommandGroup>(kHandleGroupName, engine, std::move(handleServices)));
    }
    if (engine->GetKIEngine())
        game->AddSubGroup(std::make_unique<CKICommandGroup>("KI", engine->GetKIEngine()));
    if (gui)
        game->AddSubGroup(std::make_unique<CButtonCommandGroup>("TOOLBAR", gui));
    return game;
}
