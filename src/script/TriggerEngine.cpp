/*
 * Runs the triggers of one script. Each Tick counts the action timers down, then tests the
 * triggers' conditions and runs the actions of those that hold, resuming the ones that were
 * waiting. Switches, random switches, timers and variables live in four maps by name, through
 * which triggers influence each other within a pass. Condition and action ids not handled here are
 * passed on to the game side. Serialize stores the maps and the triggers with their waits, so a
 * loaded script goes on where it stood.
 */
#include "script/TriggerEngine.h"

#include "core/Logger.h"
#include "core/Clock.h"
#include "core/TextArchive.h"
#include "game/GameEngine.h"
#include "objects/SavedMembers.h"
#include "script/ScriptParams.h"
#include "script/Trigger.h"

#include <cerrno>
#include <cstdlib>
#include <limits>

namespace {
constexpr double kSlowTriggerMs = 5.0;
// The C runtime's rand range, which the random switches and timers scale by.
constexpr int64_t kScriptRandMax = 32767;
constexpr int32_t FLOW_QUERY_GUID_COUNT = 400;

// Returns null for a missing name, so that callers can tell it from a stored 0. The pointer leads
// into the map and is good until that entry is erased.
const int32_t* FindScriptValue(const std::map<std::string, int32_t>& map, const std::string& name)
{
    auto it = map.find(name);
    return it == map.end() ? nullptr : &it->second;
}

} // namespace

CTriggerEngine::CTriggerEngine(CGameEngine* engine, int32_t id)
    : m_GameEngine(engine), m_EngineID(id), m_flowMsgHandler(engine, id)
{
}

CTriggerEngine::~CTriggerEngine() = default;

namespace {
// The names and forms here must be kept in step with what Serialize reads and writes below.
constexpr SavedMember kTriggerEngineMembers[] = {
    {"m_bKiPaused", SavedForm::Int},           {"m_strFilename", SavedForm::Text},
    {"m_strFileDir", SavedForm::Text},         {"m_arrayTriggers", SavedForm::Element},
    {"m_mapSchalter", SavedForm::Element},     {"m_mapRandomSchalter", SavedForm::Element},
    {"m_mapActiontimer", SavedForm::Element},  {"m_mapVariables", SavedForm::Element},
    {"m_iCounter", SavedForm::Int},
};
// Older savegames keep an engine only under its key, without its message handler.
constexpr SavedMember kLaterTriggerEngineMembers[] = {
    {"m_EngineID", SavedForm::Int},
    {"m_flowMsgHandler", SavedForm::Element},
};
} // namespace

bool CTriggerEngine::Serialize(CTextArchive& archive)
{
    // An empty element is an engine saved as none, which loads as a new one.
    const CTextArchiveNode* element = archive.IsLoading() ? archive.GetCurrent() : nullptr;
    if (element && element->GetChildCount() > 0) {
        CheckSavedMembers(archive, "CTriggerEngine", kTriggerEngineMembers);
        // One later member is enough to have both checked; with neither present the element is
        // taken as an older savegame.
        if (HoldsAnySavedMember(archive, kLaterTriggerEngineMembers))
            CheckSavedMembers(archive, "CTriggerEngine", kLaterTriggerEngineMembers);
    }
    archive.MemberBool("m_bKiPaused", m_bKiPaused, 0);
    archive.SerializeString("m_strFilename", m_strFilename, 0);
    archive.SerializeString("m_strFileDir", m_strFileDir, 0);
    archive.MemberArray("m_arrayTriggers", m_arrayTriggers, 0);
    const std::pair<const char*, std::map<std::string, int32_t>*> maps[] = {
        {"m_mapSchalter", &m_mapSchalter},
        {"m_mapRandomSchalter", &m_mapRandomSchalter},
        {"m_mapActiontimer", &m_mapActiontimer},
        {"m_mapVariables", &m_mapVariables}};
    for (const auto& [name, map] : maps)
        if (archive.BeginSection(name, 0)) {
            archive.MapStringInt(*map, 0);
            archive.EndSection(name);
        }
    archive.MemberInt("m_iCounter", m_iCounter, 0);
    // -1 is the counter's value for switched off, so anything lower is brought back to it.
    if (archive.IsLoading() && m_iCounter < -1)
        m_iCounter = -1;
    // The engine's id (the key it is kept under in the game); older savegames have only this.
    archive.MemberInt("m_EngineID", m_EngineID, -1);
    if (archive.BeginSection("m_flowMsgHandler", 0)) {
        m_flowMsgHandler.Serialize(archive);
        archive.EndSection("m_flowMsgHandler");
    } else if (archive.IsLoading()) {
        // Without a saved handler, the handler takes over the engine's id. This is why m_EngineID
        // has to be read before it.
        m_flowMsgHandler.SetTriggerEngineID(m_EngineID);
    }
    return true;
}

