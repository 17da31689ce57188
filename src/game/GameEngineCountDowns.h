#pragma once
// CGameEngineCountDowns: the game's count-downs (GameEngineTick.cpp): the level scripts',
// the flag games' time limit and the hold of a supply run, and the clocks they show.
//
// Threads: main thread only.
#include "game/GameEngineTypes.h"
#include "game/GameRecords.h"

#include <list>
#include <string>
#include <vector>

class CHandle;

class CGameEngineCountDowns : public CGameEnginePart<CGameEngineCountDowns> {
    friend class CGameEngine;
    friend struct CGameEngineProbe;
    friend class CGameEngineCamera;
    friend class CGameEngineClock;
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
    // Per step: every count-down loses the time; those that went below 0 are removed.
    void TickCountDowns(int32_t ms);
    // ---- count-downs (GameEngineTick.cpp) ----
    enum : int32_t {
        COUNTDOWN_CLOCK = 0x1,       // drawn as a clock at its position
        COUNTDOWN_INFO_FRAME = 0x2,  // shown with an info frame of its text
    };
    // Replaces the count-down whose id is the text id, then appends the new one.
    void AddCountDown(int32_t flags, int32_t timeMs, int32_t id, int32_t textId, IntXY position);
    void RemoveCountDown(int32_t id);
    // Whole seconds left of the first count-down with the id; 0 when there is none.
    int32_t GetCountDownTime(int32_t id) const;
    const std::list<CountDownEntry>& GetCountDowns() const { return m_CountDownList; }
    // What the clocks show on a screen of that size: the level count-down centred near the top
    // (while a script's count-down is shown), then every count-down drawn as a clock, at its
    // design-space position scaled. Red below ten seconds.
    struct CountDownClock {
        std::string text;
        uint32_t colour = 0;
        int32_t x = 0, y = 0;
        bool centred = false;
    };
    std::vector<CountDownClock> GetCountDownClocks(int32_t width, int32_t height) const;
    void SetCountDownTriggerEngine(int32_t id) { m_CountDownTriggerEngineID = id; }
    // The flag games: whoever holds the flags (game type 3) or more than half of them (4) runs
    // count-down 0 for the time limit; counts of players 0..7 and nobody.
    void UpdateFlagCountDown(const int32_t (&counts)[GAME_FLAG_OWNER_NOBODY + 1]);
    int32_t GetShownCountDown() const { return m_CountDown; }
    // Game type 4 with flag 0: the object fetches supply for three minutes, counted down in an
    // info frame (count-down 1, text 16000).
    void StartHoldCountDown(CHandle* object, int32_t flag);

protected:
    std::list<CountDownEntry> m_CountDownList;
    int32_t m_CountDown = 0;
    int32_t m_CountDownTriggerEngineID = 0;
};
