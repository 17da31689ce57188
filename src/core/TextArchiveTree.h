#pragma once
// Pooled storage of a parsed archive: savegames hold hundreds of thousands of elements, so
// elements and child links come from blocks and are released only all together.
#include "core/TextArchiveNode.h"

#include <memory>
#include <new>
#include <type_traits>
#include <vector>

class CTextArchiveTree {
public:
    static constexpr int BLOCK_SIZE = 10000;
    // The first blocks are smaller and double up to BLOCK_SIZE, so that the many small loads
    // (settings, profiles, dumps) do not pay for a savegame's block.
    static constexpr int FIRST_BLOCK_SIZE = 64;

    CTextArchiveTree() = default;
    CTextArchiveTree(const CTextArchiveTree&) = delete;
    CTextArchiveTree& operator=(const CTextArchiveTree&) = delete;

    CTextArchiveNode* NewNode();
    CTextArchiveLink* NewLink();
    int GetNodeBlockCount() const { return static_cast<int>(m_NodeBlocks.size()); }

private:
    // Blocks are raw storage; each element or link is constructed when it is handed out, so a
    // small load does not pay for initialising whole blocks.
    struct RawDelete {
        void operator()(void* block) const { ::operator delete(block); }
    };
    static_assert(std::is_trivially_destructible_v<CTextArchiveNode>);
    static_assert(std::is_trivially_destructible_v<CTextArchiveLink>);

    std::vector<std::unique_ptr<CTextArchiveNode, RawDelete>> m_NodeBlocks;
    int m_NodesUsed = 0;
    int m_NodeCapacity = 0;
    std::vector<std::unique_ptr<CTextArchiveLink, RawDelete>> m_LinkBlocks;
    int m_LinksUsed = 0;
    int m_LinkCapacity = 0;
};
