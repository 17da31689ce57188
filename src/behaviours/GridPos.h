#pragma once
// Cell positions behaviours keep in their lists and arrays: a cell ("m_x", "m_z") and a cell
// with an object and a direction ("m_x", "m_z", "m_HID", "m_Dir").
#include <cstdint>

class CTextArchive;

struct GridPos {
    int32_t m_x = 0;
    int32_t m_z = 0;
};

struct GridPosDir {
    int32_t m_x = 0;
    int32_t m_z = 0;
    int32_t m_HID = 0;
    int32_t m_Dir = 0;
};

bool SerializeRecord(CTextArchive& archive, GridPos& pos, int flags);
bool SerializeRecord(CTextArchive& archive, GridPosDir& pos, int flags);
