/*
 * Hands out storage blocks for archive elements and finds an element's child by name. FindChild
 * tries the child after the one found last, then that last one again, and only then Search, which
 * uses the element's own look-up or, from 16 children on, a hash index. The answer must be the
 * first child of that name, so a child met in order is accepted only when no earlier one can share
 * its name. Look-ups write cursors and indexes, so two threads must not search one tree at once.
 */
#include "core/TextArchiveTree.h"

#include <algorithm>
#include <cstring>

void CTextArchiveTree::AddBlock()
{
    // Sizes run 64, 128, 256 and so on up to 16384, then stay there. m_NodeCapacity is the size of
    // the last block, not a total; NewNode asks for another only when that block is full.
    const int size = m_NodeCapacity == 0 ? FIRST_BLOCK_SIZE : std::min(m_NodeCapacity * 2, BLOCK_SIZE);
    m_NodeBlocks.emplace_back(static_cast<CTextArchiveNode*>(::operator new(sizeof(CTextArchiveNode) * static_cast<size_t>(size))));
    m_Block = m_NodeBlocks.back().get();
    m_NodesUsed = 0;
    m_NodeCapacity = size;
}

const CTextArchiveTree::ChildIndex& CTextArchiveTree::IndexOf(const CTextArchiveNode* node)
{
    if (node == m_LastIndexed)
        return *m_LastIndex;
    // Built once and not updated: a child added to node afterwards would not be found through the
    // index.
    auto [it, made] = m_Indexes.try_emplace(node);
    ChildIndex& index = it->second;
    if (made) {
        // A power of two lets the mask wrap the probe, and at least half the slots stay empty, so
        // each probe ends. 20 children give 64 slots and mask 63.
        uint32_t size = 1;
        while (size < static_cast<uint32_t>(node->GetChildCount()) * 2)
            size *= 2;
        index.slots = std::make_unique<CTextArchiveNode*[]>(size);
        index.mask = size - 1;
        for (ArchivePosition pos = node->GetFirstChildPosition(); pos;) {
            CTextArchiveNode* child = CTextArchiveNode::GetNextChild(pos);
            if (!child->GetNameRaw())
                continue;
            uint32_t slot = child->GetNameHash() & index.mask;
            bool taken = false;
            for (; index.slots[slot]; slot = (slot + 1) & index.mask) {
                const CTextArchiveNode* there = index.slots[slot];
                if (there->GetNameHash() == child->GetNameHash() &&
                    std::strcmp(there->GetNameRaw(), child->GetNameRaw()) == 0) {
                    taken = true; // keeps the first of equal names
                    index.repeats = true;
                    break;
                }
            }
            if (!taken)
                index.slots[slot] = child;
        }
    }
    m_LastIndexed = node;
    // Rehashing an unordered_map does not move its values, so this pointer outlives the adding of
    // other indexes.
    m_LastIndex = &index;
    return index;
}

CTextArchiveNode* CTextArchiveTree::Search(const CTextArchiveNode* node, const char* name, uint32_t hash)
{
    if (node->GetChildCount() < INDEX_MIN_CHILDREN)
        return node->FindChild(name, hash);
    const ChildIndex& index = IndexOf(node);
    // Probes just as the build did, so an empty slot proves that no child has the name.
    for (uint32_t slot = hash & index.mask; index.slots[slot]; slot = (slot + 1) & index.mask) {
        CTextArchiveNode* child = index.slots[slot];
        if (child->IsNamed(name, hash))
            return child;
    }
    return nullptr;
}

bool CTextArchiveTree::IsFirstOfItsName(const CTextArchiveNode* node, const CTextArchiveNode* child)
{
    if (node->GetChildCount() >= INDEX_MIN_CHILDREN) {
        const ChildIndex& index = IndexOf(node);
        return !index.repeats || Search(node, child->GetNameRaw(), child->GetNameHash()) == child;
    }
    // child must be a named child of node, as the walk stops on reaching it.
    for (ArchivePosition pos = node->GetFirstChildPosition(); pos != child;) {
        const CTextArchiveNode* before = CTextArchiveNode::GetNextChild(pos);
        if (before->IsNamed(child->GetNameRaw(), child->GetNameHash()))
            return false;
    }
    return true;
}

