// CHandleManagerServices: the target definitions of the rule files and the questions asked of them.
// The mouse-target search (FindMouseTarget, PickTargetForDefinition) lives with the HUD's picking,
// beside the render lists and the pick test it needs.
#include "objects/HandleManager.h"

#include "objects/TargetDefinitions.h"

void CHandleManagerServices::UpdateActiveTargets()
{
    m_Manager.GetTargets().UpdateActiveTargets(m_Manager);
}

bool CHandleManagerServices::GetButtonCommand(int32_t number, MatchRule& rule) const
{
    return m_Manager.GetTargets().GetButtonCommand(m_Manager, number, rule);
}
