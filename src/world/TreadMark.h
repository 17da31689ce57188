#pragma once
// One mark of a tread-mark trail ("m_TreadMarkList"): when it was made, whether the trail has
// a gap there, and where it lies.
#include "engine/maths/Vector3.h"

#include <cstdint>

class CTextArchive;

struct TreadMark {
    int32_t birthtime = 0;
    bool IsGap = false;
    Vector3 v;
};

// "birthtime" ("%d"), "IsGap" bool, "v" vector.
bool SerializeRecord(CTextArchive& archive, TreadMark& mark, int flags);
