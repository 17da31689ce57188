#pragma once
// Little-endian writing for the model tools: the mirror of CBinaryReader (core) and the model
// file fields of engine/models/ModelFileReading.h.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/models/ModelFileReading.h"
#include "engine/maths/Quaternion.h"
#include "engine/maths/Vector3.h"

class CBinaryWriter {
public:
    std::vector<uint8_t>& Data() { return m_Data; }
    size_t Size() const { return m_Data.size(); }

    void UInt32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            m_Data.push_back(uint8_t(v >> (8 * i)));
    }
    void Int32(int32_t v) { UInt32(uint32_t(v)); }
    void Float(float f)
    {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        UInt32(bits);
    }
    void Vec3(const Vector3& v)
    {
        Float(v.x);
        Float(v.y);
        Float(v.z);
    }
    void Quat(const Quaternion& q)
    {
        Float(q.w);
        Float(q.x);
        Float(q.y);
        Float(q.z);
    }
    void Zeros(size_t n) { m_Data.insert(m_Data.end(), n, 0); }
    void Bytes(const void* p, size_t n)
    {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        m_Data.insert(m_Data.end(), b, b + n);
    }
    // A zero-terminated text in a fixed field, cut to fit.
    void Text(const std::string& s, size_t fieldSize = FILE_TEXT_SIZE)
    {
        size_t n = s.size() < fieldSize ? s.size() : fieldSize - 1;
        Bytes(s.data(), n);
        Zeros(fieldSize - n);
    }

private:
    std::vector<uint8_t> m_Data;
};
