// The main control's developer tools: the information overlay, the profiler's rows and graph,
// and the AVI recording of the frames shown.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "app/AviRecorder.h"
#include "app/DeveloperOverlay.h"
#include "app/DeveloperOverlayGame.h"
#include "app/MainControl.h"
#include "app/MainFrame.h"
#include "app/Settings.h"
#include "core/Logger.h"
#include "core/PathFunctions.h"
#include "engine/device/RenderDevice.h"
#include "engine/maths/Vector3.h"
#include "engine/models/Model.h"
#include "engine/object3d/3DObject.h"
#include "game/GameEngine.h"
#include "game/GameWorldView.h"
#include "gui/FontResource.h"
#include "gui/TextManager.h"
#include "hud/HudPicking.h"
#include "input/DIEngine.h"
#include "input/Console.h"
#include "net/NetComEngine.h"
#include "objects/HandleManager.h"
#include "objects/CommandRecorder.h"
#include "objects/HandleRegistry.h"
#include "objects/PlayerCommandIds.h"
#include "objects/HandleManagerFrame.h"
#include "objects/ObjectEffects.h"
#include "render/effects/WorldEffects.h"
#include "behaviours/combat/AttackSearchQueue.h"
#include "sound/SoundManager.h"
#include "world/WorldParticleList.h"

namespace {

// Recordings of the console go here, each a bare name.
constexpr const char* kAviFolder = "Videos";
// Handle lists of the trees and of the static objects.
constexpr int32_t kTreeList = 9;
constexpr int32_t kStaticList = 10;
constexpr int32_t kAllLists = -1;
// Longest recording the console may ask for: an hour at 1000 frames a second.
constexpr int64_t kMaxAviFrames = 3600 * 1000;
constexpr int kCinemaFramesPerSecond = 25;
constexpr int kCinemaSeconds = 10000;
// The demo's recordings are played from the folder the automatic recordings go to.
constexpr const char* kRecordedGamesFolder = "savegame/autoplay";

std::string AviFileName(const std::string& name)
{
    return name.find('.') == std::string::npos ? name + ".avi" : name;
}

}  // namespace

void CMainControl::CountFrameTime(int elapsedMs, int32_t now)
{
    m_FrameMsThisSecond += elapsedMs;
    if (now - m_NextSecondMark < 0)
        return;
    const int frames = m_FramesThisSecond + 1;
    m_FrameMs = float(m_FrameMsThisSecond) / float(frames);
    m_FrameMsThisSecond = 0;
    if (m_bShowInfo)
        Logger().Info("Overlay fps: %d frametime: %.1f ms drawcalls: %d\n", frames, double(m_FrameMs),
                      g_pRenderDevice ? g_pRenderDevice->GetLastFrameDrawCalls() : 0);
}

void CMainControl::CloseProfileRow()
{
    const bool gameRuns = (m_StateFlags & MCSTATE_GAME) && m_GameEngine;
    const CProfiler::GameTimes times =
        TakeMeasuredGameTimes(gameRuns ? m_GameEngine->GetHandleManager() : nullptr, m_ProfilerMode);
    m_Profiler.CloseRow(m_ProfilerMode, gameRuns ? &times : nullptr);
}

