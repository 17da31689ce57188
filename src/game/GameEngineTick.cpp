// CGameEngine: the game tick, game time, pause and game speed.
//
// Tick turns real time into steps at k = 5 x speed + 50 percent of real time (100 at speed
// 10): a step needs 5000 / k ms of real time. The stamp B carries the remainder to the next
// frame; C does the same for the frame's game milliseconds, which drive the visual work.
#include "ai/KIControl.h"
#include "core/Logger.h"
#include "core/ProfileMarks.h"
#include "engine/maths/KeyTrack.h"
#include "game/GameEngine.h"
#include "game/GameEnd.h"
#include "game/GameFeedback.h"
#include "objects/CreateHandleRequest.h"
#include "game/StartObjects.h"
#include "game/Player.h"
#include "objects/Handle.h"
#include "objects/CommandRecorder.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerFrame.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/MessageIds.h"
#include "objects/MessageBlock.h"
#include "script/GameChecker.h"
#include "script/TriggerEngine.h"

#include <algorithm>
#include <climits>
#include <cstdio>

namespace {
constexpr const char* kSpeedUpKey = "KD_SPEEDUP_GAME";
constexpr int32_t kStepRealUnits = GAME_STEP_MS * 100; // 5000: real ms of a step times k
// Info messages of another player's end: 200 + player lost, 210 + player won.
constexpr int32_t INFO_PLAYER_DEFEATED = 200;
constexpr int32_t INFO_PLAYER_WON = 210;
constexpr uint32_t INFO_GAME_END_FLAGS = 0x4010000;

int32_t RateFactor(int32_t speed)
{
    return 5 * speed + 50;
}
} // namespace

void CGameEngineClock::InitTimeCounters()
{
    const int32_t now = Game().m_Clock();
    for (int32_t& stamp : m_TimeCounters)
        stamp = now;
}

void CGameEngineClock::ResetTimeCounter()
{
    Logger().Info("ZeitCounter wird zur\xFC" "ckgesetzt\n");
    const int32_t now = m_IsGameSpeedControl ? m_TimeCounters[TIMECOUNTER_FRAME] : Game().m_Clock();
    m_TimeCounters[TIMECOUNTER_TICK] = now;
    m_TimeCounters[TIMECOUNTER_FRAMEMS] = now;
}

int32_t CGameEngineClock::GetTimeCounter(int32_t which) const
{
    return which >= 0 && which < TIMECOUNTER_COUNT ? m_TimeCounters[which] : 0;
}

bool CGameEngineClock::IsKIHalted() const
{
    return Game().GetKIEngine() && Game().GetKIEngine()->GetState() == KI_STATE_HALTED;
}

bool CGameEngineClock::IsSpeedUpKeyHeld() const
{
    return Game().GetFrontEnd() && Game().GetFrontEnd()->IsKeyHeld(kSpeedUpKey);
}

