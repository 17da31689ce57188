#pragma once
// Pooled storage of a parsed archive: savegames hold hundreds of thousands of elements, so
// elements and child links come from blocks and are released only all together.
#include "core/TextArchiveNode.h"

#include <memory>
#include <vector>

class CTextArchiveTree {
public:
    static constexpr int BLOCK_SIZE = 10000;

    CTextArchiveTree() = default;
    CTextArchiveTree(const CTextArchiveTree&) = delete;
    CTextArchiveTree& operator=(const CTextArchiveTree&) = delete;

    CTextArchiveNode* NewNode();
    CTextArchiveLink* NewLink();
    int GetNodeBlockCount() const { return static_cast<int>(m_NodeBlocks.size()); }

private:
    std::vector<std::unique_ptr<CTextArchiveNode[]>> m_NodeBlocks;
    int m_NodesUsed = 0;
    int m_NodeCapacity = 0;
    std::vector<std::unique_ptr<CTextArchiveLink[]>> m_LinkBlocks;
    int m_LinksUsed = 0;
    int m_LinkCapacity = 0;
};