// Returns the number of triggers left, or -1 while paused. A pause also stops the timers, the
// waits and the counter, since all of them are counted down in RunTriggers.
int32_t CTriggerEngine::Tick(int32_t ms)
{
    if (m_bKiPaused)
        return -1;
    ++m_TickCount;
    CStopwatch watch;
    watch.Start();
    const int32_t left = RunTriggers(ms);
    watch.Stop();
    if (watch.GetLastMs() > kSlowTriggerMs)
        Logger().Info("Trigger %s hat %f ms gebraucht\n", m_strFilename.c_str(), watch.GetLastMs());
    return left;
}

// The order matters: action timers run down before the conditions are tested, so a timer that ends
// now is seen in this pass. The counter runs down last, so its new value is first seen in the next
// pass.
int32_t CTriggerEngine::RunTriggers(int32_t ms)
{
    // A timer that has run out stays in the map at 0, because condition 16 needs the entry to tell
    // an ended timer from one never set.
    for (auto& [name, timer] : m_mapActiontimer)
        if (timer > 0)
            timer = timer > ms ? timer - ms : 0;

    // Last read first; a deleted trigger moves the later ones down, which are already visited.
    for (size_t index = m_arrayTriggers.size(); index-- > 0;) {
        CTrigger* trigger = m_arrayTriggers[index].get();
        if (!trigger)
            continue;
        CStopwatch watch;
        watch.Start();
        // A waiting trigger does not have its conditions tested again; they held when it fired.
        if (!trigger->m_IsRunning && !CheckConditions(*trigger))
            continue;
        // When the wait ends in this step, TickWait has already moved to the next action, and the
        // rest runs in the same pass.
        if (trigger->TickWait(ms))
            continue;
        const bool endPass = ExecuteActions(trigger, ms);
        // Erasing destroys the trigger, so the log line below must not read its name any more.
        bool deleted = false;
        // Not running after ExecuteActions means that the list was worked through to its end. A
        // trigger that still waits is neither removed nor reset.
        if (!trigger->m_IsRunning) {
            if (trigger->m_bDeleteMe) {
                m_arrayTriggers.erase(m_arrayTriggers.begin() + static_cast<std::ptrdiff_t>(index));
                deleted = true;
            } else {
                trigger->Reset();
            }
        }
        // Checked only after the trigger has been removed or reset. The triggers before it in the
        // list get no turn in this pass, but the counter below still runs.
        if (endPass)
            break;
        watch.Stop();
        if (!deleted && watch.GetLastMs() > kSlowTriggerMs)
            Logger().Info("sorry trigger %s brauchte %f ms!\n", trigger->m_TriggerName.c_str(), watch.GetLastMs());
    }

    // The last trigger may just have been deleted, so no pointer to it is kept beyond the pass.
    m_pCurTrigger = nullptr;
    if (m_iCounter > 0)
        m_iCounter = m_iCounter > ms ? m_iCounter - ms : 0;
    return static_cast<int32_t>(m_arrayTriggers.size());
}

