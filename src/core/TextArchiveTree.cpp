#include "core/TextArchiveTree.h"

CTextArchiveNode* CTextArchiveTree::NewNode()
{
    if (m_NodesUsed == m_NodeCapacity) {
        m_NodeBlocks.emplace_back(static_cast<CTextArchiveNode*>(::operator new(sizeof(CTextArchiveNode) * BLOCK_SIZE)));
        m_NodesUsed = 0;
        m_NodeCapacity = BLOCK_SIZE;
    }
    return new (m_NodeBlocks.back().get() + m_NodesUsed++) CTextArchiveNode();
}

CTextArchiveLink* CTextArchiveTree::NewLink()
{
    if (m_LinksUsed == m_LinkCapacity) {
        m_LinkBlocks.emplace_back(static_cast<CTextArchiveLink*>(::operator new(sizeof(CTextArchiveLink) * BLOCK_SIZE)));
        m_LinksUsed = 0;
        m_LinkCapacity = BLOCK_SIZE;
    }
    return new (m_LinkBlocks.back().get() + m_LinksUsed++) CTextArchiveLink();
}
