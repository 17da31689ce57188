#pragma once
// CTriggerEngine: one running level script (its id is the key of the engine's trigger engine
// map; -1 is the dialog script). The game engine ticks every engine once per step unless the
// game is paused. Each pass visits the triggers from the last read to the first; a trigger whose
// conditions hold runs its actions and is then deleted or re-armed.
//
// TODO: the flow message handler that carries out the actions and queries against the running
// game; until it exists, conditions that ask the game are false and actions that command it do
// nothing. The script's own state (switches, timers, variables, the count-down) is complete.
#include "core/Serializable.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CGameEngine;
class CTextArchive;
class CTrigger;
class CTriggerCondition;

class CTriggerEngine : public CSerializable {
public:
    CTriggerEngine(CGameEngine* engine, int32_t id);
    ~CTriggerEngine() override;

    bool Serialize(CTextArchive& archive) override;
    int32_t GetEngineID() const { return m_EngineID; }
    CGameEngine* GetGameEngine() const { return m_GameEngine; }
    // Runs the triggers for the elapsed time: -1 while paused, else the triggers left.
    int32_t Tick(int32_t ms);
    // One pass over the triggers; the number of triggers left.
    int32_t RunTriggers(int32_t ms);
    bool CheckConditions(const CTrigger& trigger);
    bool EvaluateCondition(const CTriggerCondition* condition);
    // True asks the pass to end (a dialogue script was started).
    bool ExecuteActions(CTrigger* trigger, int32_t ms);
    // The script's count-down in ms; -1 when none was set.
    int32_t GetCountdown() const { return m_iCounter; }
    void SetCountdown(int32_t ms) { m_iCounter = ms < -1 ? -1 : ms; }
    int32_t GetTickCount() const { return m_TickCount; }
    void SetKiPaused(bool paused) { m_bKiPaused = paused; }
    bool IsKiPaused() const { return m_bKiPaused; }
    // The script's variables by lower-case name; false when it has none of that name.
    bool GetVariable(const std::string& name, int32_t& value) const;
    void SetVariable(const std::string& name, int32_t value) { m_mapVariables[name] = value; }
    bool HasSwitch(const std::string& name) const { return m_mapSchalter.count(name) != 0; }
    const std::vector<std::unique_ptr<CTrigger>>& GetTriggers() const { return m_arrayTriggers; }
    std::map<std::string, int32_t>& GetActionTimers() { return m_mapActiontimer; }

    // ==== level start: the trigger file (TriggerEngineFile.cpp) ====
    // Appends the file's triggers; false when it cannot be opened or a condition or action line
    // is malformed (the triggers read before stay).
    bool LoadTriggerFile(const std::string& file);
    const std::string& GetFileName() const { return m_strFilename; }
    const std::string& GetFileDir() const { return m_strFileDir; }
    // The object types the script can create (their models are loaded before the game runs).
    void CollectNeededGuids(std::vector<int32_t>& out) const;
    // ==== end of level start ====

private:
    CGameEngine* m_GameEngine;
    int32_t m_EngineID;
    // TODO: the pause-for-the-AI-debugger setting; until the game reaches it, engines run.
    bool m_bKiPaused = false;
    std::string m_strFilename;
    std::string m_strFileDir;
    std::vector<std::unique_ptr<CTrigger>> m_arrayTriggers;
    std::map<std::string, int32_t> m_mapRandomSchalter;
    std::map<std::string, int32_t> m_mapSchalter;
    std::map<std::string, int32_t> m_mapActiontimer;
    std::map<std::string, int32_t> m_mapVariables;
    int32_t m_iCounter = -1;
    int32_t m_TickCount = 0;
};
