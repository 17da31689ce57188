#include "core/TextArchiveNode.h"

#include "core/TextArchiveTree.h"

#include <cstring>

void CTextArchiveNode::AddChild(CTextArchiveTree& tree, CTextArchiveNode* child)
{
    CTextArchiveLink* link = tree.NewLink();
    link->m_Child = child;
    link->m_Next = nullptr;
    if (m_LastChild)
        m_LastChild->m_Next = link;
    else
        m_FirstChild = link;
    m_LastChild = link;
    child->m_Parent = this;
    ++m_ChildCount;
}

bool CTextArchiveNode::FindChild(const char* name, CTextArchiveNode*& out) const
{
    for (const CTextArchiveLink* link = m_FirstChild; link; link = link->m_Next) {
        const char* childName = link->m_Child->m_Name;
        if (childName && std::strcmp(childName, name) == 0) {
            out = link->m_Child;
            return true;
        }
    }
    return false;
}

CTextArchiveNode* CTextArchiveNode::GetNextChild(ArchivePosition& position)
{
    if (!position)
        return nullptr;
    CTextArchiveNode* child = position->m_Child;
    position = position->m_Next;
    return child;
}
