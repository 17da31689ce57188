#pragma once
// CTriggerEngine: one running level script (its id is the key of the engine's trigger engine
// map; -1 is the dialog script). The game engine ticks every engine once per step unless the
// game is paused.
//
// TODO: the trigger files, their triggers, conditions and actions, switches, variables and the
// saved members are not built yet; until then an engine holds no triggers, counts its
// count-down timer down and wants to go on.
#include "core/Serializable.h"

#include <cstdint>
#include <string>

class CGameEngine;
class CTextArchive;

class CTriggerEngine : public CSerializable {
public:
    CTriggerEngine(CGameEngine* engine, int32_t id) : m_GameEngine(engine), m_EngineID(id) {}
    ~CTriggerEngine() override = default;

    bool Serialize(CTextArchive& archive) override;
    int32_t GetEngineID() const { return m_EngineID; }
    CGameEngine* GetGameEngine() const { return m_GameEngine; }
    // Runs the triggers for the elapsed time; above 0 while the script wants to go on.
    int32_t Tick(int32_t ms);
    void RunTriggers(int32_t ms) { Tick(ms); }
    // The script's count-down in ms (never below 0).
    int32_t GetCountDownTime() const { return m_CountDownTime; }
    void SetCountDownTime(int32_t ms) { m_CountDownTime = ms < 0 ? 0 : ms; }
    int32_t GetTickCount() const { return m_TickCount; }

private:
    CGameEngine* m_GameEngine;
    int32_t m_EngineID;
    int32_t m_CountDownTime = 0;
    int32_t m_TickCount = 0;
};
