#include "script/TriggerEngine.h"

#include "core/TextArchive.h"

bool CTriggerEngine::Serialize(CTextArchive& archive)
{
    archive.MemberInt("m_EngineID", m_EngineID, -1);
    archive.MemberInt("m_CountDownTime", m_CountDownTime, -1);
    return true;
}

int32_t CTriggerEngine::Tick(int32_t ms)
{
    ++m_TickCount;
    if (m_CountDownTime > 0)
        m_CountDownTime = m_CountDownTime > ms ? m_CountDownTime - ms : 0;
    return 1;
}

bool CTriggerEngine::GetVariable(const std::string& name, int32_t& value) const
{
    auto it = m_Variables.find(name);
    if (it == m_Variables.end())
        return false;
    value = it->second;
    return true;
}
