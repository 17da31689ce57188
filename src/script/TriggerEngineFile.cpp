// CTriggerEngine: the trigger file of a level script.
#include "script/TriggerEngine.h"

#include "core/EngineFile.h"

bool CTriggerEngine::LoadTriggerFile(const std::string& file)
{
    CEngineFile triggers;
    if (!triggers.Open(file))
        return false;
    m_FileName = file;
    return true;
}

void CTriggerEngine::CollectNeededGuids(std::vector<int32_t>& out) const
{
    out.clear();
}
