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

enum GeneralCommand : int32_t {
    kMovementView, kLoad, kReload, kResetCamera, kMakeAvi, kRecordCam, kPlayCam, kBuild, kCheck, kBind,
    kShowBinds, kSetCamera, kLogToFile, kRun, kHideInfos, kShowInfos, kShowTime, kShowDebugTraces,
    kHideToolbar, kAutoplay, kGetFpuFlags, kCalcTest, kWriteLog, kRafael, kAddMsgFilter, kClearMsgFilter,
    kShowMsgFilter, kExit, kQuit, kBye, kScreenResolution, kFade, kDir, kSetWorkerPool, kShowConsole,
    kLoadLevelFile, kSerialize, kSaveIniFile, kGetLevels, kPlayVideo, kEnablePropertyTraces, kSetGamma,
    kListTextures, kLoadMultiplayer, kSetAutoAvi,
};

constexpr const char* kRefusedName = "Nur ein Name ohne Ordner ist erlaubt.";
constexpr const char* kRefusedLogName = "Nur ein Name ohne Ordner, der auf .log oder .txt endet, ist erlaubt.";
// Recorded games are played back from the folder the automatic recordings go to.
constexpr const char* kRecordedGamesFolder = "savegame/autoplay";
constexpr const char* kRefusedPath = "Der Pfad muss innerhalb des Spielordners bleiben.";
constexpr int32_t kInputEventHideToolbar = 17;
constexpr int32_t kGuiMessageWorkerPool = 270;
constexpr int32_t kKindHuman = 999;
constexpr int32_t kKindComputer = 4;
constexpr uint32_t kAllLogLevels = LOG_ERROR | LOG_WARNING | LOG_INFO | LOG_DEBUG;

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
    if (path.empty() || path[0] == '/' || path[0] == '\\' || path.find(':') != std::string::npos)
        return false;
    size_t start = 0;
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

}  // namespace

