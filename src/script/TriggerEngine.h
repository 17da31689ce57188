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
#include <map>
#include <string>
#include <vector>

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
    // The script's variables by lower-case name; false when it has none of that name.
    // TODO: the trigger file declares them and its actions set them (with their saved member);
    // until then only SetVariable fills them.
    bool GetVariable(const std::string& name, int32_t& value) const;
    void SetVariable(const std::string& name, int32_t value) { m_Variables[name] = value; }

    // ==== level start: the trigger file (TriggerEngineFile.cpp) ====
    // TODO: least form until the trigger files are read: the file must be there, and its name is
    // kept; the script then has no triggers and creates no object types.
    bool LoadTriggerFile(const std::string& file);
    const std::string& GetFileName() const { return m_FileName; }
    // The object types the script can create (their models are loaded before the game runs).
    void CollectNeededGuids(std::vector<int32_t>& out) const;
    // ==== end of level start ====

private:
    CGameEngine* m_GameEngine;
    int32_t m_EngineID;
    int32_t m_CountDownTime = 0;
    int32_t m_TickCount = 0;
    std::map<std::string, int32_t> m_Variables;

    // ---- level start ----
    std::string m_FileName;
};