int32_t CGameEngineClock::Tick()
{
    const bool networkGame = Game().GetNetwork() && Game().GetNetwork()->IsNetworkGame();
    if ((m_MenuState != MENUSTATE_NONE && !networkGame) || m_MenuState == MENUSTATE_STOPS_NETWORK_GAME) {
        // Time stands still behind the menu. With the fixed-step clock the frame clock is the
        // only clock there is.
        const int32_t now = m_IsGameSpeedControl ? m_TimeCounters[TIMECOUNTER_FRAME] : Game().m_Clock();
        m_TimeCounters[TIMECOUNTER_TICK] = now;
        m_TimeCounters[TIMECOUNTER_FRAMEMS] = now;
        Game().m_QuestMenuKeyLatch = false;
        return 0;
    }
    int32_t& frameClock = m_TimeCounters[TIMECOUNTER_FRAME];
    frameClock = m_IsGameSpeedControl ? WrapAdd(frameClock, m_GameSpeedControl) : Game().m_Clock();
    const int32_t now = frameClock;

    const uint32_t k = static_cast<uint32_t>(RateFactor(m_GameSpeed));
    int32_t& tickStamp = m_TimeCounters[TIMECOUNTER_TICK];
    // Unsigned on purpose: a clock that went backwards gives a huge count, which the cap below
    // turns into two steps and fresh stamps.
    const uint64_t due = (static_cast<uint64_t>(static_cast<uint32_t>(WrapSub(now, tickStamp))) * k / 100u) /
                         static_cast<uint64_t>(GAME_STEP_MS);
    int32_t steps = static_cast<int32_t>(std::min<uint64_t>(due, GAME_MAX_STEPS_PER_FRAME + 1));
    tickStamp = WrapAdd(tickStamp, static_cast<int32_t>(static_cast<uint32_t>(kStepRealUnits * steps) / k));

    int32_t& frameStamp = m_TimeCounters[TIMECOUNTER_FRAMEMS];
    // A clock that went backwards gives the frame no time rather than negative time.
    const int64_t frameGameMs64 = std::max<int64_t>(static_cast<int64_t>(WrapSub(now, frameStamp)) * k / 100, 0);
    const int32_t frameGameMs = static_cast<int32_t>(frameGameMs64);
    const int32_t frameRealMs = static_cast<int32_t>(frameGameMs64 * 100 / k);
    frameStamp = WrapAdd(frameStamp, frameRealMs);

    if (steps > GAME_MAX_STEPS_PER_FRAME) {
        // A long frame makes the game fall behind instead of catching up.
        steps = GAME_MAX_STEPS_PER_FRAME;
        tickStamp = now;
        frameStamp = now;
    }
    if (IsSpeedUpKeyHeld() && !Game().IsCinemaScope())
        steps *= GAME_SPEEDUP_FACTOR;

    bool lastResult = false;
    for (int32_t i = 0; i < steps; ++i) {
        lastResult = GameTick();
        if (m_IsSaveHalt)
            return 0;
        CheckEndGameStatus();
        if (!IsPaused())
            Game().TickTriggerEngines(GAME_STEP_MS);
        Game().CheckQuestMenuKey(GAME_STEP_MS);
        // The frame's own time below covers the last step; the others (two behind, five with
        // the speed-up key) carry flights, speech and info texts along with the game.
        if (i + 1 < steps) {
            Game().UpdateCameraFlight(GAME_STEP_MS);
            Game().TickSpeaking(GAME_STEP_MS);
            Game().TickInfoTexts(GAME_STEP_MS);
        }
    }
    // The computer players' part of the last step, with the scripts and the network's turn.
    GameProfileMark(profile_slot::kKI);
    RunFrameWork(steps, lastResult, frameGameMs, frameRealMs);
    return 0;
}

void CGameEngineClock::RunFrameWork(int32_t steps, bool lastResult, int32_t frameGameMs, int32_t frameRealMs)
{
    const int32_t now = m_TimeCounters[TIMECOUNTER_FRAME];
    int32_t& terrainStamp = m_TimeCounters[TIMECOUNTER_TERRAIN];
    while (WrapSub(now, terrainStamp) >= TERRAIN_ANIMATION_STEP_MS) {
        terrainStamp = WrapAdd(terrainStamp, TERRAIN_ANIMATION_STEP_MS);
        StepTerrainWater();
    }
    if (Game().m_MusicBox)
        Game().m_MusicBox->Tick(frameRealMs);
    if (!IsPaused() && !IsKIHalted()) {
        Game().m_EffectClock = WrapAdd(Game().m_EffectClock, frameGameMs);
        // The program-wide animation clock that models, effects and the camera's glide step on:
        // it follows game time and stands while the game does. The simulation never reads it.
        AdvanceAnimationClock(static_cast<uint32_t>(frameGameMs));
        Game().UpdateCameraFlight(frameGameMs);
        // A spoken line keeps pace with its sound, which plays in real time.
        Game().TickSpeaking(frameRealMs);
        Game().TickInfoTexts(frameGameMs);
    }
    Game().ControlCamera(frameRealMs);
    FrameUpdate(frameGameMs);
    Game().ClearNewCamera();
    if (steps > 0) {
        if (lastResult)
            Game().m_QuestMenuKeyLatch = false;
        m_IsSingleStep = false;
    }
}

