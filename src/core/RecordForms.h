#pragma once
// Small value records that many saved objects share: an int pair, a rectangle of map cells or
// screen pixels, and a point held by an owning pointer. Their element forms:
//   int pair   "x", "y" (written "%d")
//   rectangle  "left", "top", "right", "bottom" (written "%d")
//   owned 3D point  none writes an empty element; a load always makes a point, (0, 0, 0) for
//                   an empty element, so an owner never finds none after a load.
#include "core/Point3D.h"

#include <cstdint>
#include <memory>

class CTextArchive;

struct IntXY {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const IntXY&) const = default;
};

struct RectRecord {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    bool operator==(const RectRecord&) const = default;
};

bool SerializeRecord(CTextArchive& archive, RectRecord& rect, int flags);
bool SerializeRecord(CTextArchive& archive, std::unique_ptr<CPoint3D>& point, int flags);
