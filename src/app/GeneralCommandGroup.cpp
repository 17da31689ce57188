/*
 * Holds the console's general commands as one table, whose rows give an id, a name, typed
 * parameters and a function. The constructor registers the table, and Execute finds the row of an
 * id and calls its function, which reads its parameters from the group and in many cases hands the
 * work to the main control. The returned string is the command's answer, empty when there is
 * nothing to say. Several commands check a typed name or path before they use it.
 */
#include "app/GeneralCommandGroup.h"

#include <cstdio>
#include <fpu_control.h>

#include "app/CameraCommands.h"
#include "app/DispatcherGameEngine.h"
#include "app/FileList.h"
#include "app/MainControl.h"
#include "app/Settings.h"
#include "core/CodePage.h"
#include "core/CompressedFile.h"
#include "core/MessageBlock.h"
#include "core/Logger.h"
#include "core/PathFunctions.h"
#include "core/TextArchive.h"
#include "engine/device/RenderDevice.h"
#include "engine/device/TextureCache.h"
#include "game/GameEngine.h"
#include "core/AppMessages.h"
#include "gui/GuiDesktop.h"
#include "gui/MenuHost.h"
#include "input/Console.h"
#include "objects/PlayerCommandIds.h"

namespace {
namespace general_group {

// Each enumerator belongs to one row of the table in Commands(); a new command needs both an id
// here and a row there.
enum GeneralCommand : int32_t {
    kMovementView, kLoad, kReload, kResetCamera, kMakeAvi, kRecordCam, kPlayCam, kBuild, kCheck, kBind,
    kShowBinds, kSetCamera, kLogToFile, kRun, kHideInfos, kShowInfos, kShowTime, kShowDebugTraces,
    kHideToolbar, kAutoplay, kGetFpuFlags, kCalcTest, kWriteLog, kRafael, kAddMsgFilter, kClearMsgFilter,
    kShowMsgFilter, kExit, kQuit, kBye, kScreenResolution, kFade, kDir, kSetWorkerPool, kShowConsole,
    kLoadLevelFile, kSerialize, kSaveIniFile, kGetLevels, kPlayVideo, kEnablePropertyTraces, kSetGamma,
    kListTextures, kLoadMultiplayer, kSetAutoAvi,
};

constexpr int32_t I = CCommandGroup::PARAM_INT;
constexpr int32_t F = CCommandGroup::PARAM_FLOAT;
constexpr int32_t S = CCommandGroup::PARAM_STRING;

constexpr const char* kRefusedName = "Nur ein Name ohne Ordner ist erlaubt.";
constexpr const char* kRefusedLogName = "Nur ein Name ohne Ordner, der auf .log oder .txt endet, ist erlaubt.";
// Recorded games are played back from the folder the automatic recordings go to.
constexpr const char* kRecordedGamesFolder = "savegame/autoplay";
constexpr const char* kRefusedPath = "Der Pfad muss innerhalb des Spielordners bleiben.";
constexpr int32_t kInputEventHideToolbar = 17;
constexpr int32_t kGuiMessageWorkerPool = 270;
// These two are the values LoadMultiplayer writes into the kind of a lobby player record.
constexpr int32_t kKindHuman = 999;
constexpr int32_t kKindComputer = 4;
// ShowDebugTraces passes this mask whole for on, and without its debug bit for off.
constexpr uint32_t kAllLogLevels = LOG_ERROR | LOG_WARNING | LOG_INFO | LOG_DEBUG;

// The \x escapes are single bytes of the Windows code page, \xFC being the u umlaut. Such an
// escape swallows every hex digit after it, so a letter from a to f directly behind one would need
// a split string.
constexpr const char* kRenderLegend =
    "Renderanalyse:\nPartikel pre Unit: rot\nSchatten         : gr\xFCn\nSelektion        : blau\nAlle Objekte     : "
    "lila\nPartikel pre Wass: gelb\nWasser           : cyan\nPartikel post Was: weiss\nEBalken + Cinesco: grau\n"
    "Wasser + Nebel   : schwarz\nD3DRenderTime    : orange\nAnimUpdate       : hellblau";
constexpr const char* kTickLegend =
    "Gametickanalyse:\nPtToPtWalking    : rot\nPathplanner      : gelb\nBStar2           : cyan\nFog of War       : "
    "blau\nAttacking        : lila\nGameTick (Rest)  : gr\xFCn\n";
constexpr const char* kFrameLegend =
    "System           : weis\nNetTick+GuiTick  : schwarz\nGameTick         : gr\xFCn\nKI               : lila\n"
    "FrameTick        : grau\nTerrain          : orange\nRender(Handles)  : blau\nRender(GUI)      : t\xFCrkis\n"
    "Render(Main+Cons): rot\nLaden            : gelbDiscoveredHandles: hellgrau\n";

// A path typed into the console stays inside the game's folder: relative, no "..", no drive.
bool IsInsideGameFolder(const std::string& path)
{
    // A colon is refused anywhere in the path, which covers "C:maps" as well as "C:/maps". The
    // empty path is refused too, so callers that allow one must test for it themselves.
    if (path.empty() || path[0] == '/' || path[0] == '\\' || path.find(':') != std::string::npos)
        return false;
    // Compares whole parts between slashes of either kind: "maps/../x" fails at its second part,
    // while "maps/..x" passes because "..x" is an ordinary name.
    size_t start = 0;
    // After a trailing slash start equals the size, which compare still accepts as an empty part:
    // "maps/" gives "maps", then "" at 5, and start 6 ends the loop.
    while (start <= path.size()) {
        size_t end = path.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = path.size();
        if (path.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

}  // namespace general_group
}  // namespace

// The functions in the table use the control without a null test, so it must be valid and outlive
// this group.
CGeneralCommandGroup::CGeneralCommandGroup(CMainControl* control) : CCommandGroup(""), m_pMainControl(control)
{
    AddCommandTable(Commands());
}

std::string CGeneralCommandGroup::NotAvailable(const char* command)
{
    return std::string(command) + ": nicht verf\xFCgbar";
}

std::string CGeneralCommandGroup::Execute(int32_t commandId)
{
    const Command* row = FindTableRow(Commands(), commandId);
    // An id without a row gives an empty answer, the same as a command with nothing to say.
    return row ? row->executor(*this, *row) : std::string();
}

std::span<const CGeneralCommandGroup::Command> CGeneralCommandGroup::Commands()
{
    using namespace general_group;
    using Self = CGeneralCommandGroup;
    // Static because the returned span points into this array, which must still exist after the
    // call. It is built once, and its functions capture nothing: the group they work on comes in
    // as the argument g.
    static const Command commands[] = {
        {kMovementView, "MovementView", {{"Activated", I}}, [](Self& g, const Command&) -> std::string {
             return MovementViewCommand(g.m_pMainControl->GetGameEngine(), g.IntParam(0) != 0);
         }},
        {kLoad, "Load", {{"Levelfilename", S}}, [](Self& g, const Command&) -> std::string {
             const std::string level = g.StringParam(0);
             // The check is made on the typed name, before LevelFileOfName turns it into the file
             // to load. An empty name is refused here as well.
             if (!IsInsideGameFolder(level))
                 return kRefusedPath;
             g.m_pMainControl->StartLevel(LevelFileOfName(level), GAMETYPE_SINGLE_LEVEL, true);
             return std::string();
         }},
        {kReload, "Reload", {}, [](Self& g, const Command&) -> std::string {
             CMainControl& control = *g.m_pMainControl;
             // With no current level the command does nothing and gives no message.
             if (!control.GetCurLevelFile().empty())
                 control.StartLevel(control.GetCurLevelFile(), GAMETYPE_SINGLE_LEVEL, true);
             return std::string();
         }},
        {kResetCamera, "ResetCamera", {},
         [](Self& g, const Command&) -> std::string { return ResetCameraCommand(g.m_pMainControl->GetGameEngine()); }},
        {kMakeAvi, "makeavi", {{"fps", I}, {"length", I}, {"filename", S}},
         [](Self& g, const Command&) -> std::string {
             return g.m_pMainControl->AviCapture().StartAviCapture(g.IntParam(0), g.IntParam(1), g.StringParam(2))
                        ? std::string()
                        : std::string("error makeing avi");
         }},
        {kRecordCam, "recordcam", {{"FrameCount", I}}, [](Self& g, const Command&) -> std::string {
             CGameEngine* game = g.m_pMainControl->GetGameEngine();
             // Tested before the console is hidden, so without a game the console stays as it is
             // and the answer is the only effect.
             if (!game)
                 return kCommandNoGame;
             if (CConsole* console = g.m_pMainControl->GetConsole())
                 console->Hide(false);
             return RecordCameraCommand(game, g.IntParam(0));
         }},
        {kPlayCam, "PlayCam", {}, [](Self& g, const Command&) -> std::string {
             CGameEngine* game = g.m_pMainControl->GetGameEngine();
             if (!game)
                 return kCommandNoGame;
             if (CConsole* console = g.m_pMainControl->GetConsole())
                 console->Hide(false);
             return PlayCameraCommand(game);
         }},
        {kBuild, "build", {}, [](Self&, const Command&) -> std::string { return "not more implemented"; }},
        {kCheck, "check", {{"player#", I}}, [](Self& g, const Command&) -> std::string {
             return g.m_pMainControl->Network().CheckProcedure(g.IntParam(0)) ? std::string() : NotAvailable("check");
         }},
        {kBind, "bind", {{"Tastencode", S}, {"Konsolenkommando", S}}, [](Self& g, const Command&) -> std::string {
             CConsole* console = g.m_pMainControl->GetConsole();
             return console ? console->Bind(g.StringParam(0), g.StringParam(1)) : std::string();
         }},
        {kShowBinds, "showbinds", {}, [](Self& g, const Command&) -> std::string {
             if (CConsole* console = g.m_pMainControl->GetConsole())
                 console->ShowBinds();
             return std::string();
         }},
        {kSetCamera, "SetCamera", {},
         [](Self& g, const Command&) -> std::string { return SetCameraCommand(g.m_pMainControl->GetGameEngine()); }},
        {kLogToFile, "LogToFile", {{"On", I}}, [](Self& g, const Command&) -> std::string {
             const bool on = g.IntParam(0) != 0;
             // The file flag goes into the first argument for on and into the second for off, with
             // 0 in the other; the logger's other outputs are named in neither case.
             Logger().SetOutputFlags(on ? uint32_t(LOGOUT_FILE) : 0u, on ? 0u : uint32_t(LOGOUT_FILE));
             return std::string();
         }},
        {kRun, "run", {{"ScriptFileName", S}}, [](Self& g, const Command&) -> std::string {
             const std::string script = g.StringParam(0);
             if (!IsBareFileName(script))
                 return kRefusedName;
             // CGameLevelServices passes true as a second argument to restrict a level's script; a
             // script run from the console leaves that argument at its default.
             if (CConsole* console = g.m_pMainControl->GetConsole())
                 console->ExecuteScript(script);
             return std::string();
         }},
        {kHideInfos, "hideinfos", {}, [](Self& g, const Command&) -> std::string {
             g.m_pMainControl->SetShowInfo(false);
             return std::string();
         }},
        {kShowInfos, "showinfos", {}, [](Self& g, const Command&) -> std::string {
             g.m_pMainControl->SetShowInfo(true);
             return std::string();
         }},
        {kShowTime, "showtime", {{"On", I}}, [](Self& g, const Command&) -> std::string {
             const int32_t mode = g.IntParam(0);
             g.m_pMainControl->SetProfilerMode(mode);
             // Tested from the highest mode down, since each test also holds for the larger modes:
             // 5 and up get the render legend, 3 and 4 the tick legend, 1 and 2 the frame legend.
             // 0 and below get no text, but the mode has been set by then.
             if (mode > 4)
                 return kRenderLegend;
             if (mode >= 3)
                 return kTickLegend;
             if (mode >= 1)
                 return kFrameLegend;
             return std::string();
         }},
        {kShowDebugTraces, "ShowDebugTraces", {{"On", I}}, [](Self& g, const Command&) -> std::string {
             // Off takes away the debug bit only; errors, warnings and information stay in the
             // filter.
             if (CConsole* console = g.m_pMainControl->GetConsole())
                 console->SetLogFilter(g.IntParam(0) != 0 ? kAllLogLevels : kAllLogLevels & ~static_cast<uint32_t>(LOG_DEBUG),
                                       -1);
             return std::string();
         }},
        {kHideToolbar, "hidetoolbar", {{"hide", I}}, [](Self& g, const Command&) -> std::string {
             g.m_pMainControl->DispatchInputEvent(InputEvent{kInputEventHideToolbar, g.IntParam(0), 0});
             return std::string();
         }},
        {kAutoplay, "autoplay", {{"filename", S}}, [](Self& g, const Command&) -> std::string {
             const std::string file = g.StringParam(0);
             // The empty name has its own test because with it the path below would be the
             // recordings folder itself. "autoplay game1" plays "savegame/autoplay/game1".
             if (!IsBareFileName(file) || file.empty())
                 return kRefusedName;
             g.m_pMainControl->StartPlayback(std::string(kRecordedGamesFolder) + "/" + file);
             return std::string();
         }},
        {kGetFpuFlags, "getfpuflags", {}, [](Self&, const Command&) -> std::string {
             fpu_control_t word = 0;
             // Reads the control word of the x87 unit. The second number printed keeps only bits
             // 10 and 11, the rounding mode, where 0 means round to nearest; a word of 37F prints
             // as "37F 0".
             _FPU_GETCW(word);
             char text[32];
             std::snprintf(text, sizeof text, "%X %X", static_cast<unsigned>(word), static_cast<unsigned>(word & 0x0C00));
             return text;
         }},
        {kCalcTest, "CalcTest", {{"test", I}}, [](Self& g, const Command&) -> std::string {
             // The main thread computes in single precision once the 3D device runs.
             const float product = static_cast<float>(g.IntParam(0)) * 0.7f;
             char text[48];
             // The cast cuts off the fraction, which makes the precision of the product visible.
             // 0.7f lies just below 0.7, so for 10 the exact product is about 6.9999999: rounded
             // to single precision it is 7 and prints 7, while a product kept wider would print 6.
             std::snprintf(text, sizeof text, "Das Ergebnis lautet %d", static_cast<int>(product));
             return text;
         }},
        {kWriteLog, "writelog", {{"Filename", S}}, [](Self& g, const Command&) -> std::string {
             const std::string file = g.StringParam(0);
             // An empty name skips the check and is left to WriteLogFile to deal with.
             if (!file.empty() && !CConsole::IsLogFileName(file))
                 return kRefusedLogName;
             if (CConsole* console = g.m_pMainControl->GetConsole())
                 console->WriteLogFile(file);
             return file;
         }},
        {kRafael, "rafael", {}, [](Self&, const Command&) -> std::string { return std::string(); }},
        {kAddMsgFilter, "addmsgfilter", {{"msgid", I}}, [](Self& g, const Command&) -> std::string {
             g.m_pMainControl->AddUnrecordedCommand(g.IntParam(0));
             return std::string();
         }},
        {kClearMsgFilter, "clearmsgfilter", {}, [](Self& g, const Command&) -> std::string {
             g.m_pMainControl->ClearUnrecordedCommands();
             return std::string();
         }},
        {kShowMsgFilter, "Showmsgfilter", {}, [](Self& g, const Command&) -> std::string {
             g.m_pMainControl->LogUnrecordedCommands();
             return std::string();
         }},
        {kExit, "Exit", {}, &Self::Quit},
        {kQuit, "Quit", {}, &Self::Quit},
        {kBye, "Bye", {}, &Self::Quit},
        {kScreenResolution, "ScreenResolution", {{"xs", I}, {"ys", I}, {"bits", I}},
         [](Self& g, const Command&) -> std::string {
             g.m_pMainControl->ChangeDisplayMode(g.IntParam(0), g.IntParam(1), g.IntParam(2));
             return std::string();
         }},
        {kFade, "Fade", {{"time", I}, {"fadeout", I}}, [](Self& g, const Command&) -> std::string {
             g.m_pMainControl->ScreenCover().StartScreenFade(g.IntParam(0), g.IntParam(1) != 0);
             return std::string();
         }},
        {kDir, "dir", {{"directory", S}, {"maske", S}}, [](Self& g, const Command&) -> std::string {
             const std::string folder = g.StringParam(0), mask = g.StringParam(1);
             // An empty folder is allowed here, unlike in Load, so it has to be let through before
             // IsInsideGameFolder, which would refuse it.
             if (!folder.empty() && !IsInsideGameFolder(folder))
                 return kRefusedPath;
             // Without a mask every name matches; the mask narrows the list only when one is
             // typed.
             CFileList files(folder, mask.empty() ? "*" : mask, CFileList::LIST_FILES);
             FileListPosition pos = nullptr;
             FileListEntry entry;
             files.GetFirst(pos, entry);
             while (files.GetNext(pos, entry))
                 Logger().Info("%s\n", WideToMultiByteNew(entry.name).c_str());
             return std::string();
         }},
        {kSetWorkerPool, "SetWorkerPool", {{"ValueUp", I}, {"ValueBottomLeft", I}, {"ValueBottomRight", I}},
         [](Self& g, const Command&) -> std::string {
             if (CGuiDesktop* desktop = g.m_pMainControl->GetDesktop()) {
                 // The second element counts the values after it, so it must be changed together
                 // with them.
                 int32_t message[] = {kGuiMessageWorkerPool, 3, g.IntParam(0), g.IntParam(1), g.IntParam(2)};
                 desktop->HandleMessage(message);
             }
             return std::string();
         }},
        {kShowConsole, "ShowConsole", {{"seton", I}}, [](Self& g, const Command&) -> std::string {
             if (CConsole* console = g.m_pMainControl->GetConsole()) {
                 if (g.IntParam(0) != 0)
                     console->Show(true);
                 else
                     console->Hide(true);
             }
             return std::string();
         }},
        {kLoadLevelFile, "LoadLevelFile", {{"filename", S}},
         [](Self&, const Command&) -> std::string { return std::string(); }},
        {kSerialize, "Serialize", {{"filename", S}, {"in=0/out=1", I}},
         [](Self& g, const Command&) { return g.SerializeState(); }},
        {kSaveIniFile, "saveinifile", {}, [](Self&, const Command&) -> std::string {
             if (g_pSettings)
                 g_pSettings->Save();
             return "ok";
         }},
        {kGetLevels, "getlevels", {{"gametyp", I}}, [](Self& g, const Command&) -> std::string {
             g.m_pMainControl->Menus().SelectLevelType(g.IntParam(0));
             return "Ok";
         }},
        {kPlayVideo, "playvideo", {{"filename", S}},
         [](Self&, const Command&) -> std::string { return "Nicht implementiert"; }},
        {kEnablePropertyTraces, "EnablePropertyTraces", {{"PropertyID(-1=alle)", I}, {"0=Off/1=On", I}},
         [](Self& g, const Command&) -> std::string {
             // Only values above 0 switch on; a negative number counts as off, unlike in the
             // commands that test for "not 0".
             if (CConsole* console = g.m_pMainControl->GetConsole())
                 console->EnablePropertyTraces(g.IntParam(0), g.IntParam(1) > 0);
             return "OK";
         }},
        {kSetGamma, "setgamma", {{"gamma", F}}, [](Self& g, const Command&) -> std::string {
             const float gamma = g.FloatParam(0);
             if (g_pRenderDevice)
                 g_pRenderDevice->SetGamma(gamma, gamma, gamma);
             return "ok";
         }},
        {kListTextures, "listtextures", {}, [](Self& g, const Command&) { return g.ListTextures(); }},
        {kLoadMultiplayer, "LoadMultiplayer",
         {{"Levelfilename", S}, {"GameMode", I}, {"NumHumans", I}, {"NumKI", I}, {"HandicapForAll[0-5]", I},
          {"RaceForAll[0-2]", I}},
         [](Self& g, const Command&) { return g.LoadMultiplayer(); }},
        {kSetAutoAvi, "setautoavi", {{"String", S}}, [](Self& g, const Command&) -> std::string {
             // The name starts the recordings' file names in their folder.
             if (!IsBareFileName(g.StringParam(0)) || g.StringParam(0).empty())
                 return kRefusedName;
             g.m_pMainControl->AviCapture().SetAutoAviName(g.StringParam(0));
             return "ok";
         }},
    };
    return commands;
}

std::string CGeneralCommandGroup::Quit(CGeneralCommandGroup& group, const Command&)
{
    // Put into the main control's queue instead of ending the program here, so the command can
    // still return its answer to the caller. Exit, Quit and Bye all come through this function.
    group.m_pMainControl->QueueMessage(MakeMessage(MCMSG_QUIT));
    return std::string();
}

std::string CGeneralCommandGroup::LoadMultiplayer()
{
    using namespace general_group;
    std::string level;
    // Given values up front because the results of the getters below are not looked at.
    int32_t mode = 0, humans = 0, computers = 0, handicap = 0, race = 0;
    GetStringParam(0, level);
    GetIntParam(1, mode);
    GetIntParam(2, humans);
    GetIntParam(3, computers);
    GetIntParam(4, handicap);
    GetIntParam(5, race);
    // Refused before the first slot is written, so a bad path leaves the lobby players as they
    // were.
    if (!IsInsideGameFolder(level))
        return kRefusedPath;
    // Eight slots at most: more would name players the level cannot hold.
    const int32_t slots = std::max(0, std::min(humans, 8)) + std::max(0, std::min(computers, 8));
    // Each count was held between 0 and 8 before adding, so a negative one adds nothing and huge
    // ones cannot overflow; the sum is capped once more here. 3 humans and 2 computers fill slots
    // 0 to 4, while 8 humans and 4 computers make 12 and are cut to 8.
    for (int32_t i = 0; i < std::min(slots, 8); ++i) {
        LobbyPlayerRecord record;
        // Humans take the lowest slots, so when the total is cut it is the computers that drop
        // out.
        const bool human = i < humans;
        record.name = human ? u"HUMAN" : u"COMPUTER";
        record.kind = human ? kKindHuman : kKindComputer;
        // Runs one behind the slot: slot 0 gets -1, slot 1 gets 0.
        record.netcomId = i - 1;
        record.nation = race;
        // Every slot is its own team and has its own colour, so no two players start as allies;
        // nation and handicap are the same for all.
        record.team = i;
        record.handicap = handicap;
        record.colour = i;
        m_pMainControl->Menus().SetLobbyPlayer(record);
    }
    // Comes last, when all the slots have been handed to the menus.
    m_pMainControl->StartLevel(LevelFileOfName(level), mode, false);
    return "ok";
}

std::string CGeneralCommandGroup::SerializeState()
{
    using namespace general_group;
    std::string file;
    int32_t out = 0;
    GetStringParam(0, file);
    GetIntParam(1, out);
    // A bare name keeps the file directly in the savegame folder; an empty one would leave only
    // the folder's path.
    if (!IsBareFileName(file) || file.empty())
        return kRefusedName;
    const std::string path = m_pMainControl->Savegames().GetSavegameFolder() + "/" + file;
    // The last four characters are taken as the extension: "saves/game.sav" gives
    // "saves/game.xml". The length test keeps size() - 4, which is unsigned, from wrapping round
    // on a very short path.
    const std::string tags = path.size() < 4 ? ".xml" : path.substr(0, path.size() - 4) + ".xml";
    // 0 reads; every other number takes the writing path below.
    if (out == 0) {
        // Through the savegame loader: a file that does not load whole leaves the game as it was.
        if (!m_pMainControl->LoadGame(path))
            return "error couldn\xB4t open file";
        return "ok";
    }
    CCompressedFile stream;
    // The folder is made first, and if that fails the || skips the opening; both failures give the
    // same answer.
    if (!MakeSavegameFolder(m_pMainControl->Savegames().GetSavegameFolder()) ||
        !stream.Open(path, CCompressedFile::MODE_COMPRESS | CFile::modeCreate | CFile::modeWrite))
        return "error couldn\xB4t open file";
    CTextArchive archive;
    archive.Attach(&stream, false);
    m_pMainControl->Serialize(archive);
    stream.Close();
    // The tag map goes to its own .xml file beside the savegame, written only after Serialize has
    // run and the compressed stream is closed.
    archive.WriteTagMap(tags);
    return "ok";
}

std::string CGeneralCommandGroup::ListTextures()
{
    if (!g_pRenderDevice)
        return "Ok";
    int32_t sumKb = 0;
    // The lambda adds to sumKb by reference, so the total is complete only once the walk over the
    // cache has returned.
    g_pRenderDevice->GetTextureCache().ForEachTexture(
        [&](const std::string& name, uint32_t width, uint32_t height, bool wide) {
            // An estimate of two bytes a pixel, or four for a wide texture, in whole kilobytes:
            // 256 x 256 gives 128, wide 256. The division rounds down, so a 16 x 16 texture of 512
            // bytes counts as 0.
            const int32_t kb = static_cast<int32_t>(width * height * 2 * (wide ? 2 : 1) / 1024);
            sumKb += kb;
            Logger().Info("%dx%d %dKB %s\n", static_cast<int>(width), static_cast<int>(height), kb, name.c_str());
        });
    // The two totals come from different places, the device's own figure and the sum of the
    // estimates above, so they need not agree.
    Logger().Info("UsedMem ausgelesen: %dKB  (Summe oben: %dKB)\n", g_pRenderDevice->GetTextureMemory() / 1024, sumKb);
    return "Ok";
}