bool CGameEngineClock::GameTick()
{
    // The demo level asks for its recording while none plays, paused or not.
    if (Game().IsScreenSaverActive() && Game().GetFrontEnd() && Game().GetHandleManager() && !Game().GetHandleManager()->GetRecorder().IsPlayingBack())
        Game().GetFrontEnd()->RequestAutoplay();
    if (IsPaused() || IsKIHalted() || m_IsSaveHalt)
        return true;
    // A replay brings its commands and checksums with it: no turn to wait for, none to count.
    if (!Game().GetHandleManager()->GetRecorder().IsPlayingBack()) {
        const int32_t turn = Game().GetNetwork() ? Game().GetNetwork()->Tick() : 1;
        if (turn != 1) {
            ++m_StallCount;
            return false;
        }
        if (++m_SyncSubCount < m_SyncCount)
            return false;
        m_SyncSubCount = 0;
        m_LastStallCount = m_StallCount;
        m_StallCount = 0;
        TickCheckSumCounter();
    }
    if (m_IsSaveHalt)
        return false;
    Game().GetHandleManager()->DoGameTick(GAME_OBJECT_TICK_MS);
    // Game time counts the steps that advanced the world, the same on every machine.
    m_TimeElapsed = WrapAdd(m_TimeElapsed, GAME_STEP_MS);
    Game().TickCountDowns(GAME_STEP_MS);
    GameProfileMark(profile_slot::kGameTick);
    // The computer players wait while a dialogue script runs, as the level scripts do.
    if (!IsPaused() && !Game().m_IsDialogTriggerRunning)
        Game().GetKIEngine()->Tick();
    return true;
}

void CGameEngineClock::CheckEndGameStatus()
{
    // Saturates instead of wrapping after weeks of game time, which would stop the checks.
    if (m_CheckEndGameStatusCounter < GAME_END_CHECK_DELAY_MS)
        m_CheckEndGameStatusCounter += GAME_STEP_MS;
    if (m_CheckEndGameStatusCounter < GAME_END_CHECK_DELAY_MS)
        return;
    for (int32_t p = 0; p < MAX_PLAYERS; ++p) {
        const CPlayer& player = Game().m_Player[static_cast<size_t>(p)];
        if (player.GetGameEndStatus() == GAMEEND_PLAYING &&
            Game().m_DefeatChecker->Check(Game().GetGameType(), player.GetNationID(), p))
            Game().SetGameEndStatus(p, GAMEEND_LOST);
    }
    for (int32_t p = 0; p < MAX_PLAYERS; ++p) {
        const CPlayer& player = Game().m_Player[static_cast<size_t>(p)];
        if (player.GetGameEndStatus() == GAMEEND_PLAYING &&
            Game().m_VictoryChecker->Check(Game().GetGameType(), player.GetNationID(), p))
            Game().SetGameEndStatus(p, GAMEEND_WON);
    }
}

void CGameEngine::SetGameEndStatus(int32_t player, int32_t status)
{
    CPlayer* p = GetPlayer(player);
    if (!p)
        return;
    if (p->GetGameEndStatus() != GAMEEND_PLAYING) {
        // A finished player keeps its outcome.
        Logger().Warning("es wurde versucht ein beendetem Spieler ein neuen EndGame Status zu geben\n");
        return;
    }
    p->SetGameEndStatus(status);
    const bool local = player == m_AktPlayer;
    IGameFeedback& feedback = m_HandleManager->GetEconomy().Feedback();
    if (status == GAMEEND_LOST && !local && m_GameType >= GAMETYPE_SKIRMISH)
        feedback.ShowInfoMessage(INFO_PLAYER_DEFEATED + player, -1, INFO_GAME_END_FLAGS);
    if (status == GAMEEND_WON) {
        // Whoever is not the winner's friend both ways has lost with it.
        for (int32_t i = 0; i < MAX_PLAYERS; ++i)
            if (!m_HandleManager->GetFog().IsFriend(i, player) || !m_HandleManager->GetFog().IsFriend(player, i))
                SetGameEndStatus(i, GAMEEND_LOST);
        if (!local && m_GameType >= GAMETYPE_SINGLE_LEVEL)
            feedback.ShowInfoMessage(INFO_PLAYER_WON + player, -1, INFO_GAME_END_FLAGS);
    }
    if (!local) {
        Logger().Info("Player %d wurd auf GameEndStatus %d gesetzt.\n", player, status);
        return;
    }
    if (status != GAMEEND_LOST && status != GAMEEND_WON) {
        Logger().Warning("No valid GameEndStatus %d\n", status);
        return;
    }
    // The main control opens the page of this menu state after the step; opening it records a
    // campaign level's result and saves the profiles.
    m_MenuState = status == GAMEEND_WON ? MENUSTATE_VICTORY : MENUSTATE_DEFEAT;
}