void CTriggerEngine::WarnUnknown(UnknownKind kind, int32_t id)
{
    // A script asks the same every pass: once per id is enough to find the line.
    if (!m_WarnedIds.insert({static_cast<int32_t>(kind), id}).second)
        return;
    // Indexed by UnknownKind, so the order must follow that enum.
    static const char* const kKindNames[] = {"Aktion", "Bedingung", "Abfrage"};
    Logger().Warning("Skript %s, Trigger %s: %s %d gibt es nicht, sie wird \xfc" "bersprungen\n", m_strFilename.c_str(),
                     m_pCurTrigger ? m_pCurTrigger->m_TriggerName.c_str() : "", kKindNames[static_cast<int>(kind)], id);
}

// Joins the values strictly from left to right, with no precedence of "and" over "or". True, or
// true, and false gives (true or true) and false, which is false. The first condition's own
// or-flag has no effect, a trigger without conditions holds, and a null condition counts as false
// joined by "and".
bool CTriggerEngine::CheckConditions(const CTrigger& trigger)
{
    m_pCurTrigger = &trigger;
    bool result = true;
    bool first = true;
    // Every condition is evaluated: no short cut, a plain left-to-right fold.
    for (const auto& condition : trigger.m_arrayBedingungen) {
        const bool value = EvaluateCondition(condition.get());
        if (first)
            result = value;
        else if (condition && condition->m_ConditionOr)
            result = result || value;
        else
            result = result && value;
        first = false;
    }
    return result;
}

bool CTriggerEngine::EvaluateCondition(const CTriggerCondition* condition)
{
    if (!condition)
        return false;
    const auto& p = condition->m_arrayParameter;
    switch (condition->m_iID) {
    case 1: return true;
    // The parameter is in seconds and the counter in ms: with 5 this holds from 5000 downward,
    // also at 0. The product is taken in 64 bits because a large parameter times 1000 would not
    // fit into 32.
    case 4: return m_iCounter != -1 && int64_t(m_iCounter) <= int64_t(ScriptParamInt(p, 0)) * 1000;
    // A switch is on when its name is in the map, whatever the value; id 18 tests the opposite.
    case 5: return FindScriptValue(m_mapSchalter, ScriptParamText(p, 0)) != nullptr;
    case 16: {
        const int32_t* timer = FindScriptValue(m_mapActiontimer, ScriptParamText(p, 0));
        // Holds in every pass after the timer has run out, until an action sets it anew or erases
        // it.
        return timer && *timer <= 0;
    }
    case 17: {
        const int32_t* value = FindScriptValue(m_mapRandomSchalter, ScriptParamText(p, 0));
        // A random switch that was never drawn matches nothing, not even 0.
        return value && *value == ScriptParamInt(p, 1);
    }
    case 18: return FindScriptValue(m_mapSchalter, ScriptParamText(p, 0)) == nullptr;
    case 45:
    case 46:
    case 47: {
        const int32_t* value = FindScriptValue(m_mapVariables, ScriptParamText(p, 0));
        // An unknown variable fails all three comparisons; it is not treated as 0 here.
        if (!value)
            return false;
        const int32_t against = ScriptParamInt(p, 1);
        return condition->m_iID == 45 ? *value == against : condition->m_iID == 46 ? *value < against : *value > against;
    }
    default:
        return EvaluateGameCondition(*condition);
    }
}

