/*
 * Stores a message as one run of words: the id, the parameter count, then the parameters, so the
 * size is the count plus 2. Short blocks live in the inline array and longer ones on the heap, and
 * a null m_Heap is what marks the inline case. Constructors, copies and factories get their
 * storage from Allocate and then fill it, while moves take over the heap array. The two serialize
 * functions convert between blocks and the archive's raw word arrays.
 */
#include "objects/MessageBlock.h"

#include "core/TextArchive.h"

#include <algorithm>
#include <memory>

int32_t* CMessageBlock::Allocate(size_t size)
{
    // Earlier content is lost and heap words start uninitialised, so the caller must fill all of
    // them.
    m_Size = size;
    if (size <= kInlineWords) {
        m_Heap.reset();
        return m_Inline;
    }
    m_Heap = std::make_unique_for_overwrite<int32_t[]>(size);
    return m_Heap.get();
}

CMessageBlock::CMessageBlock(int32_t id, std::initializer_list<int32_t> params) : m_Size(0)
{
    int32_t* words = Allocate(params.size() + 2);
    words[0] = id;
    words[1] = static_cast<int32_t>(params.size());
    std::copy(params.begin(), params.end(), words + 2);
}

CMessageBlock::CMessageBlock(const CMessageBlock& other) : m_Size(0)
{
    std::copy_n(other.Words(), other.m_Size, Allocate(other.m_Size));
}

// A block whose heap words were taken is left empty, {0, 0}, as a default one.
CMessageBlock::CMessageBlock(CMessageBlock&& other) noexcept : m_Size(other.m_Size), m_Heap(std::move(other.m_Heap))
{
    // Inline words can't be handed over, so they are copied and the source keeps its own.
    if (!m_Heap)
        std::copy_n(other.m_Inline, m_Size, m_Inline);
    else
        other.MakeEmpty();
}

CMessageBlock& CMessageBlock::operator=(const CMessageBlock& other)
{
    // Without this check, Allocate could free the words about to be copied.
    if (this != &other) {
        // A heap block of the same size is reused.
        if (m_Heap && m_Size == other.m_Size)
            std::copy_n(other.Words(), other.m_Size, m_Heap.get());
        else
            std::copy_n(other.Words(), other.m_Size, Allocate(other.m_Size));
    }
    return *this;
}

CMessageBlock& CMessageBlock::operator=(CMessageBlock&& other) noexcept
{
    if (this != &other) {
        m_Size = other.m_Size;
        m_Heap = std::move(other.m_Heap);
        if (!m_Heap)
            std::copy_n(other.m_Inline, m_Size, m_Inline);
        else
            other.MakeEmpty();
    }
    return *this;
}

void CMessageBlock::MakeEmpty()
{
    m_Size = 2;
    m_Inline[0] = m_Inline[1] = 0;
}

bool CMessageBlock::operator==(const CMessageBlock& other) const
{
    return m_Size == other.m_Size && std::equal(Words(), Words() + m_Size, other.Words());
}

CMessageBlock CMessageBlock::WithCount(int32_t id, int32_t count)
{
    CMessageBlock block;
    // A negative count is treated as 0.
    const size_t n = static_cast<size_t>(count > 0 ? count : 0);
    int32_t* words = block.Allocate(n + 2);
    std::fill_n(words, n + 2, 0);
    words[0] = id;
    words[1] = static_cast<int32_t>(n);
    return block;
}

CMessageBlock CMessageBlock::FromWords(const int32_t* words)
{
    CMessageBlock block;
    if (!words)
        return block;
    // The source must hold count plus 2 readable words. A negative count becomes 0, and the copied
    // count word is corrected below to match.
    const int32_t count = words[1] > 0 ? words[1] : 0;
    int32_t* to = block.Allocate(static_cast<size_t>(count) + 2);
    std::copy_n(words, static_cast<size_t>(count) + 2, to);
    to[1] = count;
    return block;
}

int32_t CMessageBlock::Param(int32_t i) const
{
    // Any index outside the parameters reads as 0; SetParam ignores such an index.
    if (i < 0 || i >= Count())
        return 0;
    return Words()[static_cast<size_t>(i) + 2];
}

void CMessageBlock::SetParam(int32_t i, int32_t value)
{
    if (i >= 0 && i < Count())
        Words()[static_cast<size_t>(i) + 2] = value;
}

bool SerializeRecord(CTextArchive& archive, CMessageBlock& block, int flags)
{
    if (!archive.IsLoading()) {
        int32_t* words = block.Words();
        return archive.ValueMessage(words, flags);
    }
    int32_t* loaded = nullptr;
    const bool ok = archive.ValueMessage(loaded, flags);
    // Takes ownership of the loaded array, which is freed after the copy. If nothing was loaded,
    // the block keeps its previous content.
    std::unique_ptr<int32_t[]> owner(loaded);
    if (loaded)
        block = CMessageBlock::FromWords(loaded);
    return ok;
}

bool SerializeMessage(CTextArchive& archive, const char* name, OptionalBlock& block, int flags)
{
    if (!archive.IsLoading()) {
        // An unset block is written as a null message.
        int32_t* words = block ? block->Words() : nullptr;
        archive.BeginSection(name, flags);
        archive.ValueMessage(words, flags);
        archive.EndSection(name);
        return true;
    }
    // Cleared first, so a missing or empty member leaves the block unset instead of keeping an old
    // message.
    block.reset();
    if (!archive.HasMember(name))
        return archive.MissingMember(flags);
    archive.BeginSection(name, flags);
    int32_t* loaded = nullptr;
    const bool ok = archive.ValueMessage(loaded, flags);
    std::unique_ptr<int32_t[]> owner(loaded);
    if (loaded)
        block = CMessageBlock::FromWords(loaded);
    archive.EndSection(name);
    return ok;
}