void CGameEngine::TickTriggerEngines(int32_t ms)
{
    // The console's hold stops the scripts where they stand, count-downs included.
    if (m_IsDialogTriggerRunning || m_IsTriggerEnginesHalted)
        return;
    for (auto& [id, engine] : m_TriggerEngineMap) {
        if (!engine)
            continue;
        engine->Tick(ms);
        if (id == m_CountDownTriggerEngineID)
            m_CountDown = engine->GetCountdown() / 1000;
    }
}

void CGameEngineCountDowns::TickCountDowns(int32_t ms)
{
    for (CountDownEntry& c : m_CountDownList)
        c.Timer -= ms;
    // One at exactly 0 stays until the next step.
    std::vector<int32_t> ended;
    for (const CountDownEntry& c : m_CountDownList)
        if (c.Timer < 0)
            ended.push_back(c.TimerID);
    for (int32_t id : ended)
        RemoveCountDown(id);
}

void CGameEngineCountDowns::AddCountDown(int32_t flags, int32_t timeMs, int32_t id, int32_t textId, IntXY position)
{
    RemoveCountDown(textId);
    m_CountDownList.push_back(CountDownEntry{flags, timeMs, id, textId, position});
    if (flags & Game().COUNTDOWN_INFO_FRAME)
        Game().AddInfoFrame(position.x, position.y, textId, 1);
}

void CGameEngineCountDowns::RemoveCountDown(int32_t id)
{
    auto it = std::find_if(m_CountDownList.begin(), m_CountDownList.end(),
                           [id](const CountDownEntry& c) { return c.TimerID == id; });
    if (it == m_CountDownList.end())
        return;
    if (it->Flags & Game().COUNTDOWN_INFO_FRAME)
        Game().RemoveInfoFrame(it->TextGuid);
    m_CountDownList.erase(it);
}

void CGameEngineCountDowns::UpdateFlagCountDown(const int32_t (&counts)[GAME_FLAG_OWNER_NOBODY + 1])
{
    constexpr int32_t kFlagCountDownId = 0;
    constexpr IntXY kFlagClockPlace{0, 40};
    int32_t holder = GAME_FLAG_OWNER_NOBODY;
    if (Game().GetGameType() == GAMETYPE_HOLD_FLAGS) {
        for (int32_t i = 0; i < GAME_FLAG_OWNER_NOBODY && holder == GAME_FLAG_OWNER_NOBODY; ++i)
            if (counts[i] != 0)
                holder = i;
    } else if (Game().GetGameType() == GAMETYPE_HOLD_MOST_FLAGS) {
        int64_t sum = 0;
        for (int32_t c : counts)
            sum += c;
        for (int32_t i = 0; i < GAME_FLAG_OWNER_NOBODY && holder == GAME_FLAG_OWNER_NOBODY; ++i)
            if (counts[i] > sum / 2)
                holder = i;
    } else {
        return;
    }
    if (holder == Game().m_FlagOwner)
        return;
    Game().m_FlagOwner = holder;
    if (holder == GAME_FLAG_OWNER_NOBODY) {
        RemoveCountDown(kFlagCountDownId);
        return;
    }
    const int32_t ms = int32_t(std::clamp<int64_t>(int64_t(Game().m_TimeLimit) * 1000, 0, INT32_MAX));
    AddCountDown(Game().COUNTDOWN_CLOCK, ms, kFlagCountDownId, kFlagCountDownId, kFlagClockPlace);
}

void CGameEngineCountDowns::StartHoldCountDown(CHandle* object, int32_t flag)
{
    constexpr int32_t kHoldMs = 180000;
    constexpr int32_t kHoldCountDownId = 1;
    constexpr int32_t kHoldText = 16000;
    constexpr IntXY kHoldFramePlace{0, 40};
    if (Game().GetGameType() != GAMETYPE_HOLD_MOST_FLAGS || flag != 0 || !object)
        return;
    object->SendMessage(CMessageBlock(PMSG_TRAIN_START_GET_SUPPLY, {kHoldMs}));
    AddCountDown(Game().COUNTDOWN_INFO_FRAME, kHoldMs, kHoldCountDownId, kHoldText, kHoldFramePlace);
}

