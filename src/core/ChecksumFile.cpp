#include "core/ChecksumFile.h"

#include <bit>
#include <cstring>

bool CChecksumFile::Open(const std::string& path, uint32_t, int* errorOut)
{
    // Nothing is opened; the name is only kept.
    SetFilePath(path);
    if (errorOut)
        *errorOut = 0;
    return true;
}

uint32_t CChecksumFile::Read(void*, uint32_t)
{
    return 0;
}

bool CChecksumFile::Write(const void* data, uint32_t count)
{
    m_Sum.Add(data, count);
    return true;
}

void ChecksumSum::Add(const void* data, uint32_t count)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    const auto weighed = [](uint32_t place, unsigned char byte) {
        return place * static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(byte)));
    };
    uint32_t sum = value;
    uint32_t i = 0;
    // Every object of a game is summed each step a game is checked: eight bytes a load, the
    // same sum (it wraps alike in any order).
    if constexpr (std::endian::native == std::endian::little) {
        for (; count - i >= 8; i += 8) {
            uint64_t word;
            std::memcpy(&word, bytes + i, sizeof word);
            for (uint32_t k = 0; k < 8; ++k)
                sum += weighed(i + k + 1, static_cast<unsigned char>(word >> (8 * k)));
        }
    }
    for (; i < count; ++i)
        sum += weighed(i + 1, bytes[i]);
    value = sum;
}
