// CHandleManager: the target definitions of the rule files and the questions asked of them.
// The mouse-target search (FindMouseTarget, PickTargetForDefinition) lives with the HUD's picking,
// beside the render lists and the pick test it needs.
#include "objects/HandleManager.h"

#include "objects/TargetDefinitions.h"

void CHandleManager::UpdateActiveTargets()
{
    m_Targets->UpdateActiveTargets(*this);
}

bool CHandleManager::GetButtonCommand(int32_t number, MatchRule& rule) const
{
    return m_Targets->GetButtonCommand(*this, number, rule);
}