void CGameEngine::OnTrainLeftMap(CHandle* train, bool forward)
{
    // A train that left backwards fetches supply for three minutes.
    StartHoldCountDown(train, forward ? 1 : 0);
}

void CGameEngine::OnTrainDelivered(CHandle* train)
{
    constexpr int32_t kSupplyNumber = 0;
    const int32_t player = train ? train->GetHandleList() : -1;
    const CPlayer* owner = player >= 0 ? GetPlayer(player) : nullptr;
    if (!owner || !m_StartObjects || !m_HandleManager)
        return;
    const int32_t nation = owner->GetNationID();
    if (nation < 0 || nation >= START_OBJECT_NATIONS)
        return;
    const Vector3 at = train->GetSimPosition();
    const float cellX = static_cast<float>(m_HandleManager->GetTileSize(0));
    const float cellZ = static_cast<float>(m_HandleManager->GetTileSize(2));
    for (const DefaultObjectEntry& entry : m_StartObjects->SupplyGroup(kSupplyNumber, nation)) {
        if (!m_HandleManager->GetTypeCatalog().GetHandleType(entry.guid))
            continue;
        CreateHandleRequest request;
        request.flags = CREATE_VALID | CREATE_HAS_POSITION | CREATE_LIST_CHOSEN | CREATE_HAS_COLOR | CREATE_COUNTS_FOR_PLAYER2;
        request.guid = entry.guid;
        request.handleList = player;
        request.color = m_HandleManager->Services().GetPlayerColor(player);
        request.position = Vector3(at.x + static_cast<float>(entry.column) * cellX, at.y,
                                   at.z + static_cast<float>(entry.row) * cellZ);
        m_HandleManager->CreateHandle(request, std::string());
    }
    Logger().Info("Nachschub f\374r Spieler %d angekommen\n", player);
}

int32_t CGameEngineCountDowns::GetCountDownTime(int32_t id) const
{
    for (const CountDownEntry& c : m_CountDownList)
        if (c.TimerID == id)
            return c.Timer / 1000;
    return 0;
}

namespace {
constexpr uint32_t kClockWhite = 0xC8FFFFFFu;
constexpr uint32_t kClockRed = 0xC8FF0000u;
constexpr int32_t kClockRedBelowSeconds = 10;
constexpr int64_t kClockDesignWidth = 1280;
constexpr int64_t kClockDesignHeight = 1024;
constexpr int64_t kLevelClockTop = 50;

std::string ClockText(int32_t minutes, int32_t seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%d:%02d", minutes, seconds);
    return text;
}

// Positions come from scripts and savegames: scaled in 64 bits and kept on the screen's scale.
int32_t ScaleFromDesign(int32_t value, int32_t screen, int64_t design)
{
    return int32_t(std::clamp<int64_t>(int64_t(value) * screen / design, INT32_MIN, INT32_MAX));
}
} // namespace

std::vector<CGameEngine::CountDownClock> CGameEngineCountDowns::GetCountDownClocks(int32_t width, int32_t height) const
{
    std::vector<CountDownClock> clocks;
    if (m_CountDownTriggerEngineID != 0) {
        CountDownClock level;
        level.text = ClockText(m_CountDown / 60, m_CountDown % 60);
        level.colour = m_CountDown < kClockRedBelowSeconds ? kClockRed : kClockWhite;
        level.y = ScaleFromDesign(int32_t(kLevelClockTop), height, kClockDesignHeight);
        level.centred = true;
        clocks.push_back(level);
    }
    for (const CountDownEntry& c : m_CountDownList) {
        if (!(c.Flags & Game().COUNTDOWN_CLOCK))
            continue;
        CountDownClock clock;
        clock.text = ClockText(c.Timer / 60000, (c.Timer / 1000) % 60);
        clock.colour = c.Timer / 1000 >= kClockRedBelowSeconds ? kClockWhite : kClockRed;
        clock.x = ScaleFromDesign(c.Position.x, width, kClockDesignWidth);
        clock.y = ScaleFromDesign(c.Position.y, height, kClockDesignHeight);
        clocks.push_back(clock);
    }
    return clocks;
}