void CMainControl::DrawDebugInfo()
{
    CFontResource* font = TextManager().GetFont("TextFont");
    if (!font || !g_pRenderDevice)
        return;
    OverlayCounters counters;
    counters.frameRate = m_FrameRate;
    counters.frameMs = m_FrameMs;
    if (m_StateFlags & MCSTATE_AVI)
        counters.aviFrame = m_AviFrameIndex;
    if (m_pNetCom && m_pNetCom->IsNetworkGame())
        counters.networkStatus = m_pNetCom->GetStatusText();
    CHandleManager* handles = m_GameEngine ? m_GameEngine->GetHandleManager() : nullptr;
    if ((m_StateFlags & MCSTATE_GAME) && handles) {
        OverlayCounters::Game game;
        if (CWorldParticleList* particles = handles->GetWorldParticleList()) {
            game.particlesDrawn = particles->GetRenderCount();
            game.particlesAll = int(particles->GetCount());
        }
        if (const auto* effects = dynamic_cast<const CWorldEffects*>(GetObjectEffects()))
            game.linkedParticles = int(effects->GetLinkedCount());
        game.handles = handles->Registry().GetCount(kAllLists);
        game.trees = handles->Registry().GetCount(kTreeList);
        game.treeLimit = handles->Registry().GetCapacity(kTreeList);
        game.statics = handles->Registry().GetCount(kStaticList);
        game.staticLimit = handles->Registry().GetCapacity(kStaticList);
        game.renderListSize = handles->Frame().GetRenderListCount();
        if (const IGameWorldView* view = m_GameEngine->GetWorldView()) {
            int32_t statics = 0, frames = 0;
            view->GetTexturePoolSizes(statics, frames);
            game.renderTexturesStatic = statics;
            game.renderTexturesDynamic = frames;
        }
        game.attackPoints = handles->Tick().GetAttackPoints();
        game.textureMemory = g_pRenderDevice->GetTextureMemory();
        Vector3 ground;
        if (CGameHudPicking(m_GameEngine.get()).GroundPointAt(DIEngine().GetMouseX(), DIEngine().GetMouseY(), ground)) {
            const int tileX = std::max(1, int(handles->GetTileSize(0))), tileZ = std::max(1, int(handles->GetTileSize(2)));
            game.mouse = OverlayCounters::Game::MouseGround{int(ground.x), int(ground.z), int(ground.x) / tileX,
                                                             int(ground.z) / tileZ};
        }
        game.objectMemory = g_nObjectMemory.load();
        game.triangles = g_nTriangleCount;
        game.drawCalls = g_pRenderDevice->GetLastFrameDrawCalls();
        const int32_t local = handles->GetLocalPlayer();
        if (local >= 0 && local < 8)
            game.attackQueue = int(handles->GetSearchQueue().GetList(local).size());
        SoundManager().GetChannelUsageText(game.channelUsage, false);
        CCommandRecorder& recorder = handles->GetRecorder();
        game.recording = recorder.IsRecording();
        game.playback = recorder.IsPlayingBack();
        game.tenths = handles->Tick().GetGameTickCounter();
        AddOverlayGameCounters(game, *handles, m_Profiler);
        counters.game = game;
        // The counter runs over one frame's drawing.
        g_nTriangleCount = 0;
    }
    const int x = GetBackBufferWidth() * 260 / 1280;
    int y = 20;
    for (const OverlayLine& line : OverlayLines(counters)) {
        font->DrawText(x, y, line.text.c_str(), line.colour);
        y += font->GetTextExtent(line.text.c_str()).y;
    }
}

bool CMainControl::StartAviRecording(int framesPerSecond, int seconds, const std::string& file)
{
    if (framesPerSecond <= 0 || seconds <= 0 || !(m_StateFlags & MCSTATE_GAME) || !m_GameEngine || !g_pRenderDevice ||
        (m_StateFlags & MCSTATE_AVI))
        return false;
    const int64_t frames = int64_t(framesPerSecond) * seconds;
    if (frames > kMaxAviFrames)
        return false;
    auto recorder = std::make_unique<CAviRecorder>(m_pWindow ? &m_pWindow->GetWindow() : nullptr);
    if (!recorder->Start(file, framesPerSecond, int(frames), *g_pRenderDevice))
        return false;
    m_pAviRecorder = std::move(recorder);
    m_AviMsPerFrame = 1000 / framesPerSecond;
    m_AviFramesToRecord = int(frames);
    m_AviFrameIndex = 0;
    m_StateFlags |= MCSTATE_AVI;
    m_GameEngine->SetGameSpeedControl(true, m_AviMsPerFrame);
    if (m_pConsole)
        m_pConsole->Hide(false);
    Logger().Info("AVI-Aufnahme %s: %d Bilder, %d ms je Bild\n", file.c_str(), m_AviFramesToRecord, m_AviMsPerFrame);
    return true;
}

