#pragma once
// Fields of the binary model, animation and configuration files beyond the reader's
// plain numbers: fixed text fields, vectors and quaternions (w first).
#include <cstddef>
#include <string>

#include "core/BinaryReader.h"
#include "engine/maths/Quaternion.h"
#include "engine/maths/Vector3.h"

// Fixed text fields of the model and animation files.
constexpr size_t FILE_TEXT_SIZE = 256;

inline std::string ReadFileText(CBinaryReader& r) { return r.Text(FILE_TEXT_SIZE); }

inline CVector3 ReadVector3(CBinaryReader& r)
{
    CVector3 v;
    v.x = r.Float();
    v.y = r.Float();
    v.z = r.Float();
    return v;
}

inline Quaternion ReadQuaternion(CBinaryReader& r)
{
    Quaternion q;
    q.w = r.Float();
    q.x = r.Float();
    q.y = r.Float();
    q.z = r.Float();
    return q;
}
