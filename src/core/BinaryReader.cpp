/*
 * Each read checks the bytes left before it touches the buffer, and a failure sets a flag that
 * makes later reads fail too. Numbers are put together byte by byte, so the result does not depend
 * on the machine's byte order. Failed integer reads give 0.
 */
#include "core/BinaryReader.h"

bool CBinaryReader::HasRecords(int64_t count, size_t recordSize) const
{
    if (m_Failed || count < 0)
        return false;
    if (recordSize == 0 || count == 0)
        return true;
    // Dividing the space left avoids the overflow that count * recordSize could have: 25 bytes
    // left hold two records of 10, so a count of 3 is refused.
    return uint64_t(count) <= (m_Size - m_Pos) / recordSize;
}

bool CBinaryReader::Skip(size_t n)
{
    // m_Pos never exceeds m_Size, so the subtraction cannot wrap, while m_Pos + n could for a huge
    // n.
    if (m_Failed || n > m_Size - m_Pos) {
        m_Failed = true;
        return false;
    }
    m_Pos += n;
    return true;
}

bool CBinaryReader::Bytes(void* out, size_t n)
{
    if (m_Failed || n > m_Size - m_Pos) {
        m_Failed = true;
        return false;
    }
    if (n)
        std::memcpy(out, m_Data + m_Pos, n);
    m_Pos += n;
    return true;
}

uint8_t CBinaryReader::UInt8()
{
    uint8_t b = 0;
    Bytes(&b, 1);
    return b;
}

uint16_t CBinaryReader::UInt16()
{
    uint8_t b[2] = {};
    if (!Bytes(b, 2))
        return 0;
    return uint16_t(b[0] | (b[1] << 8));
}

int16_t CBinaryReader::Int16()
{
    return int16_t(UInt16());
}

uint32_t CBinaryReader::UInt32()
{
    uint8_t b[4] = {};
    if (!Bytes(b, 4))
        return 0;
    // The bytes are widened to unsigned before the shift, as shifting a promoted int by 24 could
    // reach its sign bit.
    return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
}

int32_t CBinaryReader::Int32()
{
    return int32_t(UInt32());
}

float CBinaryReader::Float()
{
    uint32_t bits = UInt32();
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

std::string CBinaryReader::Text(size_t fieldSize)
{
    if (m_Failed || fieldSize > m_Size - m_Pos) {
        m_Failed = true;
        return std::string();
    }
    const char* start = reinterpret_cast<const char*>(m_Data + m_Pos);
    size_t len = 0;
    while (len < fieldSize && start[len] != '\0')
        ++len;
    // Steps over the whole field and not just the text, so the next field starts at its fixed
    // place.
    m_Pos += fieldSize;
    return std::string(start, len);
}

CBinaryReader CBinaryReader::Record(size_t n)
{
    if (m_Failed || n > m_Size - m_Pos) {
        m_Failed = true;
        CBinaryReader empty(nullptr, 0);
        // An empty reader would otherwise still answer Ok() with true.
        empty.m_Failed = true;
        return empty;
    }
    CBinaryReader record(m_Data + m_Pos, n);
    m_Pos += n;
    return record;
}
