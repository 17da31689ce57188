/*
 * Stamps scaled bit masks into a grid of bytes. CMaskRuns::Build samples a mask once at its target
 * size and keeps the set stretches of each row. StampRuns lays them onto the grid, quickly when
 * the stamp lies wholly inside and with clipping otherwise; StampMask does both steps for a single
 * use. OffsetsFor caches addresses for the last grid width in mutable members, so even a const
 * CMaskRuns changes when it is stamped.
 */
#include "world/ByteGrid.h"

#include "core/Logger.h"
#include "core/TextArchive.h"
#include "world/BitGrid.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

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
    // The product is taken in 64 bits. The limit keeps the int32_t index y * m_XSize + x in Get
    // and Set from overflowing.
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
        // The mask bits act as one group. With mask 0x06 and cell 0x03, an other cell of 0x04
        // gives 0x07, while one without either mask bit gives 0x01.
        cell = (other.m_ByteGrid[i] & mask) ? static_cast<uint8_t>(cell | mask) : static_cast<uint8_t>(cell & ~mask);
    }
}

void CMaskRuns::Build(const CBitGrid& mask, int32_t width, int32_t height)
{
    // 1 becomes 2, 100 stays and 300 becomes 256, which is also the size of the column tables
    // below.
    const auto clampSize = [](int32_t v) { return v < kStampMin ? kStampMin : (v > kStampMax ? kStampClamped : v); };
    m_Width = clampSize(width);
    m_Height = clampSize(height);
    m_Runs.clear();
    // The cached offsets belong to the old runs; without this reset, a stamp into a grid of the
    // same width would reuse them.
    m_Stride = -1;
    if (mask.GetWords().empty())
        return;
    int32_t columnWord[kStampClamped];
    uint32_t columnBit[kStampClamped];
    for (int32_t i = 0; i < m_Width; ++i) {
        // Four mask columns at width 8 are sampled as 0, 1, 1, 2, 2, 3, 3, 4, where 4 lies past
        // the edge. The word and bit found here serve every row.
        const int32_t sc = (m_Width / 2 + i * mask.GetXSize()) / m_Width;
        // Scaling up past twice the mask's size rounds the last cells one past its edge:
        // those read as clear rather than from the padding or the next row.
        const bool inside = sc < mask.GetXSize();
        // A zero bit makes the test below fail whatever the word holds, so word 0 merely has to be
        // readable.
        columnWord[i] = inside ? sc / CBitGrid::BITS_PER_WORD : 0;
        columnBit[i] = inside ? 1u << (sc % CBitGrid::BITS_PER_WORD) : 0u;
    }
    for (int32_t j = 0; j < m_Height; ++j) {
        const int32_t sr = (m_Height / 2 + j * mask.GetYSize()) / m_Height;
        // Rows round past the edge in the same way and then add no runs.
        if (sr >= mask.GetYSize())
            continue;
        const uint32_t* row = &mask.GetWords()[static_cast<size_t>(sr) * static_cast<size_t>(mask.GetIntXSize())];
        for (int32_t i = 0; i < m_Width;) {
            if (!(row[columnWord[i]] & columnBit[i])) {
                ++i;
                continue;
            }
            const int32_t first = i;
            while (i < m_Width && (row[columnWord[i]] & columnBit[i]))
                ++i;
            m_Runs.push_back({j, first, i});
        }
    }
}

// The returned reference holds until the next Build or a call with another stride.
const std::vector<ptrdiff_t>& CMaskRuns::OffsetsFor(int32_t stride) const
{
    if (stride != m_Stride) {
        m_Offsets.clear();
        for (const Run& run : m_Runs)
            m_Offsets.push_back(static_cast<ptrdiff_t>(run.row) * stride + run.first);
        m_Stride = stride;
    }
    return m_Offsets;
}

void CByteGrid::StampMask(int32_t x0, int32_t y0, const CBitGrid& mask, int32_t width, int32_t height, uint8_t value,
                          bool overwrite)
{
    CMaskRuns runs;
    runs.Build(mask, width, height);
    StampRuns(x0, y0, runs, value, overwrite);
}

