/*
 * Collects a running game's figures for the profiler and the developer overlay, and repeats some
 * overlay lines in the log. TakeMeasuredGameTimes first sets whether the game measures its parts,
 * then takes this frame's times. AddOverlayGameCounters fills the counters and formats them
 * through OverlayLines, so log and screen share one wording. A file-level record keeps the last
 * loader text and the next due time between frames.
 */
#include "app/DeveloperOverlayGame.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/Clock.h"
#include "core/Logger.h"
#include "core/MeasuredGameTimes.h"
#include "engine/models/ModelLoader.h"
#include "game/GameEngine.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerPathSearch.h"
#include "objects/HandleManagerWorld.h"
#include "path/PathPlanner.h"
#include "world/Area.h"

namespace {

constexpr int32_t kLogEveryMs = 1000;

// What the overlay logged last (main thread only).
struct OverlayLog {
    std::string loader;
    int32_t nextMs = 0;
    bool started = false;
};
OverlayLog s_Log;

OverlayCounters::Game::CellRect VisibleCells(CHandleManager& handles)
{
    CellRect rect;
    handles.World().GetVisibleMapRect(rect);
    return {rect.left, rect.top, rect.right, rect.bottom};
}

// The overlay's own lines of these counters, as it draws them.
std::vector<OverlayLine> GameLines(const OverlayCounters::Game& game)
{
    OverlayCounters counters;
    counters.game = game;
    std::vector<OverlayLine> lines;
    // Lines are picked by how their text begins or by the loader's green, so a reworded line in
    // OverlayLines drops out of the log until the prefix here follows.
    for (OverlayLine& line : OverlayLines(counters))
        if (line.text.rfind("BStarTime", 0) == 0 || line.text.rfind("TerrainRect", 0) == 0 ||
            line.colour == kOverlayLoaderGreen)
            lines.push_back(std::move(line));
    return lines;
}

}  // namespace

CProfiler::GameTimes TakeMeasuredGameTimes(CHandleManager* handles, int profilerMode)
{
    // Only the game-tick details show the parts; the others leave the game unmeasured.
    const bool details = handles && profilerMode >= 3 && profilerMode <= 4;
    // Runs before the null check below, so measuring is also switched off once no game runs.
    if (details != AreGameTimesMeasured())
        SetGameTimesMeasured(details);
    CProfiler::GameTimes times;
    if (!handles)
        return times;
    // Taken in every profiler mode, unlike the parts below, which need the details.
    times.pathSearch = handles->PathSearches().TakeFrameTime();
    if (details) {
        const MeasuredGameTimes measured = TakeGameTimes();
        times.ptToPt = measured[MEASURED_PTTOPT];
        times.pathPlanner = measured[MEASURED_PATHPLANNER];
        times.fog = measured[MEASURED_FOG];
        times.fogTransfer = measured[MEASURED_FOG_TRANSFER];
        times.attackSearch = measured[MEASURED_ATTACK_SEARCH];
    }
    // The last rebuild's time stays with the planner until the next rebuild.
    if (const PathPlanner* planner = handles->World().GetPathPlanner())
        times.planeRebuild = planner->GetLastFlushTime();
    return times;
}

void AddOverlayGameCounters(OverlayCounters::Game& game, CHandleManager& handles, const CProfiler& profiler)
{
    game.bstarMs = profiler.GetBStarTime();
    game.terrainRect = VisibleCells(handles);
    game.loadingMeshes = g_bPreloaderBusy != 0;
    game.loadingAnimations = g_bAnimationLoaderBusy != 0;
    // The loaders work for moments: their line is logged whenever it changes, the others once
    // a second.
    const std::string loader = OverlayLoaderText(game.loadingMeshes, game.loadingAnimations);
    const bool loaderChanged = loader != s_Log.loader;
    s_Log.loader = loader;
    const int32_t now = CClock::GetTimeMs();
    // The first call logs at once, whatever the clock reads. With nextMs at 5000, a call at 4999
    // stays silent; one at 5000 logs and moves it to 6000.
    const bool second = !s_Log.started || now - s_Log.nextMs >= 0;
    if (second) {
        s_Log.started = true;
        s_Log.nextMs = now + kLogEveryMs;
    }
    for (const OverlayLine& line : GameLines(game))
        if (line.colour == kOverlayLoaderGreen ? loaderChanged : second)
            Logger().Info("Overlay %s\n", line.text.c_str());
}

void MarkLevelLoadStep(CProfiler& profiler, CGameEngine& game)
{
    profiler.MarkLoadStep(game.m_LoadProfile.m_ModelTime, game.m_LoadProfile.m_AnimationTime);
    // Clearing the whole record makes the next step's times start from 0.
    game.m_LoadProfile = {};
}
