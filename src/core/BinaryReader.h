#pragma once
// Bounds-checked little-endian reading of the engine's binary model and animation files.
// Every read fails (and keeps failing) instead of running past the buffer, so a parser
// can check Ok() once per record.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/maths/Quaternion.h"
#include "engine/maths/Vector3.h"

// Fixed text fields of the model and animation files.
constexpr size_t FILE_TEXT_SIZE = 256;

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
    int32_t Int32();
    uint32_t UInt32();
    float Float();
    CVector3 Vec3();
    Quaternion Quat();
    // A zero-terminated text in a fixed field; a field without a zero is taken whole.
    std::string Text(size_t fieldSize = FILE_TEXT_SIZE);

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_Pos = 0;
    bool m_Failed = false;
};