bool CTextArchiveTree::HasRepeatedNames(const CTextArchiveNode* node)
{
    if (node->GetChildCount() >= INDEX_MIN_CHILDREN)
        return IndexOf(node).repeats;
    // One bit of 1,024 a name hash first: without a shared bit no two names are equal, and
    // the few children rarely share one.
    uint64_t seen[16] = {};
    bool shared = false;
    for (ArchivePosition pos = node->GetFirstChildPosition(); pos && !shared;) {
        const uint32_t hash = CTextArchiveNode::GetNextChild(pos)->GetNameHash();
        // The hash's low ten bits choose word and bit: 0x1234 sets bit 52 of word 8.
        const uint64_t bit = uint64_t{1} << (hash & 63);
        shared = (seen[hash >> 6 & 15] & bit) != 0;
        seen[hash >> 6 & 15] |= bit;
    }
    if (!shared)
        return false;
    // A shared bit may be chance, so the names decide. pos is already past child, so each pair is
    // compared once.
    for (ArchivePosition pos = node->GetFirstChildPosition(); pos;) {
        const CTextArchiveNode* child = CTextArchiveNode::GetNextChild(pos);
        for (ArchivePosition after = pos; after;) {
            const CTextArchiveNode* other = CTextArchiveNode::GetNextChild(after);
            if (child->GetNameRaw() && other->IsNamed(child->GetNameRaw(), child->GetNameHash()))
                return true;
        }
    }
    return false;
}

namespace {
// Names compared by their bytes alone: the hash of the name asked for is only worked out when
// the member is not where the cursor expects it.
bool HasName(const CTextArchiveNode* child, const char* name)
{
    const char* own = child->GetNameRaw();
    return own && std::strcmp(own, name) == 0;
}
} // namespace

CTextArchiveNode* CTextArchiveTree::FindChild(const CTextArchiveNode* node, const char* name)
{
    if (!node || !name)
        return nullptr;
    // Elements 64 places apart in a block share a slot. Taking it over resets the cursor, which
    // costs the other element time but does not change its answers.
    Cursor& cursor = m_Cursors[(reinterpret_cast<uintptr_t>(node) / sizeof(CTextArchiveNode)) % CURSOR_SLOTS];
    if (cursor.node != node) {
        cursor.node = node;
        cursor.last = nullptr;
        cursor.repeats = Cursor::ERepeats::Unknown;
        cursor.inOrder = true;
        cursor.passed[0] = cursor.passed[1] = 0;
        cursor.passedHashes.clear();
        if (HasManyChildren(node))
            std::memset(cursor.widePassed, 0, sizeof cursor.widePassed);
    }
    // The member after the one found last (members are read in their written order), or the
    // one found last asked again (whether it is there, then its value).
    CTextArchiveNode* next = cursor.last ? cursor.last->GetNextSibling()
                                         : const_cast<CTextArchiveNode*>(node->GetFirstChildPosition());
    if (next && HasName(next, name)) {
        const uint32_t hash = next->GetNameHash();
        const bool many = cursor.inOrder && HasManyChildren(node);
        uint64_t& passed = many ? cursor.widePassed[hash >> 6 & 63] : cursor.passed[hash >> 6 & 1];
        const uint64_t bit = uint64_t{1} << (hash & 63);
        // An unset bit proves the name new only while inOrder holds, since a skipped child leaves
        // no bit.
        bool first = cursor.inOrder && (passed & bit) == 0;
        if (!first && many) {
            const std::vector<uint32_t>& before = cursor.passedHashes;
            // Another hash may have set the bit; only this very hash among those passed calls for
            // the name check.
            first = std::find(before.begin(), before.end(), hash) == before.end() || IsFirstOfItsName(node, next);
        } else if (!first) {
            if (cursor.repeats == Cursor::ERepeats::Unknown)
                cursor.repeats = HasRepeatedNames(node) ? Cursor::ERepeats::Yes : Cursor::ERepeats::No;
            first = cursor.repeats == Cursor::ERepeats::No || IsFirstOfItsName(node, next);
        }
        if (first) {
            passed |= bit;
            if (many)
                cursor.passedHashes.push_back(hash);
            cursor.last = next;
            return next;
        }
    }
    // last is already known to be the first of its name. With children a, a, b, asking twice for a
    // ends here, because the second a is refused above.
    if (cursor.last && HasName(cursor.last, name))
        return cursor.last;
    CTextArchiveNode* found = Search(node, name, CTextArchiveNode::HashName(name));
    if (found) {
        cursor.last = found;
        // The jump may have skipped children that left no bit, so the bits go unused until the
        // slot is reset. A failed search leaves the cursor where it was, so asking for an absent
        // member does not lose the place.
        cursor.inOrder = false;
    }
    return found;
}