void CGameEngineClock::FrameUpdate(int32_t frameMs)
{
    // The camera's keys and mouse look ran just before (ControlCamera); the pointer, the
    // toolbar and the info messages are the HUD's frame.
    // The fog fade runs in the camera's update, the camera recorder in RunCameraTools, and the
    // 3D sound listener follows the camera in the application's sound hooks.
    // TODO: the camera frame-rate test; and waiting for the model loaders' background threads
    // and taking in their models, once something switches background loading on (nothing does).
    Game().RunCameraTools();
    if (Game().GetCamera() && Game().GetCamera()->Update())
        Game().m_IsNewCamera = true;
    const bool halted = IsPaused() || IsKIHalted();
    Game().GetHandleManager()->Frame().FrameUpdate(halted ? 0 : frameMs);
    if (!halted)
        SetTerrainFrameTime(frameMs);
}

void CGameEngineFrameState::OnCameraChanged()
{
    // TODO: outside the screen saver a camera change counts as user activity and restarts its
    // time-out, once something counts the time-out down (no idle count starts the screen saver).
    m_IsNewCamera = true;
    m_IsUpdateTerrain = true;
}

void CGameEngineClock::BeginFrame()
{
    // The render side owns both things refreshed at a frame's start, the render-texture slots
    // and the marked objects of the frame lists: the world view refreshes them when its shadow
    // pass begins (CGameWorldView::BeginShadowFrame).
}

void CGameEngineClock::SetPauseFlags(bool paused)
{
    m_IsPaused = paused;
    m_IsSpeechPaused = paused;
    if (Game().m_SpeechSoundId >= 0 && Game().GetHandleManager())
        Game().GetHandleManager()->GetEconomy().Feedback().PauseSound(Game().m_SpeechSoundId, paused);
}

void CGameEngineClock::PauseGame()
{
    if (Game().GetGameType() < GAMETYPE_SINGLE_LEVEL)
        return;
    SetPauseFlags(true);
}

void CGameEngineClock::ResumeGame()
{
    SetPauseFlags(false);
}

void CGameEngineClock::TogglePause()
{
    // A dialog's own speech pause keeps the two flags apart; the key must not end it.
    if (Game().GetGameType() < GAMETYPE_SINGLE_LEVEL || m_IsPaused != m_IsSpeechPaused)
        return;
    SetPauseFlags(!m_IsPaused);
    if (Game().GetNetwork() && Game().GetNetwork()->IsNetworkGame())
        Game().GetNetwork()->SendToAll({NETMSG_PAUSE, 1, m_IsPaused ? 1 : 0});
}

int32_t CGameEngineClock::ChangeGameSpeed(int32_t value, bool absolute)
{
    if (Game().GetNetwork() && Game().GetNetwork()->IsNetworkGame() && !Game().GetNetwork()->IsConnected())
        return -1;
    const int64_t wanted = absolute ? value : static_cast<int64_t>(m_GameSpeed) + value;
    const int32_t speed = static_cast<int32_t>(std::clamp<int64_t>(wanted, GAME_SPEED_MIN, GAME_SPEED_MAX));
    const bool changed = speed != m_GameSpeed;
    if (changed) {
        if (Game().GetNetwork())
            Game().GetNetwork()->PostCommand({PCMD_SET_GAMESPEED, 1, speed});
        else
            Game().GetHandleManager()->Commands().ExecuteCommand(CMessageBlock(PCMD_SET_GAMESPEED, {speed}), true, true);
    }
    Logger().Info("new GameSpeed is %d\n", m_GameSpeed);
    return changed ? speed : -1;
}

void CGameEngineClock::SetGameSpeed(int32_t speed)
{
    m_GameSpeed = std::clamp(speed, GAME_SPEED_MIN, GAME_SPEED_MAX);
}

void CGameEngineClock::SetGameSpeedControl(bool on, int32_t stepMs)
{
    m_IsGameSpeedControl = on;
    m_GameSpeedControl = stepMs;
}

void CGameEngineClock::SetCheckSumTime(int32_t ticks)
{
    m_CheckSumEnabled = ticks;
    m_CheckSumTime = ticks;
}

void CGameEngineClock::TickCheckSumCounter()
{
    if (--m_CheckSumEnabled < 0)
        m_CheckSumEnabled = m_CheckSumTime;
}
