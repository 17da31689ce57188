#pragma once
// Storage of a parsed archive: savegames hold millions of elements, so elements come from
// blocks (an arena) and are released only all together, and an element with many children gets
// a flat name index of its own on its first look-up instead of a map node per child.
// Loads ask for an element's members in the order they were written, so each element being
// read remembers the child found last, and the child after it is tried first.
#include "core/TextArchiveNode.h"

#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <unordered_map>
#include <vector>

class CTextArchiveTree {
public:
    // The first block is small and the blocks double up to BLOCK_SIZE, so that the many small
    // loads (settings, profiles, dumps) do not pay for a savegame's block.
    static constexpr int BLOCK_SIZE = 16384;
    static constexpr int FIRST_BLOCK_SIZE = 64;
    // Elements with at least this many children are looked up through an index.
    static constexpr int INDEX_MIN_CHILDREN = 16;
    // Elements with up to this many children are read in order without an index.
    static constexpr int PASSED_HASHES_MAX = 256;

    CTextArchiveTree() = default;
    CTextArchiveTree(const CTextArchiveTree&) = delete;
    CTextArchiveTree& operator=(const CTextArchiveTree&) = delete;

    // Inline: the parser asks for one per element.
    CTextArchiveNode* NewNode()
    {
        if (m_NodesUsed == m_NodeCapacity)
            AddBlock();
        return new (m_Block + m_NodesUsed++) CTextArchiveNode();
    }
    int GetNodeBlockCount() const { return static_cast<int>(m_NodeBlocks.size()); }
    // The first child of node named name (the first of equal names wins), or null.
    CTextArchiveNode* FindChild(const CTextArchiveNode* node, const char* name);

private:
    // Open addressing over the children's name hashes; a size of twice the children or more.
    struct ChildIndex {
        std::unique_ptr<CTextArchiveNode*[]> slots;
        uint32_t mask = 0;
        // Two children share a name: a child found in order may not be the first of its name.
        bool repeats = false;
    };
    const ChildIndex& IndexOf(const CTextArchiveNode* node);
    CTextArchiveNode* Search(const CTextArchiveNode* node, const char* name, uint32_t hash);
    // Whether no child of node before child has child's name.
    bool IsFirstOfItsName(const CTextArchiveNode* node, const CTextArchiveNode* child);
    void AddBlock();

    // The child found last in an element being read, for the elements a load has open (the
    // nesting of a Serialize and its callers); a few slots chosen by the element's address.
    struct Cursor {
        const CTextArchiveNode* node = nullptr;
        CTextArchiveNode* last = nullptr; // null: none found yet
        // Whether two children of node share a name, worked out on the first need.
        enum class ERepeats : uint8_t { Unknown, No, Yes } repeats = ERepeats::Unknown;
        // Whether every child up to last was found in turn from the first on; then passed
        // holds a bit of each one's name hash, and a child whose bit is not among them is the
        // first of its name without a look at the others.
        bool inOrder = true;
        uint64_t passed[2] = {};
        // In an element with many children (up to PASSED_HASHES_MAX), where those bits soon all
        // stand: a bit of 4,096 for each name passed in order, and their hashes, exactly. A
        // child whose bit is set is looked for among the hashes, which costs no walk over the
        // children still ahead (a trajectory's hundred steps lie far apart).
        uint64_t widePassed[64] = {};
        std::vector<uint32_t> passedHashes;
    };
    // Whether two children of node share a name: then a child found in order may not be the
    // first of its name.
    bool HasRepeatedNames(const CTextArchiveNode* node);
    // Whether node's children read in order are checked with the wide bits and the hashes.
    static bool HasManyChildren(const CTextArchiveNode* node)
    {
        return node->GetChildCount() >= INDEX_MIN_CHILDREN && node->GetChildCount() <= PASSED_HASHES_MAX;
    }
    static constexpr size_t CURSOR_SLOTS = 64;
    Cursor m_Cursors[CURSOR_SLOTS];

    // Blocks are raw storage; each element is constructed when it is handed out, so a small
    // load does not pay for initialising whole blocks.
    struct RawDelete {
        void operator()(void* block) const { ::operator delete(block); }
    };
    static_assert(std::is_trivially_destructible_v<CTextArchiveNode>);

    std::vector<std::unique_ptr<CTextArchiveNode, RawDelete>> m_NodeBlocks;
    CTextArchiveNode* m_Block = nullptr; // the last block
    int m_NodesUsed = 0;
    int m_NodeCapacity = 0;
    std::unordered_map<const CTextArchiveNode*, ChildIndex> m_Indexes;
    // Loads read one element's members one after another: the last index asked is asked again.
    const CTextArchiveNode* m_LastIndexed = nullptr;
    const ChildIndex* m_LastIndex = nullptr;
};
