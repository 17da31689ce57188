#pragma once
// The HIDs a loading pattern engine reads (patterns, towers, entrances). The patterns load before
// the objects, so the handle manager collects them here, through the archive's context, and
// checks them once every object is back.
#include <cstdint>
#include <utility>
#include <vector>

struct LoadedPatternHids {
    // Field name and HID, in reading order.
    std::vector<std::pair<const char*, int32_t>> hids;
};
