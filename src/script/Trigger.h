#pragma once
// A trigger of a level script: its conditions, its actions and where it stands in running
// them. The trigger file reader fills them; the savegame keeps them as they run.
//
// TODO: reading them from the trigger files, and testing and running them (triggers, quests
// and campaign); until then they are only saved and loaded.
#include "core/Serializable.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CGameEngine;
class CTextArchive;
class CTriggerEngine;

class CTriggerCondition : public CSerializable {
public:
    CTriggerCondition() = default;
    bool Serialize(CTextArchive& archive) override;

    bool m_ConditionOr = false;
    std::vector<int32_t> m_arrayParameter;
    int32_t m_iID = 0;
};

class CTriggerAction : public CSerializable {
public:
    CTriggerAction() = default;
    bool Serialize(CTextArchive& archive) override;

    bool m_DoWait = false;
    std::vector<int32_t> m_arrayParameter;
    int32_t m_iID = 0;
};

class CTrigger : public CSerializable {
public:
    CTrigger() = default;
    bool Serialize(CTextArchive& archive) override;

    bool m_bDeleteMe = false;
    std::vector<std::unique_ptr<CTriggerCondition>> m_arrayBedingungen;
    std::vector<std::unique_ptr<CTriggerAction>> m_arrayAktion;
    bool m_IsRunning = false;
    // The action that runs next; the number of actions once all have run.
    int32_t m_CurActionIndex = 0;
    std::string m_TriggerName;
    int32_t m_TimeoutCountdown = 0;
};

// Owned records: none saves as an empty element; a load always makes a new object (a trigger
// engine for the archive's CGameEngine context) and reads it.
bool SerializeRecord(CTextArchive& archive, std::unique_ptr<CTrigger>& trigger, int flags);
bool SerializeRecord(CTextArchive& archive, std::unique_ptr<CTriggerCondition>& condition, int flags);
bool SerializeRecord(CTextArchive& archive, std::unique_ptr<CTriggerAction>& action, int flags);
bool SerializeRecord(CTextArchive& archive, std::unique_ptr<CTriggerEngine>& engine, int flags);
