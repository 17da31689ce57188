#pragma once
// Bounds-checked little-endian reading of binary files and records: the one reader for
// archives, pictures and models. Every read fails (and keeps failing) instead of running
// past the buffer, so a parser can check Ok() once per record.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

class CBinaryReader {
public:
    CBinaryReader(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}

    bool Ok() const { return !m_Failed; }
    size_t Position() const { return m_Pos; }
    size_t Remaining() const { return m_Failed ? 0 : m_Size - m_Pos; }
    // Whether count records of recordSize bytes can still be read (no overflow).
    bool HasRecords(int64_t count, size_t recordSize) const;

    bool Skip(size_t n);
    bool Bytes(void* out, size_t n);
    uint8_t UInt8();
    uint16_t UInt16();
    int16_t Int16();
    int32_t Int32();
    uint32_t UInt32();
    float Float();
    // A zero-terminated text in a fixed field; a field without a zero is taken whole.
    std::string Text(size_t fieldSize);
    // A reader over the next n bytes, which this one steps over; a failed (empty) reader
    // and a failure here when fewer remain. Lets a parser read a fixed-size record field by
    // field and still step over fields it does not know.
    CBinaryReader Record(size_t n);

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_Pos = 0;
    bool m_Failed = false;
};
