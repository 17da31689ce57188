#pragma once
// CGameEngineClock: the game's step and frame driver, game time, pause and speed
// (GameEngineTick.cpp). Game time is a count of 50 ms steps, never the wall clock: the real-time
// clock only decides how many steps a frame runs.
//
// Threads: main thread only.
#include "game/GameEngineTypes.h"

class CGameEngineClock : public CGameEnginePart<CGameEngineClock> {
    friend class CGameEngine;
    friend struct CGameEngineProbe;
    friend class CGameEngineCamera;
    friend class CGameEngineCountDowns;
    friend class CGameEngineDebugDisplays;
    friend class CGameEngineDialog;
    friend class CGameEngineFrameState;
    friend class CGameEngineKIServices;
    friend class CGameEngineLevel;
    friend class CGameEngineLighting;
    friend class CGameEngineMarkers;
    friend class CGameEngineQueries;
    friend class CGameEngineQuests;
    friend class CGameEngineTextHooks;
    friend class CGameEngineUnits;

public:
    // ---- game tick, game time, pause, speed (GameEngineTick.cpp) ----
    // The frame driver: turns the real time since the last frame into 0..2 steps, runs them,
    // then the once-per-frame work. Returns 0.
    int32_t Tick();
    // One 50 ms step; false when the world did not advance (paused steps count as advanced).
    bool GameTick();
    void CheckEndGameStatus();
    void FrameUpdate(int32_t frameMs);
    void BeginFrame();
    void PauseGame();
    void ResumeGame();
    void TogglePause();
    bool IsPaused() const { return m_IsPaused && !m_IsSingleStep; }
    // The pause a player sees (the paused text); a dialogue's speech pause keeps it apart.
    bool IsSpeechPaused() const { return m_IsSpeechPaused; }
    // The pause flag itself, a single step granted or not.
    bool GetPauseState() const { return m_IsPaused; }
    void SetSingleStep() { m_IsSingleStep = true; }
    // Clamped to 0..19; posted as a player command so every machine changes at the same turn.
    // Returns the new speed for the settings, or -1 when the speed stays.
    int32_t ChangeGameSpeed(int32_t value, bool absolute);
    // Applies a speed change (the player command's executor); clamped to 0..19.
    void SetGameSpeed(int32_t speed);
    int32_t GetGameSpeed() const { return m_GameSpeed; }
    void SetGameSpeedControl(bool on, int32_t stepMs);
    int32_t GetTimeElapsed() const { return m_TimeElapsed; }
    // Sets every clock stamp to now: the level start, and after a save so the time spent
    // writing is not played as game time.
    void InitTimeCounters();
    void ResetTimeCounter();
    int32_t GetTimeCounter(int32_t which) const;
    void SetCheckSumTime(int32_t ticks);
    void TickCheckSumCounter();
    int32_t GetCheckSumEnabled() const { return m_CheckSumEnabled; }
    int32_t GetCheckSumTime() const { return m_CheckSumTime; }
    int32_t GetStallCount() const { return m_StallCount; }
    void SetSyncCount(int32_t steps) { m_SyncCount = steps < 1 ? 1 : steps; }
    void SetMenuState(int32_t state) { m_MenuState = state; }
    int32_t GetMenuState() const { return m_MenuState; }
    void SetSaveHalt(bool halt) { m_IsSaveHalt = halt; }
    bool IsSaveHalt() const { return m_IsSaveHalt; }

protected:
    // Steps 4..12 of Tick after the steps ran.
    void RunFrameWork(int32_t steps, bool lastResult, int32_t frameGameMs, int32_t frameRealMs);
    // The drawn ground's frame time and water animation (GameEngineRender.cpp).
    void StepTerrainWater();
    void SetTerrainFrameTime(int32_t frameMs);
    void SetPauseFlags(bool paused);
    bool IsKIHalted() const;
    bool IsSpeedUpKeyHeld() const;

protected:
    int32_t m_GameSpeed = GAME_SPEED_NORMAL;
    int32_t m_TimeElapsed = 0;
    int32_t m_TimeCounters[TIMECOUNTER_COUNT] = {};
    bool m_IsGameSpeedControl = false;
    int32_t m_GameSpeedControl = 0;
    bool m_IsPaused = false;
    bool m_IsSingleStep = false;
    bool m_IsSpeechPaused = false;
    int32_t m_SyncCount = 1;
    int32_t m_SyncSubCount = 0;
    int32_t m_StallCount = 0;
    int32_t m_LastStallCount = 0;
    int32_t m_CheckEndGameStatusCounter = 0;
    int32_t m_MenuState = MENUSTATE_NONE;
    bool m_IsSaveHalt = false;
    int32_t m_CheckSumEnabled = 0;
    int32_t m_CheckSumTime = 0;
};
