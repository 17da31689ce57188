/*
 * Walks an element's sibling chain in linear time, to search by name or step a caller's position.
 */
#include "core/TextArchiveNode.h"

#include <cstring>

CTextArchiveNode* CTextArchiveNode::FindChild(const char* name, uint32_t hash) const
{
    for (CTextArchiveNode* child = m_FirstChild; child; child = child->m_Next)
        if (child->IsNamed(name, hash))
            return child;
    return nullptr;
}

CTextArchiveNode* CTextArchiveNode::GetNextChild(ArchivePosition& position)
{
    if (!position)
        return nullptr;
    // ArchivePosition points to const, yet the caller gets a mutable child, as from FindChild.
    auto* child = const_cast<CTextArchiveNode*>(position);
    position = child->m_Next;
    return child;
}
