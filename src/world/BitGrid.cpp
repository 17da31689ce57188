/*
 * Stores bits in 32-bit words, row after row, with each row starting on a word of its own. Create
 * fixes the sizes and the words per row, and bit access and Serialize rely on both. After a failed
 * Create the x and y sizes are 0, so every cell counts as outside: GetBit gives false and SetBit
 * does nothing.
 */
#include "world/BitGrid.h"

#include "core/Logger.h"
#include "core/TextArchive.h"

namespace {
constexpr int kBitGridFlags = 0;
} // namespace

bool CBitGrid::Create(int32_t x, int32_t y, int32_t z)
{
    m_BitGrid.clear();
    m_XSize = m_YSize = m_IntXSize = 0;
    m_ZSize = z;
    if (x < 0 || y < 0 || z < 0)
        return false;
    const int64_t bits = static_cast<int64_t>(x) * z;
    // Rounds up to whole words: 33 columns with z = 1 take (33 + 31) / 32 = 2 words a row.
    const int64_t words = (bits + BITS_PER_WORD - 1) / BITS_PER_WORD;
    if (words * y > INT32_MAX)
        return false;
    m_IntXSize = static_cast<int32_t>(words);
    m_XSize = x;
    m_YSize = y;
    m_BitGrid.assign(static_cast<size_t>(words * y), 0u);
    return true;
}

void CBitGrid::Clear()
{
    std::fill(m_BitGrid.begin(), m_BitGrid.end(), 0u);
}

bool CBitGrid::GetBit(int32_t x, int32_t y) const
{
    if (!IsInside(x, y))
        return false;
    // With two words a row, x = 40 and y = 2 address word 2 * 2 + 1 = 5, bit 8.
    return (m_BitGrid[static_cast<size_t>(y * m_IntXSize + x / BITS_PER_WORD)] >> (x % BITS_PER_WORD)) & 1u;
}

void CBitGrid::SetBit(int32_t x, int32_t y, bool set)
{
    if (!IsInside(x, y))
        return;
    uint32_t& word = m_BitGrid[static_cast<size_t>(y * m_IntXSize + x / BITS_PER_WORD)];
    const uint32_t bit = 1u << (x % BITS_PER_WORD);
    word = set ? (word | bit) : (word & ~bit);
}

bool CBitGrid::Serialize(CTextArchive& archive)
{
    int32_t xSize = m_XSize, ySize = m_YSize, zSize = m_ZSize, intXSize = m_IntXSize;
    archive.MemberInt("m_XSize", xSize, kBitGridFlags);
    archive.MemberInt("m_YSize", ySize, kBitGridFlags);
    archive.MemberInt("m_ZSize", zSize, kBitGridFlags);
    archive.MemberInt("m_IntXSize", intXSize, kBitGridFlags);
    if (archive.IsLoading()) {
        if (m_BitGrid.empty() && m_XSize == 0 && m_YSize == 0) {
            // Nothing created yet: take the stored size, but only one whose word count adds up.
            CBitGrid probe;
            // The trial grid takes the check, so a refused size leaves this one untouched.
            if (!probe.Create(xSize, ySize, zSize) || probe.m_IntXSize != intXSize) {
                Logger().Warning("CBitGrid: gespeicherte Gr\xf6\xdf" "e %d x %d x %d ung\xfc" "ltig, ignoriert.\n", xSize,
                                 ySize, zSize);
                return true;
            }
            Create(xSize, ySize, zSize);
        } else if (xSize != m_XSize || ySize != m_YSize || zSize != m_ZSize || intXSize != m_IntXSize) {
            Logger().Warning("CBitGrid: gespeicherte Gr\xf6\xdf" "e %d x %d passt nicht zu %d x %d, ignoriert.\n", xSize,
                             ySize, m_XSize, m_YSize);
            // A refusal still returns true, and the stored words are not read.
            return true;
        }
    }
    // The archive call takes int32_t, so the words pass through a signed copy in both directions.
    std::vector<int32_t> words(m_BitGrid.begin(), m_BitGrid.end());
    archive.MemberIntArray("m_BitGrid", words.data(), static_cast<int>(words.size()), kBitGridFlags);
    if (archive.IsLoading())
        for (size_t i = 0; i < words.size(); ++i)
            m_BitGrid[i] = static_cast<uint32_t>(words[i]);
    return true;
}