// Starts at m_CurActionIndex and returns true when a game action asks to end the pass. Remaining
// actions of this trigger still run after such a request.
bool CTriggerEngine::ExecuteActions(CTrigger* trigger, int32_t)
{
    if (!trigger)
        return false;
    m_pCurTrigger = trigger;
    bool endPass = false;
    const int32_t count = static_cast<int32_t>(trigger->m_arrayAktion.size());
    int32_t i = trigger->m_CurActionIndex;
    // An idle trigger runs on to the end of its list; a waiting one enters only the action it
    // waits at. With a wait at action 1 of three, actions 0 and 1 run, StartWait sets the index to
    // 1, and the step to 2 ends the loop. Once the wait is over, a later pass begins at 2.
    while (((i < count && !trigger->m_IsRunning) || (trigger->m_IsRunning && i == trigger->m_CurActionIndex)) &&
           i >= 0 && i < count) {
        CTriggerAction* action = trigger->m_arrayAktion[static_cast<size_t>(i)].get();
        if (!action) {
            ++i;
            continue;
        }
        const auto& p = action->m_arrayParameter;
        const std::string& name = ScriptParamText(p, 0);
        // A waiting action re-entered without a completion test keeps its wait.
        const bool check = trigger->m_IsRunning;
        switch (action->m_iID) {
        // Reset turns deletion on again, so this action has to run in each firing for the trigger
        // to survive.
        case 10: trigger->m_bDeleteMe = false; break;
        case 11: m_iCounter = WrapScriptInt(int64_t(ScriptParamInt(p, 0)) * 1000); break;
        case 15:
            if (m_GameEngine)
                m_GameEngine->SetCountDownTriggerEngine(m_EngineID);
            break;
        case 16:
            if (m_GameEngine)
                m_GameEngine->SetCountDownTriggerEngine(0);
            break;
        case 12:
        case 137: m_mapSchalter[name] = 1; break;
        case 23:
        case 138: m_mapSchalter.erase(name); break;
        case 25:
        case 139: m_mapActiontimer[name] = ScriptParamInt(p, 1); break;
        case 26:
        case 140: m_mapActiontimer.erase(name); break;
        case 40:
            // Re-entering must not start the time anew. The wait flag is set here because
            // StartWait ignores an action without it.
            if (!check) {
                action->m_DoWait = true;
                trigger->StartWait(action, ScriptParamInt(p, 0));
            }
            break;
        case 33:
            // Scales the draw to 0 up to the parameter. With 10, a draw of 16000 gives 160000 /
            // 32767, cut to 4; the parameter itself comes up only at a draw of 32767.
            m_mapRandomSchalter[name] = WrapScriptInt(int64_t(ScriptParamInt(p, 1)) * ScriptRandom() / kScriptRandMax);
            break;
        case 180: {
            const int64_t low = ScriptParamInt(p, 1), high = ScriptParamInt(p, 2);
            // Both ends can be reached. From 1000 to 5000, a draw of 16384 adds 2000 and gives
            // 3000. In 64 bits, neither the span nor the product overflows.
            m_mapActiontimer[name] = WrapScriptInt(low + int64_t(ScriptRandom()) * (high - low) / kScriptRandMax);
            break;
        }
        case 230:
            // Parameter 1 is the percentage and parameter 2 the speech: 50 with a length of 4000
            // sets the timer to 2000.
            m_mapActiontimer[name] = ScriptPercentOf(SpeechLength(ScriptParamInt(p, 2)), ScriptParamInt(p, 1));
            break;
        case 232: {
            const int32_t speech = SpeechLength(ScriptParamInt(p, 1));
            auto it = m_mapActiontimer.find(name);
            // A missing timer starts with the speech length; an existing one is extended by it, so
            // several speeches add up.
            if (it == m_mapActiontimer.end())
                m_mapActiontimer[name] = speech;
            else
                it->second = WrapScriptInt(int64_t(it->second) + speech);
            break;
        }
        case 233: {
            const int32_t* source = FindScriptValue(m_mapActiontimer, ScriptParamText(p, 2));
            // Takes the share from the time the other timer has left now, not from its starting
            // value. An unknown source counts as 0, which makes the new timer run out at once.
            m_mapActiontimer[name] = ScriptPercentOf(source ? *source : 0, ScriptParamInt(p, 1));
            break;
        }
        case 359:
            BeginMessage(FLOW_QUERY_GUID_COUNT);
            AppendInt(ScriptParamInt(p, 0));
            AppendInt(ScriptParamInt(p, 2));
            // The answer goes into the variable named by parameter 1; parameters 0 and 2 are the
            // values sent along.
            m_mapVariables[ScriptParamText(p, 1)] = AskGame();
            break;
        case 367:
        case 368: {
            int32_t& value = m_mapVariables[name];
            // Id 367 begins a new sum, while 368 adds to the one there. A variable not yet set
            // begins at 0 in both cases.
            if (action->m_iID == 367)
                value = 0;
            value = WrapScriptInt(int64_t(value) + SpeechLength(ScriptParamInt(p, 1)));
            break;
        }
        case 382: {
            // Reading with [] creates an unknown variable at 0, and that 0 is then sent.
            const int32_t value = m_mapVariables[name];
            if (name.empty())
                break;
            BeginMessage(action->m_iID);
            AppendString(name);
            AppendInt(value);
            TellGame();
            break;
        }
        case 383:
            if (name.empty())
                break;
            BeginMessage(action->m_iID);
            AppendString(name);
            // The other direction from 382: the game's answer to the name is stored in the
            // variable.
            m_mapVariables[name] = TellGame();
            break;
        case 508:
            // The handler's autosave; the trigger goes after this run even when kept before.
            ForwardAction(*action);
            trigger->m_bDeleteMe = true;
            break;
        case 513: {
            ForwardAction(*action);
            int32_t& value = m_mapVariables[ScriptParamText(p, 3)];
            // The amount is taken from m_MessageBuffer after the forward, so the two steps must
            // keep this order.
            value = WrapScriptInt(int64_t(value) + CFlowMsgHandler::Word(m_MessageBuffer, 2));
            break;
        }
        case 360:
            m_mapVariables[name] = ScriptParamInt(p, 1);
            Logger().Info("Set Var %s mit %d\n", name.c_str(), ScriptParamInt(p, 1));
            break;
        case 361:
        case 362:
        case 363: {
            const int32_t by = ScriptParamInt(p, 1);
            auto it = m_mapVariables.find(name);
            // A variable not yet set takes the parameter itself for all three ids: 362 with 5 then
            // stores 5.
            if (it == m_mapVariables.end())
                m_mapVariables[name] = by;
            else if (action->m_iID == 361)
                it->second = WrapScriptInt(int64_t(it->second) + by);
            else if (action->m_iID == 362)
                it->second = WrapScriptInt(int64_t(it->second) - by);
            else
                it->second = WrapScriptInt(int64_t(it->second) * by);
            break;
        }
        // The percentage comes first and the variable's name second. 250 at 150 becomes 37500 /
        // 100 = 375; an unknown variable is not created.
        case 364: {
            auto it = m_mapVariables.find(ScriptParamText(p, 1));
            if (it != m_mapVariables.end())
                it->second = WrapScriptInt(int64_t(it->second) * ScriptParamInt(p, 0) / 100);
            break;
        }
        case 369: {
            int32_t divisor = ScriptParamInt(p, 1);
            // A divisor of 0 leaves the value unchanged instead of stopping the program. The
            // division cuts toward zero, so -7 by 2 gives -3, and in 64 bits even the lowest int
            // divided by -1 is defined.
            if (divisor == 0)
                divisor = 1;
            int32_t& value = m_mapVariables[name];
            value = WrapScriptInt(int64_t(value) / divisor);
            break;
        }
        case 510:
        case 511:
        case 512: {
            auto a = m_mapVariables.find(name);
            auto b = m_mapVariables.find(ScriptParamText(p, 1));
            // Both variables must exist, otherwise neither changes. The result replaces the first
            // one.
            if (a == m_mapVariables.end() || b == m_mapVariables.end())
                break;
            const int64_t x = a->second, y = b->second;
            a->second = WrapScriptInt(action->m_iID == 510 ? x + y : action->m_iID == 511 ? x - y : x * y);
            break;
        }
        default:
            // The call stands on the left of the "or" so that it runs even when endPass is already
            // true.
            endPass = RunGameAction(trigger, action) || endPass;
            break;
        }
        // After a wait was started, this puts i one past m_CurActionIndex, which ends the loop.
        ++i;
    }
    return endPass;
}

// On false the caller's value is left untouched, so a default set beforehand survives.
bool CTriggerEngine::GetVariable(const std::string& name, int32_t& value) const
{
    const int32_t* found = FindScriptValue(m_mapVariables, name);
    if (!found)
        return false;
    value = *found;
    return true;
}
