#pragma once
// CKIControl: the AI control of a running game. It runs the AI engines of the computer
// players for their time slices once per game step and holds the AI pause state, in which the
// whole simulation halts (the AI debugger steps it).
//
// TODO: the AI engines of the players, the module database "data/KIModules/kvt.db", starting
// and deleting engines, running modules and their saved members are not built yet; until then
// Tick runs no engine and the control saves only its pause state.
#include "core/Serializable.h"

#include <cstdint>

class CGameEngine;
class CTextArchive;

// AI pause states: 0 running, 1 halted (the simulation stops with it).
inline constexpr int32_t KI_STATE_RUNNING = 0;

class CKIControl : public CSerializable {
public:
    explicit CKIControl(CGameEngine* engine) : m_GameEngine(engine) {}
    ~CKIControl() override = default;

    bool Serialize(CTextArchive& archive) override;
    void Pause(int32_t state) { m_iKiPaused = state; }
    int32_t GetState() const { return m_iKiPaused; }
    CGameEngine* GetGameEngine() const { return m_GameEngine; }
    // Once per game step while the game is not paused and no dialog script runs.
    void Tick() { ++m_TickCount; }
    int32_t GetTickCount() const { return m_TickCount; }

private:
    CGameEngine* m_GameEngine;
    int32_t m_iKiPaused = KI_STATE_RUNNING;
    int32_t m_TickCount = 0;
};