bool CMainControl::StartAviCapture(int framesPerSecond, int seconds, const std::string& file)
{
    if (!IsBareFileName(file) || file.empty())
        return false;
    std::error_code error;
    std::filesystem::create_directories(kAviFolder, error);
    return StartAviRecording(framesPerSecond, seconds, std::string(kAviFolder) + "/" + AviFileName(file));
}

void CMainControl::SetCinemaAviName(const std::string& name)
{
    m_AutoAviName = name;
    m_bCinemaAvi = true;
    m_AviFileCounter = 0;
}

bool CMainControl::StartCinemaAvi()
{
    char number[16];
    std::snprintf(number, sizeof(number), "%02d.avi", m_AviFileCounter);
    return StartAviCapture(kCinemaFramesPerSecond, kCinemaSeconds, m_AutoAviName + number);
}

void CMainControl::OnCinemaScope(bool on)
{
    if (!m_bCinemaAvi)
        return;
    if (on)
        StartCinemaAvi();
    else
        StopAviRecording();
}

void CMainControl::StartScreenSaverDemo()
{
    const std::string file = g_pSettings ? g_pSettings->ScreenSaverFile : std::string();
    if (file.empty())
        return;
    // A name from the settings file: only a recording of the recorded games' folder is played.
    if (!IsBareFileName(file)) {
        Logger().Error("ScreenSaverFile %s: nur ein Name ohne Ordner ist erlaubt\n", file.c_str());
        return;
    }
    m_bAutoplayRunning = true;
    if (!StartPlayback(std::string(kRecordedGamesFolder) + "/" + file))
        m_bAutoplayRunning = false;
}

void CMainControl::AddAviFrame()
{
    if (!(m_StateFlags & MCSTATE_AVI) || !m_pAviRecorder)
        return;
    if (!m_pAviRecorder->AddFrame(m_AviFrameIndex)) {
        Logger().Error("AVI-Bild %d konnte nicht geschrieben werden\n", m_AviFrameIndex);
        StopAviRecording();
        return;
    }
    if (++m_AviFrameIndex >= m_AviFramesToRecord)
        StopAviRecording();
}

void CMainControl::StopAviRecording()
{
    if (!(m_StateFlags & MCSTATE_AVI))
        return;
    m_StateFlags &= ~uint32_t(MCSTATE_AVI);
    if (m_pAviRecorder && !m_pAviRecorder->Stop())
        Logger().Error("AVI-Datei konnte nicht abgeschlossen werden\n");
    if (m_GameEngine)
        m_GameEngine->SetGameSpeedControl(false, 0);
    m_pAviRecorder.reset();
    ++m_AviFileCounter;
}

void CMainControl::AddUnrecordedCommand(int32_t n)
{
    m_UnrecordedCommands.push_back(int32_t(uint32_t(PCMD_NUMBER_BASE) + uint32_t(n)));
    PushUnrecordedCommands();
}

void CMainControl::ClearUnrecordedCommands()
{
    m_UnrecordedCommands.clear();
    PushUnrecordedCommands();
}

void CMainControl::LogUnrecordedCommands() const
{
    for (int32_t id : m_UnrecordedCommands)
        Logger().Info("MSGID: %08X %d\n", uint32_t(id), int32_t(uint32_t(id) - uint32_t(PCMD_NUMBER_BASE)));
}

void CMainControl::PushUnrecordedCommands()
{
    if (CHandleManager* handles = m_GameEngine ? m_GameEngine->GetHandleManager() : nullptr)
        handles->GetRecorder().SetUnrecordedCommands(m_UnrecordedCommands);
}

void CMainControl::StopAutoplay()
{
    m_bStopAutoplay = true;
    SetConsoleScriptStopped(true);
}
