/*
 * Keeps a trigger's conditions, actions and progress, and saves and restores them. A trigger is
 * idle, or it waits at one action with m_IsRunning set and m_CurActionIndex on that action.
 * StartWait enters the wait, TickWait counts it down and steps past the action, and Reset prepares
 * the trigger for another firing. Since savegames hold triggers in the middle of a run, loading
 * checks the ids and the index.
 */
#include "script/Trigger.h"

#include "core/Logger.h"
#include "core/TextArchive.h"
#include "script/TriggerEngine.h"

namespace {
// Condition and action ids index the script's tables; no table has negative entries.
bool CheckScriptId(CTextArchive& a, const char* kind, int32_t& id)
{
    if (!a.IsLoading() || id >= 0)
        return true;
    Logger().Warning("CTriggerEngine: %s mit Nummer %d verworfen.\n", kind, id);
    a.SetLoadFailed();
    // The id is set to 0 so that no negative number stays in the record after the failed load.
    id = 0;
    return false;
}

// The record's own result is not passed on; a bad value is reported through the archive's
// load-failed mark instead.
template <class T, class Make> bool OwnedScriptRecord(CTextArchive& a, std::unique_ptr<T>& object, Make make)
{
    if (a.IsLoading())
        object = make();
    if (object)
        object->Serialize(a);
    return true;
}
} // namespace

bool CTriggerCondition::Serialize(CTextArchive& a)
{
    a.MemberBool("m_ConditionOr", m_ConditionOr, 0);
    a.MemberArray("m_arrayParameter", m_arrayParameter, 0);
    a.MemberInt("m_iID", m_iID, 0);
    CheckScriptId(a, "Bedingung", m_iID);
    return true;
}

bool CTriggerAction::Serialize(CTextArchive& a)
{
    a.MemberBool("m_DoWait", m_DoWait, 0);
    a.MemberArray("m_arrayParameter", m_arrayParameter, 0);
    a.MemberInt("m_iID", m_iID, 0);
    CheckScriptId(a, "Aktion", m_iID);
    return true;
}

// Deletion is the default, so a trigger that should fire again has to clear m_bDeleteMe anew in
// every firing.
void CTrigger::Reset()
{
    m_bDeleteMe = true;
    m_IsRunning = false;
    m_CurActionIndex = 0;
    m_TimeoutCountdown = -1;
}

void CTrigger::StartWait(const CTriggerAction* action, int32_t timeout)
{
    m_CurActionIndex = 0;
    m_IsRunning = false;
    if (!action || !action->m_DoWait)
        return;
    // Compares addresses, not ids, because a trigger may hold several actions with the same id. An
    // action that is not in this trigger starts no wait.
    for (size_t i = 0; i < m_arrayAktion.size(); ++i)
        if (m_arrayAktion[i].get() == action) {
            m_CurActionIndex = static_cast<int32_t>(i);
            m_IsRunning = true;
            m_TimeoutCountdown = timeout;
            return;
        }
}

bool CTrigger::TickWait(int32_t ms)
{
    // A wait without a time is left as it is: m_IsRunning stays set and the index stays on the
    // waiting action.
    if (m_TimeoutCountdown == -1)
        return false;
    // Never goes below 0, which would otherwise risk hitting the -1 that means no time. With 100
    // left, a step of 30 leaves 70 and the wait goes on; a step of 150 gives 0 and ends it.
    m_TimeoutCountdown = m_TimeoutCountdown > ms ? m_TimeoutCountdown - ms : 0;
    if (m_TimeoutCountdown > 0)
        return true;
    m_IsRunning = false;
    // May now equal the number of actions, when the wait was the last one; there is then nothing
    // left to run.
    ++m_CurActionIndex;
    m_TimeoutCountdown = -1;
    return false;
}

bool CTrigger::Serialize(CTextArchive& a)
{
    a.MemberBool("m_bDeleteMe", m_bDeleteMe, 0);
    a.MemberArray("m_arrayBedingungen", m_arrayBedingungen, 0);
    a.MemberArray("m_arrayAktion", m_arrayAktion, 0);
    a.MemberBool("m_IsRunning", m_IsRunning, 0);
    a.MemberInt("m_CurActionIndex", m_CurActionIndex, 0);
    a.SerializeString("m_TriggerName", m_TriggerName, 0);
    a.MemberInt("m_TimeoutCountdown", m_TimeoutCountdown, 0);
    if (!a.IsLoading())
        return true;
    // An index beyond the actions would run an action that is not there.
    const int32_t actions = static_cast<int32_t>(m_arrayAktion.size());
    // An index equal to the number of actions is valid and means that all have run.
    if (m_CurActionIndex < 0 || m_CurActionIndex > actions) {
        Logger().Warning("CTrigger \"%s\": Aktion %d au\xDF" "erhalb 0..%d, beginnt von vorn.\n", m_TriggerName.c_str(),
                         m_CurActionIndex, actions);
        a.SetLoadFailed();
        m_CurActionIndex = 0;
        m_IsRunning = false;
    }
    return true;
}

bool SerializeRecord(CTextArchive& a, std::unique_ptr<CTrigger>& trigger, int)
{
    return OwnedScriptRecord(a, trigger, [] { return std::make_unique<CTrigger>(); });
}

bool SerializeRecord(CTextArchive& a, std::unique_ptr<CTriggerCondition>& condition, int)
{
    return OwnedScriptRecord(a, condition, [] { return std::make_unique<CTriggerCondition>(); });
}

bool SerializeRecord(CTextArchive& a, std::unique_ptr<CTriggerAction>& action, int)
{
    return OwnedScriptRecord(a, action, [] { return std::make_unique<CTriggerAction>(); });
}

bool SerializeRecord(CTextArchive& a, std::unique_ptr<CTriggerEngine>& engine, int)
{
    // The engine's id is the key it is kept under; its own members follow.
    return OwnedScriptRecord(a, engine,
                             [&a] { return std::make_unique<CTriggerEngine>(a.GetContext<CGameEngine>(), 0); });
}
