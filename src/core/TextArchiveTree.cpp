#include "core/TextArchiveTree.h"

#include <algorithm>

namespace {
int NextBlockSize(int capacity)
{
    return capacity == 0 ? CTextArchiveTree::FIRST_BLOCK_SIZE
                         : std::min(capacity * 2, static_cast<int>(CTextArchiveTree::BLOCK_SIZE));
}
}  // namespace

CTextArchiveNode* CTextArchiveTree::NewNode()
{
    if (m_NodesUsed == m_NodeCapacity) {
        const int size = NextBlockSize(m_NodeCapacity);
        m_NodeBlocks.emplace_back(static_cast<CTextArchiveNode*>(::operator new(sizeof(CTextArchiveNode) * static_cast<size_t>(size))));
        m_NodesUsed = 0;
        m_NodeCapacity = size;
    }
    return new (m_NodeBlocks.back().get() + m_NodesUsed++) CTextArchiveNode();
}

CTextArchiveLink* CTextArchiveTree::NewLink()
{
    if (m_LinksUsed == m_LinkCapacity) {
        const int size = NextBlockSize(m_LinkCapacity);
        m_LinkBlocks.emplace_back(static_cast<CTextArchiveLink*>(::operator new(sizeof(CTextArchiveLink) * static_cast<size_t>(size))));
        m_LinksUsed = 0;
        m_LinkCapacity = size;
    }
    return new (m_LinkBlocks.back().get() + m_LinksUsed++) CTextArchiveLink();
}
