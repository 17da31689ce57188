#pragma once
// CTriggerEngine: one running level script (its id is the key of the engine's trigger engine
// map; -1 is the dialog script). The game engine ticks every engine once per step unless the
// game is paused. Each pass visits the triggers from the last read to the first; a trigger whose
// conditions hold runs its actions and is then deleted or re-armed. The script's own state
// (switches, timers, variables, the count-down) lives here; whatever asks or commands the game
// goes as a block through the engine's flow message handler.
//
// An engine starts paused: whoever creates one lets it run unless the settings make the AI and
// the scripts wait for the debugger.
#include "core/Serializable.h"
#include "script/FlowMsgHandler.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CGameEngine;
class CTextArchive;
struct CTrigger;
struct CTriggerAction;
struct CTriggerCondition;

struct TimedCameraAction;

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
    const std::map<std::string, int32_t>& GetActionTimers() const { return m_mapActiontimer; }
    const std::map<std::string, int32_t>& GetSwitches() const { return m_mapSchalter; }
    const std::map<std::string, int32_t>& GetVariables() const { return m_mapVariables; }
    CFlowMsgHandler& GetFlowMsgHandler() { return m_flowMsgHandler; }

    // The reusable message buffer: a block {id, count, words}; a text is its length and one
    // word per character (the byte sign-extended).
    FlowBlock& BeginMessage(int32_t id);
    void AppendInt(int32_t value);
    void AppendString(const std::string& text);
    // The text without its first five characters (the kind word such as "AREA ").
    static std::string CutPrefixCopy(const std::string& text);

    // ==== level start: the trigger file (TriggerEngineFile.cpp) ====
    // Appends the file's triggers; false when it cannot be opened. A trigger with a malformed
    // condition or action line (no id, no ":", too many parameters) is refused with a log line
    // and the rest of the file is read.
    bool LoadTriggerFile(const std::string& file);
    const std::string& GetFileName() const { return m_strFilename; }
    const std::string& GetFileDir() const { return m_strFileDir; }
    // The object types the script can create (their models are loaded before the game runs).
    void CollectNeededGuids(std::vector<int32_t>& out) const;
    // ==== end of level start ====

private:
    // The message buffer sent as a question; the answer in word 2.
    int32_t AskGame();
    // The message buffer carried out by the game; word 2 afterwards (an answer, where given).
    int32_t TellGame();
    // Builds the action's block from its parameters by the kinds of its row and hands it over.
    bool ForwardAction(const CTriggerAction& action);
    // A waiting action re-entered: true when what it waits for has happened.
    bool IsWaitOver(const CTriggerAction& action);
    // The effect of a game-side action, and the wait it starts.
    bool RunGameAction(CTrigger* trigger, CTriggerAction* action);
    // The camera actions timed by a speech's length or an action timer.
    void RunTimedCameraAction(const TimedCameraAction& timed, CTrigger* trigger, CTriggerAction* action);
    bool EvaluateGameCondition(const CTriggerCondition& condition);
    int32_t SpeechLength(int32_t textId);
    int32_t ScriptRandom();
    // An id nothing carries out: a warning naming it and the trigger, once per script and id.
    enum class UnknownKind { Action, Condition, Query };
    void WarnUnknown(UnknownKind kind, int32_t id);

    CGameEngine* m_GameEngine;
    int32_t m_EngineID;
    CFlowMsgHandler m_flowMsgHandler;
    bool m_bKiPaused = true;
    std::string m_strFilename;
    std::string m_strFileDir;
    std::vector<std::unique_ptr<CTrigger>> m_arrayTriggers;
    std::map<std::string, int32_t> m_mapRandomSchalter;
    std::map<std::string, int32_t> m_mapSchalter;
    std::map<std::string, int32_t> m_mapActiontimer;
    std::map<std::string, int32_t> m_mapVariables;
    int32_t m_iCounter = -1;
    int32_t m_TickCount = 0;
    FlowBlock m_MessageBuffer;
    // The trigger being checked or run, for the warnings; not saved.
    const CTrigger* m_pCurTrigger = nullptr;
    std::set<std::pair<int32_t, int32_t>> m_WarnedIds;
};
