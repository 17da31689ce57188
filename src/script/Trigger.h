#pragma once
// A trigger of a level script: its conditions, its actions and where it stands in running
// them. The trigger file reader fills them; the savegame keeps them as they run.
//
#include "core/Serializable.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CGameEngine;
class CTextArchive;
class CTriggerEngine;

struct CTriggerCondition : public CSerializable {
    CTriggerCondition() = default;
    bool Serialize(CTextArchive& archive) override;

    bool m_ConditionOr = false;
    std::vector<std::string> m_arrayParameter;
    int32_t m_iID = 0;
    // The description after the line's first ":"; not saved.
    std::string m_strText;
};

struct CTriggerAction : public CSerializable {
    CTriggerAction() = default;
    bool Serialize(CTextArchive& archive) override;

    bool m_DoWait = false;
    std::vector<std::string> m_arrayParameter;
    int32_t m_iID = 0;
    // The description after the line's first ":"; not saved.
    std::string m_strText;
};

struct CTrigger : public CSerializable {
    CTrigger() { Reset(); }
    bool Serialize(CTextArchive& archive) override;

    // Ready for the next firing; deleted after it unless an action keeps it.
    void Reset();
    // Waits at the action when it carries the wait flag (timeout ms, -1 for none); otherwise the
    // trigger is left idle.
    void StartWait(const CTriggerAction* action, int32_t timeout);
    // True while a timed wait still runs; at its end the trigger goes on with the next action.
    bool TickWait(int32_t ms);

    bool m_bDeleteMe = false;
    std::vector<std::unique_ptr<CTriggerCondition>> m_arrayBedingungen;
    std::vector<std::unique_ptr<CTriggerAction>> m_arrayAktion;
    bool m_IsRunning = false;
    // The action that runs next; the number of actions once all have run.
    int32_t m_CurActionIndex = 0;
    std::string m_TriggerName;
    // Remaining wait in ms; -1 when the wait has no time or there is none.
    int32_t m_TimeoutCountdown = -1;
};

// Owned records: none saves as an empty element; a load always makes a new object (a trigger
// engine for the archive's CGameEngine context) and reads it.
bool SerializeRecord(CTextArchive& archive, std::unique_ptr<CTrigger>& trigger, int flags);
bool SerializeRecord(CTextArchive& archive, std::unique_ptr<CTriggerCondition>& condition, int flags);
bool SerializeRecord(CTextArchive& archive, std::unique_ptr<CTriggerAction>& action, int flags);
bool SerializeRecord(CTextArchive& archive, std::unique_ptr<CTriggerEngine>& engine, int flags);
