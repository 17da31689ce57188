#include "objects/MessageBlock.h"

#include "core/TextArchive.h"

#include <memory>

CMessageBlock::CMessageBlock(int32_t id, std::initializer_list<int32_t> params)
{
    m_Words.reserve(params.size() + 2);
    m_Words.push_back(id);
    m_Words.push_back(static_cast<int32_t>(params.size()));
    m_Words.insert(m_Words.end(), params.begin(), params.end());
}

CMessageBlock CMessageBlock::WithCount(int32_t id, int32_t count)
{
    CMessageBlock block;
    block.m_Words.assign(static_cast<size_t>(count > 0 ? count : 0) + 2, 0);
    block.m_Words[0] = id;
    block.m_Words[1] = count > 0 ? count : 0;
    return block;
}

CMessageBlock CMessageBlock::FromWords(const int32_t* words)
{
    CMessageBlock block;
    if (!words)
        return block;
    const int32_t count = words[1] > 0 ? words[1] : 0;
    block.m_Words.assign(words, words + count + 2);
    block.m_Words[1] = count;
    return block;
}

int32_t CMessageBlock::Param(int32_t i) const
{
    if (i < 0 || i >= Count())
        return 0;
    return m_Words[static_cast<size_t>(i) + 2];
}

void CMessageBlock::SetParam(int32_t i, int32_t value)
{
    if (i >= 0 && i < Count())
        m_Words[static_cast<size_t>(i) + 2] = value;
}

bool SerializeRecord(CTextArchive& archive, CMessageBlock& block, int flags)
{
    if (!archive.IsLoading()) {
        int32_t* words = block.Words();
        return archive.ValueMessage(words, flags);
    }
    int32_t* loaded = nullptr;
    const bool ok = archive.ValueMessage(loaded, flags);
    std::unique_ptr<int32_t[]> owner(loaded);
    if (loaded)
        block = CMessageBlock::FromWords(loaded);
    return ok;
}

bool SerializeMessage(CTextArchive& archive, const char* name, OptionalBlock& block, int flags)
{
    if (!archive.IsLoading()) {
        int32_t* words = block ? block->Words() : nullptr;
        archive.BeginSection(name, flags);
        archive.ValueMessage(words, flags);
        archive.EndSection(name);
        return true;
    }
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
