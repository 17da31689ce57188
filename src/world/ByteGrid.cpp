#include "world/ByteGrid.h"

#include "core/Logger.h"
#include "core/TextArchive.h"
#include "world/BitGrid.h"

#include <algorithm>

namespace {
constexpr int32_t kStampMin = 2;
constexpr int32_t kStampMax = 255;
constexpr int32_t kStampClamped = 256;
constexpr int kByteGridFlags = 0;
constexpr int64_t kMaxCells = INT32_MAX;
} // namespace

bool CByteGrid::Create(int32_t x, int32_t y)
{
    m_ByteGrid.clear();
    m_XSize = m_YSize = 0;
    if (x < 0 || y < 0 || static_cast<int64_t>(x) * y > kMaxCells)
        return false;
    m_XSize = x;
    m_YSize = y;
    m_ByteGrid.assign(static_cast<size_t>(x) * static_cast<size_t>(y), 0);
    return true;
}

void CByteGrid::Clear()
{
    std::fill(m_ByteGrid.begin(), m_ByteGrid.end(), uint8_t{0});
}

void CByteGrid::Fill(bool set)
{
    std::fill(m_ByteGrid.begin(), m_ByteGrid.end(), set ? uint8_t{0xFF} : uint8_t{0});
}

void CByteGrid::CopyFrom(const CByteGrid& other)
{
    if (other.m_XSize == m_XSize && other.m_YSize == m_YSize)
        m_ByteGrid = other.m_ByteGrid;
}

void CByteGrid::IntersectMask(const CByteGrid& other, uint8_t mask)
{
    if (other.m_XSize != m_XSize || other.m_YSize != m_YSize)
        return;
    for (size_t i = 0; i < m_ByteGrid.size(); ++i) {
        uint8_t& cell = m_ByteGrid[i];
        if (!(cell & mask))
            continue;
        cell = (other.m_ByteGrid[i] & mask) ? static_cast<uint8_t>(cell | mask) : static_cast<uint8_t>(cell & ~mask);
    }
}

void CByteGrid::StampMask(int32_t x0, int32_t y0, const CBitGrid& mask, int32_t width, int32_t height, uint8_t value,
                          bool overwrite)
{
    const auto clampSize = [](int32_t v) { return v < kStampMin ? kStampMin : (v > kStampMax ? kStampClamped : v); };
    width = clampSize(width);
    height = clampSize(height);
    if (mask.m_BitGrid.empty())
        return;
    // Every unit that enters a new cell stamps its sight, so the per-cell work is kept to a
    // bit test: the columns inside the grid and their mask words and bits are found once.
    const int32_t first = static_cast<int32_t>(std::clamp<int64_t>(-static_cast<int64_t>(x0), 0, width));
    const int32_t last = static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(m_XSize) - x0, 0, width));
    if (first >= last)
        return;
    int32_t columnWord[kStampClamped];
    uint32_t columnBit[kStampClamped];
    for (int32_t i = first; i < last; ++i) {
        const int32_t sc = (width / 2 + i * mask.m_XSize) / width;
        // Scaling up past twice the mask's size rounds the last cells one past its edge:
        // those read as clear rather than from the padding or the next row.
        const bool inside = sc < mask.m_XSize;
        columnWord[i] = inside ? sc / CBitGrid::BITS_PER_WORD : 0;
        columnBit[i] = inside ? 1u << (sc % CBitGrid::BITS_PER_WORD) : 0u;
    }
    for (int32_t j = 0; j < height; ++j) {
        const int64_t y = static_cast<int64_t>(y0) + j;
        if (y < 0 || y >= m_YSize)
            continue;
        const int32_t sr = (height / 2 + j * mask.m_YSize) / height;
        if (sr >= mask.m_YSize)
            continue;
        const uint32_t* row = &mask.m_BitGrid[static_cast<size_t>(sr) * static_cast<size_t>(mask.m_IntXSize)];
        const int64_t rowStart = y * m_XSize + x0;  // rowStart + i lies in the row for i in [first, last)
        for (int32_t i = first; i < last; ++i) {
            if (!(row[columnWord[i]] & columnBit[i]))
                continue;
            uint8_t& cell = m_ByteGrid[static_cast<size_t>(rowStart + i)];
            cell = overwrite ? value : static_cast<uint8_t>(cell | value);
        }
    }
}

bool CByteGrid::Serialize(CTextArchive& archive)
{
    int32_t xSize = m_XSize, ySize = m_YSize;
    archive.MemberInt("m_XSize", xSize, kByteGridFlags);
    archive.MemberInt("m_YSize", ySize, kByteGridFlags);
    if (archive.IsLoading()) {
        if (m_ByteGrid.empty() && m_XSize == 0 && m_YSize == 0) {
            if (!Create(xSize, ySize)) {
                Logger().Warning("CByteGrid: gespeicherte Gr\xf6\xdf" "e %d x %d ung\xfc" "ltig, ignoriert.\n", xSize, ySize);
                return true;
            }
        } else if (xSize != m_XSize || ySize != m_YSize) {
            Logger().Warning("CByteGrid: gespeicherte Gr\xf6\xdf" "e %d x %d passt nicht zu %d x %d, ignoriert.\n", xSize,
                             ySize, m_XSize, m_YSize);
            return true;
        }
    }
    archive.MemberFixedArray("m_ByteGrid", m_ByteGrid.data(), static_cast<int>(m_ByteGrid.size()), kByteGridFlags);
    return true;
}
