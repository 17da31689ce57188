// CGameChecker: the rule file of a victory or defeat checker.
#include "script/GameChecker.h"

#include "core/EngineFile.h"

bool CGameChecker::Load(const std::string& file)
{
    CEngineFile rules;
    if (!rules.Open(file))
        return false;
    m_FileName = file;
    return true;
}
