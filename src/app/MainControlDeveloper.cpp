// The main control's developer tools: the information overlay and the profiler's rows and graph.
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
#include "game/GameServices.h"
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

// Handle lists of the trees and of the static objects.
constexpr int32_t kTreeList = 9;
constexpr int32_t kStaticList = 10;
constexpr int32_t kAllLists = -1;
// The demo's recordings are played from the folder the automatic recordings go to.
constexpr const char* kRecordedGamesFolder = "savegame/autoplay";

}  // namespace

void CMainControl::LogFrameTime() const
{
    if (m_bShowInfo)
        Logger().Info("Overlay fps: %d frametime: %.1f ms drawcalls: %d\n", m_FrameClock.GetFrameRate(),
                      double(m_FrameClock.GetFrameMs()), g_pRenderDevice ? g_pRenderDevice->GetLastFrameDrawCalls() : 0);
}

// The engine exists from the start of loading, but BeginPlay sets MCSTATE_GAME only afterwards, so
// a row closed while a level loads carries no game times: CloseRow gets null instead of a set of
// zeros.
void CMainControl::CloseProfileRow()
{
    const bool gameRuns = (m_StateFlags & MCSTATE_GAME) && m_GameEngine;
    const CProfiler::GameTimes times =
        TakeMeasuredGameTimes(gameRuns ? m_GameEngine->GetHandleManager() : nullptr, m_ProfilerMode);
    m_Profiler.CloseRow(m_ProfilerMode, gameRuns ? &times : nullptr);
}

// Gathers the figures into OverlayCounters first and lets OverlayLines turn them into coloured
// lines; the game part is filled only while a game is in play.
void CMainControl::DrawDebugInfo()
{
    CFontResource* font = TextManager().GetFont("TextFont");
    if (!font || !g_pRenderDevice)
        return;
    OverlayCounters counters;
    counters.frameRate = m_FrameClock.GetFrameRate();
    counters.frameMs = m_FrameClock.GetFrameMs();
    if (m_StateFlags & MCSTATE_AVI)
        counters.aviFrame = m_AviCapture.GetAviFrameIndex();
    if (m_pNetCom && m_pNetCom->IsNetworkGame())
        counters.networkStatus = m_pNetCom->GetStatusText();
    CHandleManager* handles = m_GameEngine ? m_GameEngine->GetHandleManager() : nullptr;
    if ((m_StateFlags & MCSTATE_GAME) && handles) {
        OverlayCounters::Game game;
        if (CWorldParticleList* particles = handles->GetWorldParticleList()) {
            game.particlesDrawn = particles->GetRenderCount();
            game.particlesAll = int(particles->GetCount());
        }
        // The attached effects may be none or of another class; the cast then gives null and the
        // linked count keeps its initial value.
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
            // Sizes are cut to whole numbers, and the lower bound of 1 keeps the tile divisions
            // from dividing by zero. With a tile size of 64, a ground.x of 130.7 becomes 130 and
            // tile 2.
            const int tileX = std::max(1, int(handles->GetTileSize(0))), tileZ = std::max(1, int(handles->GetTileSize(2)));
            game.mouse = OverlayCounters::Game::MouseGround{int(ground.x), int(ground.z), int(ground.x) / tileX,
                                                             int(ground.z) / tileZ};
        }
        game.objectMemory = g_nObjectMemory.load();
        game.triangles = g_nTriangleCount;
        game.drawCalls = g_pRenderDevice->GetLastFrameDrawCalls();
        const int32_t local = handles->GetLocalPlayer();
        // No local player (a negative index) or one past 7 leaves the queue length alone, as
        // GetList is indexed by player.
        if (local >= 0 && local < 8)
            game.attackQueue = int(handles->GetSearchQueue().GetList(local).size());
        SoundManager().GetChannelUsageText(game.channelUsage, false);
        CCommandRecorder& recorder = handles->GetRecorder();
        game.recording = recorder.IsRecording();
        game.playback = recorder.IsPlayingBack();
        game.tenths = handles->Tick().GetGameTickCounter();
        AddOverlayGameCounters(game, *handles, m_Profiler);
        // The finished set is copied here; a value put into game after this line would not reach
        // the overlay.
        counters.game = game;
        // The counter runs over one frame's drawing.
        g_nTriangleCount = 0;
    }
    // The left edge scales with the back buffer: 260 at a width of 1280, 390 at 1920. Multiplying
    // before dividing keeps the fraction 260 / 1280 from being cut to 0.
    const int x = GetBackBufferWidth() * 260 / 1280;
    int y = 20;
    for (const OverlayLine& line : OverlayLines(counters)) {
        font->DrawText(x, y, line.text.c_str(), line.colour);
        y += font->GetTextExtent(line.text.c_str()).y;
    }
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
    // Set before StartPlayback because StartGame hands it to StartLoadingLevel and FinishGameStart
    // tests it to skip the automatic recording and the screen saver timeout. A failed start takes
    // it back.
    m_bAutoplayRunning = true;
    if (!StartPlayback(std::string(kRecordedGamesFolder) + "/" + file))
        m_bAutoplayRunning = false;
}

void CMainControl::AddUnrecordedCommand(int32_t n)
{
    // n counts from PCMD_NUMBER_BASE; the sum is made unsigned so that a large n wraps instead of
    // overflowing a signed value. A number added twice is stored twice.
    m_UnrecordedCommands.push_back(int32_t(uint32_t(PCMD_NUMBER_BASE) + uint32_t(n)));
    PushUnrecordedCommands();
}

void CMainControl::ClearUnrecordedCommands()
{
    m_UnrecordedCommands.clear();
    // Pushing the empty list tells a running game's recorder too, not just those of later games.
    PushUnrecordedCommands();
}

void CMainControl::LogUnrecordedCommands() const
{
    // Takes the base off again, so the last figure is the n given to AddUnrecordedCommand.
    for (int32_t id : m_UnrecordedCommands)
        Logger().Info("MSGID: %08X %d\n", uint32_t(id), int32_t(uint32_t(id) - uint32_t(PCMD_NUMBER_BASE)));
}

// Sends the whole list, not the change. Without a game it does nothing, and the list waits in this
// class until FinishGameStart pushes it to the new game's recorder.
void CMainControl::PushUnrecordedCommands()
{
    if (CHandleManager* handles = m_GameEngine ? m_GameEngine->GetHandleManager() : nullptr)
        handles->GetRecorder().SetUnrecordedCommands(m_UnrecordedCommands);
}

// Only raises the stop flag and halts the console script; the running game is not ended here.
void CMainControl::StopAutoplay()
{
    m_bStopAutoplay = true;
    SetConsoleScriptStopped(true);
}