CGeneralCommandGroup::CGeneralCommandGroup(CMainControl* control) : CCommandGroup(""), m_pMainControl(control)
{
    AddCommand("MovementView", 1);
    AddParam("Activated", PARAM_INT);
    AddCommand("Load", 1);
    AddParam("Levelfilename", PARAM_STRING);
    AddCommand("Reload", 0);
    AddCommand("ResetCamera", 0);
    AddCommand("makeavi", 3);
    AddParam("fps", PARAM_INT);
    AddParam("length", PARAM_INT);
    AddParam("filename", PARAM_STRING);
    AddCommand("recordcam", 1);
    AddParam("FrameCount", PARAM_INT);
    AddCommand("PlayCam", 0);
    AddCommand("build", 0);
    AddCommand("check", 1);
    AddParam("player#", PARAM_INT);
    AddCommand("bind", 2);
    AddParam("Tastencode", PARAM_STRING);
    AddParam("Konsolenkommando", PARAM_STRING);
    AddCommand("showbinds", 0);
    AddCommand("SetCamera", 0);
    AddCommand("LogToFile", 1);
    AddParam("On", PARAM_INT);
    AddCommand("run", 1);
    AddParam("ScriptFileName", PARAM_STRING);
    AddCommand("hideinfos", 0);
    AddCommand("showinfos", 0);
    AddCommand("showtime", 1);
    AddParam("On", PARAM_INT);
    AddCommand("ShowDebugTraces", 1);
    AddParam("On", PARAM_INT);
    AddCommand("hidetoolbar", 1);
    AddParam("hide", PARAM_INT);
    AddCommand("autoplay", 1);
    AddParam("filename", PARAM_STRING);
    AddCommand("getfpuflags", 0);
    AddCommand("CalcTest", 1);
    AddParam("test", PARAM_INT);
    AddCommand("writelog", 1);
    AddParam("Filename", PARAM_STRING);
    AddCommand("rafael", 0);
    AddCommand("addmsgfilter", 1);
    AddParam("msgid", PARAM_INT);
    AddCommand("clearmsgfilter", 0);
    AddCommand("Showmsgfilter", 0);
    AddCommand("Exit", 0);
    AddCommand("Quit", 0);
    AddCommand("Bye", 0);
    AddCommand("ScreenResolution", 3);
    AddParam("xs", PARAM_INT);
    AddParam("ys", PARAM_INT);
    AddParam("bits", PARAM_INT);
    AddCommand("Fade", 2);
    AddParam("time", PARAM_INT);
    AddParam("fadeout", PARAM_INT);
    AddCommand("dir", 2);
    AddParam("directory", PARAM_STRING);
    AddParam("maske", PARAM_STRING);
    AddCommand("SetWorkerPool", 3);
    AddParam("ValueUp", PARAM_INT);
    AddParam("ValueBottomLeft", PARAM_INT);
    AddParam("ValueBottomRight", PARAM_INT);
    AddCommand("ShowConsole", 1);
    AddParam("seton", PARAM_INT);
    AddCommand("LoadLevelFile", 1);
    AddParam("filename", PARAM_STRING);
    AddCommand("Serialize", 2);
    AddParam("filename", PARAM_STRING);
    AddParam("in=0/out=1", PARAM_INT);
    AddCommand("saveinifile", 0);
    AddCommand("getlevels", 1);
    AddParam("gametyp", PARAM_INT);
    AddCommand("playvideo", 1);
    AddParam("filename", PARAM_STRING);
    AddCommand("EnablePropertyTraces", 2);
    AddParam("PropertyID(-1=alle)", PARAM_INT);
    AddParam("0=Off/1=On", PARAM_INT);
    AddCommand("setgamma", 1);
    AddParam("gamma", PARAM_FLOAT);
    AddCommand("listtextures", 0);
    AddCommand("LoadMultiplayer", 6);
    AddParam("Levelfilename", PARAM_STRING);
    AddParam("GameMode", PARAM_INT);
    AddParam("NumHumans", PARAM_INT);
    AddParam("NumKI", PARAM_INT);
    AddParam("HandicapForAll[0-5]", PARAM_INT);
    AddParam("RaceForAll[0-2]", PARAM_INT);
    AddCommand("setautoavi", 1);
    AddParam("String", PARAM_STRING);
}

std::string CGeneralCommandGroup::NotAvailable(const char* command)
{
    return std::string(command) + ": nicht verf\xFCgbar";
}

