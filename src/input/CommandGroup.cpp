#include "input/CommandGroup.h"

#include "core/PathFunctions.h"

CCommandGroup::CCommandGroup(const std::string& name) : m_Name(name)
{
    MakeLowerUmlaut(m_Name);
}

void CCommandGroup::AddSubGroup(CCommandGroup* group)
{
    if (group)
        m_SubGroups.push_back(group);
}

CCommandGroup* CCommandGroup::FindSubGroup(const std::string& name) const
{
    std::string lower(name);
    MakeLowerUmlaut(lower);
    for (CCommandGroup* group : m_SubGroups)
        if (group->GetName() == lower)
            return group;
    return nullptr;
}
