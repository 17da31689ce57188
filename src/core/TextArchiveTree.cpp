#include "core/TextArchiveTree.h"

CTextArchiveNode* CTextArchiveTree::NewNode()
{
    if (m_NodesUsed == m_NodeCapacity) {
        m_NodeBlocks.push_back(std::make_unique<CTextArchiveNode[]>(BLOCK_SIZE));
        m_NodesUsed = 0;
        m_NodeCapacity = BLOCK_SIZE;
    }
    return &m_NodeBlocks.back()[m_NodesUsed++];
}

CTextArchiveLink* CTextArchiveTree::NewLink()
{
    if (m_LinksUsed == m_LinkCapacity) {
        m_LinkBlocks.push_back(std::make_unique<CTextArchiveLink[]>(BLOCK_SIZE));
        m_LinksUsed = 0;
        m_LinkCapacity = BLOCK_SIZE;
    }
    return &m_LinkBlocks.back()[m_LinksUsed++];
}