std::string CGeneralCommandGroup::Execute(int32_t commandId)
{
    CMainControl& control = *m_pMainControl;
    CGameEngine* game = control.GetGameEngine();
    CConsole* console = control.GetConsole();
    int32_t a = 0, b = 0, c = 0;
    float f = 0;
    std::string s, t;
    GetIntParam(0, a);
    GetIntParam(1, b);
    GetIntParam(2, c);
    GetStringParam(0, s);
    switch (commandId) {
    case kMovementView:
        return MovementViewCommand(game, a != 0);
    case kLoad:
        if (!IsInsideGameFolder(s))
            return kRefusedPath;
        control.StartLevel(LevelFileOfName(s), GAMETYPE_SINGLE_LEVEL, true);
        return std::string();
    case kReload:
        if (!control.GetCurLevelFile().empty())
            control.StartLevel(control.GetCurLevelFile(), GAMETYPE_SINGLE_LEVEL, true);
        return std::string();
    case kResetCamera:
        return ResetCameraCommand(game);
    case kMakeAvi:
        // No video writer is built: the capture does not start.
        return "error makeing avi";
    case kRecordCam:
        if (!game)
            return kCommandNoGame;
        if (console)
            console->Hide(false);
        return RecordCameraCommand(game, a);
    case kPlayCam:
        if (!game)
            return kCommandNoGame;
        if (console)
            console->Hide(false);
        return PlayCameraCommand(game);
    case kBuild:
        return "not more implemented";
    case kCheck:
        return NotAvailable("check");
    case kBind:
        GetStringParam(1, t);
        return console ? console->Bind(s, t) : std::string();
    case kShowBinds:
        if (console)
            console->ShowBinds();
        return std::string();
    case kSetCamera:
        return SetCameraCommand(game);
    case kLogToFile:
        Logger().SetOutputFlags(a != 0 ? uint32_t(LOGOUT_FILE) : 0u, a != 0 ? 0u : uint32_t(LOGOUT_FILE));
        return std::string();
    case kRun:
        if (!IsBareFileName(s))
            return kRefusedName;
        if (console)
            console->ExecuteScript(s);
        return std::string();
    case kHideInfos:
    case kShowInfos:
        control.SetShowInfo(commandId == kShowInfos);
        return std::string();
    case kShowTime:
        control.SetProfilerMode(a);
        if (a > 4)
            return kRenderLegend;
        if (a >= 3)
            return kTickLegend;
        if (a >= 1)
            return kFrameLegend;
        return std::string();
    case kShowDebugTraces:
        if (console)
            console->SetLogFilter(a != 0 ? kAllLogLevels : kAllLogLevels & ~static_cast<uint32_t>(LOG_DEBUG), -1);
        return std::string();
    case kHideToolbar:
        control.DispatchInputEvent(InputEvent{kInputEventHideToolbar, a, 0});
        return std::string();
    case kAutoplay:
        if (!IsBareFileName(s) || s.empty())
            return kRefusedName;
        control.StartPlayback(std::string(kRecordedGamesFolder) + "/" + s);
        return std::string();
    case kGetFpuFlags: {
        fpu_control_t word = 0;
        _FPU_GETCW(word);
        char text[32];
        std::snprintf(text, sizeof text, "%X %X", static_cast<unsigned>(word), static_cast<unsigned>(word & 0x0C00));
        return text;
    }
    case kCalcTest: {
        // The main thread computes in single precision once the 3D device runs.
        const float product = static_cast<float>(a) * 0.7f;
        char text[48];
        std::snprintf(text, sizeof text, "Das Ergebnis lautet %d", static_cast<int>(product));
        return text;
    }
    case kWriteLog:
        if (!s.empty() && !CConsole::IsLogFileName(s))
            return kRefusedLogName;
        if (console)
            console->WriteLogFile(s);
        return s;
    case kRafael:
        return std::string();
    case kAddMsgFilter:
        control.GetUnrecordedCommands().push_back(PCMD_NUMBER_BASE + a);
        return std::string();
    case kClearMsgFilter:
        control.GetUnrecordedCommands().clear();
        return std::string();
    case kShowMsgFilter:
        for (int32_t id : control.GetUnrecordedCommands())
            Logger().Info("MSGID: %08X %d\n", static_cast<unsigned>(id), id);
        return std::string();
    case kExit:
    case kQuit:
    case kBye:
        control.QueueMessage(MakeMessage(MCMSG_QUIT));
        return std::string();
    case kScreenResolution:
        control.ChangeDisplayMode(a, b, c);
        return std::string();
    case kFade:
        control.StartScreenFade(a, b != 0);
        return std::string();
    case kDir: {
        GetStringParam(1, t);
        if (!s.empty() && !IsInsideGameFolder(s))
            return kRefusedPath;
        CFileList files(s, t.empty() ? "*" : t, CFileList::LIST_FILES);
        FileListPosition pos = nullptr;
        FileListEntry entry;
        files.GetFirst(pos, entry);
        while (files.GetNext(pos, entry))
            Logger().Info("%s\n", WideToMultiByteNew(entry.name).c_str());
        return std::string();
    }
    case kSetWorkerPool:
        if (CGuiDesktop* desktop = control.GetDesktop()) {
            int32_t message[] = {kGuiMessageWorkerPool, 3, a, b, c};
            desktop->HandleMessage(message);
        }
        return std::string();
    case kShowConsole:
        if (console) {
            if (a != 0)
                console->Show(true);
            else
                console->Hide(true);
        }
        return std::string();
    case kLoadLevelFile:
        return std::string();
    case kSerialize:
        return SerializeState();
    case kSaveIniFile:
        if (g_pSettings)
            g_pSettings->Save();
        return "ok";
    case kGetLevels:
        control.SelectLevelType(a);
        return "Ok";
    case kPlayVideo:
        return "Nicht implementiert";
    case kEnablePropertyTraces:
        if (console)
            console->EnablePropertyTraces(a, b > 0);
        return "OK";
    case kSetGamma:
        GetFloatParam(0, f);
        if (g_pRenderDevice)
            g_pRenderDevice->SetGamma(f, f, f);
        return "ok";
    case kListTextures:
        return ListTextures();
    case kLoadMultiplayer:
        return LoadMultiplayer();
    case kSetAutoAvi:
        control.SetAutoAviName(s);
        return "ok";
    default:
        return std::string();
    }
}

