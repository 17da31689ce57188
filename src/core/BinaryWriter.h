#pragma once
// Little-endian writing of binary records, the counterpart of CBinaryReader: records that
// travel or are stored are written field by field, never by copying a struct.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CBinaryWriter {
public:
    const std::vector<uint8_t>& Data() const { return m_Data; }
    std::vector<uint8_t> Take() { return std::move(m_Data); }
    size_t Size() const { return m_Data.size(); }

    void UInt8(uint8_t v) { m_Data.push_back(v); }
    void UInt16(uint16_t v)
    {
        UInt8(uint8_t(v));
        UInt8(uint8_t(v >> 8));
    }
    void UInt32(uint32_t v)
    {
        UInt16(uint16_t(v));
        UInt16(uint16_t(v >> 16));
    }
    void Int32(int32_t v) { UInt32(uint32_t(v)); }
    void Bytes(const void* data, size_t n)
    {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        m_Data.insert(m_Data.end(), p, p + n);
    }
    // A text in a fixed field of fieldSize bytes, cut so that a terminating zero always fits.
    void Text(const std::string& text, size_t fieldSize)
    {
        const size_t n = fieldSize ? std::min(text.size(), fieldSize - 1) : 0;
        Bytes(text.data(), n);
        Zeros(fieldSize - n);
    }
    // UTF-16 text in a field of chars characters, zero-terminated.
    void Text16(const std::u16string& text, size_t chars)
    {
        const size_t n = chars ? std::min(text.size(), chars - 1) : 0;
        for (size_t i = 0; i < n; ++i)
            UInt16(uint16_t(text[i]));
        Zeros((chars - n) * 2);
    }
    void Zeros(size_t n) { m_Data.insert(m_Data.end(), n, uint8_t(0)); }

private:
    std::vector<uint8_t> m_Data;
};
