#pragma once
// CBitGrid: a row-major grid of bits (m_ZSize bits per cell, always 1 in the game). Owners give
// the bits their meaning: blocked for buildings, a player's building lot, the sight stamp.
// Callers that address words directly check 0 <= x < m_XSize and 0 <= y < m_YSize themselves.
#include "core/Serializable.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CBitGrid : public CSerializable {
public:
    // Bits per word of m_BitGrid; a row takes m_IntXSize words.
    static constexpr int32_t BITS_PER_WORD = 32;

    bool Create(int32_t x, int32_t y, int32_t z);
    void Clear();
    // A loaded grid must have the size it was created with; anything else is refused with a log
    // line and leaves the grid as it was.
    bool Serialize(CTextArchive& archive) override;

    bool GetBit(int32_t x, int32_t y) const;
    // Cells outside the grid are ignored.
    void SetBit(int32_t x, int32_t y, bool set);
    bool IsInside(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < m_XSize && y < m_YSize; }
    int32_t GetXSize() const { return m_XSize; }
    int32_t GetYSize() const { return m_YSize; }
    int32_t GetZSize() const { return m_ZSize; }
    int32_t GetIntXSize() const { return m_IntXSize; }
    // Row after row of m_IntXSize words, bit x % 32 of word x / 32.
    const std::vector<uint32_t>& GetWords() const { return m_BitGrid; }

private:
    int32_t m_XSize = 0;
    int32_t m_YSize = 0;
    int32_t m_ZSize = 0;
    int32_t m_IntXSize = 0;
    std::vector<uint32_t> m_BitGrid;
};