namespace {
// Sets value's bits in n >= 1 cells from cell on. Eight cells at a time: the player's bit in every
// byte of a word. Setting a bit twice changes nothing, so the last word may overlap the one
// before instead of a byte loop. Inline: called for every row of every sight stamp.
[[gnu::always_inline]] inline void OrStampRun(uint8_t* cell, int32_t n, uint8_t value)
{
    if (n >= 8) {
        // The multiplication copies value into all eight bytes: 0x04 becomes 0x0404040404040404.
        const uint64_t bits = 0x0101010101010101ull * value;
        const auto orWord = [bits](uint8_t* at) {
            uint64_t word;
            // A run can start at any cell, so the word may be unaligned; memcpy allows that where
            // a pointer cast would not.
            std::memcpy(&word, at, sizeof word);
            word |= bits;
            std::memcpy(at, &word, sizeof word);
        };
        // Whole words up to the last one, which ends with the run (a sight row is two or
        // three words: one compare a word).
        uint8_t* const last = cell + n - 8;
        for (; cell < last; cell += 8)
            orWord(cell);
        // A run of 20 writes words at 0, 8 and 12, so cells 12 to 15 are set twice.
        orWord(last);
    } else if (n >= 4) {
        const uint32_t bits = 0x01010101u * value;
        const auto orWord = [bits](uint8_t* at) {
            uint32_t word;
            std::memcpy(&word, at, sizeof word);
            word |= bits;
            std::memcpy(at, &word, sizeof word);
        };
        orWord(cell);
        // For n = 5 the two words cover cells 0 to 3 and 1 to 4.
        orWord(cell + n - 4);
    } else {
        for (int32_t k = 0; k < n; ++k)
            cell[k] = static_cast<uint8_t>(cell[k] | value);
    }
}
} // namespace

void CByteGrid::StampRuns(int32_t x0, int32_t y0, const CMaskRuns& runs, uint8_t value, bool overwrite)
{
    // Overwriting stamps take the slower path even when they fit, because OrStampRun can add bits
    // but not clear them.
    if (!overwrite && x0 >= 0 && y0 >= 0 && static_cast<int64_t>(x0) + runs.m_Width <= m_XSize &&
        static_cast<int64_t>(y0) + runs.m_Height <= m_YSize) {
        // Most stamps lie wholly inside the grid: no run needs cutting.
        uint8_t* const corner = &m_ByteGrid[static_cast<size_t>(y0) * static_cast<size_t>(m_XSize) + static_cast<size_t>(x0)];
        // One offset per run, in the order of m_Runs, so both are walked together.
        const ptrdiff_t* offset = runs.OffsetsFor(m_XSize).data();
        for (const CMaskRuns::Run& run : runs.m_Runs)
            OrStampRun(corner + *offset++, run.end - run.first, value);
        return;
    }
    // The columns inside the grid, as offsets into the stamp.
    const int32_t first = static_cast<int32_t>(std::clamp<int64_t>(-static_cast<int64_t>(x0), 0, runs.m_Width));
    const int32_t last = static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(m_XSize) - x0, 0, runs.m_Width));
    if (first >= last)
        return;
    for (const CMaskRuns::Run& run : runs.m_Runs) {
        const int64_t y = static_cast<int64_t>(y0) + run.row;
        if (y < 0 || y >= m_YSize)
            continue;
        const int32_t from = std::max(run.first, first), to = std::min(run.end, last);
        if (from >= to)
            continue;
        // from is at least -x0, so x0 + from is not negative even when x0 is.
        uint8_t* cell = &m_ByteGrid[static_cast<size_t>(y * m_XSize + x0 + from)];
        if (overwrite)
            std::fill_n(cell, to - from, value);
        else
            OrStampRun(cell, to - from, value);
    }
}

bool CByteGrid::Serialize(CTextArchive& archive)
{
    int32_t xSize = m_XSize, ySize = m_YSize;
    archive.MemberInt("m_XSize", xSize, kByteGridFlags);
    archive.MemberInt("m_YSize", ySize, kByteGridFlags);
    if (archive.IsLoading()) {
        // An empty grid takes the stored size; one already created insists on its own.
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
    // The bytes are transferred in place, with a count from this grid, which by now agrees with
    // the stored sizes.
    archive.MemberFixedArray("m_ByteGrid", m_ByteGrid.data(), static_cast<int>(m_ByteGrid.size()), kByteGridFlags);
    return true;
}