std::string CGeneralCommandGroup::LoadMultiplayer()
{
    std::string level;
    int32_t mode = 0, humans = 0, computers = 0, handicap = 0, race = 0;
    GetStringParam(0, level);
    GetIntParam(1, mode);
    GetIntParam(2, humans);
    GetIntParam(3, computers);
    GetIntParam(4, handicap);
    GetIntParam(5, race);
    if (!IsInsideGameFolder(level))
        return kRefusedPath;
    // Eight slots at most: more would name players the level cannot hold.
    const int32_t slots = std::max(0, std::min(humans, 8)) + std::max(0, std::min(computers, 8));
    for (int32_t i = 0; i < std::min(slots, 8); ++i) {
        LobbyPlayerRecord record;
        const bool human = i < humans;
        record.name = human ? u"HUMAN" : u"COMPUTER";
        record.kind = human ? kKindHuman : kKindComputer;
        record.netcomId = i - 1;
        record.nation = race;
        record.team = i;
        record.handicap = handicap;
        record.colour = i;
        m_pMainControl->SetLobbyPlayer(record);
    }
    m_pMainControl->StartLevel(LevelFileOfName(level), mode, false);
    return "ok";
}

std::string CGeneralCommandGroup::SerializeState()
{
    std::string file;
    int32_t out = 0;
    GetStringParam(0, file);
    GetIntParam(1, out);
    if (!IsBareFileName(file) || file.empty())
        return kRefusedName;
    const std::string path = m_pMainControl->GetSavegameFolder() + "/" + file;
    const std::string tags = path.size() < 4 ? ".xml" : path.substr(0, path.size() - 4) + ".xml";
    if (out == 0) {
        // Through the savegame loader: a file that does not load whole leaves the game as it was.
        if (!m_pMainControl->LoadGame(path))
            return "error couldn\xB4t open file";
        return "ok";
    }
    CCompressedFile stream;
    if (!MakeSavegameFolder(m_pMainControl->GetSavegameFolder()) ||
        !stream.Open(path, CCompressedFile::MODE_COMPRESS | CFile::modeCreate | CFile::modeWrite))
        return "error couldn\xB4t open file";
    CTextArchive archive;
    archive.Attach(&stream, false);
    m_pMainControl->Serialize(archive);
    stream.Close();
    archive.WriteTagMap(tags);
    return "ok";
}

std::string CGeneralCommandGroup::ListTextures()
{
    if (!g_pRenderDevice)
        return "Ok";
    int32_t sumKb = 0;
    g_pRenderDevice->GetTextureCache().ForEachTexture(
        [&](const std::string& name, uint32_t width, uint32_t height, bool wide) {
            const int32_t kb = static_cast<int32_t>(width * height * 2 * (wide ? 2 : 1) / 1024);
            sumKb += kb;
            Logger().Info("%dx%d %dKB %s\n", static_cast<int>(width), static_cast<int>(height), kb, name.c_str());
        });
    Logger().Info("UsedMem ausgelesen: %dKB  (Summe oben: %dKB)\n", g_pRenderDevice->GetTextureMemory() / 1024, sumKb);
    return "Ok";
}
